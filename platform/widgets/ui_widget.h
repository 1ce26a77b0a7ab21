#pragma once
// The widget base: a rectangle of whole pixels with a pivot, a depth within
// its panel and a colour. Sprites, labels and textures derive from it; a
// plain UIWidget is an invisible container that still has a size (hit areas,
// layout cells, anchors).

#include <array>

#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_math.h"
#include "platform/widgets/ui_rect.h"

namespace ostrel::ui {

class UIPanel;

class UIWidget : public UIRect {
 public:
  Color color() const { return color_; }
  void SetColor(const Color& c);
  float alpha() const override { return color_.a; }
  void SetAlpha(float value) override;
  float CalculateFinalAlpha() const override;

  int depth() const { return depth_; }
  void SetDepth(int depth);

  int width() const { return width_; }
  int height() const { return height_; }
  // Sizes below the minimum are raised to it.
  void SetWidth(int w);
  void SetHeight(int h);
  void SetDimensions(int w, int h);
  Vector2 localSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
  virtual int minWidth() const { return 2; }
  virtual int minHeight() const { return 2; }

  Pivot pivot() const { return pivot_; }
  // Changes the pivot and moves the widget so that it stays where it is.
  void SetPivot(Pivot pivot);
  // Changes the pivot and keeps the position (the rectangle moves).
  void SetRawPivot(Pivot pivot);
  Vector2 pivotOffset() const { return UIMath::GetPivotOffset(pivot_); }

  // Left, bottom, right and top edges in local space.
  Vector4 drawingDimensions() const;
  std::array<Vector3, 4> localCorners() const override;

  // Places the rectangle: x, y is the pivot point's position in the parent.
  void SetRect(float x, float y, float w, float h);

  // The panel that draws this widget (the nearest panel among its parents).
  UIPanel* panel() const;
  // Panel depth first, then the widget's depth: the order hits are tested in.
  int raycastDepth() const;
  // Drawn with a visible alpha and inside its panel's clipping.
  bool isVisible() const;

  // The hit area follows the size when set (the box collider on the object).
  bool autoResizeBoxCollider = false;
  // Fits the object's box collider (3D or flat) to the rectangle.
  void ResizeCollider();

  virtual Vector4 border() const { return Vector4::zero; }
  virtual void MakePixelPerfect();

  void MarkAsChanged() override;
  // Counts changes (for backends and tests that cache derived data).
  int changeCount() const { return change_count_; }

  // The engine's callbacks that a table runs when it forces sizes to update.
  void ForceStart();
  void ForceUpdate();

 protected:
  void OnAnchor(float left, float bottom, float right, float top) override;
  // Derived widgets react to size changes (labels re-wrap).
  virtual void OnResize() {}

  Color color_ = Color::white;
  Pivot pivot_ = Pivot::Center;
  int width_ = 100;
  int height_ = 100;
  int depth_ = 0;
  int change_count_ = 0;
};

}  // namespace ostrel::ui
