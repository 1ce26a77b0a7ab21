#pragma once
// Slides a scroll view's content (the panel's object and its clip offset)
// to a target with the toolkit's spring step, landing exactly on the target.

#include <functional>

#include "platform/engine/core/component.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class GameObject;
}

namespace ostrel::ui {

class UIPanel;
class UIScrollView;

class SpringPanel : public Behaviour {
 public:
  using OnFinished = std::function<void()>;
  static SpringPanel* current();

  Vector3 target = Vector3::zero;
  float strength = 10.0f;
  OnFinished onFinished;

  // Takes (or adds) the spring of the panel's object, aims it and enables it.
  static SpringPanel* Begin(GameObject* go, const Vector3& pos, float strength);
  // Disables the object's spring, if any.
  static SpringPanel* Stop(GameObject* go);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Advance(float dt);
  Ref<UIPanel> panel_;
  Ref<UIScrollView> scroll_view_;
};

}  // namespace ostrel::ui
