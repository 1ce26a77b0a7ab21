/*
 * Turns changes to layout elements and groups into new sizes and positions for the rects below
 * them. Setters and component callbacks hand a rect to MarkLayoutForRebuild, which queues the root
 * above it, and RebuildDirty later drains that queue. Each root is measured children first and
 * placed parents first, one axis at a time. A group stores its child list and totals while
 * measuring and reads them back while placing, so placing has to follow a measure of the same
 * axis. The queue and the guards against repeated work live in one static RebuildState.
 */
#include "platform/canvas/layout.h"

#include "platform/canvas/canvas_parts.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {

namespace {

// An unset (negative) value is skipped before it can raise best: with -1 at priority 1 and 300 at
// priority 0 the result is 300. The fallback comes back when no live element sets the value.
template <typename Getter>
float LayoutProperty(const RectTransform& rect, Getter get, float fallback) {
  float value = fallback;
  int best = INT_MIN;
  for (const auto& part : rect.parts().elements) {
    if (!part.live()) continue;
    const ILayoutElement* e = part.part;
    const int priority = e->layoutPriority();
    if (priority < best) continue;
    const float v = get(*e);
    if (v < 0.0f) continue;
    if (priority > best) {
      value = v;
      best = priority;
    } else if (v > value) {
      value = v;
    }
  }
  return value;
}

bool HasGroup(const RectTransform& rt) { return detail::Parts::AnyLive(rt.parts().groups); }
bool HasController(const RectTransform& rt) { return detail::Parts::AnyLive(rt.parts().controllers); }

// dirty keeps the roots in marking order, and dirtyIds holds their ids so that a root is queued
// once. doneThisPass lists the roots already rebuilt while rebuilding is true.
struct RebuildState {
  std::vector<Ref<RectTransform>> dirty;
  std::unordered_set<int64_t> dirtyIds;
  bool rebuilding = false;
  std::unordered_set<int64_t> doneThisPass;
  long long rebuilds = 0;
};
RebuildState& R() {
  static RebuildState s;
  return s;
}

// Measures bottom-up and descends only through groups. A rect without elements ends the walk, even
// if rects below it have some.
void Calculate(RectTransform& rect, bool horizontal) {
  GameObject* go = rect.gameObject();
  if (go == nullptr || !go->activeInHierarchy()) return;
  // A copy, so a callback that adds or removes elements cannot invalidate the loop below.
  const auto elements = rect.parts().elements;
  if (elements.empty()) return;
  // Children go first because a group adds up its children's sizes, which for nested groups are
  // totals computed by this same call.
  if (HasGroup(rect)) {
    const std::vector<RectTransform*> children = rect.childRects();
    for (RectTransform* rt : children) Calculate(*rt, horizontal);
  }
  for (const auto& e : elements) {
    if (!e.live()) continue;
    if (horizontal)
      e.part->CalculateLayoutInputHorizontal();
    else
      e.part->CalculateLayoutInputVertical();
  }
}

// Places top-down: a nested group divides the size its parent has just given it, so the parent
// must run before the recursion.
void Control(RectTransform& rect, bool horizontal) {
  GameObject* go = rect.gameObject();
  if (go == nullptr || !go->activeInHierarchy()) return;
  bool any = false;
  const auto controllers = rect.parts().controllers;
  for (const auto& e : controllers) {
    if (!e.live()) continue;
    any = true;
    if (horizontal)
      e.part->SetLayoutHorizontal();
    else
      e.part->SetLayoutVertical();
  }
  // Without a live controller here the walk stops; groups further down are roots of their own and
  // get marked separately.
  if (!any) return;
  const std::vector<RectTransform*> children = rect.childRects();
  for (RectTransform* rt : children) Control(*rt, horizontal);
}

// The horizontal measure also collects each group's children, and the three later steps reuse that
// list.
void Rebuild(RectTransform& root) {
  ++R().rebuilds;
  Calculate(root, true);
  Control(root, true);
  Calculate(root, false);
  Control(root, false);
}

}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
  return axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0.0f)
                   : LayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0.0f);
}

// Never below the minimum: min 60 with preferred 40 gives 60.
float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
  const float min = GetMinSize(rect, axis);
  const float preferred =
      axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0.0f)
                : LayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0.0f);
  return std::max(min, preferred);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
  return axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0.0f)
                   : LayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0.0f);
}

// --- LayoutElement -----------------------------------------------------------

void LayoutElement::SetDirty() {
  if (gameObject() == nullptr) return;
  if (auto* rt = GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}
// Writing an equal value returns early and so costs no rebuild.
void LayoutElement::Set(float& field, float v) {
  if (field == v) return;
  field = v;
  SetDirty();
}
void LayoutElement::SetIgnoreLayout(bool v) {
  if (ignore_layout_ == v) return;
  ignore_layout_ = v;
  SetDirty();
}
void LayoutElement::SetMinWidth(float v) { Set(min_width_, v); }
void LayoutElement::SetMinHeight(float v) { Set(min_height_, v); }
void LayoutElement::SetPreferredWidth(float v) { Set(preferred_width_, v); }
void LayoutElement::SetPreferredHeight(float v) { Set(preferred_height_, v); }
void LayoutElement::SetFlexibleWidth(float v) { Set(flexible_width_, v); }
void LayoutElement::SetFlexibleHeight(float v) { Set(flexible_height_, v); }
void LayoutElement::SetLayoutPriority(int v) {
  if (layout_priority_ == v) return;
  layout_priority_ = v;
  SetDirty();
}

// --- Groups ------------------------------------------------------------------

RectTransform* HorizontalOrVerticalLayoutGroup::Rect() const {
  // Looked up on first use and again whenever the Ref is empty; mutable, so const methods can fill
  // it.
  if (!rect_ && gameObject() != nullptr) rect_ = GetComponent<RectTransform>();
  return rect_.get();
}

void HorizontalOrVerticalLayoutGroup::SetDirty() {
  if (gameObject() == nullptr) return;
  if (auto* rt = Rect()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// Marks the parent instead of the own rect. The mark is dropped when the parent has no live
// controller and no group sits directly above it.
void HorizontalOrVerticalLayoutGroup::OnDestroy() {
  // The parent's layout loses this group's sizes.
  if (auto* rt = Rect())
    if (RectTransform* p = rt->parentRectTransform()) LayoutRebuilder::MarkLayoutForRebuild(p);
}

// A resize made by a parent group during a pass also lands here; the mark climbs to the root being
// rebuilt and is dropped there.
void HorizontalOrVerticalLayoutGroup::OnRectTransformDimensionsChange() { SetDirty(); }

// Each generated setter marks the layout only when the value really changes.
#define OSTREL_GROUP_SETTER(Name, field, Type) \
  void HorizontalOrVerticalLayoutGroup::Name(Type v) { \
    if (field == v) return;                            \
    field = v;                                         \
    SetDirty();                                        \
  }
OSTREL_GROUP_SETTER(SetSpacing, spacing_, float)
OSTREL_GROUP_SETTER(SetChildAlignment, child_alignment_, TextAnchor)
OSTREL_GROUP_SETTER(SetChildControlWidth, control_width_, bool)
OSTREL_GROUP_SETTER(SetChildControlHeight, control_height_, bool)
OSTREL_GROUP_SETTER(SetChildForceExpandWidth, expand_width_, bool)
OSTREL_GROUP_SETTER(SetChildForceExpandHeight, expand_height_, bool)
OSTREL_GROUP_SETTER(SetReverseArrangement, reverse_, bool)
#undef OSTREL_GROUP_SETTER

void HorizontalOrVerticalLayoutGroup::SetPadding(const RectOffset& p) {
  // Unlike the other setters this one does not compare, so each call marks the layout.
  padding_ = p;
  SetDirty();
}

// Stores raw pointers, so the list must be refreshed by a measure before children are placed.
void HorizontalOrVerticalLayoutGroup::CollectChildren() {
  children_.clear();
  RectTransform* self = Rect();
  if (self == nullptr) return;
  for (RectTransform* rt : self->childRects()) {
    if (!rt->gameObject()->activeInHierarchy()) continue;
    bool ignored = false;
    // One live ignorer that says yes is enough, whatever the others on the object report.
    for (const auto& ig : rt->parts().ignorers)
      if (ig.live() && ig.part->ignoreLayout()) ignored = true;
    if (!ignored) children_.push_back(rt);
  }
  // Placement follows the list, so reversing it puts the last child first without touching the
  // hierarchy.
  if (reverse_) std::reverse(children_.begin(), children_.end());
}

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  CollectChildren();
  CalcAlongAxis(0);
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, bool control, bool expand,
                                                    float& min, float& preferred, float& flexible) const {
  if (!control) {
    // A size the group does not control is fixed: the child's own size serves as both minimum and
    // preferred, and nothing is flexible.
    min = child.sizeDelta()[axis];
    preferred = min;
    flexible = 0.0f;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // Force expand gives each child a weight of at least 1, so children without a weight share the
  // surplus equally, while a weight of 2 still counts as 2.
  if (expand) flexible = std::max(flexible, 1.0f);
}

// Along the group's direction sizes add up; across it the largest child decides. The results are
// kept per axis for the parent group and for SetChildrenAlongAxis.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis) {
  // The horizontal measure normally fills the list; this covers a vertical measure that finds it
  // empty.
  if (children_.empty() && axis == 1) CollectChildren();
  const float pad = PaddingOn(axis);
  const bool control = axis == 0 ? control_width_ : control_height_;
  const bool expand = axis == 0 ? expand_width_ : expand_height_;
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0.0f;
  // True for the height of a row and the width of a column.
  const bool across = vertical_ != (axis == 1);
  for (RectTransform* child : children_) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, control, expand, min, preferred, flexible);
    if (across) {
      totalMin = std::max(min + pad, totalMin);
      totalPreferred = std::max(preferred + pad, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing_;
      totalPreferred += preferred + spacing_;
      totalFlexible += flexible;
    }
  }
  // The loop added one gap per child, but n children have n - 1 gaps. Three children of 100 with
  // spacing 5 and padding 20 give 20 + 315 - 5 = 330. With no children the totals are just the
  // padding.
  if (!across && !children_.empty()) {
    totalMin -= spacing_;
    totalPreferred -= spacing_;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  total_min_[axis] = totalMin;
  total_preferred_[axis] = totalPreferred;
  total_flexible_[axis] = totalFlexible;
}

// The enum counts row by row in threes, so the remainder is the column and the integer quotient
// the row. LowerCenter is 7: 7 % 3 = 1 gives 0.5 horizontally, 7 / 3 = 2 gives 1 vertically.
float HorizontalOrVerticalLayoutGroup::AlignmentOnAxis(int axis) const {
  const int a = static_cast<int>(child_alignment_);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Takes the size without padding and adds the padding itself. Content larger than the rect makes
// the surplus negative, so centred or far-edge alignment starts before the padding. Needs a
// non-null Rect(), which SetChildrenAlongAxis checks first.
float HorizontalOrVerticalLayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
  const float required = requiredSpaceWithoutPadding + PaddingOn(axis);
  const float available = Rect()->rect().size()[axis];
  const float surplus = available - required;
  return (axis == 0 ? padding_.left : padding_.top) + surplus * AlignmentOnAxis(axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos,
                                                        float size) const {
  // Both anchors go to the top-left corner, so that positions count from there whatever anchors
  // the child had.
  child.SetAnchors(Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void HorizontalOrVerticalLayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) const {
  child.SetAnchors(Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
  Vector2 p = child.anchoredPosition();
  const float size = child.sizeDelta()[axis];
  // Converts the distance from the left or top edge into a pivot position. Y points up, hence the
  // minus sign and the pivot measured from the top: pos 5, size 30, pivot 0.5 gives -5 - 15 = -20.
  p[axis] = axis == 0 ? pos + size * child.pivot()[axis] : -pos - size * (1.0f - child.pivot()[axis]);
  child.SetAnchoredPosition(p);
}

// Uses the totals stored by CalcAlongAxis for the same axis; only the group's own size is read
// fresh.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis) {
  RectTransform* self = Rect();
  if (self == nullptr) return;
  const float size = self->rect().size()[axis];
  const bool control = axis == 0 ? control_width_ : control_height_;
  const bool expand = axis == 0 ? expand_width_ : expand_height_;
  const float alignment = AlignmentOnAxis(axis);
  const bool across = vertical_ != (axis == 1);
  if (across) {
    const float inner = size - PaddingOn(axis);
    for (RectTransform* child : children_) {
      float min, preferred, flexible;
      GetChildSizes(*child, axis, control, expand, min, preferred, flexible);
      // A flexible child may fill the inner size, others stop at their preferred size. In a
      // 200-wide column without padding, a child preferring 80 gets 80, or 200 once it is
      // flexible.
      const float required = Mathf::Clamp(inner, min, flexible > 0.0f ? size : preferred);
      const float start = StartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        // The child keeps its size and is aligned inside the space reserved for it.
        const float inCell = (required - child->sizeDelta()[axis]) * alignment;
        SetChildAlongAxis(*child, axis, start + inCell);
      }
    }
    return;
  }
  float pos = axis == 0 ? padding_.left : padding_.top;
  float flexibleMultiplier = 0.0f;
  const float surplus = size - total_preferred_[axis];
  if (surplus > 0.0f) {
    // With nothing flexible the whole block moves by the alignment; otherwise the weights use up
    // the surplus and the block starts at the padding.
    if (total_flexible_[axis] == 0.0f)
      pos = StartOffset(axis, total_preferred_[axis] - PaddingOn(axis));
    else
      flexibleMultiplier = surplus / total_flexible_[axis];
  }
  float minMaxLerp = 0.0f;
  // Between minimum and preferred, children shrink by the same fraction: size 80 with totals 50
  // and 110 gives 0.5, so a child of 20 to 50 gets 35. Equal totals are skipped to avoid dividing
  // by zero.
  if (total_min_[axis] != total_preferred_[axis])
    minMaxLerp = Mathf::Clamp01((size - total_min_[axis]) / (total_preferred_[axis] - total_min_[axis]));
  for (RectTransform* child : children_) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, control, expand, min, preferred, flexible);
    float childSize = Mathf::Lerp(min, preferred, minMaxLerp);
    // The multiplier is above zero only when there is a surplus, so flexible space comes on top of
    // the full preferred size.
    childSize += flexible * flexibleMultiplier;
    if (control) {
      SetChildAlongAxis(*child, axis, pos, childSize);
    } else {
      const float inCell = (childSize - child->sizeDelta()[axis]) * alignment;
      SetChildAlongAxis(*child, axis, pos + inCell);
    }
    // Advances by the reserved space, not by the child's own size, which may be smaller.
    pos += childSize + spacing_;
  }
}

// --- Rebuilder ---------------------------------------------------------------

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (rect == nullptr || rect->gameObject() == nullptr) return;
  RectTransform* root = rect;
  for (;;) {
    RectTransform* parent = root->parentRectTransform();
    if (parent == nullptr || !HasGroup(*parent)) break;
    root = parent;
  }
  // If the climb moved, the new root has a live group and needs no check.
  if (root == rect && !HasController(*root)) return;
  RebuildState& s = R();
  const int64_t id = root->GetInstanceID();
  if (s.rebuilding && s.doneThisPass.count(id) != 0) return;  // its own pass set the sizes
  // A root already waiting is not queued twice.
  if (!s.dirtyIds.insert(id).second) return;
  s.dirty.emplace_back(root);
  detail::EnsureCanvasHook();
}

// Does not touch the queue: a root that was marked earlier is still rebuilt by the next
// RebuildDirty.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (root == nullptr || root->gameObject() == nullptr) return;
  RebuildState& s = R();
  // A call from inside a running pass must leave the flags to the pass that set them.
  const bool outer = !s.rebuilding;
  s.rebuilding = true;
  s.doneThisPass.insert(root->GetInstanceID());
  Rebuild(*root);
  if (outer) {
    s.rebuilding = false;
    s.doneThisPass.clear();
  }
}

void LayoutRebuilder::RebuildDirty() {
  RebuildState& s = R();
  if (s.dirty.empty() || s.rebuilding) return;
  s.rebuilding = true;
  // Marks made by the pass (nested roots resized by their parents) join it.
  for (size_t i = 0; i < s.dirty.size(); ++i) {
    // Copied, and the loop uses an index, because Rebuild can append to dirty and move its
    // storage.
    Ref<RectTransform> ref = s.dirty[i];
    RectTransform* rt = ref.get();
    // The rect was destroyed after it was marked; its id is dropped by the clear after the loop.
    if (rt == nullptr) continue;
    s.dirtyIds.erase(rt->GetInstanceID());
    // Also skips a root that ForceRebuildLayoutImmediate already laid out during this pass.
    if (!s.doneThisPass.insert(rt->GetInstanceID()).second) continue;
    Rebuild(*rt);
  }
  s.dirty.clear();
  s.dirtyIds.clear();
  s.doneThisPass.clear();
  s.rebuilding = false;
}

size_t LayoutRebuilder::dirtyCount() { return R().dirty.size(); }
// Counts forced rebuilds too, one per root.
long long LayoutRebuilder::rebuildCount() { return R().rebuilds; }

}  // namespace ostrel::canvas
