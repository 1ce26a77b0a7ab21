#pragma once
// The root of every SDK pop-up: sizes its content box per display mode (at a
// fixed size or filling the root), scales it by the mode's ratio, sets the
// canvas scaling so the result looks alike on every screen, and fades the
// pop-up in and out. And the label font size per display mode.

#include <functional>
#include <string_view>

#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"
#include "sdk/ui/interface_preferences.h"

namespace KelvaneNet::UserInterface {

enum class ResponsiveScope { Global = 0, PerDisplayMode = 1 };
enum class ResponsiveStrategy { FixedSize = 0, FillSpace = 1 };

struct ResponsiveSettings {
  ResponsiveStrategy strategy = ResponsiveStrategy::FixedSize;
  ostrel::Vector2 size = ostrel::Vector2(400.0f, 300.0f);
};

class ResponsivePopUp : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "ResponsivePopUp";
  static constexpr float fadeDuration = 0.3f;
  enum class FadeType { In = 0, Out = 1 };

  ostrel::Ref<ostrel::canvas::RectTransform> background;
  ostrel::Ref<ostrel::canvas::RectTransform> container;
  ResponsiveScope responsiveScope = ResponsiveScope::PerDisplayMode;
  ResponsiveSettings globalSettings, smallSettings, regularSettings, bigSettings;
  float smallRatio = 0.9f;
  float regularRatio = 0.6f;
  float bigRatio = 0.4f;
  bool fadeDisplay = true;
  bool autoFadeOnEnable = true;
  ostrel::Vector2 _screenWidthLimits = ostrel::Vector2(0.0f, 1.0f);
  ostrel::Vector2 _screenHeightLimits = ostrel::Vector2(0.0f, 1.0f);

  ostrel::Event<> OnUpdateFinished;

  float Ratio() const;
  void SetNeedsUpdate() { _needsUpdate = true; }
  void FadeIn(std::function<void()> completion = {}) { Fade(FadeType::In, std::move(completion)); }
  void FadeOut(std::function<void()> completion = {}) { Fade(FadeType::Out, std::move(completion)); }
  // Lays the pop-up out now (the frame's update does it when marked).
  void UpdateLayout();
  ostrel::Vector2 initialReferenceResolution() const { return _canvasScalerOriginalReferenceResolution; }
  bool needsUpdate() const { return _needsUpdate; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Fade(FadeType type, std::function<void()> completion);
  ostrel::Routine FadeRoutine(FadeType type, std::function<void()> completion);

  ostrel::Ref<ostrel::canvas::RectTransform> _root;
  ostrel::Ref<ostrel::canvas::CanvasGroup> _canvasGroup;
  ostrel::Ref<ostrel::canvas::CanvasScaler> _canvasScaler;
  ostrel::Vector2 _canvasScalerOriginalReferenceResolution;
  bool _needsUpdate = false;
  bool _broken = false;
  PreferencesSubscription _subscription;
};

class ResponsiveFont : public ostrel::Behaviour {
 public:
  float smallFontSize = 20.0f;
  float regularFontSize = 24.0f;
  float bigFontSize = 30.0f;
  ostrel::Event<> OnFontIsResized;

  float FontSizeForDisplayMode(DisplayMode mode) const;
  // Sets the label's size for the current mode and raises OnFontIsResized.
  void Apply();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  ostrel::Ref<ostrel::canvas::Text> _text;
  PreferencesSubscription _subscription;
};

}  // namespace KelvaneNet::UserInterface
