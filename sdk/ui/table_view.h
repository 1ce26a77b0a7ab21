#pragma once
// A vertical list that makes scene objects only for the rows in view: a data
// source gives the count, each cell's height and the cell object of an index;
// cells that leave the view are parked per reuse identifier and handed back
// for reuse. Rows anchor at the top (cell 0 first) or at the bottom (cell 0
// last, as in a log). The object carries a mask and a scroll rect whose
// content holds a vertical layout group; two placeholders stand for the rows
// above and below the shown ones.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/event_system.h"
#include "platform/canvas/layout.h"
#include "platform/canvas/scroll_rect.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/routine.h"

namespace KelvaneNet::UserInterface {

class TableView;

class TableViewCell : public ostrel::Behaviour, public ostrel::canvas::IPointerClickHandler {
 public:
  std::string _reuseIdentifier;
  std::function<void(TableViewCell*)> OnSelection;
  ostrel::Event<TableViewCell*> OnCellRequiresDimensionUpdate;

  virtual std::string ToString() const { return ReuseIdentifier(); }
  void OnPointerClick(ostrel::canvas::PointerEventData& data) override;
  // The configured identifier, else the cell type's name.
  virtual std::string ReuseIdentifier() const;
  // Resets the content before the cell is parked.
  virtual void Clean() {}
  void RequireDimensionUpdate() { OnCellRequiresDimensionUpdate.Invoke(this); }
};

class ITableViewDataSource {
 public:
  virtual ~ITableViewDataSource() = default;
  virtual int GetNumberOfCellsInTableView(TableView& table) = 0;
  virtual float GetHeightForCellIndexInTableView(TableView& table, int index) = 0;
  virtual TableViewCell* GetCellForIndexInTableView(TableView& table, int index) = 0;
};

enum class ScrollAnchor { Top = 0, Bottom = 1 };
enum class CellAnchor { Top = 0, Bottom = 1, Middle = 2 };

// An integer range (first, count).
struct IntRange {
  int first = 0;
  int count = 0;
  int Last() const { return count == 0 ? 0 : first + count - 1; }
  bool Contains(int n) const { return first <= n && n < first + count; }
};

class TableView : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "TableView";
  static constexpr std::string_view _documentation =
      "Place on an object with a Mask and a ScrollRect whose content holds a VerticalLayoutGroup.";

  ostrel::Event<int, bool> OnCellVisibilityChanged;
  ostrel::Event<> OnScrollOver;
  ostrel::Event<int> OnCellSelected;
  ostrel::Event<int> OnCellDeselected;

  float _scrollTimeToFocus = 0.4f;
  float _stabilizationDelay = 0.15f;

  ITableViewDataSource* DataSource() const { return _dataSource; }
  // Not owned; a reload follows on the next frame.
  void SetDataSource(ITableViewDataSource* source);
  ScrollAnchor ScrollingStartingOrder() const { return _scrollingStartingOrder; }
  void SetScrollingStartingOrder(ScrollAnchor anchor);

  void ReloadData();
  bool InsertCellAtIndex(int index);
  void InsertCellAtIndexAndFocusOnIt(int index, CellAnchor anchor, bool animated);
  void FocusOnCellAtIndex(int index, CellAnchor anchor, bool animated);
  bool RemoveCellAtIndex(int index);
  void NotifyCellDimensionsChangedAtIndex(int index);
  TableViewCell* GetReusableCell(std::string_view reuseIdentifier);

  TableViewCell* GetCellAtIndex(int index) const;
  int GetIndexOfCell(const TableViewCell* cell) const;
  bool IsCellVisibleAtIndex(int index) const { return GetCellAtIndex(index) != nullptr; }

  int SelectedCellIndex() const;
  void SetSelectedCellIndex(int index);
  bool HasSelection() const { return _selectedRow.has_value(); }
  int MaxIndex() const { return static_cast<int>(_rows.size()) - 1; }
  bool IsEmpty() const;
  float ContentWidth() const;
  int IndexFirstCellVisible() const { return ShownRun().first; }
  int IndexLastCellVisible() const { return ShownRun().Last(); }
  float ScrollY() const { return _scrollY; }
  void SetScrollY(float value);

  int CellIndexFromRow(int row, std::optional<int> rowCount = std::nullopt) const;
  int RowFromCellIndex(int index, std::optional<int> rowCount = std::nullopt) const { return CellIndexFromRow(index, rowCount); }
  // The rows the scroll position shows (first, count).
  IntRange VisibleRange() const;
  // The first run of rows that have a cell.
  IntRange ShownRun() const;
  float RowHeight(int row) const { return _rows.at(static_cast<size_t>(row)).height; }
  float ContentHeight() const;
  // Reports two or more runs of shown rows through the condition tester.
  void CheckContinuity() const;
  std::string ToString() const;
  bool initialized() const { return _isInit; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  struct RowData {
    float height = 0.0f;
    ostrel::Ref<TableViewCell> cell;
    int dimensionHandler = -1;
  };

  void Initialize();
  void ApplyAnchor();
  void AddRow(int row, int cellIndex, bool notify = true);
  void RemoveRow(int row);
  void ShowRow(int row);
  void HideRow(int row);
  void HideAllRows();
  void ParkCell(TableViewCell* cell);
  void ShowInitialRows();
  void RefreshVisibleRows();
  void UpdateContentSize();
  void UpdatePlaceholdersAndOrder();
  int RowAtY(float y) const;
  // Sum of the heights of rows 0 up to and including `row` (0 for a negative row).
  float Cumulative(int row) const;
  float TopOfRow(int row) const;
  float ViewHeight() const;
  float ScrollableHeight() const;
  float Spacing() const;
  float PaddingTop() const;
  float PaddingBottom() const;
  int GetRowOfCell(const TableViewCell* cell) const;
  TableViewCell* GetCellAtRow(int row) const;
  void OnCellSelection(TableViewCell* cell);
  void OnCellDimension(TableViewCell* cell);
  void OnScrollValueChanged(const ostrel::Vector2& position);
  ostrel::Routine StabilizationRoutine();
  ostrel::Routine FocusRoutine(float from, float to);
  void RunPendingScroll();

  ITableViewDataSource* _dataSource = nullptr;
  std::optional<int> _selectedRow;
  ScrollAnchor _scrollingStartingOrder = ScrollAnchor::Top;
  ostrel::Vector2 _previousPos = ostrel::Vector2(-1.0f, -1.0f);
  ostrel::Coroutine _stabilizationRoutine;
  ostrel::Coroutine _focusRoutine;
  bool _isInit = false;
  std::optional<float> _scrollPositionSetter;
  bool _requiresReloadData = false;
  bool _requiresRefreshVisibleRows = false;
  ostrel::Ref<ostrel::canvas::VerticalLayoutGroup> _verticalLayoutGroup;
  ostrel::Ref<ostrel::canvas::ScrollRect> _scrollRect;
  ostrel::Ref<ostrel::canvas::LayoutElement> _topContentPlaceholder;
  ostrel::Ref<ostrel::canvas::LayoutElement> _bottomContentPlaceholder;
  std::vector<RowData> _rows;
  ostrel::Ref<ostrel::GameObject> _reusableCellContainer;
  std::map<std::string, std::deque<ostrel::Ref<TableViewCell>>, std::less<>> _reusableCells;
  float _scrollY = 0.0f;
  int _valueChangedHandler = -1;
  // Prefix sums of the row heights, rebuilt after a change.
  mutable std::vector<float> _prefix;
  mutable bool _prefixDirty = true;
};

}  // namespace KelvaneNet::UserInterface
