/*
 * Shows a log console as a scrolling list with a severity filter, counters and a details view, and
 * builds the page and cell templates in code. Console changes arrive through the three callbacks
 * bound in SetConsole, update the counters and the filtered copy of the lines, and reach the table
 * view last, which reads rows back through the data source methods. The filtered lines and their
 * console indices are parallel lists that must change together. The templates must be registered
 * before a page is loaded; loading binds the page to the delegate's console, and disposing unbinds
 * it before destroying the page.
 */
#include "sdk/ui/console_content.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/layout.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/scroll_rect.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "sdk/core/core_application.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/preferences.h"
#include "sdk/ui/templates.h"

namespace KelvaneNet::UserInterface {

using Severity = Utils::KelvLogger::Severity;

namespace {

// Null while no core application exists. HasInstance is asked before Instance, and callers test
// the result, so the page can also be shown without an application; it then has no console and
// hides the store button.
Foundation::CoreApplicationDelegate* Delegate() {
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  return Foundation::CoreApplication::Instance()->CoreApplicationDelegate();
}

// std::to_string prints six decimals, so the zeros go first and then a bare point: "2.000000"
// becomes "2." and then "2". The search for a point keeps text without one whole, where cutting
// zeros would turn "100" into "1".
std::string FormatFloat(float value) {
  std::string text = std::to_string(value);
  // "1.500000" reads as "1.5".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

}  // namespace

// --- Cell ------------------------------------------------------------------------------------

void ConsoleTableViewCell::Setup(const Foundation::Console::Item& item) {
  Item = item;
  // A line without a parsed logger message, such as one from the engine, is shown as its complete
  // text, with no module prefix.
  const std::string message = item.KelvLoggerMessage().empty()
                                  ? item.CompleteLogString()
                                  : "<b>[" + item.KelvLoggerModule() + "]</b> " + item.KelvLoggerMessage();
  if (_messageLabel) _messageLabel->SetText(message);
  if (_stackLabel) _stackLabel->SetText(item.TopOfStackTrace());
  // Both colours start from the defaults on each call because cells are reused: a cell that last
  // showed an error must not keep its red bubble for a plain line. A severity without a colour
  // setting stays at the defaults.
  ostrel::Color bubble = _defaultBubbleColor;
  ostrel::Color text = _defaultTextColor;
  for (const ColorSetting& setting : _bubbleColorSettings) {
    if (setting.severity != item.Severity()) continue;
    bubble = setting.bubbleColor;  // the last match wins
    text = setting.textColor;
  }
  if (_bubble) _bubble->SetColor(bubble);
  if (_messageLabel) _messageLabel->SetColor(text);
  if (_stackLabel) _stackLabel->SetColor(text);
}

// A mode other than Small or Big gets the regular height.
float ConsoleTableViewCell::PreferredHeight(DisplayMode mode) const {
  if (mode == DisplayMode::Small) return _smallDisplayModeHeight;
  if (mode == DisplayMode::Big) return _bigDisplayModeHeight;
  return _regularDisplayModeHeight;
}

// --- Controller --------------------------------------------------------------------------------

void ConsoleContentController::Awake() {
  if (_tableView) {
    // The data source is set here rather than in Start, because Start ends in a Reload that makes
    // the table ask for its rows.
    _tableView->SetDataSource(this);
    // The table reports a row of the filtered list, not an index in the console; OnCellSelected
    // looks it up in _items.
    _tableView->OnCellSelected.Add([this](int index) { OnCellSelected(index); });
  }
}

void ConsoleContentController::Start() {
  SetDisplayedContent(ContentType::Log);
  Foundation::CoreApplicationDelegate* delegate = Delegate();
  // The store button opens the usage record, so it is shown only with tracking on. A missing
  // delegate or missing debug parameters counts as off.
  const bool tracking = delegate != nullptr && delegate->debugToolsParameters &&
                        delegate->debugToolsParameters->trackKeyValueStoreUsage;
  if (_showPlayerPrefsButton) _showPlayerPrefsButton->SetActive(tracking);
  Foundation::Preferences* prefs =
      Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance()->Preferences() : nullptr;
  // Without preferences the page is taken as not on a desktop, and both reveal buttons are hidden.
  const bool desktop = prefs != nullptr && prefs->IsDesktop();
  if (_revealLogFileButton) _revealLogFileButton->SetActive(desktop);
  if (_revealLocalFilesButton) _revealLocalFilesButton->SetActive(desktop);
  // The scroll anchor is set before the first Reload, so that it already holds when the table lays
  // out its rows.
  if (_tableView) _tableView->SetScrollingStartingOrder(ScrollAnchor::Bottom);
  Reload();
}

// Unbinds the console, which may outlive the page, so it doesn't keep calling back into a
// destroyed controller.
void ConsoleContentController::OnDestroy() { SetConsole(nullptr); }

bool ConsoleContentController::Live() const { return isActiveAndEnabled(); }

// Moves the page to another console, or to none on null. The old console is dereferenced to unbind
// it, so it must still be alive at this call: pass null before destroying a console that is bound
// here.
void ConsoleContentController::SetConsole(Foundation::Console* console) {
  if (_console != nullptr) _console->UnBind();
  _console = console;
  if (_console == nullptr) return;
  // The callbacks hold a Ref and test it on each call, along with Live, so a change that comes
  // after the controller is gone or while it is disabled is dropped.
  ostrel::Ref<ConsoleContentController> self(this);
  _console->Bind(
      [self] {
        // The first callback carries no index or item, so counters and list are rebuilt from the
        // whole console.
        if (!self || !self->Live()) return;
        self->Recount();
        self->Reload();
      },
      [self](int index, const Foundation::Console::Item& item) {
        if (!self || !self->Live()) return;
        // The line is counted before the filter sees it, since the counters include lines the
        // filter hides. The table hears of the row last, when _items already holds it and can
        // answer for its cell.
        self->Count(item, +1);
        const std::optional<int> at = self->FilterInserted(index, item);
        self->UpdateMessage();
        if (at && self->_tableView) self->_tableView->InsertCellAtIndex(*at);
      },
      [self](int index, const Foundation::Console::Item& item) {
        if (!self || !self->Live()) return;
        // The row must be looked up before FilterRemoved erases it and renumbers the rest;
        // afterwards the same console index could belong to the next line.
        const std::optional<int> at = self->FilteredIndexOf(index);
        self->Count(item, -1);
        self->FilterRemoved(index, at);
        self->UpdateMessage();
        if (at && self->_tableView) self->_tableView->RemoveCellAtIndex(*at);
      });
  // Takes over the lines the console already holds, since the callbacks report just later changes.
  // A page that isn't active skips this work.
  if (Live()) {
    Recount();
    Reload();
  }
}

// An empty optional equals neither content type, so it hides both views.
void ConsoleContentController::SetDisplayedContent(std::optional<ContentType> content) {
  _displayedContent = content;
  if (_logContent) _logContent->SetActive(content == ContentType::Log);
  if (_detailsContent) _detailsContent->SetActive(content == ContentType::Details);
}

// The filter runs before ReloadData because the table takes its row count and cells from _items.
void ConsoleContentController::Reload() {
  Filter();
  UpdateMessage();
  if (_tableView) _tableView->ReloadData();
}

// Rebuilds both parallel lists from the console. Walking it from index 0 upward leaves
// _itemConsoleIndices ascending, which the binary searches in FilteredIndexOf and FilterInserted
// depend on.
void ConsoleContentController::Filter() {
  _items.clear();
  _itemConsoleIndices.clear();
  if (_console == nullptr) return;
  for (int i = 0; i < _console->Size(); ++i) {
    const Foundation::Console::Item& item = _console->ItemAtIndex(i);
    // Severities compare by their numeric value; a line at exactly the chosen level is kept.
    if (static_cast<int>(item.Severity()) < static_cast<int>(_severity)) continue;
    _items.push_back(item);
    _itemConsoleIndices.push_back(i);
  }
}

std::optional<int> ConsoleContentController::FilteredIndexOf(int consoleIndex) const {
  // The console indices of the filtered items ascend.
  auto it = std::lower_bound(_itemConsoleIndices.begin(), _itemConsoleIndices.end(), consoleIndex);
  // lower_bound gives the first index not below the one sought, so a hidden line lands on a later
  // neighbour or the end. The equality test turns both into "no row".
  if (it == _itemConsoleIndices.end() || *it != consoleIndex) return std::nullopt;
  return static_cast<int>(it - _itemConsoleIndices.begin());
}

// The filtered list kept in step with one console insertion or removal,
// without filtering the whole console again (a drain brings many lines).
std::optional<int> ConsoleContentController::FilterInserted(int consoleIndex, const Foundation::Console::Item& item) {
  // Returns the new row, or nothing if the filter hides the line. Example: the list holds console
  // indices {0, 2} and a line arrives at 1. The search gives position 1, the shift makes {0, 3},
  // and a line that passes is put in between: {0, 1, 3}, row 1.
  if (_console == nullptr) return std::nullopt;
  auto it = std::lower_bound(_itemConsoleIndices.begin(), _itemConsoleIndices.end(), consoleIndex);
  const size_t at = static_cast<size_t>(it - _itemConsoleIndices.begin());
  // The shift comes before the severity test because a hidden line also pushes the later console
  // lines up by one. Returning first would leave their stored indices one too low.
  for (size_t k = at; k < _itemConsoleIndices.size(); ++k) ++_itemConsoleIndices[k];
  if (static_cast<int>(item.Severity()) < static_cast<int>(_severity)) return std::nullopt;
  _items.insert(_items.begin() + static_cast<std::ptrdiff_t>(at), item);
  _itemConsoleIndices.insert(_itemConsoleIndices.begin() + static_cast<std::ptrdiff_t>(at), consoleIndex);
  return static_cast<int>(at);
}

void ConsoleContentController::FilterRemoved(int consoleIndex, std::optional<int> filteredIndex) {
  // Example: with {0, 2, 3}, removing console index 2, which is row 1, leaves {0, 3} and then {0,
  // 2}. For a hidden line filteredIndex is empty and nothing is erased, but the later indices
  // still move down.
  if (filteredIndex) {
    _items.erase(_items.begin() + *filteredIndex);
    _itemConsoleIndices.erase(_itemConsoleIndices.begin() + *filteredIndex);
  }
  for (int& index : _itemConsoleIndices)
    if (index > consoleIndex) --index;
}

void ConsoleContentController::Count(const Foundation::Console::Item& item, int delta) {
  // Fatal counts as an error, and everything below Warning, Debug and Trace included, as info.
  // Clamping at zero keeps a removal that was never counted from showing a negative number.
  switch (item.Severity()) {
    case Severity::Error:
    case Severity::Fatal: _errorsCount = std::max(0, _errorsCount + delta); break;
    case Severity::Warning: _warningsCount = std::max(0, _warningsCount + delta); break;
    default: _infosCount = std::max(0, _infosCount + delta); break;
  }
}

// Goes over the console itself, not _items, so that the totals don't depend on the filter.
void ConsoleContentController::Recount() {
  _infosCount = _errorsCount = _warningsCount = 0;
  if (_console == nullptr) return;
  for (int i = 0; i < _console->Size(); ++i) Count(_console->ItemAtIndex(i), +1);
}

void ConsoleContentController::UpdateMessage() {
  // The label shows the counters as they stand, so callers change them first. The two colour codes
  // are those of the warning and error bubbles, kWarningBubble and kErrorBubble.
  if (!_messageLabel) return;
  if (_console == nullptr) {
    _messageLabel->SetText("");
    return;
  }
  _messageLabel->SetText("Info: " + std::to_string(_infosCount) + "  <color=#EA9D00>Warning: " +
                         std::to_string(_warningsCount) + "</color>  <color=#FF2E00>Error: " +
                         std::to_string(_errorsCount) + "</color>");
}

int ConsoleContentController::GetNumberOfCellsInTableView(TableView&) { return static_cast<int>(_items.size()); }

float ConsoleContentController::GetHeightForCellIndexInTableView(TableView&, int) {
  // The template's heights, read from one parked copy of it.
  if (!_heightPrototype) {
    // The copy is made once and kept inactive under the page, so asking for many heights doesn't
    // instantiate a cell for each. The display mode is read anew on each call, so heights can
    // follow a change of mode.
    ostrel::GameObject* go = InstantiateInterfaceTemplate(_consoleTableViewCellPrefab, "ConsoleContent");
    if (go != nullptr) {
      go->SetActive(false);
      go->transform()->SetParent(transform(), false);
      _heightPrototype = ostrel::Ref<ConsoleTableViewCell>(go->GetComponent<ConsoleTableViewCell>());
    }
  }
  // Without a usable template the fallback of 80 equals the cell's regular height.
  return _heightPrototype ? _heightPrototype->PreferredHeight(CurrentDisplayMode()) : 80.0f;
}

TableViewCell* ConsoleContentController::GetCellForIndexInTableView(TableView& table, int index) {
  if (index < 0 || index >= static_cast<int>(_items.size())) return nullptr;
  // The key must equal the _reuseIdentifier that BuildCell gives its cells, or a cell scrolled out
  // of view would not be found again. The cast gives null both for an empty pool and for a cell of
  // another type, and a new cell is then made.
  auto* cell = dynamic_cast<ConsoleTableViewCell*>(table.GetReusableCell(kConsoleCellTemplate));
  if (cell == nullptr) {
    ostrel::GameObject* go = InstantiateInterfaceTemplate(_consoleTableViewCellPrefab, "ConsoleContent");
    cell = go != nullptr ? go->GetComponent<ConsoleTableViewCell>() : nullptr;
    if (cell == nullptr) return nullptr;
  }
  // Runs for new and reused cells alike; it is what replaces the previous row's text and colours.
  cell->Setup(_items[static_cast<size_t>(index)]);
  return cell;
}

void ConsoleContentController::OnCellSelected(int index) {
  // The index comes from the table, so it is checked against the filtered list before use.
  if (index < 0 || index >= static_cast<int>(_items.size())) return;
  const Foundation::Console::Item& item = _items[static_cast<size_t>(index)];
  // The text is copied into the label, so the details stay readable even if the console drops that
  // line meanwhile.
  if (_detailsLabel) _detailsLabel->SetText("\n\n" + item.CompleteLogString() + "\n\n" + item.CompleteStackTrace());
  SetDisplayedContent(ContentType::Details);
}

void ConsoleContentController::OnCloseDetailsButtonClicked() {
  if (_detailsLabel) _detailsLabel->SetText("");
  SetDisplayedContent(ContentType::Log);
}

void ConsoleContentController::OnServeritySliderValueChanged(float value) {
  // The cast drops the fraction, so 4.7 selects level 4. The clamp keeps the value inside the
  // slider's range of 0 to 6, and so within what is cast to Severity.
  const int level = std::clamp(static_cast<int>(value), 0, 6);
  _severity = static_cast<Severity>(level);
  if (_severityLabel) _severityLabel->SetText(std::string("Verbose: ") + Utils::KelvLogger::SeverityName(_severity));
  // A new level can bring back lines that were left out of _items, so the whole console is
  // filtered again. The counters need no recount.
  Reload();
}

std::string ConsoleContentController::KeyValueStoreDump() {
  using Foundation::KeyValueStore;
  // Without a store the dump is this heading alone.
  std::string text = "\n<b>Key Value Store</b>\n";
  KeyValueStore* store = KeyValueStore::Instance();
  if (store == nullptr) return text;
  for (const auto& [key, type] : store->Keys()) {
    std::string value;
    const char* typeName = "???";
    switch (type) {
      case KeyValueStore::ValueType::Int: typeName = " <i>(int)</i>"; break;
      case KeyValueStore::ValueType::Float: typeName = " <i>(float)</i>"; break;
      case KeyValueStore::ValueType::String: typeName = " <i>(string)</i>"; break;
    }
    // Tested before the value is read, so a secret's value isn't fetched at all. The type name
    // begins with its own space, which gives "hidden (int)" without a separator here.
    if (KeyValueStore::IsSecretKey(key)) {
      // Only the type of a secret reaches the page.
      value = std::string("<i>hidden</i>") + typeName;
    } else {
      switch (type) {
        case KeyValueStore::ValueType::Int: value = std::to_string(KeyValueStore::GetInt(key, 0)) + typeName; break;
        case KeyValueStore::ValueType::Float: value = FormatFloat(KeyValueStore::GetFloat(key, 0.0f)) + typeName; break;
        case KeyValueStore::ValueType::String: value = KeyValueStore::GetString(key, "") + typeName; break;
        default: value = "???"; break;
      }
    }
    const std::string entry = "[ <b>" + key + "</b> = " + value + " ]";
    // A key can be in the usage record but no longer in the store. It is still listed, in grey,
    // with the default that the getter returned.
    text += KeyValueStore::HasKey(key) ? "\n" + entry : "\n<color=#808080FF>" + entry + "</color>";
  }
  return text;
}

void ConsoleContentController::OnDisplayPlayerPrefButtonClicked() {
  if (_detailsLabel) _detailsLabel->SetText(KeyValueStoreDump());
  SetDisplayedContent(ContentType::Details);
}

// Acts on the store alone; a dump already in the details view keeps its text until the store
// button is pressed again.
void ConsoleContentController::OnDeletePlayerPrefButtonClicked() { Foundation::KeyValueStore::DeleteAll(); }

void ConsoleContentController::OnClearButtonClicked() {
  // Nothing here touches the list or the counters: they empty through the callbacks bound in
  // SetConsole.
  if (_console != nullptr) _console->Clear();
}

void ConsoleContentController::RevealLogFileInFinderButtonClicked() {
  Foundation::CoreApplicationDelegate::RevealInFinder(ostrel::Application::consoleLogPath());
}

void ConsoleContentController::RevealLocalFilesInFinderButtonClicked() {
  Foundation::CoreApplicationDelegate::RevealInFinder(ostrel::Application::persistentDataPath());
}

// --- Content -------------------------------------------------------------------------------------

void ConsoleContent::LoadDisplayedContent(DisplayMode mode) {
  // Loading twice without disposing in between keeps the first page; a second would leave the
  // first one without an owner.
  if (_root || _controller) return;
  ostrel::GameObject* root = InstantiateInterfaceTemplate(
      SkinTemplate(&CommunityHubSkin::consoleContentPrefabs, mode, kConsoleContentTemplate), _kModuleName);
  ConsoleContentController* controller = root != nullptr ? root->GetComponent<ConsoleContentController>() : nullptr;
  if (controller == nullptr) {
    Utils::KelvLogger::Debug(_kModuleName, "Console content template incomplete");
    // _root isn't set yet at this point, so DisposeDisplayedContent can't reach the new object and
    // it is destroyed here first.
    if (root != nullptr) ostrel::Object::Destroy(root);
    DisposeDisplayedContent();
    return;
  }
  _root = ostrel::Ref<ostrel::GameObject>(root);
  _controller = ostrel::Ref<ConsoleContentController>(controller);
  // Without a delegate the page stays up with no console: an empty list and blank counters.
  if (Foundation::CoreApplicationDelegate* delegate = Delegate()) controller->SetConsole(delegate->Console());
  if (const CommunityHubSkin* skin = CurrentCommunityHubSkin()) SetTabIcons(skin->consoleContentIcons);
}

// Can be called with nothing loaded, as the failed load does. Clearing both references is what
// lets the next load past its first check.
void ConsoleContent::DisposeDisplayedContent() {
  if (_controller) _controller->SetConsole(nullptr);
  if (_root) ostrel::Object::Destroy(_root.get());
  _root = ostrel::Ref<ostrel::GameObject>();
  _controller = ostrel::Ref<ConsoleContentController>();
}

}  // namespace KelvaneNet::UserInterface

// --- Templates -------------------------------------------------------------------------------------

namespace KelvaneNet::UserInterface {

namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// The page's colours; bubbles as the counters colour their severities.
const ostrel::Color kPageColor(0.13f, 0.14f, 0.17f, 1.0f);
const ostrel::Color kBarColor(0.19f, 0.2f, 0.24f, 1.0f);
// The #EA9D00 that UpdateMessage writes for the warning counter: 0xEA is 234, and 234 / 255 is
// about 0.918. The error colour below matches #FF2E00 in the same way, so change label and bubble
// together.
const ostrel::Color kWarningBubble(0xEA / 255.0f, 0x9D / 255.0f, 0.0f, 1.0f);
const ostrel::Color kErrorBubble(1.0f, 0x2E / 255.0f, 0.0f, 1.0f);

// Anchors are fractions of the parent's rect, and the offsets move the lower left and upper right
// corners from there. A positive offsetMin with a negative offsetMax therefore insets the part.
RectTransform* Part(ostrel::GameObject& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 offsetMin = Vector2(0, 0), Vector2 offsetMax = Vector2(0, 0)) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name, parent.scene());
  go->transform()->SetParent(parent.transform(), false);
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetPivot(Vector2(0.5f, 0.5f));
  rect->SetOffsetMin(offsetMin);
  rect->SetOffsetMax(offsetMax);
  return rect;
}

ostrel::canvas::Text* TextOn(RectTransform* rect, int size, const ostrel::Color& color,
                             ostrel::canvas::TextAnchor alignment = ostrel::canvas::TextAnchor::MiddleLeft) {
  auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetAlignment(alignment);
  // Labels let pointer hits through, so that a press on a caption or a row's text reaches the
  // button or cell beneath.
  label->raycastTarget = false;
  return label;
}

// A button over the fraction [x0, x1] of its row's width.
ostrel::canvas::Button* ButtonOn(ostrel::GameObject& parent, const std::string& name, const std::string& caption,
                                 float x0, float x1) {
  // The insets of 4 units at the sides leave a gap of 8 between two neighbouring buttons.
  RectTransform* rect = Part(parent, name, Vector2(x0, 0), Vector2(x1, 1), Vector2(4, 6), Vector2(-4, -6));
  rect->gameObject()->AddComponent<ostrel::canvas::Image>()->SetColor(ostrel::Color(0.3f, 0.32f, 0.38f, 1.0f));
  auto* button = rect->gameObject()->AddComponent<ostrel::canvas::Button>();
  RectTransform* label = Part(*rect->gameObject(), "Label", Vector2(0, 0), Vector2(1, 1));
  TextOn(label, 18, ostrel::Color(0.95f, 0.95f, 0.95f, 1.0f), ostrel::canvas::TextAnchor::MiddleCenter)
      ->SetText(caption);
  return button;
}

void BuildCell(ostrel::GameObject& root) {
  RectTransform* rect = RectTransform::Of(&root);
  // The same 80 as the cell's regular height.
  rect->SetSizeDelta(Vector2(0, 80));
  auto* cell = root.AddComponent<ConsoleTableViewCell>();
  cell->_reuseIdentifier = std::string(kConsoleCellTemplate);
  RectTransform* bubble = Part(root, "Bubble", Vector2(0, 0), Vector2(1, 1), Vector2(12, 4), Vector2(-12, -4));
  cell->_bubble = bubble->gameObject()->AddComponent<ostrel::canvas::Image>();
  // The message takes the upper 60% of the bubble and the stack line the rest. In a cell 80 high
  // the bubble is 72, so the message gets 43.2 less its top inset of 4, and the stack 28.8 less 4
  // at the bottom.
  cell->_messageLabel = TextOn(Part(*bubble->gameObject(), "Message", Vector2(0, 0.4f), Vector2(1, 1),
                                    Vector2(12, 0), Vector2(-12, -4)), 20, cell->_defaultTextColor);
  cell->_stackLabel = TextOn(Part(*bubble->gameObject(), "Stack", Vector2(0, 0), Vector2(1, 0.4f), Vector2(12, 4),
                                  Vector2(-12, 0)), 14, cell->_defaultTextColor);
  // Severities not listed here, Info and Debug among them, keep the cell's default colours.
  cell->_bubbleColorSettings = {{Severity::Warning, kWarningBubble, ostrel::Color(0.1f, 0.1f, 0.1f, 1.0f)},
                                {Severity::Error, kErrorBubble, ostrel::Color(1.0f, 1.0f, 1.0f, 1.0f)},
                                {Severity::Fatal, kErrorBubble, ostrel::Color(1.0f, 1.0f, 1.0f, 1.0f)}};
}

void BuildPage(ostrel::GameObject& root) {
  RectTransform* rect = RectTransform::Of(&root);
  rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  rect->SetOffsetMin(Vector2(0, 0));
  rect->SetOffsetMax(Vector2(0, 0));
  root.AddComponent<ostrel::canvas::Image>()->SetColor(kPageColor);
  // Components of the page are wired before the controller wakes.
  root.SetActive(false);
  auto* controller = root.AddComponent<ConsoleContentController>();

  // The toolbar: counters and the filter's level, the filter, the actions.
  constexpr float kToolbar = 170.0f;
  // Both anchors lie on the top edge, so the offset of -kToolbar alone sets the height. The list
  // and the details view leave the same 170 units free above them.
  RectTransform* bar = Part(root, "Toolbar", Vector2(0, 1), Vector2(1, 1), Vector2(0, -kToolbar), Vector2(0, 0));
  bar->gameObject()->AddComponent<ostrel::canvas::Image>()->SetColor(kBarColor);
  // The bar is split by height: counters and level from 62% up, the slider from 40% to 60%, the
  // buttons below 40%. Of 170 units that gives 64.6, 34 and 68 before insets.
  controller->_messageLabel = TextOn(Part(*bar->gameObject(), "Counters", Vector2(0, 0.62f), Vector2(0.62f, 1),
                                          Vector2(16, 0), Vector2(0, 0)), 20, ostrel::Color(0.95f, 0.95f, 0.95f, 1.0f));
  controller->_severityLabel =
      TextOn(Part(*bar->gameObject(), "Severity", Vector2(0.62f, 0.62f), Vector2(1, 1), Vector2(0, 0), Vector2(-16, 0)),
             18, ostrel::Color(0.8f, 0.8f, 0.85f, 1.0f), ostrel::canvas::TextAnchor::MiddleRight);
  // Set by hand because the slider's handler, which writes this label later, hasn't run yet. It
  // must agree with the controller's starting severity, Trace.
  controller->_severityLabel->SetText("Verbose: Trace");
  RectTransform* sliderRect = Part(*bar->gameObject(), "SeveritySlider", Vector2(0, 0.4f), Vector2(1, 0.6f),
                                   Vector2(16, 4), Vector2(-16, -4));
  sliderRect->gameObject()->AddComponent<ostrel::canvas::Image>()->SetColor(ostrel::Color(0.3f, 0.32f, 0.38f, 1.0f));
  auto* slider = sliderRect->gameObject()->AddComponent<ostrel::canvas::Slider>();
  slider->SetMinValue(0.0f);
  // The same upper bound as the clamp in OnServeritySliderValueChanged; a wider range here would
  // add positions that do nothing new.
  slider->SetMaxValue(6.0f);
  slider->SetValueWithoutNotify(0.0f);
  controller->_severitySlider = slider;
  ostrel::Ref<ConsoleContentController> self(controller);
  slider->onValueChanged.Add([self](float v) {
    if (self) self->OnServeritySliderValueChanged(v);
  });
  RectTransform* buttons = Part(*bar->gameObject(), "Buttons", Vector2(0, 0), Vector2(1, 0.4f), Vector2(12, 0),
                                Vector2(-12, 0));
  // Puts a button in one of five equal slots: slot 1 spans 0.2 to 0.4 of the row. The divisor is a
  // float, since integer division would give 0 for slots 0 to 4. The returned object is kept for
  // the buttons that Start shows or hides.
  auto add = [&](const char* name, const char* caption, int slot, void (ConsoleContentController::*handler)()) {
    ostrel::canvas::Button* button =
        ButtonOn(*buttons->gameObject(), name, caption, slot / 5.0f, (slot + 1) / 5.0f);
    button->onClick.Add([self, handler] {
      if (self) ((*self).*handler)();
    });
    return button->gameObject();
  };
  add("ButtonClear", "Clear", 0, &ConsoleContentController::OnClearButtonClicked);
  controller->_showPlayerPrefsButton =
      add("ButtonStore", "Store", 1, &ConsoleContentController::OnDisplayPlayerPrefButtonClicked);
  add("ButtonDeleteStore", "Delete", 2, &ConsoleContentController::OnDeletePlayerPrefButtonClicked);
  controller->_revealLogFileButton =
      add("ButtonRevealLog", "Log", 3, &ConsoleContentController::RevealLogFileInFinderButtonClicked);
  controller->_revealLocalFilesButton =
      add("ButtonRevealFiles", "Files", 4, &ConsoleContentController::RevealLocalFilesInFinderButtonClicked);

  // The list.
  RectTransform* log = Part(root, "Log", Vector2(0, 0), Vector2(1, 1), Vector2(0, 0), Vector2(0, -kToolbar));
  // The list and the details view fill the same area, and SetDisplayedContent shows one of them at
  // a time.
  controller->_logContent = log->gameObject();
  ostrel::GameObject* table = log->gameObject();
  table->AddComponent<ostrel::canvas::Image>()->SetColor(kPageColor);
  // Clips rows that scroll past the list's edge, which would otherwise draw over the toolbar. It
  // takes its shape from the Image added just before.
  table->AddComponent<ostrel::canvas::Mask>();
  auto* scroll = table->AddComponent<ostrel::canvas::ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = ostrel::canvas::ScrollRect::MovementType::Clamped;
  RectTransform* content = Part(*table, "Content", Vector2(0, 1), Vector2(1, 1));
  // With the pivot on the top edge, the content grows downward from there as rows are added.
  content->SetPivot(Vector2(0.5f, 1));
  content->SetSizeDelta(Vector2(0, 0));
  auto* group = content->gameObject()->AddComponent<ostrel::canvas::VerticalLayoutGroup>();
  group->SetPadding({0, 0, 8, 8});
  group->SetChildControlHeight(true);
  group->SetChildControlWidth(true);
  // Rows keep their own height; with forced expansion a few rows would stretch to fill spare
  // space.
  group->SetChildForceExpandHeight(false);
  scroll->content = content;
  controller->_tableView = table->AddComponent<TableView>();

  // One line in full.
  RectTransform* details = Part(root, "Details", Vector2(0, 0), Vector2(1, 1), Vector2(0, 0), Vector2(0, -kToolbar));
  controller->_detailsContent = details->gameObject();
  details->gameObject()->AddComponent<ostrel::canvas::Image>()->SetColor(kPageColor);
  // The top inset of 64 is the height of the close row below, so the text starts beneath the
  // button.
  auto* detailsText = TextOn(Part(*details->gameObject(), "Text", Vector2(0, 0), Vector2(1, 1), Vector2(24, 24),
                                  Vector2(-24, -64)), 18, ostrel::Color(0.95f, 0.95f, 0.95f, 1.0f),
                             ostrel::canvas::TextAnchor::UpperLeft);
  controller->_detailsLabel = detailsText;
  RectTransform* closeRow = Part(*details->gameObject(), "CloseRow", Vector2(0, 1), Vector2(1, 1), Vector2(0, -64),
                                 Vector2(0, 0));
  ostrel::canvas::Button* close = ButtonOn(*closeRow->gameObject(), "ButtonCloseDetails", "Close", 0.02f, 0.3f);
  close->onClick.Add([self] {
    if (self) self->OnCloseDetailsButtonClicked();
  });
  // Awake wires the table view: it runs once the page becomes active.
  root.SetActive(true);
}

}  // namespace

// Must run before a page or cell is instantiated by name. The cell has its own entry because the
// controller loads it separately, by the path in _consoleTableViewCellPrefab.
void RegisterConsoleTemplates() {
  ostrel::ObjectTemplate::Register(std::string(kConsoleContentTemplate), BuildPage);
  ostrel::ObjectTemplate::Register(std::string(kConsoleCellTemplate), BuildCell);
}

}  // namespace KelvaneNet::UserInterface
