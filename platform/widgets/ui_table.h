#pragma once
// Lays its children out in rows and columns sized by their widgets: column
// c is as wide as its widest cell, row r as tall as its tallest, and every
// cell has padding on each side. Child i goes to row i / columns and column
// i % columns (columns 0: one row). Inside its cell a child is placed by
// cellAlignment; the pivot then shifts the whole table. Up stacks the rows
// upwards from the origin instead of down.

#include <functional>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_math.h"

namespace ostrel::ui {

class UITable : public Behaviour {
 public:
  enum class Direction { Down = 0, Up = 1 };
  using Sorting = ChildSorting;

  int columns = 0;
  Direction direction = Direction::Down;
  Sorting sorting = Sorting::None;
  Pivot pivot = Pivot::TopLeft;
  Pivot cellAlignment = Pivot::TopLeft;
  bool hideInactive = true;
  bool keepWithinPanel = false;
  Vector2 padding = Vector2::zero;
  std::function<void()> onReposition;
  std::function<bool(Transform*, Transform*)> onCustomSort;

  // Lays out in this frame's late update.
  void SetRepositionNow(bool value);
  bool repositionNow() const { return reposition_; }
  std::vector<Transform*> GetChildList() const;
  virtual void Reposition();

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  bool reposition_ = false;
  bool started_ = false;
};

}  // namespace ostrel::ui
