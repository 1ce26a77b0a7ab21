/*
 * Provides timed fades, wipes and colour changes for panels, widgets and animated alphas as
 * coroutines. They all run on Interpolate, which feeds a fraction from 0 to 1 to a small setter
 * lambda. The CoroutineFade, CoroutineWipe and CoroutineFadeColor functions return that routine
 * for the caller to run and leave the active state alone. FadeIn, FadeOut and FadeToColor start it
 * on the target itself through StartCoroutine and wait, and the first two also switch the object
 * on or off. Targets are held by Ref, since they may be destroyed between frames.
 */
#include "foundation/widgets/widget_extensions.h"

#include <functional>
#include <memory>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/time.h"
#include "platform/widgets/animated_alpha.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::Common {

using ostrel::Color;
using ostrel::Ref;
using ostrel::Routine;
using ostrel::Vector2;
using ostrel::ui::AnimatedAlpha;
using ostrel::ui::UIPanel;
using ostrel::ui::UIWidget;

namespace {

// The shared timed interpolation: apply(t) with t from 0 to 1 over duration
// seconds of game time, then apply(1) exactly. `alive` tells whether the
// target still exists; `done` is set when the fade reached its end.
Routine Interpolate(std::function<bool()> alive, std::function<void(float)> apply, float duration,
                    std::shared_ptr<bool> done) {
  if (!alive()) co_return;
  // Written as a negation so that a negative or NaN duration also takes this path.
  if (!(duration > 0.0f)) {
    // Zero time: the end at once (0 / 0 would give no value at all).
    apply(1.0f);
    if (done) *done = true;
    co_return;
  }
  // Kept as a double so that short steps stay exact after a long running time.
  const double start = ostrel::Time::timeAsDouble();
  for (;;) {
    // Checked again after each wait, because the target may have gone during the frame; done then
    // stays false.
    if (!alive()) co_return;
    const double e = ostrel::Time::timeAsDouble() - start;
    // With a duration of 1 and a frame every 0.4 seconds, the fractions are 0, 0.4 and 0.8; at 1.2
    // the loop ends and the call below supplies the 1.
    if (e > duration) break;
    apply(ostrel::Mathf::Clamp01(static_cast<float>(e / duration)));
    co_await ostrel::NextFrame{};
  }
  // Needs no further check of the target: nothing has been awaited since the last one.
  apply(1.0f);
  if (done) *done = true;
}

// Returns the end value itself at t = 1, because the sum can round: from 1 to 0.1 it would miss
// 0.1 by a little.
float Blend(float a, float b, float t) { return t >= 1.0f ? b : a + (b - a) * t; }

// Runs a fade on the target component and waits for it; false when the fade
// could not run to its end (the target was deactivated or destroyed).
template <typename Target, typename MakeFade>
Routine RunOn(Ref<Target> target, MakeFade make, std::shared_ptr<bool> done) {
  Target* t = target.get();
  // An inactive target cannot run the coroutine, so nothing is applied and done stays false.
  if (t == nullptr || !t->gameObject()->activeInHierarchy()) co_return;
  // The target hosts the fade, which ties the fade's life to the target's active state.
  ostrel::Coroutine c = t->StartCoroutine(make(done));
  co_await c;
}

}  // namespace

// ---------------------------------------------------------------- panels

Routine WidgetExtensions::CoroutineFade(UIPanel* panel, float startAlpha, float endAlpha, float duration) {
  // The lambdas copy this reference, so they stay valid after the function has returned and the
  // routine runs on.
  Ref<UIPanel> ref(panel);
  return Interpolate([ref] { return static_cast<bool>(ref); },
                     [ref, startAlpha, endAlpha](float t) {
                       if (UIPanel* p = ref.get()) p->SetAlpha(Blend(startAlpha, endAlpha, t));
                     },
                     duration, nullptr);
}

Routine WidgetExtensions::CoroutineWipe(UIPanel* panel, Vector2 startOffset, Vector2 endOffset, float duration) {
  Ref<UIPanel> ref(panel);
  return Interpolate([ref] { return static_cast<bool>(ref); },
                     [ref, startOffset, endOffset](float t) {
                       if (UIPanel* p = ref.get())
                         p->SetClipOffset(Vector2(Blend(startOffset.x, endOffset.x, t),
                                                  Blend(startOffset.y, endOffset.y, t)));
                     },
                     duration, nullptr);
}

namespace {
// This and the two fades below share one parameter list, so FadeInOn and FadeOutOn can take any of
// them as their fade argument. The done flag is what they add to a plain CoroutineFade.
Routine PanelFade(Ref<UIPanel> ref, float from, float to, float duration, std::shared_ptr<bool> done) {
  return Interpolate([ref] { return static_cast<bool>(ref); },
                     [ref, from, to](float t) {
                       if (UIPanel* p = ref.get()) p->SetAlpha(Blend(from, to, t));
                     },
                     duration, std::move(done));
}
Routine WidgetFade(Ref<UIWidget> ref, float from, float to, float duration, std::shared_ptr<bool> done) {
  return Interpolate([ref] { return static_cast<bool>(ref); },
                     [ref, from, to](float t) {
                       if (UIWidget* w = ref.get()) w->SetAlpha(Blend(from, to, t));
                     },
                     duration, std::move(done));
}
Routine AnimatedFade(Ref<AnimatedAlpha> ref, float from, float to, float duration, std::shared_ptr<bool> done) {
  return Interpolate([ref] { return static_cast<bool>(ref); },
                     [ref, from, to](float t) {
                       if (AnimatedAlpha* a = ref.get()) a->SetAlpha(Blend(from, to, t));
                     },
                     duration, std::move(done));
}

template <typename Target, typename Fade>
Routine FadeInOn(Target* target, float duration, Fade fade) {
  Ref<Target> ref(target);
  if (!ref) co_return;
  // Must come before RunOn, which does nothing for an inactive target. If a parent is inactive,
  // the object is still switched on but its alpha does not change.
  ref->gameObject()->SetActive(true);
  auto done = std::make_shared<bool>(false);
  // Built before the co_await: g++ 12 destroys closure temporaries of a co_await expression twice.
  Routine run = RunOn(ref, [ref, duration, fade](std::shared_ptr<bool> d) { return fade(ref, 0.0f, 1.0f, duration, d); },
                      done);
  co_await std::move(run);
}

template <typename Target, typename Fade>
Routine FadeOutOn(Target* target, float duration, bool keepActive, Fade fade) {
  Ref<Target> ref(target);
  // Nothing to fade on an object that is not shown; its active state stays.
  if (!ref || !ref->gameObject()->activeInHierarchy()) co_return;
  // Shared between this routine and the fade, so the flag stays valid whichever of them ends
  // first.
  auto done = std::make_shared<bool>(false);
  // Starts from 1 whatever the current alpha is, so a half transparent target first jumps to full.
  Routine run = RunOn(ref, [ref, duration, fade](std::shared_ptr<bool> d) { return fade(ref, 1.0f, 0.0f, duration, d); },
                      done);
  co_await std::move(run);
  // A fade cut short by deactivation leaves the active state alone.
  if (!*done || !ref) co_return;
  // Reached only after a complete fade: with keepActive false the now invisible object is switched
  // off.
  ref->gameObject()->SetActive(keepActive);
}
}  // namespace

Routine WidgetExtensions::FadeIn(UIPanel* panel, float duration) { return FadeInOn(panel, duration, PanelFade); }

Routine WidgetExtensions::FadeOut(UIPanel* panel, float duration, bool keepActive) {
  return FadeOutOn(panel, duration, keepActive, PanelFade);
}

// ---------------------------------------------------------------- widgets

Routine WidgetExtensions::CoroutineFade(UIWidget* widget, float startAlpha, float endAlpha, float duration) {
  return WidgetFade(Ref<UIWidget>(widget), startAlpha, endAlpha, duration, nullptr);
}

Routine WidgetExtensions::FadeIn(UIWidget* widget, float duration) { return FadeInOn(widget, duration, WidgetFade); }

Routine WidgetExtensions::FadeOut(UIWidget* widget, float duration, bool keepActive) {
  return FadeOutOn(widget, duration, keepActive, WidgetFade);
}

Routine WidgetExtensions::CoroutineFadeColor(UIWidget* widget, Color newColor, float duration) {
  Ref<UIWidget> ref(widget);
  // A null widget gets a routine that ends at its first check, so callers can run the result
  // without testing it.
  if (!ref) return Interpolate([] { return false; }, [](float) {}, 0.0f, nullptr);
  // Read when the routine is made, not at its first step; a colour change in between is
  // overwritten.
  const Color from = widget->color();
  return Interpolate([ref] { return static_cast<bool>(ref); },
                     [ref, from, newColor](float t) {
                       if (UIWidget* w = ref.get())
                         w->SetColor(t >= 1.0f ? newColor : Color::LerpUnclamped(from, newColor, t));
                     },
                     duration, nullptr);
}

Routine WidgetExtensions::FadeToColor(UIWidget* widget, float duration, Color newColor) {
  Ref<UIWidget> ref(widget);
  if (!ref || !ref->gameObject()->activeInHierarchy()) co_return;
  // The two functions take colour and duration in opposite order. An inactive widget has already
  // returned above and keeps its colour.
  ostrel::Coroutine c = ref->StartCoroutine(CoroutineFadeColor(ref.get(), newColor, duration));
  co_await c;
}

// ---------------------------------------------------------------- animated alpha

Routine WidgetExtensions::CoroutineFade(AnimatedAlpha* target, float startAlpha, float endAlpha, float duration) {
  return AnimatedFade(Ref<AnimatedAlpha>(target), startAlpha, endAlpha, duration, nullptr);
}

Routine WidgetExtensions::FadeIn(AnimatedAlpha* target, float duration) {
  return FadeInOn(target, duration, AnimatedFade);
}

// With keepActive true the object stays active at alpha 0 after the fade; a fade that was cut
// short changes no active state either way.
Routine WidgetExtensions::FadeOut(AnimatedAlpha* target, float duration, bool keepActive) {
  return FadeOutOn(target, duration, keepActive, AnimatedFade);
}

}  // namespace MOSK::Common
