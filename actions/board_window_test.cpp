// The board actions in a real window (scripts/test runs these under
// xvfb-run): a tile turned sepia and a token faded by graph actions, drawn
// by the frame builder under an orthographic board camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "actions/board_actions.h"
#include "actions/board_testing.h"
#include "actions/registration.h"
#include "actions/services_testing.h"
#include "map/nodes_testing.h"
#include "map/services_testing.h"
#include "map/tokens.h"
#include "foundation/prefab_pool.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/render_fields.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_camera.h"
#include "scenario/game_scene_testing.h"

#include "actions/common_actions.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include <unistd.h>

#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#endif

namespace MOSK::VARN::Actions {
namespace {

#ifdef VARN_HAS_WINDOW_BACKEND

using ostrel::graphs::Fsm;
using ostrel::graphs::FsmGameObject;
using ostrel::graphs::FsmOwnerDefault;

// Window size in pixels. Together with the camera's orthographic size it fixes the scale of 24
// pixels a unit, so a change here moves all the sampled points.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr const char* kTile = "tile 501A\nhex 0,0 A\nspace A Hall\n";

// Rows count downwards here, while the camera's screen points and the pixel array count them
// upwards. At and PixelAt each flip with kHeight - 1 - y, so the two must stay in step.
struct Px {
  int x, y;  // from the window's top-left
};

// Serves the failure messages and also the equality checks, which compare these strings. Alpha is
// left out, so two colours that differ only in alpha count as equal.
std::string Str(const ostrel::Color32& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A ring of the given radii in the x-y plane, wound as the hex mesh is (seen from -z).
std::shared_ptr<ostrel::Mesh> RingMesh(float inner, float outer) {
  auto mesh = std::make_shared<ostrel::Mesh>("Ring");
  constexpr int kSteps = 32;
  std::vector<ostrel::Vector3> vertices;
  std::vector<int> triangles;
  // Each step adds an inner and an outer vertex, so the inner ones get the even indices 2i and the
  // outer ones the odd indices 2i + 1.
  for (int i = 0; i < kSteps; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kSteps;
    vertices.emplace_back(inner * std::cos(a), inner * std::sin(a), 0.0f);
    vertices.emplace_back(outer * std::cos(a), outer * std::sin(a), 0.0f);
  }
  for (int i = 0; i < kSteps; ++i) {
    // The modulo closes the ring: at i = 31 the quad runs from vertices 62 and 63 back to 0 and 1.
    // Without it the last quad would ask for vertices 64 and 65, which do not exist.
    const int in0 = 2 * i, out0 = 2 * i + 1, in1 = 2 * ((i + 1) % kSteps), out1 = in1 + 1;
    triangles.insert(triangles.end(), {in0, out0, out1, in0, out1, in1});
  }
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  return mesh;
}

// Location highlights drawn as green rings on their "Circle" child.
class RingHighlights : public IHighlightServices {
 public:
  // Builds a pool whose items have the children "Circle" and "VFX". One mesh and one material are
  // shared by all the rings.
  RingHighlights() {
    root_ = ostrel::GameObject::Create("RingHighlights");
    auto material = std::make_shared<ostrel::Material>("Varn/Token");
    material->SetColor("_Color", ostrel::Color(0.1f, 0.9f, 0.2f, 1.0f));
    // Above the 3000 that the fixture gives its transparent token material, so the ring sorts
    // after it.
    material->SetRenderQueue(3100);
    auto mesh = RingMesh(0.9f, 1.2f);
    // Opened before the pool is added, so that Size, GrowIfEmpty and Prefab are set before the
    // pool awakes.
    ostrel::DeferredAwakeScope defer;
    locations_ = root_->AddComponent<Common::PrefabPool>();
    locations_->Size = 2;
    locations_->GrowIfEmpty = true;
    // The lambda holds its own shared pointers to the material and the mesh, since it can be
    // called after this constructor has returned.
    locations_->Prefab = ostrel::ObjectTemplate::FromBuilder("Ring", [material, mesh](ostrel::GameObject& item) {
      ostrel::GameObject* circle = ostrel::GameObject::Create("Circle");
      circle->transform()->SetParent(item.transform(), false);
      circle->AddComponent<ostrel::MeshFilter>()->SetSharedMesh(mesh);
      circle->AddComponent<ostrel::MeshRenderer>()->SetSharedMaterial(material);
      ostrel::GameObject::Create("VFX")->transform()->SetParent(item.transform(), false);
    });
  }
  ~RingHighlights() override {
    // The pool is a component of the root and goes with it.
    if (root_) ostrel::Object::DestroyImmediate(root_.get());
  }
  bool IsInitialized() const override { return true; }
  Common::PrefabPool* PoolLocationHighlights() override { return locations_.get(); }
  Common::PrefabPool* PoolTileClouds() override { return nullptr; }
  Common::PrefabPool* PoolHexOutlines() override { return nullptr; }
  Common::PrefabPool* PoolHexExtrusions() override { return nullptr; }
  ostrel::GameObject* TakeTileCloud(ostrel::GameObject*) override { return nullptr; }
  void AddTileCloud(ostrel::GameObject*, ostrel::GameObject*) override {}

 private:
  ostrel::Ref<ostrel::GameObject> root_;
  ostrel::Ref<Common::PrefabPool> locations_;
};

// Sets up a window, a game scene and a map, then puts a tile on the left and a token on the right
// of one camera view. Tests run an action, step frames and read back single pixels. Positions are
// given in world units and turned into pixels by At.
class BoardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves the window closed and the fixtures null. TearDown still runs after a
    // skip, which is why it asks isOpen first.
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kWidth, kHeight), &error)) << error;
    // The scene comes first, then the map and the services. TearDown releases them in the opposite
    // order.
    game = std::make_unique<VARN::testing::GameSceneFixture>(2);
    map = std::make_unique<VARN::testing::MapFixture>();
    services = std::make_unique<testing::ScopedActionServices>();
    RegisterActions();

    // The board camera: orthographic over the x-y plane, 24 pixels a unit.
    ostrel::GameObject* cam = ostrel::GameObject::Create("BoardCamera");
    keep.push_back(cam);
    cam->transform()->SetPosition(ostrel::Vector3(0, 0, -10));
    camera = cam->AddComponent<ostrel::Camera>();
    camera->SetOrthographic(true);
    // Half the visible height: 10 units over 240 pixels give 24 pixels a unit, and the 320 pixel
    // width shows about 13.3 units.
    camera->SetOrthographicSize(5.0f);
    camera->SetClearFlags(ostrel::CameraClearFlags::SolidColor);
    // 0.2 * 255 = 51, the (51, 51, 51) that the sepia test expects beside the tile.
    camera->SetBackgroundColor(ostrel::Color(0.2f, 0.2f, 0.2f, 1.0f));

    // One tile at (-2, 0) in a cool grey, so that sepia shows as warm.
    tile = map->MakeTile(kTile, 501);
    tile->transform()->SetPosition(ostrel::Vector3(-2, 0, 0));
    // Red comes to 0.4 * 255 = 102 and blue to about 161. The sepia test needs red below blue at
    // the start, so that the reversal can be seen.
    tile->SharedMaterial()->SetColor("_Color", ostrel::Color(0.4f, 0.5f, 0.63f, 1.0f));
    // Starts the tile without any sepia, so the first sample is the plain tone.
    tile->SharedMaterial()->SetFloat(Tile::kMaterialSepiaPropertyName, 0.0f);

    // One token node at (2, 0) over the background, its pool's materials.
    ostrel::GameObject* tokensObject = ostrel::GameObject::Create("Tokens");
    keep.push_back(tokensObject);
    auto* tokens = tokensObject->AddComponent<Token3DManager>();
    pool = tokensObject->AddComponent<Token3DPool>();
    // The material for a faded token. Its white differs from the opaque material's colour, so a
    // pixel tells which of the two is in use.
    transparent = std::make_shared<ostrel::Material>("Varn/TokenTransparent");
    transparent->SetColor("_Color", ostrel::Color(1, 1, 1, 1));
    transparent->SetFloat("_AlphaSlider", 1.0f);
    transparent->SetRenderQueue(3000);
    opaque = std::make_shared<ostrel::Material>("Varn/Token");
    opaque->SetColor("_Color", ostrel::Color(0.85f, 0.8f, 0.65f, 1.0f));
    pool->WhiteMaterialsTrans = transparent;
    // Keyed by the same token type that the node is given below, which ties the node to its opaque
    // material.
    pool->Materials = {{TokenTypes::Circle_Search, opaque}};
    tokens->PoolCircleTokens = pool;
    game->controller->Tokens3DManager = tokens;
    ostrel::GameObject* nodeObject = ostrel::GameObject::Create("Search");
    keep.push_back(nodeObject);
    nodeObject->transform()->SetPosition(ostrel::Vector3(2, 0, 0));
    node = nodeObject->AddComponent<GameNode>();
    node->Token3DType = TokenTypes::Circle_Search;
    ostrel::GameObject* token = ostrel::GameObject::Create("Token");
    token->transform()->SetParent(nodeObject->transform(), false);
    token->AddComponent<ostrel::MeshFilter>()->SetSharedMesh(ostrel::BuildHexMesh(0.8f));
    token->AddComponent<ostrel::MeshRenderer>()->SetSharedMaterial(opaque);
    // Hands the token object to the node as its piece; being a child of the node's object alone
    // does not set this field.
    NodeTestAccess::SetPieces(*node, token, nullptr);

    // Lets the new objects start and be drawn before a test takes its first sample.
    Frame(2);
    captures = ostrel::render::testing::CaptureFolder("varn_board_window");
  }
  void TearDown() override {
    // Covers both a skipped set-up and a window that failed to open. In either case nothing below
    // was created.
    if (!backend.isOpen()) return;
    // The scene objects go while the engine in the game fixture still exists. A reference may
    // already be empty if its object was destroyed earlier.
    for (auto& go : keep)
      if (go) ostrel::Object::DestroyImmediate(go.get());
    services.reset();
    map.reset();
    game.reset();
    // Last, because the fixtures above were set up with the window open. It is told whether the
    // test failed, along with the capture folder.
    ostrel::render::testing::CloseTestWindow(backend, captures, HasFailure());
  }
  // Runs n whole frames: events, then the engine step, then the picture. Time is the simulated dt
  // and not the clock, so 100 frames of 0.02 advance 2 s however fast they run.
  void Frame(int n = 1, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(game->engine);
      game->engine.Tick(dt);
      backend.Present();
    }
  }
  // Rounds a world point to the nearest pixel. For (-2, 0, 0) the screen point is (160 - 48, 120),
  // which becomes x = 112 and y = 240 - 1 - 120 = 119.
  Px At(const ostrel::Vector3& world) {
    const ostrel::Vector3 s = camera->WorldToScreenPoint(world);
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
  }
  // Reads the whole frame back for one pixel. The point must lie inside the window, as the index
  // is used as it is; a failed read gives a default colour.
  ostrel::Color32 PixelAt(Px p) {
    auto frame = backend.ReadPixels();
    if (!frame) return {};
    const auto px = frame->GetPixels32();
    // Undoes the flip of At: (112, 119) is row 120 from the bottom, so the index is 120 * 320 +
    // 112 = 38512.
    return px[static_cast<size_t>(kHeight - 1 - p.y) * kWidth + static_cast<size_t>(p.x)];
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((captures / (name + ".png")).string())); }
  template <class T>
  Fsm* Run(std::function<void(T&)> configure) {
    // Passes keep along with the action, then steps one frame, so a tween started by the action is
    // already under way when this returns.
    Fsm* fsm = testing::RunAction<T>(keep, std::move(configure));
    Frame(1);
    return fsm;
  }

  ostrel::render::WindowBackend backend;
  std::unique_ptr<VARN::testing::GameSceneFixture> game;
  std::unique_ptr<VARN::testing::MapFixture> map;
  std::unique_ptr<testing::ScopedActionServices> services;
  // The objects that TearDown destroys. Add whatever a test creates in the scene, or it outlives
  // the test.
  std::vector<ostrel::Ref<ostrel::GameObject>> keep;
  // This and the three pointers after it are not owned here. They are valid only until TearDown
  // destroys the objects that carry the components.
  ostrel::Camera* camera = nullptr;
  Tile* tile = nullptr;
  GameNode* node = nullptr;
  Token3DPool* pool = nullptr;
  std::shared_ptr<ostrel::Material> transparent, opaque;
  std::filesystem::path captures;
};

TEST_F(BoardWindowTest, SepiaTurnsTheTileWarm) {
  const Px centre = At(ostrel::Vector3(-2, 0, 0));
  Capture("tile_plain");
  const ostrel::Color32 plain = PixelAt(centre);
  EXPECT_LT(plain.r, plain.b) << Str(plain);

  Run<SetTileSepiaValue>([&](SetTileSepiaValue& a) {
    a.Tile = ostrel::Ref<ostrel::GameObject>(tile->gameObject());
    a.IsSepia = true;
  });
  // 100 frames of 0.02 s make 2 s, which leaves half a second to spare.
  Frame(100, 0.02f);  // the tone tweens over 1.5 s
  Capture("tile_sepia");
  const ostrel::Color32 sepia = PixelAt(centre);
  // Warm means red over green over blue, the reverse of the plain tile's order. No exact colour is
  // demanded, only this order.
  EXPECT_GT(sepia.r, sepia.g) << Str(sepia);
  EXPECT_GT(sepia.g, sepia.b) << Str(sepia);
  EXPECT_NE(Str(sepia), Str(plain));
  // The background beside the tile is untouched.
  EXPECT_EQ(Str(PixelAt(At(ostrel::Vector3(-2, 3.5f, 0)))), "(51, 51, 51)");
}

TEST_F(BoardWindowTest, TheTokenFadesToATenthAndBack) {
  const Px centre = At(ostrel::Vector3(2, 0, 0));
  const ostrel::Color32 background = PixelAt(At(ostrel::Vector3(2, 3.5f, 0)));
  const ostrel::Color32 before = PixelAt(centre);
  Capture("token_opaque");
  // The token's red of 0.85 is about 217 against the background's 51. Without a clear contrast the
  // later comparison would say little, so the test stops here.
  ASSERT_GT(before.r, background.r + 100) << Str(before);

  Run<SetNodeTransparency>([&](SetNodeTransparency& a) {
    a.Node = FsmOwnerDefault::Specify(FsmGameObject(ostrel::Ref<ostrel::GameObject>(node->gameObject())));
    a.IsTransparent = true;
  });
  // 30 frames of 0.02 s make 0.6 s.
  Frame(30, 0.02f);  // past the 0.5 s fade
  Capture("token_faded");
  const ostrel::Color32 faded = PixelAt(centre);
  // White at a tenth over the background: about 10 % of the way to white.
  const float share = (static_cast<float>(faded.r) - background.r) / (255.0f - background.r);
  EXPECT_NEAR(share, 0.1f, 0.03f) << Str(faded) << " over " << Str(background);

  Run<SetNodeTransparency>([&](SetNodeTransparency& a) {
    a.Node = FsmOwnerDefault::Specify(FsmGameObject(ostrel::Ref<ostrel::GameObject>(node->gameObject())));
    a.IsTransparent = false;
  });
  Frame(30, 0.02f);
  Capture("token_back");
  // Full opacity alone would not pass: the transparent material is white, so equality with the
  // first sample shows that the opaque one is back.
  EXPECT_EQ(Str(PixelAt(centre)), Str(before)) << "opaque again in the token's own material";
}

TEST_F(BoardWindowTest, HighlightLocationsDrawsARingAtTheNodeUntilTheStateIsLeft) {
  RingHighlights rings;
  // Replaces the map fixture's highlights for this test. The pointer refers to a local object, so
  // it has to be put back before the test returns.
  MapServices::SetHighlights(&rings);
  const ostrel::Vector3 nodeAt = node->transform()->position();
  // Midway between the ring's radii of 0.9 and 1.2, about 4 pixels from either edge.
  const Px onRing = At(nodeAt + ostrel::Vector3(1.05f, 0, 0));
  const Px inside = At(nodeAt);
  const ostrel::Color32 before = PixelAt(onRing);
  const ostrel::Color32 token = PixelAt(inside);
  Fsm* fsm = testing::RunAction<MOSK::Common::Actions::HighlightLocations>(
      keep,
      [&](MOSK::Common::Actions::HighlightLocations& a) {
        a.Positions = {FsmGameObject(ostrel::Ref<ostrel::GameObject>(node->gameObject()))};
      },
      "Caller", true);
  // Gives the ring taken from the pool time to be placed and drawn.
  Frame(2);
  Capture("highlight_ring");
  const ostrel::Color32 ring = PixelAt(onRing);
  // The ring's green is 0.9 * 255, about 230, and its red about 26. The background has 51 in both,
  // so neither bound is met by accident.
  EXPECT_GT(ring.g, 180) << Str(ring);
  EXPECT_LT(ring.r, 80) << Str(ring);
  EXPECT_EQ(Str(PixelAt(inside)), Str(token)) << "the ring's hole shows the token";
  // Leaves the state by an event, so that the action's exit has to take the ring away.
  fsm->Event("LEAVE");
  Frame(2);
  Capture("highlight_gone");
  EXPECT_EQ(Str(PixelAt(onRing)), Str(before)) << "gone after the state exits";
  // Puts the fixture's own highlights back while rings still exists.
  MapServices::SetHighlights(map->highlights());
}

#endif

}  // namespace
}  // namespace MOSK::VARN::Actions
