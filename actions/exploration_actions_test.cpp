/*
 * Drives the exploration actions through small state graphs on a two-section board and checks what
 * they do to tiles, tokens, the campaign record, messages and the log. BuildBoard makes the
 * adventure and the map, Run puts one configured action into a graph and advances frames, and the
 * test then reads the active state: "Run" while the action still waits, "Done" once it has
 * finished. Messages, audio and callouts are read from the scene fixture's call list, which is
 * emptied by reading, so a test reads it beforehand to drop earlier lines and keeps a copy when it
 * needs several counts.
 */
#include "actions/exploration_actions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "actions/board_testing.h"
#include "actions/registration.h"
#include "actions/services_testing.h"
#include "content/user_collection.h"
#include "map/nodes.h"
#include "map/section.h"
#include "map/services_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/render.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_template.h"
#include "platform/widgets/localization.h"
#include "scenario/game_scene_testing.h"
#include "varn/source_root.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmInt;
using testing::RunAction;
using VARN::testing::GameSceneFixture;

// Two hexes with a space each. The word "explore" in the first line gives the tile the ExploreNode
// that the tests reveal to make it unexplored.
constexpr const char* kExploreTile = "tile 401A explore\nhex 0,0 A\nhex 1,0 B\nspace A Hall\nspace B Cave\n";
// No explore node here, so this tile counts as explored from the start. Its three hexes are the
// three outlines the RevealTile test expects.
constexpr const char* kOtherTile = "tile 402A\nhex 0,0 A\nhex 1,0 B\nhex 2,0 C\nspace A Hall\nspace B Hall\nspace C Hall\n";
// Encounter models whose Prefab has this path can be dealt; a model left without a path yields no
// node.
constexpr const char* kEncounterTemplate = "Test/RandomEncounterNode";

// Counts lines that begin with the prefix: rfind with position 0 can match only at the start.
// "message." therefore counts messages and answers alike, "message.normal" only the messages.
int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Shared board and services for the tests below. The destructor body runs before the members are
// destroyed, so the collected objects go while the map and the scene fixture still exist.
class ExplorationActionsTest : public ::testing::Test {
 protected:
  ExplorationActionsTest() : f(2) {
    RegisterActions();
    // The template's root carries a GameNode, which is the component the encounter tests count
    // under the adventure.
    ostrel::ObjectTemplate::Register(kEncounterTemplate, [](ostrel::GameObject& root) { root.AddComponent<GameNode>(); });
    // A plain format makes both inserts visible in the recorded message: flavour, slash, discard
    // hint.
    ostrel::ui::Localization::Set(ExploreTile::kIntroKey, "{0} / {1}");
  }
  ~ExplorationActionsTest() override {
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
    // The template registry is static, so the entry is taken out again and does not reach other
    // tests.
    ostrel::ObjectTemplate::Unregister(kEncounterTemplate);
  }
  // Starts T in a graph after applying configure, advances the frames and returns the graph. With
  // one frame the caller can tell an action that finishes at once from one that waits. The outline
  // test passes hold and then moves the graph itself with the events LEAVE and AGAIN.
  template <class T>
  Fsm* Run(std::function<void(T&)> configure, int frames = 1, bool hold = false) {
    Fsm* fsm = RunAction<T>(objects, std::move(configure), "Caller", hold);
    f.Frames(frames);
    return fsm;
  }
  // Section 0 holds the explore tile (401), section 1 the other tile (402).
  void BuildBoard(AdventureTypes type = AdventureTypes::Normal) {
    adventure = f.MakeAdventure(f.MakeAdventureModel(type), GameSceneFixture::MakeGraph("adv", {}));
    ostrel::GameObject* mapObject = ostrel::GameObject::Create("Map");
    objects.push_back(mapObject);
    board = mapObject->AddComponent<Map>();
    explore = map.MakeTile(kExploreTile, 401);
    other = map.MakeTile(kOtherTile, 402);
    // The index is both the section id and the choice of tile: 0 takes tile 401, 1 takes tile 402.
    // Tests rely on this pairing when they name a section.
    for (int i = 0; i < 2; ++i) {
      ostrel::GameObject* go = ostrel::GameObject::Create("Section" + std::to_string(i));
      go->transform()->SetParent(mapObject->transform(), false);
      Section* section = go->AddComponent<Section>();
      section->Id = i;
      section->Add(i == 0 ? explore : other);
      board->Add(section);
    }
    f.controller->GameMap = board;
  }

  // Declared first and so destroyed last: the map and the action services are torn down while the
  // scene still exists.
  GameSceneFixture f;
  VARN::testing::MapFixture map;
  testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
  // These four stay null until BuildBoard has run, so each test calls it before touching them.
  Adventure* adventure = nullptr;
  Map* board = nullptr;
  Tile* explore = nullptr;
  Tile* other = nullptr;
};

// ---------------------------------------------------------------- exploring

TEST_F(ExplorationActionsTest, ABadTileIdIsReportedAndNothingIsExplored) {
  BuildBoard();
  struct Row {
    FsmInt id;
    const char* error;
  };
  // An unset id is reported like -1. Id 77 passes that first check and fails only at the lookup,
  // hence the other text.
  for (const Row& r : {Row{FsmInt(-1), "Invalid TileId: -1"}, Row{FsmInt::None(), "Invalid TileId: -1"},
                       Row{FsmInt(77), "Unable to find tile with id 77"}}) {
    Fsm* fsm = Run<ExploreTile>([&](ExploreTile& a) { a.TileId = r.id; });
    EXPECT_EQ(fsm->ActiveStateName(), "Done") << r.error;
    // The first two rows log the same text, so the count is a lower bound and not an exact number.
    EXPECT_GE(f.Logged(r.error), 1) << r.error;
  }
  EXPECT_EQ(Count(f.Calls(), "message."), 0);
}

// Most tile ids are text hashes below zero: such a tile is explored like any
// other, while a negative id that names no tile is still refused.
TEST_F(ExplorationActionsTest, ATileWhoseHashIdIsNegativeIsExplored) {
  BuildBoard();
  Tile* hashed = map.MakeTile("tile 403A explore\nhex 0,0 A\nspace A Hall\n", -1154049564);
  // Added after the board was built; the lookup below shows that GetTile also finds tiles that
  // join a section later.
  board->Sections[1]->Add(hashed);
  ASSERT_EQ(board->GetTile(-1154049564), hashed);
  ASSERT_NE(hashed->ExploreNode.get(), nullptr);
  // Showing the explore node is what turns the tile unexplored, as the assertion after it
  // confirms. Without this the wait below would be over before the action did anything.
  hashed->ExploreNode->Reveal(false, 0.0f);
  ASSERT_FALSE(hashed->IsExplored());

  // With intro and outro both skipped, the exploration shows no message that would need a queued
  // answer.
  Run<ExploreTile>([&](ExploreTile& a) { a.TileId = -1154049564; a.SkipOutro = true; a.SkipIntro = true; });
  f.RunUntil([&] { return hashed->IsExplored(); }, 400);
  EXPECT_TRUE(hashed->IsExplored());
  EXPECT_EQ(f.Logged("Invalid TileId"), 0);

  // -77 is on no tile. The refusal for a negative id is "Invalid TileId", while the positive 77 in
  // the test above gets "Unable to find tile".
  Run<ExploreTile>([&](ExploreTile& a) { a.TileId = -77; });
  EXPECT_GE(f.Logged("Invalid TileId: -77"), 1);
}

// Calls BuildIntro directly, without a graph, to check which flavour and discard hint are chosen.
// The sources of flavour are tried against each other step by step: tile keys, then encounter
// keys, then the authored packet, and at last SkipIntro, which gives no intro at all.
TEST_F(ExplorationActionsTest, TheIntroNamesTheDiscardAndTheFlavour) {
  BuildBoard();
  testing::TestContent content;
  content.Encounter(50, EncounterTypes::Random, "FLAVOUR_WOLVES");
  content.Encounter(51, EncounterTypes::Random, "FLAVOUR_BANDITS");
  content.Encounter(52, EncounterTypes::Random);
  content.Publish();
  explore->OverrideDefaultExploreKeys = true;
  explore->ExploreKeyOverrides = {"FLAVOUR_TILE"};

  struct Row {
    const char* name;
    GameDifficulty difficulty;
    bool noInspiration;
    const char* discard;
  };
  // The inspiration hint needs both conditions: NoInspiration off and a difficulty other than
  // Hard. Each of the last two rows breaks one of them and gets the plain discard key.
  for (const Row& r : {Row{"normal", GameDifficulty::Normal, false, ExploreTile::kDiscardWithInspirationKey},
                       Row{"no inspiration", GameDifficulty::Normal, true, ExploreTile::kDiscardKey},
                       Row{"hard", GameDifficulty::Hard, false, ExploreTile::kDiscardKey}}) {
    f.record->CampaignDifficulty = static_cast<int>(r.difficulty);
    ExploreTile a;
    a.Reset();
    a.NoInspiration = r.noInspiration;
    auto intro = a.BuildIntro(explore);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->Key.str(), ExploreTile::kIntroKey);
    // Insert 1 holds the discard hint and insert 0 the flavour, in the order of the format's
    // placeholders.
    EXPECT_EQ(intro->GetInsert(1).LocalizationKey.Key.str(), r.discard) << r.name;
    EXPECT_EQ(intro->GetInsert(0).LocalizationKey.Key.str(), "FLAVOUR_TILE") << r.name;
  }

  // Encounters on the tile's spaces with override keys win over the tile's keys.
  explore->Spaces[0]->EncounterId = 50;
  explore->Spaces[1]->EncounterId = 51;
  // Encounter 52 has no override key and lies on the other tile, so it must not affect the flavour
  // of this one.
  other->Spaces[0]->EncounterId = 52;
  ExploreTile a;
  a.Reset();
  // The pick between encounters 50 and 51 may differ from call to call. Twelve draws check that
  // each result is one of the two; they do not demand that both turn up.
  for (int i = 0; i < 12; ++i) {
    const std::string key = a.BuildIntro(explore)->GetInsert(0).LocalizationKey.Key.str();
    EXPECT_TRUE(key == "FLAVOUR_WOLVES" || key == "FLAVOUR_BANDITS") << key;
  }
  // The authored override, and its missing form.
  a.OverrideDefaultIntro = true;
  // With the override on but its packet empty, the flavour stays empty and an error is logged.
  // There is no fall back to the encounter or tile keys, although both are still set.
  EXPECT_EQ(a.BuildIntro(explore)->GetInsert(0).LocalizationKey.Key.str(), "");
  EXPECT_EQ(f.Logged("OverrideDefaultIntro is set to True, but no MessageOverride is provided"), 1);
  a.MessageOverride.Key = "FLAVOUR_AUTHORED";
  // An authored packet arrives as text in RawText, unlike the other flavours, which are passed on
  // as a key. No text is set for this key in the test, and the key itself comes out.
  EXPECT_EQ(a.BuildIntro(explore)->GetInsert(0).RawText, "FLAVOUR_AUTHORED");
  // The override is still set here, so this also shows that SkipIntro wins over it.
  a.SkipIntro = true;
  EXPECT_EQ(a.BuildIntro(explore), nullptr);
}

TEST_F(ExplorationActionsTest, ExploringRunsTheAdventuresRoutineWithOrWithoutTheIntro) {
  BuildBoard();
  explore->ExploreNode->Reveal(false, 0.0f);
  struct Row {
    bool skipIntro;
    int messages;
    int cues;
  };
  for (const Row& r : {Row{true, 0, 0}, Row{false, 1, 1}}) {
    // The previous row left the tile explored; showing the node again makes it unexplored for this
    // one.
    explore->ExploreNode->Reveal(false, 0.0f);
    // Answers the intro in the second row. In the first row no message asks for it.
    f.ui->main()->answers = {"continue"};
    // Drops what earlier steps recorded, so the counts below belong to this row alone.
    f.Calls();
    Fsm* fsm = Run<ExploreTile>([&](ExploreTile& a) {
      a.TileId = 401;
      a.SkipIntro = r.skipIntro;
      a.SkipOutro = true;
    });
    // One frame has passed since entry, so "Run" means the action is still waiting for the
    // adventure's routine.
    EXPECT_EQ(fsm->ActiveStateName(), "Run") << "waits for the exploration";
    f.RunUntil([&] { return fsm->ActiveStateName() == "Done"; }, 200);
    EXPECT_EQ(fsm->ActiveStateName(), "Done");
    EXPECT_TRUE(explore->IsExplored());
    // Kept in a variable because a second read would find the list empty.
    const auto calls = f.Calls();
    EXPECT_EQ(Count(calls, "message.normal"), r.messages) << r.skipIntro;
    // The cue belongs to the intro: with SkipIntro the tile is explored without the sound.
    EXPECT_EQ(Count(calls, "audio.revealTile"), r.cues) << r.skipIntro;
  }
}

// The generated tiles' explore nodes run the shipped graph: a click explores
// the node's own tile (found through the node itself), and the node waits again.
TEST_F(ExplorationActionsTest, AClickOnAGeneratedExploreNodeExploresItsTile) {
  // Data path and graph loader are set before BuildBoard, because the tile and its explore node
  // are made there.
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  ostrel::graphs::FsmTemplate::RegisterResourceLoader();
  BuildBoard();
  explore->ExploreNode->Reveal(false, 0.0f);
  f.Frames(2);
  ostrel::graphs::FsmComponent* graph = explore->ExploreNode->Fsm();
  ASSERT_NE(graph, nullptr);
  ASSERT_NE(graph->fsm(), nullptr);
  EXPECT_EQ(graph->gameObject(), explore->ExploreNode->gameObject()) << "the graph sits on the node's own object";
  EXPECT_EQ(graph->fsm()->name(), "ExploreNode");
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "Idle");
  EXPECT_FALSE(explore->IsExplored());

  // One answer for the intro and one for the outro.
  f.ui->main()->answers = {"continue", "continue"};
  explore->ExploreNode->Click();
  // Both conditions are needed: the graph is already in "Idle" before the click, so waiting for
  // that state alone would end at once.
  f.RunUntil([&] { return explore->IsExplored() && graph->fsm()->ActiveStateName() == "Idle"; }, 400);
  EXPECT_TRUE(explore->IsExplored());
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "Idle");
  const auto calls = f.Calls();
  // All lines joined, printed when one of the counts below is wrong.
  std::string all;
  for (const auto& c : calls) all += c + "\n";
  // The default exploration: its intro with the discard hint, then the outro.
  EXPECT_EQ(Count(calls, "message.normal"), 2) << all;
  // The fixture's format explains the text: insert 0 has no flavour and shows as "(Localization
  // Key)", insert 1 is the discard key, which has no text set and shows as itself.
  EXPECT_EQ(Count(calls, std::string("message.normal (Localization Key) / ") + ExploreTile::kDiscardWithInspirationKey), 1)
      << all;
  EXPECT_EQ(Count(calls, "message.normal UI_JOURNEY_CONTINUES"), 1) << all;
  EXPECT_EQ(Count(calls, "audio.revealTile"), 1) << all;
  EXPECT_EQ(f.Logged("Invalid TileId"), 0);
  // The data path is global, so it is cleared for the tests that follow.
  ostrel::Application::SetDataPath("");
}

// ---------------------------------------------------------------- one tile

TEST_F(ExplorationActionsTest, RevealTileShowsTheCalloutAndOutlineOnlyWhileItsStateLasts) {
  BuildBoard();
  // Hidden first, so that the tile being visible afterwards is the action's doing.
  other->gameObject()->SetActive(false);
  auto outlines = [&] { return map.highlights()->PoolHexOutlines()->Count(); };
  // Left at once: callout hidden, queue back, and the outline never comes.
  Fsm* early = Run<RevealTile>([&](RevealTile& a) { a.TileId = 402; }, 1, true);
  EXPECT_TRUE(other->IsVisible());
  EXPECT_EQ(other->SharedMaterial()->rawRenderQueue(), Tile::kRenderQueueHighlighted);
  // FocusCamera is not set by this test; its default of true moves the camera to the tile's
  // centre.
  EXPECT_NEAR(f.world->FocalPoint().x, other->Bounds().center.x, 1e-4f);
  early->Event("LEAVE");
  EXPECT_EQ(other->SharedMaterial()->rawRenderQueue(), -1);
  f.Frames(4);
  EXPECT_EQ(outlines(), 0) << "no outline after the state was left";
  auto calls = f.Calls();
  EXPECT_EQ(Count(calls, "tileCallout.show"), 1);
  EXPECT_EQ(Count(calls, "tileCallout.hide"), 1);

  // Kept: the outline lights after half a second and goes with the state.
  early->Event("AGAIN");
  // 0.25 s after the state was entered again is below kOutlineDelay (0.5 s), so no outline yet.
  // Two more frames make 0.75 s and light all three hexes.
  f.Frames(1, 0.25f);
  EXPECT_EQ(outlines(), 0);
  f.Frames(2, 0.25f);
  EXPECT_EQ(outlines(), 3) << "one outline per hex";
  early->Event("LEAVE");
  // Checked without advancing a frame: leaving the state removes the outlines immediately.
  EXPECT_EQ(outlines(), 0);
}

// ---------------------------------------------------------------- sections

TEST_F(ExplorationActionsTest, HidingASectionRefreshesTheAdventuresTokens) {
  BuildBoard();
  ostrel::GameObject* go = ostrel::GameObject::Create("Encounter");
  objects.push_back(go);
  GameNode* encounter = go->AddComponent<GameNode>();
  // The token is an object of its own, not a child of the tile, so hiding the tile does not hide
  // it by itself. Its Space and its place in ActiveEncounters connect it to the adventure's
  // refresh.
  encounter->Space = other->Spaces[1];
  encounter->Reveal(false, 0.0f);
  adventure->ActiveEncounters.push_back(encounter);
  Fsm* fsm = Run<SetSectionVisibility>([](SetSectionVisibility& a) {
    a.SectionId = 1;
    a.IsVisible = false;
  });
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_FALSE(other->IsVisible());
  EXPECT_TRUE(explore->IsVisible()) << "other sections stay";
  // The action has already finished; the tokens follow within the next frames.
  f.Frames(4);
  EXPECT_FALSE(encounter->IsVisible()) << "the token on the hidden tile goes";
  // An unknown section: finished, nothing changes.
  EXPECT_EQ(Run<SetSectionVisibility>([](SetSectionVisibility& a) { a.SectionId = 9; })->ActiveStateName(), "Done");
  EXPECT_TRUE(explore->IsVisible());
}

TEST_F(ExplorationActionsTest, RevealingASectionWaitsForTheAdventuresRoutine) {
  BuildBoard();
  other->gameObject()->SetActive(false);
  // Queued in advance, so that a message shown during the reveal does not hold up the wait.
  f.ui->main()->answers = {"continue", "continue", "continue"};
  Fsm* fsm = Run<SetSectionVisibility>([](SetSectionVisibility& a) {
    a.SectionId = 1;
    a.IsVisible = true;
  });
  EXPECT_EQ(fsm->ActiveStateName(), "Run") << "the reveal takes its time";
  f.RunUntil([&] { return fsm->ActiveStateName() == "Done"; }, 400);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_TRUE(other->IsVisible());
}

// ---------------------------------------------------------------- encounters

TEST_F(ExplorationActionsTest, RandomEncountersAreDealtOnceInTheCampaign) {
  BuildBoard();
  testing::TestContent content;
  // The pool is built so that two encounters qualify: 60 and 61. Of the others, 62 is a Chain
  // encounter and 63 is already in the campaign's used list.
  for (int id : {60, 61}) {
    EncounterModel* e = content.Encounter(id, EncounterTypes::Random);
    e->Prefab.SetPath(kEncounterTemplate);
  }
  content.Encounter(62, EncounterTypes::Chain)->Prefab.SetPath(kEncounterTemplate);
  content.Encounter(63, EncounterTypes::Random)->Prefab.SetPath(kEncounterTemplate);
  content.Publish();
  f.record->UsedEncounterIds = {63};
  std::vector<AuthoredRef<RandomEncounter>> markers;
  for (int i = 0; i < 3; ++i) {
    ostrel::GameObject* m = ostrel::GameObject::Create("Marker" + std::to_string(i));
    objects.push_back(m);
    // Markers stand at x = 0, 10 and 20, so a node's x tells which marker it was dealt to.
    m->transform()->SetPosition(ostrel::Vector3(static_cast<float>(10 * i), 1, 0));
    AuthoredRef<RandomEncounter> ref;
    ref.ref = m->AddComponent<RandomEncounter>();
    ref.authored = true;
    markers.push_back(ref);
  }
  // Dealt encounters become children of the adventure, so the nodes below it are the ones placed
  // so far.
  auto dealt = [&] { return adventure->GetComponentsInChildren<GameNode>(); };
  Run<RevealRandomEncounters>([&](RevealRandomEncounters& a) { a.Positions = markers; });
  auto nodes = dealt();
  ASSERT_EQ(nodes.size(), 2u) << "two candidates for three markers";
  EXPECT_FLOAT_EQ(nodes[0]->transform()->position().x, 0.0f) << "in list order";
  EXPECT_FLOAT_EQ(nodes[1]->transform()->position().x, 10.0f);
  // Which of 60 and 61 comes first is not fixed, so a sorted copy is compared.
  std::vector<int> used = f.record->UsedEncounterIds;
  std::sort(used.begin(), used.end());
  EXPECT_EQ(used, (std::vector<int>{60, 61, 63}));
  // Never again in this campaign.
  Run<RevealRandomEncounters>([&](RevealRandomEncounters& a) { a.Positions = markers; });
  // The third marker stays empty although it is offered again: both candidates are now in the used
  // list.
  EXPECT_EQ(dealt().size(), 2u);
}

TEST_F(ExplorationActionsTest, AFailingTemplateIsSkippedAndNotMarkedUsed) {
  BuildBoard();
  testing::TestContent content;
  content.Encounter(70, EncounterTypes::Random);  // no template
  content.Encounter(71, EncounterTypes::Random)->Prefab.SetPath(kEncounterTemplate);
  content.Publish();
  ostrel::GameObject* m = ostrel::GameObject::Create("Marker");
  objects.push_back(m);
  AuthoredRef<RandomEncounter> ref;
  ref.ref = m->AddComponent<RandomEncounter>();
  ref.authored = true;
  // Both encounters are in the pool at the start, so 70 drops out only when its node cannot be
  // made, not through an earlier filter.
  ASSERT_EQ(UserCollectionManager::GetEncounters(true).size(), 2u);
  Run<RevealRandomEncounters>([&](RevealRandomEncounters& a) { a.Positions = {ref}; });
  // With one marker the outcome does not depend on the draw: if 70 comes first it is passed over
  // and 71 fills the marker, otherwise 71 takes it directly.
  EXPECT_EQ(adventure->GetComponentsInChildren<GameNode>().size(), 1u);
  EXPECT_EQ(f.record->UsedEncounterIds, std::vector<int>{71});

  RevealRandomEncounters check;
  // The valid first entry must not hide the empty second one.
  check.Positions = {ref, AuthoredRef<RandomEncounter>()};
  EXPECT_EQ(check.ErrorCheck(), "Null RandomEncounter detected.");
}

// ---------------------------------------------------------------- random space

TEST_F(ExplorationActionsTest, MovingToARandomSpaceTakesOnlyExploredVisibleTiles) {
  BuildBoard();
  explore->ExploreNode->Reveal(false, 0.0f);  // 401 unexplored
  ostrel::GameObject* piece = ostrel::GameObject::Create("Piece");
  objects.push_back(piece);
  // Far from the board, so a piece that was not moved cannot pass for one standing on a space.
  piece->transform()->SetPosition(ostrel::Vector3(-50, -50, 0));
  // The space is random, so the move is repeated; each landing has to be on tile 402, as 401 is
  // unexplored.
  for (int i = 0; i < 6; ++i) {
    Run<MoveGameObjectToRandomSpace>([&](MoveGameObjectToRandomSpace& a) {
      a.GameObject = ostrel::Ref<ostrel::GameObject>(piece);
      a.FocusCamera = true;
    });
    const ostrel::Vector3 at = piece->transform()->position();
    const bool onOther = std::any_of(other->Spaces.begin(), other->Spaces.end(), [&](const auto& s) {
      return (s->transform()->position() - at).magnitude() < 1e-4f;
    });
    EXPECT_TRUE(onOther) << "only the explored tile's spaces";
  }
  // Restricted to the unexplored section: no candidate, nothing moves.
  piece->transform()->SetPosition(ostrel::Vector3(-50, -50, 0));
  Fsm* fsm = Run<MoveGameObjectToRandomSpace>([&](MoveGameObjectToRandomSpace& a) {
    a.GameObject = ostrel::Ref<ostrel::GameObject>(piece);
    a.RestrictToSections = true;
    // Section 0 holds just the unexplored tile 401, which leaves nothing to choose from; the
    // action then finishes and the piece stays at x = -50.
    a.ForcedSectionIds = {0};
  });
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_FLOAT_EQ(piece->transform()->position().x, -50.0f);
  MoveGameObjectToRandomSpace check;
  check.RestrictToSections = true;
  EXPECT_EQ(check.ErrorCheck(), "Please specify a size for the Forced Section Ids");
}

TEST_F(ExplorationActionsTest, ABattleboardAdventureMovesNothing) {
  // Tile 402 offers the same spaces as in the test before, so it is the adventure type that keeps
  // the piece in place.
  BuildBoard(AdventureTypes::Battleboard);
  ostrel::GameObject* piece = ostrel::GameObject::Create("Piece");
  objects.push_back(piece);
  piece->transform()->SetPosition(ostrel::Vector3(-50, -50, 0));
  Fsm* fsm = Run<MoveGameObjectToRandomSpace>(
      [&](MoveGameObjectToRandomSpace& a) { a.GameObject = ostrel::Ref<ostrel::GameObject>(piece); });
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_FLOAT_EQ(piece->transform()->position().x, -50.0f);
}

TEST_F(ExplorationActionsTest, TerrainChecksAndSyncedSections) {
  BuildBoard();
  ostrel::GameObject* go = ostrel::GameObject::Create("NotTerrain");
  objects.push_back(go);
  GameNode* node = go->AddComponent<GameNode>();
  RevealTerrainNodes check;
  // The checks are walked through in order: a missing node is reported first, then a node of the
  // wrong type, and a Terrain node gives an empty string, meaning no error.
  check.TerrainNodes = {AuthoredRef<GameNode>()};
  check.TerrainNodes[0].authored = false;
  EXPECT_EQ(check.ErrorCheck(), "Null Terrain Node detected.");
  check.TerrainNodes[0].authored = true;
  check.TerrainNodes[0].ref = node;
  EXPECT_EQ(check.ErrorCheck(), "Game Node must be of type Terrain");
  node->NodeType = GameNodeTypes::Terrain;
  EXPECT_EQ(check.ErrorCheck(), "");
  EXPECT_EQ(Run<RevealTerrainNodes>([](RevealTerrainNodes&) {})->ActiveStateName(), "Done") << "no list: at once";

  // Sync: the unexplored tile turns sepia.
  explore->ExploreNode->Reveal(false, 0.0f);
  // Set to 0 by hand after the reveal, so the 1 read below must come from the sync and not from
  // revealing the node.
  explore->SharedMaterial()->SetFloat(Tile::kMaterialSepiaPropertyName, 0.0f);
  Run<SyncSectionVisuals>([](SyncSectionVisuals& a) { a.SectionId = 0; }, 12);
  EXPECT_NEAR(explore->SharedMaterial()->GetFloat(Tile::kMaterialSepiaPropertyName), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace MOSK::VARN::Actions
