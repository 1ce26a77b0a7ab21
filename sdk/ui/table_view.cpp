/*
 * Shows a long scrolling list with cell objects for the rows in view, while a height is kept for
 * each row. Changes of data or scroll position set flags: Update rebuilds the rows from the data
 * source, and LateUpdate shows and hides cells to match the visible range. Hidden cells are parked
 * in queues by identifier, from which the data source can take them again. Two placeholders stand
 * in for the rows above and below the shown ones. Rows count from the top of the content, while
 * cell indices are the data source's and run upwards when the table starts at the bottom.
 */
#include "sdk/ui/table_view.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/format.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/kelv_tester.h"

namespace KelvaneNet::UserInterface {

using Utils::KelvLogger;
using Utils::KelvTester;

namespace {
// The tolerance grows with the values, about 0.0005 at 500, because a fixed one would be too tight
// for large scroll offsets. The tiny floor makes 0 equal to 0, which the strict comparison would
// otherwise reject.
bool Approximately(float a, float b) {
  return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     8.0f * std::numeric_limits<float>::denorm_min());
}
}  // namespace

// --- Cell --------------------------------------------------------------------------------

void TableViewCell::OnPointerClick(ostrel::canvas::PointerEventData&) {
  // HideRow clears this callback, so a parked cell has nobody to report a click to.
  if (OnSelection) OnSelection(this);
}

// Picks the queue a hidden cell is parked in. Without an identifier of its own, a cell uses its
// class name with the namespace cut off, so KelvaneNet::UserInterface::TableViewCell becomes
// TableViewCell and cells of one class share a queue.
std::string TableViewCell::ReuseIdentifier() const {
  if (!_reuseIdentifier.empty()) return _reuseIdentifier;
  int status = 0;
  const char* mangled = typeid(*this).name();
  // The demangler returns a buffer from malloc, so it is released with free. If it fails, the raw
  // type name is used, which still tells classes apart.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// --- Table -------------------------------------------------------------------------------

void TableView::Awake() { Initialize(); }

// Finds the required components and builds the helper objects once. A missing component is logged
// and leaves _isInit false, so a later call tries again, and until then reloads and refreshes do
// nothing.
void TableView::Initialize() {
  if (_isInit) return;
  _scrollRect = GetComponent<ostrel::canvas::ScrollRect>();
  if (!_scrollRect) {
    KelvLogger::Error(_kModuleName, "ScrollRect is null");
    return;
  }
  _verticalLayoutGroup = GetComponentInChildren<ostrel::canvas::VerticalLayoutGroup>(true);
  if (!_verticalLayoutGroup) {
    KelvLogger::Error(_kModuleName, "VerticalLayoutGroup is null");
    return;
  }
  ApplyAnchor();
  // Placeholders and cells have to be siblings under one layout group. If the scroll rect has no
  // content set, the layout group's own transform takes that part.
  ostrel::Transform* content = _scrollRect->content ? _scrollRect->content->transform() : _verticalLayoutGroup->transform();
  for (const char* name : {"TopContentPlaceholder", "BottomContentPlaceholder"}) {
    ostrel::GameObject* go = ostrel::GameObject::Create(name, gameObject()->scene());
    go->transform()->SetParent(content, false);
    ostrel::canvas::RectTransform::Of(go);
    auto* element = go->AddComponent<ostrel::canvas::LayoutElement>();
    (std::string_view(name) == "TopContentPlaceholder" ? _topContentPlaceholder : _bottomContentPlaceholder) = element;
    // They start inactive and are switched on by UpdatePlaceholdersAndOrder once there are rows to
    // stand in for.
    go->SetActive(false);
  }
  ostrel::GameObject* parked = ostrel::GameObject::Create("ReusableCells", gameObject()->scene());
  parked->transform()->SetParent(transform(), false);
  ostrel::canvas::RectTransform::Of(parked);
  // Cells moved under this inactive object disappear with it, so their own active flag need not be
  // touched when they are parked or taken back.
  parked->SetActive(false);
  _reusableCellContainer = parked;
  _isInit = true;
}

// The handler captures the bare this pointer, so OnDisable has to remove it. Its id is kept for
// that, and -1 means that nothing is subscribed.
void TableView::OnEnable() {
  if (auto* scroll = _scrollRect.get())
    _valueChangedHandler = scroll->onValueChanged.Add([this](ostrel::Vector2 p) { OnScrollValueChanged(p); });
}

void TableView::OnDisable() {
  if (auto* scroll = _scrollRect.get(); scroll != nullptr && _valueChangedHandler >= 0)
    scroll->onValueChanged.Remove(_valueChangedHandler);
  _valueChangedHandler = -1;
}

// Pins the content to the edge where scrolling starts, with the pivot on the same edge, so that a
// change of height makes it grow away from that edge. Before Initialize the components are not
// known and the call does nothing; Initialize repeats it.
void TableView::ApplyAnchor() {
  auto* group = _verticalLayoutGroup.get();
  auto* scroll = _scrollRect.get();
  if (group == nullptr || scroll == nullptr) return;
  ostrel::canvas::RectTransform* content = scroll->content.get();
  if (_scrollingStartingOrder == ScrollAnchor::Top) {
    group->SetChildAlignment(ostrel::canvas::TextAnchor::UpperCenter);
    if (content != nullptr) {
      content->SetAnchors(ostrel::Vector2(0, 1), ostrel::Vector2(1, 1));
      content->SetPivot(ostrel::Vector2(0.5f, 1));
    }
  } else {
    group->SetChildAlignment(ostrel::canvas::TextAnchor::LowerCenter);
    if (content != nullptr) {
      content->SetAnchors(ostrel::Vector2(0, 0), ostrel::Vector2(1, 0));
      content->SetPivot(ostrel::Vector2(0.5f, 0));
    }
  }
}

// Stores a plain pointer and takes no ownership, so the source has to live as long as the table
// uses it. The rows are rebuilt in the next Update, not here; a null source then gives an empty
// table.
void TableView::SetDataSource(ITableViewDataSource* source) {
  _dataSource = source;
  _requiresReloadData = true;
}

void TableView::SetScrollingStartingOrder(ScrollAnchor anchor) {
  _scrollingStartingOrder = anchor;
  ApplyAnchor();
  // Changing the order reverses which index belongs to which row, so the stored heights and shown
  // cells no longer match and must be rebuilt.
  _requiresReloadData = true;
}

// Asks the data source, not the stored rows, so the answer can run ahead of what is shown until
// the next reload.
bool TableView::IsEmpty() const {
  return _dataSource == nullptr || const_cast<ITableViewDataSource*>(_dataSource)->GetNumberOfCellsInTableView(
                                       const_cast<TableView&>(*this)) == 0;
}

float TableView::ContentWidth() const {
  auto* scroll = _scrollRect.get();
  return scroll != nullptr && scroll->content ? scroll->content->rect().width : 0.0f;
}

// Starting at the bottom, index 0 is the last row: with 5 rows, row 4 is index 0 and row 0 is
// index 4. Callers pass rowCount when the source and the stored rows may disagree, as in the
// middle of an insertion or removal; otherwise the source's count is used.
int TableView::CellIndexFromRow(int row, std::optional<int> rowCount) const {
  if (_scrollingStartingOrder == ScrollAnchor::Top) return row;
  const int count = rowCount ? *rowCount
                             : (_dataSource != nullptr ? _dataSource->GetNumberOfCellsInTableView(const_cast<TableView&>(*this))
                                                       : static_cast<int>(_rows.size()));
  return count - 1 - row;
}

float TableView::Spacing() const { return _verticalLayoutGroup ? _verticalLayoutGroup->spacing() : 0.0f; }
float TableView::PaddingTop() const { return _verticalLayoutGroup ? static_cast<float>(_verticalLayoutGroup->padding().top) : 0.0f; }
float TableView::PaddingBottom() const {
  return _verticalLayoutGroup ? static_cast<float>(_verticalLayoutGroup->padding().bottom) : 0.0f;
}

// Uses the scroll rect's viewport, or the table's own rectangle if no viewport is set.
float TableView::ViewHeight() const {
  auto* scroll = _scrollRect.get();
  if (scroll == nullptr) return 0.0f;
  const ostrel::canvas::RectTransform* view =
      scroll->viewport ? scroll->viewport.get() : GetComponent<ostrel::canvas::RectTransform>();
  return view != nullptr ? view->rect().height : 0.0f;
}

// A row's stored height includes the spacing after it, so the last row counts its spacing too.
// Three cells of 50 with spacing 10 and padding 5 above and below give 3 x 60 + 10 = 190.
float TableView::ContentHeight() const { return Cumulative(MaxIndex()) + PaddingTop() + PaddingBottom(); }
// Negative when the content is shorter than the view. Callers test for that or clamp it to 0.
float TableView::ScrollableHeight() const { return ContentHeight() - ViewHeight(); }

// Gives the sum of the heights up to and including a row, without padding: rows of 60 give 60,
// 120, 180. The sums are rebuilt on the first request after a change, so code that alters _rows or
// a height must set _prefixDirty. A negative row gives 0, which lets callers ask for the row
// before the first.
float TableView::Cumulative(int row) const {
  if (row < 0 || _rows.empty()) return 0.0f;
  if (_prefixDirty) {
    _prefix.resize(_rows.size());
    float sum = 0.0f;
    for (size_t i = 0; i < _rows.size(); ++i) _prefix[i] = sum += _rows[i].height;
    _prefixDirty = false;
  }
  return _prefix[static_cast<size_t>(std::min(row, MaxIndex()))];
}

// The sum includes the row itself, so its own height is taken off again. With rows of 60 and a top
// padding of 5, row 1 starts at 120 + 5 - 60 = 65.
float TableView::TopOfRow(int row) const {
  if (row < 0) return 0.0f;
  return Cumulative(row) + PaddingTop() - RowHeight(row);
}

// Binary search for the first row whose lower end reaches y, where y is measured without the top
// padding. With rows of 60, y = 60 still belongs to row 0 and y = 61 to row 1. A y past the end
// gives the last row, and a table without rows gives 0.
int TableView::RowAtY(float y) const {
  if (_rows.empty()) return 0;
  int lo = 0, hi = MaxIndex();
  if (Cumulative(hi) < y) return hi;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Cumulative(mid) >= y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// Turns the scroll position into rows. While the top padding is in view it uses up part of the
// view, and gap takes that part off. With padding 5, rows of 60 and a view of 100, scroll 0 looks
// from 0 to 95 and gives rows 0 and 1; scroll 65 looks from 60 to 160 and gives rows 0 to 2.
IntRange TableView::VisibleRange() const {
  if (_rows.empty()) return {};
  const float top = std::max(_scrollY - PaddingTop(), 0.0f);
  const float gap = std::max(PaddingTop() - _scrollY, 0.0f);
  const int first = RowAtY(top);
  const int last = RowAtY(top + ViewHeight() - gap);
  return {first, last - first + 1};
}

// Reads the shown rows from the cells themselves instead of keeping a second record. It returns
// the first unbroken run, or an empty range if no row has a cell.
IntRange TableView::ShownRun() const {
  for (size_t i = 0; i < _rows.size(); ++i) {
    if (!_rows[i].cell) continue;
    size_t j = i;
    while (j < _rows.size() && _rows[j].cell) ++j;
    return {static_cast<int>(i), static_cast<int>(j - i)};
  }
  return {};
}

void TableView::UpdateContentSize() {
  auto* scroll = _scrollRect.get();
  if (scroll == nullptr || !scroll->content) return;
  scroll->content->SetSizeWithCurrentAnchors(ostrel::canvas::RectTransform::Axis::Vertical, ContentHeight());
}

// Needs a data source, and a row between 0 and the current number of rows. ReloadData passes
// notify as false to size the content once at the end instead of once per row.
void TableView::AddRow(int row, int cellIndex, bool notify) {
  RowData data;
  // The spacing is stored as part of the height, which is why code that sizes a cell subtracts it
  // again.
  data.height = _dataSource->GetHeightForCellIndexInTableView(*this, cellIndex) + Spacing();
  _rows.insert(_rows.begin() + row, data);
  _prefixDirty = true;
  if (!notify) return;
  KelvLogger::Trace(_kModuleName, [&] {
    return "_AddRow row:" + std::to_string(row) + " (cell:" + std::to_string(cellIndex) + ") total:" +
           std::to_string(_rows.size()) + " rows";
  });
  UpdateContentSize();
  _requiresRefreshVisibleRows = true;
}

void TableView::RemoveRow(int row) {
  KelvLogger::Trace(_kModuleName, [&] { return "_RemoveRow row:" + std::to_string(row); });
  // The cell is hidden before the erase, because erasing the row drops the table's reference to it
  // and the cell would stay behind in the content.
  HideRow(row);
  _rows.erase(_rows.begin() + row);
  _prefixDirty = true;
  UpdateContentSize();
}

void TableView::ReloadData() {
  // Cleared before the work starts, so a request made by a callback during the reload is kept for
  // the next Update.
  _requiresReloadData = false;
  if (!_isInit) return;
  if (_selectedRow) {
    // The index is worked out from the number of stored rows, so the selection has to be closed
    // before the rows are cleared.
    const int index = SelectedCellIndex();
    _selectedRow.reset();
    OnCellDeselected.Invoke(index);
  }
  // Parks the old cells while their rows still exist, which makes them available to the data
  // source when the new rows are shown.
  HideAllRows();
  const int n = _dataSource != nullptr ? std::max(0, _dataSource->GetNumberOfCellsInTableView(*this)) : 0;
  _rows.clear();
  _rows.reserve(static_cast<size_t>(n));
  _prefixDirty = true;
  UpdateContentSize();
  if (n == 0) {
    UpdatePlaceholdersAndOrder();
    return;
  }
  // Passing n fixes the count for the whole loop, so the source is not asked again for each row.
  for (int r = 0; r < n; ++r) AddRow(r, CellIndexFromRow(r, n), /*notify=*/false);
  UpdateContentSize();
  KelvLogger::Trace(_kModuleName, [n] { return "ReloadData count:" + std::to_string(n); });
  ShowInitialRows();
}

// Shows as many cells as fit, from index 0 onwards, so a table that starts at the bottom fills its
// last rows. The focus call then moves the scroll position to index 0, and the clamp there holds
// it at the starting edge.
void TableView::ShowInitialRows() {
  const int c = VisibleRange().count;
  for (int i = 0; i < c; ++i) ShowRow(RowFromCellIndex(i));
  UpdatePlaceholdersAndOrder();
  FocusOnCellAtIndex(0, CellAnchor::Middle, false);
}

// Moves the shown run to the visible range with as few changes as it can. Going from rows 2 to 5
// to rows 4 to 7 hides 2 and 3, shows 6 and 7, and leaves 4 and 5 alone.
void TableView::RefreshVisibleRows() {
  _requiresRefreshVisibleRows = false;
  if (_rows.empty() || !_isInit) return;
  const IntRange current = ShownRun();
  const IntRange wanted = VisibleRange();
  KelvLogger::Trace(_kModuleName, [&] {
    return ostrel::Format("_RefreshVisibleRows [{0}, {1}] ({2})  ->  [{3}, {4}] ({5})", current.first, current.Last(),
                          current.count, wanted.first, wanted.Last(), wanted.count);
  });
  // The ranges share no row, as when rows 2 to 4 are shown and 8 to 10 are wanted. Extending the
  // old run would create all the rows between them.
  const bool apart = current.count == 0 || wanted.first > current.Last() || wanted.Last() < current.first;
  if (apart) {
    // A jump past the shown rows: show exactly the rows scrolled to.
    HideAllRows();
    for (int r = wanted.first; r <= wanted.Last() && wanted.count > 0; ++r) ShowRow(r);
    UpdatePlaceholdersAndOrder();
    return;
  }
  // Hiding comes before showing, so the cells just parked can serve the rows that come into view.
  for (int r = current.first; r <= current.Last(); ++r)
    if (r < wanted.first || r > wanted.Last()) HideRow(r);
  for (int r = current.first - 1; r >= wanted.first; --r) ShowRow(r);
  for (int r = current.Last() + 1; r <= wanted.Last(); ++r) ShowRow(r);
  UpdatePlaceholdersAndOrder();
}

// Does nothing for a row that already has a cell, so callers may ask for a whole range. If the
// source returns no cell, the error is logged and the row stays empty.
void TableView::ShowRow(int row) {
  if (row < 0 || row > MaxIndex() || _rows[static_cast<size_t>(row)].cell || _dataSource == nullptr) return;
  KelvLogger::Trace(_kModuleName, [row] { return "_ShowRow row:" + std::to_string(row); });
  const int index = CellIndexFromRow(row);
  TableViewCell* cell = _dataSource->GetCellForIndexInTableView(*this, index);
  if (cell == nullptr) {
    KelvLogger::Error(_kModuleName, "The data source gave no cell for index " + std::to_string(index));
    return;
  }
  // Taken after the call to the data source, since a change to _rows during that call could leave
  // an earlier reference dangling.
  RowData& data = _rows[static_cast<size_t>(row)];
  data.cell = cell;
  if (auto* scroll = _scrollRect.get(); scroll != nullptr && scroll->content)
    cell->transform()->SetParent(scroll->content->transform(), false);
  // The callbacks hold a reference they check on each call, so a cell that outlives the table does
  // not reach a destroyed object.
  ostrel::Ref<TableView> self(this);
  cell->OnSelection = [self](TableViewCell* c) {
    if (TableView* t = self.get()) t->OnCellSelection(c);
  };
  // The id is stored with the row because HideRow needs it to remove this one handler and no
  // others.
  data.dimensionHandler = cell->OnCellRequiresDimensionUpdate.Add([self](TableViewCell* c) {
    if (TableView* t = self.get()) t->OnCellDimension(c);
  });
  auto* element = cell->GetComponent<ostrel::canvas::LayoutElement>();
  if (element == nullptr) element = cell->gameObject()->AddComponent<ostrel::canvas::LayoutElement>();
  // The layout group adds the spacing between cells itself.
  element->SetPreferredHeight(data.height - Spacing());
  // Raised last, when the cell is already placed, sized and connected.
  OnCellVisibilityChanged.Invoke(index, true);
}

// Undoes ShowRow. The handlers are taken off before the cell is parked, or a reused cell would
// report twice. The row lets go of the cell before the event, so listeners already see it as
// hidden.
void TableView::HideRow(int row) {
  if (row < 0 || row > MaxIndex()) return;
  RowData& data = _rows[static_cast<size_t>(row)];
  TableViewCell* cell = data.cell.get();
  if (cell == nullptr) {
    // The cell was destroyed elsewhere: the stale reference is dropped, and no event is raised.
    data.cell = ostrel::Ref<TableViewCell>();
    return;
  }
  const int index = CellIndexFromRow(row);
  KelvLogger::Trace(_kModuleName, [row, index] {
    return "_HideRow row:" + std::to_string(row) + " (cell:" + std::to_string(index) + ")";
  });
  if (data.dimensionHandler >= 0) cell->OnCellRequiresDimensionUpdate.Remove(data.dimensionHandler);
  data.dimensionHandler = -1;
  cell->OnSelection = nullptr;
  data.cell = ostrel::Ref<TableViewCell>();
  ParkCell(cell);
  OnCellVisibilityChanged.Invoke(index, false);
}

void TableView::HideAllRows() {
  for (int r = 0; r <= MaxIndex(); ++r) HideRow(r);
}

// A cell with no identifier, or with no container to go to, could not be found again and is
// destroyed. Otherwise it is cleaned before it enters the queue, so it carries no old content into
// its next use.
void TableView::ParkCell(TableViewCell* cell) {
  const std::string id = cell->ReuseIdentifier();
  if (id.empty() || !_reusableCellContainer) {
    ostrel::Object::Destroy(cell->gameObject());
    return;
  }
  cell->Clean();
  _reusableCells[id].emplace_back(cell);
  cell->transform()->SetParent(_reusableCellContainer->transform(), false);
}

// Hands out the cell that was parked longest and takes it off the queue. Cells destroyed while
// parked are skipped and dropped. A null result tells the data source to create a new cell.
TableViewCell* TableView::GetReusableCell(std::string_view reuseIdentifier) {
  auto it = _reusableCells.find(reuseIdentifier);
  if (it == _reusableCells.end()) return nullptr;
  while (!it->second.empty()) {
    ostrel::Ref<TableViewCell> cell = it->second.front();
    it->second.pop_front();
    if (cell) return cell.get();
  }
  return nullptr;
}

// Sets the placeholder heights and puts the children in row order. Take ten rows of 60, including
// a spacing of 10, with rows 3 to 5 shown: the top placeholder gets 180 and the bottom one 600 -
// 360 - 10 = 230. A height of 0 or less, as when the last row is shown, switches the placeholder
// off.
void TableView::UpdatePlaceholdersAndOrder() {
  const IntRange shown = ShownRun();
  if (auto* top = _topContentPlaceholder.get()) {
    const float h = shown.count > 0 ? Cumulative(shown.first - 1) : 0.0f;
    top->SetPreferredHeight(h);
    top->gameObject()->SetActive(h > 0.0f);
    top->transform()->SetAsFirstSibling();
  }
  for (int r = shown.first; shown.count > 0 && r <= shown.Last(); ++r) {
    TableViewCell* cell = _rows[static_cast<size_t>(r)].cell.get();
    cell->gameObject()->SetName(std::to_string(r) + " " + cell->ToString());
    // Moving each cell to the end in ascending order, and the bottom placeholder after them,
    // leaves the siblings sorted whatever their order was before.
    cell->transform()->SetAsLastSibling();
  }
  if (auto* bottom = _bottomContentPlaceholder.get()) {
    const float h = shown.count > 0 ? ContentHeight() - Cumulative(shown.Last()) - PaddingTop() - PaddingBottom() - Spacing()
                                    : 0.0f;
    bottom->SetPreferredHeight(h);
    bottom->gameObject()->SetActive(h > 0.0f);
    bottom->transform()->SetAsLastSibling();
  }
}

// The position counts down from the top and may go no further than the top of the last row. An
// unchanged value returns early and asks for no refresh.
void TableView::SetScrollY(float value) {
  if (_rows.empty()) return;
  const float topOfLast = TopOfRow(MaxIndex());
  value = std::clamp(value, 0.0f, std::max(0.0f, topOfLast));
  if (value == _scrollY) return;
  _requiresRefreshVisibleRows = true;
  // Stored before the scroll rect is moved, so that a change event coming back from it finds the
  // new value and stops there.
  _scrollY = value;
  const float scrollable = ScrollableHeight();
  // The scroll rect counts the other way, from 1 at the top to 0 at the bottom: with 400 to
  // scroll, a value of 100 becomes 0.75.
  if (auto* scroll = _scrollRect.get(); scroll != nullptr && scrollable > 0.0f)
    scroll->SetVerticalNormalizedPosition(1.0f - value / scrollable);
}

// The reverse of the conversion in SetScrollY: 0.75 with 400 to scroll gives 100. The approximate
// comparison ignores events that merely echo the table's own move with a rounding difference.
void TableView::OnScrollValueChanged(const ostrel::Vector2& position) {
  const float scrollable = ScrollableHeight();
  if (scrollable <= 0.0f) return;
  const float implied = (1.0f - position.y) * scrollable;
  if (!Approximately(implied, _scrollY)) {
    SetScrollY(implied);
    _requiresRefreshVisibleRows = true;
  }
}

void TableView::Update() {
  if (_requiresReloadData) ReloadData();
  auto* scroll = _scrollRect.get();
  if (scroll == nullptr) return;
  const ostrel::Vector2 pos = scroll->normalizedPosition();
  if (!Approximately(pos.y, _previousPos.y)) {
    _previousPos = pos;
    // Each movement restarts the wait, so OnScrollOver is raised once the position has stayed the
    // same for the whole delay.
    if (_stabilizationRoutine.valid() && !_stabilizationRoutine.isDone()) StopCoroutine(_stabilizationRoutine);
    _stabilizationRoutine = StartCoroutine(StabilizationRoutine());
  }
}

// Runs after Update, so several changes within one frame lead to a single refresh.
void TableView::LateUpdate() {
  if (_requiresRefreshVisibleRows) RefreshVisibleRows();
}

ostrel::Routine TableView::StabilizationRoutine() {
  co_await ostrel::WaitForSeconds(_stabilizationDelay);
  OnScrollOver.Invoke();
}

void TableView::RunPendingScroll() {
  if (!_scrollPositionSetter) return;
  const float target = *_scrollPositionSetter;
  // Cleared before scrolling, so the same target is not applied a second time.
  _scrollPositionSetter.reset();
  SetScrollY(target);
}

// Finds the scroll position that puts a cell at the wanted place in the view. For row 5 with
// padding 5, rows of 60, spacing 10 and a view of 100, the base is 305 + 10 = 315; Middle gives
// 315 - 25 = 290 and Bottom gives 315 - 50 = 265. The result is then kept within what can be
// scrolled.
void TableView::FocusOnCellAtIndex(int index, CellAnchor anchor, bool animated) {
  if (index < 0 || index > MaxIndex()) {
    KelvLogger::Error(_kModuleName, "Unable to focus on the target index: " + std::to_string(index) + " is out of bounds");
    return;
  }
  const int row = RowFromCellIndex(index);
  float target = TopOfRow(row) + Spacing();
  if (_focusRoutine.valid() && !_focusRoutine.isDone()) StopCoroutine(_focusRoutine);
  // Finishes an interrupted animation by jumping to its target, so the new one starts from a
  // settled position.
  RunPendingScroll();
  const float view = ViewHeight();
  const float cell = RowHeight(row) - Spacing();
  if (anchor == CellAnchor::Bottom) target -= view - cell;
  else if (anchor == CellAnchor::Middle) target -= (view - cell) * 0.5f;
  target = std::clamp(target, 0.0f, std::max(0.0f, ScrollableHeight()));
  _scrollPositionSetter = target;
  // The target stays pending during the animation and is applied at its end. An inactive object
  // cannot run the animation and jumps straight away.
  if (animated && gameObject()->activeInHierarchy()) _focusRoutine = StartCoroutine(FocusRoutine(_scrollY, target));
  else RunPendingScroll();
}

// Moves at an even pace: from 0 to 300 in 0.5 seconds, the position after 0.1 seconds is 60. With
// a duration of 0 or less, t stays 0, the loop ends at once, and the pending target makes the
// whole jump.
ostrel::Routine TableView::FocusRoutine(float from, float to) {
  const float start = ostrel::Time::time();
  const float end = start + _scrollTimeToFocus;
  for (;;) {
    const float now = ostrel::Time::time();
    const float t = end > start ? std::clamp((now - start) / (end - start), 0.0f, 1.0f) : 0.0f;
    SetScrollY(from + (to - from) * t);
    if (t >= 1.0f || end <= start) break;
    co_await ostrel::NextFrame();
  }
  RunPendingScroll();
}

// The data source must already contain the new item, because the index is checked against its
// count and the height is read from it. With 3 rows shown and 4 items in the source, indices 0 to
// 3 are accepted.
bool TableView::InsertCellAtIndex(int index) {
  KelvLogger::Trace(_kModuleName, [index] { return "InsertCellAtIndex " + std::to_string(index); });
  const int count = _dataSource != nullptr ? _dataSource->GetNumberOfCellsInTableView(*this) : 0;
  if (index < 0 || index > count - 1) {
    KelvLogger::Error(_kModuleName, "Unable to add the target row: " + std::to_string(index) + " is out of range [0.." +
                                        std::to_string(count - 1) + "]");
    return false;
  }
  const int oldCount = static_cast<int>(_rows.size());
  // Worked out with the old count before the row goes in, because the insertion changes what a row
  // number means.
  const std::optional<int> selected =
      _selectedRow ? std::optional<int>(CellIndexFromRow(*_selectedRow, oldCount)) : std::nullopt;
  AddRow(RowFromCellIndex(index, oldCount + 1), index);
  if (selected) {
    int now = *selected;
    // The selection stays with its item. If index 2 is selected and a cell goes in at 1 or 2,
    // listeners get a deselect for 2 and a select for 3.
    if (*selected >= index) {
      OnCellDeselected.Invoke(*selected);
      now = *selected + 1;
      _selectedRow = RowFromCellIndex(now, oldCount + 1);
      OnCellSelected.Invoke(now);
    } else {
      // The index is unchanged, so no event is raised, but from the bottom its row moves: index 0
      // is row 2 of 3 and becomes row 3 of 4.
      _selectedRow = RowFromCellIndex(now, oldCount + 1);
    }
  }
  return true;
}

void TableView::InsertCellAtIndexAndFocusOnIt(int index, CellAnchor anchor, bool animated) {
  if (InsertCellAtIndex(index)) FocusOnCellAtIndex(index, anchor, animated);
}

// The range is checked against the table's own rows, so the source may already have dropped the
// item.
bool TableView::RemoveCellAtIndex(int index) {
  if (index < 0 || index > MaxIndex()) {
    KelvLogger::Error(_kModuleName, "Unable to remove the target row: " + std::to_string(index) + " is out of range [0.." +
                                        std::to_string(MaxIndex()) + "]");
    return false;
  }
  const int oldCount = static_cast<int>(_rows.size());
  const int row = RowFromCellIndex(index, oldCount);
  KelvLogger::Trace(_kModuleName, [&] {
    return "RemoveCellAtIndex " + std::to_string(index) + " [0, " + std::to_string(MaxIndex()) + "] -> row " +
           std::to_string(row);
  });
  const std::optional<int> selected =
      _selectedRow ? std::optional<int>(CellIndexFromRow(*_selectedRow, oldCount)) : std::nullopt;
  RemoveRow(row);
  if (selected) {
    // Removing the selected cell clears the selection. Removing one with a lower index moves it
    // down: with 3 selected, removing 1 raises a deselect for 3 and a select for 2.
    if (*selected == index) {
      _selectedRow.reset();
      OnCellDeselected.Invoke(index);
    } else if (*selected > index) {
      OnCellDeselected.Invoke(*selected);
      _selectedRow = RowFromCellIndex(*selected - 1, oldCount - 1);
      OnCellSelected.Invoke(*selected - 1);
    } else {
      _selectedRow = RowFromCellIndex(*selected, oldCount - 1);
    }
  }
  // RemoveRow resizes the content but asks for no refresh, and a further row may now fit into the
  // view.
  _requiresRefreshVisibleRows = true;
  return true;
}

// Reads the new height for one cell and moves the rows after it. The index must exist both in the
// source, which gives the height, and in the stored rows.
void TableView::NotifyCellDimensionsChangedAtIndex(int index) {
  const int count = _dataSource != nullptr ? _dataSource->GetNumberOfCellsInTableView(*this) : 0;
  if (index < 0 || index > count - 1 || index > MaxIndex()) {
    KelvLogger::Error(_kModuleName, "A cell is notifying that its dimension changed, but the index " +
                                        std::to_string(index) + " is out of bounds");
    return;
  }
  const int row = RowFromCellIndex(index);
  RowData& data = _rows[static_cast<size_t>(row)];
  const float height = _dataSource->GetHeightForCellIndexInTableView(*this, index);
  data.height = height + Spacing();
  _prefixDirty = true;
  if (TableViewCell* cell = data.cell.get())
    if (auto* element = cell->GetComponent<ostrel::canvas::LayoutElement>()) element->SetPreferredHeight(height);
  UpdateContentSize();
  _requiresRefreshVisibleRows = true;
}

// Searches the rows for the cell and logs a null or unknown one as an error. GetIndexOfCell does a
// similar search but returns -1 silently.
int TableView::GetRowOfCell(const TableViewCell* cell) const {
  if (!KelvTester::Test(cell != nullptr, KelvLogger::Severity::Error, _kModuleName, "_GetRowOfCell called with null cell"))
    return -1;
  for (size_t i = 0; i < _rows.size(); ++i)
    if (_rows[i].cell.get() == cell) return static_cast<int>(i);
  KelvTester::Test(false, KelvLogger::Severity::Error, _kModuleName,
                   "_GetRowOfCell called with unknown cell " + cell->gameObject()->name());
  return -1;
}

// A null result has two meanings: the row is out of bounds, which logs a warning, or it is just
// not shown, which does not.
TableViewCell* TableView::GetCellAtRow(int row) const {
  if (row < 0 || row > MaxIndex()) {
    KelvTester::Test(false, KelvLogger::Severity::Warning, _kModuleName,
                     "_GetCellAtRow " + std::to_string(row) + " out of bounds [0, " + std::to_string(MaxIndex()) + "]");
    return nullptr;
  }
  return _rows[static_cast<size_t>(row)].cell.get();
}

TableViewCell* TableView::GetCellAtIndex(int index) const {
  // Checked here first, so a bad index returns null without the warning from GetCellAtRow.
  if (index < 0 || index > MaxIndex()) return nullptr;
  return GetCellAtRow(RowFromCellIndex(index, static_cast<int>(_rows.size())));
}

int TableView::GetIndexOfCell(const TableViewCell* cell) const {
  if (cell == nullptr) return -1;
  for (size_t i = 0; i < _rows.size(); ++i)
    if (_rows[i].cell.get() == cell) return CellIndexFromRow(static_cast<int>(i), static_cast<int>(_rows.size()));
  return -1;
}

int TableView::SelectedCellIndex() const {
  return _selectedRow ? CellIndexFromRow(*_selectedRow, static_cast<int>(_rows.size())) : -1;
}

// Changes the selection without raising events, unlike a click. A negative index clears it.
void TableView::SetSelectedCellIndex(int index) {
  if (index < 0) _selectedRow.reset();
  else _selectedRow = RowFromCellIndex(index, static_cast<int>(_rows.size()));
}

void TableView::OnCellSelection(TableViewCell* cell) {
  const int row = GetRowOfCell(cell);
  if (row < 0) return;
  // Raised while _selectedRow still holds the old row. Clicking the cell that is already selected
  // therefore raises a deselect and then a select for the same index.
  if (_selectedRow) OnCellDeselected.Invoke(SelectedCellIndex());
  _selectedRow = row;
  OnCellSelected.Invoke(SelectedCellIndex());
}

void TableView::OnCellDimension(TableViewCell* cell) {
  const int row = GetRowOfCell(cell);
  if (row >= 0) NotifyCellDimensionsChangedAtIndex(CellIndexFromRow(row, static_cast<int>(_rows.size())));
}

// Counts the groups of neighbouring shown rows and logs an error for two or more: shown, shown,
// hidden, shown makes two. RefreshVisibleRows works from a single run, so a gap matters. Nothing
// is changed here.
void TableView::CheckContinuity() const {
  int runs = 0;
  bool inRun = false;
  for (const RowData& row : _rows) {
    const bool shown = static_cast<bool>(row.cell);
    if (shown && !inRun) ++runs;
    inRun = shown;
  }
  KelvTester::Test(runs < 2, KelvLogger::Severity::Error, _kModuleName,
                   std::to_string(runs) + " visible cells ranges detected");
}

// Draws the table as text for debugging: shown and total rows first, then a line per row with one
// dash for each 10 units of height, so 60 gives six dashes, and a < at the selected row. Negative
// heights are raised to 0 because they are converted to an unsigned length.
std::string TableView::ToString() const {
  int shown = 0;
  for (const RowData& row : _rows)
    if (row.cell) ++shown;
  std::string out = std::to_string(shown) + " / " + std::to_string(_rows.size());
  if (_rows.empty()) return out;
  out += "\n";
  for (size_t i = 0; i < _rows.size(); ++i) {
    const RowData& row = _rows[i];
    const TableViewCell* cell = row.cell.get();
    out += ostrel::Format("\n#{0,3} {1} {2}", static_cast<int>(i),
                          std::string(static_cast<size_t>(std::max(0.0f, row.height / 10.0f)), '-'),
                          cell != nullptr ? cell->ToString() : std::string());
    if (_selectedRow && *_selectedRow == static_cast<int>(i)) out += " <";
  }
  return out;
}

}  // namespace KelvaneNet::UserInterface
