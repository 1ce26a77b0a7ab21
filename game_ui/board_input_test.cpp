/*
 * Exercises the board's input components without a window: scripted touches, mouse events and keys
 * go into an engine that is ticked by hand, and the tests read clicks, focus position, zoom and
 * turn back from the camera rig. Tests that need a scene build a Board, which changes global
 * engine state in its constructor and puts it back in its destructor, so looping cases build a new
 * one per round. Push queues an event for the next frame, so nothing reacts until Frames runs. The
 * momentum test bypasses the event path and calls Press and Drag on the input component itself.
 */
#include "game_ui/board_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/camera_controller.h"
#include "game_ui/game_view_highlight.h"
#include "map/nodes.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_math.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"
#include "scenario/game_controller.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {
namespace {

using ostrel::InputEvent;
using ostrel::KeyCode;
using ostrel::Quaternion;
using ostrel::Vector2;
using ostrel::Vector3;

// Counts instead of setting a flag, so that a tap delivered twice shows up as 2.
class CountingNode : public Node {
 public:
  int clicks = 0;
  void OnNodeClicked() override { ++clicks; }
};

// The game scene's input pieces on an injected clock: the interface's event
// camera with the board's fall-through drag surface, a world rig and a
// scripted input source. Frames are 20 ms unless a test says otherwise.
struct Board {
  // Builds the scene in dependency order: window size and input source first, then the event
  // camera, the drag surface and the rig. Without the dispatcher the rig has to handle taps by
  // itself, which the tap test covers separately.
  explicit Board(bool withDispatcher = true) {
    ostrel::Screen::BackendSetWindowSize(1280, 720);
    ostrel::Input::SetSource(source);
    LevelLoaderScenes::SetCurrent(Scene::Game);
    ostrel::GameObject* ui = ostrel::GameObject::Create("UI Root");
    ui->SetLayer(5);
    events = ui->AddComponent<ostrel::ui::UICamera>();
    // The mask holds just layer 5, the layer of the UI root. Tokens sit on layer 8, so a press on
    // the board finds no interface receiver and goes to the fall-through surface.
    events->eventReceiverMask = 1 << 5;
    Frames(1);  // the event system's first frame of an engine starts from nothing
    surface = ostrel::GameObject::Create("BoardDragSurface");
    surface->AddComponent<UIDragCameraNew>();
    ostrel::ui::UICamera::SetFallThrough(surface);
    rig = BuildBoardCameraRig("CameraWorld", BoardCameraSlot::World);
    input = rig->GetComponent<UIDraggableCameraNew>();
    if (withDispatcher) dispatcher = ostrel::GameObject::Create("InputController")->AddComponent<InputController>();
    Frames(2);
  }
  // Runs while the engine member is still alive, so the objects can be destroyed normally. The
  // resets after that undo process-wide state; the cursor is among them because a right drag hides
  // it and a failing test could leave it hidden.
  ~Board() {
    for (ostrel::GameObject* go : made) ostrel::Object::DestroyImmediate(go);
    if (dispatcher != nullptr) ostrel::Object::DestroyImmediate(dispatcher->gameObject());
    ostrel::Object::DestroyImmediate(rig->gameObject());
    ostrel::Object::DestroyImmediate(surface);
    ostrel::Object::DestroyImmediate(events->gameObject());
    ostrel::ui::UICamera::ResetState();
    ostrel::Input::ResetForTests();
    LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
    ostrel::Cursor::SetVisible(true);
  }

  // Delivered in the next frame.
  void Push(InputEvent e) { source->AtFrame(ostrel::Time::frameCount() + 1, std::move(e)); }
  // Ticks with a fixed step, so 50 default frames are exactly one simulated second however long
  // the test really takes.
  void Frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) engine.Tick(dt);
  }
  // Projects through the rig's camera as it stands now. Take the point before the camera moves or
  // zooms, or take it again afterwards.
  Vector2 ScreenOf(const Vector3& world) const {
    const Vector3 s = rig->Camera()->WorldToScreenPoint(world);
    return Vector2(s.x, s.y);
  }
  // A node on the tap layer at a world position, its collider on the child "Token".
  CountingNode* MakeNode(const Vector3& at, ostrel::GameObject* parent = nullptr) {
    // Only parentless nodes go into the cleanup list; a node with a parent is destroyed along with
    // that parent.
    ostrel::GameObject* go = ostrel::GameObject::Create("Node");
    if (parent != nullptr)
      go->transform()->SetParent(parent->transform(), false);
    else
      made.push_back(go);
    // Set in world space after parenting, so a parent's own offset does not shift the node.
    go->transform()->SetPosition(at);
    ostrel::GameObject* token = ostrel::GameObject::Create("Token");
    token->transform()->SetParent(go->transform(), false);
    token->SetLayer(8);
    token->AddComponent<ostrel::BoxCollider>()->SetSize(Vector3(0.6f, 0.6f, 0.2f));
    return go->AddComponent<CountingNode>();
  }
  // Unsigned, so it suits checks for "back at rest"; FocusTurn tells the direction as well.
  float FocusAngle() const { return Quaternion::Angle(rig->FocalPointTransform()->rotation(), Quaternion::identity); }
  // Signed turn of the focus point about z, in degrees.
  float FocusTurn() const {
    // Euler angles come back between 0 and 360, so a turn of -18 degrees reads as 342 and is
    // mapped back to -18.
    const float z = rig->FocalPointTransform()->eulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
  }

  // Declared first and therefore destroyed last, after the input source and the preferences.
  ostrel::Engine engine;
  // CameraController::Initialize reads its speeds from the preferences and falls back to the
  // fraction 0.5. The expected numbers below, pan speed 3 and orbit speed 30, depend on no other
  // value being stored.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  std::shared_ptr<ostrel::ScriptedInputSource> source = std::make_shared<ostrel::ScriptedInputSource>();
  ostrel::ui::UICamera* events = nullptr;
  ostrel::GameObject* surface = nullptr;
  CameraController* rig = nullptr;
  UIDraggableCameraNew* input = nullptr;
  InputController* dispatcher = nullptr;
  std::vector<ostrel::GameObject*> made;
};

// Pins the limit between a tap and a drag: 4 pixels of movement still click, 5 do not. Running it
// with and without the dispatcher also shows that the two ways of delivery do not add up to two
// clicks.
TEST(BoardInputTest, AShortTapOrClickClicksTheNodeUnderItOnce) {
  struct Case {
    bool touch;
    float moved;
    int clicks;
  };
  for (const bool dispatcher : {true, false}) {
    for (const Case& c : {Case{true, 4, 1}, Case{true, 5, 0}, Case{false, 4, 1}, Case{false, 5, 0}}) {
      SCOPED_TRACE(std::string(dispatcher ? "dispatcher " : "rig alone ") + (c.touch ? "touch " : "mouse ") +
                   std::to_string(c.moved));
      Board b(dispatcher);
      // The board's up is -z, so -0.1 lifts the node slightly towards the camera.
      CountingNode* node = b.MakeNode(Vector3(0, 0, -0.1f));
      const Vector2 at = b.ScreenOf(Vector3(0, 0, -0.1f));
      const Vector2 end = at + Vector2(c.moved, 0);
      if (c.touch) {
        b.Push(InputEvent::TouchBeginAt(0, at));
        b.Frames(1);
        b.Push(InputEvent::TouchMoveTo(0, end));
        b.Frames(1);
        b.Push(InputEvent::TouchEndAt(0, end));
      } else {
        b.Push(InputEvent::MouseMoveTo(at));
        b.Push(InputEvent::MouseDown(0, at));
        b.Frames(1);
        b.Push(InputEvent::MouseMoveTo(end));
        b.Frames(1);
        b.Push(InputEvent::MouseUp(0, end));
      }
      // The first of these frames delivers the release; the other two give a late second click
      // time to appear.
      b.Frames(3);
      EXPECT_EQ(node->clicks, c.clicks);
    }
  }
}

TEST(BoardInputTest, ADisabledNodeFallsThroughToItsHighlightAndMovesBlockTaps) {
  Board b;
  Common::testing::RecordingAudioManager sounds;
  auto* audio = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>();
  b.made.push_back(audio->gameObject());
  ostrel::GameObject* highlightGo = ostrel::GameObject::Create("GameViewHighlight");
  b.made.push_back(highlightGo);
  auto* highlight = highlightGo->AddComponent<GameViewHighlight>();
  int highlighted = 0;
  highlight->Clicked.Add([&](GameViewHighlight*) { ++highlighted; });
  // The hit object carries a disabled node; its parent, the highlight, answers.
  highlightGo->transform()->SetPosition(Vector3(0, 0, -0.1f));
  ostrel::GameObject* circle = ostrel::GameObject::Create("Circle");
  circle->transform()->SetParent(highlightGo->transform(), false);
  circle->SetLayer(8);
  circle->AddComponent<ostrel::BoxCollider>()->SetSize(Vector3(0.6f, 0.6f, 0.2f));
  auto* node = circle->AddComponent<CountingNode>();
  // Disabled but still holding the collider: the hit finds this node first and has to go on to the
  // parent for an answer.
  node->SetEnabled(false);

  const Vector2 at = b.ScreenOf(Vector3(0, 0, -0.1f));
  // Three frames in all, 0.06 s, with no movement between press and release.
  const auto tap = [&] {
    b.Push(InputEvent::TouchBeginAt(0, at));
    b.Frames(1);
    b.Push(InputEvent::TouchEndAt(0, at));
    b.Frames(2);
  };
  tap();
  EXPECT_EQ(highlighted, 1);
  EXPECT_EQ(node->clicks, 0);

  // While the camera travels taps are ignored.
  b.rig->MoveCameraTo(Vector3(0.01f, 0, 0), 2.0f, 0.3f);
  // The tap fits well inside the 2 s move, and by then the camera has done about 3 percent of a
  // 0.01 shift and a small zoom. The circle is still under the same pixel, so the missing answer
  // comes from the block and not from a miss.
  tap();
  EXPECT_EQ(highlighted, 1);
}

// Board creates no MapTileManager, so no bounds or spring disturb the positions checked here.
TEST(BoardInputTest, DragsPanTheCameraAndBuildMomentum) {
  Board b;
  b.rig->ForceZoom(0.5f);
  const Vector3 f = b.rig->Camera()->transform()->forward();
  // CameraController::Drag uses the camera's forward vector flattened onto the board without
  // normalising it, so the pan scales with this length. At zoom 0.5 it is about 0.446, which makes
  // the expected x about -2.68.
  const float flat = std::hypot(f.x, f.y);
  b.input->Press(true);
  b.input->Drag(100, 0);  // the first drag event only marks the start
  EXPECT_EQ(b.rig->FocalPoint(), Vector3::zero);
  b.input->Drag(100, 0);  // dt 0.02: the camera's Drag(-2, 0)
  EXPECT_NEAR(b.rig->FocalPoint().x, -2.0f * 3.0f * flat, 1e-4f);
  EXPECT_NEAR(b.input->currentMomentum().x, 0.469f, 1e-4f);

  // Released, the momentum runs on and decays by (1 - 0.009) per millisecond.
  b.input->Press(false);
  const float before = b.rig->FocalPoint().x;
  b.Frames(1);
  EXPECT_LT(b.rig->FocalPoint().x, before);
  // One frame is 20 ms: 0.991 to the power of 20 is about 0.835, so 0.469 drops to about 0.391.
  EXPECT_NEAR(b.input->currentMomentum().x, 0.469f * std::pow(0.991f, 20.0f), 1e-4f);
  // From 0.469 the momentum passes below 0.1 after roughly 171 ms, about nine frames; 4 s leaves
  // ample room. The exact comparison that follows shows the pan stops completely and does not
  // creep on.
  b.Frames(200);
  EXPECT_LT(b.input->currentMomentum().magnitude(), 0.1f);
  const Vector3 settled = b.rig->FocalPoint();
  b.Frames(5);
  EXPECT_EQ(b.rig->FocalPoint(), settled);

  // Input off: presses and drags are ignored.
  b.rig->SetInputEnabled(false);
  EXPECT_FALSE(b.rig->InputEnabled());
  b.input->Press(true);
  EXPECT_FALSE(b.input->IsPressed());
  b.input->Drag(100, 0);
  // Two drags are needed, since the first one after a press would move nothing even with input on.
  b.input->Drag(100, 0);
  EXPECT_EQ(b.rig->FocalPoint(), settled);
}

// The fingers start 280 pixels apart. Ten frames at 6 pixels each bring them to 400 apart or 160
// together, while the side-by-side case keeps 280 and must not zoom. The vertical parts vary to
// show that they do not decide the direction.
TEST(BoardInputTest, PinchesZoomAlongTheLineBetweenTheFingers) {
  struct Case {
    const char* name;
    Vector2 move0, move1;  // per frame, finger 0 on the left
    int zoom;              // sign of the change
  };
  for (const Case& c : {Case{"apart, one up one down", {-6, 3}, {6, -3}, 1},
                        Case{"apart, both up", {-6, 3}, {6, 3}, 1},
                        Case{"apart, no vertical movement", {-6, 0}, {6, 0}, 1},
                        Case{"together", {6, 0}, {-6, 0}, -1},
                        Case{"side by side in one direction", {6, 2}, {6, 2}, 0}}) {
    SCOPED_TRACE(c.name);
    Board b;
    // Zoom is clamped to 0..1, so starting in the middle leaves room for a change either way.
    b.rig->ForceZoom(0.5f);
    Vector2 p0(500, 360), p1(780, 360);
    b.Push(InputEvent::TouchBeginAt(0, p0));
    b.Push(InputEvent::TouchBeginAt(1, p1));
    b.Frames(1);
    for (int i = 0; i < 10; ++i) {
      p0 += c.move0;
      p1 += c.move1;
      b.Push(InputEvent::TouchMoveTo(0, p0));
      b.Push(InputEvent::TouchMoveTo(1, p1));
      b.Frames(1);
    }
    b.Push(InputEvent::TouchEndAt(0, p0));
    b.Push(InputEvent::TouchEndAt(1, p1));
    // Lets any zoom that runs on after the lift finish, 0.6 s.
    b.Frames(30);
    const float change = b.rig->ZoomPercentage() - 0.5f;
    if (c.zoom > 0) {
      EXPECT_GT(change, 0.01f);
    } else if (c.zoom < 0) {
      EXPECT_LT(change, -0.01f);
    } else {
      EXPECT_NEAR(change, 0.0f, 1e-4f);
    }
    EXPECT_EQ(b.rig->FocalPoint(), Vector3::zero);  // two fingers do not pan
  }
}

TEST(BoardInputTest, TwistsOrbitAboveTheThresholdAndAcrossTheHalfTurn) {
  struct Case {
    float startDegrees, stepDegrees;
    float turn;  // expected turn of the focus point over 10 frames
  };
  // 3 degrees a frame: OrbitCamera(-3 x 0.02) x 30 = -1.8 degrees a frame.
  for (const Case& c : {Case{10, 1.5f, 0}, Case{10, 3, -18}, Case{174, 3, -18}, Case{-6, -3, 18}}) {
    // The 1.5 degree case adds up to 15 degrees over ten frames and still expects no turn: the
    // threshold applies per frame, not to the sum. Starting at 174, the line passes 180 degrees,
    // where an unwrapped difference would jump by a full turn.
    SCOPED_TRACE(std::to_string(c.startDegrees) + " by " + std::to_string(c.stepDegrees));
    Board b;
    const Vector2 mid(640, 360);
    const auto at = [&](float deg, float side) {
      // Side -1 negates the radius and puts finger 0 exactly opposite finger 1. The distance stays
      // 300 pixels, so the gesture is a pure twist.
      const float r = 150.0f * side, a = deg * ostrel::Mathf::Deg2Rad;
      return mid + Vector2(std::cos(a), std::sin(a)) * r;
    };
    float deg = c.startDegrees;
    b.Push(InputEvent::TouchBeginAt(0, at(deg, -1)));
    b.Push(InputEvent::TouchBeginAt(1, at(deg, 1)));
    // The second frame holds the fingers still, so the first step is measured from a settled
    // angle.
    b.Frames(2);
    for (int i = 0; i < 10; ++i) {
      deg += c.stepDegrees;
      b.Push(InputEvent::TouchMoveTo(0, at(deg, -1)));
      b.Push(InputEvent::TouchMoveTo(1, at(deg, 1)));
      b.Frames(1);
    }
    EXPECT_NEAR(b.FocusTurn(), c.turn, 0.5f);
  }
}

TEST(BoardInputTest, AStillTwoFingerHoldResetsTheOrbitOnce) {
  for (const bool liftEarly : {false, true}) {
    SCOPED_TRACE(liftEarly ? "lifted after 0.5 s" : "held");
    Board b;
    // 1.0 times the orbit speed of 30 would be 30 degrees; OrbitCamera caps a single step at 10.
    b.rig->OrbitCamera(1.0f);  // 10 degrees
    b.Push(InputEvent::TouchBeginAt(0, Vector2(500, 300)));
    b.Push(InputEvent::TouchBeginAt(1, Vector2(700, 300)));
    b.Frames(1);
    if (liftEarly) {
      // Both branches take 56 frames, 1 + 25 + 30 or 1 + 55, so the checks below fall at the same
      // moment whether or not the fingers were lifted.
      b.Frames(25);
      b.Push(InputEvent::TouchEndAt(0, Vector2(500, 300)));
      b.Push(InputEvent::TouchEndAt(1, Vector2(700, 300)));
      b.Frames(30);
    } else {
      b.Frames(55);
    }
    EXPECT_NEAR(b.FocusAngle(), 10.0f, 1e-3f);  // 1.12 s: not yet
    b.Frames(30);
    // The further 0.6 s covers the start of the reset and its run. For 10 degrees the run takes
    // 0.3 s, the shortest CoroutineResetOrbit allows.
    EXPECT_NEAR(b.FocusAngle(), 0.0f, 1e-3f);
    EXPECT_TRUE(b.input->IsHoldingTwoFingers());  // the flag survives the lift
    // No second reset while the flag stays.
    b.rig->OrbitCamera(1.0f);
    // 2 s is longer than the whole wait before the first reset, so a repeated one would show here.
    b.Frames(100);
    EXPECT_NEAR(b.FocusAngle(), 10.0f, 1e-3f);
  }
}

TEST(BoardInputTest, KeysPanZoomAndOrbitAndFingersKeepThemOut) {
  // Uses a new Board per key set and holds the keys for ten frames without releasing them, so the
  // results start from the same focus point.
  const auto panned = [](std::vector<KeyCode> keys) {
    Board b;
    for (KeyCode k : keys) b.Push(InputEvent::KeyDownEvent(k));
    b.Frames(10);
    return b.rig->FocalPoint();
  };
  const Vector3 w = panned({KeyCode::W});
  const Vector3 wd = panned({KeyCode::W, KeyCode::D});
  EXPECT_GT(w.magnitude(), 0.1f);
  // Two keys together pan as far as one: the diagonal is not faster.
  EXPECT_NEAR(wd.magnitude(), w.magnitude(), 1e-4f);
  EXPECT_GT(wd.x, 0.1f);
  EXPECT_GT(wd.y, 0.1f);  // W looks further up the board
  {
    // A finger on the screen keeps the keys out.
    Board b;
    b.Push(InputEvent::TouchBeginAt(3, Vector2(100, 100)));
    b.Push(InputEvent::KeyDownEvent(KeyCode::W));
    b.Frames(10);
    EXPECT_EQ(b.rig->FocalPoint(), Vector3::zero);
  }
  {
    // Z zooms in, X out.
    Board b;
    b.rig->ForceZoom(0.5f);
    b.Push(InputEvent::KeyDownEvent(KeyCode::Z));
    b.Frames(10);
    EXPECT_GT(b.rig->ZoomPercentage(), 0.55f);
  }
  {
    // E orbits; R with Q held resets and does not orbit in that frame.
    Board b;
    b.Push(InputEvent::KeyDownEvent(KeyCode::E));
    b.Frames(5);
    const float turned = b.FocusAngle();
    EXPECT_NEAR(turned, 5 * 3 * 0.02f * 30, 1e-2f);
    b.Push(InputEvent::KeyUpEvent(KeyCode::E));
    b.Push(InputEvent::KeyDownEvent(KeyCode::Q));
    b.Frames(1);
    const float afterQ = b.FocusAngle();
    // One frame of Q takes back 3 x 0.02 x 30 = 1.8 degrees, from 9 to 7.2.
    EXPECT_NEAR(afterQ, turned - 1.8f, 1e-2f);
    b.Push(InputEvent::KeyDownEvent(KeyCode::R));
    b.Frames(1);
    // The reset's first step has no time elapsed and writes the starting rotation back, so the
    // angle stays at 7.2. Had Q still counted, it would read 5.4.
    EXPECT_NEAR(b.FocusAngle(), afterQ, 1e-2f);
    // Q has to be up before the wait, or it would go on orbiting against the reset.
    b.Push(InputEvent::KeyUpEvent(KeyCode::Q));
    b.Frames(40);
    EXPECT_NEAR(b.FocusAngle(), 0.0f, 1e-3f);
  }
}

// With two rigs in the scene, keys must reach the one the controller names as current, and reach
// it once; a double delivery would give 18 degrees instead of 9.
TEST(BoardInputTest, OnlyTheRigInUseTakesTheKeys) {
  Board b;
  auto* controller = ostrel::GameObject::Create("GameController")->AddComponent<GameController>();
  controller->CameraWorld = b.rig;
  CameraController* other = BuildBoardCameraRig("CameraBattleboard", BoardCameraSlot::Battleboard);
  b.Frames(1);
  EXPECT_EQ(controller->CurrentCameraComponent(), b.rig);
  b.Push(InputEvent::KeyDownEvent(KeyCode::E));
  b.Frames(5);
  // 5 frames of OrbitCamera(3 x 0.02) at speed 30: 9 degrees, once.
  EXPECT_NEAR(b.FocusAngle(), 9.0f, 1e-2f);
  EXPECT_NEAR(Quaternion::Angle(other->FocalPointTransform()->rotation(), Quaternion::identity), 0.0f, 1e-3f);
  // The second rig goes before the controller, so its registration can still clear its slot there.
  // Neither is in the Board's cleanup list.
  ostrel::Object::DestroyImmediate(other->gameObject());
  ostrel::Object::DestroyImmediate(controller->gameObject());
}

TEST(BoardInputTest, ARightDragOnTheBoardOrbitsWithTheCursorHidden) {
  Board b;
  const Vector2 at(640, 360);
  // Both events arrive in the same frame, in this order, so the pointer is already in place when
  // the button goes down.
  b.Push(InputEvent::MouseMoveTo(at));
  b.Push(InputEvent::MouseDown(1, at));
  b.Frames(1);
  EXPECT_TRUE(b.input->IsPressed());
  EXPECT_TRUE(b.input->IsRotating());
  EXPECT_FALSE(ostrel::Cursor::visible());
  b.Push(InputEvent::MouseMoveTo(at - Vector2(20, 0)));
  b.Frames(1);
  // 0.02 x 20 / 10 = 0.04, times the orbit speed 30.
  EXPECT_NEAR(b.FocusTurn(), 1.2f, 1e-2f);
  b.Push(InputEvent::MouseUp(1, at - Vector2(20, 0)));
  b.Frames(1);
  EXPECT_FALSE(b.input->IsRotating());
  EXPECT_TRUE(ostrel::Cursor::visible());
}

// The result lies above -180 and up to 180 inclusive. 179 - (-179) = 358 becomes -2, while 0 - 180
// = -180 is reported as +180, so an exact half turn has one sign.
TEST(BoardInputTest, AngleDifferencesWrapIntoAHalfTurnEachWay) {
  struct Case {
    float angle, previous, expected;
  };
  for (const Case& c : {Case{179, -179, -2}, Case{-179, 179, 2}, Case{30, 10, 20}, Case{180, 0, 180},
                        Case{0, 180, 180}, Case{-90, 90, 180}}) {
    EXPECT_FLOAT_EQ(UIDraggableCameraNew::AngleDifference(c.angle, c.previous), c.expected)
        << c.angle << " from " << c.previous;
  }
}

}  // namespace
}  // namespace MOSK::VARN
