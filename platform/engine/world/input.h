#pragma once
// Input: a snapshot taken once at the start of every frame (the engine's
// FramePhase::Input), so every reader sees the same state for the whole
// frame. Raw events come from an input source (the SDL2 backend's, or a
// ScriptedInputSource in tests and headless runs) and from Input::QueueEvent;
// the snapshot turns them into held keys, keys pressed and released this
// frame, mouse state, touches with phases, virtual axes and typed text.
//
// Positions are pixels from the bottom-left corner of the screen.
//
// Rules of the snapshot:
// - A key or button pressed and released within one frame reads as down and
//   up in that frame, and not held.
// - A touch that begins and ends within one frame reads as Began in that
//   frame and Ended in the next, so that no tap is lost.
// - A touch without news reads as Stationary; an Ended or Canceled touch is
//   gone in the frame after.
// - When the engine changes (a new engine, or a frame count that does not
//   follow on), the held state is dropped, so tests do not leak into each other.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/vector.h"

namespace ostrel {

// The engine's key codes: letters are their lower-case character codes.
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Clear = 12,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Exclaim = 33,
  DoubleQuote = 34,
  Hash = 35,
  Dollar = 36,
  Percent = 37,
  Ampersand = 38,
  Quote = 39,
  LeftParen = 40,
  RightParen = 41,
  Asterisk = 42,
  Plus = 43,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Colon = 58,
  Semicolon = 59,
  Less = 60,
  Equals = 61,
  Greater = 62,
  Question = 63,
  At = 64,
  LeftBracket = 91,
  Backslash = 92,
  RightBracket = 93,
  Caret = 94,
  Underscore = 95,
  BackQuote = 96,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  LeftCurlyBracket = 123,
  Pipe = 124,
  RightCurlyBracket = 125,
  Tilde = 126,
  Delete = 127,
  Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPeriod = 266,
  KeypadDivide = 267,
  KeypadMultiply = 268,
  KeypadMinus = 269,
  KeypadPlus = 270,
  KeypadEnter = 271,
  KeypadEquals = 272,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  Insert = 277,
  Home = 278,
  End = 279,
  PageUp = 280,
  PageDown = 281,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
  Numlock = 300,
  CapsLock = 301,
  ScrollLock = 302,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
  RightCommand = 309,
  LeftCommand = 310,
  LeftWindows = 311,
  RightWindows = 312,
  AltGr = 313,
  Help = 315,
  Print = 316,
  SysReq = 317,
  Break = 318,
  Menu = 319,
  Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
  JoystickButton0 = 330, JoystickButton1, JoystickButton2, JoystickButton3, JoystickButton4,
  JoystickButton5, JoystickButton6, JoystickButton7, JoystickButton8, JoystickButton9,
  JoystickButton10, JoystickButton11, JoystickButton12, JoystickButton13, JoystickButton14,
  JoystickButton15, JoystickButton16, JoystickButton17, JoystickButton18, JoystickButton19,
};

constexpr int kKeyCodeCount = 350;

// The key's name as GetKey(name) accepts it ("a", "escape", "left shift",
// "mouse 0", "joystick button 3", "[1]" for the keypad); "" for None.
std::string KeyCodeName(KeyCode key);
// KeyCode::None for an unknown name.
KeyCode KeyCodeFromName(std::string_view name);

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType { Direct = 0, Indirect = 1, Stylus = 2 };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 rawPosition;     // where the touch began
  Vector2 deltaPosition;   // movement since the previous frame
  float deltaTime = 0.0f;  // seconds since the touch last changed
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
  TouchType type = TouchType::Direct;
  float pressure = 1.0f;
  float radius = 0.0f;
};

// One raw event from a device.
struct InputEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    MouseButtonDown,
    MouseButtonUp,
    MouseMove,            // position is absolute
    MouseWheel,           // delta: x horizontal, y up is positive
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    Text,                 // text typed (UTF-8)
    JoystickConnected,
    JoystickDisconnected,
    JoystickButtonDown,
    JoystickButtonUp,
    JoystickAxis,         // axis index and value in -1..1
  };
  Type type = Type::KeyDown;
  KeyCode key = KeyCode::None;
  int button = 0;          // mouse or joystick button
  Vector2 position;        // mouse or touch position
  Vector2 delta;           // wheel
  int fingerId = 0;
  std::string text;        // typed text, or the joystick's name
  int joystick = 0;        // joystick index, 0 based
  int axis = 0;
  float value = 0.0f;

  static InputEvent KeyDownEvent(KeyCode key);
  static InputEvent KeyUpEvent(KeyCode key);
  static InputEvent MouseDown(int button, Vector2 position);
  static InputEvent MouseUp(int button, Vector2 position);
  static InputEvent MouseMoveTo(Vector2 position);
  static InputEvent Wheel(Vector2 delta);
  static InputEvent TouchBeginAt(int fingerId, Vector2 position);
  static InputEvent TouchMoveTo(int fingerId, Vector2 position);
  static InputEvent TouchEndAt(int fingerId, Vector2 position);
  static InputEvent TouchCancelAt(int fingerId, Vector2 position);
  static InputEvent TextTyped(std::string text);
  static InputEvent JoystickAdded(int joystick, std::string name);
  static InputEvent JoystickRemoved(int joystick);
  static InputEvent JoystickButton(int joystick, int button, bool down);
  static InputEvent JoystickAxisValue(int joystick, int axis, float value);
};

// Feeds raw events once per frame.
class IInputSource {
 public:
  virtual ~IInputSource() = default;
  // Appends the events that arrived for this frame (frame = Time.frameCount
  // of the frame being started, time = its unscaled time).
  virtual void Poll(int frame, double time, std::vector<InputEvent>& out) = 0;
};

// Events scheduled at a frame number (Time.frameCount) or at an unscaled
// time; each is delivered once, in the first frame that reaches it, in the
// order they were added.
class ScriptedInputSource : public IInputSource {
 public:
  ScriptedInputSource& AtFrame(int frame, InputEvent event);
  ScriptedInputSource& AtTime(double time, InputEvent event);

  // Conveniences. A tap: down at frame, up at frame + 1 (or upFrame).
  ScriptedInputSource& KeyPress(int downFrame, int upFrame, KeyCode key);
  ScriptedInputSource& Click(int downFrame, int upFrame, int button, Vector2 position);
  ScriptedInputSource& Tap(int downFrame, int upFrame, int fingerId, Vector2 position);
  // Touch down at startFrame, one move per frame along the line, up at the last.
  ScriptedInputSource& Drag(int startFrame, int frames, int fingerId, Vector2 from, Vector2 to);
  ScriptedInputSource& Type(int frame, std::string text);

  size_t pending() const { return events_.size(); }
  void Clear() { events_.clear(); }

  void Poll(int frame, double time, std::vector<InputEvent>& out) override;

 private:
  struct Scheduled {
    bool byFrame;
    int frame;
    double time;
    InputEvent event;
  };
  std::deque<Scheduled> events_;
};

enum class InputAxisType { KeyOrMouseButton = 0, MouseMovement = 1, JoystickAxis = 2 };

// One entry of the virtual axis and button map (the engine's input
// manager). Several entries may share a name: an axis reads the entry with
// the largest magnitude, a button is held when any entry's is.
struct InputAxis {
  std::string name;
  std::string negativeButton;
  std::string positiveButton;
  std::string altNegativeButton;
  std::string altPositiveButton;
  float gravity = 0.0f;      // units per second back to 0
  float dead = 0.0f;
  float sensitivity = 1.0f;  // units per second towards the target (keys)
  bool snap = false;         // jump to 0 when the opposite direction is pressed
  bool invert = false;
  InputAxisType type = InputAxisType::KeyOrMouseButton;
  int axis = 0;              // 0 x, 1 y, 2 wheel (mouse); joystick axis index
  int joyNum = 0;            // 0 all joysticks, else 1-based
};

class Input {
 public:
  // --- Touches --------------------------------------------------------------
  static int touchCount();
  // Out of range: a logged error and a default touch.
  static Touch GetTouch(int index);
  static std::vector<Touch> touches();
  static bool touchSupported();
  static void SetTouchSupported(bool value);
  static bool multiTouchEnabled();
  // Off: only the first finger is reported.
  static void SetMultiTouchEnabled(bool value);
  // The first touch drives mouse button 0 and the mouse position (on by
  // default, as in the engine). Code that reads both touches and the mouse
  // can switch it off.
  static bool simulateMouseWithTouches();
  static void SetSimulateMouseWithTouches(bool value);

  // --- Mouse ----------------------------------------------------------------
  // Buttons 0 left, 1 right, 2 middle, up to 6. Others: a logged error and false.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();
  static Vector2 mouseScrollDelta();
  static bool mousePresent();

  // --- Keys -----------------------------------------------------------------
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // By integer key code (stored preferences hold these).
  static bool GetKey(int keyCode) { return GetKey(static_cast<KeyCode>(keyCode)); }
  static bool GetKeyDown(int keyCode) { return GetKeyDown(static_cast<KeyCode>(keyCode)); }
  static bool GetKeyUp(int keyCode) { return GetKeyUp(static_cast<KeyCode>(keyCode)); }
  // By name ("escape", "a"); an unknown name is a logged error and false.
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool GetKey(const char* name) { return GetKey(std::string_view(name)); }
  static bool GetKeyDown(const char* name) { return GetKeyDown(std::string_view(name)); }
  static bool GetKeyUp(const char* name) { return GetKeyUp(std::string_view(name)); }
  // Any key or mouse button held / pressed this frame.
  static bool anyKey();
  static bool anyKeyDown();
  // Text typed this frame; backspace is "\b" and return "\n".
  static std::string inputString();

  // --- Virtual axes and buttons ---------------------------------------------
  // Smoothed by the axis's sensitivity and gravity. An unknown name logs an
  // error once and reads 0.
  static float GetAxis(std::string_view name);
  // -1, 0 or 1 for keys; unsmoothed for the mouse and joysticks.
  static float GetAxisRaw(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  // The default map: Horizontal, Vertical, Fire1..3, Jump, Mouse X, Mouse Y,
  // Mouse ScrollWheel, Submit, Cancel (with their joystick entries).
  static std::vector<InputAxis> DefaultAxes();
  static void SetAxes(std::vector<InputAxis> axes);
  static const std::vector<InputAxis>& axes();
  // Axes to 0 and keys released, until they are pressed again.
  static void ResetInputAxes();

  // --- Joysticks ------------------------------------------------------------
  // Names by index; a disconnected joystick leaves "".
  static std::vector<std::string> GetJoystickNames();

  // --- Sources --------------------------------------------------------------
  static void SetSource(std::shared_ptr<IInputSource> source);
  static std::shared_ptr<IInputSource> source();
  // Delivered at the next snapshot (after the source's events).
  static void QueueEvent(InputEvent event);

  // Takes the snapshot for a new frame; the frame loop calls it.
  static void Update(int frame, double unscaledTime, float unscaledDelta);
  // Everything back to the start: no source, default axes and flags.
  static void ResetForTests();
};

enum class CursorLockMode { None = 0, Locked = 1, Confined = 2 };

class Cursor {
 public:
  static bool visible();
  static void SetVisible(bool value);
  static CursorLockMode lockState();
  static void SetLockState(CursorLockMode mode);
};

}  // namespace ostrel
