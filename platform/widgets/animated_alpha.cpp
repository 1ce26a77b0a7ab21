/*
 * Pushes the alpha to the object's widget and panel, whichever exist, on enabling and at each late
 * update, so code may also write the field directly.
 */
#include "platform/widgets/animated_alpha.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

void AnimatedAlpha::SetAlpha(float value) {
  alpha = value;
  Apply();
}

void AnimatedAlpha::Apply() {
  // Clamps a copy: 1.4 applies 1 but stays in the field.
  const float a = Mathf::Clamp01(alpha);
  if (UIWidget* w = GetComponent<UIWidget>()) w->SetAlpha(a);
  if (UIPanel* p = GetComponent<UIPanel>()) p->SetAlpha(a);
}

void AnimatedAlpha::OnEnable() { Apply(); }
void AnimatedAlpha::LateUpdate() { Apply(); }

}  // namespace ostrel::ui
