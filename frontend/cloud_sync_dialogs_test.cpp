// The cloud sync's dialogs without a window: the conflict texts, the answer,
// the panels' timing and the template's checks.
#include "frontend/cloud_sync_dialogs.h"

#include <gtest/gtest.h>

#include "varn/source_root.h"

#include "foundation/moskplayerprefs.h"
#include "game_ui/interface_scene.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/text/date_time.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "scenario/services.h"

namespace MOSK::VARN {
namespace {

// Each test gets a newly built HUD, installs the sync template into it and then plays the cloud
// save controller's part itself, calling KelvConnectSyncUI or one of its dialogs directly. Time
// moves on only when Seconds ticks the engine, so fades and countdowns can be checked at chosen
// moments. The title buttons, the registered dialogs and the localization table are global state,
// which TearDown clears for the next test.
class FakeTitleButtons : public ITitleButtons {
 public:
  void SetButtonsInteractivity(bool on) override { interactable = on; }
  bool ButtonsInteractable() const override { return interactable; }
  bool interactable = true;
};

class CloudSyncDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A small table of its own keeps the expected words independent of the shipped texts.
    ostrel::ui::Localization::LoadCSV(
        "KEY,English,French\n"
        "CLOUD_LAST_MODIFIED,Last modified,Dernière modification\n"
        "CLOUD_OLDER,older,plus ancienne\n"
        "CLOUD_NEWER,newer,plus récente\n"
        "CLOUD_TOO_MANY_GAMES,Too many games,Trop de parties\n");
    ostrel::ui::Localization::SetLanguage("English");
    ostrel::Scene* scene = ostrel::SceneManager::GetActiveScene();
    ASSERT_NE(scene, nullptr);
    BuildUIScene(*scene);
    hud = UI_Game::Instance();
    ASSERT_NE(hud, nullptr);
    FrontEndServices::SetTitleButtons(&buttons);
  }
  // The buttons are a member of the fixture, so the service has to let go of the pointer before
  // they are destroyed.
  void TearDown() override {
    FrontEndServices::SetTitleButtons(nullptr);
    CloudSave::VarnCloudSaveController::SetDialogs(nullptr);
    ostrel::ui::Localization::Reset();
  }
  // A missing file becomes an empty object, which Install refuses, so a lost template shows up as
  // a failed install and not as a parse error.
  static ostrel::Json Template() {
    const auto text = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/Prefabs/UI/KelvConnectSync.json");
    return ostrel::Json::parse(text.value_or("{}"));
  }
  KelvConnectSyncUI* InstallShipped() { return CloudSyncTemplate::Install(hud, Template()); }
  // Adding 0.5 before the cast rounds to the nearest frame count: 4.5 s gives 90 ticks even if the
  // float quotient falls just below 90.
  void Seconds(float s) { engine.TickFrames(static_cast<int>(s / 0.05f + 0.5f), 0.05f); }

  // Declared before the engine and so destroyed after it, which keeps the temporary preferences in
  // place while the engine shuts down.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::Engine engine;
  UI_Game* hud = nullptr;
  FakeTitleButtons buttons;
};

// 5 March 2024, 14:07:09.
constexpr int64_t kMarch = 638'452'444'290'000'000;
// A day has 864,000,000,000 ticks of 100 ns, so this is 4 April 2024 at the same time of day.
constexpr int64_t kApril = kMarch + 864'000'000'000LL * 30;

TEST_F(CloudSyncDialogsTest, TheConflictNamesTheNewerSideInBoldWithTheDateOfTheLanguagesCulture) {
  ASSERT_NE(InstallShipped(), nullptr);
  UISaveSlotConflict* dialog = KelvConnectSyncUI::Current()->SaveSlotConflictDialog.get();
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char* name;
    const char* language;  // the preference; empty: unset
    int64_t local, remote;
    const char* localWord;
    const char* remoteWord;
    const char* month;  // of the local time, in that culture
  } cases[] = {
      {"local newer", "en", kApril, kMarch, "newer", "older", "April"},
      {"cloud newer", "en", kMarch, kApril, "older", "newer", "March"},
      {"equal times: the local side is the newer", "en", kMarch, kMarch, "newer", "older", "March"},
      {"no preference: English", "", kMarch, kApril, "older", "newer", "March"},
      {"French dates", "fr", kMarch, kApril, "older", "newer", "mars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preference changes only the culture of the dates. The words come from the localization
    // language, which stays English, so the French case expects "older" and "newer" beside "mars".
    if (*c.language != 0)
      Common::MOSKPlayerPrefs::SetString("PREF_LANGUAGE", c.language);
    else
      Common::MOSKPlayerPrefs::DeleteKey("PREF_LANGUAGE");
    dialog->Reset();
    dialog->FillConflictUI(3, "Wayfarers", c.local, c.remote);
    EXPECT_EQ(dialog->LabelSlotIndex->text(), "3");
    EXPECT_EQ(dialog->LabelPartyName->text(), "Wayfarers");
    const std::string local = dialog->LabelLocalLastModified->text();
    const std::string remote = dialog->LabelRemoteLastModified->text();
    // With a start position of 0, rfind tries only the beginning of the text, so a result of 0
    // means that the text starts with this prefix.
    EXPECT_EQ(local.rfind(std::string("Last modified - [b]") + c.localWord + "[/b]\n", 0), 0u) << local;
    EXPECT_EQ(remote.rfind(std::string("Last modified - [b]") + c.remoteWord + "[/b]\n", 0), 0u) << remote;
    EXPECT_NE(local.find(c.month), std::string::npos) << local;
    EXPECT_NE(local.find("2024"), std::string::npos) << local;
    // The hour is left out because cultures print 14:07:09 with a 12 or a 24 hour clock; "07:09"
    // occurs in both.
    EXPECT_NE(local.find("07:09"), std::string::npos) << local;  // the full pattern has the seconds
  }
  dialog->Reset();
  // Reset puts placeholders in the labels, so nothing of the last question remains to be read.
  EXPECT_EQ(dialog->LabelSlotIndex->text(), "-1");
  EXPECT_EQ(dialog->LabelLocalLastModified->text(), "9999999999999999999");
}

TEST_F(CloudSyncDialogsTest, OnlyTheFirstAnswerCountsUntilTheSyncTakesIt) {
  KelvConnectSyncUI* ui = InstallShipped();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(CloudSave::VarnCloudSaveController::Dialogs(), ui);
  ui->ShowConflict(0, "P", kApril, kMarch);
  EXPECT_TRUE(ui->IsConflictVisible());
  // No answer is an empty optional, not false, because false is a real answer: download to the
  // device.
  EXPECT_FALSE(ui->TakeConflictChoice().has_value());
  UISaveSlotConflict* dialog = ui->SaveSlotConflictDialog.get();
  dialog->OnDownloadToDevice();
  dialog->OnUploadToKelvConnect();  // too late
  EXPECT_EQ(ui->TakeConflictChoice(), std::optional<bool>(false));
  EXPECT_FALSE(ui->TakeConflictChoice().has_value());  // taken
  // Taking the answer opens the question again, so this press counts although the dialog was not
  // shown anew.
  dialog->OnUploadToKelvConnect();
  EXPECT_EQ(ui->TakeConflictChoice(), std::optional<bool>(true));
  ui->HideConflict();
  // Longer than the 0.35 s fade, after which the dialog no longer counts as visible.
  Seconds(0.5f);
  EXPECT_FALSE(ui->IsConflictVisible());
}

TEST_F(CloudSyncDialogsTest, TheSyncingPanelLocksTheTitleButtonsAndTheFailedPanelLeavesAfterFiveSeconds) {
  KelvConnectSyncUI* ui = InstallShipped();
  ASSERT_NE(ui, nullptr);
  ostrel::GameObject* syncing = hud->PanelKelvConnectSyncing.get();
  ostrel::GameObject* failed = hud->PanelKelvConnectSyncFailed.get();
  ui->ShowSyncingPanel();
  EXPECT_TRUE(syncing->activeSelf());
  EXPECT_TRUE(ui->IsSyncingPanelShown());
  EXPECT_FALSE(buttons.interactable);
  // The flag and the title buttons change in this call, while the panel object stays active until
  // its fade has ended. That is why activeSelf is checked only after a wait.
  ui->HideSyncingPanel();
  EXPECT_FALSE(ui->IsSyncingPanelShown());  // at once: the controller checks it every frame
  EXPECT_TRUE(buttons.interactable);
  Seconds(0.5f);
  EXPECT_FALSE(syncing->activeSelf());

  ui->ShowSyncFailedPanel();
  Seconds(4.5f);
  EXPECT_TRUE(failed->activeSelf());
  // The first countdown would end at 5 s. The check 9 s after the first call passes only if this
  // call started the countdown afresh.
  ui->ShowSyncFailedPanel();  // a second failure shows it for 5 s again
  Seconds(4.5f);
  EXPECT_TRUE(failed->activeSelf());
  // This is 5.5 s after the second call, enough for the 5 s of display and a 0.35 s fade after
  // them.
  Seconds(1.0f);
  EXPECT_FALSE(failed->activeSelf());

  ui->ShowUnableToSync("CLOUD_TOO_MANY_GAMES");
  EXPECT_TRUE(ui->UnableToSyncDialog->IsVisible());
  EXPECT_EQ(ui->UnableToSyncDialog->LabelReason->text(), "Too many games");
}

// A template that does not read builds nothing and registers nothing.
TEST_F(CloudSyncDialogsTest, ABadTemplateIsRefusedWhole) {
  // Starts from a label with just a name and a kind; the fields of extra are added or replace
  // these, so a case states only what is wrong with it.
  auto label = [](ostrel::Json extra) {
    ostrel::Json e = {{"name", "L"}, {"kind", "label"}};
    for (auto& [k, v] : extra.items()) e[k] = v;
    return e;
  };
  // Nine groups around one label make ten levels, beyond the limit of 8.
  ostrel::Json deep = label({});
  for (int i = 0; i < 9; ++i) deep = ostrel::Json{{"name", "G"}, {"kind", "group"}, {"children", {deep}}};
  // One child more than the 64 an element may have.
  ostrel::Json many = ostrel::Json::array();
  for (int i = 0; i < 65; ++i) many.push_back(label({}));
  struct Case {
    const char* name;
    std::string root;  // the template root that gets replaced
    ostrel::Json children;
    const char* logged;
  } cases[] = {
      {"unknown kind", "UnableToSyncDialog", {label({{"kind", "slider"}})}, "unknown kind"},
      {"too deep", "SaveSlotConflictDialog", {deep}, "nested"},
      {"too many children", "KelvConnectNoConnection", many, "64"},
      {"no size", "PanelKelvConnectSyncing", {label({{"size", {0, 10}}})}, "size"},
      {"huge font", "PanelKelvConnectSyncFailed", {label({{"fontSize", 400}})}, "fontSize"},
      {"colour beyond 1", "UnableToSyncDialog", {label({{"color", {2, 0, 0}}})}, "color"},
      {"no name", "UnableToSyncDialog", {ostrel::Json{{"kind", "label"}}}, "no name"},
      {"children not a list", "UnableToSyncDialog", {label({{"children", 3}})}, "children"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only one root of the shipped template is spoilt, so the refusal must come from that element.
    ostrel::Json layout = Template();
    layout[c.root]["children"] = c.children;
    ostrel::LogCapture log;
    EXPECT_EQ(CloudSyncTemplate::Install(hud, layout), nullptr);
    EXPECT_TRUE(log.Contains(ostrel::LogType::Error, c.logged));
    // These two are checked whichever root was bad: a panel built before the error was found would
    // be left here, and would also spoil the following cases, which share the HUD.
    EXPECT_EQ(hud->PanelKelvConnectSyncing->transform()->childCount(), 0);
    EXPECT_EQ(hud->SaveSlotConflictDialog->transform()->childCount(), 0);
    EXPECT_EQ(CloudSave::VarnCloudSaveController::Dialogs(), nullptr);
  }
  ostrel::Json layout = Template();
  // A root that is absent altogether is refused too, and the log names it.
  layout.erase("KelvConnectNoConnection");
  ostrel::LogCapture log;
  EXPECT_EQ(CloudSyncTemplate::Install(hud, layout), nullptr);
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "KelvConnectNoConnection"));
  // The shipped one still installs afterwards.
  EXPECT_NE(InstallShipped(), nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
