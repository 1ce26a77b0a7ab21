/*
 * Lays out children of varying size in columns that run downwards, with hints on a child forcing a
 * new column or row. SetRepositionNow only sets mReposition and enables the component; the next
 * LateUpdate does the layout and switches the component off again, so several requests in a frame
 * cost one layout. RepositionVariableSize measures the children and decides the breaks, and
 * AddColumn places each finished run and moves the x and y offsets on.
 */
#include "foundation/widgets/ui_simple_table.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_position.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::Common {

using ostrel::Bounds;
using ostrel::Transform;
using ostrel::Vector2;
using ostrel::Vector3;

namespace {
const UISimpleTableHint* HintOf(const Transform* t) { return t->gameObject()->GetComponent<UISimpleTableHint>(); }
}  // namespace

void UISimpleTable::SetRepositionNow(bool value) {
  if (!value) return;
  mReposition = true;
  SetEnabled(true);
}

void UISimpleTable::Init() {
  mInitDone = true;
  mPanel = ostrel::ui::UIPanel::Find(transform());
}

void UISimpleTable::OnEnable() { mReposition = true; }

void UISimpleTable::Start() {
  Init();
  Reposition(false);
  SetEnabled(false);
}

void UISimpleTable::LateUpdate() {
  if (mReposition) Reposition(false);
  SetEnabled(false);
}

std::vector<Transform*> UISimpleTable::GetChildList() const {
  std::vector<Transform*> list;
  for (Transform* t : transform()->children())
    if (t != nullptr && (!hideInactive || t->gameObject()->activeSelf())) list.push_back(t);
  return list;
}

void UISimpleTable::Reposition(bool forceUpdateWidgetSizes) {
  if (!mInitDone && gameObject()->activeInHierarchy()) Init();
  if (forceUpdateWidgetSizes) {
    for (ostrel::ui::UIWidget* w : GetComponentsInChildren<ostrel::ui::UIWidget>(true)) {
      w->ForceStart();
      w->ForceUpdate();
    }
  }
  mReposition = false;
  const std::vector<Transform*> children = GetChildList();
  if (!children.empty()) RepositionVariableSize(children);
  // Has to follow the layout, since it works from the children's new positions. onReposition runs
  // after that, even for a table without children.
  if (keepWithinPanel)
    if (ostrel::ui::UIPanel* panel = mPanel.get()) {
      panel->ConstrainTargetToBounds(transform(), true);
      if (auto* sv = panel->GetComponent<ostrel::ui::UIScrollView>()) sv->UpdateScrollbars(true);
    }
  if (onReposition) onReposition();
}

void UISimpleTable::RepositionVariableSize(const std::vector<Transform*>& children) {
  const int n = static_cast<int>(children.size());
  std::vector<Bounds> bounds(n);
  for (int i = 0; i < n; ++i) {
    // The bounds are in the child's own space, so its scale is applied by hand: 100 wide at scale
    // 0.5 counts as 50.
    const Bounds b = ostrel::ui::UITools::CalculateRelativeWidgetBounds(children[i], children[i], !hideInactive);
    const Vector3 s = children[i]->localScale();
    Bounds scaled;
    scaled.SetMinMax(Vector3::Scale(b.min(), s), Vector3::Scale(b.max(), s));
    bounds[i] = scaled;
  }
  float x = 0.0f, y = 0.0f, rowTop = 0.0f, lowest = 0.0f, height = 0.0f;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const UISimpleTableHint* hint = HintOf(children[i]);
    if (hint != nullptr && hint->startNewRow) {
      AddColumn(children, bounds, start, i, x, y);
      x = 0.0f;
      // The new row starts under the deepest column so far. y falls downwards, so columns ending
      // at -80 and -50 give -80.
      rowTop = lowest = std::min(lowest, y);
      y = rowTop;
      start = i;
      continue;
    }
    height += 2.0f * bounds[i].extents.y + spacing.y;
    // Children from start up to i form the column, and child i opens the next one at the row's
    // top. With maxHeight 0 no column break is taken, not even by hint.
    if (maxHeight > 0 && (height > static_cast<float>(maxHeight) || (hint != nullptr && hint->startNewColumn))) {
      AddColumn(children, bounds, start, i, x, y);
      lowest = std::min(lowest, y);
      y = rowTop;
      height = 0.0f;
      start = i;
    }
  }
  if (start < n) AddColumn(children, bounds, start, n, x, y);

  if (pivot != ostrel::ui::Pivot::TopLeft) {
    const Vector2 po = ostrel::ui::UIMath::GetPivotOffset(pivot);
    const Bounds b = ostrel::ui::UITools::CalculateRelativeWidgetBounds(transform(), transform(), !hideInactive);
    // An offset of (0.5, 0.5) and content of 200 by 100 give fx 100 and fy -50, so the children
    // move by (-100, 50), which brings the content's middle to the table's origin.
    const float fx = b.size().x * po.x;
    const float fy = b.size().y * (po.y - 1.0f);
    const Vector3 shift(-fx, -fy, 0.0f);
    for (Transform* t : transform()->children()) {
      if (auto* sp = t->gameObject()->GetComponent<ostrel::ui::SpringPosition>()) {
        // A child on its way somewhere gets a moved destination instead of a jump.
        sp->SetEnabled(false);
        sp->target = sp->target + shift;
        sp->SetEnabled(true);
      } else {
        t->SetLocalPosition(t->localPosition() + shift);
      }
    }
  }
}

void UISimpleTable::AddColumn(const std::vector<Transform*>& children, const std::vector<Bounds>& bounds, int offset,
                              int max, float& xOffset, float& yOffset) {
  // A break before a column's first child leaves no empty column behind.
  if (offset >= max) return;
  // The first child seeds the extent with its full width. From the second on, ignoreWidth lets
  // only the left edge count, so a wide child need not widen the column.
  float cmin = bounds[offset].center.x - bounds[offset].extents.x;
  float cmax = bounds[offset].center.x + bounds[offset].extents.x;
  for (int i = offset + 1; i < max; ++i) {
    const float left = bounds[i].center.x - bounds[i].extents.x;
    const UISimpleTableHint* hint = HintOf(children[i]);
    if (hint == nullptr || !hint->ignoreWidth) {
      cmin = std::min(cmin, left);
      cmax = std::max(cmax, bounds[i].center.x + bounds[i].extents.x);
    } else {
      cmin = std::min(cmin, left);
      cmax = std::max(cmax, left);
    }
  }
  const float cw = cmax - cmin;
  const float a = ostrel::ui::UIMath::GetPivotOffset(cellAlignment).x;
  for (int i = offset; i < max; ++i) {
    const Bounds& b = bounds[i];
    const float cx = b.center.x, ex = b.extents.x, cy = b.center.y, ey = b.extents.y;
    Vector3 p = children[i]->localPosition();
    // ex - cx brings the child's left edge, not its origin, to the column's start, and the last
    // term shares out the spare width: a child 60 wide in a column of 100 moves by 0, 20 or 40 for
    // a of 0, 0.5 or 1.
    p.x = xOffset + padding.x + (ex - cx) + a * (cw - 2.0f * ex);
    p.y = yOffset - ey - cy - padding.y - (i != offset ? spacing.y : 0.0f);
    children[i]->SetLocalPosition(p);
    yOffset -= 2.0f * ey + 2.0f * padding.y;
  }
  xOffset += cw + padding.x + spacing.x;
}

}  // namespace MOSK::Common
