#pragma once
// Auto layout. Elements report minimum, preferred and flexible sizes per axis
// (ILayoutElement); controllers (the layout groups) size and place their
// children (ILayoutController). The rebuilder runs once per frame, before
// drawing, over the roots marked dirty: for the horizontal axis first (sizes
// bottom-up, then placement top-down), then the vertical one, so that text
// that wraps is measured at its final width.

#include <vector>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace ostrel::canvas {

// Alignment of text and of children in a group (row, then column).
enum class TextAnchor {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  // -1 means "not set by this element".
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  virtual int layoutPriority() const = 0;
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// A controller that places children (as opposed to one sizing itself).
class ILayoutGroup : public ILayoutController {};

class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

// Sizes as the layout sees them: of the elements on one object, the highest
// priority that sets a value wins (the largest value among equal priorities).
class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform& rect, int axis);
  static float GetPreferredSize(const RectTransform& rect, int axis);
  static float GetFlexibleSize(const RectTransform& rect, int axis);
  static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
  static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
  static float GetFlexibleWidth(const RectTransform& rect) { return GetFlexibleSize(rect, 0); }
  static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
  static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
  static float GetFlexibleHeight(const RectTransform& rect) { return GetFlexibleSize(rect, 1); }
};

// Overrides of one object's sizes; -1 leaves a size to the other elements.
class LayoutElement : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout() const override { return ignore_layout_; }
  void SetIgnoreLayout(bool v);
  float minWidth() const override { return min_width_; }
  float minHeight() const override { return min_height_; }
  float preferredWidth() const override { return preferred_width_; }
  float preferredHeight() const override { return preferred_height_; }
  float flexibleWidth() const override { return flexible_width_; }
  float flexibleHeight() const override { return flexible_height_; }
  int layoutPriority() const override { return layout_priority_; }
  void SetMinWidth(float v);
  void SetMinHeight(float v);
  void SetPreferredWidth(float v);
  void SetPreferredHeight(float v);
  void SetFlexibleWidth(float v);
  void SetFlexibleHeight(float v);
  void SetLayoutPriority(int v);

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }

 private:
  void Set(float& field, float v);
  void SetDirty();
  bool ignore_layout_ = false;
  float min_width_ = -1, min_height_ = -1, preferred_width_ = -1, preferred_height_ = -1;
  float flexible_width_ = -1, flexible_height_ = -1;
  int layout_priority_ = 1;
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

// Rows (horizontal) or columns (vertical) of the active children that do not
// ignore layout, in hierarchy order.
class HorizontalOrVerticalLayoutGroup : public Behaviour,
                                        public ILayoutElement,
                                        public ILayoutGroup,
                                        public IRectTransformListener {
 public:
  RectOffset padding() const { return padding_; }
  void SetPadding(const RectOffset& p);
  float spacing() const { return spacing_; }
  void SetSpacing(float s);
  TextAnchor childAlignment() const { return child_alignment_; }
  void SetChildAlignment(TextAnchor a);
  bool childControlWidth() const { return control_width_; }
  bool childControlHeight() const { return control_height_; }
  void SetChildControlWidth(bool v);
  void SetChildControlHeight(bool v);
  bool childForceExpandWidth() const { return expand_width_; }
  bool childForceExpandHeight() const { return expand_height_; }
  void SetChildForceExpandWidth(bool v);
  void SetChildForceExpandHeight(bool v);
  bool reverseArrangement() const { return reverse_; }
  void SetReverseArrangement(bool v);

  // ILayoutElement: the group's own sizes, from its children.
  void CalculateLayoutInputHorizontal() override;
  float minWidth() const override { return total_min_[0]; }
  float preferredWidth() const override { return total_preferred_[0]; }
  float flexibleWidth() const override { return total_flexible_[0]; }
  float minHeight() const override { return total_min_[1]; }
  float preferredHeight() const override { return total_preferred_[1]; }
  float flexibleHeight() const override { return total_flexible_[1]; }
  int layoutPriority() const override { return 0; }

  void OnRectTransformDimensionsChange() override;
  const std::vector<RectTransform*>& rectChildren() const { return children_; }

  void SetDirty();

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnDestroy() override;

  void CalcAlongAxis(int axis);
  void SetChildrenAlongAxis(int axis);

 private:
  void CollectChildren();
  void GetChildSizes(const RectTransform& child, int axis, bool control, bool expand, float& min, float& preferred,
                     float& flexible) const;
  float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float AlignmentOnAxis(int axis) const;
  float PaddingOn(int axis) const { return axis == 0 ? padding_.horizontal() : padding_.vertical(); }
  RectTransform* Rect() const;
  void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const;
  void SetChildAlongAxis(RectTransform& child, int axis, float pos) const;

  bool vertical_;
  RectOffset padding_;
  float spacing_ = 0.0f;
  TextAnchor child_alignment_ = TextAnchor::UpperLeft;
  bool control_width_ = false, control_height_ = false;
  bool expand_width_ = true, expand_height_ = true;
  bool reverse_ = false;
  std::vector<RectTransform*> children_;  // valid during one rebuild
  mutable Ref<RectTransform> rect_;
  float total_min_[2] = {0, 0}, total_preferred_[2] = {0, 0}, total_flexible_[2] = {0, 0};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1); }
};

class LayoutRebuilder {
 public:
  // Marks the outermost layout group above `rect` (through a chain of
  // groups) for the next pass; a rect with no controller and no group
  // above it is ignored.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Lays the tree at `root` out now, marked or not.
  static void ForceRebuildLayoutImmediate(RectTransform* root);
  // Rebuilds every marked root (the frame's pass). Roots marked by the pass
  // itself are rebuilt in the same pass, each root once.
  static void RebuildDirty();
  static size_t dirtyCount();
  // Rebuilds run so far (tests and benchmarks).
  static long long rebuildCount();
};

namespace detail {
// Installs the canvas frame hook (canvas.cpp) on first use.
void EnsureCanvasHook();
}  // namespace detail

}  // namespace ostrel::canvas
