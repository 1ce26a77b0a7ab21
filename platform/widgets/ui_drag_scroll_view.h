#pragma once
// Put on a child of a scroll view (with a collider) so that pressing,
// dragging and the wheel over it move the scroll view.

#include "platform/engine/core/component.h"
#include "platform/widgets/ui_events.h"

namespace ostrel::ui {

class UIScrollView;

class UIDragScrollView : public Behaviour, public IUIEventHandler {
 public:
  Ref<UIScrollView> scrollView;

  void OnPress(bool pressed) override;
  void OnDrag(const Vector2& delta) override;
  void OnScroll(float delta) override;

 protected:
  void Start() override;
  UIScrollView* Target();
};

}  // namespace ostrel::ui
