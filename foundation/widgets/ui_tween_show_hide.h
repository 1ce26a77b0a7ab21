#pragma once
// The base of the game's dialogs, pages and banners: showing plays its tween
// forward, hiding plays it backward, with an input blocker up while a
// transition plays. Every change of visibility is announced at its start
// (VisibilityChanging) and, for tweened ones, at its end
// (VisibilityChangeFinished with the direction and whether a newer change cut
// it short) and through the OnVisibilityChangeFinished hook. Hiding plays
// the window-close sound.
//
// An immediate show or hide also ends a transition that is playing (reported
// as cut short, blocker lowered), so no stale transition later undoes it.

#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/widgets/ui_tweener.h"

namespace MOSK::Common {

class UITweenShowHide : public ostrel::Behaviour {
 public:
  using VisibilityChangingDelegate = ostrel::Event<bool>;
  using VisibilityChangeFinishedDelegate = ostrel::Event<bool, bool>;

  // (isVisible) at the start of every show and hide that passes its guard.
  VisibilityChangingDelegate VisibilityChanging;
  // (forward, wasInterrupted) when a tweened transition ends.
  VisibilityChangeFinishedDelegate VisibilityChangeFinished;
  // Forward is the way in, backward the way out; may be empty.
  ostrel::Ref<ostrel::ui::UITweener> Tweener;
  // Active while a tweened transition plays; may be empty.
  ostrel::Ref<ostrel::GameObject> InputBlocker;

  virtual void Show(bool tween);
  virtual void Hide(bool tween);
  void ShowTween() { Show(true); }
  void HideTween() { Hide(true); }
  bool IsVisible() const { return _isVisible; }
  // True while a transition holds its playback.
  bool IsTransitioning() const { return static_cast<bool>(_coroutineTween); }

 protected:
  virtual void OnVisibilityChangeFinished(bool /*isVisible*/) {}
  void OnDisable() override;

  ostrel::Coroutine _coroutineTween;
  bool _isTweeningForward = false;
  bool _isVisible = false;

 private:
  ostrel::Routine CoroutineTween(bool forward);
  // Ends the held transition and reports it as cut short.
  void InterruptHeld();
  void SetBlocker(bool on);
  ostrel::Coroutine transition_;
};

}  // namespace MOSK::Common
