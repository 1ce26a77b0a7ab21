#pragma once
// Value bars: a progress bar shows a value 0..1 with a foreground widget
// (filled sprites fill, other widgets are resized along the bar); a scroll
// bar also has a bar size (the visible part of the content). Values may be
// quantised into steps. onChange runs when the value changes, with current()
// set to the bar.

#include "platform/engine/core/component.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_events.h"

namespace ostrel::ui {

class UIWidget;

class UIProgressBar : public Behaviour, public IUIEventHandler {
 public:
  enum class FillDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  static UIProgressBar* current();

  Ref<UIWidget> foregroundWidget;
  Ref<UIWidget> backgroundWidget;
  Ref<Transform> thumb;
  FillDirection fillDirection = FillDirection::LeftToRight;
  // 0 or 1: continuous; otherwise the value snaps to steps - 1 intervals.
  int numberOfSteps = 0;
  EventDelegateList onChange;

  float value() const;
  void SetValue(float v) { Set(v, true); }
  // Sets the value; runs onChange when it changed and notify is set.
  void Set(float v, bool notify = true);
  float alpha() const;
  void SetAlpha(float a);

  bool isHorizontal() const {
    return fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
  }
  bool isInverted() const {
    return fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
  }

  // Redraws the foreground and thumb for the value.
  virtual void ForceUpdate();

 protected:
  void Start() override;
  // Follows a background that moved or changed size since the last update.
  void LateUpdate() override;
  // The value for a point in the background's local space.
  float LocalToValue(const Vector2& local) const;
  virtual void OnValueChanged() {}

  float raw_value_ = 1.0f;
  Vector2 full_size_ = Vector2::zero;  // the foreground's size at full value
  bool size_known_ = false;
  int bg_change_ = -1;
  Vector3 bg_position_;
};

class UIScrollBar : public UIProgressBar {
 public:
  // 0..1: the part of the track the thumb covers.
  float barSize() const { return bar_size_; }
  void SetBarSize(float size);
  void ForceUpdate() override;

 private:
  float bar_size_ = 1.0f;
};

}  // namespace ostrel::ui
