#pragma once
// Plays a group of tweens on a target (and optionally its children) when an
// event arrives or when asked, and reports when all of them have finished.

#include <string>

#include "platform/engine/core/component.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/ui_events.h"
#include "platform/widgets/ui_tweener.h"

namespace ostrel::ui {

class UIPlayTween : public Behaviour, public IUIEventHandler {
 public:
  enum class Trigger {
    OnClick = 0,
    OnHover = 1,
    OnPress = 2,
    OnHoverTrue = 3,
    OnHoverFalse = 4,
    OnPressTrue = 5,
    OnPressFalse = 6,
    OnActivate = 7,
    OnActivateTrue = 8,
    OnActivateFalse = 9,
    OnDoubleClick = 10,
    OnSelect = 11,
    OnSelectTrue = 12,
    OnSelectFalse = 13,
    Manual = 14,
  };
  enum class EnableCondition { DoNothing = 0, EnableThenPlay = 1, IgnoreDisabledState = 2 };
  enum class DisableCondition { DisableAfterReverse = -1, DoNotDisable = 0, DisableAfterForward = 1 };

  // The play-tween whose finished delegates are running.
  static UIPlayTween* current();

  Ref<GameObject> tweenTarget;
  int tweenGroup = 0;
  Trigger trigger = Trigger::OnClick;
  UITweener::Direction playDirection = UITweener::Direction::Forward;
  bool resetOnPlay = false;
  bool resetIfDisabled = false;
  EnableCondition ifDisabledOnPlay = EnableCondition::DoNothing;
  DisableCondition disableWhenFinished = DisableCondition::DoNotDisable;
  bool includeChildren = false;
  EventDelegateList onFinished;
  Ref<GameObject> eventReceiver;
  std::string callWhenFinished;

  // Plays every tween of the group; forward is reversed when playDirection
  // is Reverse.
  void Play(bool forward = true);
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  // Tweens of the group still running from the last Play.
  int activeCount() const { return active_; }

  void OnClick() override;
  void OnDoubleClick() override;
  void OnHover(bool isOver) override;
  void OnPress(bool isPressed) override;
  void OnSelect(bool selected) override;

 private:
  void TweenFinished();
  int active_ = 0;
  int play_id_ = 0;
};

}  // namespace ostrel::ui
