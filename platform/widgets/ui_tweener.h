#pragma once
// The tween base: plays a factor from 0 to 1 (forward) or 1 to 0 (reverse)
// over a duration, eased by a method and a curve, and hands each step to the
// derived kind. A playing tween is an enabled one; a tween that reaches its
// end samples the exact end, disables itself and runs its finished
// delegates, during which current() is the tween and direction() tells which
// way it finished.
//
// A tween started in a frame first advances in the next frame, so a tween of
// duration d stepped with frames of dt ends after ceil(d / dt) frames.

#include <string>

#include "platform/engine/math/animation_curve.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/event_delegate.h"

namespace ostrel::ui {

class UITweener : public Behaviour {
 public:
  enum class Method { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
  enum class Style { Once = 0, Loop = 1, PingPong = 2 };
  enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };

  // The tween whose finished delegates are running; null otherwise.
  static UITweener* current();

  Method method = Method::Linear;
  Style style = Style::Once;
  // Maps the eased factor; the default is the straight line from 0 to 1.
  AnimationCurve animationCurve = DefaultCurve();
  bool ignoreTimeScale = true;
  float delay = 0.0f;
  float duration = 1.0f;
  // Stronger easing for the ease methods.
  bool steeperCurves = false;
  // Groups tweens for play-tween components.
  int tweenGroup = 0;
  EventDelegateList onFinished;
  // Legacy notification: a message sent to the receiver when finished.
  Ref<GameObject> eventReceiver;
  std::string callWhenFinished;

  static AnimationCurve DefaultCurve();

  float tweenFactor() const { return factor_; }
  void SetTweenFactor(float factor);
  // Forward or Reverse (the way it plays or last played).
  Direction direction() const { return amount_sign_ < 0.0f ? Direction::Reverse : Direction::Forward; }
  float amountPerDelta() const;

  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  // Plays from the current factor in the given direction.
  void Play(bool forward = true);
  // Plays the other way.
  void Toggle();
  // Back to the start of the current direction (factor 0 forward, 1 reverse).
  void ResetToBeginning();
  // Eases the factor and applies it.
  void Sample(float factor, bool isFinished);

  int SetOnFinished(EventDelegate::Callback callback);
  int AddOnFinished(EventDelegate::Callback callback, bool oneShot = false);
  void RemoveOnFinished(int id) { EventDelegate::Remove(onFinished, id); }

  virtual void SetStartToCurrentValue() {}
  virtual void SetEndToCurrentValue() {}

  // Gets (or adds) the T of group 0 on go and starts it over duration from
  // the beginning with the default settings.
  template <typename T>
  static T* Begin(GameObject* go, float duration, float delay = 0.0f) {
    T* comp = nullptr;
    for (T* t : go->GetComponents<T>())
      if (t->tweenGroup == 0) {
        comp = t;
        break;
      }
    if (comp == nullptr) comp = go->AddComponent<T>();
    comp->PrepareBegin(duration, delay);
    return comp;
  }

 protected:
  // One step: factor is eased (it may leave 0..1 with a curve that overshoots).
  virtual void OnUpdate(float factor, bool isFinished) = 0;
  void OnEnable() override;
  void Update() override;
  // Samples the end at once for Begin with no duration (the caller has set from and to).
  void FinishBeginIfInstant();

 private:
  void PrepareBegin(float duration, float delay);
  void Step();
  void Finish();

  bool started_ = false;
  int start_frame_ = -1;
  double start_time_ = 0.0;
  float factor_ = 0.0f;
  float amount_sign_ = 1.0f;
};

}  // namespace ostrel::ui
