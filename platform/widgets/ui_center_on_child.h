#pragma once
// Springs the scroll view above so that one child of this object sits at the
// centre of the panel: the nearest one after a drag, or one asked for.

#include <functional>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace ostrel {
class GameObject;
}

namespace ostrel::ui {

class UIScrollView;

class UICenterOnChild : public Behaviour {
 public:
  float springStrength = 8.0f;
  // A drag faster than this (units per 1/60 s) moves on by one child.
  float nextPageThreshold = 0.0f;
  std::function<void()> onFinished;
  std::function<void(GameObject*)> onCenter;

  GameObject* centeredObject() const { return centered_.get(); }
  // Centres on the child nearest to the panel's centre.
  void Recenter();
  void CenterOn(Transform* target);

 protected:
  void OnEnable() override;
  void Start() override;

 private:
  UIScrollView* scrollView();
  Ref<UIScrollView> scroll_view_;
  Ref<GameObject> centered_;
  bool hooked_ = false;
};

}  // namespace ostrel::ui
