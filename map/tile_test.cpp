/*
 * Exercises live tiles, their spaces, the tile bucket, the cloud's clip event and the map's
 * fortified check. Each test makes an Engine, then a MapFixture, whose MakeTile turns a layout
 * text and an id into a tile. The tests then change the tile and read the effect from its shared
 * material, the fixture's recorded cues, the highlight pools or the owning manager. Ramps and
 * coroutines advance only when the engine is ticked, so the tick counts matter. Steps inside a
 * test often build on the state left by the step before.
 */
#include "map/tile.h"

#include <gtest/gtest.h>

#include "foundation/widgets/tween_material_property.h"
#include "map/map_tile_manager.h"
#include "map/nodes.h"
#include "map/section.h"
#include "map/services_testing.h"
#include "map/tile_bucket.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/math/random.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs.h"
#include "content/content_loader.h"
#include "content/user_collection.h"

#include <filesystem>

namespace MOSK::VARN {
namespace {

using testing::MapFixture;

// Space A has two hexes and the traits 2 | 32, space B one hex, trait 2 and darkness. Three hexes
// have 18 sides and three touching pairs take 6, so 12 are outside. Tests below rely on these
// counts and on the explore node.
constexpr const char* kTwoSpaces = "tile 201A explore\nhex 0,0 A\nhex 1,0 A\nhex 0,1 B\nspace A Cave|Water\nspace B Cave dark\n";
// A single hex at the origin without an explore node, so the centre of its bounds is the tile's
// own position.
constexpr const char* kPlain = "tile 202A\nhex 0,0 A\nspace A Hall\n";

TEST(TileTest, LookupsCountsAndStates) {
  ostrel::Engine engine;
  MapFixture fixture;
  Tile* tile = fixture.MakeTile(kTwoSpaces, 7);
  // An index below zero or past the last space gives null instead of reading outside the list.
  EXPECT_EQ(tile->GetSpace(-1), nullptr);
  EXPECT_EQ(tile->GetSpace(2), nullptr);
  EXPECT_EQ(tile->GetSpace(1), tile->Spaces[1].get());
  EXPECT_EQ(tile->IndexOf(tile->Spaces[1].get()), 1);
  // Spaces are counted, not hexes: trait 32 is on space A alone, which has two hexes, and the
  // count is 1.
  EXPECT_EQ(tile->GetSpaceCount(static_cast<SpaceTraits>(32)), 1);
  EXPECT_EQ(tile->GetSpaceCount(static_cast<SpaceTraits>(2)), 2);
  EXPECT_TRUE(tile->HasDarkness());
  EXPECT_EQ(tile->GetEdge(HexCube(1, 0), 0, false)->Direction, 0);
  EXPECT_EQ(tile->GetEdge(HexCube(0, 0), 0, false), nullptr);  // inside side: no edge
  // Global directions turn into the tile's frame.
  tile->RotateAround(HexCube(), 1);
  // The lookup uses the tile's own frame, so the hex is still found at (1, 0) after the turn,
  // while its GlobalCoords have moved.
  HexCoordinates* east = tile->GetHex(HexCube(1, 0), false);
  // After one rotation step global side 1 is local side 0 (1 - 1), so both lookups must give the
  // same edge object.
  EXPECT_EQ(tile->GetEdge(east->GlobalCoords, 1, true), tile->GetEdge(HexCube(1, 0), 0, false));
  EXPECT_EQ(east->GetEdge(1, true), tile->GetEdge(HexCube(1, 0), 0, false));
  // An explore node that is not shown: explored.
  EXPECT_TRUE(tile->IsExplored());
  // Showing the explore node is what makes the tile unexplored; there is no separate flag to set
  // here.
  tile->ExploreNode->Reveal(false, 0.0f);
  EXPECT_FALSE(tile->IsExplored());
  Tile* plain = fixture.MakeTile(kPlain, 8);
  // A tile without an explore node has nothing left to explore and counts as explored.
  EXPECT_TRUE(plain->IsExplored());
  // Callout: anchor, else explore node, else the bounds' centre.
  EXPECT_EQ(tile->GetCalloutPosition(), tile->ExploreNode->transform()->position());
  plain->transform()->SetPosition(ostrel::Vector3(3, 4, 0));
  const ostrel::Vector3 callout = plain->GetCalloutPosition();
  EXPECT_NEAR(callout.x, 3.0f, 1e-4f);
  EXPECT_NEAR(callout.y, 4.0f, 1e-4f);
  // A space without hexes reports its own position.
  TileSpace* space = tile->Spaces[0].get();
  // Emptying the list leaves no hex to take a centre from, which forces the fallback to the
  // space's own transform.
  space->Hexes.clear();
  EXPECT_EQ(space->GetCenterPosition(), space->transform()->position());
}

// A space fits when it has all required trait bits and none of the excluded ones. A specific tile
// replaces that rule: then only the tile and the space index decide.
TEST(TileTest, MeetsRequirements) {
  ostrel::Engine engine;
  MapFixture fixture;
  Tile* tile = fixture.MakeTile(kTwoSpaces, 7);
  Tile* other = fixture.MakeTile(kPlain, 8);
  TileSpace* caveWater = tile->Spaces[0].get();
  TileSpace* cave = tile->Spaces[1].get();
  struct Case {
    const char* name;
    int32_t required, excluded;
    TileModel* specific;
    // Read only together with a specific tile. In the first row it is 0 with no tile given, and
    // the space with index 1 still fits.
    int specificIndex;
    bool caveWaterFits, caveFits;
  };
  // With required 2 | 32, the space with only 2 fails, so one matching bit is not enough. The row
  // for space 1 requires 4096, which the space lacks, and excludes 2, which it has, yet it fits
  // because the tile is named.
  const Case cases[] = {
      {"no requirement", 0, 0, nullptr, 0, true, true},
      {"Cave without Water", 2, 32, nullptr, 0, false, true},
      {"Cave and Water", 2 | 32, 0, nullptr, 0, true, false},
      {"excluding Hall", 0, 8, nullptr, 0, true, true},
      {"this tile, space 1, traits ignored", 4096, 2, tile->Model.get(), 1, false, true},
      {"this tile, space 0", 0, 0, tile->Model.get(), 0, true, false},
      {"another tile", 2, 0, other->Model.get(), 0, false, false},
  };
  for (const Case& c : cases) {
    // A new encounter for each row keeps the fields of one case out of the next.
    auto encounter = ostrel::ScriptableObject::CreateInstance<EncounterModel>();
    encounter->RequiredTraits = c.required;
    encounter->ExcludedTraits = c.excluded;
    encounter->SpecificTile = c.specific;
    encounter->SpecificSpaceIndex = c.specificIndex;
    EXPECT_EQ(caveWater->MeetsRequirements(*encounter), c.caveWaterFits) << c.name;
    EXPECT_EQ(cave->MeetsRequirements(*encounter), c.caveFits) << c.name;
  }
}

// The parts run on one tile in order: sepia, alpha, highlights, extrusions. Each leaves the tile
// active and the highlight manager initialised for the next.
TEST(TileTest, SepiaAlphaAndHighlights) {
  ostrel::Engine engine;
  MapFixture fixture;
  Tile* tile = fixture.MakeTile(kTwoSpaces, 7);
  auto mat = tile->SharedMaterial();
  ASSERT_TRUE(mat);
  // Inactive: immediate and silent.
  tile->gameObject()->SetActive(false);
  // No tick follows, so an inactive tile must write the final value within the call itself.
  tile->SetSepiaTone(true, true);
  EXPECT_EQ(mat->GetFloat("_SepiaFactor"), 1.0f);
  EXPECT_TRUE(fixture.cues.calls.empty());
  tile->gameObject()->SetActive(true);
  // Towards colour: no wind; the ramp ends exactly on its target.
  tile->SetSepiaTone(false, true);
  EXPECT_TRUE(fixture.cues.calls.empty());
  // Half a second must land strictly between the ends, which shows that an active tile ramps
  // instead of jumping.
  engine.Tick(0.5f);
  const float mid = mat->GetFloat("_SepiaFactor");
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
  // Ten ticks of 0.33 add 3.3 seconds, more than the ramp needs. The exact comparison then fails
  // if the last step overshoots or stops short.
  engine.TickFrames(10, 0.33f);
  EXPECT_EQ(mat->GetFloat("_SepiaFactor"), 0.0f);
  tile->SetSepiaTone(true, true);
  // The full list of calls is compared, so this also proves that the two earlier changes added no
  // cue.
  EXPECT_EQ(fixture.cues.calls, std::vector<std::string>{"WindHowl"});
  engine.TickFrames(10, 0.3f);
  EXPECT_EQ(mat->GetFloat("_SepiaFactor"), 1.0f);
  // Alpha ramps to an uneven target and deactivates when asked.
  mat->SetFloat("_Alpha", 1.0f);
  ostrel::Routine alpha = tile->CoroutineTweenAlpha(0.37f, true);
  // Making the routine does not run it; it has to be handed to StartCoroutine. It is moved in, so
  // alpha must not be used afterwards.
  tile->StartCoroutine(std::move(alpha));
  engine.TickFrames(12, 0.3f);
  // The target 0.37 does not fall on a round step, so exact equality needs the ramp to finish by
  // writing the target itself.
  EXPECT_EQ(mat->GetFloat("_Alpha"), 0.37f);
  EXPECT_FALSE(tile->gameObject()->activeSelf());
  tile->gameObject()->SetActive(true);

  // Highlights: one outline per hex however often, fresh ones after off.
  Common::PrefabPool* outlines = fixture.highlights()->PoolHexOutlines();
  tile->SetHighlight(true);
  tile->SetHighlight(true);
  // Two calls on three hexes leave 3 outlines, not 6, because a hex that already has one gets no
  // second.
  EXPECT_EQ(outlines->Count(), 3);
  ostrel::GameObject* first = tile->Hexes[0]->Highlight.get();
  EXPECT_EQ(first->transform()->position(), tile->Hexes[0]->transform()->position());
  tile->SetHighlight(false);
  EXPECT_EQ(outlines->Count(), 0);
  // The hex must let go of its outline when it returns to the pool. A kept reference would look
  // like an existing highlight and the next call would spawn nothing.
  EXPECT_FALSE(tile->Hexes[0]->Highlight);
  tile->SetHighlight(true);
  EXPECT_EQ(outlines->Count(), 3);
  // Without an initialised highlight manager nothing happens.
  tile->SetHighlight(false);
  // The manager still exists but says it is not ready, and the tile must then leave the pool
  // alone.
  fixture.highlights()->initialized = false;
  tile->SetHighlight(true);
  EXPECT_EQ(outlines->Count(), 0);
  fixture.highlights()->initialized = true;
  // Extrusions: once per tile, one per hex, under the hex.
  tile->CreateExtrusions();
  tile->CreateExtrusions();
  EXPECT_EQ(fixture.highlights()->PoolHexExtrusions()->Count(), 3);
  // The first spawned extrusion belongs to the first hex, so this also fixes the order of
  // spawning.
  EXPECT_EQ(fixture.highlights()->PoolHexExtrusions()->SpawnedItems()[0]->transform()->parent(),
            tile->Hexes[0]->transform());
}

// The material outlives the tile, so whatever the tile wrote into it would show up on the next
// user. The destroy hook has to put the values back.
TEST(TileTest, TextureAndTheDestroyHookLeaveTheSharedMaterialClean) {
  ostrel::Engine engine;
  MapFixture fixture;
  Tile* tile = fixture.MakeTile(kPlain, 8);
  auto mat = tile->SharedMaterial();
  {
    // The capture lives only in this block, so the message must come from this one load.
    ostrel::LogCapture capture;
    tile->LoadTexture();  // the fixture model has no picture
    EXPECT_TRUE(capture.Contains("Unable to load texture for 202A"));
  }
  // The path is relative, so the test has to run from the directory that holds Assets.
  tile->Model->Image.SetPath("Assets/Resources/textures/tiles/100A.png");
  tile->LoadTexture();
  EXPECT_TRUE(mat->mainTexture());
  // Sepia, alpha, render queue and texture are all moved off their resting values first; otherwise
  // the checks after the destroy would pass without any reset.
  mat->SetFloat("_SepiaFactor", 1.0f);
  mat->SetFloat("_Alpha", 0.2f);
  mat->SetRenderQueue(Tile::kRenderQueueHighlighted);
  ostrel::Object::DestroyImmediate(tile->gameObject());
  EXPECT_EQ(mat->GetFloat("_SepiaFactor"), 0.0f);
  EXPECT_EQ(mat->GetFloat("_Alpha"), 1.0f);
  EXPECT_EQ(mat->rawRenderQueue(), -1);
  EXPECT_FALSE(mat->mainTexture());
}

TEST(TileTest, LocalOutsideEdgesAreCachedInTheTilesFrame) {
  ostrel::Engine engine;
  MapFixture fixture;
  Tile* tile = fixture.MakeTile(kTwoSpaces, 7);
  // Null means not calculated yet, which differs from a calculated empty list.
  EXPECT_EQ(tile->LocalOutsideEdges(), nullptr);
  tile->CalculateLocalOutsideEdges();
  ASSERT_NE(tile->LocalOutsideEdges(), nullptr);
  // A copy, not a reference: the second calculation below may rewrite the list behind the pointer.
  const std::vector<EdgeData> cached = *tile->LocalOutsideEdges();
  EXPECT_EQ(cached.size(), 12u);
  // Tile id 7, side 2, hex at the origin. Side 2 leads to (-1, 1), which is not part of the tile,
  // so it is the first outside side.
  EXPECT_EQ(cached[0], (EdgeData{7, 2, HexCube()}));  // sides 0 and 1 of the origin are inside
  tile->RotateAround(HexCube(), 3);
  tile->CalculateLocalOutsideEdges();
  // The tile has turned three steps and the list was built anew, yet it is equal. The entries
  // therefore hold local sides and coordinates, not global ones.
  EXPECT_EQ(*tile->LocalOutsideEdges(), cached);
  EXPECT_EQ(tile->GetOutsideEdges(), cached);
}

// ---------------------------------------------------------------- buckets

TEST(TileBucketTest, TakeReturnUnknownIdsAndShuffle) {
  ostrel::Engine engine;
  MapFixture fixture;
  ostrel::GameObject* go = ostrel::GameObject::Create("Bucket");
  TileBucket* bucket = nullptr;
  {
    // The scope holds back Awake until the children exist. Without it the bucket would wake on an
    // empty object, before the tiles below are made.
    ostrel::DeferredAwakeScope defer;
    bucket = go->AddComponent<TileBucket>();
    for (int i = 0; i < 6; ++i) fixture.MakeTile(kPlain, 300 + i, go->transform());
    ostrel::LogCapture capture;
    ostrel::GameObject::Create("Stray")->transform()->SetParent(go->transform(), false);
  }
  // The object has seven children, but the stray one carries no Tile and is not counted.
  ASSERT_EQ(bucket->AllTiles().size(), 6u);
  EXPECT_TRUE(bucket->Contains(303));
  EXPECT_FALSE(bucket->Contains(-1));
  // Unknown ids: none and false, nothing changes.
  EXPECT_EQ(bucket->RemoveTile(-1), nullptr);
  EXPECT_FALSE(bucket->IsAvailable(-1));
  bucket->Return(-1);
  // Taking a tile marks it unavailable: a second take gives null until Return is called, and then
  // the same object comes out again.
  Tile* taken = bucket->RemoveTile(303);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Id(), 303);
  EXPECT_FALSE(bucket->IsAvailable(303));
  EXPECT_EQ(bucket->RemoveTile(303), nullptr);
  bucket->Return(303);
  // The tile stays taken from here on, so that Reset at the end has something to bring back.
  EXPECT_EQ(bucket->RemoveTile(303), taken);
  // The same seed gives the same order, starting from child order each time.
  auto order = [&] {
    std::vector<int> ids;
    for (auto& t : bucket->Tiles) ids.push_back(t->Id());
    return ids;
  };
  // Two generators with the same seed are needed, since one used twice would continue its sequence
  // and give the second shuffle other numbers.
  ostrel::Xorshift128 a(42), b(42), c(43);
  bucket->Shuffle(a);
  const std::vector<int> first = order();
  bucket->Shuffle(b);
  EXPECT_EQ(order(), first);
  bucket->Shuffle(c);
  EXPECT_NE(order(), first);
  // Reset returns every tile to the bucket state.
  ostrel::GameObject* so = ostrel::GameObject::Create("Section");
  Section* section = so->AddComponent<Section>();
  // The next lines put the tile into the state it has during play: under a section, turned two
  // steps and with an encounter. Reset must undo each of them.
  taken->transform()->SetParent(so->transform(), true);
  section->Add(taken);
  taken->RotateAround(HexCube(), 2);
  taken->Spaces[0]->EncounterId = 9;
  bucket->Reset();
  EXPECT_TRUE(bucket->IsAvailable(303));
  EXPECT_FALSE(taken->Section);
  EXPECT_EQ(taken->LocalRotations, 0);
  EXPECT_EQ(taken->transform()->parent(), go->transform());
  // An id of -1 stands for no encounter, so the 9 set above must not survive.
  EXPECT_EQ(taken->Spaces[0]->EncounterId, -1);
  ostrel::Object::DestroyImmediate(go);
  ostrel::Object::DestroyImmediate(so);
}

TEST(TileBucketTest, BoundsAreFreshAfterResetAndAMove) {
  ostrel::Engine engine;
  MapFixture fixture;
  Tile* tile = fixture.MakeTile(kPlain, 8);
  tile->transform()->SetPosition(ostrel::Vector3(10, 0, 0));
  // Reading the bounds here matters: it gives the tile a value to cache, so a stale one would show
  // below as 10 instead of -4.
  EXPECT_NEAR(tile->Bounds().center.x, 10.0f, 1e-4f);
  tile->Reset();
  tile->transform()->SetPosition(ostrel::Vector3(-4, 2, 0));
  EXPECT_NEAR(tile->Bounds().center.x, -4.0f, 1e-4f);
  EXPECT_NEAR(tile->Bounds().center.y, 2.0f, 1e-4f);
  // The w component is the radius. A single hex has circumradius 1, so its sphere has radius 1.
  EXPECT_NEAR(tile->BoundingSphere().w, 1.0f, 1e-4f);
  // Without authored edges the sphere is empty where the tile stands.
  tile->Edges.clear();
  // Reset is needed after clearing the edges, or the sphere calculated above could be returned
  // again.
  tile->Reset();
  EXPECT_EQ(tile->BoundingSphere(), ostrel::Vector4(-4, 2, 0, 0));
}

TEST(TileCloudTest, TheDissipateClipReturnsTheCloud) {
  ostrel::Engine engine;
  MapFixture fixture;
  Common::PrefabPool* clouds = fixture.highlights()->PoolTileClouds();
  ostrel::GameObject* cloud = clouds->Spawn();
  auto* event = cloud->AddComponent<TileCloudAnimationEvent>();
  // One event object serves both calls. Only its function name changes, so the name alone decides
  // whether the cloud goes back to the pool.
  ostrel::AnimationEvent e;
  e.functionName = "Other";
  event->OnAnimationEvent(e);
  EXPECT_EQ(clouds->Count(), 1);
  e.functionName = TileCloudAnimationEvent::kFinishEvent;
  event->OnAnimationEvent(e);
  EXPECT_EQ(clouds->Count(), 0);
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

// Builds the bucket from the real content instead of fixture tiles, so it must run where the
// relative path "content" can be found. It also fails when a catalogue tile has no usable
// template.
TEST(TileBucketTest, TheStandardBucketHoldsEveryCatalogueTile) {
  ostrel::Engine engine;
  MapFixture fixture;
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char home[] = "/tmp/varn-bucket-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  // Set before the collection starts, so that preferences are kept in the temporary directory
  // during the test.
  ostrel::PlayerPrefs::SetFile(std::string(home) + "/prefs.json");
  std::shared_ptr<ContentSet> set = ContentSet::Load("content");
  // The order matters: the content becomes current and the collection is filled from its database
  // before the bucket is built from them.
  set->MakeCurrent();
  UserCollectionManager::Initialize(set->database());
  TileBucket* bucket = BuildStandardTileBucket();
  ASSERT_NE(bucket, nullptr);
  EXPECT_TRUE(bucket->CompareTag(TileBucket::kTagStandardTiles));
  const auto& catalogue = UserCollectionManager::GetTiles(false);
  // Pins the size of the shipped catalogue; adding or removing a tile means changing this number.
  ASSERT_EQ(catalogue.size(), 12u);
  EXPECT_EQ(bucket->AllTiles().size(), catalogue.size());
  for (const auto& model : catalogue) {
    ASSERT_TRUE(bucket->Contains(model->HashId)) << model->name();
    // Removing each tile also catches two models with the same HashId, as the second removal would
    // give null.
    Tile* tile = bucket->RemoveTile(model->HashId);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Model.get(), model.get());
    EXPECT_NE(tile->GetHex(HexCube(), false), nullptr);
  }
  // The bucket goes first, while the models its tiles refer to are still held by the collection.
  // The catalogue reference must not be used after Clear.
  ostrel::Object::DestroyImmediate(bucket->gameObject());
  UserCollectionManager::Clear();
  ostrel::PlayerPrefs::SetFile("");
  std::filesystem::remove_all(home);
}

TEST(TileTest, ExploreStateRevealsSpaceNodesAndHidesTheExploreNode) {
  ostrel::Engine engine;
  MapFixture fixture;
  Tile* tile = fixture.MakeTile(kTwoSpaces, 7);
  // The node stands on an object outside the tile's hierarchy and is tied to it only through the
  // space, so the test destroys it separately.
  ostrel::GameObject* nodeObject = ostrel::GameObject::Create("Encounter");
  GameNode* node = nodeObject->AddComponent<GameNode>();
  tile->Spaces[0]->Node = node;
  tile->SetExploreState(false, false);
  EXPECT_TRUE(tile->ExploreNode->IsVisible());
  EXPECT_FALSE(node->IsVisible());
  EXPECT_FALSE(tile->IsExplored());
  // The tone follows from the explore state: 1 while unexplored, 0 once explored. With false the
  // value is there without a tick.
  tile->SyncSepiaTone(false);
  EXPECT_EQ(tile->SharedMaterial()->GetFloat("_SepiaFactor"), 1.0f);
  tile->SetExploreState(true, false);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_FALSE(tile->ExploreNode->IsVisible());
  EXPECT_TRUE(tile->IsExplored());
  tile->SyncSepiaTone(false);
  EXPECT_EQ(tile->SharedMaterial()->GetFloat("_SepiaFactor"), 0.0f);
  // A disabled node is left alone.
  node->SetEnabled(false);
  tile->SetExploreState(false, false);
  EXPECT_TRUE(node->IsVisible());
  ostrel::Object::DestroyImmediate(nodeObject);
}

// Changes one condition at a time: the set, the explore state and whether the tile is active. The
// answer is true only while all three hold.
TEST(TileTest, FortifiedMapsNeedAVisibleExploredFortifiedTile) {
  ostrel::Engine engine;
  MapFixture fixture;
  ostrel::GameObject* mo = ostrel::GameObject::Create("Map");
  Map* map = mo->AddComponent<Map>();
  ostrel::GameObject* so = ostrel::GameObject::Create("Section");
  // Parenting and registering are separate steps. The section and the tile are each placed under
  // their owner and also passed to Add.
  so->transform()->SetParent(mo->transform(), false);
  Section* section = so->AddComponent<Section>();
  map->Add(section);
  Tile* tile = fixture.MakeTile(kTwoSpaces, 7, so->transform());
  section->Add(tile);
  EXPECT_FALSE(map->HasFortifiedOnMap());
  tile->Model->Set = static_cast<int32_t>(TileSet::Fortified);
  tile->ExploreNode->Reveal(false, 0.0f);
  EXPECT_FALSE(map->HasFortifiedOnMap());  // not explored yet
  tile->ExploreNode->Hide(false);
  EXPECT_TRUE(map->HasFortifiedOnMap());
  // The tile is still fortified and explored here, so only its being inactive can turn the answer
  // back to false.
  tile->gameObject()->SetActive(false);
  EXPECT_FALSE(map->HasFortifiedOnMap());
  ostrel::Object::DestroyImmediate(mo);
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

TEST(TileTest, VisibilityRestartsTheMaterialTweenAndKeepsTheRevealedList) {
  ostrel::Engine engine;
  MapFixture fixture;
  // The manager is created before the tile changes its visibility, so that it is there to record
  // the tile in its list.
  ostrel::GameObject* mo = ostrel::GameObject::Create("MapTileManager");
  auto* manager = mo->AddComponent<MapTileManager>();
  Tile* tile = fixture.MakeTile(kTwoSpaces, 7);
  auto* tween = tile->GetComponent<Common::TweenMaterialProperty>();
  ASSERT_NE(tween, nullptr);
  // The tween must be off at first, or finding it enabled after SetVisibility would prove nothing.
  EXPECT_FALSE(tween->enabled());
  tile->SetVisibility(true, true);
  EXPECT_TRUE(tween->enabled());
  EXPECT_EQ(tween->direction(), ostrel::ui::UITweener::Direction::Forward);
  EXPECT_EQ(manager->GetVisibleTileCount(), 1);
  // Forty ticks of 0.05 make two seconds, enough for the forward tween to bring alpha to 1.
  engine.TickFrames(40, 0.05f);
  EXPECT_FLOAT_EQ(tile->SharedMaterial()->GetFloat("_Alpha"), 1.0f);
  // Hiding deactivates at once (the backward tween cannot be seen) and leaves the list.
  tile->SetVisibility(false, true);
  // Checked without a tick in between, so hiding cannot wait for the tween even though the same
  // flags are passed as for showing.
  EXPECT_FALSE(tile->IsVisible());
  EXPECT_EQ(manager->GetVisibleTileCount(), 0);
  ostrel::Object::DestroyImmediate(mo);
}

}  // namespace
}  // namespace MOSK::VARN
