/*
 * Tests the console page through its public controller, with real consoles fed by hand-made log
 * lines. The fixture registers the templates, puts a page on a canvas and leaves binding a console
 * to each test, so that lines can arrive before or after it. A console must be unbound before it
 * goes away, because the page outlives the test body. The store dump is tested apart, without a
 * page, since it is a static method.
 */
#include "sdk/ui/console_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/core/unique_id.h"

namespace KelvaneNet::UserInterface {
namespace {

using Foundation::Console;
using Foundation::KeyValueStore;
using Severity = Utils::KelvLogger::Severity;

// Writes a line in the logger's own layout, so that the console can read severity, module and
// message back out of it. The time is fixed and no test looks at it.
std::string Line(const char* severity, const char* module, const char* message) {
  return std::string("[2026-12-27T10:00:00.0000000Z][") + severity + "][" + module + "] " + message;
}

class ConsoleContentTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  void SetUp() override {
    // Registration comes first, as Load finds the page by its registered name.
    RegisterConsoleTemplates();
    canvas = MakeCanvas("Hub");
    page = ostrel::Instantiate(*ostrel::ObjectTemplate::Load(std::string(kConsoleContentTemplate)),
                               canvas->transform());
    ASSERT_NE(page, nullptr);
    controller = page->GetComponent<ConsoleContentController>();
    ASSERT_NE(controller, nullptr);
    Frame();
  }
  void Add(const std::string& line, ostrel::LogType type = ostrel::LogType::Log) {
    console.DidReceiveLogMessage(line, "", type);
  }

  // Room for 100 lines, so no test that uses this console loses one to the limit.
  Console console{100};
  ostrel::canvas::Canvas* canvas = nullptr;
  ostrel::GameObject* page = nullptr;
  ConsoleContentController* controller = nullptr;
};

// A full console keeps dropping its oldest line while new ones come in: the
// list and the table's rows follow line by line, as a fresh filter would give.
TEST_F(ConsoleContentTest, AFullConsoleKeepsTheFilteredRowsInStep) {
  Console small{5};
  // Bound while still empty, so the rows checked below come from the insert and remove callbacks
  // and not from a full reload.
  controller->SetConsole(&small);
  controller->OnServeritySliderValueChanged(4.0f);  // Warning
  // Eight kinds over three rounds make 24 lines. From the sixth on, an insertion also costs the
  // oldest line, and both shown and hidden lines get dropped.
  const char* kinds[] = {"Debug", "Warning", "Error", "Info", "Warning", "Debug", "Error", "Warning"};
  std::vector<std::string> pushed;
  for (int round = 0; round < 3; ++round)
    for (const char* kind : kinds) {
      // The running number makes each message unique, so a row that is doubled, stale or out of
      // order shows up in the comparison.
      const std::string message = std::string(kind) + " " + std::to_string(pushed.size());
      const bool warning = std::string(kind) == "Warning", error = std::string(kind) == "Error";
      small.DidReceiveLogMessage(Line(kind, "Gate", message.c_str()), "",
                                 error ? ostrel::LogType::Error : warning ? ostrel::LogType::Warning : ostrel::LogType::Log);
      pushed.push_back(message);
      // The console holds the last five lines, newest first; the list those at Warning or above.
      std::vector<std::string> expected;
      // Runs from the newest line back over at most five. With 8 pushed it visits 7 down to 3,
      // that is Warning 7, Error 6, Debug 5, Warning 4 and Info 3, and expects Warning 7, Error 6
      // and Warning 4. The inner condition keeps the unsigned subtraction from wrapping while
      // fewer than five are there.
      for (size_t i = pushed.size(); i-- > (pushed.size() > 5 ? pushed.size() - 5 : 0);)
        if (pushed[i].rfind("Warning", 0) == 0 || pushed[i].rfind("Error", 0) == 0) expected.push_back(pushed[i]);
      std::vector<std::string> listed;
      for (const auto& item : controller->Items()) listed.push_back(item.KelvLoggerMessage());
      ASSERT_EQ(listed, expected) << "after " << message;
      // MaxIndex is the last row's index, so an empty list needs it to be -1, as after the very
      // first line, a Debug.
      EXPECT_EQ(controller->_tableView->MaxIndex() + 1, static_cast<int>(expected.size()));
    }
  // The local console ends with this scope while the page lives on, and the page's OnDestroy would
  // otherwise unbind a console that is gone.
  controller->SetConsole(nullptr);
}

TEST_F(ConsoleContentTest, TheFilterHidesRowsWhileTheCountersCountEveryLine) {
  Add(Line("Debug", "Hub", "launch"));
  Add(Line("Info", "Store", "saved"));
  Add(Line("Warning", "Gate", "slow"), ostrel::LogType::Warning);
  Add(Line("Error", "Gate", "refused"), ostrel::LogType::Error);
  // Unlike the test above, the four lines are already there, so this checks that binding itself
  // counts and lists them.
  controller->SetConsole(&console);
  EXPECT_EQ(controller->Items().size(), 4u);
  // The fraction is dropped, not rounded: 4.7 must still give level 4, as rounding would give 5.
  controller->OnServeritySliderValueChanged(4.7f);  // Warning
  ASSERT_EQ(controller->Items().size(), 2u);
  // The console keeps the newest line first.
  EXPECT_EQ(controller->Items()[0].Severity(), Severity::Error);
  EXPECT_EQ(controller->Items()[1].Severity(), Severity::Warning);
  EXPECT_EQ(controller->_severityLabel->text(), "Verbose: Warning");
  // Debug has no counter of its own, so launch and saved together make Info 2, though the filter
  // hides both.
  EXPECT_EQ(controller->_messageLabel->text(),
            "Info: 2  <color=#EA9D00>Warning: 1</color>  <color=#FF2E00>Error: 1</color>");
  // A Debug line under the filter: counted, no row.
  Add(Line("Debug", "Hub", "poll"));
  // The hidden line still enters the console at index 0 and moves the others up by one, so row 0
  // must stay the error, as the details check below confirms.
  EXPECT_EQ(controller->Items().size(), 2u);
  EXPECT_EQ(controller->InfosCount(), 3);
  // A row's details, then back to the list.
  controller->OnCellSelected(0);
  EXPECT_EQ(controller->DisplayedContent(), ConsoleContentController::ContentType::Details);
  EXPECT_NE(controller->_detailsLabel->text().find("refused"), std::string::npos);
  EXPECT_TRUE(controller->_detailsContent->activeSelf());
  EXPECT_FALSE(controller->_logContent->activeSelf());
  controller->OnCloseDetailsButtonClicked();
  EXPECT_EQ(controller->_detailsLabel->text(), "");
  EXPECT_TRUE(controller->_logContent->activeSelf());
  controller->OnClearButtonClicked();
  EXPECT_TRUE(controller->Items().empty());
  // Clear is called on the console, so zeros here show that its callback recounts as well as
  // empties the list.
  EXPECT_EQ(controller->InfosCount() + controller->WarningsCount() + controller->ErrorsCount(), 0);
  controller->SetConsole(nullptr);
}

TEST_F(ConsoleContentTest, CellsShowTheLoggerLineOrTheWholeTextInTheLastMatchingColour) {
  ostrel::GameObject* go = ostrel::Instantiate(*ostrel::ObjectTemplate::Load(std::string(kConsoleCellTemplate)));
  auto* cell = go->GetComponent<ConsoleTableViewCell>();
  ASSERT_NE(cell, nullptr);
  const ostrel::Color first(0.1f, 0.2f, 0.3f, 1.0f), last(0.9f, 0.8f, 0.7f, 1.0f);
  // Two settings for one severity: the second must win for the bubble and both labels.
  cell->_bubbleColorSettings = {{Severity::Warning, first, first}, {Severity::Warning, last, last}};
  cell->Setup(Console::Item::CreateItem(Line("Warning", "Gate", "slow"), "", ostrel::LogType::Warning));
  EXPECT_EQ(cell->_messageLabel->text(), "<b>[Gate]</b> slow");
  EXPECT_EQ(cell->_bubble->color(), last);
  EXPECT_EQ(cell->_stackLabel->color(), last);
  // The same cell is filled again, as the table does when it reuses one. Text without the logger's
  // layout appears whole, and the warning colours must give way to the defaults.
  cell->Setup(Console::Item::CreateItem("plain engine line", "", ostrel::LogType::Log));
  EXPECT_EQ(cell->_messageLabel->text(), "plain engine line");
  EXPECT_EQ(cell->_bubble->color(), cell->_defaultBubbleColor);
  EXPECT_EQ(cell->PreferredHeight(DisplayMode::Small), 60.0f);
  EXPECT_EQ(cell->PreferredHeight(DisplayMode::Big), 100.0f);
  ostrel::Object::DestroyImmediate(go);
}

// The dump of the store's usage record: each value with its type, removed
// keys grey, and no secret's value (the refresh token, the device seed).
TEST(ConsoleContentDumpTest, TheStoreDumpHidesSecrets) {
  ostrel::Engine engine;
  Foundation::Testing::FakeSdk sdk;
  auto parameters = ostrel::ScriptableObject::CreateInstance<Foundation::DebugToolsParameters>();
  // Turns on the usage record that the dump lists its keys from; it goes in with the options
  // before the application is built.
  parameters->trackKeyValueStoreUsage = true;
  Foundation::CoreApplicationOptions options = sdk.Options();
  options.debugToolsParameters = parameters;
  Foundation::BuildCoreApplication(options);
  KeyValueStore::SetInstance(std::make_unique<Foundation::NonPersistentKeyValueStore>());
  KeyValueStore::SetInt("Count", 3);
  KeyValueStore::SetFloat("Volume", 1.5f);
  KeyValueStore::SetString("DisplayMode", "Big");
  KeyValueStore::SetString("RefreshToken", "rt-5f0c2e-secret");
  KeyValueStore::SetString(Utils::UniqueId::_kKey, "seed-9a1b");
  KeyValueStore::SetString("Gone", "x");
  KeyValueStore::Instance()->DeleteKey("Gone");  // the store forgets it, the record keeps it
  // The result isn't needed. The read touches the key after its removal, and the dump must still
  // list it as a string.
  KeyValueStore::GetString("Gone", "");
  const std::string dump = ConsoleContentController::KeyValueStoreDump();
  EXPECT_NE(dump.find("\n[ <b>Count</b> = 3 <i>(int)</i> ]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n[ <b>Volume</b> = 1.5 <i>(float)</i> ]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n[ <b>DisplayMode</b> = Big <i>(string)</i> ]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\n[ <b>RefreshToken</b> = <i>hidden</i> <i>(string)</i> ]"), std::string::npos) << dump;
  // The two spaces are right: the value is empty, and the type name brings a space of its own.
  EXPECT_NE(dump.find("\n<color=#808080FF>[ <b>Gone</b> =  <i>(string)</i> ]</color>"), std::string::npos) << dump;
  // Looks for the bare values anywhere in the text, so a leak fails the test however the entry is
  // formatted.
  EXPECT_EQ(dump.find("rt-5f0c2e-secret"), std::string::npos);
  EXPECT_EQ(dump.find("seed-9a1b"), std::string::npos);
  // The store instance is static, so it is reset here to keep this test's keys out of later ones.
  KeyValueStore::ResetInstance();
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
