#pragma once
// Lays its children out in cells of a fixed size: child i of a horizontal
// grid goes to column i % maxPerLine and row i / maxPerLine (a vertical grid
// swaps the two), at (column * cellWidth, -row * cellHeight); the pivot then
// shifts the block (TopLeft keeps the first cell at the origin). Children are
// taken in sibling order unless sorted.

#include <functional>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_math.h"

namespace ostrel::ui {

class UIGrid : public Behaviour {
 public:
  enum class Arrangement { Horizontal = 0, Vertical = 1, CellSnap = 2 };
  using Sorting = ChildSorting;

  Arrangement arrangement = Arrangement::Horizontal;
  Sorting sorting = Sorting::None;
  Pivot pivot = Pivot::TopLeft;
  // 0: one line.
  int maxPerLine = 0;
  float cellWidth = 200.0f;
  float cellHeight = 200.0f;
  // Children slide to their cells with a position spring.
  bool animateSmoothly = false;
  bool hideInactive = false;
  bool keepWithinPanel = false;
  std::function<void()> onReposition;
  std::function<bool(Transform*, Transform*)> onCustomSort;

  // Lays out on the next update.
  void SetRepositionNow(bool value);
  bool repositionNow() const { return reposition_; }

  std::vector<Transform*> GetChildList() const;
  Transform* GetChild(int index) const;
  int GetIndex(const Transform* t) const;

  virtual void Reposition();
  void ConstrainWithinPanel();

 protected:
  void Start() override;
  void Update() override;

  bool reposition_ = false;
  bool started_ = false;
};

}  // namespace ostrel::ui
