/*
 * Advances a factor over time, eases it and passes it to OnUpdate. Play and Update both go through
 * Step, which handles delay, elapsed time, looping and the end, then calls Sample for the easing.
 * The sign of amount_sign_ is the direction, and started_ tells whether the clock has been set;
 * clearing it makes the next Step begin a new delay. Finish runs after the last sample, so
 * delegates see the end value applied.
 */
#include "platform/widgets/ui_tweener.h"

#include <cmath>

#include "platform/engine/math/mathf.h"
#include "platform/engine/core/time.h"

namespace ostrel::ui {

namespace {
Ref<UITweener> g_current;

// Four parabolas joined where they reach about 1: the first rises from 0, the others dip to 0.75,
// 0.9375 and 0.984375.
float Bounce(float val) {
  if (val < 0.363636f) return 7.5685f * val * val;
  if (val < 0.727272f) {
    val -= 0.545454f;
    return 7.5625f * val * val + 0.75f;
  }
  if (val < 0.90909f) {
    val -= 0.818181f;
    return 7.5625f * val * val + 0.9375f;
  }
  val -= 0.9545454f;
  return 7.5625f * val * val + 0.984375f;
}
}  // namespace

UITweener* UITweener::current() { return g_current.get(); }

AnimationCurve UITweener::DefaultCurve() { return AnimationCurve({Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 0.0f)}); }

// Only stores the factor; nothing is applied until the next Sample.
void UITweener::SetTweenFactor(float factor) { factor_ = Mathf::Clamp01(factor); }

float UITweener::amountPerDelta() const {
  // Avoids dividing by zero. With a duration of 2 the normal path gives 0.5 per second, negative
  // in reverse.
  if (duration <= 0.0f) return 1000.0f * amount_sign_;
  return amount_sign_ / duration;
}

void UITweener::Play(bool forward) {
  amount_sign_ = forward ? 1.0f : -1.0f;
  started_ = false;
  if (!enabled()) SetEnabled(true);
  // Applies the current factor now; time starts counting next frame.
  Step();
}

void UITweener::Toggle() { Play(amount_sign_ < 0.0f); }

void UITweener::ResetToBeginning() {
  started_ = false;
  factor_ = amount_sign_ < 0.0f ? 1.0f : 0.0f;
  Sample(factor_, false);
}

void UITweener::Sample(float factor, bool isFinished) {
  float val = Mathf::Clamp01(factor);
  constexpr float kPi = 3.14159265358979f;
  switch (method) {
    case Method::EaseIn:
      // A quarter sine: 0.5 becomes about 0.293, or 0.086 when squared for steeper curves.
      val = 1.0f - std::sin(0.5f * kPi * (1.0f - val));
      if (steeperCurves) val *= val;
      break;
    case Method::EaseOut:
      val = std::sin(0.5f * kPi * val);
      if (steeperCurves) {
        val = 1.0f - val;
        val = 1.0f - val * val;
      }
      break;
    case Method::EaseInOut: {
      // Slow at both ends and symmetric about 0.5: 0.25 becomes about 0.091, or 0.017 with steeper
      // curves.
      val = val - std::sin(val * 2.0f * kPi) / (2.0f * kPi);
      if (steeperCurves) {
        val = val * 2.0f - 1.0f;
        const float sign = val < 0.0f ? -1.0f : 1.0f;
        val = 1.0f - std::fabs(val);
        val = 1.0f - val * val;
        val = sign * val * 0.5f + 0.5f;
      }
      break;
    }
    case Method::BounceIn:
      val = Bounce(val);
      break;
    case Method::BounceOut:
      val = 1.0f - Bounce(1.0f - val);
      break;
    case Method::Linear:
      break;
  }
  // Keep the end points exact whatever the easing arithmetic gives.
  if (factor >= 1.0f)
    val = 1.0f;
  else if (factor <= 0.0f)
    val = 0.0f;
  // The curve comes after the end points are fixed, so the final value is the curve's own value at
  // 0 or 1. A curve without keys is bypassed.
  OnUpdate(animationCurve.length() > 0 ? animationCurve.Evaluate(val) : val, isFinished);
}

int UITweener::SetOnFinished(EventDelegate::Callback callback) {
  return EventDelegate::Set(onFinished, std::move(callback));
}

int UITweener::AddOnFinished(EventDelegate::Callback callback, bool oneShot) {
  return EventDelegate::Add(onFinished, std::move(callback), oneShot);
}

void UITweener::OnEnable() { started_ = false; }

void UITweener::Update() { Step(); }

void UITweener::Step() {
  const int frame = Time::frameCount();
  float delta = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
  const double now = ignoreTimeScale ? Time::unscaledTimeAsDouble() : Time::timeAsDouble();
  if (!started_) {
    started_ = true;
    start_frame_ = frame;
    start_time_ = now + delay;
    delta = 0.0f;
  } else if (frame == start_frame_) {
    delta = 0.0f;
  }
  // During the delay nothing is sampled and the factor stays where it was.
  if (now < start_time_) return;

  if (duration <= 0.0f) {
    factor_ = amount_sign_ < 0.0f ? 0.0f : 1.0f;
  } else {
    factor_ += amountPerDelta() * delta;
  }

  if (style == Style::Loop) {
    if (factor_ > 1.0f) factor_ -= std::floor(factor_);
  } else if (style == Style::PingPong) {
    if (factor_ > 1.0f) {
      // Reflects the overshoot so no time is lost at the turn: 1.25 becomes 0.75 and the direction
      // flips.
      factor_ = 1.0f - (factor_ - std::floor(factor_));
      amount_sign_ = -amount_sign_;
    } else if (factor_ < 0.0f) {
      factor_ = -factor_;
      factor_ -= std::floor(factor_);
      amount_sign_ = -amount_sign_;
    }
  }

  // A factor within rounding of its end counts as there, so a tween of
  // duration d ends after ceil(d / dt) frames whatever the float sums give.
  constexpr float kEnd = 1e-5f;
  // The delta test keeps a tween started at its end from finishing inside Play; it finishes on the
  // next step that adds time. A duration of zero or less ends at once.
  if (style == Style::Once && (duration <= 0.0f || factor_ > 1.0f || factor_ < 0.0f ||
                                (factor_ >= 1.0f - kEnd && amount_sign_ > 0.0f && delta > 0.0f) ||
                                (factor_ <= kEnd && amount_sign_ < 0.0f && delta > 0.0f))) {
    factor_ = amount_sign_ < 0.0f ? 0.0f : 1.0f;
    Sample(factor_, true);
    Finish();
  } else {
    Sample(factor_, false);
  }
}

void UITweener::Finish() {
  // Disabled before the delegates run, so one that plays the tween again leaves it enabled.
  SetEnabled(false);
  // Restored at the end, because a delegate may cause another tween to finish inside this call.
  Ref<UITweener> previous = g_current;
  g_current = this;
  Ref<UITweener> self(this);
  EventDelegate::Execute(onFinished);
  // A delegate may destroy this tween, so its members are read again only if it still exists.
  if (self) {
    if (GameObject* receiver = eventReceiver.get())
      if (!callWhenFinished.empty()) receiver->SendMessage(callWhenFinished, this);
  }
  g_current = previous;
}

void UITweener::PrepareBegin(float d, float dl) {
  started_ = false;
  duration = d;
  delay = dl;
  factor_ = 0.0f;
  amount_sign_ = 1.0f;
  style = Style::Once;
  animationCurve = DefaultCurve();
  eventReceiver.Reset();
  callWhenFinished.clear();
  onFinished.clear();
  if (!enabled()) SetEnabled(true);
  // The clock starts now, as for Play.
  started_ = true;
  start_frame_ = Time::frameCount();
  start_time_ = (ignoreTimeScale ? Time::unscaledTimeAsDouble() : Time::timeAsDouble()) + delay;
}

void UITweener::FinishBeginIfInstant() {
  if (duration > 0.0f) return;
  // No delegates run here; PrepareBegin has emptied the list.
  Sample(1.0f, true);
  SetEnabled(false);
}

}  // namespace ostrel::ui
