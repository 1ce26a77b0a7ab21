/*
 * Drives the input snapshot through a real Engine: a test schedules raw events on a scripted
 * source or queues them, ticks the engine, then checks what Input and Cursor report for that
 * frame. Frame numbers in the scripts count from 1, the first tick of the fixture's engine, so an
 * event has to be added before its frame is ticked. Input state is static and shared by the tests,
 * which is why the fixture resets it on both sides of each one.
 */
#include "platform/engine/world/input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"

namespace ostrel {
namespace {

// Reads the snapshot from Update, where game code reads it.
class KeyProbe : public Behaviour {
 public:
  // Adds one row per tick, so the index of a row is its frame number minus one when the probe
  // exists before the first tick.
  void Update() override {
    frames.push_back({Input::GetKeyDown(KeyCode::W), Input::GetKey(KeyCode::W), Input::GetKeyUp(KeyCode::W)});
  }
  struct Row {
    bool down, held, up;
    // EXPECT_EQ on two vectors of rows compares them element by element and needs this operator.
    friend bool operator==(const Row& a, const Row& b) {
      return a.down == b.down && a.held == b.held && a.up == b.up;
    }
  };
  std::vector<Row> frames;
};

// The script is held by shared_ptr both here and in Input, so a test can go on adding events after
// frames have already run.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::ResetForTests();
    script = std::make_shared<ScriptedInputSource>();
    Input::SetSource(script);
  }
  void TearDown() override { Input::ResetForTests(); }

  // The fixed step of 0.1 seconds underlies the expected numbers below: frame n starts at about n
  // * 0.1 seconds, and a speed of 3 units per second moves an axis by 0.3 per frame.
  void Frame() { engine.Tick(0.1f); }

  Engine engine;
  std::shared_ptr<ScriptedInputSource> script;
};

// Pins the numeric values as well as the names, because GetKey(int) casts a plain number straight
// to KeyCode. Each name is checked in both directions.
TEST_F(InputTest, KeyCodesFollowTheEngineNumbering) {
  struct Case {
    KeyCode key;
    int code;
    const char* name;
  };
  const Case cases[] = {
      {KeyCode::Backspace, 8, "backspace"}, {KeyCode::Tab, 9, "tab"},           {KeyCode::Return, 13, "return"},
      {KeyCode::Escape, 27, "escape"},      {KeyCode::Space, 32, "space"},       {KeyCode::Alpha0, 48, "0"},
      {KeyCode::Alpha9, 57, "9"},           {KeyCode::A, 97, "a"},               {KeyCode::W, 119, "w"},
      {KeyCode::Z, 122, "z"},               {KeyCode::Delete, 127, "delete"},    {KeyCode::UpArrow, 273, "up"},
      {KeyCode::DownArrow, 274, "down"},    {KeyCode::RightArrow, 275, "right"}, {KeyCode::LeftArrow, 276, "left"},
      {KeyCode::Insert, 277, "insert"},     {KeyCode::Home, 278, "home"},        {KeyCode::End, 279, "end"},
      {KeyCode::PageUp, 280, "page up"},    {KeyCode::PageDown, 281, "page down"}, {KeyCode::F1, 282, "f1"},
      {KeyCode::F12, 293, "f12"},           {KeyCode::RightShift, 303, "right shift"},
      {KeyCode::LeftShift, 304, "left shift"}, {KeyCode::RightControl, 305, "right ctrl"},
      {KeyCode::LeftControl, 306, "left ctrl"}, {KeyCode::RightAlt, 307, "right alt"},
      {KeyCode::LeftAlt, 308, "left alt"},  {KeyCode::Mouse0, 323, "mouse 0"},   {KeyCode::Mouse6, 329, "mouse 6"},
      {KeyCode::JoystickButton0, 330, "joystick button 0"},
      {KeyCode::JoystickButton19, 349, "joystick button 19"}, {KeyCode::Keypad1, 257, "[1]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.key), c.code) << c.name;
    EXPECT_EQ(KeyCodeName(c.key), c.name);
    EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
  }
  // Name lookup accepts a capital letter here, while KeyCodeName returned the lower-case form
  // above.
  EXPECT_EQ(KeyCodeFromName("Escape"), KeyCode::Escape);
  EXPECT_EQ(KeyCodeFromName("no such key"), KeyCode::None);
}

TEST_F(InputTest, HeldKeyReadsDownOnceHeldThenUp) {
  auto* probe = GameObject::Create("probe")->AddComponent<KeyProbe>();
  // Down in frame 2 and up in frame 5 give held rows for frames 2, 3 and 4 and the up flag in
  // frame 5 alone. The sixth tick shows that the up flag lasts a single frame.
  script->KeyPress(2, 5, KeyCode::W);
  for (int i = 0; i < 6; ++i) Frame();
  const std::vector<KeyProbe::Row> expected = {
      {false, false, false}, {true, true, false}, {false, true, false},
      {false, true, false},  {false, false, true}, {false, false, false},
  };
  EXPECT_EQ(probe->frames, expected);
  // Delivered events leave the script, so nothing can fire a second time.
  EXPECT_EQ(script->pending(), 0u);
}

TEST_F(InputTest, KeysByCodeAndNameAndSameFramePress) {
  script->AtFrame(1, InputEvent::KeyDownEvent(KeyCode::Escape));
  script->AtFrame(1, InputEvent::KeyDownEvent(KeyCode::Escape));  // auto-repeat: no second press
  script->AtFrame(2, InputEvent::KeyDownEvent(KeyCode::Q));
  script->AtFrame(2, InputEvent::KeyUpEvent(KeyCode::Q));
  Frame();
  // The number goes through the int overload and the string below through the const char* one;
  // both must end at the same key state.
  EXPECT_TRUE(Input::GetKeyDown(27));
  EXPECT_TRUE(Input::GetKey("escape"));
  EXPECT_TRUE(Input::anyKey());
  EXPECT_TRUE(Input::anyKeyDown());
  Frame();
  // Pressed and released within one frame: down and up, not held.
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Q));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Q));
  EXPECT_FALSE(Input::GetKey(KeyCode::Q));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::anyKeyDown());  // Q
  Frame();
  // Escape is still held in frame 3, but a held key is not a new press, so only anyKey stays true.
  EXPECT_FALSE(Input::anyKeyDown());
  EXPECT_TRUE(Input::anyKey());

  // The capture starts here so that it counts just the two lookups that follow: an unknown key
  // name and a mouse button above 6, one error each.
  LogCapture log;
  EXPECT_FALSE(Input::GetKey("hyperspace"));
  EXPECT_FALSE(Input::GetMouseButton(9));
  EXPECT_EQ(log.Count(LogType::Error), 2u);
}

TEST_F(InputTest, TapsReadAsBeganThenEndedAndDriveTheMouse) {
  // Finger 7 is down in frame 2 and up in frame 3. Finger 8 does both in frame 5, so its end has
  // to be put off until frame 6.
  script->Tap(2, 3, 7, Vector2(100, 200));
  script->Tap(5, 5, 8, Vector2(300, 40));  // down and up within one frame
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  Frame();  // 2
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 7);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, Vector2(100, 200));
  EXPECT_EQ(t.tapCount, 1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 200, 0));
  Frame();  // 3
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Frame();  // 4
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
  Frame();  // 5: the quick tap is not lost
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();  // 6
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The postponed end still carries the position of the tap.
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(300, 40));
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);

  LogCapture log;
  // Index 3 is out of range, so the default touch comes back; its fingerId of 0 differs from the 7
  // and 8 used above.
  EXPECT_EQ(Input::GetTouch(3).fingerId, 0);
  EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(InputTest, WithoutMouseSimulationTouchesLeaveTheMouseAlone) {
  Input::SetSimulateMouseWithTouches(false);
  script->Tap(1, 2, 0, Vector2(10, 10));
  Frame();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  // The touch was at (10, 10), yet the mouse still reads its starting position.
  EXPECT_EQ(Input::mousePosition(), Vector3(0, 0, 0));
}

TEST_F(InputTest, DragReportsMovesWithDeltasAndStationaryFrames) {
  // The line is cut into four equal steps of (40, 20) / 4 = (10, 5). The end in frame 7 repeats
  // the last position, so its delta is zero.
  script->Drag(2, 4, 1, Vector2(0, 0), Vector2(40, 20));  // moves in frames 3..6, ends in 7
  script->AtFrame(8, InputEvent::TouchBeginAt(2, Vector2(500, 500)));
  // No event arrives for finger 2 in frame 9, which makes it Stationary there; the move then gives
  // (503 - 500, 496 - 500) = (3, -4).
  script->AtFrame(10, InputEvent::TouchMoveTo(2, Vector2(503, 496)));
  struct Row {
    int frame;
    TouchPhase phase;
    Vector2 position;
    Vector2 delta;
  };
  const Row rows[] = {
      {2, TouchPhase::Began, {0, 0}, {0, 0}},         {3, TouchPhase::Moved, {10, 5}, {10, 5}},
      {4, TouchPhase::Moved, {20, 10}, {10, 5}},      {6, TouchPhase::Moved, {40, 20}, {10, 5}},
      {7, TouchPhase::Ended, {40, 20}, {0, 0}},       {8, TouchPhase::Began, {500, 500}, {0, 0}},
      {9, TouchPhase::Stationary, {500, 500}, {0, 0}}, {10, TouchPhase::Moved, {503, 496}, {3, -4}},
      {11, TouchPhase::Stationary, {503, 496}, {0, 0}},
  };
  int frame = 0;
  // Rows may skip frames: frame 5 has none, and the inner loop ticks through it. The delta in
  // frame 6 is still one step, since it is measured from the previous frame and not from the last
  // read.
  for (const Row& r : rows) {
    while (frame < r.frame) {
      Frame();
      ++frame;
    }
    SCOPED_TRACE(frame);
    ASSERT_EQ(Input::touchCount(), 1);
    const Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, r.phase);
    EXPECT_EQ(t.position, r.position);
    EXPECT_EQ(t.deltaPosition, r.delta);
  }
  // The move at frame 10 came two frames after the last change.
  EXPECT_EQ(Input::GetTouch(0).rawPosition, Vector2(500, 500));
}

TEST_F(InputTest, TwoFingersKeepTheirOrderAndQuickTapsCount) {
  script->AtFrame(1, InputEvent::TouchBeginAt(4, Vector2(10, 10)));
  script->AtFrame(1, InputEvent::TouchBeginAt(9, Vector2(90, 10)));
  // Finger 4 keeps index 0 while it reads Ended in frame 2. It is removed in frame 3, and finger 9
  // then moves to the front.
  script->AtFrame(2, InputEvent::TouchEndAt(4, Vector2(10, 10)));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::touches()[0].fingerId, 4);
  EXPECT_EQ(Input::touches()[1].fingerId, 9);
  Frame();
  EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touches()[1].phase, TouchPhase::Stationary);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 9);

  // Two taps close in time and place count up.
  script->Tap(5, 6, 1, Vector2(200, 200));
  // The second tap begins one frame after the first ended and only (5, -2) away, so it counts as
  // tap 2. It is read from the back of the list because finger 9 has been down since frame 1.
  script->Tap(7, 8, 1, Vector2(205, 198));
  while (Time::frameCount() < 7) Frame();
  EXPECT_EQ(Input::touches().back().tapCount, 2);

  Input::SetMultiTouchEnabled(false);
  script->AtFrame(12, InputEvent::TouchBeginAt(3, Vector2(1, 1)));
  while (Time::frameCount() < 12) Frame();
  EXPECT_EQ(Input::touchCount(), 1);  // finger 9 is still down; the new one is not reported
}

TEST_F(InputTest, WheelTextAndMouseButtons) {
  // Wheel events of one frame add up, 1 + 2 = 3, and the scroll axis scales the sum by 0.1 to 0.3.
  script->AtFrame(2, InputEvent::Wheel(Vector2(0, 1)));
  script->AtFrame(2, InputEvent::Wheel(Vector2(0, 2)));
  // The escaped bytes form one UTF-8 character and must come through unchanged, followed by the
  // "\b" of the backspace key sent after them.
  script->Type(2, "h\xc3\xa9");
  script->AtFrame(2, InputEvent::KeyDownEvent(KeyCode::Backspace));
  script->Click(3, 4, 1, Vector2(640, 360));
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
  Frame();  // 2
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.3f);
  EXPECT_EQ(Input::inputString(), "h\xc3\xa9\b");
  Frame();  // 3
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
  EXPECT_EQ(Input::inputString(), "");
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(640, 360, 0));
  // A mouse button is also visible as a key code, and through the default map as a virtual button.
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
  EXPECT_TRUE(Input::GetButton("Fire2"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 64.0f);  // moved from (0, 0) this frame, times 0.1
  Frame();  // 4
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, VirtualAxesSmoothSnapAndReturn) {
  script->AtFrame(1, InputEvent::KeyDownEvent(KeyCode::D));
  script->AtFrame(3, InputEvent::KeyDownEvent(KeyCode::A));  // opposite: snaps through 0
  script->AtFrame(3, InputEvent::KeyUpEvent(KeyCode::D));
  script->AtFrame(4, InputEvent::KeyUpEvent(KeyCode::A));
  struct Row {
    float axis, raw;
  };
  // With 0.1 second frames, D adds 0.3 twice. In frame 3 A replaces D, so 0.6 snaps to 0 and moves
  // on to -0.3. After the release in frame 4 the axis returns to 0 and stays there, while the raw
  // value follows the keys at once.
  const Row rows[] = {{0.3f, 1}, {0.6f, 1}, {-0.3f, -1}, {0.0f, 0}, {0.0f, 0}};
  for (const Row& r : rows) {
    Frame();
    SCOPED_TRACE(Time::frameCount());
    EXPECT_NEAR(Input::GetAxis("Horizontal"), r.axis, 1e-5f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), r.raw);
  }
  // Arrows and W/S drive the vertical axis.
  script->AtFrame(6, InputEvent::KeyDownEvent(KeyCode::UpArrow));
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);

  LogCapture log;
  // Two axis reads and a button read share one unknown name and must leave a single error between
  // them.
  EXPECT_EQ(Input::GetAxis("Warp"), 0.0f);
  EXPECT_EQ(Input::GetAxis("Warp"), 0.0f);
  EXPECT_FALSE(Input::GetButton("Warp"));
  EXPECT_EQ(log.Count(LogType::Error), 1u);  // once per name
}

TEST_F(InputTest, ButtonsFromKeysAndJoysticks) {
  script->AtFrame(1, InputEvent::KeyDownEvent(KeyCode::Return));
  script->AtFrame(2, InputEvent::KeyUpEvent(KeyCode::Return));
  script->AtFrame(2, InputEvent::JoystickAdded(0, "Pad"));
  script->AtFrame(3, InputEvent::JoystickButton(0, 1, true));
  // 0.5 lies outside the dead zone and is read unsmoothed in the same frame, whereas the 0.1 on
  // axis 1 must read as exactly 0.
  script->AtFrame(3, InputEvent::JoystickAxisValue(0, 0, 0.5f));
  script->AtFrame(3, InputEvent::JoystickAxisValue(0, 1, 0.1f));  // inside the dead zone
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Submit"));
  EXPECT_TRUE(Input::GetButton("Submit"));
  EXPECT_EQ(Input::inputString(), "\n");
  Frame();
  EXPECT_TRUE(Input::GetButtonUp("Submit"));
  ASSERT_EQ(Input::GetJoystickNames(), std::vector<std::string>{"Pad"});
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Cancel"));
  EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton1));
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);

  // A custom map replaces the defaults.
  InputAxis zoom;
  zoom.name = "Zoom";
  zoom.positiveButton = "z";
  zoom.negativeButton = "x";
  // 1000 units per second is 100 per frame, so the axis reaches its limit of -1 in the first frame
  // and smoothing drops out of the check.
  zoom.sensitivity = 1000;
  zoom.gravity = 1000;
  Input::SetAxes({zoom});
  script->AtFrame(4, InputEvent::KeyDownEvent(KeyCode::X));
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Zoom"), -1.0f);
  LogCapture log;
  // Horizontal belonged to the replaced map, so it is now an unknown name that logs an error and
  // reads 0.
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(InputTest, TimedEventsQueuedEventsAndEngineChanges) {
  // The frames start at about 0.1, 0.2 and 0.3, so 0.25 is first reached in the third one.
  script->AtTime(0.25, InputEvent::KeyDownEvent(KeyCode::Space));
  Frame();  // 0.1
  Frame();  // 0.2
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  Frame();  // 0.3
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  Input::QueueEvent(InputEvent::KeyDownEvent(KeyCode::G));
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::G));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));

  // A new engine starts from nothing held.
  {
    // The fixture's engine is still alive here; ticking a different one is enough to drop the held
    // keys.
    Engine other;
    other.Tick(0.1f);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::G));
  }
}

TEST_F(InputTest, ResetInputAxesReleasesEverything) {
  script->AtFrame(1, InputEvent::KeyDownEvent(KeyCode::D));
  Frame();
  EXPECT_GT(Input::GetAxis("Horizontal"), 0.0f);
  Input::ResetInputAxes();
  // The reset shows at once, without a new snapshot. No key-up was ever sent for D, so the next
  // frame checks that the old press does not come back.
  EXPECT_FALSE(Input::GetKey(KeyCode::D));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);  // stays released until pressed again
}

TEST_F(InputTest, CursorState) {
  EXPECT_TRUE(Cursor::visible());
  Cursor::SetVisible(false);
  Cursor::SetLockState(CursorLockMode::Confined);
  EXPECT_FALSE(Cursor::visible());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Confined);
  // Resetting Input restores the cursor's visibility and lock mode too.
  Input::ResetForTests();
  EXPECT_TRUE(Cursor::visible());
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
}

}  // namespace
}  // namespace ostrel
