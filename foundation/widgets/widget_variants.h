#pragma once
// The game's variants of toolkit widgets and a few small display components.

#include <memory>
#include <string>
#include <vector>

#include "foundation/widgets/interface_services.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/widgets/spring_panel.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"

namespace ostrel {
class ObjectTemplate;
}

namespace MOSK::Common {

// A button whose hover and pressed looks follow the heads-up display's
// element gating. The gate concerns only the look; clicks are the button's own.
class MOSK_UIButton : public ostrel::ui::UIButton {
 public:
  UI_Element Id = UI_Element::Invalid;
  void SetState(State state, bool immediate) override;
  // A click the gate lets through is reported to the display (tutorials wait for it).
  void OnClick() override;

 private:
  bool reported_missing_gate_ = false;
};

// A label with its own minimum size.
class MOSK_UILabel : public ostrel::ui::UILabel {
 public:
  int MinWidth = 2;
  int MinHeight = 2;
  int minWidth() const override { return MinWidth; }
  int minHeight() const override { return MinHeight; }
};

// A horizontal scroll view over a grid that can spring a grid child into view.
class MOSK_UIScrollView : public ostrel::ui::UIScrollView {
 public:
  ostrel::Ref<ostrel::ui::UIGrid> RelatedGrid;

  // Springs so that the grid child at index is visible; nothing while a
  // spring runs, for a negative index or a child already in view.
  void FocusOnIndex(int index);
  // Focuses the child that fills the view best.
  void BestFit();
  void StartSpring(const ostrel::Vector3& target);
  bool IsMoving() const { return _isSpringActive; }

  ostrel::Ref<ostrel::ui::SpringPanel> _springPanel;
  bool _isSpringActive = false;

 protected:
  void Awake() override;

 private:
  ostrel::Routine SpringIsActive();
};

// Forwards the mouse wheel to its scroll view.
class UIDragScrollViewInfinite : public ostrel::ui::UIDragScrollView {
 public:
  void OnScroll(float delta) override;
};

// A row of page pips with a marker on the current page and page arrows.
class PageIndicator : public ostrel::Behaviour {
 public:
  std::shared_ptr<ostrel::ObjectTemplate> SpriteEmptyPrefab;
  ostrel::Ref<ostrel::ui::UISprite> SpriteHighlight;
  ostrel::Ref<ostrel::ui::UITable> IndicatorTable;
  std::vector<ostrel::Ref<ostrel::ui::UIButton>> PageArrows;
  std::vector<ostrel::Ref<ostrel::GameObject>> EmptyPageSprites;
  int _curPageLength = 0;

  void Initialize(int numOfPages);
  // Moves the marker onto that page's pip (nothing for a page without one).
  void UpdatePageHighlight(int newPageNum);
  void DestroyPipIndicators();
  void TogglePageArrows(bool toggle);
  void SetIndicatorsVisible(bool isVisible);
};

// Lowers a label's font size (at most ten steps) until it fits a height.
class LabelClampHeight : public ostrel::Behaviour {
 public:
  float _clampHeight = 0.0f;
  float ClampHeight() const { return _clampHeight; }
  void SetStartingFontSize(int size) { _startingFontSize = size; }
  void Initialize();
  bool NeedsResizing() const;
  void ResizeHeight();

 protected:
  void Awake() override { Initialize(); }

 private:
  ostrel::Ref<ostrel::ui::UILabel> _label;
  int _startingFontSize = 0;
  bool _initialized = false;
};

// Shows "FPS - " and the mean frame rate of the last interval on a label.
class FPS : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UILabel> Target;
  float updateInterval = 0.5f;
  float accum = 0.0f;
  float frames = 0.0f;
  float timeleft = 0.0f;

 protected:
  void Start() override { timeleft = updateInterval; }
  void Update() override;
};

// Shows the application's version on the label of its object.
class UIVersion : public ostrel::Behaviour {
 public:
  bool isUpdateLabel = false;

 protected:
  void Start() override;
};

}  // namespace MOSK::Common
