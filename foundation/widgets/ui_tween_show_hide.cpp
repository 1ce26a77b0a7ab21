/*
 * Shows and hides a widget tree, either by playing a tween or at once. Both ways announce the
 * change first, then end any held playback through InterruptHeld, and set _isVisible last, just
 * before a hide deactivates the object. A held _coroutineTween marks a running transition, so the
 * guards let a call through in mid-transition even if _isVisible already has the wanted value.
 */
#include "foundation/widgets/ui_tween_show_hide.h"

#include "foundation/mosktools.h"
#include "foundation/widgets/interface_services.h"
#include "platform/engine/core/game_object.h"

namespace MOSK::Common {

void UITweenShowHide::SetBlocker(bool on) {
  if (ostrel::GameObject* blocker = InputBlocker.get()) blocker->SetActive(on);
}

void UITweenShowHide::InterruptHeld() {
  if (!_coroutineTween) return;
  StopCoroutine(_coroutineTween);
  // The routine that waited for that playback must not go on either.
  if (transition_ && !transition_.isDone()) StopCoroutine(transition_);
  // Cleared before the notifications, so a listener already sees IsTransitioning as false. The
  // direction is copied because a listener may start another transition.
  _coroutineTween = ostrel::Coroutine();
  const bool direction = _isTweeningForward;
  OnVisibilityChangeFinished(direction);
  VisibilityChangeFinished.Invoke(direction, true);
}

void UITweenShowHide::Show(bool tween) {
  if (_isVisible && !_coroutineTween) return;
  VisibilityChanging.Invoke(true);
  gameObject()->SetActive(true);
  // Under an inactive parent the object stays inactive in the hierarchy even after SetActive, so
  // the change is made at once.
  if (tween && gameObject()->activeInHierarchy()) {
    transition_ = StartCoroutine(CoroutineTween(true));
    return;
  }
  InterruptHeld();
  SetBlocker(false);
  if (ostrel::ui::UITweener* t = Tweener.get()) {
    t->SetEnabled(false);  // a playback that was cut short stops here
    t->SetTweenFactor(1.0f);
    t->Sample(1.0f, false);
  }
  _isVisible = true;
}

void UITweenShowHide::Hide(bool tween) {
  if (!_isVisible && !_coroutineTween) return;
  if (IAudioCues* audio = InGameInterface::Audio()) audio->PlayDefaultWindowClose();
  VisibilityChanging.Invoke(false);
  gameObject()->SetActive(true);
  if (tween && gameObject()->activeInHierarchy()) {
    transition_ = StartCoroutine(CoroutineTween(false));
    return;
  }
  InterruptHeld();
  SetBlocker(false);
  if (ostrel::ui::UITweener* t = Tweener.get()) {
    // The start of the show, whichever way the tween last played.
    t->SetEnabled(false);
    t->SetTweenFactor(0.0f);
    t->Sample(0.0f, false);
  }
  _isVisible = false;
  gameObject()->SetActive(false);
}

ostrel::Routine UITweenShowHide::CoroutineTween(bool forward) {
  InterruptHeld();
  if (ostrel::ui::UITweener* t = Tweener.get()) {
    SetBlocker(true);
    _isTweeningForward = forward;
    _coroutineTween = StartCoroutine(MOSKTools::CoroutinePlay(t, forward));
    // Waits on a local copy, since the member can be reset or replaced meanwhile.
    const ostrel::Coroutine playing = _coroutineTween;
    co_await playing;
    _coroutineTween = ostrel::Coroutine();
    OnVisibilityChangeFinished(_isTweeningForward);
    VisibilityChangeFinished.Invoke(forward, false);
  }
  SetBlocker(false);
  // Set after the notifications, so listeners still see the previous visibility and a raised
  // blocker.
  _isVisible = forward;
  if (!forward) gameObject()->SetActive(false);
}

void UITweenShowHide::OnDisable() {
  // A transition ended by deactivation does not leave the screen blocked.
  if (_coroutineTween) SetBlocker(false);
}

}  // namespace MOSK::Common
