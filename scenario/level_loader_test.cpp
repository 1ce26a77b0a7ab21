/*
 * Runs the scene loader through its moves on a scripted front end and map builder, and checks
 * where each move ends and what it leaves on disk. A test sets up a fixture and a loader scene,
 * starts a loader routine or move, runs frames until a flag or IsLoading says it is over, then
 * reads the trace of front-end calls in order. Order is checked by positions in that trace,
 * outcome by the loaded scenes, the current scene and the save files. The loader's scene state,
 * the scene and template registries and the content catalogue are global, so helpers reset or
 * unregister them around each case.
 */
#include "scenario/level_loader.h"

#include <gtest/gtest.h>

#include "platform/engine/core/component.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/object_template.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "platform/widgets/localization.h"
#include "scenario/battleboard.h"
#include "scenario/frontend_services_testing.h"
#include "scenario/game_serializer.h"
#include "scenario/game_scene_testing.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services_testing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace MOSK::VARN {
namespace {

// Compares whole lines, so the text must match a traced call exactly, arguments included; a count
// of 0 can also mean the wording differs.
int Count(const std::vector<std::string>& calls, const std::string& line) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), line));
}

// A missing line gives -1, which sorts before every real position. An EXPECT_LT with a missing
// left-hand line therefore still holds, and presence has to be checked separately, as the
// ASSERT_GE lines do.
ptrdiff_t IndexOf(const std::vector<std::string>& calls, const std::string& line) {
  const auto it = std::find(calls.begin(), calls.end(), line);
  return it == calls.end() ? -1 : it - calls.begin();
}

// An empty behaviour that does nothing but carry coroutines, for the scene helper test that runs
// without a LevelLoader.
class Host : public ostrel::Behaviour {};

// Starts the routine on the host; the flag turns true once it has ended.
std::shared_ptr<bool> Start(ostrel::Behaviour* host, ostrel::Routine routine) {
  // Shared between the caller and the wrapping coroutine, so the flag stays valid whichever of the
  // two ends first.
  auto done = std::make_shared<bool>(false);
  // The lambda captures nothing and takes the routine and the flag as parameters. Parameters are
  // moved into the coroutine's frame, while captures would live in the temporary closure, which is
  // gone once this statement ends.
  host->StartCoroutine([](ostrel::Routine r, std::shared_ptr<bool> d) -> ostrel::Routine {
    co_await std::move(r);
    *d = true;
  }(std::move(routine), done));
  return done;
}

// Runs frames until the routine started on the host has ended; whether it did.
bool RunToEnd(testing::GameSceneFixture& f, ostrel::Behaviour* host, ostrel::Routine routine) {
  // The answer comes from the flag and not from RunUntil, so a routine still running when RunUntil
  // gives back control is reported as false, and the callers' ASSERT_TRUE stops the test.
  const std::shared_ptr<bool> done = Start(host, std::move(routine));
  f.RunUntil([&] { return *done; });
  return *done;
}

// Pins the mapping by raw number, since the numbers are what a saved game or a cast can bring in.
TEST(LevelLoaderScenesTest, SceneNamesAndSkins) {
  // A null name stands for an expected nullopt: 8 and 9 have no engine scene, and 12 and -1 lie
  // outside the table on either side.
  const std::vector<std::pair<int, const char*>> table = {
      {0, "Titlescreen"}, {1, "RestLocations"}, {2, "Empty"}, {3, "Tiles"}, {4, "BattleBoard_Forest"},
      {5, "BattleBoard_Rock"}, {6, "BattleBoard_Town"}, {7, "Cutscene"}, {8, nullptr}, {9, nullptr},
      {10, "MapRoom"}, {11, "BuilderTests"}, {12, nullptr}, {-1, nullptr}};
  for (const auto& [value, name] : table) {
    const auto got = LevelLoaderScenes::GetSceneName(static_cast<Scene>(value));
    if (name == nullptr) {
      EXPECT_FALSE(got.has_value()) << value;
    } else {
      // The fallback "?" makes a missing name fail as a mismatch instead of reading an empty
      // optional.
      EXPECT_EQ(got.value_or("?"), name) << value;
    }
  }
  using Battleboard::BattleboardSkins;
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(BattleboardSkins::Grass), Scene::Battleboard_Forest);
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(BattleboardSkins::Quarry), Scene::Battleboard_Rock);
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(BattleboardSkins::Town), Scene::Battleboard_Town);
  // A number that is no known skin must still give a scene to load, here the forest.
  EXPECT_EQ(LevelLoaderScenes::BattleboardScene(static_cast<BattleboardSkins>(9)), Scene::Battleboard_Forest);
}

// Follows the scene helpers on a bare engine: two additive loads, activation, then an unload and a
// load of the same scene within one frame.
TEST(LevelLoaderScenesTest, LoadsActivatesAndUnloadsScenesByName) {
  ostrel::Engine engine;
  ostrel::LogCapture log;
  // The current scene, launch scene and loading flag are static and outlive a test, so they are
  // put back both here and at the end.
  LevelLoaderScenes::ResetState();
  ostrel::SceneRegistry::Register("Empty", [](ostrel::Scene&) { ostrel::GameObject::Create("GameRoot"); });
  ostrel::SceneRegistry::Register("Tiles", [](ostrel::Scene&) { ostrel::GameObject::Create("TilesRoot"); });
  ostrel::GameObject* go = ostrel::GameObject::Create("Loader");
  // Keeps the host, and with it the running coroutines, independent of the scenes that come and go
  // below.
  ostrel::Object::DontDestroyOnLoad(go);
  auto* host = go->AddComponent<Host>();
  auto done = std::make_shared<int>(0);
  host->StartCoroutine([](std::shared_ptr<int> d) -> ostrel::Routine {
    ostrel::Routine a = LevelLoaderScenes::CoroutineLoadScene(Scene::Game, ostrel::LoadSceneMode::Additive);
    co_await std::move(a);
    ostrel::Routine b = LevelLoaderScenes::CoroutineLoadScene(Scene::Tiles, ostrel::LoadSceneMode::Additive);
    co_await std::move(b);
    *d = 1;
  }(done));
  // Gives the loads at most 20 frames. The loop ends early once the flag is set, and the ASSERT
  // after it turns a stuck load into a failure instead of an endless run.
  for (int i = 0; i < 20 && *done == 0; ++i) engine.Tick(0.1f);
  ASSERT_EQ(*done, 1);
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  // DemoScene has no engine name, so the answer must be false without any lookup by name.
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::DemoScene));
  LevelLoaderScenes::SetActiveScene(Scene::Game);
  // The loader's current scene and the engine's active scene are two separate records, and
  // SetActiveScene has to change both. Scene::Game goes by the engine name "Empty".
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
  EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), "Empty");
  // Unloaded from the moment the unload starts, so a load in the same frame builds a fresh copy.
  LevelLoaderScenes::UnloadScene(Scene::Tiles);
  // Checked before any frame has run, which is the point: the scene counts as unloaded from the
  // call itself.
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  *done = 0;
  // Started with no tick since the unload, so the old copy is still on its way out when the new
  // one is asked for.
  host->StartCoroutine([](std::shared_ptr<int> d) -> ostrel::Routine {
    ostrel::Routine a = LevelLoaderScenes::CoroutineLoadScene(Scene::Tiles, ostrel::LoadSceneMode::Additive);
    co_await std::move(a);
    *d = 1;
  }(done));
  for (int i = 0; i < 20 && *done == 0; ++i) engine.Tick(0.1f);
  ASSERT_EQ(*done, 1);
  // Lets the earlier unload run its course. If it took the new copy along, the scene and its
  // TilesRoot would be missing in the two checks below.
  engine.TickFrames(5, 0.1f);
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  EXPECT_NE(ostrel::GameObject::Find("TilesRoot"), nullptr);
  // Unloading a scene without a name or not loaded does nothing; an unnamed active scene is an error.
  LevelLoaderScenes::UnloadScene(Scene::DemoScene);
  LevelLoaderScenes::SetActiveScene(Scene::Loading);
  // Loading has no engine name, so the engine part fails with an error, yet the next check shows
  // that the loader's current scene has moved to Loading all the same.
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "is not loaded"));
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Loading);
  ostrel::SceneRegistry::Unregister("Empty");
  ostrel::SceneRegistry::Unregister("Tiles");
  LevelLoaderScenes::ResetState();
}

// A map builder that answers each attempt from a script of error codes.
class ScriptedBuild : public IMapBuildAttempt {
 public:
  // The codes are answers by attempt number: the first is the result of the first CreateMap, and
  // so on.
  explicit ScriptedBuild(std::vector<Builders::BuildErrorCodes> codes) : codes_(std::move(codes)) {}
  // Keeps the seed and the time limit of each attempt for the checks and marks the build as
  // running. The first argument plays no part in the script.
  void CreateMap(int, int seed, float timeout) override {
    seeds.push_back(seed);
    timeouts.push_back(timeout);
    building_ = true;
  }
  // Busy for one look, so the routine polls.
  bool IsBuilding() const override {
    // Reading the state also ends the build: the first look after CreateMap gives true, the next
    // gives false. A caller that looks twice for one decision would get two answers.
    const bool was = building_;
    building_ = false;
    return was;
  }
  // Answers for the latest attempt, taking the number of recorded seeds as the attempt count. With
  // two codes and a third attempt the index is 2, past the end, so the answer is None and the
  // build succeeds; an empty script succeeds at the first attempt.
  Builders::BuildErrorCodes ErrorCode() const override {
    const size_t i = seeds.empty() ? 0 : seeds.size() - 1;
    return i < codes_.size() ? codes_[i] : Builders::BuildErrorCodes::None;
  }
  // One entry per CreateMap call, so the size is the number of attempts made.
  std::vector<int> seeds;
  std::vector<float> timeouts;

 private:
  std::vector<Builders::BuildErrorCodes> codes_;
  // Mutable because IsBuilding is const in the interface but has to switch this off.
  mutable bool building_ = false;
};

// The loader and the scenes it needs by name, with fakes for the map room and the title menu. The
// tests declare it after the fixture, so it is torn down first and the loader is destroyed while
// the fixture still stands.
struct LoaderScene {
  LoaderScene() {
    // Comes before the loader component is added, because adding it runs Initialize, which sets
    // the launch and current scene from the active one.
    LevelLoaderScenes::ResetState();
    for (const char* name : {"Empty", "Tiles", "MapRoom", "Titlescreen"})
      ostrel::SceneRegistry::Register(name, [](ostrel::Scene&) {});
    ostrel::GameObject* go = ostrel::GameObject::Create("LevelLoader");
    loader = go->AddComponent<LevelLoader>();
    object = go;
  }
  ~LoaderScene() {
    // The reference turns false once its object is gone, so a loader already destroyed is not
    // destroyed again.
    if (object) ostrel::Object::DestroyImmediate(object.get());
    for (const char* name : {"Empty", "Tiles", "MapRoom", "Titlescreen"}) ostrel::SceneRegistry::Unregister(name);
    // TemplateAdventure registers this template and leaves the clean-up to this destructor. Cases
    // that never called it pass through here too.
    ostrel::ObjectTemplate::Unregister("Adventures/LoaderTest");
    LevelLoaderScenes::ResetState();
  }
  // Searches the whole data folder, so a save in any slot, main or backup, counts. Only regular
  // files whose names begin with "SavedGame" match, not folders of that name.
  static bool AnySaveWritten() {
    const std::filesystem::path root = ostrel::Application::persistentDataPath();
    std::error_code ec;
    // The error code takes the place of exceptions: if the folder does not exist, the loop is
    // skipped and the answer is that no save was written.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file() && it->path().filename().string().rfind("SavedGame", 0) == 0) return true;
    return false;
  }
  // Belongs to the object below; the pointer is good for as long as that object lives.
  LevelLoader* loader = nullptr;
  ostrel::Ref<ostrel::GameObject> object;
  testing::FakeMapRoom mapRoom;
  testing::FakeStartUpMenu menu;
};

// Gives an adventure that the loader can really build: a model plus a registered template whose
// root carries an Adventure pointing back at that model. The template name's last part becomes the
// name of the loaded object, "LoaderTest".
AdventureModel* TemplateAdventure(testing::GameSceneFixture& f) {
  AdventureModel* model = f.MakeAdventureModel(AdventureTypes::Normal);
  ostrel::Ref<AdventureModel> ref(model);
  ostrel::ObjectTemplate::Register("Adventures/LoaderTest", [ref](ostrel::GameObject& root) {
    root.AddComponent<Adventure>()->Model = ref;
  });
  // Must match the registered name. The missing-template cases overwrite this path afterwards to
  // break the link on purpose.
  model->Prefab.SetPath("Adventures/LoaderTest");
  return model;
}

// Covers three failed attempts followed by a success, whatever the kind of failure.
TEST(LevelLoaderTest, MapBuildRetriesEveryFailureAndKeepsTheFirstSeed) {
  using Code = Builders::BuildErrorCodes;
  // The last two fields are the expected numbers of log lines for each error code, and they add up
  // to the failed attempts.
  struct Case {
    const char* name;
    std::vector<Code> codes;
    int timeoutLines, invalidLines;
  };
  // Each script has three failures and then None, so four attempts are expected in every case;
  // only the split of the log lines differs.
  const std::vector<Case> cases = {
      {"time-outs", {Code::Timeout, Code::Timeout, Code::Timeout, Code::None}, 3, 0},
      // A seed whose phases dead-end: the next seed builds.
      {"dead ends", {Code::InvalidParameters, Code::InvalidParameters, Code::InvalidParameters, Code::None}, 0, 3},
      {"mixed", {Code::InvalidParameters, Code::Timeout, Code::InvalidParameters, Code::None}, 1, 2},
  };
  for (const Case& c : cases) {
  SCOPED_TRACE(c.name);
  testing::GameSceneFixture f;
  LoaderScene s;
  AdventureModel* model = TemplateAdventure(f);
  auto build = std::make_shared<ScriptedBuild>(c.codes);
  // Hands out the same scripted build whenever it is asked, so the seeds and the script position
  // carry on across attempts.
  s.loader->MakeBuildAttempt = [build](Adventure*) { return build; };
  ASSERT_TRUE(RunToEnd(f, s.loader, s.loader->CoroutineLoadGameScene(f.record, model, 1000)));
  EXPECT_FALSE(s.loader->LastLoadFailed());
  // The seed goes up by one per attempt, from 1000 to 1003, and the time limit by 6: 6, 12, 18,
  // 24. The dead-end and mixed cases show that the limit grows after a failure that was no
  // time-out as well.
  EXPECT_EQ(build->seeds, (std::vector<int>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(build->timeouts, (std::vector<float>{6, 12, 18, 24}));
  // The map was built from seed 1003, but the record keeps 1000, the seed the search started from.
  EXPECT_EQ(f.record->LastUsedSeed, 1000);
  EXPECT_EQ(f.Logged("Error Occurred: Timeout"), c.timeoutLines);
  EXPECT_EQ(f.Logged("Error Occurred: InvalidParameters"), c.invalidLines);
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
  ASSERT_NE(f.controller->CurrentAdventure(), nullptr);
  // The session's adventure must be the one made from the template, in the scene "Empty" and not
  // in whichever scene was active before.
  EXPECT_EQ(f.controller->CurrentAdventure()->Model.get(), model);
  EXPECT_EQ(f.controller->CurrentAdventure()->gameObject()->name(), "LoaderTest");
  EXPECT_EQ(f.controller->CurrentAdventure()->gameObject()->scene()->name(), "Empty");
  // The screen is covered before the adventure begins (its threat limit is shown).
  const std::vector<std::string> calls = f.Calls();
  // The first cover and the first threat limit are compared by position. The two ASSERT_NE lines
  // are needed because a missing line would give the end of the list, and a missing "begun" would
  // pass as later.
  const auto cover = std::find(calls.begin(), calls.end(), "ui.transition forward");
  const auto begun = std::find(calls.begin(), calls.end(), "threat.max 20");
  ASSERT_NE(cover, calls.end());
  ASSERT_NE(begun, calls.end());
  EXPECT_LT(cover, begun);
  }
}

// Each way a start can fail has to end alike: title screen up, IsLoading cleared, an error logged
// and shown, and no save on disk.
TEST(LevelLoaderTest, FailedStartsGoBackToTheTitleScreenWithoutASave) {
  using Code = Builders::BuildErrorCodes;
  struct Case {
    const char* name;
    std::vector<Code> codes;
    int attempts;
    const char* key;
    bool unknownAdventure;
    bool missingTemplate;
  };
  // The scripts are longer than the limits they test, 25 codes for 20 attempts and 8 for 6. A
  // script that ran out would answer None, and a loader that tried too often would then succeed
  // instead of showing its real count.
  const std::vector<Case> cases = {
      // Settings no seed meets: every attempt fails at once, twenty of them.
      {"invalid parameters", std::vector<Code>(25, Code::InvalidParameters), 20, LevelLoader::kErrorMapGeneration, false,
       false},
      {"six time-outs", std::vector<Code>(8, Code::Timeout), 6, LevelLoader::kErrorMapGeneration, false, false},
      {"unknown adventure", {}, 0, LevelLoader::kErrorUnknownAdventure, true, false},
      {"missing template", {}, 0, LevelLoader::kErrorMissingTemplate, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    LoaderScene s;
    // A null model is how an unknown adventure reaches the build routine.
    AdventureModel* model = c.unknownAdventure ? nullptr : TemplateAdventure(f);
    if (c.missingTemplate) model->Prefab.SetPath("Adventures/NoSuchTemplate");
    auto build = std::make_shared<ScriptedBuild>(c.codes);
    s.loader->MakeBuildAttempt = [build](Adventure*) { return build; };
    // The build is run directly here, so the flag its callers normally set is set by hand;
    // otherwise the check that the error path clears it would prove nothing.
    LevelLoaderScenes::SetIsLoading(true);
    ASSERT_TRUE(RunToEnd(f, s.loader, s.loader->CoroutineLoadGameScene(f.record, model, 7)));
    EXPECT_TRUE(s.loader->LastLoadFailed());
    // An unknown adventure and a missing template expect 0 attempts: both are found before the map
    // builder is asked for anything.
    EXPECT_EQ(static_cast<int>(build->seeds.size()), c.attempts);
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen);
    EXPECT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
    EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen));
    EXPECT_TRUE(f.log.Contains(ostrel::LogType::Error, "LevelLoader: the "));
    const std::vector<std::string> calls = f.Calls();
    // Looks for a part of a line, unlike Count and IndexOf, so the message and menu checks do not
    // depend on the arguments that follow.
    auto has = [&](const std::string& text) {
      for (const auto& call : calls)
        if (call.find(text) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(has("message.normal")) << "no error message";
    EXPECT_TRUE(has("startUpMenu.show") || has("startUp")) << "title menu not shown";
    EXPECT_FALSE(LoaderScene::AnySaveWritten());
  }
}

// Checks the save rules of the three ways out of the game scene: main and backup on the way to the
// rest scene, the main save alone in mid-campaign, nothing at a campaign's end.
TEST(LevelLoaderTest, MovesOutOfTheGameSceneWriteTheRightSaves) {
  enum class Move { ToRest, ToTitleMidCampaign, CampaignEnd };
  struct Case {
    const char* name;
    Move move;
    bool main, backup;
    Scene ends;
  };
  // The two flags are the files expected on disk after the move, first the main save, then the
  // backup.
  const std::vector<Case> cases = {
      {"game to rest", Move::ToRest, true, true, Scene::MapRoom},
      {"game to title mid-campaign", Move::ToTitleMidCampaign, true, false, Scene::Titlescreen},
      {"campaign end", Move::CampaignEnd, false, false, Scene::Titlescreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    LoaderScene s;
    ostrel::SceneRegistry::Register("RestLocations", [](ostrel::Scene&) {});
    testing::FakeRestArea restArea;
    testing::FakeUIMapScene mapPanel;
    testing::FakeUIRestScene restPanel;
    auto campaign = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
    bool loaded = false;
    s.loader->StartCoroutine([](bool* d) -> ostrel::Routine {
      ostrel::Routine load = LevelLoaderScenes::CoroutineLoadScene(Scene::Game, ostrel::LoadSceneMode::Additive);
      co_await std::move(load);
      // The moves and the saves go by the loader's current scene, so loading the scene is not
      // enough; it has to be made current as well.
      LevelLoaderScenes::SetActiveScene(Scene::Game);
      *d = true;
    }(&loaded));
    f.RunUntil([&] { return loaded; });
    ASSERT_TRUE(loaded);
    // A value to recognise later: it must still be 2 after the move to the rest scene, and its key
    // must appear in the backup file.
    f.vars->SetLore(2);
    // Takes the calls traced so far, so that the list read after the move holds the move's own
    // calls.
    f.Calls();
    std::vector<std::string> calls;
    if (c.move == Move::ToRest) s.loader->GameToRestScene(nullptr);
    else if (c.move == Move::ToTitleMidCampaign) s.loader->GameToTitlescreen();
    else s.loader->GameToTitlescreenGameOver(campaign.get(), true);
    // The flag must be up before the first frame. The RunUntil below waits for it to go down, and
    // would end at once if the move set it late.
    EXPECT_TRUE(LevelLoaderScenes::IsLoading());
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    EXPECT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), c.ends);
    EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
    // Leaving the game scene covers the screen from the start of the tween;
    // only the way to the rest scene uncovers it again, also from the start.
    calls = f.Calls();
    // The restart must stand directly before the cover. If neither was traced, the sides would be
    // 0 and -1, so the check fails then too.
    EXPECT_EQ(IndexOf(calls, "ui.transitionRestart forward") + 1, IndexOf(calls, "ui.transition forward"));
    EXPECT_EQ(Count(calls, "ui.transitionRestart backward"), c.move == Move::ToRest ? 1 : 0);
    namespace fs = std::filesystem;
    // The second argument of the path picks the backup copy. The save log is checked along with
    // the backup, since the two are written together.
    EXPECT_EQ(fs::exists(SaveLoadUtility::GetFilePath(0, false)), c.main);
    EXPECT_EQ(fs::exists(SaveLoadUtility::GetFilePath(0, true)), c.backup);
    EXPECT_EQ(fs::exists(SaveLoadUtility::GetLogFilePath(0, true)), c.backup);
    if (c.move == Move::ToRest) {
      // The lore stays for the backup save and the rest scene.
      EXPECT_EQ(f.vars->Lore(), 2);
      EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Rest));
      EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom));
      std::ifstream in(SaveLoadUtility::GetFilePath(0, true));
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("Campaign/Lore"), std::string::npos);
    } else {
      EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen));
    }
    // Registered for this case and not by LoaderScene, so it is removed here and not in that
    // destructor.
    ostrel::SceneRegistry::Unregister("RestLocations");
  }
}

// Shows how the loader decides where it was started from when it is placed in a scene that is
// already running.
TEST(LevelLoaderTest, InitializeTakesTheLaunchSceneFromTheActiveScene) {
  // "Start" counts as the title screen, and a name outside the known ones counts as the game
  // scene, which lets a level be launched directly.
  const std::vector<std::pair<std::string, Scene>> table = {{"Titlescreen", Scene::Titlescreen},
                                                            {"Start", Scene::Titlescreen},
                                                            {"DemoScene", Scene::DemoScene},
                                                            {"BuilderTests", Scene::BuilderTests},
                                                            {"SomethingElse", Scene::Game}};
  for (const auto& [name, expected] : table) {
    SCOPED_TRACE(name);
    ostrel::Engine engine;
    LevelLoaderScenes::ResetState();
    ostrel::SceneRegistry::Register(name, [](ostrel::Scene&) {});
    ostrel::SceneManager::LoadSceneAsync(name, ostrel::LoadSceneMode::Additive);
    engine.TickFrames(3, 0.1f);
    // The scene has to be active before the component is added, because Initialize reads the
    // active scene at that moment and not later.
    ASSERT_TRUE(ostrel::SceneManager::SetActiveScene(ostrel::SceneManager::GetSceneByName(name)));
    ostrel::GameObject* go = ostrel::GameObject::Create("LevelLoader");
    go->AddComponent<LevelLoader>();
    EXPECT_EQ(LevelLoaderScenes::LaunchScene(), expected);
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), expected);
    // The session's saves read the same scene: only the game scene captures its objects.
    GameSerializer serializer;
    // A scene serializer exists only when the launch scene is taken as the game scene, so of the
    // five rows only "SomethingElse" expects one.
    EXPECT_EQ(serializer.GetCurrentSceneSerializer() != nullptr, expected == Scene::Game);
    // Destroyed at once and not at a frame's end, so that the next pass of the loop can create its
    // own single instance.
    ostrel::Object::DestroyImmediate(go);
    ostrel::SceneRegistry::Unregister(name);
    LevelLoaderScenes::ResetState();
  }
}

// A "Battleboard" object with two boards' edges, effects and quads.
Battleboard::BBVisuals* MakeBoardScenery(const std::string& name, float x) {
  // Builds scenery for two boards in one object, as one skin's scene holds it. The x offset tells
  // the parts of one object from those of another after they have been moved.
  ostrel::GameObject* go = ostrel::GameObject::Create(name);
  go->SetTag("Battleboard");
  auto* v = go->AddComponent<Battleboard::BBVisuals>();
  // The part is attached first and placed afterwards, so px is where it ends up in the world,
  // whatever its parent's position.
  auto child = [&](const std::string& part, float px) {
    ostrel::GameObject* c = ostrel::GameObject::Create(name + "/" + part);
    c->transform()->SetParent(go->transform(), false);
    c->transform()->SetPosition(ostrel::Vector3(px, 0, 0));
    return ostrel::Ref<ostrel::GameObject>(c);
  };
  v->FxParent = child("Fx", x);
  // The second board stands 10 further along x than the first: with x = 0 the boards are at 0 and
  // 10, which is where the expected centre of 5 comes from.
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    v->BoardVisualsParent.push_back(child("Visuals" + n, x + 10.0f * i));
    v->BoardQuadParent.push_back(child("Quad" + n, x + 10.0f * i));
    v->RightEdge.push_back(child("RightEdge" + n, x));
    v->CommonEdges.push_back(child("CommonEdges" + n, x));
    v->Modular.push_back(child("Modular" + n, x));
  }
  return v;
}

// Compares the three layouts: one board, two boards sharing a skin's scene, and two boards from
// two scenes that have to be joined.
TEST(LevelLoaderTest, BattleboardEnvironmentJoinsAndFramesTheBoards) {
  struct Case {
    const char* name;
    int boards, objects;
    bool rightEdge0, common1, destroyed;
    float centreX;
  };
  // The centre is that of the boards in play: 0 for one board, and (0 + 10) / 2 = 5 for two. In
  // the last case it is still 5, although the second scene's scenery stands at 100, so the framing
  // goes by the first object's boards.
  const std::vector<Case> cases = {
      {"one board", 1, 1, true, false, false, 0.0f},
      {"two boards of one skin", 2, 1, false, true, false, 5.0f},
      {"two boards of two skins", 2, 2, false, false, true, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    Battleboard::BBVisuals* first = MakeBoardScenery("Forest", 0.0f);
    Battleboard::BBVisuals* second = c.objects == 2 ? MakeBoardScenery("Rock", 100.0f) : nullptr;
    // References to the second object and two of its parts are taken before the call, since the
    // object itself may not be reached through its component once it has been destroyed.
    ostrel::Ref<ostrel::GameObject> secondObject = second != nullptr ? second->gameObject() : nullptr;
    ostrel::Ref<ostrel::GameObject> secondFx = second != nullptr ? second->FxParent.get() : nullptr;
    ostrel::Ref<ostrel::GameObject> secondEdge = second != nullptr ? second->RightEdge[1].get() : nullptr;
    LevelLoader::InitializeBattleboardEnvironment(c.boards);
    // A frame passes before the checks, so that a destruction which takes effect at the end of the
    // frame is done.
    f.Frames(1);
    EXPECT_EQ(first->RightEdge[0]->activeSelf(), c.rightEdge0);
    if (c.destroyed) {
      // The object is gone but its effects live on, so they were moved to the first object before
      // the destruction. Their x is still 100: the new parent changes where they hang and not
      // where they stand.
      EXPECT_FALSE(secondObject);
      ASSERT_TRUE(secondFx);
      EXPECT_EQ(secondFx->transform()->parent(), first->BoardVisualsParent[1]->transform());
      EXPECT_FLOAT_EQ(secondFx->transform()->position().x, 100.0f);
      // The first object's slot for the second board's right edge now refers to the edge from the
      // other scene, so later users of the slot reach the visible one.
      EXPECT_EQ(first->RightEdge[1].get(), secondEdge.get());
      EXPECT_EQ(ostrel::GameObject::FindGameObjectsWithTag("Battleboard").size(), 1u);
    } else {
      // With both boards in one scene, the shared edges and the modular parts are what joins them,
      // so they are on for two boards and off for one.
      EXPECT_EQ(first->CommonEdges[1]->activeSelf(), c.common1);
      EXPECT_EQ(first->Modular[1]->activeSelf(), c.common1);
    }
    EXPECT_FLOAT_EQ(f.battleboard->FocalPoint().x, c.centreX);
    ostrel::Object::DestroyImmediate(first->gameObject());
  }
}


// --- Hot load -----------------------------------------------------------------------

// Campaign 1 holding the test adventure, in the catalogue while the test runs.
struct Catalogue {
  // Puts the campaign into the global catalogue under id 1, the default campaign of SavedRecord. A
  // null adventure leaves the campaign without adventures, which the ending cutscene test uses.
  explicit Catalogue(AdventureModel* adventure) {
    db = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    campaign = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
    campaign->_id = 1;
    campaign->TitleKey = "CAMPAIGN_TITLE";
    if (adventure != nullptr) campaign->Adventures.push_back(ContentRef<AdventureModel>(adventure));
    db->Campaigns.push_back(ContentRef<CampaignModel>(campaign.get()));
    UserCollectionManager::Initialize(db.get());
  }
  // Empties the global catalogue before the members go, so that it does not keep a pointer to a
  // database that no longer exists.
  ~Catalogue() { UserCollectionManager::Initialize(nullptr); }
  std::shared_ptr<VARN_Database> db;
  std::shared_ptr<CampaignModel> campaign;
};

// The scenes and front-end fakes of the moves between title, rest scene, campaign map and game.
struct MoveScene : LoaderScene {
  // The base part is built first, so the loader and the common scenes are already there. This adds
  // the rest scene and the fakes of the panels the longer moves use, among them the cutscene panel
  // that LoaderScene leaves out.
  MoveScene() { ostrel::SceneRegistry::Register("RestLocations", [](ostrel::Scene&) {}); }
  ~MoveScene() { ostrel::SceneRegistry::Unregister("RestLocations"); }
  testing::FakeRestArea restArea;
  testing::FakeUIMapScene mapPanel;
  testing::FakeUIRestScene restPanel;
  testing::FakeCutscene cutscene;
};

// A saved game with values that stand out: a last stand difficulty of 3 and a threat limit of 15
// occur in no running session here, so finding them later shows they came from the save.
std::shared_ptr<SerializedGame> SavedRecord(Scene scene, int campaignId = 1, int adventureId = 7) {
  auto saved = std::make_shared<SerializedGame>();
  saved->CampaignId = campaignId;
  saved->CurrentAdventureId = adventureId;
  saved->CurrentScene = scene;
  for (int i = 0; i < 2; ++i) saved->HeroInfo.push_back(SerializedHero(i + 1));
  saved->HeroInfo[0].LastStandDifficulty = 3;
  saved->AdventureData.ThreatMax = 15;
  return saved;
}

// Counts copies by name. IsSceneLoaded cannot tell one copy from two, and a doubled scene is just
// what a wrong unload and load order would leave.
int LoadedCount(const std::string& name) {
  int n = 0;
  for (ostrel::Scene* scene : ostrel::SceneManager::GetLoadedScenes())
    if (scene->name() == name) ++n;
  return n;
}

// Loads the scenes one after another and waits for them. It does not choose a current scene, so
// tests that depend on one call SetActiveScene afterwards. The ASSERT leaves only this helper, not
// the calling test.
void LoadScenesNow(testing::GameSceneFixture& f, LevelLoader* host, std::vector<Scene> scenes) {
  bool loaded = false;
  host->StartCoroutine([](std::vector<Scene> list, bool* d) -> ostrel::Routine {
    for (Scene scene : list) {
      ostrel::Routine load = LevelLoaderScenes::CoroutineLoadScene(scene, ostrel::LoadSceneMode::Additive);
      co_await std::move(load);
    }
    *d = true;
  }(std::move(scenes), &loaded));
  f.RunUntil([&] { return loaded; });
  ASSERT_TRUE(loaded);
}

std::string B(bool v) { return v ? "true" : "false"; }

// Follows one hot load from a running game into a saved one and checks its order: cover, reset of
// the old session, binding and log, restore, begin, uncover.
TEST(LevelLoaderHotloadTest, ResetsBindsReopensTheLogRestoresThenBegins) {
  testing::GameSceneFixture f;
  MoveScene s;
  AdventureModel* model = TemplateAdventure(f);
  Catalogue catalogue(model);
  // A game is running: its adventure in "Empty" beside "Tiles".
  ostrel::SceneRegistry::Register("Tiles", [](ostrel::Scene&) { ostrel::GameObject::Create("TilesRoot"); });
  LoadScenesNow(f, s.loader, {Scene::Game, Scene::Tiles});
  LevelLoaderScenes::SetActiveScene(Scene::Game);
  // Gives the session an adventure of its own, so the hot load has something to reset and replace.
  f.MakeAdventure(model, nullptr);
  f.record->HeroInfo[0].LastStandDifficulty = 2;
  // Held apart from the fixture so that the session being left can still be looked at after
  // another record has been bound.
  std::shared_ptr<SerializedGame> running = f.record;

  auto saved = SavedRecord(Scene::Game);
  // The restore sets the saved threat limit first: look at the session then.
  f.ui->threatMeter.onSetMaxThreat = [saved](int maxThreat) {
    // The reset may set a limit of its own; only the saved value of 15 marks the restore.
    if (maxThreat != saved->AdventureData.ThreatMax) return;
    GameData* data = GameData::Instance();
    // Written into the same trace as the front-end calls, which gives the state of the session a
    // place in their order. The text carries both answers, so the exact line found below exists
    // only if the record was bound and the log open.
    testing::Trace().push_back("probe.restore bound " + B(data->Record() == saved.get()) + " log " +
                               B(data->GetCurrentMessageCache()->IsStreamOpen()));
  };
  f.Calls();
  s.loader->Hotload(saved);
  EXPECT_TRUE(LevelLoaderScenes::IsLoading());
  f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
  // A few more frames, so that calls made after IsLoading has gone down are in the trace as well.
  f.Frames(4);
  ASSERT_FALSE(LevelLoaderScenes::IsLoading());
  EXPECT_FALSE(s.loader->LastLoadFailed());

  const std::vector<std::string> calls = f.Calls();
  // Three landmarks of the hot load: the default objective of the reset, the probe of the restore,
  // and the playlist that starts with the adventure.
  const ptrdiff_t reset = IndexOf(calls, "ui.objectiveKey UI_DEFAULT_OBJECTIVE");
  const ptrdiff_t restored = IndexOf(calls, "probe.restore bound true log true");
  const ptrdiff_t begun = IndexOf(calls, "audio.adventurePlaylist");
  ASSERT_GE(reset, 0);
  ASSERT_GE(restored, 0) << "the record was not bound or the log not open when the adventure was restored";
  ASSERT_GE(begun, 0);
  EXPECT_LT(reset, restored);
  EXPECT_LT(restored, begun);
  EXPECT_EQ(IndexOf(calls, "ui.loading UI_LOADING_GAME") >= 0, true);
  // The hot load fades from wherever the cover stands.
  EXPECT_EQ(Count(calls, "ui.transitionRestart forward") + Count(calls, "ui.transitionRestart backward"), 0);
  // The cover must be complete, and not merely begun, before the reset; otherwise the player would
  // see the old session being taken apart.
  EXPECT_LT(IndexOf(calls, "ui.transitionDone forward"), reset);
  EXPECT_GT(IndexOf(calls, "ui.transition backward"), begun);
  // The reset ran on the session being left, not on the saved party.
  EXPECT_EQ(running->HeroInfo[0].LastStandDifficulty, 1);
  // The running party went from 2 to 1, while the saved party keeps its 3. Had the record been
  // bound before the reset, the saved value would have been lost.
  EXPECT_EQ(saved->HeroInfo[0].LastStandDifficulty, 3);
  // Compares pointers: the session works on the very record handed in.
  EXPECT_EQ(GameData::Instance()->Record(), saved.get());
  // The log path of the current slot equals that of slot 0, so the hot load did not move the
  // session to another slot.
  EXPECT_EQ(SaveLoadUtility::GetLogFilePath(GameData::Instance()->CurrentSaveIndex(), false),
            SaveLoadUtility::GetLogFilePath(0, false));
  EXPECT_TRUE(GameData::Instance()->GetCurrentMessageCache()->IsStreamOpen());

  // Exactly one "Tiles" stays loaded, a fresh copy, with the restored adventure in "Empty".
  EXPECT_EQ(LoadedCount("Tiles"), 1);
  EXPECT_EQ(LoadedCount("Empty"), 1);
  EXPECT_NE(ostrel::GameObject::Find("TilesRoot"), nullptr);
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
  Adventure* adventure = f.controller->CurrentAdventure();
  ASSERT_NE(adventure, nullptr);
  EXPECT_EQ(adventure->gameObject()->scene()->name(), "Empty");
  // 15 is the saved limit, so the value comes from the restore and not from a fresh start of the
  // adventure, whose limit is 20 in the map build test.
  EXPECT_EQ(adventure->ThreatMax, 15);
  EXPECT_EQ(f.ui->threatMeter.maxThreat, 15);
  // Drops the probe, and with it its copy of the saved record, before the fixture is torn down.
  f.ui->threatMeter.onSetMaxThreat = nullptr;
}

// Both kinds of save load the same two scenes; what differs is which of them becomes current and
// which panel is shown.
TEST(LevelLoaderHotloadTest, ASaveOnTheCampaignMapShowsTheMap) {
  struct Case {
    const char* name;
    Scene saved;
    const char* panel;
  };
  // The last field is a call that belongs to one of the two panels, so it tells which of them the
  // hot load opened.
  const std::vector<Case> cases = {{"campaign map", Scene::MapRoom, "uiMapScene.load true"},
                                   {"rest scene", Scene::Rest, "uiRestScene.reset"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    AdventureModel* model = TemplateAdventure(f);
    // The rest area comes from the current adventure's model and not from the save. A type set
    // here on purpose shows up again in the music and rest area calls below.
    model->RestAreaType = RestAreaTypes::Dungeon;
    Catalogue catalogue(model);
    auto saved = SavedRecord(c.saved);
    s.loader->Hotload(saved);
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    ASSERT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_FALSE(s.loader->LastLoadFailed());
    EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Rest));
    EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom));
    EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), c.saved);
    // The engine's active scene has to agree with the loader's current one; both saved scenes have
    // an engine name, so the optional is filled.
    EXPECT_EQ(ostrel::SceneManager::GetActiveScene()->name(), *LevelLoaderScenes::GetSceneName(c.saved));
    EXPECT_EQ(GameData::Instance()->Record(), saved.get());
    const std::vector<std::string> calls = f.Calls();
    EXPECT_EQ(Count(calls, c.panel), 1);
    EXPECT_EQ(Count(calls, "audio.mapMusic " + std::to_string(static_cast<int>(RestAreaTypes::Dungeon)) + " false false"), 1);
    EXPECT_EQ(Count(calls, "restArea.type " + std::to_string(static_cast<int>(RestAreaTypes::Dungeon))), 1);
    // The map's sockets are set from the record's one adventure, id 7, and only once for the move.
    EXPECT_EQ(Count(calls, "mapRoom.sockets [7]"), 1);
  }
}

// Resuming the adventure that is already running is the hard case: its environment is unloaded and
// loaded again under the same names, and must end up there once.
TEST(LevelLoaderHotloadTest, TheEnvironmentScenesLoadedBeforeAreLoadedAfreshOnce) {
  using Battleboard::BattleboardSkins;
  struct Case {
    const char* name;
    AdventureTypes type;
    std::vector<BattleboardSkins> skins;
    std::vector<std::string> scenes;
  };
  // The scenes follow the skins without repeats: Grass and Quarry need two scenes, Town twice
  // needs one.
  const std::vector<Case> cases = {
      {"tile map", AdventureTypes::Normal, {}, {"Tiles"}},
      {"two boards of two skins", AdventureTypes::Battleboard, {BattleboardSkins::Grass, BattleboardSkins::Quarry},
       {"BattleBoard_Forest", "BattleBoard_Rock"}},
      {"two boards of one skin", AdventureTypes::Battleboard, {BattleboardSkins::Town, BattleboardSkins::Town},
       {"BattleBoard_Town"}},
  };
  const std::vector<std::string> environments = {"Tiles", "BattleBoard_Forest", "BattleBoard_Rock", "BattleBoard_Town"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    for (const std::string& name : environments)
      ostrel::SceneRegistry::Register(name, [name](ostrel::Scene&) { ostrel::GameObject::Create(name + "Root"); });
    AdventureModel* model = TemplateAdventure(f);
    model->Type = c.type;
    for (BattleboardSkins skin : c.skins) {
      BattleboardSettings board;
      board.Skin = skin;
      model->BoardSettings.push_back(board);
    }
    Catalogue catalogue(model);
    // The same adventure is running: its environment is loaded.
    std::vector<Scene> running = {Scene::Game};
    // Goes back from engine names to enum values by trying 0 to 11. The values without a name give
    // "" and match nothing.
    for (const std::string& name : c.scenes)
      for (int v = 0; v <= 11; ++v)
        if (LevelLoaderScenes::GetSceneName(static_cast<Scene>(v)).value_or("") == name) running.push_back(static_cast<Scene>(v));
    LoadScenesNow(f, s.loader, running);
    LevelLoaderScenes::SetActiveScene(Scene::Game);
    s.loader->Hotload(SavedRecord(Scene::Game));
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    f.Frames(4);
    ASSERT_FALSE(s.loader->LastLoadFailed());
    // Looks at all four environments and not just the wanted ones, so a scene left over or loaded
    // by mistake fails as well.
    for (const std::string& name : environments) {
      const bool wanted = std::find(c.scenes.begin(), c.scenes.end(), name) != c.scenes.end();
      EXPECT_EQ(LoadedCount(name), wanted ? 1 : 0) << name;
    }
    EXPECT_EQ(LoadedCount("Empty"), 1);
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
    ASSERT_NE(f.controller->CurrentAdventure(), nullptr);
    EXPECT_EQ(f.controller->CurrentAdventure()->ThreatMax, 15);
    for (const std::string& name : environments) ostrel::SceneRegistry::Unregister(name);
  }
}

// A file that is missing or cannot be opened gives an empty string, so comparisons with expected
// text fail without a special case.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Follows the log through save, hot load and save again. Saved lines must come back once, unsaved
// ones must vanish, and new ones must follow on in the file.
TEST(LevelLoaderHotloadTest, NoLogLineIsLostOrDoubledAcrossTheHotLoad) {
  testing::GameSceneFixture f;
  MoveScene s;
  AdventureModel* model = TemplateAdventure(f);
  Catalogue catalogue(model);
  LoadScenesNow(f, s.loader, {Scene::Game});
  LevelLoaderScenes::SetActiveScene(Scene::Game);
  f.MakeAdventure(model, nullptr);
  f.record->CurrentAdventureId = 7;
  GameData* data = GameData::Instance();
  // Writes the main save without a backup and insists that it worked. An ASSERT here leaves the
  // lambda only; the test itself goes on.
  auto save = [&] {
    ASSERT_TRUE(RunToEnd(f, s.loader, data->CoroutineSave(true, false)));
    ASSERT_TRUE(data->LastSaveSucceeded());
  };
  // The arguments end up in the file in another order: "BEFORE_A", 7, 1, 0 becomes
  // [7|1|BEFORE_A|0], with the round in second place.
  data->GetCurrentMessageCache()->AddMessage("BEFORE_A", 7, 1, 0);
  data->GetCurrentMessageCache()->AddMessage("BEFORE_B", 7, 2, 0);
  save();
  // A line no save covered belongs to the session being left.
  data->GetCurrentMessageCache()->AddMessage("UNSAVED", 7, 2, 0);
  // Goes through the file and not through the record in memory, so the hot load gets exactly what
  // the save wrote, including how much of the log it covers.
  auto read = ReadSavedGame(ReadText(SaveLoadUtility::GetFilePath(0, false)));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->CurrentScene, Scene::Game);
  s.loader->Hotload(std::make_shared<SerializedGame>(*read));
  f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
  ASSERT_FALSE(s.loader->LastLoadFailed());
  // Asked for after the hot load and not kept from before, since the log has been reopened in
  // between.
  MasterMessageCache* cache = GameData::Instance()->GetCurrentMessageCache();
  int before = 0;
  // Adds up the lines of every round on every page. Two is right: BEFORE_A and BEFORE_B. Three
  // would mean UNSAVED came back, four that the saved lines were read twice.
  for (const LogPage& page : cache->fullLog().AllPages)
    for (const auto& [round, lines] : page.MessagesByRound) before += static_cast<int>(lines.size());
  EXPECT_EQ(before, 2) << "the reopened log shows the saved lines once";
  cache->AddMessage("AFTER_A", 7, 3, 0);
  save();
  // Compares the whole file: two old lines and one new one, in order. UNSAVED is missing although
  // it was added between the two saves.
  EXPECT_EQ(ReadText(SaveLoadUtility::GetLogFilePath(0, false)), "[7|1|BEFORE_A|0]\n[7|2|BEFORE_B|0]\n[7|3|AFTER_A|0]\n");
}

// A save that cannot be resumed must end on the title screen with its own message and leave the
// slot's files as they were.
TEST(LevelLoaderHotloadTest, ASaveThatCannotBeResumedGoesBackToTheTitleScreen) {
  // The scene is a plain number here, so that values outside the enum can be tried.
  struct Case {
    const char* name;
    int campaignId, adventureId;
    bool missingTemplate;
    int scene;
    const char* key;
    std::string logged;
  };
  // "<slot 0>" is filled in with the real path inside the loop, where the fixture that provides
  // the data folder exists.
  const std::string unknownScene = "Unknown saved scene: <slot 0>: CurrentScene ";
  const std::vector<Case> cases = {
      {"unknown campaign", 99, 7, false, 2, LevelLoader::kErrorUnknownCampaign, "LevelLoader: the campaign 99"},
      {"unknown adventure", 1, 99, false, 2, LevelLoader::kErrorUnknownAdventure, "LevelLoader: the adventure 99"},
      {"missing template", 1, 7, true, 2, LevelLoader::kErrorMissingTemplate, "LevelLoader: the "},
      // Only the rest scene, the campaign map and the game scene are ever saved.
      {"the title screen", 1, 7, false, 0, LevelLoader::kErrorUnknownSavedScene, unknownScene + "0"},
      {"the tiles scene", 1, 7, false, 3, LevelLoader::kErrorUnknownSavedScene, unknownScene + "3"},
      {"a cutscene", 1, 7, false, 7, LevelLoader::kErrorUnknownSavedScene, unknownScene + "7"},
      {"no scene", 1, 7, false, 99, LevelLoader::kErrorUnknownSavedScene, unknownScene + "99"},
      {"the largest number", 1, 7, false, 2147483647, LevelLoader::kErrorUnknownSavedScene, unknownScene + "2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    AdventureModel* model = TemplateAdventure(f);
    if (c.missingTemplate) model->Prefab.SetPath("Adventures/NoSuchTemplate");
    Catalogue catalogue(model);
    // The slot's log holds more than the save covers: a resume would cut it.
    const std::string log = "[7|1|KEPT|0]\n";
    // The slot's folder has to exist first; opening the stream does not create it.
    std::filesystem::create_directories(SaveLoadUtility::GetSlotIndexDir(0));
    std::ofstream(SaveLoadUtility::GetLogFilePath(0, false), std::ios::binary) << log;
    auto saved = SavedRecord(static_cast<Scene>(c.scene), c.campaignId, c.adventureId);
    // A length of 0 says that the save covers none of the log, so a resume would cut the file to
    // nothing. Finding the line afterwards shows that the save was refused before that.
    saved->LogLength = 0;
    s.loader->Hotload(saved);
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    ASSERT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_TRUE(s.loader->LastLoadFailed());
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen);
    EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen));
    EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
    std::string logged = c.logged;
    // Swaps the eight characters of the placeholder for the path; the other expected lines have
    // none and stay as they are.
    if (logged.find("<slot 0>") != std::string::npos)
      logged.replace(logged.find("<slot 0>"), 8, SaveLoadUtility::GetFilePath(0, false));
    EXPECT_TRUE(f.log.Contains(ostrel::LogType::Error, logged)) << logged;
    // No session may be left bound once the title screen is up, or a later save would write the
    // failed game.
    EXPECT_EQ(GameData::Instance()->Record(), nullptr);
    const std::vector<std::string> calls = f.Calls();
    // The whole message is compared, so each cause has to show the text of its own key, and only
    // once.
    EXPECT_EQ(Count(calls, "message.normal " + ostrel::ui::Localization::Get(c.key)), 1);
    EXPECT_EQ(Count(calls, "startUpMenu.show"), 1);
    EXPECT_FALSE(LoaderScene::AnySaveWritten());
    // Refused before the slot's log was opened (a missing template is found after).
    if (!c.missingTemplate) {
      EXPECT_EQ(ReadText(SaveLoadUtility::GetLogFilePath(0, false)), log);
    }
  }
}


// A failed save must not cost the session: the record stays bound, the message names the file,
// input returns and the next save goes through.
TEST(LevelLoaderTest, AMoveWhoseSaveFailsStaysWithTheSessionAndShowsWhy) {
  enum class Move { ToRest, ToTitleMidCampaign, RestToTitle };
  struct Case {
    const char* name;
    Move move;
    Scene ends;
    bool backupAsked;
  };
  // The last field says whether the failed save was to write a backup too. It matters at the end,
  // when the repeated save has to make up for it.
  const std::vector<Case> cases = {
      // The game scene is gone by then: the campaign map shows, with the session.
      {"game to rest", Move::ToRest, Scene::MapRoom, true},
      {"game to title mid-campaign", Move::ToTitleMidCampaign, Scene::Game, false},
      {"rest scene's save and quit", Move::RestToTitle, Scene::Rest, false},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    // Leaving the rest scene needs the rest scenes loaded and current; the other two moves start
    // from the game scene.
    if (c.move == Move::RestToTitle) {
      LoadScenesNow(f, s.loader, {Scene::Rest, Scene::MapRoom});
      LevelLoaderScenes::SetActiveScene(Scene::Rest);
    } else {
      LoadScenesNow(f, s.loader, {Scene::Game});
      LevelLoaderScenes::SetActiveScene(Scene::Game);
    }
    // A folder where SavedGameA belongs: every write of the main save fails.
    fs::create_directories(SaveLoadUtility::GetFilePath(0, false));
    f.Calls();
    if (c.move == Move::ToRest) s.loader->GameToRestScene(nullptr);
    else if (c.move == Move::ToTitleMidCampaign) s.loader->GameToTitlescreen();
    else s.loader->RestSceneToTitlescreen();
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    f.Frames(3);
    ASSERT_FALSE(LevelLoaderScenes::IsLoading());
    GameData* data = GameData::Instance();
    EXPECT_FALSE(data->LastSaveSucceeded());
    // The error has to name the file that could not be written, since it becomes part of the
    // message shown to the player.
    EXPECT_NE(data->LastSaveError().find(SaveLoadUtility::GetFilePath(0, false)), std::string::npos)
        << data->LastSaveError();
    // Where the move stops depends on when it saves: on the way to the rest scene the scenes have
    // already changed, while both ways to the title save before they leave.
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), c.ends);
    EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen));
    EXPECT_EQ(data->Record(), f.record.get()) << "the session was cleaned up";
    const std::vector<std::string> calls = f.Calls();
    EXPECT_EQ(Count(calls, "message.normal " + GameData::SaveFailedText(0, data->LastSaveError())), 1);
    EXPECT_EQ(Count(calls, "startUpMenu.show"), 0);
    if (c.move == Move::ToTitleMidCampaign) {
      EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Game));
    }
    if (c.move == Move::RestToTitle) {
      EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Rest));
    }
    // Input is back and the next save tries again, with the backup the failed one was asked for.
    EXPECT_FALSE(f.ui->inputBlocker);
    EXPECT_FALSE(data->IsSaving());
    // The empty folder is taken away again, so the path is free for the real file.
    fs::remove(SaveLoadUtility::GetFilePath(0, false));
    ASSERT_TRUE(RunToEnd(f, s.loader, data->CoroutineSave(true, false)));
    EXPECT_TRUE(data->LastSaveSucceeded());
    EXPECT_TRUE(fs::is_regular_file(SaveLoadUtility::GetFilePath(0, false)));
    // The save just made asked for no backup itself. After the move to the rest scene there is one
    // all the same, because the request of the failed save is still open.
    EXPECT_EQ(fs::exists(SaveLoadUtility::GetFilePath(0, true)), c.backupAsked);
  }
}

// --- Moves from the title screen and the rest scene --------------------------------------

// The loader with a build that succeeds at once and a fixed seed.
void BuildsAtOnce(LevelLoader* loader) {
  // An empty script answers None from the first attempt, so one build is enough.
  auto build = std::make_shared<ScriptedBuild>(std::vector<Builders::BuildErrorCodes>{});
  loader->MakeBuildAttempt = [build](Adventure*) { return build; };
  // With the seed fixed, the tests can look for 42 in the record and know that it came through
  // NextSeed.
  loader->SeedSource = [] { return 42; };
}

// The caller has to keep the returned pointer, since the campaign is given the bare one.
std::shared_ptr<CutsceneModel> MakeCutscene(int id) {
  auto cutscene = ostrel::ScriptableObject::CreateInstance<CutsceneModel>();
  cutscene->_id = id;
  return cutscene;
}

// Runs frames until the move is over, noting each frame whether IsLoading was set.
struct LoadingWatch {
  int loadingFrames = 0;
  int frames = 0;
};
// The counting sits in the condition, so IsLoading is noted before each check for the end, the
// last one included.
LoadingWatch RunMove(testing::GameSceneFixture& f, const std::function<bool()>& done) {
  LoadingWatch w;
  w.frames = f.RunUntil([&] {
    if (LevelLoaderScenes::IsLoading()) ++w.loadingFrames;
    return done();
  });
  return w;
}

// A new campaign with a tutorial goes straight into its first adventure; one without shows the
// prologue first. The rest of the move has to be the same.
TEST(LevelLoaderMovesTest, TitleScreenToGameShowsThePrologueOnlyWithoutATutorial) {
  struct Case {
    const char* name;
    bool tutorial;
    int cutscenes;
  };
  const std::vector<Case> cases = {{"tutorial campaign", true, 0}, {"campaign without tutorial", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    AdventureModel* model = TemplateAdventure(f);
    Catalogue catalogue(model);
    catalogue.campaign->HasTutorial = c.tutorial;
    auto prologue = MakeCutscene(31);
    catalogue.campaign->CutscenePrologue = ContentRef<CutsceneModel>(prologue.get());
    catalogue.campaign->Image.SetPath("Campaigns/One");
    BuildsAtOnce(s.loader);
    // What is loaded while the title menu is up; the move has to unload both scenes.
    LoadScenesNow(f, s.loader, {Scene::Titlescreen, Scene::MapRoom});
    f.Calls();
    s.loader->TitlescreenToGame(f.record, model, true);
    EXPECT_TRUE(LevelLoaderScenes::IsLoading());
    RunMove(f, [] { return !LevelLoaderScenes::IsLoading(); });
    ASSERT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_FALSE(s.loader->LastLoadFailed());
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
    EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen));
    EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom));
    EXPECT_EQ(f.record->LastUsedSeed, 42);
    ASSERT_NE(f.controller->CurrentAdventure(), nullptr);
    const std::vector<std::string> calls = f.Calls();
    // The line holds the cutscene's id, the campaign's title key and whether the campaign is new.
    // One expected number, 0 or 1, serves the load and the play.
    EXPECT_EQ(Count(calls, "cutscene.load 31 CAMPAIGN_TITLE true"), c.cutscenes);
    EXPECT_EQ(Count(calls, "cutscene.play"), c.cutscenes);
    EXPECT_EQ(Count(calls, "ui.resetForScene Cutscene") > 0, c.cutscenes > 0);
    EXPECT_EQ(Count(calls, "ui.loading UI_LOADING_0"), 1);
    // The campaign's picture shows on the loading screen and is let go at the end.
    const ptrdiff_t texture = IndexOf(calls, "ui.loadingTexture Campaigns/One");
    // The release must come after the picture was shown; the ASSERT on the first position keeps a
    // missing picture from passing as an early one.
    const ptrdiff_t released = IndexOf(calls, "ui.loadingTexture none");
    ASSERT_GE(texture, 0);
    EXPECT_GT(released, texture);
    EXPECT_EQ(Count(calls, "ui.locked false") >= 1, true);
    // The loading screen goes before the adventure begins.
    const ptrdiff_t hidden = IndexOf(calls, "ui.panelLoading false");
    // The first comparison also rules out a missing line: IndexOf would give -1, which is not
    // greater than the position of the loading text.
    EXPECT_GT(hidden, IndexOf(calls, "ui.loading UI_LOADING_0"));
    EXPECT_LT(hidden, IndexOf(calls, "audio.adventurePlaylist"));
  }
}

// Fails the map build inside a whole move and checks that the move stops there and does not go on
// to uncover a game that does not exist.
TEST(LevelLoaderMovesTest, AMoveIntoTheGameWhoseMapCannotBeBuiltEndsOnTheTitleScreen) {
  enum class From { Titlescreen, Rest };
  for (From from : {From::Titlescreen, From::Rest}) {
    SCOPED_TRACE(from == From::Titlescreen ? "from the title screen" : "from the rest scene");
    testing::GameSceneFixture f;
    MoveScene s;
    AdventureModel* model = TemplateAdventure(f);
    Catalogue catalogue(model);
    // Skips the prologue, which has no part in this test.
    catalogue.campaign->HasTutorial = true;
    catalogue.campaign->Image.SetPath("Campaigns/One");
    // Settings no seed meets: every attempt fails.
    auto build = std::make_shared<ScriptedBuild>(std::vector<Builders::BuildErrorCodes>(
        MapGeneration::kMaxAttempts, Builders::BuildErrorCodes::InvalidParameters));
    // The script has exactly as many failures as the loader has attempts, so no attempt reaches
    // the end of the list, where a success would be waiting.
    s.loader->MakeBuildAttempt = [build](Adventure*) { return build; };
    s.loader->SeedSource = [] { return 42; };
    if (from == From::Titlescreen) {
      LoadScenesNow(f, s.loader, {Scene::Titlescreen, Scene::MapRoom});
      LevelLoaderScenes::SetActiveScene(Scene::Titlescreen);
    } else {
      LoadScenesNow(f, s.loader, {Scene::Rest, Scene::MapRoom});
      LevelLoaderScenes::SetActiveScene(Scene::Rest);
      // This move is handed only the adventure and works on the session, so the record is bound
      // beforehand.
      GameData::Instance()->Initialize(f.record);
    }
    f.Calls();
    if (from == From::Titlescreen) s.loader->TitlescreenToGame(f.record, model, true);
    else s.loader->RestSceneToGame(model);
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    // An uncovering that came late, from a move still going on after the failure, would fall into
    // these frames.
    f.Frames(4);
    EXPECT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_TRUE(s.loader->LastLoadFailed());
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen);
    const std::vector<std::string> calls = f.Calls();
    // The error path uncovers the title screen; nothing uncovers after it.
    const ptrdiff_t menu = IndexOf(calls, "startUpMenu.show");
    // Must be an ASSERT: with -1 the search below would start before the beginning of the list.
    ASSERT_GE(menu, 0);
    EXPECT_EQ(std::count(calls.begin() + menu, calls.end(), "ui.transition backward"), 0);
    // Both the error path and the end of the move could let the picture go; exactly one of them
    // may.
    EXPECT_EQ(Count(calls, "ui.loadingTexture none"), 1);
    EXPECT_GT(IndexOf(calls, "ui.loadingTexture none"), IndexOf(calls, "ui.loadingTexture Campaigns/One"));
    EXPECT_FALSE(std::filesystem::exists(SaveLoadUtility::GetFilePath(0, false)));
  }
}

// Uses LoaderScene and not MoveScene, as that one brings a cutscene panel. The prologue is then
// left out with a warning, and the game still starts.
TEST(LevelLoaderMovesTest, WithoutACutscenePanelTheMoveGoesOn) {
  testing::GameSceneFixture f;
  LoaderScene s;
  AdventureModel* model = TemplateAdventure(f);
  Catalogue catalogue(model);
  // Clears the warnings given so far, since the check below needs this one to be logged during
  // this test.
  FrontEndServices::ResetWarnings();
  BuildsAtOnce(s.loader);
  s.loader->TitlescreenToGame(f.record, model, true);
  f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
  EXPECT_FALSE(LevelLoaderScenes::IsLoading());
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
  EXPECT_TRUE(f.log.Contains(ostrel::LogType::Warning, "No CutsceneController is registered"));
  // The covered start belongs to a cutscene, so its absence shows that the routine gave up before
  // touching the screen.
  EXPECT_EQ(Count(f.Calls(), "ui.transitionCovered"), 0);
}

// Whichever of the two title moves a saved game comes through, it must be resumed in the scene it
// was saved in.
TEST(LevelLoaderMovesTest, SavedGamesFromTheTitleScreenAreHotLoaded) {
  struct Case {
    const char* name;
    bool toGame;
    Scene saved;
  };
  const std::vector<Case> cases = {{"to game, saved in game", true, Scene::Game},
                                   {"to rest scene, saved on the map", false, Scene::MapRoom}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    AdventureModel* model = TemplateAdventure(f);
    Catalogue catalogue(model);
    auto saved = SavedRecord(c.saved);
    // The false at the end means that the campaign is not new, which sends both calls to the hot
    // load.
    if (c.toGame) s.loader->TitlescreenToGame(saved, model, false);
    else s.loader->TitlescreenToRestScene(saved, false);
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    EXPECT_FALSE(LevelLoaderScenes::IsLoading());
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), c.saved);
    EXPECT_EQ(GameData::Instance()->Record(), saved.get());
    const std::vector<std::string> calls = f.Calls();
    // UI_LOADING_GAME is the hot load's text; a fresh build from the title screen shows
    // UI_LOADING_0 instead.
    EXPECT_EQ(Count(calls, "ui.loading UI_LOADING_GAME"), 1);
    EXPECT_EQ(Count(calls, "cutscene.play"), 0);
  }
}

// Starts a new campaign on its map: the map is prepared under cover, the prologue plays over it,
// and the map's music waits until the cutscene is over.
TEST(LevelLoaderMovesTest, TitleScreenToTheCampaignMapOfANewCampaign) {
  testing::GameSceneFixture f;
  MoveScene s;
  AdventureModel* model = TemplateAdventure(f);
  model->RestAreaType = RestAreaTypes::Dungeon;
  Catalogue catalogue(model);
  auto prologue = MakeCutscene(5);
  catalogue.campaign->CutscenePrologue = ContentRef<CutsceneModel>(prologue.get());
  f.record->CurrentAdventureId = 7;
  LoadScenesNow(f, s.loader, {Scene::Titlescreen, Scene::MapRoom});
  f.Calls();
  s.loader->TitlescreenToRestScene(f.record, true);
  EXPECT_TRUE(LevelLoaderScenes::IsLoading());
  f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::MapRoom);
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen));
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Rest));
  // The map room was loaded already at the title screen, so a second load would leave two copies.
  EXPECT_EQ(LoadedCount("MapRoom"), 1);
  const std::vector<std::string> calls = f.Calls();
  const ptrdiff_t map = IndexOf(calls, "uiMapScene.load true");
  const ptrdiff_t cutscene = IndexOf(calls, "cutscene.load 5 CAMPAIGN_TITLE true");
  // The 1 is the Dungeon rest area set on the model above.
  const ptrdiff_t music = IndexOf(calls, "audio.mapMusic 1 false false");
  ASSERT_GE(map, 0);
  ASSERT_GE(cutscene, 0);
  EXPECT_LT(map, cutscene);
  EXPECT_GT(music, cutscene);
  EXPECT_EQ(Count(calls, "mapRoom.resetCamera"), 1) << "the loaded map room is reset, not loaded twice";
  // The map room is switched off and on again before its camera is reset, which brings the copy
  // already loaded back to its start without a reload.
  const ptrdiff_t off = IndexOf(calls, "mapRoom.active false");
  const ptrdiff_t on = IndexOf(calls, "mapRoom.active true");
  ASSERT_GE(off, 0);
  EXPECT_LT(off, on);
  EXPECT_LT(on, IndexOf(calls, "mapRoom.resetCamera"));
  // The zoom-in state is rewound before the idle state is set; the other order would leave the
  // rewind as the last word.
  const ptrdiff_t rewind = IndexOf(calls, "mapRoom.mipMapRewind MipMapBias_ZoomIn");
  ASSERT_GE(rewind, 0);
  EXPECT_LT(rewind, IndexOf(calls, "mapRoom.mipMap MipMapBias_Idle"));
}

// Compares the complete trace, so an extra call fails as well as a missing one or a change of
// order.
TEST(LevelLoaderMovesTest, CutsceneCoversPlaysAndUnloads) {
  testing::GameSceneFixture f;
  LoaderScene s;
  testing::FakeCutscene cutscene;
  auto model = MakeCutscene(9);
  // The routine is static and gets its panel as an argument; the loader serves only as the host
  // that runs it.
  ASSERT_TRUE(RunToEnd(f, s.loader, LevelLoader::CoroutineTweenCutscene(&cutscene, model.get(), "TITLE", false)));
  // The screen is covered before the panel is switched on and again before it is unloaded, so
  // neither the panel's appearance nor its removal can be seen. Playing starts only when the
  // uncovering is done.
  const std::vector<std::string> expected = {
      "ui.resetForScene Cutscene", "ui.transitionCovered",      "cutscene.active true",
      "cutscene.load 9 TITLE false", "ui.transitionRestart backward", "ui.transition backward",
      "ui.transitionDone backward", "cutscene.play",              "cutscene.played",
      "ui.transitionRestart forward", "ui.transition forward",  "ui.transitionDone forward",
      "cutscene.unload",            "cutscene.active false"};
  EXPECT_EQ(f.Calls(), expected);
}

// Checks which cutscene ends a campaign: an override found among the extras first, then victory or
// defeat by the outcome.
TEST(LevelLoaderMovesTest, TheEndOfACampaignPlaysItsEndingCutscene) {
  struct Case {
    const char* name;
    int overrideId;
    bool victory;
    int played;
  };
  // Extras 50, 51 and a second 51: the last matching one plays. Played 0: the campaign has no
  // victory cutscene (a tutorial), and the move goes straight to the title screen.
  const std::vector<Case> cases = {{"override", 51, true, 152},
                                   {"victory", -1, true, 60},
                                   {"defeat", 77, false, 61},
                                   {"no victory cutscene", -1, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    Catalogue catalogue(nullptr);
    auto a = MakeCutscene(50), b = MakeCutscene(51), b2 = MakeCutscene(51), win = MakeCutscene(60), lose = MakeCutscene(61);
    // The order matters: the second cutscene with id 51 comes last, and it is the one expected to
    // play.
    for (auto* extra : {a.get(), b.get(), b2.get()}) catalogue.campaign->CutsceneExtras.push_back(ContentRef<CutsceneModel>(extra));
    if (c.played != 0) catalogue.campaign->CutsceneVictory = ContentRef<CutsceneModel>(win.get());
    catalogue.campaign->CutsceneDefeat = ContentRef<CutsceneModel>(lose.get());
    // -1 and 77 match none of the extras 50 and 51, so those cases fall back to the campaign's own
    // ending.
    f.record->overrideCutsceneId = c.overrideId;
    LoadScenesNow(f, s.loader, {Scene::Game});
    LevelLoaderScenes::SetActiveScene(Scene::Game);
    f.Calls();
    s.loader->GameToTitlescreenGameOver(catalogue.campaign.get(), c.victory);
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen);
    const std::vector<std::string> calls = f.Calls();
    EXPECT_EQ(Count(calls, "ui.panelGame false"), 1);
    EXPECT_FALSE(LoaderScene::AnySaveWritten());
    if (c.played == 0) {
      // Looks for anything from the cutscene panel by the start of the line, so that a mere load
      // or activation counts too.
      EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("cutscene.", 0) == 0; }), 0);
      EXPECT_EQ(s.cutscene.lastLoaded, nullptr);
      continue;
    }
    // 152 is no id but this table's mark for the second cutscene with id 51.
    const CutsceneModel* expected = c.played == 152 ? b2.get() : c.played == 60 ? win.get() : lose.get();
    const int id = expected->Id();
    EXPECT_EQ(Count(calls, "cutscene.load " + std::to_string(id) + " CAMPAIGN_TITLE false"), 1);
    // Both candidates would trace the same id 51, so only the pointer shows which of them was
    // loaded.
    EXPECT_EQ(s.cutscene.lastLoaded, expected);
    EXPECT_LT(IndexOf(calls, "ui.panelGame false"), IndexOf(calls, "cutscene.play"));
    EXPECT_FALSE(LoaderScene::AnySaveWritten());
  }
}

// Save and quit from the rest scene: the save has to be written first and the session and the
// globals reset after it, or the save would hold the start values.
TEST(LevelLoaderMovesTest, RestSceneToTitleScreenWritesTheMainSaveAndRestoresTheDefaults) {
  testing::GameSceneFixture f;
  MoveScene s;
  LoadScenesNow(f, s.loader, {Scene::Rest, Scene::MapRoom});
  LevelLoaderScenes::SetActiveScene(Scene::Rest);
  // The start value is read and not assumed, and the test value lies 4 above it, so the two cannot
  // be confused.
  const int defaultLore = f.vars->Lore();
  f.vars->SetLore(defaultLore + 4);
  f.Calls();
  s.loader->RestSceneToTitlescreen();
  EXPECT_TRUE(LevelLoaderScenes::IsLoading());
  f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Titlescreen);
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Titlescreen));
  // The map room stays loaded behind the title menu with its visuals off, while the rest scene
  // goes.
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom));
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Rest));
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::exists(SaveLoadUtility::GetFilePath(0, false)));
  EXPECT_FALSE(fs::exists(SaveLoadUtility::GetFilePath(0, true)));
  EXPECT_FALSE(fs::exists(SaveLoadUtility::GetLogFilePath(0, true)));
  // The save kept the lore; the globals are back to their start values after it.
  auto read = ReadSavedGame(ReadText(SaveLoadUtility::GetFilePath(0, false)));
  ASSERT_TRUE(read.has_value());
  // The save is written while the rest scene is still current, so that is the scene a later hot
  // load returns to.
  EXPECT_EQ(read->CurrentScene, Scene::Rest);
  EXPECT_NE(ReadText(SaveLoadUtility::GetFilePath(0, false)).find("Campaign/Lore"), std::string::npos);
  EXPECT_EQ(f.vars->Lore(), defaultLore);
  EXPECT_EQ(GameData::Instance()->Record(), nullptr);
  const std::vector<std::string> calls = f.Calls();
  EXPECT_EQ(Count(calls, "startUpMenu.show"), 1);
  EXPECT_EQ(Count(calls, "audio.titleMusic false true"), 1);
  EXPECT_EQ(Count(calls, "mapRoom.visual false"), 1);
  // Input stays blocked while the menu is brought up: the block comes before the menu and its
  // release after it.
  EXPECT_LT(IndexOf(calls, "ui.inputBlocker true"), IndexOf(calls, "startUpMenu.show"));
  EXPECT_GT(IndexOf(calls, "ui.inputBlocker false"), IndexOf(calls, "startUpMenu.show"));
}

// Embarks from the rest scene and checks that the build replaces both rest scenes with the game
// scene and its tiles.
TEST(LevelLoaderMovesTest, RestSceneToGameBuildsTheNextAdventure) {
  testing::GameSceneFixture f;
  MoveScene s;
  AdventureModel* model = TemplateAdventure(f);
  Catalogue catalogue(model);
  catalogue.campaign->Image.SetPath("Campaigns/One");
  BuildsAtOnce(s.loader);
  LoadScenesNow(f, s.loader, {Scene::Rest, Scene::MapRoom});
  LevelLoaderScenes::SetActiveScene(Scene::Rest);
  f.Calls();
  s.loader->RestSceneToGame(model);
  EXPECT_TRUE(LevelLoaderScenes::IsLoading());
  f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
  EXPECT_FALSE(s.loader->LastLoadFailed());
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game);
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Rest));
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::MapRoom));
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  ASSERT_NE(f.controller->CurrentAdventure(), nullptr);
  EXPECT_EQ(f.controller->CurrentAdventure()->Model.get(), model);
  // The move was given no record, so the seed in the fixture's record shows that it built on the
  // bound session.
  EXPECT_EQ(f.record->LastUsedSeed, 42);
  const std::vector<std::string> calls = f.Calls();
  // The picture is set before the loading text comes up and is let go after the adventure has
  // begun.
  EXPECT_LT(IndexOf(calls, "ui.loadingTexture Campaigns/One"), IndexOf(calls, "ui.loading UI_LOADING_0"));
  EXPECT_GT(IndexOf(calls, "ui.loadingTexture none"), IndexOf(calls, "audio.adventurePlaylist"));
  // Giving input back is the very last call, so the player cannot act while the move is still at
  // work.
  EXPECT_EQ(calls.back(), "ui.inputBlocker false");
  // Covered from the tween's start; both uncoverings go on from where it stands.
  EXPECT_EQ(IndexOf(calls, "ui.transitionRestart forward") + 1, IndexOf(calls, "ui.transition forward"));
  EXPECT_EQ(Count(calls, "ui.transitionRestart backward"), 0);
  EXPECT_GE(Count(calls, "ui.transition backward"), 2);
}

// Both scenes stay loaded here; the switch consists in turning the parents of their visuals on and
// off and changing the current scene.
TEST(LevelLoaderMovesTest, MapAndRestSceneSwitchTheFrontEndVisuals) {
  testing::GameSceneFixture f;
  MoveScene s;
  // Real objects are handed to the fakes, so that their active state can be read after each
  // switch.
  ostrel::GameObject* mapParent = ostrel::GameObject::Create("MapParent");
  ostrel::GameObject* cameraParent = ostrel::GameObject::Create("MapCameraParent");
  ostrel::GameObject* restParent = ostrel::GameObject::Create("RestLocationsParent");
  s.mapRoom.mapParent = mapParent;
  s.mapRoom.mapCameraParent = cameraParent;
  s.restArea.restLocationsParent = restParent;
  LoadScenesNow(f, s.loader, {Scene::Rest, Scene::MapRoom});
  LevelLoaderScenes::SetActiveScene(Scene::MapRoom);
  struct Step {
    const char* name;
    bool toRest;
    Scene ends;
    std::vector<std::string> calls;
  };
  // The order of the steps counts: the second starts in the rest scene, where the first has ended.
  // The calls listed are those the switch must make, in this order.
  const std::vector<Step> steps = {
      {"map to rest", true, Scene::Rest, {"uiMapScene.unload", "ui.resetForScene Rest", "uiRestScene.reset", "audio.restAmbient"}},
      {"rest to map", false, Scene::MapRoom,
       {"ui.resetForScene MapRoom", "uiMapScene.load false", "mapRoom.resetCamera", "audio.fadeOutRestAmbient true"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    f.Calls();
    // Started without waiting, so that RunMove can look at IsLoading in each frame of the switch.
    const std::shared_ptr<bool> done = Start(
        s.loader, step.toRest ? s.loader->CoroutineMapSceneToRestScene() : s.loader->CoroutineRestSceneToMapScene());
    const LoadingWatch w = RunMove(f, [&] { return *done; });
    ASSERT_TRUE(*done);
    EXPECT_EQ(w.loadingFrames, 0) << "the switch leaves IsLoading as it is";
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), step.ends);
    EXPECT_EQ(mapParent->activeSelf(), !step.toRest);
    EXPECT_EQ(cameraParent->activeSelf(), !step.toRest);
    EXPECT_EQ(restParent->activeSelf(), step.toRest);
    std::vector<std::string> calls = f.Calls();
    std::vector<std::string> seen;
    // Keeps the listed calls in the order they came and drops the others. A listed call made twice
    // appears twice and fails the comparison.
    for (const std::string& call : calls)
      if (std::find(step.calls.begin(), step.calls.end(), call) != step.calls.end()) seen.push_back(call);
    EXPECT_EQ(seen, step.calls);
    ASSERT_FALSE(calls.empty());
    // The block on input has to enclose the whole switch: it is the first call traced, and its
    // release is the last.
    EXPECT_EQ(calls.front(), "ui.inputBlocker true");
    EXPECT_EQ(calls.back(), "ui.inputBlocker false");
  }
  // The public moves start the same routines and return at once.
  s.loader->MapSceneToRestScene();
  // No frame has run since the call, so the scene is still the old one; the change comes with the
  // frames that follow.
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::MapRoom);
  f.Frames(10);
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Rest);
  s.loader->RestSceneToMapScene();
  f.Frames(10);
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::MapRoom);
  for (ostrel::GameObject* go : {mapParent, cameraParent, restParent}) ostrel::Object::DestroyImmediate(go);
}


// --- What the session reads of the scene loader ------------------------------------------------

TEST(LevelLoaderSessionTest, TheControllerLeavesTheGameSceneThroughTheLoader) {
  // Expected are the scene in which the move ends and the two save files, the same pairs as for
  // the loader's own moves to the rest scene and at a campaign's end.
  struct Case {
    const char* name;
    bool proceed;
    Scene ends;
    bool main, backup;
  };
  const std::vector<Case> cases = {{"next adventure", true, Scene::MapRoom, true, true},
                                   {"campaign over", false, Scene::Titlescreen, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::GameSceneFixture f;
    MoveScene s;
    AdventureModel* model = TemplateAdventure(f);
    Catalogue catalogue(model);
    LoadScenesNow(f, s.loader, {Scene::Game});
    LevelLoaderScenes::SetActiveScene(Scene::Game);
    f.MakeAdventure(model, nullptr);
    // The moves are started through the controller, so this also checks that it finds the loader
    // and picks the right move.
    if (c.proceed) f.controller->ProceedToNextGame();
    else f.controller->EndCampaign(true);
    EXPECT_TRUE(LevelLoaderScenes::IsLoading());
    f.RunUntil([] { return !LevelLoaderScenes::IsLoading(); });
    EXPECT_EQ(LevelLoaderScenes::CurrentScene(), c.ends);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::exists(SaveLoadUtility::GetFilePath(0, false)), c.main);
    EXPECT_EQ(fs::exists(SaveLoadUtility::GetFilePath(0, true)), c.backup);
    if (c.proceed) {
      // The finished adventure has to be noted in the record when the party moves on; it is the
      // only one, id 7.
      EXPECT_EQ(f.record->CompletedAdventureIds, std::vector<int>{7});
    }
  }
  // Without a scene loader the controller says so and nothing moves.
  testing::GameSceneFixture f;
  // Puts the loading flag and the scenes back to their start values, since the check that nothing
  // moved rests on them.
  LevelLoaderScenes::ResetState();
  f.controller->ProceedToNextGame();
  f.controller->EndCampaign(false);
  // One line for each of the two calls, so neither passes in silence.
  EXPECT_EQ(f.Logged("no scene loader"), 2);
  EXPECT_FALSE(LevelLoaderScenes::IsLoading());
}

// Whether and how a session can be saved follows from the loader's current scene alone; which
// scenes are loaded makes no difference.
TEST(LevelLoaderSessionTest, SavesFollowTheLoadersCurrentScene) {
  testing::GameSceneFixture f;
  LoaderScene s;
  ostrel::SceneRegistry::Register("RestLocations", [](ostrel::Scene&) {});
  // All four are loaded together and stay so, which leaves the current scene as the one thing that
  // changes between the rows.
  LoadScenesNow(f, s.loader, {Scene::Game, Scene::Rest, Scene::MapRoom, Scene::Titlescreen});
  GameData* data = GameData::Instance();
  GameSerializer* game = GameData::Game();
  ASSERT_NE(game, nullptr);
  struct Row {
    Scene scene;
    bool canSave;
    bool sceneSerializer;
  };
  // Saving is allowed in three scenes and refused on the title screen, but the game scene alone
  // has objects of its own to capture.
  for (const Row& r : {Row{Scene::Rest, true, false}, Row{Scene::MapRoom, true, false}, Row{Scene::Game, true, true},
                       Row{Scene::Titlescreen, false, false}}) {
    SCOPED_TRACE(SceneName(r.scene));
    LevelLoaderScenes::SetActiveScene(r.scene);
    EXPECT_EQ(data->CanSave(), r.canSave);
    // Compares addresses: the serializer has to be the session's own scene part and not just
    // something that is not null.
    EXPECT_EQ(game->GetCurrentSceneSerializer() == &game->Adventure.Scene, r.sceneSerializer);
    EXPECT_EQ(game->GetCurrentSceneSerializer() == nullptr, !r.sceneSerializer);
  }
  LevelLoaderScenes::SetActiveScene(Scene::MapRoom);
  ASSERT_TRUE(RunToEnd(f, s.loader, data->CoroutineSave(true, false)));
  auto read = ReadSavedGame(ReadText(SaveLoadUtility::GetFilePath(0, false)));
  ASSERT_TRUE(read.has_value());
  // The scene written is the current one, the map room, although the game scene is loaded as well.
  EXPECT_EQ(read->CurrentScene, Scene::MapRoom);
  ostrel::SceneRegistry::Unregister("RestLocations");
}

}  // namespace
}  // namespace MOSK::VARN
