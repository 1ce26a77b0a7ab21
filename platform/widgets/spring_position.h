#pragma once
// Moves its object towards a target with the toolkit's spring step and stops
// by itself once it is close (it does not snap to the target).

#include <functional>
#include <string>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class GameObject;
}

namespace ostrel::ui {

class UIScrollView;

class SpringPosition : public Behaviour {
 public:
  using OnFinished = std::function<void()>;

  // The spring whose finish is being reported; empty otherwise.
  static SpringPosition* current();

  Vector3 target = Vector3::zero;
  float strength = 10.0f;
  bool worldSpace = false;
  bool ignoreTimeScale = false;
  // Refreshes the scroll bars of the scroll view above after each step.
  bool updateScrollView = false;
  OnFinished onFinished;
  Ref<GameObject> eventReceiver;
  std::string callWhenFinished;

  // Takes the object's spring (or adds one), aims it at pos with strength,
  // drops its finished callback and restarts it when it was stopped.
  static SpringPosition* Begin(GameObject* go, const Vector3& pos, float strength);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Finish();
  float threshold_ = 0.0f;
  Ref<UIScrollView> scroll_view_;
};

}  // namespace ostrel::ui
