// The board in a real window (scripts/test runs these under xvfb-run): a
// generated tile map seen through the world rig below the interface scene,
// driven only by SDL events pushed into the window's queue: mouse drags,
// the wheel, the right button, keys, fingers and taps.
#include <gtest/gtest.h>
#include "varn/source_root.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/board_input.h"
#include "game_ui/camera_controller.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/interface_scene.h"
#include "game_ui/ui_game.h"
#include "map/map_tile_manager.h"
#include "map/nodes.h"
#include "map/tile.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/map_adventure_testing.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#include <unistd.h>

#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#endif

namespace MOSK::VARN {
namespace {

#ifdef VARN_HAS_WINDOW_BACKEND

using ostrel::Vector2;
using ostrel::Vector3;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Simulated seconds per Frame, whatever the real time between two presents: 50 frames are one
// second.
constexpr float kFrame = 0.02f;

// Counts y downwards as SDL does, while the engine's screen points count upwards; OnScreen and
// InterfaceCentre convert between the two.
struct Px {
  int x, y;  // from the window's top-left
};

// A count rather than a flag, so that one press answered twice fails the test.
class CountingNode : public Node {
 public:
  int clicks = 0;
  void OnNodeClicked() override { ++clicks; }
};

// Sends input the whole way: a test pushes SDL events, Frame pumps them into the engine, ticks it
// and presents the picture, and the test then checks the rig's state or the pixels drawn.
class BoardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP leaves SetUp here, yet gtest still calls TearDown, which is why that one checks
    // whether the window was opened.
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    // Clears what an earlier test in the process may have left in these globals before the window
    // starts to feed them.
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kWidth, kHeight), &error)) << error;
    game = std::make_unique<testing::GameSceneFixture>();
    map = std::make_unique<testing::MapAdventure>(*game);
    ASSERT_TRUE(map->Built());
    LevelLoaderScenes::SetCurrent(Scene::Game);
    audio = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>();
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    // Lets the new interface scene run its first frames before its instance is looked up.
    Frame(2);
    ASSERT_NE(UI_Game::Instance(), nullptr);
    UI_Game::Instance()->ResetForScene(Scene::Game);
    BuildGameSceneInterface(*ostrel::SceneManager::GetActiveScene());
    // The revealed board: every tile, and the bounds around them.
    mapTiles = ostrel::GameObject::Create("MapTileManager")->AddComponent<MapTileManager>();
    std::vector<Tile*> tiles;
    ASSERT_NE(map->GameMap(), nullptr);
    map->GameMap()->gameObject()->SetActive(true);
    for (Tile* t : map->GameMap()->GetComponentsInChildren<Tile>(true)) {
      // A tile shows only if its whole chain of parents is active, so each ancestor up to the root
      // is switched on. The search above passes true to include tiles that are still inactive.
      for (ostrel::Transform* up = t->transform(); up != nullptr; up = up->parent()) up->gameObject()->SetActive(true);
      tiles.push_back(t);
      mapTiles->AddTile(t, false);
    }
    ASSERT_FALSE(tiles.empty());
    // CameraController asks the map for these bounds after a drag; they are what the spring-back
    // test relies on.
    mapTiles->SetGlobalBounds(MapTileManager::CalculateBounds(tiles));
    tile = tiles.front();
    rig = dynamic_cast<CameraController*>(game->controller->CurrentCameraComponent());
    ASSERT_NE(rig, nullptr);
    input = rig->GetComponent<UIDraggableCameraNew>();
    // Puts the chosen tile under the focus point at half zoom, so later checks have room to zoom
    // in either direction.
    rig->SnapCameraTo(tile->transform()->position(), 0.5f);
    Frame(3);
    captures = ostrel::render::testing::CaptureFolder("varn_board_window");
  }
  // The scene setting is restored even for a skipped test; the window is closed only if it was
  // opened. HasFailure passes the outcome on along with the captures folder.
  void TearDown() override {
    LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
    if (!backend.isOpen()) return;
    ostrel::render::testing::CloseTestWindow(backend, captures, HasFailure());
  }

  // The order matters: events pushed before the call are seen by this tick, and the pixels read
  // afterwards show its result.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(game->engine);
      game->engine.Tick(kFrame);
      backend.Present();
    }
  }
  // Flips y because the engine counts from the bottom: a point at height 419 lies at 720 - 1 - 419
  // = 300 from the top.
  Px OnScreen(const Vector3& world) {
    const Vector3 s = rig->Camera()->WorldToScreenPoint(world);
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
  }
  // Interface objects are seen by the interface's own camera, so projecting them through the rig
  // would give a wrong pixel.
  Px InterfaceCentre(ostrel::GameObject* go) {
    auto* camera = UI_Game::Instance()->GetComponent<ostrel::Camera>();
    const Vector3 s = camera->WorldToScreenPoint(go->transform()->position());
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
  }
  // Returns a default colour for a point outside the window or a failed read. The pixel rows start
  // at the bottom, so y is flipped back: (10, 0) reads index 719 x 1280 + 10 = 920330.
  ostrel::Color32 PixelAt(Px p) {
    auto frame = backend.ReadPixels();
    if (!frame || p.x < 0 || p.y < 0 || p.x >= kWidth || p.y >= kHeight) return {};
    const auto px = frame->GetPixels32();
    return px[static_cast<size_t>(kHeight - 1 - p.y) * kWidth + static_cast<size_t>(p.x)];
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((captures / (name + ".png")).string())); }

  // SDL_PushEvent returns 1 for a queued event, 0 for a filtered one and a negative number on
  // error. The ASSERT leaves only this helper; the test body carries on after it.
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void MouseTo(Px p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    Push(e);
  }
  void Button(Px p, Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = p.x;
    e.button.y = p.y;
    Push(e);
  }
  // A left or right drag in `steps` frames, released at the end.
  void MouseDrag(Px from, Px to, int steps, Uint8 button = SDL_BUTTON_LEFT) {
    MouseTo(from);
    Frame();
    Button(from, button, true);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      // Whole-number steps that end exactly on the target: from 640 to 800 in 4 steps gives 680,
      // 720, 760 and 800.
      MouseTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
      Frame();
    }
    // The release is just queued here. The caller has to run Frame before it takes effect.
    Button(to, button, false);
  }
  // Fills in both the key symbol and the scancode, so a backend reading either one recognises the
  // key.
  void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
  }
  // Takes pixels and converts them, since SDL reports fingers as fractions of the window: x = 640
  // becomes 0.5. The deltas are scaled the same way.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / kWidth;
    e.tfinger.y = y / kHeight;
    e.tfinger.dx = dx / kWidth;
    e.tfinger.dy = dy / kHeight;
    Push(e);
  }
  // Measured between rounded pixels, so it can be off by about a pixel; compare with a margin.
  float ScreenDistance(const Vector3& a, const Vector3& b) {
    const Px pa = OnScreen(a), pb = OnScreen(b);
    return std::hypot(static_cast<float>(pa.x - pb.x), static_cast<float>(pa.y - pb.y));
  }

  ostrel::testing::TemporaryPlayerPrefs prefs;
  Common::testing::RecordingAudioManager sounds;
  // Members are destroyed in reverse order: the window backend first, then the map, then the game
  // fixture the map was built on.
  std::unique_ptr<testing::GameSceneFixture> game;
  std::unique_ptr<testing::MapAdventure> map;
  ostrel::render::WindowBackend backend;
  Common::AudioController* audio = nullptr;
  MapTileManager* mapTiles = nullptr;
  Tile* tile = nullptr;
  CameraController* rig = nullptr;
  UIDraggableCameraNew* input = nullptr;
  std::filesystem::path captures;
};

TEST_F(BoardWindowTest, AMouseDragPansTheBoardMomentumRunsOnAndTheSpringBringsItBack) {
  const Vector3 centre = tile->transform()->position();
  const Px before = OnScreen(centre);
  const ostrel::Color32 tileColour = PixelAt(before);
  Capture("board_before_drag");
  // Dragging right and down: the board follows the pointer.
  MouseDrag({640, 500}, {800, 540}, 4);
  // Delivers the queued release, so the positions below are taken after the drag has ended.
  Frame();
  const Px after = OnScreen(centre);
  Capture("board_after_drag");
  // The pointer went 160 pixels right and 40 down. The margins check direction and a clear
  // movement, not an exact match with the pointer.
  EXPECT_GT(after.x, before.x + 20);
  EXPECT_GT(after.y, before.y + 5);
  const ostrel::Color32 moved = PixelAt(after);
  // Finding the tile's colour at its new place shows that the drawn picture moved too, not just
  // the transforms. The margin of 6 allows for small differences in shading.
  EXPECT_NEAR(moved.r, tileColour.r, 6);
  EXPECT_NEAR(moved.g, tileColour.g, 6);
  EXPECT_NEAR(moved.b, tileColour.b, 6);
  // Released, the momentum carries it on for a while.
  const Vector3 released = rig->FocalPoint();
  // No event is pending in these frames, so any movement comes from the momentum.
  Frame(3);
  EXPECT_GT((rig->FocalPoint() - released).magnitude(), 0.01f);

  // Thrown off the map, it springs back inside.
  rig->SnapCameraTo(rig->FocalPoint());
  MouseDrag({200, 360}, {1200, 360}, 3);
  MouseDrag({200, 360}, {1200, 360}, 3);
  // 6 s for the momentum to fade and the spring to pull the focus point back.
  Frame(300);
  EXPECT_TRUE(mapTiles->Contains(rig->FocalPoint())) << rig->FocalPoint();
}

TEST_F(BoardWindowTest, TheWheelRightButtonAndKeysZoomOrbitAndPan) {
  const Vector3 a = tile->transform()->position();
  // Two points one unit apart serve as a ruler: the distance between them on screen grows as the
  // camera zooms in.
  const Vector3 b = a + Vector3(1, 0, 0);
  const float spanBefore = ScreenDistance(a, b);
  const float zoomBefore = rig->ZoomPercentage();
  MouseTo({640, 400});
  Frame();
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.preciseY = 1.0f;
  Push(wheel);
  // Zooming may spread over several frames after one wheel notch; 0.8 s lets it finish.
  Frame(40);
  Capture("board_wheel_zoom");
  EXPECT_GT(rig->ZoomPercentage(), zoomBefore + 0.05f);
  EXPECT_GT(ScreenDistance(a, b), spanBefore * 1.1f);

  // A right drag to the left orbits, the cursor hidden meanwhile.
  MouseTo({640, 400});
  Frame();
  Button({640, 400}, SDL_BUTTON_RIGHT, true);
  Frame(2);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  MouseTo({600, 400});
  Frame();
  const float z = rig->FocalPointTransform()->eulerAngles().z;
  // Euler angles run from 0 to 360, so a turn the wrong way would read close to 360 and break the
  // upper limit. That limit lies just above the 10 degrees OrbitCamera allows in one step.
  EXPECT_GT(z, 0.5f);
  EXPECT_LT(z, 10.5f);
  Button({600, 400}, SDL_BUTTON_RIGHT, false);
  Frame(2);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  // R resets the orbit.
  Key(SDLK_r, true);
  Frame();
  Key(SDLK_r, false);
  // 1.2 s, longer than the 0.9 s that a reset takes at most.
  Frame(60);
  EXPECT_NEAR(ostrel::Quaternion::Angle(rig->FocalPointTransform()->rotation(), ostrel::Quaternion::identity), 0.0f,
              1e-2f);
  // E orbits while held.
  Key(SDLK_e, true);
  Frame(10);
  Key(SDLK_e, false);
  Frame();
  // At 1.8 degrees a frame, ten frames come to about 18, well past the limit.
  EXPECT_GT(rig->FocalPointTransform()->eulerAngles().z, 5.0f);
  // Z zooms in.
  const float zoomed = rig->ZoomPercentage();
  Key(SDLK_z, true);
  Frame(10);
  Key(SDLK_z, false);
  Frame(20);
  EXPECT_GT(rig->ZoomPercentage(), zoomed);
  // W and D pan up the board and right.
  const Vector3 focus = rig->FocalPoint();
  Key(SDLK_w, true);
  Key(SDLK_d, true);
  Frame(10);
  Key(SDLK_w, false);
  Key(SDLK_d, false);
  Frame();
  EXPECT_GT((rig->FocalPoint() - focus).magnitude(), 0.2f);
  Capture("board_keys");
}

TEST_F(BoardWindowTest, TwoFingersSpreadToZoomAndAStillHoldResets) {
  const float zoomBefore = rig->ZoomPercentage();
  Finger(SDL_FINGERDOWN, 1, 540, 400);
  Finger(SDL_FINGERDOWN, 2, 740, 400);
  Frame();
  for (int i = 1; i <= 10; ++i) {
    // The distance grows from 200 to 360 pixels. Each motion carries its position and its
    // per-frame delta, and the lifts below repeat the last positions so that they add no movement.
    Finger(SDL_FINGERMOTION, 1, 540.0f - 8 * i, 400, -8, 0);
    Finger(SDL_FINGERMOTION, 2, 740.0f + 8 * i, 400, 8, 0);
    Frame();
  }
  Finger(SDL_FINGERUP, 1, 460, 400);
  Finger(SDL_FINGERUP, 2, 820, 400);
  Frame(30);
  EXPECT_GT(rig->ZoomPercentage(), zoomBefore + 0.02f);
  // The spread must not have counted as a still hold, or the reset checked next could already have
  // been used up.
  EXPECT_FALSE(input->IsHoldingTwoFingers());

  // Turns the board 10 degrees, the cap for one step, to give the reset something to undo.
  rig->OrbitCamera(1.0f);
  Finger(SDL_FINGERDOWN, 1, 540, 400);
  Finger(SDL_FINGERDOWN, 2, 740, 400);
  Frame(70);  // 1.4 s of stillness, then the reset's 0.3 s
  Finger(SDL_FINGERUP, 1, 540, 400);
  Finger(SDL_FINGERUP, 2, 740, 400);
  Frame(20);
  EXPECT_NEAR(ostrel::Quaternion::Angle(rig->FocalPointTransform()->rotation(), ostrel::Quaternion::identity), 0.0f,
              1e-2f);
}

TEST_F(BoardWindowTest, TapsClickANodeOnceAndAnswerAHighlightButNotThroughTheInterface) {
  // A node on the board with its tap collider on the token.
  ostrel::GameObject* nodeGo = ostrel::GameObject::Create("Node_Test");
  // Lifts the node 0.05 towards the camera, since the board's up is -z.
  nodeGo->transform()->SetPosition(tile->transform()->position() + Vector3(0, 0, -0.05f));
  ostrel::GameObject* token = ostrel::GameObject::Create("Token");
  token->transform()->SetParent(nodeGo->transform(), false);
  token->SetLayer(Node::kTapLayer);
  token->AddComponent<ostrel::BoxCollider>()->SetSize(Vector3(0.5f, 0.5f, 0.1f));
  auto* node = nodeGo->AddComponent<CountingNode>();
  Frame();
  const Px at = OnScreen(nodeGo->transform()->position());
  MouseTo(at);
  Frame();
  Button(at, SDL_BUTTON_LEFT, true);
  Frame();
  Button(at, SDL_BUTTON_LEFT, false);
  Frame(3);
  EXPECT_EQ(node->clicks, 1);
  Finger(SDL_FINGERDOWN, 5, static_cast<float>(at.x), static_cast<float>(at.y));
  Frame();
  Finger(SDL_FINGERUP, 5, static_cast<float>(at.x), static_cast<float>(at.y));
  Frame(3);
  // One more for the finger: a touch must not also count as a mouse click.
  EXPECT_EQ(node->clicks, 2);
  // Removed so that its collider cannot catch the taps aimed at the highlight.
  ostrel::Object::DestroyImmediate(nodeGo);

  // A highlight selection: the green circle is drawn and a tap answers it.
  ostrel::GameObject* hl = ostrel::Instantiate(*GameViewHighlight::Template());
  auto* highlight = hl->GetComponent<GameViewHighlight>();
  hl->transform()->SetPosition(tile->transform()->position() + Vector3(0.8f, 0, -0.05f));
  highlight->SetColorRecursive(ostrel::Color(0.1f, 0.9f, 0.2f, 1.0f));
  highlight->SetSelectable(true);
  int answered = 0;
  highlight->Clicked.Add([&](GameViewHighlight*) { ++answered; });
  Frame(2);
  const Px circle = OnScreen(hl->transform()->position());
  Capture("board_highlight");
  const ostrel::Color32 c = PixelAt(circle);
  // The colour set above is about 230 green and 26 red out of 255; the limits leave room for
  // blending with the board.
  EXPECT_GT(c.g, 150);
  EXPECT_LT(c.r, 100);
  MouseTo(circle);
  Frame();
  Button(circle, SDL_BUTTON_LEFT, true);
  Frame();
  Button(circle, SDL_BUTTON_LEFT, false);
  Frame(3);
  EXPECT_EQ(answered, 1);

  // A press on a HUD button neither pans the board nor taps it.
  ostrel::GameObject* button = UI_Game::Instance()->ButtonEndRound->gameObject();
  const Px on = InterfaceCentre(button);
  const Vector3 focus = rig->FocalPoint();
  // The pointer leaves the button while held, so this also checks that a press begun on the
  // interface stays there.
  MouseDrag(on, {on.x + 150, on.y - 100}, 5);
  // The extra frames would reveal momentum picked up from the drag.
  Frame(10);
  EXPECT_EQ(rig->FocalPoint(), focus);
  EXPECT_EQ(answered, 1);
  ostrel::Object::DestroyImmediate(hl);
}

#else

// Keeps the suite visible as skipped in builds that have no window backend.
TEST(BoardWindowTest, NeedsTheWindowBackend) { GTEST_SKIP() << "built without the SDL2 window backend"; }

#endif

}  // namespace
}  // namespace MOSK::VARN
