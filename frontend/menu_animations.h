#pragma once
// The motion of the front-end screens besides sliding: a column of list
// entries dealt in one after another, a panel's clip opening like a curtain,
// and the title logo assembling itself.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/vector.h"

namespace ostrel::ui {
class UIPanel;
class UIWidget;
class TweenPosition;
class TweenAlpha;
class AnimatedAlpha;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class CascadingElements : public ostrel::Behaviour {
 public:
  static constexpr float kEntryTime = 0.21f;
  static constexpr float kDropHeight = 350.0f;

  std::vector<ostrel::Ref<ostrel::Transform>> Elements;
  float _cellHeight = 0.0f;
  float _cellWidth = 0.0f;

  // Spacing from the grid, else from the table and its first child's widget.
  void FillSpacingValues();
  ostrel::Routine CoroutineFallFromTop();
  ostrel::Routine Cascade(int currIndex, float animTime);
};

class CurtainFading : public ostrel::Behaviour {
 public:
  static constexpr float kOpenTime = 1.1375f;
  static constexpr float kWidenTime = 0.35f;

  ostrel::ui::UIPanel* Panel();
  void AssignPanel();
  ostrel::Routine FadeIn();
  ostrel::Routine WideClipping();
  ostrel::Routine NarrowClipping();

  // The curtain's progress after `elapsed` of `duration`: a quarter sine wave.
  static float CurtainProgress(float elapsed, float duration);

 private:
  ostrel::Routine ClipWidthTo(float width, float duration);
  ostrel::Ref<ostrel::ui::UIPanel> _panel;
  float _savedClipping = 0.0f;
};

class TitleLogoAnimation : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::TweenPosition> TweenTitle;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenSubtitle;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenTitleLeftPiece;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenTitleRightPiece;
  ostrel::Ref<ostrel::ui::TweenAlpha> TweenRing;
  ostrel::Ref<ostrel::GameObject> WidgetLogo;
  ostrel::Ref<ostrel::GameObject> AlternativeLogo;

  // Starts the animation and returns at once.
  void AnimateTitle(bool alternative);
  void ShowTitle(bool alternativeLogo);
  void HideAll();

 private:
  ostrel::Routine CoroutineAnimateTitle();
  ostrel::Routine CoroutineAlternativeAnimation();
};

}  // namespace MOSK::VARN
