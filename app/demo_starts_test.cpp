// Each shipped demo adventure starts: its game scene is built from data/ with
// seed 7, and its setup runs to the first point where the players must act,
// with no error line on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actions/registration.h"
#include "app/scenes.h"
#include "content/content_loader.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "map/nodes.h"
#include "map/section.h"
#include "map/services.h"
#include "map/tile.h"
#include "map/tokens.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/widgets/localization.h"
#include "scenario/battleboard.h"
#include "scenario/frontend_services_testing.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"
#include "startup/services.h"
#include "varn/source_root.h"

namespace varn {
namespace {

using namespace MOSK::VARN;
namespace fs = std::filesystem;

const fs::path kData = fs::path(VARN_SOURCE_ROOT) / "data";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ErrorText(const ostrel::LogCapture& log) {
  std::string out;
  for (const auto& e : log.entries())
    if (e.type == ostrel::LogType::Error || e.type == ostrel::LogType::Exception) out += e.message + "\n";
  return out;
}

// One demo adventure: its campaign, the adventure, the string table of the
// campaign's code, and the text of the first message the players answer.
struct DemoStart {
  const char* name;
  int campaignId;
  int adventureId;
  const char* table;
  const char* firstMessageKey;
};

void PrintTo(const DemoStart& start, std::ostream* os) { *os << start.name; }

const DemoStart kStarts[] = {
    {"the tutorial", 10, 10, "LANTERN/LANTERN_en.csv", "LANTERN_TUT_WELCOME"},
    {"the Gullscar ferry", 20, 21, "REEDMOOR/REEDMOOR_en.csv", "ADV21_INTRO"},
    {"the sunken kiln", 20, 22, "REEDMOOR/REEDMOOR_en.csv", "ADV22_INTRO"},
    {"the Thornwick beacon", 20, 23, "REEDMOOR/REEDMOOR_en.csv", "ADV23_INTRO"},
};

// "LANTERN/LANTERN_en.csv" -> "LANTERN/LANTERN_fr.csv".
std::string FrenchTable(const DemoStart& start) {
  std::string table = start.table;
  return table.replace(table.size() - std::string("en.csv").size(), 2, "fr");
}

// The text of a key in a table file; empty when the file lacks it.
std::string TextIn(const fs::path& table, const std::string& key) {
  for (const auto& row : ostrel::ui::Localization::ParseCSV(ReadText(table)))
    if (row.size() > 1 && row[0] == key) return row[1];
  return "";
}

// The data folder's content with every product owned, its English tables, a
// game scene fixture and the scene loader that builds the adventure in it.
class DemoGame {
 public:
  MOSK::VARN::testing::GameSceneFixture f;

  DemoGame() {
    content_ = ContentSet::Load("content");
    content_->MakeCurrent();
    UserCollectionManager::Initialize(content_->database());
    for (const auto& product : UserCollectionManager::GetProducts(false, true))
      if (product) MOSK::Common::MOSKPlayerPrefs::SetBool(product->name(), true);
    UserCollectionManager::LoadUserCollection();
    RegisterScenes();  // the fixture's session took the save services; the start scene installs them
    MapServices::SetSaves(&SaveGameMapServices::Instance());
    loaderObject_ = ostrel::GameObject::Create("LevelLoader");
    loader = loaderObject_->AddComponent<LevelLoader>();
    loader->SeedSource = [] { return 7; };
  }
  ~DemoGame() {
    ostrel::SceneManager::UnloadSceneAsync("Tiles");
    ostrel::SceneManager::UnloadSceneAsync("Empty");
    f.engine.TickFrames(3, 0.02f);
    ostrel::Object::DestroyImmediate(loaderObject_);
  }

  // Starts building the start's adventure; `loaded` is set once the scene stands.
  // With "fr" the French tables are merged over the English ones and French is chosen.
  void Start(const DemoStart& start, const std::string& language = "en") {
    ostrel::ui::Localization::LoadCSV(ReadText(kData / "localization/Main/Main_en.csv"), false, false);
    ostrel::ui::Localization::LoadCSV(ReadText(kData / "localization" / start.table), true, false);
    if (language == "fr") {
      ostrel::ui::Localization::LoadCSV(ReadText(kData / "localization/Main/Main_fr.csv"), true, false);
      ostrel::ui::Localization::LoadCSV(ReadText(kData / "localization" / FrenchTable(start)), true, false);
      ostrel::ui::Localization::SetLanguage("French");
    }
    f.record->CampaignId = start.campaignId;
    f.record->CurrentAdventureId = start.adventureId;
    AdventureModel* adventure = UserCollectionManager::GetAdventure(start.adventureId, false);
    loader->StartCoroutine([](LevelLoader* l, std::shared_ptr<SerializedGame> r, AdventureModel* m, bool* d) -> ostrel::Routine {
      ostrel::Routine load = l->CoroutineLoadGameScene(r, m, l->NextSeed());
      co_await std::move(load);
      *d = true;
    }(loader, f.record, adventure, &loaded));
  }

  // A popup holds a message that only the players can answer (the fakes
  // answer nothing unless told).
  bool Deciding() const {
    for (MOSK::VARN::testing::FakeMessagePopup* popup : {f.ui->main(), f.ui->enemy(), f.ui->tutorial()})
      if (popup != nullptr && popup->IsShowingMessage()) return true;
    return false;
  }

  LevelLoader* loader = nullptr;
  bool loaded = false;

 private:
  std::shared_ptr<ContentSet> content_;
  ostrel::GameObject* loaderObject_ = nullptr;
};

class DemoDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::SetDataPath(kData.string());
    MOSK::VARN::Actions::RegisterActions();  // as the program's start does
    RegisterScenes();
  }
  void TearDown() override {
    ostrel::Application::SetDataPath("");
    FrontEndServices::ResetWarnings();
    UserCollectionManager::Clear();
    ostrel::ui::Localization::Reset();
  }
};

class DemoStartsTest : public DemoDataTest, public ::testing::WithParamInterface<DemoStart> {};

TEST_P(DemoStartsTest, SetupRunsToTheFirstDecisionWithoutAnError) {
  const DemoStart& start = GetParam();
  DemoGame game;
  ASSERT_NE(UserCollectionManager::GetCampaign(start.campaignId, false), nullptr) << start.name;
  ASSERT_NE(UserCollectionManager::GetAdventure(start.adventureId, false), nullptr) << start.name;
  game.Start(start);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  f.RunUntil([&] { return game.loaded && game.Deciding(); }, 20000, 0.05f);
  ASSERT_TRUE(game.loaded) << start.name;
  ASSERT_FALSE(game.loader->LastLoadFailed()) << start.name << "\n" << ErrorText(f.log);
  EXPECT_TRUE(game.Deciding()) << start.name << ": setup ended without a decision";
  // The seed builds tile maps; a battleboard adventure builds none.
  if (UserCollectionManager::GetAdventure(start.adventureId, false)->Type == AdventureTypes::Normal) {
    EXPECT_EQ(f.record->LastUsedSeed, 7);
  }
  ASSERT_NE(f.controller->CurrentAdventure(), nullptr);
  EXPECT_EQ(f.controller->CurrentAdventure()->ModelId(), start.adventureId);
  EXPECT_TRUE(f.controller->CurrentAdventure()->IsRunningSetup()) << "the decision comes within the setup";
  // The message is the first one authored, in its English text.
  const std::string text = ostrel::ui::Localization::Get(start.firstMessageKey);
  ASSERT_NE(text, start.firstMessageKey) << "the key is in no table";
  bool shown = false;
  for (const std::string& line : f.Calls())
    if (line.find(text) != std::string::npos) shown = true;
  EXPECT_TRUE(shown) << start.name << ": \"" << text << "\" was not shown";
  EXPECT_EQ(ErrorText(f.log), "") << start.name;
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoStartsTest, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<DemoStart>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A French start shows the first message in the French table's text.
TEST_F(DemoDataTest, TheTutorialsFirstMessageShowsInFrench) {
  const DemoStart& start = kStarts[0];
  const std::string french = TextIn(kData / "localization" / FrenchTable(start), start.firstMessageKey);
  ASSERT_FALSE(french.empty());
  ASSERT_NE(french, TextIn(kData / "localization" / start.table, start.firstMessageKey));
  DemoGame game;
  game.Start(start, "fr");
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  f.RunUntil([&] { return game.loaded && game.Deciding(); }, 20000, 0.05f);
  ASSERT_TRUE(game.Deciding());
  bool shown = false;
  for (const std::string& line : f.Calls())
    if (line.find(french) != std::string::npos) shown = true;
  EXPECT_TRUE(shown) << "\"" << french << "\" was not shown";
  EXPECT_EQ(ErrorText(f.log), "");
}

// The kind of the last message the popup showed ("normal", "confirm", "choice", ...).
std::string LastShownKind(const MOSK::VARN::testing::FakeMessagePopup* popup) {
  const auto& trace = MOSK::VARN::testing::Trace();
  const std::string prefix = popup->label + ".";
  for (auto it = trace.rbegin(); it != trace.rend(); ++it) {
    if (it->rfind(prefix, 0) != 0) continue;
    const std::string kind = it->substr(prefix.size(), it->find(' ') - prefix.size());
    if (kind != "answer" && kind != "close" && kind != "visible" && kind != "refused") return kind;
  }
  return "";
}

// The first Reedmoor adventure played by scripted players through its graphs:
// the party explores into the reeds and crosses on the ferry (a choice, then a
// challenge), the flood's threat event spawns at threat 6, and the round start
// after both is the save point; the saved game is loaded again, goes on from
// the save point, and the round after it wins and leads to the rest scene with
// the campaign's course set.
TEST_F(DemoDataTest, TheGullscarFerryIsCrossedSavedResumedAndWon) {
  const DemoStart& ferry = kStarts[1];
  ASSERT_EQ(ferry.adventureId, 21);
  DemoGame game;
  game.Start(ferry);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  MOSK::VARN::testing::FakeUIGame* ui = f.ui;
  auto mission = [&]() -> std::string {
    Adventure* adventure = game.loaded ? f.controller->CurrentAdventure() : nullptr;
    if (adventure == nullptr || adventure->GetFSM() == nullptr || adventure->GetFSM()->fsm() == nullptr) return "";
    return adventure->GetFSM()->fsm()->ActiveStateName();
  };
  // The players answer every popup: the first choice, a challenge sum of 3, the first hero or spot.
  auto answer = [&] {
    for (MOSK::VARN::testing::FakeMessagePopup* popup : {ui->main(), ui->enemy(), ui->tutorial()}) {
      if (!popup->IsShowingMessage() || !popup->answers.empty()) continue;
      const std::string kind = LastShownKind(popup);
      if (kind == "choice") {
        popup->answers.push_back("choice:0");
      } else if (kind == "challenge") {
        popup->answers = {"delta:+3", "confirm"};
      } else if (kind == "heroes" || kind == "highlights") {
        popup->answers = {"pick:0", "confirm"};
      } else {
        popup->answers.push_back("confirm");
      }
    }
  };
  // Nothing runs: no popup, no round end, no save, the graph idle, for a second of game time.
  int quiet = 0;
  auto settled = [&] {
    Adventure* adventure = game.loaded ? f.controller->CurrentAdventure() : nullptr;
    const std::string state = mission();
    const bool still = adventure != nullptr && !adventure->IsRunningSetup() && !game.Deciding() &&
                       !f.controller->IsEndingRound() && !LevelLoaderScenes::IsLoading() &&
                       (GameData::Current() == nullptr || !GameData::Current()->IsSaving()) &&
                       (state == "Idle" || state == "SavePoint");
    quiet = still ? quiet + 1 : 0;
    return quiet > 20;
  };
  auto runUntilSettled = [&](int limit) {
    quiet = 0;
    return f.RunUntil([&] { answer(); return settled(); }, limit, 0.05f) < limit;
  };
  // The objective label shows the key's text (or the key where the text is missing).
  auto objectiveIs = [&](const char* key) { return ui->objective == key || ui->objective == ostrel::ui::Localization::Get(key); };
  auto node = [](int encounterId) -> GameNode* {
    for (GameNode* n : ostrel::FindObjectsOfType<GameNode>(true))
      if (n->EncounterId == encounterId) return n;
    return nullptr;
  };
  auto endRound = [&] {
    f.controller->EndRound();
    f.Frames(2, 0.05f);
    return runUntilSettled(8000);
  };

  ASSERT_TRUE(runUntilSettled(20000)) << "setup: " << mission();
  ASSERT_FALSE(game.loader->LastLoadFailed()) << ErrorText(f.log);
  Adventure* adventure = f.controller->CurrentAdventure();
  ASSERT_NE(adventure, nullptr);
  EXPECT_TRUE(objectiveIs("ADV21_OBJECTIVE")) << ui->objective;

  // Round 1: explore every tile that can be explored, then cross.
  for (int pass = 0; pass < 4; ++pass) {
    for (const auto& section : f.controller->GameMap->Sections) {
      for (const auto& tile : section->Tiles) {
        if (!tile || !tile->IsVisible() || tile->IsExplored() || !tile->ExploreNode) continue;
        tile->ExploreNode->Fsm()->fsm()->SendEvent("NODE CLICKED");
        f.Frames(2, 0.05f);
        ASSERT_TRUE(runUntilSettled(8000)) << "exploring " << tile->Id();
      }
    }
  }
  GameNode* ferryNode = node(14);
  ASSERT_NE(ferryNode, nullptr);
  ASSERT_TRUE(ferryNode->IsVisible()) << "the reeds were revealed and the ferry's tile explored";
  ferryNode->Fsm()->fsm()->SendEvent("NODE CLICKED");
  f.Frames(2, 0.05f);
  ASSERT_TRUE(runUntilSettled(8000));
  EXPECT_EQ(ferryNode->Fsm()->fsm()->ActiveStateName(), "Spent");
  EXPECT_FALSE(ferryNode->IsVisible());
  EXPECT_TRUE(objectiveIs("ADV21_OBJECTIVE_CROSSED")) << ui->objective;
  const SerializedGame* playing = GameData::Current()->Record();
  EXPECT_NE(std::find(playing->UnlockedChainEncounterIds.begin(), playing->UnlockedChainEncounterIds.end(), 13),
            playing->UnlockedChainEncounterIds.end());

  // Threat reaches 6 within two round ends: the flood spawns on the explored shore.
  const std::string floodText = ostrel::ui::Localization::Get("ADV21_THREAT_FLOOD");
  auto shown = [&](const std::string& text) {
    for (const std::string& line : MOSK::VARN::testing::Trace())
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  for (int round = 0; round < 2 && mission() != "SavePoint"; ++round) {
    ASSERT_TRUE(endRound()) << mission();
    if (!shown(floodText)) {
      EXPECT_NE(mission(), "SavePoint") << "no save point before the flood";
    }
  }
  EXPECT_TRUE(shown(floodText)) << "the threat-6 event";
  EXPECT_FALSE(adventure->EnemiesInPlay.empty()) << "the flood spawned enemies";

  // The round start after both: the save point.
  EXPECT_EQ(mission(), "SavePoint");
  std::shared_ptr<SerializedGame> saved = SaveLoadUtility::LoadSaveGame(GameData::Current()->CurrentSaveIndex(), false);
  ASSERT_NE(saved, nullptr);
  const MOSK::Common::SavedFsm* graph = nullptr;
  for (const auto& fsm : saved->AdventureData.SceneData.FSMSaveData)
    if (fsm.Name == "FSM") graph = &fsm;
  ASSERT_NE(graph, nullptr) << "the mission graph is saved";
  EXPECT_EQ(graph->ActiveStateName, "SavePoint");

  // The saved game again: it goes on from the save point, and the next round wins.
  game.loader->Hotload(saved);
  f.Frames(2, 0.05f);
  ASSERT_TRUE(runUntilSettled(20000));
  adventure = f.controller->CurrentAdventure();
  ASSERT_NE(adventure, nullptr);
  EXPECT_EQ(mission(), "Idle");
  EXPECT_TRUE(adventure->GetFSM()->fsm()->variables().FindBool("ShoreHeld")->Value());
  f.controller->EndRound();
  f.RunUntil([&] {
    answer();
    const SerializedGame* r = GameData::Current() != nullptr ? GameData::Current()->Record() : nullptr;
    return r != nullptr && !r->CompletedAdventureIds.empty() && !LevelLoaderScenes::IsLoading();
  }, 20000, 0.05f);
  const SerializedGame* rest = GameData::Current()->Record();
  EXPECT_EQ(rest->CompletedAdventureIds, (std::vector<int32_t>{21}));
  EXPECT_EQ(rest->CurrentAdventureId, 22);
  EXPECT_EQ(rest->AlternativeAdventureIds, (std::vector<int32_t>{23}));
  EXPECT_NE(rest->RestTextOverride.find("ADV21_EPILOGUE"), std::string::npos) << rest->RestTextOverride;
  EXPECT_EQ(ErrorText(f.log), "");
}

// Scripted players over a demo game: they answer every popup (the first
// choice, a challenge sum of 3, the first hero or spot, "confirm" for the
// rest), tap nodes, end rounds, and wait until the game stands still.
class ScriptedParty {
 public:
  explicit ScriptedParty(DemoGame& game) : game_(game), f_(game.f) {}

  Adventure* adventure() const { return game_.loaded ? f_.controller->CurrentAdventure() : nullptr; }

  // The mission graph's active state; empty without an adventure.
  std::string Mission() const {
    Adventure* a = adventure();
    if (a == nullptr || a->GetFSM() == nullptr || a->GetFSM()->fsm() == nullptr) return "";
    return a->GetFSM()->fsm()->ActiveStateName();
  }

  void Answer() {
    MOSK::VARN::testing::FakeUIGame* ui = f_.ui;
    for (MOSK::VARN::testing::FakeMessagePopup* popup : {ui->main(), ui->enemy(), ui->tutorial()}) {
      if (!popup->IsShowingMessage() || !popup->answers.empty()) continue;
      const std::string kind = LastShownKind(popup);
      if (kind == "choice") {
        popup->answers.push_back("choice:0");
      } else if (kind == "challenge") {
        popup->answers = {"delta:+3", "confirm"};
      } else if (kind == "heroes" || kind == "highlights") {
        popup->answers = {"pick:0", "confirm"};
      } else {
        popup->answers.push_back("confirm");
      }
    }
  }

  // Frames, answering, until nothing runs for a second of game time: no
  // popup, no round end, no load or save, the mission graph idle or at its
  // save point. False when `limit` frames were not enough.
  bool RunUntilSettled(int limit) {
    int quiet = 0;
    auto settled = [&] {
      Adventure* a = adventure();
      const std::string state = Mission();
      const bool still = a != nullptr && !a->IsRunningSetup() && !game_.Deciding() && !f_.controller->IsEndingRound() &&
                         !LevelLoaderScenes::IsLoading() &&
                         (GameData::Current() == nullptr || !GameData::Current()->IsSaving()) &&
                         (state == "Idle" || state == "SavePoint");
      quiet = still ? quiet + 1 : 0;
      return quiet > 20;
    };
    return f_.RunUntil([&] { Answer(); return settled(); }, limit, 0.05f) < limit;
  }

  // Frames, answering, until `done`; false when `limit` frames were not enough.
  bool RunUntil(const std::function<bool()>& done, int limit) {
    return f_.RunUntil([&] { Answer(); return done(); }, limit, 0.05f) < limit;
  }

  // A click on the node, as the board's input sends it.
  bool Tap(GameNode* node) {
    node->Fsm()->fsm()->SendEvent("NODE CLICKED");
    f_.Frames(2, 0.05f);
    return RunUntilSettled(8000);
  }

  // Every tile that can be explored, explored (new ones show as sections open).
  bool ExploreAll() {
    for (int pass = 0; pass < 4; ++pass)
      for (const auto& section : f_.controller->GameMap->Sections)
        for (const auto& tile : section->Tiles) {
          if (!tile || !tile->IsVisible() || tile->IsExplored() || !tile->ExploreNode) continue;
          if (!Tap(tile->ExploreNode.get())) return false;
        }
    return true;
  }

  bool EndRound() {
    f_.controller->EndRound();
    f_.Frames(2, 0.05f);
    return RunUntilSettled(8000);
  }

  static GameNode* Node(int encounterId) {
    for (GameNode* n : ostrel::FindObjectsOfType<GameNode>(true))
      if (n->EncounterId == encounterId) return n;
    return nullptr;
  }

  // Some popup showed the text.
  static bool Shown(const std::string& text) {
    for (const std::string& line : MOSK::VARN::testing::Trace())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  bool ObjectiveIs(const char* key) const {
    return f_.ui->objective == key || f_.ui->objective == ostrel::ui::Localization::Get(key);
  }

  // The mission graph as the game's current save slot holds it.
  static std::string SavedMissionState(const SerializedGame& saved) {
    for (const auto& fsm : saved.AdventureData.SceneData.FSMSaveData)
      if (fsm.Name == "FSM") return fsm.ActiveStateName;
    return "";
  }

 private:
  DemoGame& game_;
  MOSK::VARN::testing::GameSceneFixture& f_;
};

// How the party opens the kiln gate: with the kiln key the key is spent; without
// it the chosen hero forces the gate and takes a corruption.
struct KilnGate {
  const char* name;
  std::vector<int> items;  // the party's items as 22 begins
  int corruption;          // the party's corruption at the rest save
  bool keyLeft;            // the key is still in the party's items then
};

void PrintTo(const KilnGate& gate, std::ostream* os) { *os << gate.name; }

class SunkenKilnTest : public DemoDataTest, public ::testing::WithParamInterface<KilnGate> {};

// The second Reedmoor adventure, begun as the first one leaves the campaign
// (21 done, the drowned bell unlocked): the spawn points send their groups,
// the party explores, rings the drowned bell and opens the kiln gate; the next
// round start is the save point; the saved game is loaded again, the embers
// bring the warden with the round end after it, and the round start wins and
// leads to the rest scene with the finale next.
TEST_P(SunkenKilnTest, TheKilnIsOpenedSavedResumedAndWon) {
  const KilnGate& way = GetParam();
  const DemoStart& kiln = kStarts[2];
  ASSERT_EQ(kiln.adventureId, 22);
  DemoGame game;
  game.f.record->CompletedAdventureIds = {21};
  game.f.record->UnlockedChainEncounterIds = {13};
  game.f.record->AlternativeAdventureIds = {23};
  game.f.record->ItemIds = way.items;
  game.Start(kiln);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  ScriptedParty party(game);

  ASSERT_TRUE(party.RunUntilSettled(20000)) << "setup: " << party.Mission();
  ASSERT_FALSE(game.loader->LastLoadFailed()) << ErrorText(f.log);
  Adventure* adventure = party.adventure();
  ASSERT_NE(adventure, nullptr);
  EXPECT_TRUE(party.ObjectiveIs("ADV22_OBJECTIVE")) << f.ui->objective;
  EXPECT_FALSE(adventure->EnemiesInPlay.empty()) << "the spawn points sent the kiln's guard";

  ASSERT_TRUE(party.ExploreAll());
  // The bell: a spot, a title and a skill for a hero.
  GameNode* bell = ScriptedParty::Node(13);
  ASSERT_NE(bell, nullptr) << "the unlocked chain encounter is dealt";
  ASSERT_TRUE(bell->IsVisible());
  ASSERT_TRUE(party.Tap(bell));
  EXPECT_EQ(bell->Fsm()->fsm()->ActiveStateName(), "Spent");
  EXPECT_TRUE(ScriptedParty::Shown(ostrel::ui::Localization::Get("ENC_13_TEXT")));

  // The gate: the first hero tries it.
  GameNode* gate = ScriptedParty::Node(15);
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(gate->IsVisible()) << "the kiln's section was revealed";
  ASSERT_TRUE(party.Tap(gate));
  EXPECT_EQ(gate->Fsm()->fsm()->ActiveStateName(), "Spent");
  EXPECT_FALSE(gate->IsVisible());
  EXPECT_TRUE(adventure->GetFSM()->fsm()->variables().FindBool("GateOpen")->Value());

  // The round start after the gate opened: the save point.
  ASSERT_TRUE(party.EndRound()) << party.Mission();
  EXPECT_EQ(party.Mission(), "SavePoint");
  EXPECT_TRUE(party.ObjectiveIs("ADV22_OBJECTIVE_ESCAPE")) << f.ui->objective;
  std::shared_ptr<SerializedGame> saved = SaveLoadUtility::LoadSaveGame(GameData::Current()->CurrentSaveIndex(), false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ScriptedParty::SavedMissionState(*saved), "SavePoint");

  // The saved game again: it goes on from the save point; the embers come
  // with the next round end, and the round start after it wins.
  game.loader->Hotload(saved);
  f.Frames(2, 0.05f);
  ASSERT_TRUE(party.RunUntilSettled(20000));
  adventure = party.adventure();
  ASSERT_NE(adventure, nullptr);
  EXPECT_EQ(party.Mission(), "Idle");
  EXPECT_TRUE(adventure->GetFSM()->fsm()->variables().FindBool("Escaped")->Value());
  EXPECT_FALSE(adventure->EnemiesInPlay.empty()) << "the guard is back with the saved game";
  f.controller->EndRound();
  ASSERT_TRUE(party.RunUntil([&] {
    const SerializedGame* r = GameData::Current() != nullptr ? GameData::Current()->Record() : nullptr;
    return r != nullptr && r->CompletedAdventureIds.size() == 2 && !LevelLoaderScenes::IsLoading();
  }, 20000)) << party.Mission();
  EXPECT_TRUE(ScriptedParty::Shown(ostrel::ui::Localization::Get("ADV22_THREAT_EMBERS"))) << "the threat-8 event spawns the warden (its message shows only then)";

  // The rest save.
  std::shared_ptr<SerializedGame> rest = SaveLoadUtility::LoadSaveGame(GameData::Current()->CurrentSaveIndex(), false);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->CompletedAdventureIds, (std::vector<int32_t>{21, 22}));
  EXPECT_EQ(rest->CurrentAdventureId, 23);
  EXPECT_TRUE(rest->AlternativeAdventureIds.empty());
  EXPECT_EQ(rest->overrideCutsceneId, 13);
  EXPECT_NE(rest->RestTextOverride.find("ADV22_EPILOGUE"), std::string::npos) << rest->RestTextOverride;
  EXPECT_EQ(rest->CurrentScene, Scene::MapRoom);
  // What the graphs awarded: the bell's title and chronicling to a hero, and
  // a corruption where the gate was forced.
  int titled = 0, chroniclers = 0, corruption = 0;
  for (const auto& hero : rest->HeroInfo) {
    titled += static_cast<int>(std::count(hero.UnlockedTitleIds.begin(), hero.UnlockedTitleIds.end(), 21));
    chroniclers += static_cast<int>(std::count(hero.EquippedSkillIds.begin(), hero.EquippedSkillIds.end(), 232));
    corruption += hero.Corruption;
  }
  EXPECT_EQ(titled, 1);
  EXPECT_EQ(chroniclers, 1);
  EXPECT_EQ(corruption, way.corruption) << way.name;
  EXPECT_EQ(std::count(rest->ItemIds.begin(), rest->ItemIds.end(), 25), way.keyLeft ? 1 : 0) << way.name;
  EXPECT_EQ(ErrorText(f.log), "");
}

INSTANTIATE_TEST_SUITE_P(Demo, SunkenKilnTest,
                         ::testing::Values(KilnGate{"forced", {}, 1, false}, KilnGate{"unlocked", {20, 25}, 0, false}),
                         [](const ::testing::TestParamInfo<KilnGate>& info) { return std::string(info.param.name); });

// The drowned bell mends Wren, and only her: with the demo party both fallen,
// ringing it brings Wren back and leaves Corvel down.
TEST_F(DemoDataTest, TheDrownedBellHealsWrenAlone) {
  DemoGame game;
  game.f.record->CompletedAdventureIds = {21};
  game.f.record->UnlockedChainEncounterIds = {13};
  game.f.record->HeroInfo = {SerializedHero(10), SerializedHero(11)};  // Wren, Corvel
  GameData::Initialize(game.f.record);
  game.Start(kStarts[2]);
  ScriptedParty party(game);
  ASSERT_TRUE(party.RunUntilSettled(20000));
  ASSERT_TRUE(party.ExploreAll());
  GameNode* bell = ScriptedParty::Node(13);
  ASSERT_NE(bell, nullptr);
  ASSERT_TRUE(bell->IsVisible());
  for (int i = 0; i < 2; ++i) GameData::Current()->SetHeroStatus(i, HeroStatus::Defeated);
  ASSERT_TRUE(party.Tap(bell));
  EXPECT_EQ(bell->Fsm()->fsm()->ActiveStateName(), "Spent");
  const auto& heroes = GameData::Current()->Record()->HeroInfo;
  ASSERT_EQ(heroes.size(), 2u);
  EXPECT_EQ(heroes[0].Status, static_cast<int>(HeroStatus::Normal)) << "Wren";
  EXPECT_EQ(heroes[1].Status, static_cast<int>(HeroStatus::Defeated)) << "Corvel";
  EXPECT_EQ(ErrorText(game.f.log), "");
}

// The kiln's gate left shut: the threat climbs to the collapse, which takes
// one hero (the others play on); the defeated hero ends the adventure at the
// next round end, and the campaign with its defeat cutscene on the title screen.
TEST_F(DemoDataTest, TheKilnsCollapseTakesOneHeroAndTheNextRoundEndLosesTheCampaign) {
  MOSK::VARN::testing::FakeCutscene cutscene;
  MOSK::VARN::testing::FakeStartUpMenu titleMenu;
  DemoGame game;
  game.f.record->CompletedAdventureIds = {21};
  game.Start(kStarts[2]);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  ScriptedParty party(game);
  ASSERT_TRUE(party.RunUntilSettled(20000));
  const std::string collapse = ostrel::ui::Localization::Get("ADV22_THREAT_COLLAPSE");
  auto defeated = [&] {
    int n = 0;
    for (const auto& hero : f.record->HeroInfo) n += hero.Status == static_cast<int>(HeroStatus::Defeated) ? 1 : 0;
    return n;
  };
  for (int round = 0; round < 4 && !ScriptedParty::Shown(collapse); ++round) ASSERT_TRUE(party.EndRound());
  ASSERT_TRUE(ScriptedParty::Shown(collapse)) << "the threat-16 event";
  EXPECT_EQ(defeated(), 1) << "the fall takes one hero";
  EXPECT_EQ(LevelLoaderScenes::CurrentScene(), Scene::Game) << "the others play on";
  ASSERT_NE(party.adventure(), nullptr);
  EXPECT_EQ(party.Mission(), "Idle");

  f.controller->EndRound();
  ASSERT_TRUE(party.RunUntil([] {
    return LevelLoaderScenes::CurrentScene() == Scene::Titlescreen && !LevelLoaderScenes::IsLoading();
  }, 20000)) << party.Mission();
  ASSERT_NE(cutscene.lastLoaded, nullptr);
  EXPECT_EQ(cutscene.lastLoaded->Id(), 12) << "the campaign's defeat cutscene";
  EXPECT_TRUE(ScriptedParty::Shown("startUpMenu.show"));
  EXPECT_EQ(ErrorText(f.log), "");
}

// The finale is fought on two battleboards: its two skins load their scenery
// and join into one board, which the setup's graph then shows whole.
TEST_F(DemoDataTest, TheThornwickBeaconJoinsItsTwoBoardsIntoOne) {
  const DemoStart& beacon = kStarts[3];
  ASSERT_EQ(beacon.adventureId, 23);
  DemoGame game;
  ostrel::GameObject* tokens = ostrel::GameObject::Create("Tokens3DManager");
  game.f.controller->Tokens3DManager = tokens->AddComponent<Token3DManager>();
  game.Start(beacon);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  f.RunUntil([&] { return game.loaded && game.Deciding(); }, 20000, 0.05f);
  ASSERT_TRUE(game.loaded);
  ASSERT_FALSE(game.loader->LastLoadFailed()) << ErrorText(f.log);
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Battleboard_Forest));  // the grass board
  EXPECT_TRUE(LevelLoaderScenes::IsSceneLoaded(Scene::Battleboard_Rock));    // the quarry board
  EXPECT_FALSE(LevelLoaderScenes::IsSceneLoaded(Scene::Tiles));
  EXPECT_EQ(ostrel::GameObject::FindGameObjectsWithTag("Battleboard").size(), 1u);
  ASSERT_TRUE(Battleboard::BBManager::IsInitialized());
  Battleboard::BBManager* manager = Battleboard::BBManager::Instance();
  ASSERT_NE(manager->Board1.get(), nullptr);
  ASSERT_NE(manager->Board2.get(), nullptr);
  EXPECT_NE(manager->Board1.get(), manager->Board2.get());

  // Past the opening message the graph shows both boards and reveals the terrain.
  f.ui->main()->answers.push_back("continue");
  f.RunUntil([&] { return LastShownKind(f.ui->main()) == "normal" && f.ui->main()->IsShowingMessage() &&
                          f.controller->CurrentAdventure()->GetFSM()->fsm()->ActiveStateName() != "Intro"; },
             2000, 0.05f);
  EXPECT_EQ(f.controller->CurrentAdventure()->GetFSM()->fsm()->ActiveStateName(), "Terrain");
  EXPECT_TRUE(manager->Board2->gameObject()->activeInHierarchy());
  EXPECT_EQ(ErrorText(f.log), "");
  for (const char* name : {"BattleBoard_Forest", "BattleBoard_Rock"}) ostrel::SceneManager::UnloadSceneAsync(name);
  f.engine.TickFrames(3, 0.02f);
  ostrel::Object::DestroyImmediate(tokens);
}


// The finale as the campaign reaches it (by default 21 and 22 done, the kiln's extra
// cutscene chosen by 22's victory), with the interface of the campaign's end:
// the cutscene player and the title menu.
class FinaleTest : public DemoDataTest {
 protected:
  void StartFinale(DemoGame& game, std::vector<int> completed = {21, 22}, int endingOverride = 13) {
    tokens_ = ostrel::GameObject::Create("Tokens3DManager");
    game.f.controller->Tokens3DManager = tokens_->AddComponent<Token3DManager>();
    game.f.record->CompletedAdventureIds = std::move(completed);
    game.f.record->overrideCutsceneId = endingOverride;
    game.Start(kStarts[3]);
  }
  // Frames until the title screen stands; the cutscene played on the way.
  bool RunToTheTitleScreen(ScriptedParty& party) {
    return party.RunUntil([] {
      return LevelLoaderScenes::CurrentScene() == Scene::Titlescreen && !LevelLoaderScenes::IsLoading();
    }, 20000);
  }
  void TearDown() override {
    for (const char* name : {"BattleBoard_Forest", "BattleBoard_Rock"})
      if (ostrel::SceneManager::IsSceneLoaded(name)) ostrel::SceneManager::UnloadSceneAsync(name);
    if (tokens_ != nullptr) ostrel::Object::DestroyImmediate(tokens_);
    DemoDataTest::TearDown();
  }
  static EnemyGroup* Warden(Adventure* adventure) {
    for (const auto& group : adventure->EnemiesInPlay)
      if (group && group->Model && group->Model->Id() == 12) return group.get();
    return nullptr;
  }
  MOSK::VARN::testing::FakeCutscene cutscene;
  MOSK::VARN::testing::FakeStartUpMenu titleMenu;

 private:
  ostrel::GameObject* tokens_ = nullptr;
};

// The way the party came to the finale, and the ending its victory plays:
// through the kiln, the one 22's victory chose; straight from the ferry (21's
// alternative), the campaign's victory cutscene.
struct FinaleRoute {
  const char* name;
  std::vector<int> completed;
  int endingOverride;
  int ending;
};

void PrintTo(const FinaleRoute& route, std::ostream* os) { *os << route.name; }

class FinaleVictoryTest : public FinaleTest, public ::testing::WithParamInterface<FinaleRoute> {};

// The party fights the warden down within three rounds (a first blow it
// answers, then the last); the storm comes with the third round's end, the
// round start after the warden's fall is the save point, the saved game is
// loaded again, and the next round start wins: the campaign ends on the
// title screen with the ending of its route.
TEST_P(FinaleVictoryTest, TheWardenFallsTheBeaconIsLitAndTheCampaignIsWon) {
  const FinaleRoute& route = GetParam();
  DemoGame game;
  StartFinale(game, route.completed, route.endingOverride);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  ScriptedParty party(game);
  ASSERT_TRUE(party.RunUntilSettled(20000)) << "setup: " << party.Mission();
  ASSERT_FALSE(game.loader->LastLoadFailed()) << ErrorText(f.log);
  Adventure* adventure = party.adventure();
  ASSERT_NE(adventure, nullptr);
  EnemyGroup* warden = Warden(adventure);
  ASSERT_NE(warden, nullptr) << "the warden is summoned onto the boards";
  EXPECT_TRUE(ScriptedParty::Shown(ostrel::ui::Localization::Get("ADV23_WARDEN")));

  // Round 1: a blow the warden survives and answers.
  const int health = warden->GetUnitHealth(0);
  ASSERT_GT(health, 5);
  warden->SetUnitHealth(0, health - 5);
  adventure->StartCoroutine(adventure->CoroutinePerformPlayerAttackFinish(warden, 0, true));
  ASSERT_TRUE(party.RunUntilSettled(8000));
  ASSERT_EQ(Warden(adventure), warden);
  EXPECT_TRUE(ScriptedParty::Shown(ostrel::ui::Localization::Get("UI_PROMPT_CAN_ATTACK"))) << "the counter-attack";
  ASSERT_TRUE(party.EndRound()) << party.Mission();
  ASSERT_TRUE(party.EndRound()) << party.Mission();
  EXPECT_EQ(party.Mission(), "Idle") << "the warden stands";

  // Round 3: the last blow.
  ASSERT_NE(Warden(adventure), nullptr);
  for (int i = 0; i < warden->UnitStartCount(); ++i) warden->SetUnitHealth(i, 0);
  adventure->StartCoroutine(adventure->CoroutinePerformPlayerAttackFinish(warden, warden->UnitStartCount(), false));
  ASSERT_TRUE(party.RunUntilSettled(8000));
  EXPECT_EQ(Warden(adventure), nullptr);
  EXPECT_TRUE(adventure->GetFSM()->fsm()->variables().FindBool("WardenDown")->Value());

  // The storm with no warden left to rouse, then the save point.
  ASSERT_TRUE(party.EndRound()) << party.Mission();
  EXPECT_TRUE(ScriptedParty::Shown(ostrel::ui::Localization::Get("ADV23_THREAT_STORM"))) << "the threat-10 event";
  EXPECT_EQ(party.Mission(), "SavePoint");
  EXPECT_TRUE(party.ObjectiveIs("ADV23_OBJECTIVE_LIT")) << f.ui->objective;
  std::shared_ptr<SerializedGame> saved = SaveLoadUtility::LoadSaveGame(GameData::Current()->CurrentSaveIndex(), false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ScriptedParty::SavedMissionState(*saved), "SavePoint");

  game.loader->Hotload(saved);
  f.Frames(2, 0.05f);
  ASSERT_TRUE(party.RunUntilSettled(20000));
  adventure = party.adventure();
  ASSERT_NE(adventure, nullptr);
  EXPECT_EQ(party.Mission(), "Idle");
  EXPECT_TRUE(adventure->GetFSM()->fsm()->variables().FindBool("BeaconLit")->Value());
  EXPECT_EQ(Warden(adventure), nullptr) << "the fallen warden stays down";

  f.controller->EndRound();
  ASSERT_TRUE(RunToTheTitleScreen(party)) << party.Mission();
  ASSERT_NE(cutscene.lastLoaded, nullptr);
  EXPECT_EQ(cutscene.lastLoaded->Id(), route.ending) << route.name;
  EXPECT_TRUE(ScriptedParty::Shown("startUpMenu.show"));
  EXPECT_EQ(ErrorText(f.log), "");
}

INSTANTIATE_TEST_SUITE_P(Demo, FinaleVictoryTest,
                         ::testing::Values(FinaleRoute{"ThroughTheKiln", {21, 22}, 13, 13},
                                           FinaleRoute{"StraightFromTheFerry", {21}, -1, 11}),
                         [](const ::testing::TestParamInfo<FinaleRoute>& info) { return std::string(info.param.name); });

// The warden is left standing: the threat reaches the finale's limit, the
// adventure fails, and the campaign ends with its defeat cutscene on the
// title screen.
TEST_F(FinaleTest, TheThreatOverwhelmsThePartyAndTheCampaignIsLost) {
  DemoGame game;
  StartFinale(game);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  ScriptedParty party(game);
  ASSERT_TRUE(party.RunUntilSettled(20000)) << "setup: " << party.Mission();
  ASSERT_NE(Warden(party.adventure()), nullptr);
  int rounds = 0;
  while (LevelLoaderScenes::CurrentScene() == Scene::Game && rounds < 8) {
    ++rounds;
    f.controller->EndRound();
    f.Frames(2, 0.05f);
    party.RunUntil([&] { return !f.controller->IsEndingRound() || LevelLoaderScenes::CurrentScene() != Scene::Game; },
                   8000);
    party.RunUntilSettled(2000);
  }
  ASSERT_TRUE(RunToTheTitleScreen(party)) << party.Mission();
  EXPECT_EQ(rounds, 5) << "two heroes meet a limit of 20 at 4 threat a round";
  ASSERT_NE(cutscene.lastLoaded, nullptr);
  EXPECT_EQ(cutscene.lastLoaded->Id(), 12) << "the campaign's defeat cutscene, not the kiln's victory ending";
  EXPECT_TRUE(ScriptedParty::Shown("startUpMenu.show"));
  EXPECT_EQ(ErrorText(f.log), "");
}

// The players of the tutorial: they answer every message, press the element
// a tutorial message waits for, and end the round when the graph forces the
// button. The graphs alone must bring the hound, defeat it, win and end the
// campaign.
TEST_F(DemoDataTest, TheTutorialPlaysItsLessonsThroughToTheCampaignsEnd) {
  using MOSK::Common::UI_Element;
  DemoGame game;
  game.Start(kStarts[0]);
  MOSK::VARN::testing::GameSceneFixture& f = game.f;
  MOSK::VARN::testing::FakeUIGame* ui = f.ui;
  std::vector<std::string> states;  // the mission graph's states, each once per visit
  size_t mostGroups = 0;
  int endRounds = 0;
  bool optionsRefused = false;
  auto forced = [&](UI_Element e) {
    const auto& list = ui->gate.forced();
    return std::find(list.begin(), list.end(), e) != list.end();
  };
  auto play = [&] {
    Adventure* adventure = game.loaded ? f.controller->CurrentAdventure() : nullptr;
    if (adventure == nullptr || adventure->GetFSM() == nullptr || adventure->GetFSM()->fsm() == nullptr) return false;
    const std::string state = adventure->GetFSM()->fsm()->ActiveStateName();
    if (states.empty() || states.back() != state) states.push_back(state);
    if (state == "Victory_End" || state == "Failure_End") return true;
    mostGroups = std::max(mostGroups, adventure->EnemiesInPlay.size());
    for (MOSK::VARN::testing::FakeMessagePopup* popup : {ui->main(), ui->enemy(), ui->tutorial()}) {
      if (!popup->IsShowingMessage() || !popup->answers.empty()) continue;
      if (popup == ui->tutorial() && !popup->lastContinueOffered) {
        // A message without a continue waits for its element.
        for (UI_Element e : std::vector<UI_Element>(ui->gate.forced())) ui->OnElementClicked(e);
        continue;
      }
      popup->answers.push_back(LastShownKind(popup) == "choice" ? "choice:0" : "confirm");
    }
    if (!game.Deciding() && !f.controller->IsEndingRound() && !adventure->IsRunningSetup() &&
        forced(UI_Element::EndRoundButton)) {
      ui->OnElementClicked(UI_Element::OptionsButton);
      optionsRefused = ui->gate.LastTutorialClicked() != UI_Element::OptionsButton;
      ui->OnElementClicked(UI_Element::EndRoundButton);
      f.controller->EndRound();
      ++endRounds;
    }
    return false;
  };
  f.RunUntil(play, 40000, 0.05f);

  std::string visited;
  for (const auto& s : states) visited += " " + s;
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "Victory_End") << visited;
  // The lessons in their order: each state that waits for the players or the
  // game, visited after the one before (the others pass within a frame).
  const std::vector<std::string> lessons = {
      "Begin_Look",   "Begin_StartTile", "Begin_Objective", "Begin_Reminder", "Begin_Explore", "R1_Spawn",
      "R1_Bar",       "R1_EndRound",     "R1_Press",        "R1_Checkpoint",  "End_First",     "Start_Second",
      "R2_Activate",  "R2_Strike",       "R2_Praise",       "Victory",        "Victory_End"};
  size_t at = 0;
  for (const auto& s : states)
    if (at < lessons.size() && s == lessons[at]) ++at;
  EXPECT_EQ(at, lessons.size()) << "missing from " << (at < lessons.size() ? lessons[at] : "") << ":" << visited;
  EXPECT_EQ(endRounds, 1) << "one round ended by the players; the second ends in victory";
  EXPECT_TRUE(optionsRefused) << "only the forced end-round button answers while it is forced";
  EXPECT_EQ(mostGroups, 1u) << "one hound";
  ASSERT_NE(f.controller->CurrentAdventure(), nullptr);
  EXPECT_TRUE(f.controller->CurrentAdventure()->EnemiesInPlay.empty()) << "the hound is defeated";
  EXPECT_TRUE(f.record->CurrentAdventureRules.empty()) << "the end of the adventure clears its rules";
  EXPECT_EQ(ErrorText(f.log), "");
}

}  // namespace
}  // namespace varn
