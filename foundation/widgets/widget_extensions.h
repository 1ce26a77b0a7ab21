#pragma once
// Frame routines that fade panels, widgets and animated-alpha components in
// and out, blend a widget's colour and wipe a panel's clip offset, in game
// time. Each returns a routine for the caller to start; the fading itself
// runs as a routine on the target, so it stops (leaving the value where it
// was) when the target is deactivated or destroyed, and a caller waiting for
// it then never goes on. Every fade that ends writes its exact end value; a
// duration of zero or less writes it at once.

#include "platform/engine/math/color.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"

namespace ostrel::ui {
class UIPanel;
class UIWidget;
class AnimatedAlpha;
}  // namespace ostrel::ui

namespace MOSK::Common {

class WidgetExtensions {
 public:
  // Panels.
  static ostrel::Routine FadeIn(ostrel::ui::UIPanel* panel, float duration);
  static ostrel::Routine FadeOut(ostrel::ui::UIPanel* panel, float duration, bool keepActive);
  static ostrel::Routine CoroutineFade(ostrel::ui::UIPanel* panel, float startAlpha, float endAlpha, float duration);
  static ostrel::Routine CoroutineWipe(ostrel::ui::UIPanel* panel, ostrel::Vector2 startOffset,
                                       ostrel::Vector2 endOffset, float duration);
  // Widgets.
  static ostrel::Routine FadeIn(ostrel::ui::UIWidget* widget, float duration);
  static ostrel::Routine FadeOut(ostrel::ui::UIWidget* widget, float duration, bool keepActive);
  static ostrel::Routine CoroutineFade(ostrel::ui::UIWidget* widget, float startAlpha, float endAlpha,
                                       float duration);
  static ostrel::Routine FadeToColor(ostrel::ui::UIWidget* widget, float duration, ostrel::Color newColor);
  static ostrel::Routine CoroutineFadeColor(ostrel::ui::UIWidget* widget, ostrel::Color newColor, float duration);
  // Animated-alpha components.
  static ostrel::Routine FadeIn(ostrel::ui::AnimatedAlpha* target, float duration);
  static ostrel::Routine FadeOut(ostrel::ui::AnimatedAlpha* target, float duration, bool keepActive);
  static ostrel::Routine CoroutineFade(ostrel::ui::AnimatedAlpha* target, float startAlpha, float endAlpha,
                                       float duration);
};

}  // namespace MOSK::Common
