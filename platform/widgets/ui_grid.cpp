/*
 * Computes a cell position for each child and moves the children there, at once or through
 * springs. Reposition does the whole layout; Start runs it unless it has already run, and Update
 * runs it when SetRepositionNow has asked for it. The optional panel constraint and the callback
 * come after the children are placed.
 */
#include "platform/widgets/ui_grid.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_position.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_scroll_view.h"

namespace ostrel::ui {

void UIGrid::SetRepositionNow(bool value) {
  if (!value) return;
  // The layout waits for Update, so a disabled grid is enabled to receive it.
  reposition_ = true;
  if (!enabled()) SetEnabled(true);
}

std::vector<Transform*> UIGrid::GetChildList() const {
  return UITools::SortedChildren(transform(), hideInactive, sorting, onCustomSort);
}

Transform* UIGrid::GetChild(int index) const {
  const std::vector<Transform*> list = GetChildList();
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : nullptr;
}

int UIGrid::GetIndex(const Transform* t) const {
  const std::vector<Transform*> list = GetChildList();
  auto it = std::find(list.begin(), list.end(), t);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void UIGrid::Reposition() {
  started_ = true;
  reposition_ = false;
  const std::vector<Transform*> list = GetChildList();
  if (arrangement == Arrangement::CellSnap) {
    for (Transform* t : list) {
      Vector3 p = t->localPosition();
      // Snaps to the nearest multiple of the cell size: x 230 with width 200 becomes 200. A size
      // of zero leaves that axis alone and avoids a division by zero.
      if (cellWidth > 0.0f) p.x = Mathf::Round(p.x / cellWidth) * cellWidth;
      if (cellHeight > 0.0f) p.y = Mathf::Round(p.y / cellHeight) * cellHeight;
      t->SetLocalPosition(p);
    }
  } else {
    const int n = static_cast<int>(list.size());
    const int perLine = maxPerLine > 0 ? maxPerLine : std::max(n, 1);
    int maxCol = 0, maxRow = 0;
    std::vector<Vector3> targets;
    targets.reserve(list.size());
    for (int i = 0; i < n; ++i) {
      // With three per line, child 5 gets column 2, row 1; a vertical grid swaps that to column 1,
      // row 2.
      int col = i % perLine, row = i / perLine;
      if (arrangement == Arrangement::Vertical) std::swap(col, row);
      maxCol = std::max(maxCol, col);
      maxRow = std::max(maxRow, row);
      const float z = list[i]->localPosition().z;
      targets.emplace_back(col * cellWidth, -row * cellHeight, z);
    }
    if (pivot != Pivot::TopLeft) {
      const Vector2 po = UIMath::GetPivotOffset(pivot);
      // The span runs between the first and last cell positions, not their outer edges. Columns at
      // 0, 200 and 400 with a pivot offset of 0.5 shift by 200, to -200, 0 and 200.
      const float fx = Mathf::LerpUnclamped(0.0f, maxCol * cellWidth, po.x);
      const float fy = Mathf::LerpUnclamped(-maxRow * cellHeight, 0.0f, po.y);
      for (Vector3& p : targets) {
        p.x -= fx;
        p.y -= fy;
      }
    }
    for (int i = 0; i < n; ++i) {
      if (animateSmoothly) {
        SpringPosition* sp = SpringPosition::Begin(list[i]->gameObject(), targets[i], 15.0f);
        sp->updateScrollView = true;
        sp->ignoreTimeScale = true;
      } else {
        // A spring left from an animated layout would pull the child away from the position set
        // here.
        if (SpringPosition* sp = list[i]->gameObject()->GetComponent<SpringPosition>()) sp->SetEnabled(false);
        list[i]->SetLocalPosition(targets[i]);
      }
    }
  }
  if (keepWithinPanel) ConstrainWithinPanel();
  if (onReposition) onReposition();
}

void UIGrid::ConstrainWithinPanel() {
  if (UIPanel* p = UIPanel::Find(transform())) {
    p->ConstrainTargetToBounds(transform(), true);
    if (UIScrollView* sv = p->GetComponent<UIScrollView>()) sv->UpdateScrollbars(true);
  }
}

void UIGrid::Start() {
  if (!started_) Reposition();
}

void UIGrid::Update() {
  if (reposition_) Reposition();
}

}  // namespace ostrel::ui
