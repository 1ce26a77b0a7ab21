#pragma once
// The debug console page of the community hub: the lines of the SDK's log
// console with a severity filter, one line's full text and stack on demand,
// counters by severity, and the developer's actions (dump or delete the
// key-value store, clear the log, reveal files). The dump never shows the
// value of a secret key (tokens, the device seed, passwords): only "hidden"
// and the value's type.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "sdk/core/console.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/table_view.h"

namespace KelvaneNet::UserInterface {

inline constexpr std::string_view kConsoleContentTemplate = "KelvConnect/ConsoleContent";
inline constexpr std::string_view kConsoleCellTemplate = "KelvConnect/ConsoleTableViewCell";

class ConsoleTableViewCell : public TableViewCell {
 public:
  using Severity = Utils::KelvLogger::Severity;
  struct ColorSetting {
    Severity severity = Severity::Trace;
    ostrel::Color bubbleColor;
    ostrel::Color textColor;
  };

  ostrel::Ref<ostrel::canvas::Image> _bubble;
  ostrel::Ref<ostrel::canvas::Text> _messageLabel;
  ostrel::Ref<ostrel::canvas::Text> _stackLabel;
  ostrel::Color _defaultBubbleColor{0.93f, 0.93f, 0.93f, 1.0f};
  ostrel::Color _defaultTextColor{0.1f, 0.1f, 0.1f, 1.0f};
  float _smallDisplayModeHeight = 60.0f;
  float _regularDisplayModeHeight = 80.0f;
  float _bigDisplayModeHeight = 100.0f;
  std::vector<ColorSetting> _bubbleColorSettings;
  Foundation::Console::Item Item;

  void Setup(const Foundation::Console::Item& item);
  float PreferredHeight(DisplayMode mode) const;
};

class ConsoleContentController : public ostrel::Behaviour, public ITableViewDataSource {
 public:
  using Severity = Utils::KelvLogger::Severity;
  enum class ContentType { Log = 0, Details = 1 };

  ostrel::Ref<TableView> _tableView;
  ostrel::Ref<ostrel::canvas::Text> _messageLabel;
  ostrel::Ref<ostrel::canvas::Text> _detailsLabel;
  ostrel::Ref<ostrel::canvas::Text> _severityLabel;
  ostrel::Ref<ostrel::canvas::Slider> _severitySlider;
  ostrel::Ref<ostrel::GameObject> _showPlayerPrefsButton;
  ostrel::Ref<ostrel::GameObject> _revealLogFileButton;
  ostrel::Ref<ostrel::GameObject> _revealLocalFilesButton;
  ostrel::Ref<ostrel::GameObject> _logContent;
  ostrel::Ref<ostrel::GameObject> _detailsContent;
  // The cell template's path.
  std::string _consoleTableViewCellPrefab{kConsoleCellTemplate};

  Foundation::Console* Console() const { return _console; }
  void SetConsole(Foundation::Console* console);
  std::optional<ContentType> DisplayedContent() const { return _displayedContent; }
  void SetDisplayedContent(std::optional<ContentType> content);
  Severity MinimumSeverity() const { return _severity; }
  const std::deque<Foundation::Console::Item>& Items() const { return _items; }
  int InfosCount() const { return _infosCount; }
  int WarningsCount() const { return _warningsCount; }
  int ErrorsCount() const { return _errorsCount; }

  // The table view's data source.
  int GetNumberOfCellsInTableView(TableView& table) override;
  float GetHeightForCellIndexInTableView(TableView& table, int index) override;
  TableViewCell* GetCellForIndexInTableView(TableView& table, int index) override;

  // Handlers of the page's controls.
  void OnDisplayPlayerPrefButtonClicked();
  void OnDeletePlayerPrefButtonClicked();
  void RevealLogFileInFinderButtonClicked();
  void RevealLocalFilesInFinderButtonClicked();
  void OnClearButtonClicked();
  void OnServeritySliderValueChanged(float value);
  void OnCloseDetailsButtonClicked();
  void OnCellSelected(int index);

  // The key-value store's usage record as the details view shows it.
  static std::string KeyValueStoreDump();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool Live() const;
  void Reload();
  void Filter();
  void Recount();
  void Count(const Foundation::Console::Item& item, int delta);
  void UpdateMessage();
  std::optional<int> FilteredIndexOf(int consoleIndex) const;
  std::optional<int> FilterInserted(int consoleIndex, const Foundation::Console::Item& item);
  void FilterRemoved(int consoleIndex, std::optional<int> filteredIndex);

  Foundation::Console* _console = nullptr;
  std::optional<ContentType> _displayedContent;
  Severity _severity = Severity::Trace;
  std::deque<Foundation::Console::Item> _items;
  std::vector<int> _itemConsoleIndices;  // each filtered item's index in the console
  int _infosCount = 0;
  int _errorsCount = 0;
  int _warningsCount = 0;
  ostrel::Ref<ConsoleTableViewCell> _heightPrototype;
};

class ConsoleContent : public CommunityHubContent {
 public:
  static constexpr std::string_view _kModuleName = "ConsoleContent";
  ConsoleContentController* Controller() const { return _controller.get(); }
  Layout DisplayedLayout() const override { return Layout::Tab; }
  void LoadDisplayedContent(DisplayMode mode) override;
  void DisposeDisplayedContent() override;

 private:
  ostrel::Ref<ConsoleContentController> _controller;
};

// The page and cell templates ("KelvConnect/ConsoleContent", "KelvConnect/ConsoleTableViewCell").
void RegisterConsoleTemplates();

}  // namespace KelvaneNet::UserInterface
