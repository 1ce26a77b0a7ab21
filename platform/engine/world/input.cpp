/*
 * Turns input events into one snapshot per frame that game code polls. The Input-phase hook calls
 * Input::Update, which ends last frame's facts, collects events from the source and then from the
 * queue, applies them in that order, lets the first finger act as the mouse and finally steps the
 * axes. The queries read the shared State that Update leaves behind, so their answers are as old
 * as the last Update. Configured axes and their runtime values sit in two lists matched by index,
 * which must be rebuilt together. ScriptedInputSource feeds the same path with events planned by
 * frame or by time.
 */
#include "platform/engine/world/input.h"

#include <algorithm>
#include <limits>
#include <bitset>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/time.h"

namespace ostrel {

// ---------------------------------------------------------------- key names

namespace {

struct NamedKey {
  KeyCode key;
  std::string name;
};

// One table serves both lookup directions and is built on the first call. Names are stored in
// lower case because KeyCodeFromName lowers the query before it compares.
const std::vector<NamedKey>& KeyNames() {
  static const std::vector<NamedKey> table = [] {
    std::vector<NamedKey> t = {
        {KeyCode::Backspace, "backspace"},   {KeyCode::Tab, "tab"},
        {KeyCode::Clear, "clear"},           {KeyCode::Return, "return"},
        {KeyCode::Pause, "pause"},           {KeyCode::Escape, "escape"},
        {KeyCode::Space, "space"},           {KeyCode::Exclaim, "!"},
        {KeyCode::DoubleQuote, "\""},        {KeyCode::Hash, "#"},
        {KeyCode::Dollar, "$"},              {KeyCode::Percent, "%"},
        {KeyCode::Ampersand, "&"},           {KeyCode::Quote, "'"},
        {KeyCode::LeftParen, "("},           {KeyCode::RightParen, ")"},
        {KeyCode::Asterisk, "*"},            {KeyCode::Plus, "+"},
        {KeyCode::Comma, ","},               {KeyCode::Minus, "-"},
        {KeyCode::Period, "."},              {KeyCode::Slash, "/"},
        {KeyCode::Colon, ":"},               {KeyCode::Semicolon, ";"},
        {KeyCode::Less, "<"},                {KeyCode::Equals, "="},
        {KeyCode::Greater, ">"},             {KeyCode::Question, "?"},
        {KeyCode::At, "@"},                  {KeyCode::LeftBracket, "["},
        {KeyCode::Backslash, "\\"},          {KeyCode::RightBracket, "]"},
        {KeyCode::Caret, "^"},               {KeyCode::Underscore, "_"},
        {KeyCode::BackQuote, "`"},           {KeyCode::LeftCurlyBracket, "{"},
        {KeyCode::Pipe, "|"},                {KeyCode::RightCurlyBracket, "}"},
        {KeyCode::Tilde, "~"},               {KeyCode::Delete, "delete"},
        {KeyCode::KeypadPeriod, "[.]"},      {KeyCode::KeypadDivide, "[/]"},
        {KeyCode::KeypadMultiply, "[*]"},    {KeyCode::KeypadMinus, "[-]"},
        {KeyCode::KeypadPlus, "[+]"},        {KeyCode::KeypadEnter, "enter"},
        {KeyCode::KeypadEquals, "equals"},   {KeyCode::UpArrow, "up"},
        {KeyCode::DownArrow, "down"},        {KeyCode::RightArrow, "right"},
        {KeyCode::LeftArrow, "left"},        {KeyCode::Insert, "insert"},
        {KeyCode::Home, "home"},             {KeyCode::End, "end"},
        {KeyCode::PageUp, "page up"},        {KeyCode::PageDown, "page down"},
        {KeyCode::Numlock, "numlock"},       {KeyCode::CapsLock, "caps lock"},
        {KeyCode::ScrollLock, "scroll lock"}, {KeyCode::RightShift, "right shift"},
        {KeyCode::LeftShift, "left shift"},  {KeyCode::RightControl, "right ctrl"},
        {KeyCode::LeftControl, "left ctrl"}, {KeyCode::RightAlt, "right alt"},
        {KeyCode::LeftAlt, "left alt"},      {KeyCode::RightCommand, "right cmd"},
        {KeyCode::LeftCommand, "left cmd"},  {KeyCode::LeftWindows, "left super"},
        {KeyCode::RightWindows, "right super"}, {KeyCode::AltGr, "alt gr"},
        {KeyCode::Help, "help"},             {KeyCode::Print, "print"},
        {KeyCode::SysReq, "sys req"},        {KeyCode::Break, "break"},
        {KeyCode::Menu, "menu"},
    };
    auto add = [&t](KeyCode k, std::string name) { t.push_back({k, std::move(name)}); };
    // The loops below rely on each run of key codes being consecutive in the enum.
    for (int i = 0; i <= 9; ++i) add(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i), std::to_string(i));
    // Letter keys have the character code of the lower-case letter as their value, so the cast
    // alone finds the key.
    for (char c = 'a'; c <= 'z'; ++c) add(static_cast<KeyCode>(c), std::string(1, c));
    // The brackets keep keypad digits apart from the top row: "[5]" is the keypad key, "5" the
    // other one.
    for (int i = 0; i <= 9; ++i)
      add(static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + i), "[" + std::to_string(i) + "]");
    // Names count from 1 but the offset from 0, so i = 1 gives F1 itself and i = 15 gives F1 + 14.
    for (int i = 1; i <= 15; ++i) add(static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i - 1), "f" + std::to_string(i));
    for (int i = 0; i <= 6; ++i)
      add(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + i), "mouse " + std::to_string(i));
    for (int i = 0; i <= 19; ++i)
      add(static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + i), "joystick button " + std::to_string(i));
    return t;
  }();
  return table;
}

int Index(KeyCode key) { return static_cast<int>(key); }
// std::bitset's operator[] does not check its index, so keys from outside pass through this test
// before they touch the key sets. Index 0 is refused as well.
bool ValidKey(KeyCode key) { return Index(key) > 0 && Index(key) < kKeyCodeCount; }

}  // namespace

// Returns an empty string for a key that the table does not list.
std::string KeyCodeName(KeyCode key) {
  for (const auto& k : KeyNames())
    if (k.key == key) return k.name;
  return {};
}

// Ignores ASCII case, so "Left Ctrl" finds "left ctrl". Spaces must match exactly. Empty and
// unknown names both give None; callers that need to tell them apart test for empty first.
KeyCode KeyCodeFromName(std::string_view name) {
  if (name.empty()) return KeyCode::None;
  std::string lower(name);
  // The cast to unsigned char is needed because tolower is undefined for negative char values
  // other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& k : KeyNames())
    if (lower == k.name) return k.key;
  return KeyCode::None;
}

// ---------------------------------------------------------------- InputEvent

InputEvent InputEvent::KeyDownEvent(KeyCode key) {
  InputEvent e;
  e.type = Type::KeyDown;
  e.key = key;
  return e;
}
InputEvent InputEvent::KeyUpEvent(KeyCode key) {
  InputEvent e;
  e.type = Type::KeyUp;
  e.key = key;
  return e;
}
InputEvent InputEvent::MouseDown(int button, Vector2 position) {
  InputEvent e;
  e.type = Type::MouseButtonDown;
  e.button = button;
  e.position = position;
  return e;
}
InputEvent InputEvent::MouseUp(int button, Vector2 position) {
  InputEvent e;
  e.type = Type::MouseButtonUp;
  e.button = button;
  e.position = position;
  return e;
}
InputEvent InputEvent::MouseMoveTo(Vector2 position) {
  InputEvent e;
  e.type = Type::MouseMove;
  e.position = position;
  return e;
}
InputEvent InputEvent::Wheel(Vector2 delta) {
  InputEvent e;
  e.type = Type::MouseWheel;
  e.delta = delta;
  return e;
}
namespace {
// Shared by the four touch factories and by Input::Update, which rebuilds the end event of a tap
// it had to hold back.
InputEvent TouchEvent(InputEvent::Type type, int fingerId, Vector2 position) {
  InputEvent e;
  e.type = type;
  e.fingerId = fingerId;
  e.position = position;
  return e;
}
}  // namespace
InputEvent InputEvent::TouchBeginAt(int fingerId, Vector2 position) {
  return TouchEvent(Type::TouchBegin, fingerId, position);
}
InputEvent InputEvent::TouchMoveTo(int fingerId, Vector2 position) {
  return TouchEvent(Type::TouchMove, fingerId, position);
}
InputEvent InputEvent::TouchEndAt(int fingerId, Vector2 position) {
  return TouchEvent(Type::TouchEnd, fingerId, position);
}
InputEvent InputEvent::TouchCancelAt(int fingerId, Vector2 position) {
  return TouchEvent(Type::TouchCancel, fingerId, position);
}
InputEvent InputEvent::TextTyped(std::string text) {
  InputEvent e;
  e.type = Type::Text;
  e.text = std::move(text);
  return e;
}
InputEvent InputEvent::JoystickAdded(int joystick, std::string name) {
  InputEvent e;
  e.type = Type::JoystickConnected;
  e.joystick = joystick;
  // The name travels in the text field; Apply copies it from there into the joystick list.
  e.text = std::move(name);
  return e;
}
InputEvent InputEvent::JoystickRemoved(int joystick) {
  InputEvent e;
  e.type = Type::JoystickDisconnected;
  e.joystick = joystick;
  return e;
}
InputEvent InputEvent::JoystickButton(int joystick, int button, bool down) {
  InputEvent e;
  e.type = down ? Type::JoystickButtonDown : Type::JoystickButtonUp;
  e.joystick = joystick;
  e.button = button;
  return e;
}
InputEvent InputEvent::JoystickAxisValue(int joystick, int axis, float value) {
  InputEvent e;
  e.type = Type::JoystickAxis;
  e.joystick = joystick;
  e.axis = axis;
  e.value = value;
  return e;
}

// ---------------------------------------------------------------- ScriptedInputSource

namespace {
// frame + by without overflow: a frame past the last one never comes.
int FrameAfter(int frame, int by) {
  // Widening to 64 bits makes the sum exact. INT_MAX + 1 is then clamped to INT_MAX, where a plain
  // int addition would be undefined.
  const int64_t sum = static_cast<int64_t>(frame) + by;
  return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

// Events stay in the order they were added, and Poll hands out the due ones in that order, not
// sorted by frame.
ScriptedInputSource& ScriptedInputSource::AtFrame(int frame, InputEvent event) {
  events_.push_back({true, frame, 0.0, std::move(event)});
  return *this;
}

// The time is compared with the one given to Poll, which Input::Update passes on from its own
// argument.
ScriptedInputSource& ScriptedInputSource::AtTime(double time, InputEvent event) {
  events_.push_back({false, 0, time, std::move(event)});
  return *this;
}

ScriptedInputSource& ScriptedInputSource::KeyPress(int downFrame, int upFrame, KeyCode key) {
  AtFrame(downFrame, InputEvent::KeyDownEvent(key));
  return AtFrame(upFrame, InputEvent::KeyUpEvent(key));
}

// The move goes in before the press. With downFrame equal to upFrame the button reports both its
// down and its up edge in that frame but is not held afterwards.
ScriptedInputSource& ScriptedInputSource::Click(int downFrame, int upFrame, int button, Vector2 position) {
  AtFrame(downFrame, InputEvent::MouseMoveTo(position));
  AtFrame(downFrame, InputEvent::MouseDown(button, position));
  return AtFrame(upFrame, InputEvent::MouseUp(button, position));
}

ScriptedInputSource& ScriptedInputSource::Tap(int downFrame, int upFrame, int fingerId, Vector2 position) {
  AtFrame(downFrame, InputEvent::TouchBeginAt(fingerId, position));
  return AtFrame(upFrame, InputEvent::TouchEndAt(fingerId, position));
}

// Takes frames + 2 frames in all. With startFrame 10, frames 4 and x going from 0 to 100, the
// touch begins at frame 10 with x = 0, moves to 25, 50, 75 and 100 at frames 11 to 14 and ends at
// frame 15.
ScriptedInputSource& ScriptedInputSource::Drag(int startFrame, int frames, int fingerId, Vector2 from, Vector2 to) {
  // At least one step, which also keeps the division below away from zero.
  frames = std::max(1, frames);
  AtFrame(startFrame, InputEvent::TouchBeginAt(fingerId, from));
  for (int i = 1; i <= frames; ++i) {
    Vector2 p = Vector2::LerpUnclamped(from, to, static_cast<float>(i) / static_cast<float>(frames));
    AtFrame(FrameAfter(startFrame, i), InputEvent::TouchMoveTo(fingerId, p));
  }
  // The end gets a frame of its own because EndTouch would otherwise replace the Moved phase of
  // the last step before anyone could read it.
  return AtFrame(FrameAfter(FrameAfter(startFrame, frames), 1), InputEvent::TouchEndAt(fingerId, to));
}

ScriptedInputSource& ScriptedInputSource::Type(int frame, std::string text) {
  return AtFrame(frame, InputEvent::TextTyped(std::move(text)));
}

// Each event is delivered once and then erased. The comparison is "at or before", so an event for
// frame 3 still comes out at frame 5 if no poll happened in between.
void ScriptedInputSource::Poll(int frame, double time, std::vector<InputEvent>& out) {
  for (auto it = events_.begin(); it != events_.end();) {
    // The small tolerance lets an event fire on its intended frame even when summing frame times
    // lands a hair below the planned time.
    const bool due = it->byFrame ? it->frame <= frame : it->time <= time + 1e-9;
    if (due) {
      out.push_back(std::move(it->event));
      it = events_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- snapshot state

namespace {

constexpr int kMouseButtons = 7;
constexpr int kJoystickButtons = 20;
// A touch counts as a repeated tap when it begins at most this long after the last touch ended and
// at most the distance below away from it.
constexpr double kMultiTapSeconds = 0.5;
constexpr float kMultiTapPixels = 30.0f;

// A touch as readers see it, plus what is needed to build it. A finger that goes down and up
// within one frame must first be seen as Began, so its end is parked in the pending fields and
// played back by the next Update.
struct TouchState {
  Touch touch;
  Vector2 frameStart;  // position at the start of this frame
  double lastChange = 0.0;
  bool began = false;       // began in this frame
  bool changed = false;     // moved or ended in this frame
  bool endPending = false;  // ended in the frame it began
  TouchPhase pendingPhase = TouchPhase::Ended;
  Vector2 pendingPosition;
};

// Working state of one InputAxis, at the same index as in State::axes. Key names are resolved once
// by RebuildRuntime, so queries need no name lookup for keys. The value is smoothed for key axes,
// while raw jumps straight to the target.
struct AxisRuntime {
  KeyCode neg = KeyCode::None, pos = KeyCode::None, altNeg = KeyCode::None, altPos = KeyCode::None;
  float value = 0.0f;
  float raw = 0.0f;
};

struct State {
  std::shared_ptr<IInputSource> source;
  std::vector<InputEvent> queued;

  // held lasts until a release; down and up are edges that live for one frame.
  std::bitset<kKeyCodeCount> held, down, up;
  // frameMouse is the position at the end of the previous Update, against which mouseDelta is
  // measured.
  Vector2 mouse, frameMouse, mouseDelta, wheel;
  std::vector<TouchState> touches;
  int primaryFinger = -1;  // the finger that drives the simulated mouse
  bool simulatedDown = false;
  std::string text;
  std::vector<std::string> joysticks;
  std::map<std::pair<int, int>, float> joyAxes;

  // Far enough in the past that the first touch is counted as a single tap.
  double lastTapTime = -1e9;
  Vector2 lastTapPos;
  int lastTapCount = 0;

  bool touchSupported = false;
  bool multiTouch = true;
  bool simulateMouse = true;

  std::vector<InputAxis> axes;
  std::vector<AxisRuntime> runtime;
  // Names already logged as not set up, so that polling an unknown axis each frame logs it once.
  std::set<std::string, std::less<>> reportedUnknown;

  // With lastFrame, tells Update whether it continues the same run or starts a fresh one.
  const Engine* engine = nullptr;
  int lastFrame = 0;
};

// Never destroyed: frame hooks and late readers may run during exit.
State& St() {
  static State* state = new State();
  return *state;
}

bool g_cursor_visible = true;
CursorLockMode g_cursor_lock = CursorLockMode::None;

// An empty name is a legal way to leave a button unbound and passes silently; a non-empty name
// that is not in the table is logged with its axis.
KeyCode ParseAxisKey(const std::string& name, const std::string& axis) {
  if (name.empty()) return KeyCode::None;
  KeyCode k = KeyCodeFromName(name);
  if (k == KeyCode::None)
    Debug::LogError("Input axis '" + axis + "': unknown button name '" + name + "'.");
  return k;
}

// Must run after each change to axes. Mouse and joystick axes get an entry too, although they have
// no keys, because UpdateAxes and the queries index both lists with the same number.
void RebuildRuntime(State& s) {
  s.runtime.clear();
  for (const InputAxis& a : s.axes) {
    AxisRuntime r;
    if (a.type == InputAxisType::KeyOrMouseButton) {
      r.neg = ParseAxisKey(a.negativeButton, a.name);
      r.pos = ParseAxisKey(a.positiveButton, a.name);
      r.altNeg = ParseAxisKey(a.altNegativeButton, a.name);
      r.altPos = ParseAxisKey(a.altPositiveButton, a.name);
    }
    s.runtime.push_back(r);
  }
}

// Loads the defaults on first use, so axis queries work even before the first Update. Two empty
// lists are taken as not set up yet.
void EnsureAxes(State& s) {
  if (s.axes.empty() && s.runtime.empty()) {
    s.axes = Input::DefaultAxes();
    RebuildRuntime(s);
  }
}

// Forgets what is pressed or touched without reporting any up edge. The source, queued events,
// axis setup, joystick names and touch settings survive, so input queued before a new run is still
// applied.
void DropHeldState(State& s) {
  s.held.reset();
  s.down.reset();
  s.up.reset();
  s.mouse = s.frameMouse = s.mouseDelta = s.wheel = Vector2::zero;
  s.touches.clear();
  s.primaryFinger = -1;
  s.simulatedDown = false;
  s.text.clear();
  s.joyAxes.clear();
  s.lastTapTime = -1e9;
  s.lastTapCount = 0;
  for (auto& r : s.runtime) r.value = r.raw = 0.0f;
}

void Press(State& s, KeyCode key) {
  if (!ValidKey(key)) return;
  const int i = Index(key);
  // Leaving here also keeps a repeated key from adding a second down edge or more text.
  if (s.held[static_cast<size_t>(i)]) return;  // auto-repeat
  s.held.set(static_cast<size_t>(i));
  s.down.set(static_cast<size_t>(i));
  // These keys go into the text as control characters, in event order: typing "ab" and then
  // Backspace yields 'a', 'b', '\b'.
  if (key == KeyCode::Backspace) s.text += '\b';
  if (key == KeyCode::Return || key == KeyCode::KeypadEnter) s.text += '\n';
}

// A key that is not held gives no up edge, for example when its press was forgotten by
// DropHeldState. A press and release in one frame leave both edges set and held clear.
void Release(State& s, KeyCode key) {
  if (!ValidKey(key)) return;
  const size_t i = static_cast<size_t>(Index(key));
  if (!s.held[i]) return;
  s.held.reset(i);
  s.up.set(i);
}

// Callers check the button against kMouseButtons first; the sum is not checked here.
KeyCode MouseKey(int button) { return static_cast<KeyCode>(Index(KeyCode::Mouse0) + button); }

// The pointer leads into the touches vector, so it must not be kept across a call that adds or
// erases touches.
TouchState* FindTouch(State& s, int fingerId) {
  for (auto& t : s.touches)
    if (t.touch.fingerId == fingerId) return &t;
  return nullptr;
}

void BeginTouch(State& s, const InputEvent& e, double time) {
  // A finger that is already down starts over.
  s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                 [&](const TouchState& t) { return t.touch.fingerId == e.fingerId; }),
                  s.touches.end());
  // With multi-touch off, another finger is not recorded while a touch is listed. Its later move
  // and end events find no entry and are ignored.
  if (!s.multiTouch && !s.touches.empty()) return;
  TouchState t;
  t.touch.fingerId = e.fingerId;
  t.touch.position = t.touch.rawPosition = e.position;
  t.touch.phase = TouchPhase::Began;
  t.touch.deltaTime = 0.0f;
  const bool nearLastTap = (e.position - s.lastTapPos).magnitude() <= kMultiTapPixels;
  // Time runs from the end of the last touch to the beginning of this one. After a single tap that
  // ended at 1.0 s, a touch at 1.3 s close by gets tapCount 2; one at 1.6 s gets 1 again, since
  // 0.6 exceeds 0.5.
  t.touch.tapCount = (time - s.lastTapTime <= kMultiTapSeconds && nearLastTap) ? s.lastTapCount + 1 : 1;
  t.frameStart = e.position;
  t.lastChange = time;
  t.began = true;
  // Only a finger that lands while no touch is listed becomes primary. Fingers added later do not
  // take over the mouse when the first one lifts.
  if (s.touches.empty()) s.primaryFinger = e.fingerId;
  s.touches.push_back(t);
}

void MoveTouch(State& s, const InputEvent& e, double time) {
  TouchState* t = FindTouch(s, e.fingerId);
  if (t == nullptr || t->endPending) return;
  TouchPhase p = t->touch.phase;
  if (p == TouchPhase::Ended || p == TouchPhase::Canceled) return;
  if (t->began) {
    // Still reported as Began; it moves from where it is this frame.
    t->touch.position = e.position;
    t->frameStart = e.position;
    return;
  }
  // Measured from the start of the frame, not from the previous event, so several moves add up:
  // from x = 10, moves to 14 and then 20 leave a delta of 10.
  t->touch.deltaPosition = e.position - t->frameStart;
  t->touch.position = e.position;
  t->touch.deltaTime = static_cast<float>(time - t->lastChange);
  t->touch.phase = TouchPhase::Moved;
  t->lastChange = time;
  t->changed = true;
}

// Closes a touch at once, or parks the end if the touch began in this frame. The entry stays in
// the list with its final phase, so readers can see it until the next Update removes it.
void EndTouch(State& s, const InputEvent& e, double time, TouchPhase phase) {
  TouchState* t = FindTouch(s, e.fingerId);
  if (t == nullptr || t->endPending) return;
  if (t->touch.phase == TouchPhase::Ended || t->touch.phase == TouchPhase::Canceled) return;
  if (t->began) {
    t->endPending = true;
    t->pendingPhase = phase;
    t->pendingPosition = e.position;
    return;
  }
  t->touch.deltaPosition = e.position - t->frameStart;
  t->touch.position = e.position;
  t->touch.deltaTime = static_cast<float>(time - t->lastChange);
  t->touch.phase = phase;
  t->lastChange = time;
  t->changed = true;
  // A cancelled touch is not recorded here, so the next tapCount is still judged against the last
  // touch that ended normally.
  if (phase == TouchPhase::Ended) {
    s.lastTapTime = time;
    s.lastTapPos = e.position;
    s.lastTapCount = t->touch.tapCount;
  }
}

void Apply(State& s, const InputEvent& e, double time) {
  using T = InputEvent::Type;
  switch (e.type) {
    case T::KeyDown: Press(s, e.key); break;
    case T::KeyUp: Release(s, e.key); break;
    case T::MouseButtonDown:
    case T::MouseButtonUp:
      // An unknown button drops the whole event, its position included.
      if (e.button < 0 || e.button >= kMouseButtons) break;
      s.mouse = e.position;
      if (e.type == T::MouseButtonDown)
        Press(s, MouseKey(e.button));
      else
        Release(s, MouseKey(e.button));
      break;
    case T::MouseMove: s.mouse = e.position; break;
    // Adds up, because several wheel events can arrive in one frame.
    case T::MouseWheel: s.wheel += e.delta; break;
    case T::TouchBegin: BeginTouch(s, e, time); break;
    case T::TouchMove: MoveTouch(s, e, time); break;
    case T::TouchEnd: EndTouch(s, e, time, TouchPhase::Ended); break;
    case T::TouchCancel: EndTouch(s, e, time, TouchPhase::Canceled); break;
    case T::Text: s.text += e.text; break;
    case T::JoystickConnected:
      // Joystick numbers run from 0 to 15; the limit also bounds how far the name list can grow.
      if (e.joystick < 0 || e.joystick > 15) break;
      // If joystick 2 connects first, the list grows to three entries and the names of 0 and 1
      // stay empty.
      if (static_cast<int>(s.joysticks.size()) <= e.joystick) s.joysticks.resize(static_cast<size_t>(e.joystick) + 1);
      s.joysticks[static_cast<size_t>(e.joystick)] = e.text;
      break;
    case T::JoystickDisconnected:
      // The name is emptied rather than erased so that the other joysticks keep their indices.
      if (e.joystick >= 0 && e.joystick < static_cast<int>(s.joysticks.size()))
        s.joysticks[static_cast<size_t>(e.joystick)].clear();
      // Without this, the last deflection of the removed joystick would go on driving its axes.
      for (auto it = s.joyAxes.begin(); it != s.joyAxes.end();)
        it = it->first.first == e.joystick ? s.joyAxes.erase(it) : std::next(it);
      break;
    case T::JoystickButtonDown:
    case T::JoystickButtonUp:
      if (e.button < 0 || e.button >= kJoystickButtons) break;
      // The joystick number plays no part here: the same button on two joysticks sets the same
      // key.
      if (e.type == T::JoystickButtonDown)
        Press(s, static_cast<KeyCode>(Index(KeyCode::JoystickButton0) + e.button));
      else
        Release(s, static_cast<KeyCode>(Index(KeyCode::JoystickButton0) + e.button));
      break;
    case T::JoystickAxis:
      // NaN and infinities are ignored and the previous value stays. Finite values are limited, so
      // 1.7 is stored as 1.
      if (std::isfinite(e.value)) s.joyAxes[{e.joystick, e.axis}] = std::clamp(e.value, -1.0f, 1.0f);
      break;
  }
}

bool Held(const State& s, KeyCode k) { return ValidKey(k) && s.held[static_cast<size_t>(Index(k))]; }

// Returns the strongest deflection with its sign: of 0.5 and -0.8 it picks -0.8. joyNum 0 accepts
// all joysticks, other numbers count from 1, so joyNum 2 reads joystick 1 of the events.
float JoystickValue(const State& s, const InputAxis& a) {
  float best = 0.0f;
  for (const auto& [key, v] : s.joyAxes) {
    if (key.second != a.axis) continue;
    if (a.joyNum != 0 && key.first != a.joyNum - 1) continue;
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

// Cannot overshoot for a step of zero or more: with a step of 0.2, 0.5 goes to 0.7 towards 1, and
// 0.9 lands on exactly 1.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

// Runs once per Update, after the events are applied and mouseDelta is known, as it reads both.
void UpdateAxes(State& s, float dt) {
  for (size_t i = 0; i < s.axes.size(); ++i) {
    const InputAxis& a = s.axes[i];
    AxisRuntime& r = s.runtime[i];
    switch (a.type) {
      case InputAxisType::KeyOrMouseButton: {
        // Opposite keys held together cancel to 0, and the axis then falls back by gravity as if
        // nothing were pressed.
        const float target = ((Held(s, r.pos) || Held(s, r.altPos)) ? 1.0f : 0.0f) -
                             ((Held(s, r.neg) || Held(s, r.altNeg)) ? 1.0f : 0.0f);
        if (target != 0.0f) {
          // With snap, a reversal starts from zero: at 0.6 to the right, pressing only left drops
          // the value to 0 before this frame's step to the left.
          if (a.snap && r.value != 0.0f && (r.value > 0.0f) != (target > 0.0f)) r.value = 0.0f;
          // Sensitivity is units per second: at 3 and dt 0.1 the value goes from 0 to 0.3. The max
          // keeps a negative setting from pushing the value away from its target.
          r.value = MoveTowards(r.value, target, std::max(0.0f, a.sensitivity) * dt);
        } else {
          r.value = MoveTowards(r.value, 0.0f, std::max(0.0f, a.gravity) * dt);
        }
        r.raw = target;
        break;
      }
      case InputAxisType::MouseMovement: {
        // Axis 0 is horizontal motion, 1 vertical, and any other number the wheel. There is no
        // factor dt, because these are already amounts per frame.
        const float d = a.axis == 0 ? s.mouseDelta.x : a.axis == 1 ? s.mouseDelta.y : s.wheel.y;
        r.value = r.raw = d * a.sensitivity;
        break;
      }
      case InputAxisType::JoystickAxis: {
        float v = JoystickValue(s, a);
        // The dead zone is applied before sensitivity and shows in the raw value too. What lies
        // outside is not rescaled: with dead 0.19, 0.15 becomes 0 and 0.2 stays 0.2.
        if (std::fabs(v) < a.dead) v = 0.0f;
        r.value = r.raw = v * a.sensitivity;
        break;
      }
    }
  }
}

// The input snapshot opens every frame. Registered when this file is linked,
// that is as soon as anything reads the input.
[[maybe_unused]] const int g_input_hook = FrameHooks::Add(FramePhase::Input, [] {
  // Tap timing and axis smoothing both depend on these clock values.
  Input::Update(Time::frameCount(), Time::unscaledTimeAsDouble(), Time::unscaledDeltaTime());
});

}  // namespace

// ---------------------------------------------------------------- Input

void Input::Update(int frame, double time, float dt) {
  State& s = St();
  EnsureAxes(s);
  const Engine* engine = Engine::TryCurrent();
  // A different engine or a jump in the frame number means old presses can no longer be trusted to
  // match. After frame 7, frame 8 continues, while 7 or 9 starts from nothing held.
  if (engine != s.engine || frame != s.lastFrame + 1) DropHeldState(s);
  s.engine = engine;
  s.lastFrame = frame;

  // Last frame's per-frame facts end here.
  s.down.reset();
  s.up.reset();
  s.wheel = Vector2::zero;
  s.text.clear();
  s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                 [](const TouchState& t) {
                                   // Touches that finished last frame have now been readable for
                                   // one frame and go. Those with a parked end stay for the loop
                                   // below.
                                   return !t.endPending && (t.touch.phase == TouchPhase::Ended ||
                                                            t.touch.phase == TouchPhase::Canceled);
                                 }),
                  s.touches.end());
  for (TouchState& t : s.touches) {
    t.began = false;
    t.changed = false;
    // New base for the deltas of this frame's moves.
    t.frameStart = t.touch.position;
    t.touch.deltaPosition = Vector2::zero;
  }
  // Taps that ended in the frame they began end now.
  for (TouchState& t : s.touches) {
    if (!t.endPending) continue;
    // EndTouch ignores a touch whose end is pending and parks the end of one that began this
    // frame, so both flags must be cleared before the call; the loop above cleared began.
    t.endPending = false;
    InputEvent e = TouchEvent(t.pendingPhase == TouchPhase::Canceled ? InputEvent::Type::TouchCancel
                                                                     : InputEvent::Type::TouchEnd,
                              t.touch.fingerId, t.pendingPosition);
    // Records the tap with this frame's time, before new events arrive, so a touch that begins in
    // this same frame can already count as the second tap.
    EndTouch(s, e, time, t.pendingPhase);
  }

  std::vector<InputEvent> events;
  // Source events come first and queued ones after, so a queued event has the last word on the
  // same key. All are applied with the one time of this frame.
  if (s.source) s.source->Poll(frame, time, events);
  events.insert(events.end(), std::make_move_iterator(s.queued.begin()), std::make_move_iterator(s.queued.end()));
  s.queued.clear();
  for (const InputEvent& e : events) Apply(s, e, time);

  for (TouchState& t : s.touches) {
    // A finger that neither began, moved nor ended becomes Stationary. This also takes a resting
    // finger out of Began in its second frame.
    if (!t.began && !t.changed && t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled) {
      t.touch.phase = TouchPhase::Stationary;
      t.touch.deltaPosition = Vector2::zero;
    }
  }

  // The first finger acts as the left mouse button.
  if (s.simulateMouse) {
    TouchState* primary = s.primaryFinger >= 0 ? FindTouch(s, s.primaryFinger) : nullptr;
    if (primary != nullptr) {
      // Overrides whatever position the mouse events of this frame set.
      s.mouse = primary->touch.position;
      const TouchPhase p = primary->touch.phase;
      // simulatedDown remembers that the press came from the finger, so one touch presses once and
      // only such a press is released here.
      if (p == TouchPhase::Began && !s.simulatedDown) {
        Press(s, KeyCode::Mouse0);
        s.simulatedDown = true;
      } else if ((p == TouchPhase::Ended || p == TouchPhase::Canceled) && s.simulatedDown) {
        Release(s, KeyCode::Mouse0);
        s.simulatedDown = false;
      }
    } else if (s.simulatedDown) {
      // Reached when the finger left without its end being seen here, for instance while the
      // simulation was switched off. Otherwise the button would stay held.
      Release(s, KeyCode::Mouse0);
      s.simulatedDown = false;
    }
  }
  // An ended touch is still listed in the frame it ends, so the primary finger is normally
  // forgotten one Update later.
  if (s.primaryFinger >= 0 && FindTouch(s, s.primaryFinger) == nullptr) s.primaryFinger = -1;

  // Taken after the touch simulation, so a finger's movement drives the mouse axes as well.
  s.mouseDelta = s.mouse - s.frameMouse;
  s.frameMouse = s.mouse;
  UpdateAxes(s, dt);
}

int Input::touchCount() { return static_cast<int>(St().touches.size()); }

// The index is a place in this frame's list, not a finger id, and may point to a different finger
// next frame. Out of range logs an error and returns a default Touch.
Touch Input::GetTouch(int index) {
  const State& s = St();
  if (index < 0 || index >= static_cast<int>(s.touches.size())) {
    Debug::LogError("Input.GetTouch: index " + std::to_string(index) + " out of bounds (" +
                    std::to_string(s.touches.size()) + " touches).");
    return Touch();
  }
  return s.touches[static_cast<size_t>(index)].touch;
}

std::vector<Touch> Input::touches() {
  std::vector<Touch> out;
  for (const auto& t : St().touches) out.push_back(t.touch);
  return out;
}

bool Input::touchSupported() { return St().touchSupported; }
void Input::SetTouchSupported(bool value) { St().touchSupported = value; }
bool Input::multiTouchEnabled() { return St().multiTouch; }
// Affects touches that begin later; those already listed go on.
void Input::SetMultiTouchEnabled(bool value) { St().multiTouch = value; }
bool Input::simulateMouseWithTouches() { return St().simulateMouse; }
void Input::SetSimulateMouseWithTouches(bool value) { St().simulateMouse = value; }

namespace {
bool CheckButton(int button) {
  if (button >= 0 && button < kMouseButtons) return true;
  Debug::LogError("Input: invalid mouse button index " + std::to_string(button) + ".");
  return false;
}
}  // namespace

// CheckButton must come first: it stops a bad number before it is turned into a bit index.
bool Input::GetMouseButton(int b) { return CheckButton(b) && St().held[static_cast<size_t>(Index(MouseKey(b)))]; }
bool Input::GetMouseButtonDown(int b) { return CheckButton(b) && St().down[static_cast<size_t>(Index(MouseKey(b)))]; }
bool Input::GetMouseButtonUp(int b) { return CheckButton(b) && St().up[static_cast<size_t>(Index(MouseKey(b)))]; }
Vector3 Input::mousePosition() { return Vector3(St().mouse.x, St().mouse.y, 0.0f); }
Vector2 Input::mouseScrollDelta() { return St().wheel; }
bool Input::mousePresent() { return true; }

bool Input::GetKey(KeyCode key) { return ValidKey(key) && St().held[static_cast<size_t>(Index(key))]; }
bool Input::GetKeyDown(KeyCode key) { return ValidKey(key) && St().down[static_cast<size_t>(Index(key))]; }
bool Input::GetKeyUp(KeyCode key) { return ValidKey(key) && St().up[static_cast<size_t>(Index(key))]; }

namespace {
// Logs on every call with an unknown name, unlike Entries, which reports a name once.
KeyCode NamedOrLog(std::string_view name) {
  KeyCode k = KeyCodeFromName(name);
  if (k == KeyCode::None) Debug::LogError("Input Key named: " + std::string(name) + " is unknown");
  return k;
}
}  // namespace

bool Input::GetKey(std::string_view name) { return GetKey(NamedOrLog(name)); }
bool Input::GetKeyDown(std::string_view name) { return GetKeyDown(NamedOrLog(name)); }
bool Input::GetKeyUp(std::string_view name) { return GetKeyUp(NamedOrLog(name)); }
// Mouse and joystick buttons share the key sets, so they count as keys here.
bool Input::anyKey() { return St().held.any(); }
bool Input::anyKeyDown() { return St().down.any(); }
std::string Input::inputString() { return St().text; }

namespace {

// Indices of the entries with that name; logs an unknown name once.
std::vector<size_t> Entries(std::string_view name, const char* what) {
  State& s = St();
  EnsureAxes(s);
  std::vector<size_t> out;
  for (size_t i = 0; i < s.axes.size(); ++i)
    if (s.axes[i].name == name) out.push_back(i);
  // insert reports true only the first time. The set is shared by axes and buttons, so a name
  // logged as one is not logged again as the other until SetAxes clears it.
  if (out.empty() && s.reportedUnknown.insert(std::string(name)).second)
    Debug::LogError(std::string(what) + " " + std::string(name) + " is not setup.");
  return out;
}

// Several entries may share a name, and the one with the largest magnitude wins. If the keys of
// "Vertical" give 1 and its joystick entry gives 0.5 before inversion, the candidates are 1 and
// -0.5 and the result is 1.
float AxisValue(std::string_view name, bool raw) {
  State& s = St();
  float best = 0.0f;
  for (size_t i : Entries(name, "Input Axis")) {
    const InputAxis& a = s.axes[i];
    float v = raw ? s.runtime[i].raw : s.runtime[i].value;
    // Only the smoothed key value needs this: joystick values had their dead zone applied in
    // UpdateAxes, and raw key values are just -1, 0 or 1.
    if (!raw && a.type == InputAxisType::KeyOrMouseButton && std::fabs(v) < a.dead) v = 0.0f;
    if (a.invert) v = -v;
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  return best;
}

// Looks at the positive buttons only, so with the default axes "Horizontal" answers to right and d
// but not to left and a.
template <typename F>
bool AnyButton(std::string_view name, F&& test) {
  State& s = St();
  for (size_t i : Entries(name, "Input Button")) {
    const AxisRuntime& r = s.runtime[i];
    if (test(r.pos) || test(r.altPos)) return true;
  }
  return false;
}

}  // namespace

float Input::GetAxis(std::string_view name) { return AxisValue(name, false); }
float Input::GetAxisRaw(std::string_view name) { return AxisValue(name, true); }
bool Input::GetButton(std::string_view name) {
  return AnyButton(name, [](KeyCode k) { return GetKey(k); });
}
bool Input::GetButtonDown(std::string_view name) {
  return AnyButton(name, [](KeyCode k) { return GetKeyDown(k); });
}
bool Input::GetButtonUp(std::string_view name) {
  return AnyButton(name, [](KeyCode k) { return GetKeyUp(k); });
}

// Lists some names more than once to combine devices, or to hold more buttons than the two
// positive ones an entry has room for; the queries merge entries of the same name.
std::vector<InputAxis> Input::DefaultAxes() {
  std::vector<InputAxis> a;
  auto keys = [&a](std::string name, std::string neg, std::string pos, std::string altNeg, std::string altPos,
                   float gravity, float sensitivity, bool snap) {
    InputAxis x;
    x.name = std::move(name);
    x.negativeButton = std::move(neg);
    x.positiveButton = std::move(pos);
    x.altNegativeButton = std::move(altNeg);
    x.altPositiveButton = std::move(altPos);
    x.gravity = gravity;
    x.dead = 0.001f;
    x.sensitivity = sensitivity;
    x.snap = snap;
    a.push_back(x);
  };
  auto mouse = [&a](std::string name, int axis) {
    InputAxis x;
    x.name = std::move(name);
    x.type = InputAxisType::MouseMovement;
    x.axis = axis;
    x.sensitivity = 0.1f;
    a.push_back(x);
  };
  auto joy = [&a](std::string name, int axis, bool invert) {
    InputAxis x;
    x.name = std::move(name);
    x.type = InputAxisType::JoystickAxis;
    x.axis = axis;
    x.dead = 0.19f;
    x.sensitivity = 1.0f;
    x.invert = invert;
    a.push_back(x);
  };
  // At 3 units per second a held key reaches full value in a third of a second.
  keys("Horizontal", "left", "right", "a", "d", 3.0f, 3.0f, true);
  keys("Vertical", "down", "up", "s", "w", 3.0f, 3.0f, true);
  // At 1000 units per second the value reaches 1 in a single frame of a millisecond or longer, so
  // the axis acts like a switch.
  keys("Fire1", "", "left ctrl", "", "mouse 0", 1000.0f, 1000.0f, false);
  keys("Fire2", "", "left alt", "", "mouse 1", 1000.0f, 1000.0f, false);
  keys("Fire3", "", "left shift", "", "mouse 2", 1000.0f, 1000.0f, false);
  keys("Jump", "", "space", "", "", 1000.0f, 1000.0f, false);
  mouse("Mouse X", 0);
  mouse("Mouse Y", 1);
  // Axis 2 takes the wheel branch in UpdateAxes.
  mouse("Mouse ScrollWheel", 2);
  joy("Horizontal", 0, false);
  // Inverted, so a positive device value reads as negative.
  joy("Vertical", 1, true);
  keys("Fire1", "", "joystick button 0", "", "", 1000.0f, 1000.0f, false);
  keys("Fire2", "", "joystick button 1", "", "", 1000.0f, 1000.0f, false);
  keys("Fire3", "", "joystick button 2", "", "", 1000.0f, 1000.0f, false);
  keys("Jump", "", "joystick button 3", "", "", 1000.0f, 1000.0f, false);
  // Two entries together give Submit its four buttons.
  keys("Submit", "", "return", "", "joystick button 0", 1000.0f, 1000.0f, false);
  keys("Submit", "", "enter", "", "space", 1000.0f, 1000.0f, false);
  keys("Cancel", "", "escape", "", "joystick button 1", 1000.0f, 1000.0f, false);
  return a;
}

void Input::SetAxes(std::vector<InputAxis> axes) {
  State& s = St();
  s.axes = std::move(axes);
  // A name missing from the old setup may deserve a new report under this one.
  s.reportedUnknown.clear();
  RebuildRuntime(s);
}

// The reference shows the live list, so its contents change with the next SetAxes or
// ResetForTests.
const std::vector<InputAxis>& Input::axes() {
  EnsureAxes(St());
  return St().axes;
}

// Releases everything without up edges, and edges already set this frame stay readable. Since held
// is cleared, a further KeyDown event for a key still pressed counts as a new press.
void Input::ResetInputAxes() {
  State& s = St();
  s.held.reset();
  s.simulatedDown = false;
  for (auto& r : s.runtime) r.value = r.raw = 0.0f;
}

std::vector<std::string> Input::GetJoystickNames() { return St().joysticks; }

// Null is allowed and leaves queued events as the only input.
void Input::SetSource(std::shared_ptr<IInputSource> source) { St().source = std::move(source); }
std::shared_ptr<IInputSource> Input::source() { return St().source; }
// The event takes effect in the next Update, not at once.
void Input::QueueEvent(InputEvent event) { St().queued.push_back(std::move(event)); }

void Input::ResetForTests() {
  State& s = St();
  // Assigns into the existing object, so the state keeps its address while source, queue, settings
  // and held keys all return to their defaults. The cursor values live outside State and are reset
  // separately below.
  s = State();
  s.axes = DefaultAxes();
  RebuildRuntime(s);
  g_cursor_visible = true;
  g_cursor_lock = CursorLockMode::None;
}

// ---------------------------------------------------------------- Cursor

bool Cursor::visible() { return g_cursor_visible; }
void Cursor::SetVisible(bool value) { g_cursor_visible = value; }
CursorLockMode Cursor::lockState() { return g_cursor_lock; }
void Cursor::SetLockState(CursorLockMode mode) { g_cursor_lock = mode; }

}  // namespace ostrel
