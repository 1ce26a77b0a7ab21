/*
 * Passes press, drag and wheel events on to a scroll view, and drops them while this component is
 * inactive or no scroll view is found.
 */
#include "platform/widgets/ui_drag_scroll_view.h"

#include "platform/engine/core/game_object.h"
#include "platform/widgets/ui_scroll_view.h"

namespace ostrel::ui {

UIScrollView* UIDragScrollView::Target() {
  // An assigned scrollView is kept; while it is empty, each event repeats the search.
  if (!scrollView) scrollView = UIScrollView::FindAbove(transform());
  return scrollView.get();
}

void UIDragScrollView::Start() { Target(); }

void UIDragScrollView::OnPress(bool pressed) {
  if (!isActiveAndEnabled()) return;
  if (UIScrollView* sv = Target()) sv->Press(pressed);
}

void UIDragScrollView::OnDrag(const Vector2& delta) {
  if (!isActiveAndEnabled()) return;
  if (UIScrollView* sv = Target()) sv->Drag(delta);
}

void UIDragScrollView::OnScroll(float delta) {
  if (!isActiveAndEnabled()) return;
  if (UIScrollView* sv = Target()) sv->Scroll(delta);
}

}  // namespace ostrel::ui
