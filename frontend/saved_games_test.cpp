/*
 * Drives the saved-games page and the wizard's load coroutine against real save files on disk,
 * using simulated clicks and frames. Each fixture test writes slot files, shows the page or starts
 * a load, lets time run, and then checks widgets, files or the recorded selection results. The
 * catalogue supplies the campaign, heroes and products that the save records refer to. The cloud
 * tests add an online fixture whose deletes can be held back, which makes the order of cloud and
 * local work observable. Time matters throughout: clicks on a slot share one static debounce
 * clock, so most steps run the panel forward before the next click.
 */
#include "frontend/saved_game_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_testing.h"
#include "platform/engine/core/log_capture.h"
#include "frontend/game_setup_controller.h"
#include "frontend/menu_transitioner.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/text/date_time.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/tweens.h"
#include "frontend/start_up_menu_controller.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {
namespace {

using testing::PanelFixture;

// A catalogue of one campaign, two heroes and six products (none owned at first).
struct Catalogue {
  // Product 1 carries both heroes, 901 and 902, the same ids that Record() puts in a save. The
  // references in the database are built from raw pointers, while the vectors and members below
  // keep a shared pointer to each model for the whole test.
  Catalogue() {
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    campaign = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
    campaign->_id = 90;
    campaign->TitleKey = "CAMPAIGN_MINI";
    db->Campaigns.push_back(ContentRef<CampaignModel>(campaign.get()));
    for (int id = 1; id <= 6; ++id) {
      auto product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
      product->_id = id;
      product->NameKey = "PRODUCT_" + std::to_string(id);
      product->SetName("Product" + std::to_string(id));
      db->Products.push_back(ContentRef<ProductModel>(product.get()));
      products.push_back(product);
    }
    for (int id : {901, 902}) {
      auto hero = ostrel::ScriptableObject::CreateInstance<HeroModel>();
      hero->_id = id;
      products[0]->Heroes.push_back(ContentRef<HeroModel>(hero.get()));
      heroes.push_back(hero);
    }
    UserCollectionManager::Initialize(db.get());
  }
  // The manager was given a raw pointer to db, so it is reset here, in the destructor body, which
  // runs before the members are destroyed.
  ~Catalogue() { UserCollectionManager::Initialize(nullptr); }
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<CampaignModel> campaign;
  std::vector<std::shared_ptr<HeroModel>> heroes;
  std::vector<std::shared_ptr<ProductModel>> products;
};

// A readable save for campaign 90 with one completed adventure and difficulty 1, which the page
// shows as chapter 2 and UI_DIFFICULTY_HARD. SlotGUID is not set here; a test that needs two
// records to belong to one slot copies it across.
SerializedGame Record(const std::string& party, Scene scene = Scene::MapRoom) {
  SerializedGame g;
  g.PartyName = party;
  g.CampaignId = 90;
  g.CampaignDifficulty = 1;
  g.CurrentScene = scene;
  g.HeroInfo.emplace_back(901);
  g.HeroInfo.emplace_back(902);
  g.CompletedAdventureIds = {90};
  g.Timestamp = ostrel::DateTime::Create(2026, 3, 4, 17, 5)->Ticks();
  return g;
}

// The text is written as given, so a test can store broken JSON as easily as a real save. A failed
// ASSERT leaves this helper and marks the test as failed, but the calling test body carries on.
void WriteSlot(int index, bool backup, const std::string& text) {
  std::filesystem::create_directories(SaveLoadUtility::GetSlotIndexDir(index));
  ASSERT_TRUE(ostrel::File::WriteAllText(SaveLoadUtility::GetFilePath(index, backup), text));
}

// A file that cannot be read gives "(missing)", so a comparison with real save text fails with a
// readable message.
std::string ReadFile(const std::string& path) { return ostrel::File::ReadAllText(path).value_or("(missing)"); }

class SavedGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The click time is static and outlives a test. Put far in the past, it keeps the first click
    // here from being swallowed by the debounce of a previous test.
    SaveSlot::s_timeLastClicked = -1000.0f;
    page = f.panel.savedGames;
    // The wizard normally listens to the page's result and loads the chosen slot. It is detached
    // first, so a result just lands in the list below.
    f.panel.wizard->UnregisterSelectionPages();
    page->SelectionResult.Add([this](bool proceeded, int index, bool isNew, bool backup, bool) {
      // The string reads proceeded, slot index, new mode, load backup: "1 0 0 0" means slot 0 was
      // chosen in resume mode from its main save. The fifth argument, automatic selection, is not
      // recorded.
      results.push_back(std::to_string(proceeded) + " " + std::to_string(index) + " " + std::to_string(isNew) + " " +
                        std::to_string(backup));
    });
  }
  void ShowPage() {
    f.panel.wizard->gameObject()->SetActive(true);
    page->IsNew = false;
    page->Show();
    // The page fades in through a coroutine; the input blocker going away marks the point from
    // which the tests may click.
    ASSERT_TRUE(f.RunUntil([&] { return !f.ui->inputBlocker; }, 400));
  }
  // Looks up by SlotIndex because the position in the list differs from it: with slots 0, 1, 2, 4
  // and 12 listed, slot 12 is at position 4. Null means the slot has no view, which the delete
  // test relies on.
  SaveSlot* Slot(int index) {
    for (auto& s : page->SaveSlots)
      if (s && s->SlotIndex == index) return s.get();
    return nullptr;
  }
  void Select(int index) {
    f.Click(Slot(index)->SpriteBorder->gameObject());
    // 0.4 s is longer than the 0.35 s kClickDebounce, so the next click counts, and it gives the
    // tabs time to finish sliding and become enabled.
    f.RunFor(0.4f);
  }
  // Declared before the panel, so the catalogue exists when the panel is built and is destroyed
  // after it.
  Catalogue catalogue;
  PanelFixture f;
  SavedGameController* page = nullptr;
  std::vector<std::string> results;
};

TEST_F(SavedGamesTest, WhatEachSlotShows) {
  const std::string good = WriteSavedGame(Record("Wayfarers"));
  WriteSlot(0, false, good);  // valid A and B
  WriteSlot(0, true, good);
  WriteSlot(1, false, "{not json");  // invalid A, valid B
  WriteSlot(1, true, WriteSavedGame(Record("Backup party")));
  WriteSlot(2, false, "[]");  // neither valid
  WriteSlot(2, true, "garbage");
  WriteSlot(3, true, good);  // B only: not listed
  WriteSlot(4, false, good);  // valid A, corrupt B: no restart offered
  WriteSlot(4, true, "{");
  WriteSlot(12, false, good);  // beyond the ten a new campaign may use
  ShowPage();
  std::vector<int> listed;
  for (auto& s : page->SaveSlots) listed.push_back(s->SlotIndex);
  // A slot is listed when its main file exists, readable or not: 1 and 2 appear, 3 does not. The
  // order is numeric; sorted as text, 12 would come before 2.
  EXPECT_EQ(listed, (std::vector<int>{0, 1, 2, 4, 12}));

  struct Case {
    int index;
    bool empty, backupShown, resetOffered, clickable;
    std::string party;
  } cases[] = {
      {0, false, false, true, true, "Wayfarers"},
      {1, false, true, true, true, "Backup party"},
      {2, true, false, false, false, ""},
      {4, false, false, false, true, "Wayfarers"},
      {12, false, false, false, true, "Wayfarers"},
  };
  // A restart is offered where the backup reads, whichever save is displayed: slots 0 and 1, but
  // not 4, whose backup is corrupt, or 12, which has none. A slot can be clicked as long as one of
  // its two files reads.
  for (const Case& c : cases) {
    SaveSlot* s = Slot(c.index);
    ASSERT_NE(s, nullptr) << c.index;
    EXPECT_EQ(s->IsEmpty(), c.empty) << c.index;
    EXPECT_EQ(s->DisplayBackup, c.backupShown) << c.index;
    EXPECT_EQ(s->ButtonResetTab->gameObject()->activeSelf(), c.resetOffered) << c.index;
    EXPECT_EQ(s->SlotButton->isEnabled(), c.clickable) << c.index;
    EXPECT_EQ(s->gameObject()->name(), "Slot_" + std::to_string(c.index));
    auto* drag = s->SpriteBorder->gameObject()->GetComponent<ostrel::ui::UIDragScrollView>();
    ASSERT_NE(drag, nullptr) << c.index;  // the list scrolls from any slot
    EXPECT_EQ(drag->scrollView.get(), page->SlotList->GetComponent<ostrel::ui::UIScrollView>()) << c.index;
    if (!c.empty) {
      EXPECT_EQ(s->LabelPartyName->text(), c.party) << c.index;
    }
  }
  // The backup's resume tab is drawn in its own colour and stays disabled when selected.
  SaveSlot* backup = Slot(1);
  // These numbers repeat kBackupResumeColour by value, so a change to the constant has to be made
  // here too.
  EXPECT_EQ(backup->ButtonResumeTab->disabledColor, ostrel::Color(0.375f, 0.34375f, 0.3046875f, 1.0f));
  EXPECT_NE(Slot(0)->ButtonResumeTab->disabledColor, backup->ButtonResumeTab->disabledColor);
  Select(1);
  EXPECT_FALSE(backup->ButtonResumeTab->isEnabled());
  EXPECT_TRUE(backup->ButtonResetTab->isEnabled());  // enabled when its slide ends
  EXPECT_TRUE(backup->ButtonDeleteTab->isEnabled());
  // Labels of a valid slot.
  EXPECT_EQ(Slot(0)->LabelCampaignName->text(), "CAMPAIGN_MINI - UI_CHAPTER_ABBREVIATED2");
  EXPECT_EQ(Slot(0)->LabelDifficulty->text(), "UI_DIFFICULTY_HARD");
  EXPECT_EQ(Slot(0)->LabelSavedTime->text(), "03/04/2026 17:05");
}

TEST(SaveSlotLabelsTest, DatesDifficultiesAndCampaigns) {
  const int64_t ticks = ostrel::DateTime::Create(2026, 3, 4, 17, 5)->Ticks();
  // The same 4 March is written month first for "en" and day first for "fr". Tick counts outside
  // the valid range, below zero or one past the maximum, give "--" instead of a date.
  EXPECT_EQ(SaveSlot::FormatSavedTime(ticks, "en"), "03/04/2026 17:05");
  EXPECT_EQ(SaveSlot::FormatSavedTime(ticks, "fr"), "04/03/2026 17:05");
  EXPECT_EQ(SaveSlot::FormatSavedTime(-5, "en"), "--");
  EXPECT_EQ(SaveSlot::FormatSavedTime(ostrel::DateTime::kMaxTicks + 1, "fr"), "--");
  EXPECT_EQ(SaveSlot::DifficultyKey(0), "UI_DIFFICULTY_NORMAL");
  EXPECT_EQ(SaveSlot::DifficultyKey(2), "UI_DIFFICULTY_ADVENTURE");
  // A difficulty outside the known range falls back to the same key as 0.
  EXPECT_EQ(SaveSlot::DifficultyKey(-7), "UI_DIFFICULTY_NORMAL");
  SerializedGame unknown;
  unknown.CampaignId = 4242;
  EXPECT_EQ(SaveSlot::CampaignLabel(unknown, "kept"), "kept");  // no catalogue, or no such campaign
}

TEST_F(SavedGamesTest, ResumeClicksAreDebouncedAndProductsChecked) {
  const std::string good = WriteSavedGame(Record("Wayfarers"));
  WriteSlot(0, false, good);
  ShowPage();
  Select(0);
  ostrel::GameObject* resume = Slot(0)->ButtonResumeTab->gameObject();
  ASSERT_TRUE(Slot(0)->ButtonResumeTab->isEnabled());
  // Clicks 0.2 s apart: one result.
  for (int i = 0; i < 3; ++i) {
    // The third click comes about 0.4 s after the first, beyond the 0.35 s debounce, yet one
    // result is expected. An ignored click therefore has to restart the wait as well.
    f.Click(resume);
    f.RunFor(0.16f);
  }
  EXPECT_EQ(results, (std::vector<std::string>{"1 0 0 0"}));

  // Five products of the save are not owned: four names and the "more" line; no result.
  ostrel::ui::Localization::Set("UI_MISSING_PRODUCTS_MORE_FORMAT", "and {0} more");
  Slot(0)->Model->ProductIds = {1, 2, 3, 4, 5, 77};  // 77 is no product of the catalogue
  results.clear();
  // The last click of the loop was too recent; without this wait the next one would be debounced
  // and no dialog would open.
  f.RunFor(0.4f);
  f.Click(resume);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(page->MissingProductDialog->activeSelf());
  // Products 1 to 5 are missing and kMaxNamedProducts is 4, so 5 - 4 = 1 is left for the last
  // line. Id 77 is neither named nor counted.
  EXPECT_EQ(page->LabelAllMissingProducts->text(), "PRODUCT_1\nPRODUCT_2\nPRODUCT_3\nPRODUCT_4\nand 1 more");
  f.RunFor(0.4f);
  f.Click(f.Find("Wizard/SavedGames/DialogMissingProducts/ButtonOk"));
  EXPECT_FALSE(page->MissingProductDialog->activeSelf());

  // Owned products the save does not record: the added-products dialog, whose Continue resumes.
  Slot(0)->Model->ProductIds = {};
  // Index 5 is the product with id 6. With the save's list emptied nothing is missing any more, so
  // the check moves on to owned products that the save does not record.
  UserCollectionManager::AddToUserCollection(catalogue.products[5].get());
  f.RunFor(0.4f);
  f.Click(resume);
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(page->AddingProductDialog->gameObject()->activeSelf());
  // Here the name is followed by a newline, unlike the last line of the missing-products text.
  EXPECT_EQ(page->LabelAddedProducts->text(), "PRODUCT_6\n");
  f.RunFor(0.4f);
  f.Click(f.Find("Wizard/SavedGames/DialogAddedProducts/ButtonContinue"));
  EXPECT_EQ(results, (std::vector<std::string>{"1 0 0 0"}));
  // The result is sent on the click itself, while the dialog still needs time to fade before it is
  // deactivated.
  f.RunFor(0.5f);
  EXPECT_FALSE(page->AddingProductDialog->gameObject()->activeSelf());
}

// Runs the same deletion twice on one page, first with the cloud unreachable and then reachable.
// Offline, the local folder goes without any cloud call; online, it must outlive the cloud's
// deletes, so that order is checked while they are held.
TEST_F(SavedGamesTest, DeletingOnlineAndOfflineAndTwice) {
  testing::OnlineFixture online(f);
  const SerializedGame record = Record("Wayfarers");
  const std::string good = WriteSavedGame(record);
  const std::string dir = SaveLoadUtility::GetSlotIndexDir(0);
  for (bool isOnline : {false, true}) {
    SCOPED_TRACE(isOnline ? "online" : "offline");
    online.cloud.reachable = isOnline;  // signed in either way
    WriteSlot(0, false, good);
    WriteSlot(0, true, good);
    size_t cloudFiles = 0;
    if (isOnline) {
      // The slot has a cloud copy, and the cloud's deletes wait for the test.
      online.controller->SyncLocalAndCloud();
      ASSERT_TRUE(online.Pump([&] { return !online.controller->IsSyncing() && online.controller->IsSlotSynced(0); }));
      // Cloud keys start with the slot's GUID and a slash. The main save and backup written above
      // should give two objects, and the delete of each is held by its own entry.
      for (const auto& [key, bytes] : online.cloud.objects)
        if (key.rfind(record.SlotGUID + "/", 0) == 0) {
          online.cloud.held.insert("delete " + key);
          ++cloudFiles;
        }
      ASSERT_EQ(cloudFiles, 2u);
    }
    // Drops the calls made by the sync, so the count further down covers the deletion alone.
    online.cloud.calls.clear();
    ShowPage();
    Select(0);
    testing::TakeTrace();
    f.Click(Slot(0)->ButtonDeleteTab->gameObject());
    f.RunFor(0.4f);
    ostrel::GameObject* confirm = f.Find("Wizard/SavedGames/DialogDelete/ButtonConfirm");
    ASSERT_TRUE(confirm->activeInHierarchy());
    // Both confirmations are called directly with no frame in between, so the second arrives while
    // the first deletion is still under way.
    page->OnDeleteConfirmed();
    page->OnDeleteConfirmed();  // a second confirmation deletes nothing more
    EXPECT_EQ(Slot(0), nullptr);  // the view goes at once
    EXPECT_EQ(std::filesystem::exists(dir), isOnline);  // online: after the cloud
    if (isOnline) {
      // Waits until a delete has really reached the cloud and is stuck there. The ten frames after
      // it then show that the folder stays because of that delete, not because nothing has started
      // yet.
      ASSERT_TRUE(online.Pump([&] { return online.cloud.HeldCount() > 0; }, 2.0));
      f.Frames(10);
      EXPECT_TRUE(std::filesystem::exists(dir)) << "the local slot waits for the cloud's delete";
      // The hold list is emptied before the waiting calls are released, so a delete issued
      // afterwards is not held again.
      online.cloud.held.clear();
      online.cloud.ReleaseHeld();
    }
    ASSERT_TRUE(f.RunUntil([&] { return !std::filesystem::exists(dir); }, 200));
    // Each cloud file is deleted once, and the slot's GUID is recorded as deleted.
    EXPECT_EQ(online.CloudCalls("delete", record.SlotGUID), cloudFiles);
    for (const auto& [key, bytes] : online.cloud.objects) EXPECT_NE(key.rfind(record.SlotGUID, 0), 0u) << key;
    if (isOnline) {
      ASSERT_EQ(online.cloud.objects.count("DeletedGUIDs"), 1u);
      EXPECT_NE(online.cloud.objects["DeletedGUIDs"].find(record.SlotGUID), std::string::npos);
    }
    EXPECT_EQ(page->_slotToDelete.get(), nullptr);
    f.RunFor(0.5f);
    EXPECT_FALSE(f.Find("Wizard/SavedGames/DialogDelete")->activeSelf());
    // Closes the page so that the second pass can show it afresh with the rewritten slot.
    page->Hide();
  }
}

// Without the start scene's cloud save the page runs offline: nothing shows as
// synced, a delete removes the local slot, and the missing controller is logged once.
TEST_F(SavedGamesTest, WithoutACloudSaveThePageRunsOfflineAndSaysSoOnce) {
  // Capturing starts before the page is shown, because reading the slots' sync state can already
  // log the message.
  ostrel::LogCapture log;
  const std::string good = WriteSavedGame(Record("Wayfarers"));
  WriteSlot(0, false, good);
  WriteSlot(1, false, good);
  ShowPage();
  for (int index : {0, 1}) EXPECT_FALSE(Slot(index)->KelvConnectSynced->activeSelf()) << index;
  Select(0);
  f.Click(Slot(0)->ButtonDeleteTab->gameObject());
  f.RunFor(0.4f);
  page->OnDeleteConfirmed();
  f.Frames(2);
  EXPECT_FALSE(std::filesystem::exists(SaveLoadUtility::GetSlotIndexDir(0)));
  EXPECT_TRUE(std::filesystem::exists(SaveLoadUtility::GetSlotIndexDir(1)));
  size_t said = 0;
  // Each comparison adds 0 or 1. Two slots are shown and one is deleted, yet the total must stay
  // at one.
  for (const auto& e : log.entries()) said += e.message.find("No cloud save controller") != std::string::npos;
  EXPECT_EQ(said, 1u);
}

TEST_F(SavedGamesTest, ASyncedSlotCopiesItsCloudIdentity) {
  testing::OnlineFixture online(f);
  SerializedGame g = Record("Synced");
  WriteSlot(0, false, WriteSavedGame(Record("Local")));
  WriteSlot(1, false, WriteSavedGame(g));
  // Only slot 1 reaches the cloud: its own sync, as after a save.
  bool synced = false;
  // The lambda captures nothing and takes what it needs as parameters. Parameters are kept in the
  // coroutine's frame, whereas captures would live in the temporary lambda, which is gone once
  // this statement ends and the coroutine may still be suspended. The flag it points to stays
  // alive because the test waits for it below.
  online.controller->StartCoroutine([](CloudSave::VarnCloudSaveController* c, std::string guid, bool* done) -> ostrel::Routine {
    co_await c->CoroutineSyncCloudSlot(1, guid);
    *done = true;
  }(online.controller, g.SlotGUID, &synced));
  ASSERT_TRUE(online.Pump([&] { return synced; }));
  ASSERT_TRUE(online.controller->IsSlotSynced(1));
  ASSERT_FALSE(online.controller->IsSlotSynced(0));
  ShowPage();
  EXPECT_TRUE(Slot(1)->KelvConnectSynced->activeSelf());
  EXPECT_FALSE(Slot(0)->KelvConnectSynced->activeSelf());
  // Starts from an empty clipboard, so any text found later was put there by the copy action.
  ostrel::Application::SetSystemCopyBuffer("");
  Slot(0)->OnCopyGUIDClicked();  // not synced: nothing
  EXPECT_EQ(ostrel::Application::systemCopyBuffer(), "");
  // Clicking the sync mark opens the assistance panel, which holds the copy button used next.
  f.Click(Slot(1)->KelvConnectSynced.get());
  EXPECT_TRUE(Slot(1)->IsAssistanceOpen());
  f.Click(f.Find("Wizard/SavedGames/SlotList/Slots/Slot_1/SaveInformation/KelvConnectAssistance/ButtonCopyGUID"));
  // The copied text is "VARN:", the cloud identity, a slash and the slot's GUID. The next line
  // spells the identity out, fixing the exact format as well as its parts.
  EXPECT_EQ(ostrel::Application::systemCopyBuffer(), "VARN:" + online.cloud.IdentityId() + "/" + g.SlotGUID);
  EXPECT_EQ(ostrel::Application::systemCopyBuffer(), "VARN:eu-west-1:id/" + g.SlotGUID);
  EXPECT_TRUE(Slot(1)->LabelGUIDCopied->activeSelf());
}

// Loading: the restore and the failures, without a scene loader behind the page.
class LoadSavedGameTest : public SavedGamesTest {
 protected:
  // Searches the trace lines gathered since Load() last emptied it, so a match belongs to the
  // latest load. Call it once per load, since it takes the lines as well.
  bool ShowsUnreadable() {
    for (const auto& line : testing::TakeTrace())
      if (line.find(GameSetupController::kErrorSaveUnreadable) != std::string::npos) return true;
    return false;
  }
  // Starts the wizard's load coroutine directly, without the page and its product checks. Two
  // seconds leave time for a failed load to fade back to the title.
  void Load(int index, bool backup) {
    testing::TakeTrace();
    f.panel.wizard->gameObject()->SetActive(true);
    f.panel.wizard->StartCoroutine(f.panel.wizard->CoroutineLoadSavedGame(index, backup));
    f.RunFor(2.0f);
  }
};

TEST_F(LoadSavedGameTest, ARestoreMakesAEqualToBAndACorruptBackupIsRefused) {
  SerializedGame a = Record("Round 3");
  SerializedGame b = Record("Round 2");
  // Both files belong to one slot and so share a GUID, but their party names differ. They can
  // become equal only if the load copies one over the other.
  b.SlotGUID = a.SlotGUID;
  WriteSlot(0, false, WriteSavedGame(a));
  WriteSlot(0, true, WriteSavedGame(b));
  Load(0, true);
  EXPECT_EQ(ReadFile(SaveLoadUtility::GetFilePath(0, false)), ReadFile(SaveLoadUtility::GetFilePath(0, true)));

  // The backup is cut off in the middle of its JSON. The load has to find that out before it
  // touches the main save, which must keep its exact text.
  const std::string kept = WriteSavedGame(Record("Round 3"));
  WriteSlot(1, false, kept);
  WriteSlot(1, true, "{\"PartyName\": ");
  Load(1, true);
  EXPECT_EQ(ReadFile(SaveLoadUtility::GetFilePath(1, false)), kept);
  EXPECT_TRUE(ShowsUnreadable());
  EXPECT_TRUE(f.panel.menu->gameObject()->activeSelf());
  // The fade must have been undone too, or the menu would be active behind a black screen.
  EXPECT_LT(f.panel.transitioner->BlackFadeAlpha(), 0.01f);
}

TEST_F(LoadSavedGameTest, AnUnknownSceneOrAnUnreadableFileEndsOnTheTitleWithTheMessage) {
  // This save parses well, but a cutscene is not a scene that can be resumed. It must end like the
  // unparsable slot 1: same message, title menu active, wizard closed and current scene still the
  // title.
  const std::string cutscene = WriteSavedGame(Record("Odd", Scene::Cutscene));
  WriteSlot(0, false, cutscene);
  WriteSlot(1, false, "{ nope");
  for (int index : {0, 1}) {
    Load(index, false);
    EXPECT_TRUE(ShowsUnreadable()) << index;
    EXPECT_TRUE(f.panel.menu->gameObject()->activeSelf()) << index;
    EXPECT_FALSE(f.panel.wizard->gameObject()->activeSelf()) << index;
    EXPECT_LT(f.panel.transitioner->BlackFadeAlpha(), 0.01f) << index;
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen) << index;
  }
  EXPECT_EQ(ReadFile(SaveLoadUtility::GetFilePath(0, false)), cutscene);  // untouched
}

}  // namespace
}  // namespace MOSK::VARN
