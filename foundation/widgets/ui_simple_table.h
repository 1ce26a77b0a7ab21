#pragma once
// A column layout: the children go top to bottom into columns that break at
// a maximum height or where a child asks, and into new rows of columns where
// a child asks. It lays out once at start and then, on request, in the late
// update of a frame, and is disabled in between.

#include <functional>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/core/component.h"
#include "platform/engine/math/vector.h"
#include "platform/widgets/ui_math.h"

namespace ostrel::ui {
class UIPanel;
}

namespace MOSK::Common {

// Per-child switches of a UISimpleTable.
class UISimpleTableHint : public ostrel::Behaviour {
 public:
  // Begins a new column (only when the table has a maximum height).
  bool startNewColumn = false;
  // Begins a new row of columns below everything so far.
  bool startNewRow = false;
  // Does not widen its column (only its left edge counts); not for a column's first child.
  bool ignoreWidth = false;
};

class UISimpleTable : public ostrel::Behaviour {
 public:
  using OnReposition = std::function<void()>;

  // Greatest column height; 0 or less: columns never break by height.
  int maxHeight = 0;
  // Only the horizontal part counts: left 0, centre 0.5, right 1.
  ostrel::ui::Pivot cellAlignment = ostrel::ui::Pivot::TopLeft;
  ostrel::ui::Pivot pivot = ostrel::ui::Pivot::TopLeft;
  bool hideInactive = true;
  bool keepWithinPanel = false;
  ostrel::Vector2 padding = ostrel::Vector2::zero;
  ostrel::Vector2 spacing = ostrel::Vector2::zero;
  OnReposition onReposition;

  // True: lays out in this frame's late update.
  void SetRepositionNow(bool value);
  bool repositionNow() const { return mReposition; }

  void Reposition() { Reposition(false); }
  // Lays out now; forceUpdateWidgetSizes first brings every widget's size up to date.
  virtual void Reposition(bool forceUpdateWidgetSizes);
  virtual void Init();
  std::vector<ostrel::Transform*> GetChildList() const;

 protected:
  void OnEnable() override;
  void Start() override;
  void LateUpdate() override;

  void RepositionVariableSize(const std::vector<ostrel::Transform*>& children);
  void AddColumn(const std::vector<ostrel::Transform*>& children, const std::vector<ostrel::Bounds>& bounds,
                 int offset, int max, float& xOffset, float& yOffset);

  ostrel::Ref<ostrel::ui::UIPanel> mPanel;
  bool mInitDone = false;
  bool mReposition = false;
};

}  // namespace MOSK::Common
