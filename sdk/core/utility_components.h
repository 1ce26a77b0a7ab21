#pragma once
// Small components the SDK's screens put on their objects: a button that
// shows a spinner while a request runs, a constant rotation, a helper that
// runs a routine and then an action, a debounced text-input event, and a
// rect that keeps the aspect ratio of its picture.

#include <functional>
#include <string>

#include "platform/canvas/graphic.h"
#include "platform/canvas/input_field.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"

namespace KelvaneNet::Utils {

class ActivityIndicatorButton : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::GameObject> _text;
  ostrel::Ref<ostrel::GameObject> _spinner;
  ostrel::Ref<ostrel::canvas::Button> _button;

  bool Waiting() const { return _waiting; }
  // The label is shown exactly when not waiting, the spinner exactly when waiting.
  void SetWaiting(bool waiting);
  bool Interactable() const;
  void SetInteractable(bool interactable);

 private:
  bool _waiting = false;
};

class AutoRotate : public ostrel::Behaviour {
 public:
  // Degrees about the object's own z axis per physics step.
  float Speed = 1.0f;

 protected:
  void FixedUpdate() override;
};

class CoroutineHelp : public ostrel::Behaviour {
 public:
  // Runs `coroutine` on this component to its end, then the action.
  void Init(ostrel::Routine coroutine, std::function<void()> actionAfterCoroutine);

 private:
  ostrel::Routine Run(ostrel::Routine coroutine);
  std::function<void()> _actionAfterCoroutine;
};

// Fires OnValueChanged with the last text once no new input came for
// _timeOffset seconds.
class DelayedInputFieldEvent : public ostrel::Behaviour {
 public:
  float _timeOffset = 0.3f;
  ostrel::Event<std::string>& OnValueChanged() { return _onValueChanged; }

  // Bound to a text field's value-changed event.
  void NewInput(const std::string& text);
  // Binds NewInput to the field's value-changed event.
  void ListenTo(ostrel::canvas::InputField& field);
  bool pending() const { return _coroutine.valid(); }

 protected:
  // A delay that deactivation stopped would otherwise leave its handle set,
  // and no later input would ever fire the event.
  void OnDisable() override;

 private:
  ostrel::Routine Delay();
  ostrel::Event<std::string> _onValueChanged;
  ostrel::Coroutine _coroutine;
  float _timeLeft = 0.0f;
  std::string _message;
};

// Keeps the rect at the aspect ratio of the target's main texture, keeping
// the width or the height.
class RectRatio : public ostrel::Behaviour, public ostrel::canvas::IRectTransformListener {
 public:
  enum class AxisToFit { Width = 0, Height = 1 };
  ostrel::Ref<ostrel::canvas::Graphic> _target;
  AxisToFit _referenceAxis = AxisToFit::Width;

  float ratio() const { return _ratio; }
  void OnRectTransformDimensionsChange() override;

 protected:
  void OnEnable() override;

 private:
  void Apply();
  float _ratio = 0.0f;
};

}  // namespace KelvaneNet::Utils
