#pragma once
// Holds one alpha value and applies it to the widget and the panel of its
// object each late update, so that an animation or a fade can drive it.

#include "platform/engine/core/component.h"

namespace ostrel::ui {

class UIWidget;
class UIPanel;

class AnimatedAlpha : public Behaviour {
 public:
  float alpha = 1.0f;
  // Applies alpha at once.
  void SetAlpha(float value);
  void Apply();

 protected:
  void OnEnable() override;
  void LateUpdate() override;
};

}  // namespace ostrel::ui
