/*
 * Measures the children, derives column widths and row heights, then moves each child into its
 * cell. Requests through SetRepositionNow only raise a flag that LateUpdate reads, so several in
 * one frame cost one layout; Reposition can also be called directly and does the work at once.
 * Panel constraint and the callback come last because they depend on the final positions.
 */
#include "platform/widgets/ui_table.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_tools.h"

namespace ostrel::ui {

// False is ignored and does not cancel a pending request.
void UITable::SetRepositionNow(bool value) {
  if (!value) return;
  reposition_ = true;
  if (!enabled()) SetEnabled(true);
}

std::vector<Transform*> UITable::GetChildList() const {
  return UITools::SortedChildren(transform(), hideInactive, sorting, onCustomSort);
}

void UITable::Reposition() {
  started_ = true;
  // Cleared before the work, so a request made from onReposition survives until the next late
  // update.
  reposition_ = false;
  const std::vector<Transform*> list = GetChildList();
  const int n = static_cast<int>(list.size());
  if (n > 0) {
    const int cols = columns > 0 ? columns : n;
    // Rounds up so that a partly filled last row counts: 7 children in 3 columns give 3 rows.
    const int rows = (n + cols - 1) / cols;
    std::vector<Bounds> bounds(n);
    std::vector<float> colWidth(cols, 0.0f), rowHeight(rows, 0.0f);
    for (int i = 0; i < n; ++i) {
      Bounds b = UITools::CalculateRelativeWidgetBounds(list[i], list[i], !hideInactive);
      // The bounds are in the child's own space, which leaves out its scale, so that is applied
      // here.
      const Vector3 s = list[i]->localScale();
      Bounds scaled;
      scaled.SetMinMax(Vector3::Scale(b.min(), s), Vector3::Scale(b.max(), s));
      bounds[i] = scaled;
      colWidth[i % cols] = std::max(colWidth[i % cols], scaled.size().x);
      rowHeight[i / cols] = std::max(rowHeight[i / cols], scaled.size().y);
    }
    const Vector2 align = UIMath::GetPivotOffset(cellAlignment);
    std::vector<float> colX(cols), rowY(rows);
    float x = 0.0f;
    for (int c = 0; c < cols; ++c) {
      colX[c] = x + padding.x;
      x += colWidth[c] + 2.0f * padding.x;
    }
    float y = 0.0f;
    for (int r = 0; r < rows; ++r) {
      rowY[r] = y + padding.y;
      y += rowHeight[r] + 2.0f * padding.y;
    }
    for (int i = 0; i < n; ++i) {
      const int c = i % cols, r = i / cols;
      const Bounds& b = bounds[i];
      const float w = b.size().x, h = b.size().y;
      Vector3 p = list[i]->localPosition();
      // Subtracting the minimum places the child's visible left edge, wherever its origin lies.
      // With column start 5, width 100, a child 60 wide from -30 and centred alignment, x is 5 +
      // 20 + 30 = 55.
      p.x = colX[c] + align.x * (colWidth[c] - w) - b.min().x;
      if (direction == Direction::Down) {
        const float top = -rowY[r] - (1.0f - align.y) * (rowHeight[r] - h);
        p.y = top - b.max().y;
      } else {
        const float bottom = rowY[r] + align.y * (rowHeight[r] - h);
        p.y = bottom - b.min().y;
      }
      list[i]->SetLocalPosition(p);
    }
    if (pivot != Pivot::TopLeft) {
      const Vector2 po = UIMath::GetPivotOffset(pivot);
      // Measured again because the children have just moved. For a 200 by 100 table with a centred
      // pivot, fx is 100 and fy is -50, so children move left by 100 and up by 50.
      const Bounds b = UITools::CalculateRelativeWidgetBounds(transform(), transform(), !hideInactive);
      const float fx = Mathf::LerpUnclamped(0.0f, b.size().x, po.x);
      const float fy = Mathf::LerpUnclamped(-b.size().y, 0.0f, po.y);
      for (Transform* t : transform()->children()) {
        Vector3 p = t->localPosition();
        p.x -= fx;
        p.y -= fy;
        t->SetLocalPosition(p);
      }
    }
  }
  if (keepWithinPanel) {
    if (UIPanel* p = UIPanel::Find(transform())) {
      p->ConstrainTargetToBounds(transform(), true);
      if (UIScrollView* sv = p->GetComponent<UIScrollView>()) sv->UpdateScrollbars(true);
    }
  }
  if (onReposition) onReposition();
}

void UITable::Start() {
  // Skips the first layout if a caller has already run Reposition.
  if (!started_) Reposition();
}

void UITable::LateUpdate() {
  if (reposition_) Reposition();
}

}  // namespace ostrel::ui
