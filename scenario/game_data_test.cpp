#include "scenario/game_data.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/content_loader.h"
#include "content/user_collection.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs.h"
#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

namespace fs = std::filesystem;
using ostrel::LogCapture;
using ostrel::LogType;
using UCM = UserCollectionManager;
using S = SaveLoadUtility;

// Binary mode keeps the bytes as they are, so lengths can be compared with LogLength. A file that
// cannot be opened reads as an empty string, so comparing with "" does not prove that the file
// exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class GameDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GameFsmVariables::LoadAuthoredGlobals(); }

  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // picked.
    char tmpl[] = "/tmp/varn-session-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ostrel::Application::SetPersistentDataPath(dir);
    ostrel::PlayerPrefs::SetFile(dir + "/prefs.json");
    // The data path is shared by the whole process, so TearDown has to put the old one back for
    // later tests.
    previousData = ostrel::Application::dataPath();
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/scenario/testdata/session");
    content = ContentSet::Load("content");
    // Binding looks up hero ids in the catalogue, so it has to be filled before a test binds a
    // record.
    content->MakeCurrent();
    UCM::Initialize(content->database());
    UCM::LoadUserCollection();
      LevelLoaderScenes::SetCurrent(Scene::Rest);

    uiObject = ostrel::GameObject::Create("UI_Game");
    ui = uiObject->AddComponent<testing::FakeUIGame>();
    services = std::make_unique<testing::ScopedServices>(ui, &audio, &cloud);
    // Lets the fake report whether the log was closed when the sync began. The lambda reads data
    // when called, so it may be set before data is assigned below.
    cloud.logClosed = [this] { return !data->MessageCache->IsStreamOpen(); };
    // Off by default, so a save ends without waiting for frames; the tests that need the cloud
    // turn it on.
    cloud.canSync = false;

    auto* go = ostrel::GameObject::Create("GameData");
    data = go->AddComponent<GameData>();
    // Adding the component must already have registered it, since the static Initialize in Bind
    // binds to the registered instance.
    ASSERT_EQ(GameData::Instance(), data);
    data->SetCurrentSaveIndex(0);
  }

  void TearDown() override {
    // The session goes first, while the services and content it was started with still exist.
    // TearDown also runs after a failed SetUp, when data may still be null.
    if (data) ostrel::Object::DestroyImmediate(data->gameObject());
    ostrel::Object::DestroyImmediate(uiObject);
    services.reset();
      LevelLoaderScenes::ResetState();
    UCM::Clear();
    content.reset();
    ostrel::Application::SetDataPath(previousData);
    ostrel::Application::SetPersistentDataPath("");
    ostrel::PlayerPrefs::SetFile("");
    fs::remove_all(dir);
  }

  // A two-hero campaign bound to the session.
  std::shared_ptr<SerializedGame> Bind() {
    // The session shares this very record, so tests may edit the returned pointer and see the
    // change through GameData, or the other way round.
    auto record = std::make_shared<SerializedGame>();
    record->CampaignId = 1;
    record->CurrentAdventureId = 3;
    record->HeroInfo = {SerializedHero(1), SerializedHero(2)};
    GameData::Initialize(record);
    return record;
  }

  // Runs a save routine until it ends (or the frame budget runs out); the frames it took.
  int RunSave(bool backup, int maxFrames = 50) {
    // The routine runs up to its first wait inside StartCoroutine, so a save that does not wait
    // takes 0 frames. The limit keeps a stuck routine from hanging the test.
    ostrel::Coroutine c = data->StartCoroutine(data->CoroutineSave(true, backup));
    int frames = 0;
    while (!c.isDone() && frames < maxFrames) {
      engine.Tick(0.02f);
      ++frames;
    }
    return frames;
  }

  ItemModel* Item(const char* name) { return content->Find<ItemModel>(name); }

  // Declared first and therefore destroyed last, after the other members of the fixture.
  ostrel::Engine engine;
  LogCapture log;
  std::string dir;
  std::string previousData;
  std::shared_ptr<ContentSet> content;
  ostrel::GameObject* uiObject = nullptr;
  testing::FakeUIGame* ui = nullptr;
  testing::FakeAudio audio;
  testing::FakeCloudSave cloud;
  testing::ScopedInputDelay delay;
  std::unique_ptr<testing::ScopedServices> services;
  GameData* data = nullptr;
};

TEST_F(GameDataTest, BindingMakesHeroesAndRegistersTheContentSeam) {
  EXPECT_EQ(GameData::Game(), nullptr);
  EXPECT_NE(GameData::GlobalVariables(), nullptr);
  EXPECT_EQ(ContentServices::GameData(), data);
  auto record = Bind();
  record->HeroInfo.push_back(SerializedHero(77));  // unknown after binding: not a hero yet
  ASSERT_EQ(data->PlayerCount(), 2);
  EXPECT_EQ(data->GetHero(0)->Model(), content->Find<HeroModel>("Hero_A"));
  // Both lookups must reach the same object, not an equal copy.
  EXPECT_EQ(data->GetHero(content->Find<HeroModel>("Hero_B")), data->GetHero(1));
  EXPECT_EQ(data->GetHero(2), nullptr);
  EXPECT_EQ(data->GetHero(-1), nullptr);
  EXPECT_EQ(data->GetPlayerIndex(data->GetHero(1)), 1);
  EXPECT_EQ(data->CurrentCampaign(), content->Find<CampaignModel>("C_Main"));
  EXPECT_EQ(ContentServices::GetPartySize(), 2);

  // An id the catalogue lacks still takes its place in the party, with a null model.
  auto unknown = std::make_shared<SerializedGame>();
  unknown->HeroInfo = {SerializedHero(77)};
  GameData::Initialize(unknown);
  ASSERT_EQ(data->PlayerCount(), 1);
  EXPECT_EQ(data->GetHero(0)->Model(), nullptr);
  // The bound hero's model is null at this point, so a bare pointer comparison would wrongly
  // match.
  EXPECT_FALSE(data->IsPlaying(nullptr));

  GameData::Initialize(std::make_shared<SerializedGame>());  // no HeroInfo: an empty party
  EXPECT_EQ(data->PlayerCount(), 0);
  EXPECT_EQ(data->GetRandomPlayerIndex(false), -1);

  // The null record is refused with an error before any serializer is asked to load it.
  data->Load(nullptr, Scene::Rest);
  EXPECT_TRUE(log.Contains(LogType::Error, "Cannot load null saved game"));
  data->Cleanup();
  EXPECT_EQ(GameData::Game(), nullptr);
  // With nothing bound the query answers -1 instead of reading a record.
  EXPECT_EQ(data->CheckPartyCorruption(3), -1);
}

TEST_F(GameDataTest, PartyQueries) {
  auto record = Bind();
  // Experience per role.
  EXPECT_EQ(data->GetAvailableXP(0, 5), -1);
  // Roles 5, 6 and 7 get 3, -1 and 2. The total further down is 5 because the negative entry is
  // skipped.
  data->SetAvailableXP(0, 5, 3);
  data->SetAvailableXP(0, 6, -1);
  data->SetAvailableXP(0, 7, 2);
  EXPECT_EQ(record->HeroInfo[0].AvailableXP.size(), 3u);
  data->SetAvailableXP(0, 5, 3);  // replaces, does not append
  EXPECT_EQ(record->HeroInfo[0].AvailableXP.size(), 3u);
  EXPECT_EQ(data->GetTotalAvailableXP(0), 5);

  // Corruption: a defeated hero is ignored, exactly the limit is not reported.
  data->SetHeroStatus(0, HeroStatus::Defeated);
  // Hero 0 is above the limit of 3 but defeated, and hero 1 is exactly on it, so neither is
  // reported. One more point brings hero 1 to 4, and its index comes back.
  data->SetCorruption(0, 5);
  data->SetCorruption(1, 3);
  EXPECT_EQ(data->CheckPartyCorruption(3), -1);
  data->ModifyCorruption(1, 1);
  EXPECT_EQ(data->CheckPartyCorruption(3), 1);
  EXPECT_EQ(data->GetHero(1)->Corruption(), 4);

  // Random players: only healthy ones when asked.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(data->GetRandomPlayerIndex(true), 1);
  // Hero 0 is still defeated, so no candidate is left.
  data->SetHeroStatus(1, HeroStatus::Defeated);
  EXPECT_EQ(data->GetRandomPlayerIndex(true), -1);
  data->ResetHeroStatus();
  EXPECT_EQ(data->GetHeroStatus(0), HeroStatus::Normal);
  // Set through Hero, so its way back to the record by index is tested too. Both values must
  // differ from the defaults before Reset for the checks to mean anything.
  data->GetHero(0)->SetLastStandDifficulty(4);
  data->GetHero(0)->SetStatus(HeroStatus::Defeated);
  data->GetHero(0)->Reset();
  EXPECT_EQ(data->GetLastStandDifficulty(0), 1);
  EXPECT_EQ(data->GetHero(0)->Status(), HeroStatus::Normal);

  // Items: the maximum count of Sword is 2; one in the inventory and one held by a hero.
  record->ItemIds = {1, 2, 99, 1};
  EXPECT_EQ(data->GroupItemNoMountsIds(), (std::vector<int>{1, 1}));  // mounts and unknown ids left out
  record->ItemIds = {1};
  EXPECT_TRUE(data->IsItemAvailable(Item("Sword")));
  // The hero's copy raises the count from 1 to 2, which is no longer below the maximum.
  record->HeroInfo[1].HeroItemIds = {1};
  EXPECT_FALSE(data->IsItemAvailable(Item("Sword")));
  EXPECT_FALSE(data->IsItemAvailable(nullptr));

  // Upgrades: Ring -> RingPlus -> RingMax -> Ring (a loop in the data).
  record->ItemIds = {5};
  // Id 5 belongs to an upgrade of Ring, so it counts for Ring only when upgrades are followed.
  EXPECT_TRUE(data->IsItemInInventory(Item("Ring"), true));
  EXPECT_FALSE(data->IsItemInInventory(Item("Ring"), false));
  record->ItemIds = {1};
  EXPECT_FALSE(data->IsItemInInventory(Item("Ring"), true));  // the loop ends
  EXPECT_FALSE(data->IsItemInInventory(nullptr, true));

  // Titles and skills.
  data->AddTitleToHero(0, 4);
  // The repeated grant to hero 0 is dropped, while the same title on hero 1 is kept, so the
  // combined list holds one 4 for each hero.
  data->AddTitleToHero(0, 4);
  data->AddTitleToHero(1, 4);
  EXPECT_EQ(data->GetAllUnlockedTitles(), (std::vector<int>{4, 4}));
  const SkillModel* skill = content->Find<SkillModel>("Skill_A");
  data->AddSkill(1, skill);
  data->AddSkill(1, skill);
  // Skill_A has id 9, and adding it twice leaves a single entry.
  EXPECT_EQ(*data->GetSkillIds(1), std::vector<int>{9});
  EXPECT_TRUE(data->CheckIfPartyHasSkill(9));
  data->RemoveSkill(1, skill);
  EXPECT_FALSE(data->CheckIfPartyHasSkill(9));
  data->AddSkill(1, nullptr);

  // An index outside the party is an error with a neutral answer, never a crash.
  EXPECT_EQ(data->GetCorruption(7), 0);
  EXPECT_EQ(data->GetHeroItems(-1), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "No hero at party index 7"));

  // The starting activation follows the global player count.
  for (int players = 1; players <= 5; ++players) {
    // The party stays at two heroes throughout, so the changing answer shows that the global count
    // decides.
    GameData::GlobalVariables()->SetPlayerCount(players);
    EXPECT_EQ(data->DefaultStartingActivation(), players == 2 ? 2 : 1) << players;
  }
}

TEST_F(GameDataTest, CanSaveByFlagAndScene) {
  Bind();
  // The game scene's own conditions (setup, end of round, camera) are in the game controller's tests.
  struct Row {
    Scene scene;
    bool expected;
  };
  // The fixture creates no GameController, so the Game row takes the branch that allows saving
  // without one. The last three scenes fall to the default refusal.
  for (const Row& r : {Row{Scene::Rest, true}, Row{Scene::MapRoom, true}, Row{Scene::Game, true},
                       Row{Scene::Titlescreen, false}, Row{Scene::Tiles, false}, Row{Scene::Loading, false}}) {
    LevelLoaderScenes::SetCurrent(r.scene);
    EXPECT_EQ(data->CanSave(), r.expected) << SceneName(r.scene);
  }

  // Back in a scene that allows saving, so each refusal below comes from the one condition just
  // set, and the final check shows that nothing lingers once they are lifted.
  LevelLoaderScenes::SetCurrent(Scene::Rest);
  delay.persistent->SetInputDelay(0.5f);
  EXPECT_FALSE(data->CanSave());
  delay.persistent->SetInputDelay(0);
  ASSERT_TRUE(ui->main()->ShowNormalMessage("hi", {}, false, nullptr));
  EXPECT_FALSE(data->CanSave());
  ui->main()->Close(false, nullptr);
  EXPECT_TRUE(data->CanSave());
}

TEST_F(GameDataTest, BackupFilesAreWrittenOnlyWhenAsked) {
  auto record = Bind();
  // The key and three numbers come out on disk as [3|1|FIRST|0], with the key in third place.
  data->MessageCache->AddMessage("FIRST", 3, 1, 0);
  RunSave(false);
  EXPECT_TRUE(data->LastSaveSucceeded());
  EXPECT_TRUE(S::SaveExists(0, false));
  EXPECT_TRUE(data->MessageCache->IsStreamOpen());  // the closed log was opened
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, false)), "[3|1|FIRST|0]\n");
  EXPECT_FALSE(S::SaveExists(0, true));
  EXPECT_FALSE(S::LogExists(0, true));

  // No line was added since the first save, so main and backup can be compared byte for byte, save
  // with save and log with log.
  RunSave(true);
  const std::string mainText = ReadFile(S::GetFilePath(0, false));
  EXPECT_EQ(ReadFile(S::GetFilePath(0, true)), mainText);
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, true)), ReadFile(S::GetLogFilePath(0, false)));
  auto read = ReadSavedGame(mainText);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->SlotGUID, record->SlotGUID);
  EXPECT_EQ(read->CurrentScene, Scene::Rest);
  EXPECT_EQ(read->ProductIds, std::vector<int>{0});  // the owned core set

  // A save without a backup moves the main pair ahead. The older save and its shorter log must
  // stay together in B.
  data->MessageCache->AddMessage("SECOND", 3, 2, 0);
  RunSave(false);
  EXPECT_EQ(ReadFile(S::GetFilePath(0, true)), mainText);  // B is left as it was
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, true)), "[3|1|FIRST|0]\n");
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, false)), "[3|1|FIRST|0]\n[3|2|SECOND|0]\n");
}

TEST_F(GameDataTest, CloudSyncKeepsTheSaveRunningWithTheLogClosed) {
  auto record = Bind();
  cloud.canSync = true;
  // The sync takes five frames: four ticks below still find it running, and three more give it
  // room to finish and reopen the log.
  cloud.syncFrames = 5;
  // Another slot than the fixture's, so the trace and paths show that the index is passed on.
  data->SetCurrentSaveIndex(2);
  ostrel::Coroutine c = data->StartCoroutine(data->CoroutineSave(true, false));
  EXPECT_TRUE(data->IsSaving());
  EXPECT_FALSE(data->MessageCache->IsStreamOpen());
  // Logged while the stream is closed, to show that the line is held back and not lost.
  data->MessageCache->AddMessage("DURING", 3, 1, 0);
  for (int i = 0; i < 4; ++i) {
    engine.Tick(0.02f);
    EXPECT_TRUE(data->IsSaving()) << i;
    EXPECT_FALSE(data->MessageCache->IsStreamOpen()) << i;
  }
  EXPECT_FALSE(data->CanSave());
  engine.TickFrames(3, 0.02f);
  EXPECT_TRUE(c.isDone());
  EXPECT_FALSE(data->IsSaving());
  EXPECT_TRUE(data->MessageCache->IsStreamOpen());
  EXPECT_EQ(cloud.syncs, 1);
  const auto trace = testing::TakeTrace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), "cloud.sync 2 " + record->SlotGUID + " logClosed=true");
  EXPECT_EQ(ReadFile(S::GetLogFilePath(2, false)), "");  // logged during the sync: not yet written
  EXPECT_EQ(data->MessageCache->PageCount(), 1);          // but in memory
  cloud.canSync = false;
  // The next save flushes the line that waited in memory.
  RunSave(false);
  EXPECT_EQ(ReadFile(S::GetLogFilePath(2, false)), "[3|1|DURING|0]\n");
}

TEST_F(GameDataTest, AFailedWriteIsReportedShownAndTheNextSaveWritesWhatItMissed) {
  Bind();
  cloud.canSync = true;
  // A folder where the save file should be: the write is refused.
  fs::create_directories(S::GetFilePath(0, false));
  data->MessageCache->AddMessage("KEPT", 3, 1, 0);
  // LogA, LogB and SavedGameB are written; SavedGameA is then refused because its path is a
  // folder.
  RunSave(true);
  EXPECT_FALSE(data->LastSaveSucceeded());
  EXPECT_FALSE(data->IsSaving());
  EXPECT_TRUE(log.Contains(LogType::Error, "Save failed: " + S::GetFilePath(0, false)));
  // A search from the end limited to position 0 finds only a match at the very start, so this
  // checks that the error begins with the path.
  EXPECT_EQ(data->LastSaveError().rfind(S::GetFilePath(0, false) + ": ", 0), 0u) << data->LastSaveError();
  EXPECT_EQ(cloud.syncs, 0);  // no cloud step
  // The main file is written last: the log and the backup pair before it are whole.
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, false)), "[3|1|KEPT|0]\n");
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, true)), "[3|1|KEPT|0]\n");
  ASSERT_TRUE(S::IsSaveFileValid(0, true));
  // The line has 12 characters and a newline, so the backup covers 13 bytes.
  EXPECT_EQ(ReadSavedGame(ReadFile(S::GetFilePath(0, true)))->LogLength, 13);

  // The failure shows in the message dialog, naming the slot (from one) and the reason.
  testing::TakeTrace();
  ostrel::Coroutine shown = data->StartCoroutine(data->CoroutineShowSaveFailed());
  engine.TickFrames(2, 0.02f);
  EXPECT_TRUE(shown.isDone());
  // Built from the same slot and reason the routine uses, so the message in the trace can be
  // compared exactly.
  const std::string text = GameData::SaveFailedText(0, data->LastSaveError());
  EXPECT_NE(text.find("1"), std::string::npos);
  EXPECT_NE(text.find(data->LastSaveError()), std::string::npos);
  const auto trace = testing::TakeTrace();
  // Exactly once: the dialog must neither miss the failure nor repeat it.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "message.normal " + text), 1);

  // The next save, without a backup of its own, also writes the one the failed save missed.
  fs::remove(S::GetFilePath(0, false));
  cloud.canSync = false;
  data->MessageCache->AddMessage("NEXT", 3, 2, 0);
  // No backup is asked for, so the B files checked below can only be renewed through the debt of
  // the failed save.
  RunSave(false);
  EXPECT_TRUE(data->LastSaveSucceeded());
  EXPECT_TRUE(data->LastSaveError().empty());
  EXPECT_TRUE(S::IsSaveFileValid(0, false));
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, false)), "[3|1|KEPT|0]\n[3|2|NEXT|0]\n");
  EXPECT_EQ(ReadFile(S::GetFilePath(0, true)), ReadFile(S::GetFilePath(0, false)));
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, true)), ReadFile(S::GetLogFilePath(0, false)));
  // Two lines of 13 bytes each.
  EXPECT_EQ(ReadSavedGame(ReadFile(S::GetFilePath(0, false)))->LogLength, 26);
  // Once written, the backup is no longer owed.
  data->MessageCache->AddMessage("LAST", 3, 2, 0);
  // The B log must lack LAST, which shows that the debt was cleared and not carried on.
  RunSave(false);
  EXPECT_EQ(ReadFile(S::GetLogFilePath(0, true)), "[3|1|KEPT|0]\n[3|2|NEXT|0]\n");
  // Nothing to show after a success.
  testing::TakeTrace();
  ostrel::Coroutine none = data->StartCoroutine(data->CoroutineShowSaveFailed());
  engine.TickFrames(2, 0.02f);
  EXPECT_TRUE(testing::TakeTrace().empty());
}

TEST_F(GameDataTest, ResumedFilesAreCheckedAndTheirCountersKeptInBounds) {
  // One resumed file and what should become of it. A row with logged null must produce no error at
  // all; heroIds and statuses are compared only where the file resumes.
  struct Case {
    const char* name;
    std::string heroes;  // the HeroInfo list of the file
    int difficulty;
    bool resumes;
    std::vector<int> heroIds;
    std::vector<int> statuses;
    int wantDifficulty;
    const char* logged;
  };
  // Bad values are brought back to 0 and a repeated hero is dropped in favour of the first, with
  // the file still resuming. A hero the catalogue lacks makes the whole file unusable.
  const std::vector<Case> cases = {
      {"a sound file", R"([{"Id": 1, "Status": 1}, {"Id": 2}])", 2, true, {1, 2}, {1, 0}, 2, nullptr},
      {"a status outside its values", R"([{"Id": 1, "Status": 7}, {"Id": 2}])", 0, true, {1, 2}, {0, 0}, 0,
       "HeroInfo[0].Status 7 is not a hero status"},
      {"a difficulty outside its values", R"([{"Id": 1}])", 9, true, {1}, {0}, 0, "CampaignDifficulty 9 is not a difficulty"},
      {"a repeated hero", R"([{"Id": 1, "Status": 1}, {"Id": 1}, {"Id": 2}])", 1, true, {1, 2}, {1, 0}, 1,
       "HeroInfo[1] repeats hero 1; the first is kept"},
      {"a hero the catalogue lacks", R"([{"Id": 1}, {"Id": 77}])", 0, false, {}, {}, 0,
       "HeroInfo[1].Id 77 is no hero of the catalogue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    fs::create_directories(S::GetSlotIndexDir(4));
    // Written by hand so that it can carry values outside their ranges. The temporary stream is
    // flushed and closed at the end of the statement, before the load below reads the file.
    std::ofstream(S::GetFilePath(4, false), std::ios::binary)
        << R"({"CampaignId": 1, "CurrentAdventureId": 3, "CurrentScene": 1, "CampaignDifficulty": )" << c.difficulty
        << R"(, "HeroInfo": )" << c.heroes << "}";
    std::shared_ptr<SerializedGame> game = S::LoadSaveGame(4, false);
    ASSERT_EQ(game != nullptr, c.resumes);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.Contains(LogType::Error, S::GetFilePath(4, false) + ": ")) << "the file is not named";
      EXPECT_TRUE(log.Contains(LogType::Error, c.logged));
    } else {
      EXPECT_EQ(log.Count(LogType::Error), 0u);
    }
    // A refused file has no record to compare.
    if (!game) continue;
    std::vector<int> ids, statuses;
    for (const SerializedHero& h : game->HeroInfo) ids.push_back(h.Id), statuses.push_back(h.Status);
    EXPECT_EQ(ids, c.heroIds);
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(game->CampaignDifficulty, c.wantDifficulty);
  }

  // The counters of the global variables, from a file, at restore.
  struct Counter {
    // The value put into the saved variables and the one expected after loading.
    int saved, restored;
  };
  // The largest int comes back as kMaxSavedRound, the smallest as 0, and 12 unchanged. The
  // smallest is written as a subtraction because 2147483648 does not fit an int literal.
  for (const Counter& k : {Counter{2147483647, kMaxSavedRound}, Counter{-2147483647 - 1, 0}, Counter{12, 12}}) {
    SCOPED_TRACE(k.saved);
    GameFsmVariables* vars = GameData::GlobalVariables();
    vars->SetRound(k.saved);
    vars->SetAdventureThreat(k.saved);
    vars->SetEnemyPoints(k.saved);
    auto record = Bind();
    // Captures the globals while they hold the extreme values. Round is then set to 1, so what it
    // holds after Load must come from the record.
    record->GlobalVarData = GameData::Game()->Globals.Save();
    vars->SetRound(1);
    data->Load(record, Scene::Rest);
    EXPECT_EQ(vars->Round(), k.restored);
    EXPECT_EQ(vars->AdventureThreat(), k.restored);
    EXPECT_EQ(vars->EnemyPoints(), k.restored);
  }
  EXPECT_TRUE(log.Contains(LogType::Error, "Saved Round 2147483647 is out of range"));
}

TEST_F(GameDataTest, SavingWithoutARecordWritesNothing) {
  // Nothing is bound here, so the routine ends before it raises the saving flag or touches the
  // disk; not even the folder for saves appears.
  RunSave(false);
  EXPECT_TRUE(log.Contains(LogType::Error, "GameData has not been initialized"));
  EXPECT_FALSE(data->IsSaving());
  EXPECT_FALSE(fs::exists(S::GetSaveGamesDir()));
}

TEST_F(GameDataTest, CloudUnavailableEndsAtOnceWithoutClosingTheLog) {
  Bind();
  cloud.initialized = false;
  // Left on purpose at true, so that the missing initialization alone must stop the sync.
  cloud.canSync = true;
  const int frames = RunSave(false);
  EXPECT_EQ(frames, 0);  // done within the call
  EXPECT_EQ(cloud.syncs, 0);
  // The save itself opened the log, and skipping the sync must leave it open.
  EXPECT_TRUE(data->MessageCache->IsStreamOpen());
}

}  // namespace
}  // namespace MOSK::VARN
