/*
 * Drives the board actions through small running graphs and checks what they leave behind. A test
 * sets up nodes or a tile, lets a caller graph enter one configured action and advances frames,
 * then reads the graph's active state, its variables, the highlight pool or the changed object.
 * The active state doubles as the answer: "Done" means the action finished, "YES" or "NO" that it
 * sent an event, "Run" that the state hasn't been left. The fixture holds the scene, map and
 * services, and it destroys the collected objects before those go.
 */
#include "actions/board_actions.h"

#include <gtest/gtest.h>

#include "actions/board_testing.h"
#include "actions/registration.h"
#include "actions/services_testing.h"
#include "map/nodes_testing.h"
#include "map/section.h"
#include "map/services_testing.h"
#include "map/tokens.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/render.h"
#include "scenario/game_scene_testing.h"

namespace MOSK::VARN::Actions {
namespace {

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmGameObject;
using ostrel::graphs::FsmInt;
using ostrel::graphs::FsmOwnerDefault;
using testing::RunAction;
using VARN::testing::GameSceneFixture;

// The letters order the spaces, so index 0 is A, 3 is D and 6 is G, the last valid index. The
// tests lean on that order, on the id 301 and on G carrying two traits.
constexpr const char* kSevenSpaces =
    "tile 301A explore\nhex 0,0 A\nhex 1,0 B\nhex 0,1 C\nhex -1,1 D\nhex -1,0 E\nhex 0,-1 F\nhex 1,-1 G\n"
    "space A Hall\nspace B Cave\nspace C Water\nspace D Hall\nspace E Ruin\nspace F Hall\nspace G City|Water\n";

class BoardActionsTest : public ::testing::Test {
 protected:
  BoardActionsTest() : f(2) { RegisterActions(); }
  ~BoardActionsTest() override {
    // Runs while the services, map and scene members are still alive, since members are destroyed
    // after the destructor body. Anything an object does on destruction can still reach them.
    for (auto& go : objects)
      if (go) ostrel::Object::DestroyImmediate(go.get());
  }
  // The graph starts first and then gets its frames. Set hold when the action must be inspected
  // after it has finished: without it FINISHED moves the graph to "Done" and "Run" is left. The
  // returned graph belongs to a component on an object kept in objects.
  template <class T>
  Fsm* Run(std::function<void(T&)> configure, int frames = 1, const std::string& name = "Caller", bool hold = false) {
    Fsm* fsm = RunAction<T>(objects, std::move(configure), name, hold);
    f.Frames(frames);
    return fsm;
  }
  GameNode* MakeNode(const std::string& name, ostrel::Transform* parent = nullptr) {
    ostrel::GameObject* go = ostrel::GameObject::Create(name);
    if (parent != nullptr) go->transform()->SetParent(parent, false);
    else objects.push_back(go);
    return go->AddComponent<GameNode>();
  }
  static FsmOwnerDefault On(ostrel::GameObject* go) { return FsmOwnerDefault::Specify(FsmGameObject(ostrel::Ref<ostrel::GameObject>(go))); }
  int Highlights() { return map.highlights()->PoolLocationHighlights()->Count(); }

  GameSceneFixture f;
  VARN::testing::MapFixture map;
  testing::ScopedActionServices services;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects;
};

// ---------------------------------------------------------------- reveal, hide, move

TEST_F(BoardActionsTest, RevealNodeHighlightsAHiddenNodeUntilTheStateIsLeft) {
  GameNode* node = MakeNode("Camp");
  node->transform()->SetPosition(ostrel::Vector3(2, 3, 0));
  // RevealNode finishes by itself within these frames, so the hold keeps "Run" active; otherwise
  // leaving the state would give the highlight back before it could be checked.
  Fsm* fsm = Run<RevealNode>([&](RevealNode& a) { a.Node = On(node->gameObject()); }, 3, "Caller", true);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_TRUE(testing::ActionOf<RevealNode>(fsm)->Finished());
  ASSERT_EQ(Highlights(), 1) << "kept while the state lasts";
  auto* action = testing::ActionOf<RevealNode>(fsm);
  ASSERT_NE(action->CurrentHighlight(), nullptr);
  const ostrel::Vector3 at = action->CurrentHighlight()->transform()->position();
  EXPECT_FLOAT_EQ(at.x, 2.0f);
  EXPECT_FLOAT_EQ(at.y, 3.0f);
  EXPECT_FLOAT_EQ(at.z, -0.01f);

  // Left: the highlight goes back once; entered again on a visible node: none comes.
  const int available = map.highlights()->PoolLocationHighlights()->AvailableCount();
  fsm->Event("LEAVE");
  EXPECT_EQ(Highlights(), 0);
  EXPECT_EQ(action->CurrentHighlight(), nullptr);
  // The available count was read while the highlight was still out, so one return adds exactly 1;
  // a double return could show as 2 more.
  EXPECT_EQ(map.highlights()->PoolLocationHighlights()->AvailableCount(), available + 1) << "returned exactly once";
  // Goes from "Left" back to "Run" and enters the same action object again, so anything it kept
  // from the first visit would show here.
  fsm->Event("AGAIN");
  f.Frames(1);
  EXPECT_EQ(Highlights(), 0);
  fsm->Event("LEAVE");
  EXPECT_EQ(map.highlights()->PoolLocationHighlights()->AvailableCount(), available + 1);

  // Without Highlight: revealed, nothing placed.
  GameNode* plain = MakeNode("Plain");
  Run<RevealNode>([&](RevealNode& a) {
    a.Node = On(plain->gameObject());
    a.Highlight = false;
  });
  EXPECT_TRUE(plain->IsVisible());
  EXPECT_EQ(Highlights(), 0);
}

TEST_F(BoardActionsTest, NodesHideAndAnswerWhetherTheyShow) {
  GameNode* node = MakeNode("Camp");
  node->Reveal(false, 0.0f);
  // Builds a fresh graph for each question and gives the name of the state it ended in, so the
  // answer reflects the node at the moment of the call.
  auto visible = [&] {
    return Run<IsNodeVisible>([&](IsNodeVisible& a) {
             a.Node = On(node->gameObject());
             a.TrueEvent = "YES";
             a.FalseEvent = "NO";
           })->ActiveStateName();
  };
  EXPECT_EQ(visible(), "YES");
  Run<HideNode>([&](HideNode& a) {
    a.Node = On(node->gameObject());
    a.PerformPreHideAnim = false;
  });
  f.Frames(4);
  EXPECT_FALSE(node->IsVisible());
  EXPECT_EQ(visible(), "NO");
  // An object without a node: no work, still finished.
  ostrel::GameObject* empty = ostrel::GameObject::Create("Empty");
  objects.push_back(empty);
  EXPECT_EQ(Run<IsNodeVisible>([&](IsNodeVisible& a) {
              a.Node = On(empty);
              a.TrueEvent = "YES";
              a.FalseEvent = "NO";
            })->ActiveStateName(),
            "Done");
}

// The state name shows when FINISHED came: "Done" right after an untweened move, "Run" while a
// tween is under way, then "Done" once the node has arrived.
TEST_F(BoardActionsTest, MoveNodeFinishesWhenTheMoveHasEnded) {
  GameNode* node = MakeNode("Token");
  node->Reveal(false, 0.0f);
  ostrel::GameObject* target = ostrel::GameObject::Create("Target");
  objects.push_back(target);
  target->transform()->SetPosition(ostrel::Vector3(5, -1, 0));

  Fsm* placed = Run<MoveNode>([&](MoveNode& a) {
    a.Node = On(node->gameObject());
    a.Position = ostrel::Ref<ostrel::GameObject>(target);
    a.Tween = false;
  });
  EXPECT_EQ(placed->ActiveStateName(), "Done") << "placed at once";
  EXPECT_FLOAT_EQ(node->transform()->position().x, 5.0f);
  EXPECT_FLOAT_EQ(map.game.inputDelay, 0.0f) << "no tween, no input delay";

  target->transform()->SetPosition(ostrel::Vector3(-4, 2, 0));
  // Tween isn't set here, so the value from the action's Reset applies, and the check below
  // expects that to give a running tween.
  Fsm* tweened = Run<MoveNode>([&](MoveNode& a) {
    a.Node = On(node->gameObject());
    a.Position = ostrel::Ref<ostrel::GameObject>(target);
  }, 1, "Tweened");
  EXPECT_EQ(tweened->ActiveStateName(), "Run") << "the tween runs";
  EXPECT_GT(map.game.inputDelay, 0.0f) << "taps wait for the move";
  f.Frames(8);
  EXPECT_FLOAT_EQ(node->transform()->position().x, -4.0f);
  EXPECT_EQ(tweened->ActiveStateName(), "Done");

  // No Position: at once.
  EXPECT_EQ(Run<MoveNode>([&](MoveNode& a) { a.Node = On(node->gameObject()); })->ActiveStateName(), "Done");
}

// Both visits use one action object, so a callback from the first move could finish the second
// visit too early. The test leaves and re-enters after one frame, which puts the two moves one
// frame apart.
TEST_F(BoardActionsTest, AMoveLeftEarlyFinishesNothingLater) {
  GameNode* node = MakeNode("Token");
  node->Reveal(false, 0.0f);
  ostrel::GameObject* target = ostrel::GameObject::Create("Target");
  objects.push_back(target);
  target->transform()->SetPosition(ostrel::Vector3(3, 0, 0));
  Fsm* fsm = Run<MoveNode>([&](MoveNode& a) {
    a.Node = On(node->gameObject());
    a.Position = ostrel::Ref<ostrel::GameObject>(target);
  });
  fsm->Event("LEAVE");
  fsm->Event("AGAIN");
  target->transform()->SetPosition(ostrel::Vector3(3, 0, 0));
  // The second visit's move is still running when the first one's callback comes.
  f.Frames(1);
  EXPECT_EQ(fsm->ActiveStateName(), "Run");
  f.Frames(10);
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_FLOAT_EQ(node->transform()->position().x, 3.0f);
}

// ---------------------------------------------------------------- tokens and materials

class TokenBoardTest : public BoardActionsTest {
 protected:
  // Builds a token setup by hand: a manager and its pool on one object, the manager set on the
  // controller, and a node whose token child has a renderer. The node starts as Circle_Search with
  // searchMat, a pair listed in Materials, so type and material agree at first.
  TokenBoardTest() {
    ostrel::GameObject* go = ostrel::GameObject::Create("Tokens");
    objects.push_back(go);
    tokens = go->AddComponent<Token3DManager>();
    pool = go->AddComponent<Token3DPool>();
    trans = std::make_shared<ostrel::Material>("Varn/TokenTransparent");
    trans->SetFloat("_AlphaSlider", 1.0f);
    searchMat = std::make_shared<ostrel::Material>("Varn/Token");
    // Same name as searchMat but a separate object; the tests compare material pointers, so the
    // two stay distinguishable.
    threatMat = std::make_shared<ostrel::Material>("Varn/Token");
    pool->WhiteMaterialsTrans = trans;
    pool->Materials = {{TokenTypes::Circle_Search, searchMat}, {TokenTypes::Circle_Threat, threatMat}};
    tokens->PoolCircleTokens = pool;
    f.controller->Tokens3DManager = tokens;
    node = MakeNode("Search");
    node->Token3DType = TokenTypes::Circle_Search;
    ostrel::GameObject* token = ostrel::GameObject::Create("Token");
    token->transform()->SetParent(node->transform(), false);
    renderer = token->AddComponent<ostrel::MeshRenderer>();
    renderer->SetSharedMaterial(searchMat);
    NodeTestAccess::SetPieces(*node, token, nullptr);
  }
  Token3DManager* tokens = nullptr;
  Token3DPool* pool = nullptr;
  std::shared_ptr<ostrel::Material> trans, searchMat, threatMat;
  GameNode* node = nullptr;
  ostrel::MeshRenderer* renderer = nullptr;
};

TEST_F(TokenBoardTest, TransparencyFadesThePoolsMaterialBothWays) {
  struct Row {
    bool transparent;
    std::vector<float> values;  // at 0, 0.25 and 0.5 s
    std::shared_ptr<ostrel::Material> after;
  };
  // The rows depend on their order: the first ends at 0.1 with the transparent material, and the
  // second starts from there. The fade runs over 0.5 s between 1 and 0.1, so halfway, at 0.25 s,
  // it's 1 - 0.9 / 2 = 0.55 in both directions.
  for (const Row& r : {Row{true, {1.0f, 0.55f, 0.1f}, trans}, Row{false, {0.1f, 0.55f, 1.0f}, searchMat}}) {
    Fsm* fsm = Run<SetNodeTransparency>([&](SetNodeTransparency& a) {
      a.Node = On(node->gameObject());
      a.IsTransparent = r.transparent;
    }, 1);
    EXPECT_EQ(fsm->ActiveStateName(), "Done") << "the fade runs on after the action";
    EXPECT_EQ(renderer->sharedMaterial(), trans);
    EXPECT_NEAR(trans->GetFloat("_AlphaSlider"), r.values[0], 0.01f) << r.transparent;
    f.Frames(1, 0.25f);
    EXPECT_NEAR(trans->GetFloat("_AlphaSlider"), r.values[1], 0.01f) << r.transparent;
    f.Frames(1, 0.25f);
    EXPECT_NEAR(trans->GetFloat("_AlphaSlider"), r.values[2], 0.01f) << r.transparent;
    // Half a second past the end the value must stay put instead of running on, and a fade back to
    // visible must have swapped the material.
    f.Frames(2, 0.25f);
    EXPECT_NEAR(trans->GetFloat("_AlphaSlider"), r.values[2], 0.01f) << r.transparent;
    EXPECT_EQ(renderer->sharedMaterial(), r.after) << "opaque again only when becoming visible";
  }
  // Out-of-range inputs are held at the ends of the fade. The flag runs opposite to IsTransparent:
  // false starts at 1 and true ends at 1.
  EXPECT_NEAR(SetNodeTransparency::FadeValue(false, -1.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(SetNodeTransparency::FadeValue(true, 9.0f), 1.0f, 1e-6f);

  // No transparent material in the pool: nothing changes.
  pool->WhiteMaterialsTrans = nullptr;
  Run<SetNodeTransparency>([&](SetNodeTransparency& a) {
    a.Node = On(node->gameObject());
    a.IsTransparent = true;
  });
  EXPECT_EQ(renderer->sharedMaterial(), searchMat);
}

TEST_F(TokenBoardTest, TokenTypesAndNodeKinds) {
  Run<SetTokenType>([&](SetTokenType& a) {
    a.Node = On(node->gameObject());
    a.Type = TokenTypes::Circle_Threat;
  });
  EXPECT_EQ(node->Token3DType, TokenTypes::Circle_Threat);
  EXPECT_EQ(renderer->sharedMaterial(), threatMat);
  // Type is left as Reset sets it, which the next check shows to be None. The node's type is
  // cleared, while the renderer keeps threatMat from the step before.
  Run<SetTokenType>([&](SetTokenType& a) { a.Node = On(node->gameObject()); });
  EXPECT_EQ(node->Token3DType, TokenTypes::None);
  EXPECT_EQ(renderer->sharedMaterial(), threatMat) << "None leaves the material alone";

  Run<SetGameNodeType>([&](SetGameNodeType& a) {
    a.Node = On(node->gameObject());
    a.Type = GameNodeTypes::Threat;
  });
  EXPECT_EQ(node->NodeType, GameNodeTypes::Threat);
  // Only a terrain node becomes unique.
  Run<SetTerrainIsUnique>([&](SetTerrainIsUnique& a) {
    a.Node = On(node->gameObject());
    a.IsUnique = true;
  });
  EXPECT_FALSE(node->IsUnique);
  // This action is never put into a graph; ErrorCheck works from its fields and reads the node's
  // current type, so changing NodeType below clears the message of the same object.
  SetTerrainIsUnique check;
  check.Node = On(node->gameObject());
  EXPECT_EQ(check.ErrorCheck(), "NodeType must be Terrain.");
  node->NodeType = GameNodeTypes::Terrain;
  EXPECT_EQ(check.ErrorCheck(), "");
  Run<SetTerrainIsUnique>([&](SetTerrainIsUnique& a) {
    a.Node = On(node->gameObject());
    a.IsUnique = true;
  });
  EXPECT_TRUE(node->IsUnique);
}

// ---------------------------------------------------------------- tiles

TEST_F(BoardActionsTest, HighlightTileSpaceClampsTheIndex) {
  Tile* tile = map.MakeTile(kSevenSpaces, 301);
  ASSERT_EQ(tile->GetSpaceCount(), 7);
  struct Row {
    FsmInt index;
    int chosen;
  };
  // With seven spaces the valid indices are 0 to 6: 9 comes down to 6, -3 goes up to 0, an unset
  // index counts as 0 and 2 is kept.
  for (const Row& r : {Row{FsmInt(9), 6}, Row{FsmInt(-3), 0}, Row{FsmInt::None(), 0}, Row{FsmInt(2), 2}}) {
    Fsm* fsm = Run<HighlightTileSpace>([&](HighlightTileSpace& a) {
      a.SpecifyGameObject = true;
      a.Tile = ostrel::Ref<ostrel::GameObject>(tile->gameObject());
      a.SpecifyIndex = true;
      a.IndexSpace = r.index;
    }, 1, "Caller", true);
    auto* action = testing::ActionOf<HighlightTileSpace>(fsm);
    EXPECT_EQ(action->ChosenIndex(), r.chosen);
    ASSERT_NE(action->CurrentHighlight(), nullptr);
    const ostrel::Vector3 centre = tile->Spaces[static_cast<size_t>(r.chosen)]->GetCenterPosition();
    EXPECT_NEAR(action->CurrentHighlight()->transform()->position().x, centre.x, 1e-4f);
    EXPECT_NEAR(f.world->FocalPoint().x, centre.x, 1e-4f) << "the camera goes there";
    EXPECT_EQ(Highlights(), 1);
    fsm->Event("LEAVE");
    EXPECT_EQ(Highlights(), 0) << "returned when the state is left";
  }
}

TEST_F(BoardActionsTest, TileQuestionsAndTheHangWithoutAFalseEvent) {
  Tile* tile = map.MakeTile(kSevenSpaces, 301);
  ostrel::GameObject* mapObject = ostrel::GameObject::Create("Map");
  objects.push_back(mapObject);
  Map* board = mapObject->AddComponent<Map>();
  ostrel::GameObject* sectionObject = ostrel::GameObject::Create("Section");
  objects.push_back(sectionObject);
  Section* s0 = sectionObject->AddComponent<Section>();
  // Questions by id go through the controller's map, so the tile has to be in a section, the
  // section in the map and the map on the controller before the first one is asked.
  s0->Add(tile);
  board->Add(s0);
  f.controller->GameMap = board;
  tile->ExploreNode->Reveal(false, 0.0f);

  auto ask = [&](int id, bool withFalse) {
    return Run<IsTileExplored>([&](IsTileExplored& a) {
             a.TileId = id;
             a.TrueEvent = "YES";
             a.FalseEvent = withFalse ? "NO" : "";
           })->ActiveStateName();
  };
  EXPECT_EQ(ask(301, true), "NO") << "the explore token still shows";
  tile->ExploreNode->Hide(false, true);
  EXPECT_EQ(ask(301, true), "YES");
  EXPECT_EQ(ask(999, true), "NO") << "no tile: FalseEvent";
  EXPECT_EQ(ask(999, false), "Run") << "no tile and no FalseEvent hangs";
  // Only the last question logs: the earlier ones either found the tile or had a FalseEvent to
  // send.
  EXPECT_EQ(f.Logged("No FalseEvent to default to. Hanging..."), 1);

  // The action writes into the graph variable I0, which the caller graph declares with 0, so 301
  // must come from the action. Tile 301 is the only tile on this map.
  EXPECT_EQ(Run<GetStartTileId>([](GetStartTileId& a) { a.storeValue = FsmInt::Var("I0"); })
                ->variables().FindInt("I0")->Value(),
            301);
  EXPECT_EQ(Run<IsTileRevealed>([&](IsTileRevealed& a) {
              a.TileId = 301;
              a.TrueEvent = "YES";
              a.FalseEvent = "NO";
            })->ActiveStateName(),
            "YES");
  Run<HideTile>([&](HideTile& a) { a.TileId = 301; });
  EXPECT_FALSE(tile->IsVisible());
  EXPECT_EQ(tile->SharedMaterial()->rawRenderQueue(), -1);
}

TEST_F(BoardActionsTest, TileIdsAndSpaceIndicesOfNodes) {
  Tile* tile = map.MakeTile(kSevenSpaces, 301);
  // A node on space 3, a node without a space under the tile, a plain object.
  GameNode* onSpace = MakeNode("OnSpace");
  onSpace->Space = tile->Spaces[3];
  GameNode* under = MakeNode("Under", tile->transform());
  ostrel::GameObject* plain = ostrel::GameObject::Create("Plain");
  objects.push_back(plain);
  struct Row {
    ostrel::GameObject* node;
    int tileId;
    int spaceIndex;
  };
  // Tile and index fail separately: the node under the tile still gives 301 but has no index, so
  // -1, while the plain object gives -1 for both.
  for (const Row& r : {Row{onSpace->gameObject(), 301, 3}, Row{under->gameObject(), 301, -1}, Row{plain, -1, -1}}) {
    Fsm* fsm = Run<GetTileId>([&](GetTileId& a) {
      a.Node = ostrel::Ref<ostrel::GameObject>(r.node);
      a.storeValue = FsmInt::Var("I0");
    });
    EXPECT_EQ(fsm->variables().FindInt("I0")->Value(), r.tileId) << r.node->name();
    Fsm* index = Run<GetTileSpaceIndex>([&](GetTileSpaceIndex& a) {
      a.Node = ostrel::Ref<ostrel::GameObject>(r.node);
      a.storeValue = FsmInt::Var("I0");
    });
    EXPECT_EQ(index->variables().FindInt("I0")->Value(), r.spaceIndex) << r.node->name();
  }
  // Self: the graph's own object.
  auto* c = onSpace->gameObject()->AddComponent<ostrel::graphs::FsmComponent>();
  c->SetFsm(testing::CallerGraph([](ostrel::graphs::FsmState* run) {
    auto* a = run->AddAction<GetTileSpaceIndex>();
    a->Self = true;
    a->storeValue = FsmInt::Var("I0");
  }));
  f.Frames(1);
  EXPECT_EQ(c->fsm()->variables().FindInt("I0")->Value(), 3);
}

TEST_F(BoardActionsTest, SpaceTraitsBranch) {
  Tile* tile = map.MakeTile(kSevenSpaces, 301);
  struct Row {
    int space;
    SpaceTraits trait;
    const char* state;
  };
  // Space G is City|Water: any common bit counts.
  for (const Row& r : {Row{6, SpaceTraits::Water, "YES"}, Row{6, static_cast<SpaceTraits>(16 | 2), "YES"},
                       Row{0, SpaceTraits::Water, "NO"}}) {
    // CheckSpaceTrait is given no node and uses the object its graph runs on, so a new node with
    // its own graph is made for each row.
    auto graph = testing::CallerGraph([&](ostrel::graphs::FsmState* run) {
      auto* a = run->AddAction<CheckSpaceTrait>();
      a->TraitToCheck = r.trait;
      a->HasTrait = "YES";
      a->LacksTrait = "NO";
    });
    GameNode* node = MakeNode("Node");
    node->Space = tile->Spaces[static_cast<size_t>(r.space)];
    auto* c = node->gameObject()->AddComponent<ostrel::graphs::FsmComponent>();
    c->SetFsm(std::move(graph));
    f.Frames(1);
    EXPECT_EQ(c->fsm()->ActiveStateName(), r.state) << r.space;
  }
  // The graph's object has no node: logged, no event, finished.
  EXPECT_EQ(Run<CheckSpaceTrait>([](CheckSpaceTrait& a) {
              a.TraitToCheck = SpaceTraits::Hall;
              a.HasTrait = "YES";
              a.LacksTrait = "NO";
            })->ActiveStateName(),
            "Done");
  EXPECT_EQ(f.Logged("Cannot find Node"), 1);
}

// If the tone were synced first, it would follow the old explored state: the tile starts explored
// with tone 0, so the first run would end at 0 instead of 1.
TEST_F(BoardActionsTest, TileStateSetsExploreBeforeTheSepiaSync) {
  Tile* tile = map.MakeTile(kSevenSpaces, 301);
  tile->ExploreNode->Hide(false, true);
  tile->SharedMaterial()->SetFloat(Tile::kMaterialSepiaPropertyName, 0.0f);
  // Unexplored: the explore token comes back, so the tone turns sepia.
  Run<SetTileState>([&](SetTileState& a) {
    a.Tile = ostrel::Ref<ostrel::GameObject>(tile->gameObject());
    a.IsVisible = true;
    a.IsExplored = false;
  }, 12);
  EXPECT_TRUE(tile->IsVisible());
  EXPECT_FALSE(tile->IsExplored());
  EXPECT_NEAR(tile->SharedMaterial()->GetFloat(Tile::kMaterialSepiaPropertyName), 1.0f, 1e-4f);
  Run<SetTileState>([&](SetTileState& a) {
    a.Tile = ostrel::Ref<ostrel::GameObject>(tile->gameObject());
    a.IsVisible = true;
    a.IsExplored = true;
  }, 12);
  EXPECT_TRUE(tile->IsExplored());
  EXPECT_NEAR(tile->SharedMaterial()->GetFloat(Tile::kMaterialSepiaPropertyName), 0.0f, 1e-4f);

  // The tile is explored here and its tone has just settled at 0; this action turns it sepia on
  // its own, without making the tile unexplored.
  Run<SetTileSepiaValue>([&](SetTileSepiaValue& a) {
    a.Tile = ostrel::Ref<ostrel::GameObject>(tile->gameObject());
    a.IsSepia = true;
  }, 12);
  EXPECT_NEAR(tile->SharedMaterial()->GetFloat(Tile::kMaterialSepiaPropertyName), 1.0f, 1e-4f);
}

TEST_F(BoardActionsTest, ChainEncountersAreLockedAndUnlocked) {
  testing::TestContent content;
  EncounterModel* chain = content.Encounter(40, EncounterTypes::Chain);
  EncounterModel* random = content.Encounter(41, EncounterTypes::Random);
  content.Publish();
  struct Row {
    const char* name;
    EncounterModel* encounter;
    ostrel::graphs::FsmBool unlock;
    std::vector<int> before, after;
  };
  // The cases cover what a plain add and remove could get wrong: a second unlock must not add 40
  // twice, a lock must take out 40 and leave 7, and locking an absent id changes nothing. An unset
  // Unlock counts as false, so {40} becomes empty.
  const std::vector<Row> rows = {
      {"unlock", chain, true, {}, {40}},
      {"unlock twice", chain, true, {40}, {40}},
      {"lock", chain, false, {7, 40}, {7}},
      {"lock absent", chain, false, {7}, {7}},
      {"no Unlock variable locks", chain, ostrel::graphs::FsmBool::None(), {40}, {}},
      {"not a chain", random, true, {}, {}},
  };
  for (const Row& r : rows) {
    f.record->UnlockedChainEncounterIds = r.before;
    Run<LockUnlockEncounter>([&](LockUnlockEncounter& a) {
      a.Encounter = ModelReference<EncounterModel>(r.encounter);
      a.Unlock = r.unlock;
    });
    EXPECT_EQ(f.record->UnlockedChainEncounterIds, r.after) << r.name;
  }
  // ErrorCheck needs no graph or record: a missing encounter gets its own message, a wrong type
  // another, and a chain encounter gives none.
  LockUnlockEncounter check;
  EXPECT_EQ(check.ErrorCheck(), "Encounter is required.");
  check.Encounter = ModelReference<EncounterModel>(random);
  EXPECT_EQ(check.ErrorCheck(), "Encounter isn't a chain encounter, this action will have no effect");
  check.Encounter = ModelReference<EncounterModel>(chain);
  EXPECT_EQ(check.ErrorCheck(), "");
}

}  // namespace
}  // namespace MOSK::VARN::Actions
