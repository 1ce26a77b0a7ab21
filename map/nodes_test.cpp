/*
 * Checks nodes against a MapFixture, whose game, HUD and cues record what the nodes ask of them.
 * Most tests build a node, reveal it without delay so that the result can be checked in the same
 * call, and tick the engine where a tween or coroutine needs time. The engine is created first in
 * each test, and node objects are destroyed by hand at the end. Tests that need preferences point
 * them to a temporary directory.
 */
#include "map/nodes.h"

#include <gtest/gtest.h>

#include "foundation/moskplayerprefs.h"
#include "map/services_testing.h"
#include "platform/engine/world/animation.h"
#include "map/tokens.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/math/random.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/core/transform.h"
#include "platform/graphs/fsm.h"
#include "content/content_loader.h"
#include "content/user_collection.h"
#include "platform/engine/io/player_prefs.h"

#include <filesystem>
#include <set>

namespace MOSK::VARN {
namespace {

using testing::MapFixture;

// A node object: a flat token (mesh renderer and collider) and, unless
// told otherwise, a graph child with an "Idle" and a "Clicked" state.
GameNode* MakeNode(GameNodeTypes type, TokenTypes token, bool withGraph = true) {
  // Returns a node that has already been initialised, as the deferred Awake runs when the inner
  // block closes. The caller destroys its object.
  ostrel::GameObject* go = ostrel::GameObject::Create("Node");
  GameNode* node = nullptr;
  {
    // Holds Awake back until the token and graph children exist. Otherwise Initialize would run
    // inside AddComponent, find neither, and not search again.
    ostrel::DeferredAwakeScope defer;
    node = go->AddComponent<GameNode>();
    node->NodeType = type;
    node->Token3DType = token;
    ostrel::GameObject* tokenObject = ostrel::GameObject::Create("Token");
    tokenObject->transform()->SetParent(go->transform(), false);
    tokenObject->AddComponent<ostrel::MeshFilter>();
    tokenObject->AddComponent<ostrel::MeshRenderer>();
    tokenObject->AddComponent<ostrel::SphereCollider>();
    if (withGraph) {
      ostrel::GameObject* graph = ostrel::GameObject::Create("FSM");
      graph->transform()->SetParent(go->transform(), false);
      auto* fsm = graph->AddComponent<ostrel::graphs::FsmComponent>()->fsm();
      fsm->AddState("Idle");
      fsm->AddState("Clicked");
      // A global transition applies from whatever state is active, so one tap is enough to reach
      // "Clicked".
      fsm->AddGlobalTransition(GameNode::kEventNodeClicked, "Clicked");
      fsm->SetStartState("Idle");
    }
  }
  return node;
}

// Covers what Awake alone does: the token and collider are found and switched off, the graph is
// found, and a disabled tween is added.
TEST(NodeTest, InitializeFindsTokenGraphAndAddsTheScaleTween) {
  ostrel::Engine engine;
  MapFixture fixture;
  GameNode* node = MakeNode(GameNodeTypes::Encounter, TokenTypes::Circle_Search);
  ASSERT_NE(node->Token3D(), nullptr);
  EXPECT_FALSE(node->Token3D()->GetComponent<ostrel::MeshRenderer>()->enabled());
  ASSERT_NE(node->NodeCollider(), nullptr);
  EXPECT_FALSE(node->NodeCollider()->enabled());
  ASSERT_NE(node->Fsm(), nullptr);
  auto* tween = dynamic_cast<ostrel::ui::TweenScale*>(node->Tweener());
  ASSERT_NE(tween, nullptr);
  EXPECT_FALSE(tween->enabled());
  EXPECT_FLOAT_EQ(node->TweenDuration(), 0.5f);
  // The node's scale is 1, so the start of the tween is 1 * 0.1 on each axis.
  EXPECT_EQ(tween->from, ostrel::Vector3(0.1f, 0.1f, 0.1f));
  // The curve overshoots before ending on 1.
  EXPECT_GT(tween->animationCurve.Evaluate(0.8f), 1.1f);
  EXPECT_FLOAT_EQ(tween->animationCurve.Evaluate(1.0f), 1.0f);
  ostrel::Object::DestroyImmediate(node->gameObject());
}

// Reveals and hides twice in a row for each type that has a list. The repeated calls must change
// neither the flags nor the list.
TEST(NodeTest, RevealAndHideAreIdempotentAndKeepTheBookkeeping) {
  ostrel::Engine engine;
  struct Case {
    GameNodeTypes type;
    ActiveNodeList list;
  };
  // Threat shares the encounter list, so five types lead to four lists.
  const Case cases[] = {{GameNodeTypes::Encounter, ActiveNodeList::Encounters},
                        {GameNodeTypes::Threat, ActiveNodeList::Encounters},
                        {GameNodeTypes::Darkness, ActiveNodeList::Darkness},
                        {GameNodeTypes::Difficult, ActiveNodeList::Difficult},
                        {GameNodeTypes::Fortified, ActiveNodeList::Fortified}};
  for (const Case& c : cases) {
    // A new fixture for each case starts with empty lists, so an entry left by one type cannot
    // hide an error in the next.
    MapFixture fixture;
    GameNode* node = MakeNode(c.type, TokenTypes::Circle_Search);
    node->Reveal(false, 0.0f);
    node->Reveal(false, 0.0f);
    EXPECT_TRUE(node->IsVisible());
    EXPECT_TRUE(node->HasBeenRevealed());
    EXPECT_TRUE(node->NodeCollider()->enabled());
    // Two reveals, one entry. The type is printed on failure because the loop runs the same line
    // for five cases.
    EXPECT_EQ(fixture.game.lists[c.list].size(), 1u) << static_cast<int>(c.type);
    node->Hide(false);
    node->Hide(false);
    EXPECT_FALSE(node->IsVisible());
    // Hiding does not take back that the node was once revealed.
    EXPECT_TRUE(node->HasBeenRevealed());
    EXPECT_TRUE(fixture.game.lists[c.list].empty());
    // Other lists untouched.
    size_t others = 0;
    // Adds up the sizes over the lists, so a node left behind in a wrong list would show as well.
    for (auto& [list, nodes] : fixture.game.lists) others += nodes.size();
    EXPECT_EQ(others, 0u);
    ostrel::Object::DestroyImmediate(node->gameObject());
  }
  // Explore nodes keep no list.
  MapFixture fixture;
  GameNode* explore = MakeNode(GameNodeTypes::Explore, TokenTypes::Circle_Explore);
  explore->Reveal(false, 0.0f);
  for (auto& [list, nodes] : fixture.game.lists) EXPECT_TRUE(nodes.empty());
  ostrel::Object::DestroyImmediate(explore->gameObject());
}

// Runs once with and once without the classic battleboard. The counts behave the same in both,
// while the board's pit is switched off in just one.
TEST(NodeTest, TerrainCountsNeverGoNegativeAndPitsFollowThePreference) {
  ostrel::Engine engine;
  // mkdtemp replaces the X's in this array, so it must be writable and not a string literal. The
  // preferences written below stay in that directory.
  char home[] = "/tmp/varn-nodes-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  ostrel::PlayerPrefs::SetFile(std::string(home) + "/prefs.json");
  for (bool classic : {false, true}) {
    MapFixture fixture;
    Common::MOSKPlayerPrefs::SetBool(GameNode::kPrefBattleboardClassic, classic);
    auto pit = ostrel::ScriptableObject::CreateInstance<TerrainNodeModel>();
    // Makes IsPit() true for the model and is also the key in the counts, the 4 checked below.
    pit->_id = TerrainNodeModel::PitId;
    GameNode* node = MakeNode(GameNodeTypes::Terrain, TokenTypes::Terrain_Pit);
    node->TerrainModel = pit.get();
    node->PitInfo = PitNodeInfo{1, 2};
    node->Reveal(false, 0.0f);
    EXPECT_EQ(fixture.game.terrainCounts[4], 1);
    node->Hide(false);
    EXPECT_EQ(fixture.game.terrainCounts[4], 0);
    // A count already at 0 stays there.
    node->Reveal(false, 0.0f);
    // Clears the count behind the node's back while it is visible, so the next hide would go to -1
    // without the clamp.
    fixture.game.terrainCounts[4] = 0;
    node->Hide(false);
    EXPECT_EQ(fixture.game.terrainCounts[4], 0);
    // 30 frames of 0.05 s make 1.5 s, well past the 0.35 s that the pit routine waits.
    engine.TickFrames(30, 0.05f);
    if (classic) {
      EXPECT_TRUE(fixture.game.pitCalls.empty());
    } else {
      // The node was hidden twice and each hide started its own routine, hence two equal entries;
      // 1 and 2 come from the PitInfo set above.
      EXPECT_EQ(fixture.game.pitCalls, (std::vector<std::string>{"1/2=off", "1/2=off"}));
    }
    ostrel::Object::DestroyImmediate(node->gameObject());
  }
  ostrel::PlayerPrefs::SetFile("");
  std::filesystem::remove_all(home);
}

// Tries each reason for refusing a tap on its own, then a tap that is accepted, and last a node
// without a graph.
TEST(NodeTest, TapsAreRefusedWhileBusyAndOtherwiseMoveTheCameraAndSendTheEvent) {
  ostrel::Engine engine;
  MapFixture fixture;
  GameNode* node = MakeNode(GameNodeTypes::Encounter, TokenTypes::Circle_Search);
  engine.Tick(0.02f);  // the graph starts
  auto* fsm = node->Fsm()->fsm();
  ASSERT_EQ(fsm->ActiveStateName(), "Idle");
  struct Refusal {
    const char* why;
    std::function<void()> set, clear;
  };
  // Each entry switches one condition on and off again, so a failure names the check that let the
  // tap through.
  const Refusal refusals[] = {
      {"message", [&] { fixture.hud.showingMessage = true; }, [&] { fixture.hud.showingMessage = false; }},
      {"input delay", [&] { fixture.game.inputDelay = 0.1f; }, [&] { fixture.game.inputDelay = 0.0f; }},
      {"round ending", [&] { fixture.game.endingRound = true; }, [&] { fixture.game.endingRound = false; }},
  };
  for (const Refusal& r : refusals) {
    r.set();
    node->Click();
    r.clear();
    // A refused tap must leave no trace in any of the three places that an accepted one reaches:
    // graph, camera and sound.
    EXPECT_EQ(fsm->ActiveStateName(), "Idle") << r.why;
    EXPECT_TRUE(fixture.game.cameraMoves.empty()) << r.why;
    EXPECT_TRUE(fixture.cues.calls.empty()) << r.why;
  }
  // Moved away from the origin so that the recorded camera target can be told from a default
  // position.
  node->transform()->SetPosition(ostrel::Vector3(2, 3, 0));
  node->Click();
  EXPECT_EQ(fsm->ActiveStateName(), "Clicked");
  ASSERT_EQ(fixture.game.cameraMoves.size(), 1u);
  EXPECT_EQ(fixture.game.cameraMoves[0].position, ostrel::Vector3(2, 3, 0));
  EXPECT_FLOAT_EQ(fixture.game.cameraMoves[0].duration, 0.75f);
  // The number is the token type cast to int, as OnNodeClicked passes it on.
  EXPECT_EQ(fixture.cues.calls, std::vector<std::string>{"TokenClick 2"});
  EXPECT_EQ(node->ProcessingState(), 0);  // a tap does not set it
  // The graph has no transition for this event and stays in its state. The processing state is set
  // all the same, and as the graph has not finished, the node counts as processing.
  node->RaiseEvent("ANY");
  EXPECT_EQ(node->ProcessingState(), 1);
  EXPECT_TRUE(node->IsProcessing());
  // No graph: RaiseEvent leaves the state alone and a tap does nothing.
  GameNode* bare = MakeNode(GameNodeTypes::Encounter, TokenTypes::Circle_Search, false);
  bare->RaiseEvent("ANY");
  EXPECT_EQ(bare->ProcessingState(), 0);
  EXPECT_FALSE(bare->IsProcessing());
  bare->Click();
  // Still the one move from the accepted tap: the node without a graph returned before it reached
  // the camera.
  EXPECT_EQ(fixture.game.cameraMoves.size(), 1u);
  ostrel::Object::DestroyImmediate(node->gameObject());
  ostrel::Object::DestroyImmediate(bare->gameObject());
}

// Token pools for random terrain: a manager whose small-circle pool spawns
// plain token objects.
struct Pools {
  // Plain pointers into one object tree; the test destroys root when it is done, and manager and
  // pool go with it.
  ostrel::GameObject* root;
  Token3DManager* manager;
  Common::PrefabPool* pool;
};
// The pools, with the fixture's game pointing at their manager.
Pools MakePools(MapFixture& fixture) {
  Pools p{};
  p.root = ostrel::GameObject::Create("Tokens");
  // Lasts until the function returns, so the components wake with their pool, prefab and materials
  // already assigned.
  ostrel::DeferredAwakeScope defer;
  p.manager = p.root->AddComponent<Token3DManager>();
  ostrel::GameObject* small = ostrel::GameObject::Create("Small");
  small->transform()->SetParent(p.root->transform(), false);
  auto* tokenPool = small->AddComponent<Token3DPool>();
  p.pool = small->AddComponent<Common::PrefabPool>();
  p.pool->Size = 2;
  // The prefab has no collider and no animation, so a node using it gets neither from its token.
  p.pool->Prefab = ostrel::ObjectTemplate::FromBuilder("Token", [](ostrel::GameObject& go) {
    go.AddComponent<ostrel::MeshFilter>();
    go.AddComponent<ostrel::MeshRenderer>();
  });
  tokenPool->Pool = p.pool;
  tokenPool->Materials.push_back({TokenTypes::Terrain_Fire, std::make_shared<ostrel::Material>("Varn/Token")});
  p.manager->PoolTerrainSmallCircleTokens = tokenPool;
  // Nodes find the token manager through the running game, so without this line no pool would be
  // found.
  fixture.game.tokens = p.manager;
  return p;
}

// Follows one pooled token out and back. Count() is the number of objects in use, 1 while the node
// is shown and 0 after the hide.
TEST(NodeTest, RandomTerrainTokensComeFromThePoolAndAnUntweenedHideReturnsThemAtOnce) {
  ostrel::Engine engine;
  MapFixture fixture;
  Pools pools = MakePools(fixture);
  ostrel::GameObject* go = ostrel::GameObject::Create("Terrain");
  // Added without a deferred scope, so Awake runs here, before there is a token child. The node
  // therefore has no token of its own and has to ask the pool.
  GameNode* node = go->AddComponent<GameNode>();
  node->NodeType = GameNodeTypes::Terrain;
  node->IsRandomTerrain = true;
  node->Token3DType = TokenTypes::Terrain_Fire;
  node->Reveal(false, 0.0f);
  ASSERT_NE(node->Token3D(), nullptr);
  EXPECT_EQ(pools.pool->Count(), 1);
  // The token hangs below the node, so it moves and scales with it.
  EXPECT_EQ(node->Token3D()->transform()->parent(), node->transform());
  EXPECT_EQ(node->Token3D()->GetComponent<ostrel::MeshRenderer>()->sharedMaterial(),
            pools.manager->GetTokenMaterial(TokenTypes::Terrain_Fire));
  // Without a tween OnTweenFinished runs inside Hide, which is why the pool can be checked on the
  // next line without a tick.
  node->Hide(false);
  EXPECT_EQ(pools.pool->Count(), 0);
  EXPECT_EQ(node->Token3D(), nullptr);
  // A type without pool spawns nothing and says so.
  node->Token3DType = TokenTypes::None;
  {
    ostrel::LogCapture capture;
    // The type is None, but IsRandomTerrain still leads into the pool branch, where the lookup
    // fails and the error is logged.
    node->Reveal(false, 0.0f);
    EXPECT_TRUE(capture.Contains("no token pool for token type 0"));
  }
  EXPECT_EQ(node->Token3D(), nullptr);
  ostrel::Object::DestroyImmediate(go);
  ostrel::Object::DestroyImmediate(pools.root);
}

// Compares an immediate with a delayed reveal and lets a tweened hide run to its end.
TEST(NodeTest, DelayedRevealAndTweenedHide) {
  ostrel::Engine engine;
  MapFixture fixture;
  GameNode* node = MakeNode(GameNodeTypes::Encounter, TokenTypes::Circle_Search);
  auto* renderer = node->Token3D()->GetComponent<ostrel::MeshRenderer>();
  node->Reveal(true, 0.0f);
  EXPECT_TRUE(renderer->enabled());  // no delay: same frame
  EXPECT_EQ(fixture.cues.calls.size(), 0u);  // a token without animation makes no drop sound
  node->Hide(true);
  // Hide has returned but the shrink is still under way, so the token has not been switched off
  // yet.
  EXPECT_TRUE(node->IsTweening());
  // Must not restart the shrink; _isVisible is already false, so the call ends at its first check.
  node->Hide(true);  // already going backward
  // 20 frames of 0.05 s make 1 s, twice the length of the tween.
  engine.TickFrames(20, 0.05f);
  EXPECT_FALSE(node->IsTweening());
  EXPECT_FALSE(renderer->enabled());
  // The shrink ended at 0.1, so a full scale shows that OnTweenFinished put it back.
  EXPECT_EQ(node->transform()->localScale(), ostrel::Vector3::one);
  // A delayed reveal drops the token only after the delay.
  node->Reveal(true, 0.3f);
  EXPECT_FALSE(renderer->enabled());
  // 10 frames of 0.05 s make 0.5 s, which is past the delay of 0.3 s.
  engine.TickFrames(10, 0.05f);
  EXPECT_TRUE(renderer->enabled());
  ostrel::Object::DestroyImmediate(node->gameObject());
}

// Draws from the content set with chosen counts and checks which terrains can come up at all.
TEST(NodeTest, RandomTerrainNeverReachesItsCap) {
  ostrel::Engine engine;
  MapFixture fixture;
  char home[] = "/tmp/varn-terrain-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  ostrel::PlayerPrefs::SetFile(std::string(home) + "/prefs.json");
  // The path is relative, so the test depends on the directory it is started from.
  std::shared_ptr<ContentSet> set = ContentSet::Load("content");
  set->MakeCurrent();
  // The collection manager takes the database of the loaded set, so the content has to be loaded
  // before it.
  UserCollectionManager::Initialize(set->database());
  UserCollectionManager::LoadUserCollection();
  // Owned: pit 4 and pond 19 (each other's sides, 2 at most), fence 16 (its
  // own other side, 3 at most) and the river (not eligible).
  fixture.game.terrainCounts = {{4, 1}, {19, 1}, {16, 1}};
  // A fixed seed makes the draws repeatable, so the test does not pass or fail by chance.
  ostrel::Random::InitState(5);
  for (int i = 0; i < 40; ++i) {
    TerrainNodeModel* picked = GameNode::GetRandomTerrainType();
    ASSERT_NE(picked, nullptr);
    // Pit and pond each add up to 1 + 1 = 2, which is not below their cap of 2. The fence counts
    // itself twice, 1 + 1 = 2, and is still below 3, so it is the one choice left.
    EXPECT_EQ(picked->Id(), 16);
  }
  fixture.game.terrainCounts[16] = 2;  // counted twice: 4 >= 3
  EXPECT_EQ(GameNode::GetRandomTerrainType(), nullptr);
  // With no counts the three eligible terrains are open again.
  fixture.game.terrainCounts = {};
  std::set<int> seen;
  for (int i = 0; i < 60; ++i) seen.insert(GameNode::GetRandomTerrainType()->Id());
  // The river is owned but absent here, because RandomEligible is checked before the counts.
  EXPECT_EQ(seen, (std::set<int>{4, 16, 19}));
  UserCollectionManager::Clear();
  ostrel::PlayerPrefs::SetFile("");
  std::filesystem::remove_all(home);
}

// Uses a unique terrain with its own animated token, so the drop, both cues, the flat effect and
// the 3D piece come from a single reveal.
TEST(NodeTest, DropInAnimationSoundsAndUniqueEffects) {
  ostrel::Engine engine;
  MapFixture fixture;
  Pools pools = MakePools(fixture);
  // The unique-effect pool and a piece pool whose pieces carry a "UniqueFX" particle system.
  ostrel::GameObject* fxObject = ostrel::GameObject::Create("FX");
  Common::PrefabPool* fx = nullptr;
  Common::PrefabPool* pieces = nullptr;
  {
    ostrel::DeferredAwakeScope defer;
    fx = fxObject->AddComponent<Common::PrefabPool>();
    fx->Prefab = ostrel::ObjectTemplate::FromBuilder("Fx", [](ostrel::GameObject&) {});
    pieces = ostrel::GameObject::Create("Pieces")->AddComponent<Common::PrefabPool>();
    pieces->Prefab = ostrel::ObjectTemplate::FromBuilder("Piece", [](ostrel::GameObject& go) {
      // The name merely contains "UniqueFX", which is what the search for the effect asks for.
      ostrel::GameObject* child = ostrel::GameObject::Create("Sparks_UniqueFX");
      child->transform()->SetParent(go.transform(), false);
      child->AddComponent<ostrel::ParticleSystem>();
    });
  }
  // MakePools leaves the effect pool unset; without it SetIsUniqueEffect returns early and no
  // effect is spawned.
  pools.manager->GetTokenPool(TokenTypes::Terrain_Fire)->PoolFX = fx;
  pools.manager->PoolPiecesFire = pieces;
  GameNode* node = nullptr;
  ostrel::GameObject* go = ostrel::GameObject::Create("Fire");
  {
    // Awake has to wait for the token child here too, or the node would take a pooled token
    // without an animation.
    ostrel::DeferredAwakeScope defer;
    node = go->AddComponent<GameNode>();
    node->NodeType = GameNodeTypes::Terrain;
    node->Token3DType = TokenTypes::Terrain_Fire;
    node->IsUnique = true;
    ostrel::GameObject* token = ostrel::GameObject::Create("Token");
    token->transform()->SetParent(go->transform(), false);
    token->transform()->SetLocalPosition(ostrel::Vector3(1, 2, 0));
    token->AddComponent<ostrel::MeshRenderer>();
    // The clip must be registered under the name that Spawn3DToken asks for, or no state is found
    // and nothing plays.
    token->AddComponent<ostrel::Animation>()->AddClip(std::make_shared<ostrel::AnimationClip>("FallingNode", 0.5f),
                                                      "FallingNode");
  }
  node->Reveal(true, 0.0f);
  ostrel::GameObject* token = node->Token3D();
  // x and y are kept from the token's own position; only z is replaced for the fall.
  EXPECT_EQ(token->transform()->localPosition(), ostrel::Vector3(1, 2, -100));
  EXPECT_TRUE(token->GetComponent<ostrel::Animation>()->IsPlaying("FallingNode"));
  EXPECT_EQ(fixture.cues.calls, (std::vector<std::string>{"TokenFalling 0.150000", "TokenHitGround 0.500000"}));
  // One effect is in use: the node is terrain, is unique and has a token, the three conditions for
  // the flat effect.
  EXPECT_EQ(fx->Count(), 1);
  ASSERT_NE(node->Full3DMesh(), nullptr);
  // Spawned together with the token but left inactive.
  EXPECT_FALSE(node->Full3DMesh()->activeSelf());
  EXPECT_EQ(node->Full3DMesh()->transform()->parent(), node->transform());
  node->ShowUniqueEffect();
  node->Hide(false);
  // The untweened hide returns both the effect and the piece within the call.
  EXPECT_EQ(fx->Count(), 0);
  EXPECT_EQ(pieces->Count(), 0);
  EXPECT_EQ(node->Full3DMesh(), nullptr);
  // The flat token is the node's own: it stays, hidden.
  EXPECT_EQ(node->Token3D(), token);
  EXPECT_FALSE(token->GetComponent<ostrel::MeshRenderer>()->enabled());
  ostrel::Object::DestroyImmediate(go);
  ostrel::Object::DestroyImmediate(pools.root);
  ostrel::Object::DestroyImmediate(fxObject);
}

// Follows a move through its two tweens, then checks the highlight on the same node.
TEST(NodeTest, MoveToShrinksMovesAndGrowsWithAnInputDelay) {
  ostrel::Engine engine;
  MapFixture fixture;
  GameNode* node = MakeNode(GameNodeTypes::Encounter, TokenTypes::Circle_Search);
  node->Reveal(false, 0.0f);
  // The node has no parent, so its full path is just its name.
  EXPECT_EQ(node->FullObjectPath(), "Node");
  bool done = false;
  ostrel::Routine move = node->MoveTo(ostrel::Vector3(4, 0, 0), true, [&] { done = true; });
  node->StartCoroutine(std::move(move));
  // StartCoroutine runs the routine up to its first wait, so the delay is already there without a
  // tick: 0 + 0.5.
  EXPECT_FLOAT_EQ(fixture.game.inputDelay, 0.5f);
  // The position changes only after the shrink, which has just begun.
  EXPECT_EQ(node->transform()->position(), ostrel::Vector3::zero);
  // 40 frames of 0.05 s make 2 s; shrinking and growing take 0.5 s each.
  engine.TickFrames(40, 0.05f);
  EXPECT_TRUE(done);
  EXPECT_EQ(node->transform()->position(), ostrel::Vector3(4, 0, 0));
  EXPECT_NEAR(node->transform()->localScale().x, 1.0f, 1e-5f);
  // Highlights: the pooled object goes back and its circle and effect start hidden.
  Common::PrefabPool* pool = fixture.highlights()->PoolLocationHighlights();
  // Assigned by hand, as revealing a node clears a highlight and does not create one.
  node->Highlight = pool->Spawn();
  node->InitializeHighlight();
  EXPECT_FALSE(node->Highlight->transform()->Find("Circle")->gameObject()->activeSelf());
  EXPECT_FALSE(node->Highlight->transform()->Find("VFX")->gameObject()->activeSelf());
  node->ClearHighlight();
  EXPECT_FALSE(node->Highlight);
  // Shows that the object was really returned to the pool and not merely forgotten by the node.
  EXPECT_EQ(pool->Count(), 0);
  ostrel::Object::DestroyImmediate(node->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN
