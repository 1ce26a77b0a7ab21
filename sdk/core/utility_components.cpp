/*
 * Implements small screen components that hold a little state between engine callbacks. For text
 * input, each new text resets a countdown that one coroutine runs down frame by frame, and its
 * handle doubles as the sign that a countdown is running. The rect takes its ratio from the
 * texture when enabled and reapplies it on later size changes. Null references to other objects
 * are skipped.
 */
#include "sdk/core/utility_components.h"

#include <stdexcept>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Utils {

// --- ActivityIndicatorButton -------------------------------------------------

void ActivityIndicatorButton::SetWaiting(bool waiting) {
  _waiting = waiting;
  if (ostrel::GameObject* t = _text.get()) t->SetActive(!waiting);
  if (ostrel::GameObject* s = _spinner.get()) s->SetActive(waiting);
}

bool ActivityIndicatorButton::Interactable() const {
  const ostrel::canvas::Button* b = _button.get();
  return b != nullptr && b->interactable();
}

void ActivityIndicatorButton::SetInteractable(bool interactable) {
  if (ostrel::canvas::Button* b = _button.get()) b->SetInteractable(interactable);
}

// --- AutoRotate --------------------------------------------------------------

void AutoRotate::FixedUpdate() { transform()->Rotate(ostrel::Vector3(0.0f, 0.0f, Speed)); }

// --- CoroutineHelp -----------------------------------------------------------

void CoroutineHelp::Init(ostrel::Routine coroutine, std::function<void()> actionAfterCoroutine) {
  // Stored before the start, because a routine that never waits reaches the action while
  // StartCoroutine is still running.
  _actionAfterCoroutine = std::move(actionAfterCoroutine);
  StartCoroutine(Run(std::move(coroutine)));
}

ostrel::Routine CoroutineHelp::Run(ostrel::Routine coroutine) {
  co_await std::move(coroutine);
  if (_actionAfterCoroutine)
    _actionAfterCoroutine();
  else
    KelvLogger::Error("CoroutineHelp", "No action to run after the routine");
}

// --- DelayedInputFieldEvent --------------------------------------------------

void DelayedInputFieldEvent::NewInput(const std::string& text) {
  _message = text;
  _timeLeft = _timeOffset;
  // A running delay picks up the new _timeLeft by itself, so a burst of inputs shares one
  // coroutine and one event.
  if (!_coroutine.valid()) _coroutine = StartCoroutine(Delay());
}

void DelayedInputFieldEvent::ListenTo(ostrel::canvas::InputField& field) {
  ostrel::Ref<DelayedInputFieldEvent> self(this);
  field.onValueChanged.Add([self](const std::string& text) {
    if (DelayedInputFieldEvent* d = self.get()) d->NewInput(text);
  });
}

ostrel::Routine DelayedInputFieldEvent::Delay() {
  while (_timeLeft > 0.0f) {
    co_await ostrel::NextFrame{};
    _timeLeft -= ostrel::Time::deltaTime();
  }
  // Cleared before Invoke, so a listener that calls NewInput starts a fresh delay and pending() is
  // already false.
  _coroutine = ostrel::Coroutine();
  _onValueChanged.Invoke(_message);
}

void DelayedInputFieldEvent::OnDisable() {
  if (_coroutine.valid()) StopCoroutine(_coroutine);
  _coroutine = ostrel::Coroutine();
}

// --- RectRatio ---------------------------------------------------------------

void RectRatio::OnEnable() {
  ostrel::canvas::Graphic* target = _target.get();
  if (target == nullptr) return;
  const auto texture = target->mainTexture();
  // Without a texture of some size there is no ratio to keep.
  if (!texture || texture->width() <= 0 || texture->height() <= 0) {
    KelvLogger::Error("RectRatio", "The target has no texture to take the ratio from");
    _ratio = 0.0f;
    return;
  }
  _ratio = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
  Apply();
}

void RectRatio::OnRectTransformDimensionsChange() {
  if (_target) Apply();
}

void RectRatio::Apply() {
  // Zero means that no ratio has been taken or the texture was unusable; returning here also
  // avoids dividing by it.
  if (!(_ratio > 0.0f)) return;
  auto* rt = GetComponent<ostrel::canvas::RectTransform>();
  if (rt == nullptr) return;
  const ostrel::Vector2 size = rt->rect().size();
  using Axis = ostrel::canvas::RectTransform::Axis;
  // With a 200 by 100 texture the ratio is 2: width 300 gives height 150, or height 50 gives width
  // 100.
  switch (_referenceAxis) {
    case AxisToFit::Width: rt->SetSizeWithCurrentAnchors(Axis::Vertical, size.x / _ratio); return;
    case AxisToFit::Height: rt->SetSizeWithCurrentAnchors(Axis::Horizontal, size.y * _ratio); return;
  }
  // Reached only by a value outside the enum, such as a bad cast.
  throw std::out_of_range("_referenceAxis");
}

}  // namespace KelvaneNet::Utils
