/*
 * Turns SDL events into engine input events and holds them in a queue until the next Poll takes
 * them. Push does the translation: it drops what the engine has no use for, flips y to a
 * bottom-left origin, and replaces SDL's finger and joystick ids with small numbers of its own.
 * One mutex guards the queue and the state behind it, so events may be pushed and polled from
 * different threads. SetWindowSize must come before pointer or touch events, because the size
 * starts at 1 x 1 and positions are computed from it.
 */
#include "platform/render/sdl_input.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace ostrel::render {

// Codes 65 to 90 are left out of the direct range because SDL reports letter keys in lower case:
// the A key arrives as 97 and passes through as 97.
KeyCode KeyCodeFromSdl(int k) {
  // Printable ASCII keys share their codes (letters come lower case from SDL).
  if ((k >= 32 && k <= 64) || (k >= 91 && k <= 126)) return static_cast<KeyCode>(k);
  // These need a table: SDL builds the codes of keys without a character from the scancode with a
  // high bit set, far outside the ASCII range.
  switch (k) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_CLEAR: return KeyCode::Clear;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_PAUSE: return KeyCode::Pause;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_1: return KeyCode::Keypad1;
    case SDLK_KP_2: return KeyCode::Keypad2;
    case SDLK_KP_3: return KeyCode::Keypad3;
    case SDLK_KP_4: return KeyCode::Keypad4;
    case SDLK_KP_5: return KeyCode::Keypad5;
    case SDLK_KP_6: return KeyCode::Keypad6;
    case SDLK_KP_7: return KeyCode::Keypad7;
    case SDLK_KP_8: return KeyCode::Keypad8;
    case SDLK_KP_9: return KeyCode::Keypad9;
    case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_KP_EQUALS: return KeyCode::KeypadEquals;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_F1: return KeyCode::F1;
    case SDLK_F2: return KeyCode::F2;
    case SDLK_F3: return KeyCode::F3;
    case SDLK_F4: return KeyCode::F4;
    case SDLK_F5: return KeyCode::F5;
    case SDLK_F6: return KeyCode::F6;
    case SDLK_F7: return KeyCode::F7;
    case SDLK_F8: return KeyCode::F8;
    case SDLK_F9: return KeyCode::F9;
    case SDLK_F10: return KeyCode::F10;
    case SDLK_F11: return KeyCode::F11;
    case SDLK_F12: return KeyCode::F12;
    case SDLK_F13: return KeyCode::F13;
    case SDLK_F14: return KeyCode::F14;
    case SDLK_F15: return KeyCode::F15;
    case SDLK_NUMLOCKCLEAR: return KeyCode::Numlock;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    case SDLK_SCROLLLOCK: return KeyCode::ScrollLock;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_LGUI: return KeyCode::LeftWindows;
    case SDLK_RGUI: return KeyCode::RightWindows;
    case SDLK_MODE: return KeyCode::AltGr;
    case SDLK_HELP: return KeyCode::Help;
    case SDLK_PRINTSCREEN: return KeyCode::Print;
    case SDLK_SYSREQ: return KeyCode::SysReq;
    case SDLK_MENU: return KeyCode::Menu;
    case SDLK_APPLICATION: return KeyCode::Menu;
    // Push discards keys that end here, which includes characters beyond ASCII on national
    // layouts.
    default: return KeyCode::None;
  }
}

void SdlInputSource::SetWindowSize(int width, int height) {
  std::lock_guard lock(mutex_);
  // A size of zero or less becomes 1, so touch positions keep a positive scale.
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
}

// Takes no lock: Push calls it with the mutex already held, and std::mutex cannot be locked twice
// by one thread. With a height of 240, y = 40 from the top becomes 200 from the bottom.
Vector2 SdlInputSource::ToScreen(float x, float y) const {
  return {x, static_cast<float>(height_) - y};
}

// Looks up a finger's touch id, giving out a new one only when allocate is set; otherwise an
// unknown finger yields -1. The caller must hold the mutex.
int SdlInputSource::FingerId(long long sdlFinger, bool allocate) {
  if (auto it = fingers_.find(sdlFinger); it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // The smallest id not in use, as touch screens number fingers.
  auto inUse = [this](int candidate) {
    for (const auto& [finger, id] : fingers_)
      if (id == candidate) return true;
    return false;
  };
  // Ids freed by lifted fingers are used again: with fingers on 0 and 1, lifting the first lets
  // the next finger take 0 while the other keeps 1.
  int id = 0;
  while (inUse(id)) ++id;
  fingers_[sdlFinger] = id;
  return id;
}

// SDL counts left, middle, right as 1, 2, 3 while the engine has right before middle, so
// subtracting one would swap those two. Unknown buttons give -1, and Push drops them.
static int MouseButton(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

void SdlInputSource::Push(const SDL_Event& e) {
  // Held for the whole conversion, as the pointer, finger and joystick state must change together
  // with the queue.
  std::lock_guard lock(mutex_);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat != 0) return;  // a held key is down until released
      // Uses the key's meaning in the current layout, not its physical place on the keyboard.
      const KeyCode key = KeyCodeFromSdl(e.key.keysym.sym);
      if (key == KeyCode::None) return;
      queue_.push_back(e.type == SDL_KEYDOWN ? InputEvent::KeyDownEvent(key) : InputEvent::KeyUpEvent(key));
      return;
    }
    case SDL_TEXTINPUT:
      // Typed text travels apart from key presses, so one keystroke can queue both a key event and
      // a text event.
      queue_.push_back(InputEvent::TextTyped(e.text.text));
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // the touch events carry it
      mouse_ = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      has_mouse_ = true;
      queue_.push_back(InputEvent::MouseMoveTo(mouse_));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL also makes mouse clicks out of touches; taking them as well would report one tap
      // twice.
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      const int b = MouseButton(e.button.button);
      if (b < 0) return;
      const Vector2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // A press where the pointer is not yet known moves it there first.
      if (!has_mouse_ || p != mouse_) queue_.push_back(InputEvent::MouseMoveTo(p));
      has_mouse_ = true;
      // Remembered so that the release at the same spot adds no second move. Exact comparison
      // works because both positions come from whole pixels by the same conversion.
      mouse_ = p;
      queue_.push_back(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown(b, p) : InputEvent::MouseUp(b, p));
      return;
    }
    case SDL_MOUSEWHEEL: {
      // SDL marks wheels with reversed scrolling as flipped; negating both axes brings them back
      // to the usual direction.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      queue_.push_back(InputEvent::Wheel(Vector2(e.wheel.preciseX * flip, e.wheel.preciseY * flip)));
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window. On 320 x 240, (0.5, 0.25) is 160
      // across and 60 down, which becomes (160, 180).
      const Vector2 p = ToScreen(e.tfinger.x * width_, e.tfinger.y * height_);
      // Only a finger going down gets an id, so a move or lift whose start was not seen is
      // ignored.
      const int id = FingerId(static_cast<long long>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
      if (id < 0) return;
      if (e.type == SDL_FINGERDOWN) {
        queue_.push_back(InputEvent::TouchBeginAt(id, p));
      } else if (e.type == SDL_FINGERMOTION) {
        queue_.push_back(InputEvent::TouchMoveTo(id, p));
      } else {
        queue_.push_back(InputEvent::TouchEndAt(id, p));
        // The id becomes free only after the end event has been queued with it.
        fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
      }
      return;
    }
    case SDL_JOYDEVICEADDED: {
      // Joysticks send their buttons and axes only once opened. Events name
      // them by instance id; the engine numbers them in the order they came.
      SDL_Joystick* stick = SDL_JoystickOpen(e.jdevice.which);
      if (stick == nullptr) return;
      // Numbers are not reused: a joystick unplugged and plugged in again comes back under a new
      // index.
      const int index = next_joystick_++;
      // The added event carries a device index, but later events carry the instance id, so that is
      // the key to store under.
      joysticks_[SDL_JoystickInstanceID(stick)] = {index, stick};
      // SDL may have no name for a device and return null, which is passed on as an empty string.
      const char* name = SDL_JoystickName(stick);
      queue_.push_back(InputEvent::JoystickAdded(index, name != nullptr ? name : ""));
      return;
    }
    case SDL_JOYDEVICEREMOVED: {
      auto it = joysticks_.find(e.jdevice.which);
      if (it == joysticks_.end()) return;
      // The removal is queued and the handle closed before the erase, since both are read through
      // the iterator.
      queue_.push_back(InputEvent::JoystickRemoved(it->second.first));
      SDL_JoystickClose(static_cast<SDL_Joystick*>(it->second.second));
      joysticks_.erase(it);
      return;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      auto it = joysticks_.find(e.jbutton.which);
      if (it == joysticks_.end()) return;
      queue_.push_back(InputEvent::JoystickButton(it->second.first, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN));
      return;
    }
    case SDL_JOYAXISMOTION: {
      auto it = joysticks_.find(e.jaxis.which);
      if (it == joysticks_.end()) return;
      // Axis values run from -32768 to 32767, so the lowest would come out just below -1 without
      // the clamp.
      queue_.push_back(InputEvent::JoystickAxisValue(it->second.first, e.jaxis.axis,
                                                     std::max(-1.0f, e.jaxis.value / 32767.0f)));
      return;
    }
    default:
      return;
  }
}

// Appends in arrival order and keeps what out already holds. Frame and time are not needed,
// because everything waiting belongs to the current frame.
void SdlInputSource::Poll(int, double, std::vector<InputEvent>& out) {
  std::lock_guard lock(mutex_);
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

// Closes the joysticks still connected; unplugged ones were closed on removal. SDL's joystick
// subsystem must still be running, and no other thread may be using the source.
SdlInputSource::~SdlInputSource() {
  for (auto& [id, entry] : joysticks_) SDL_JoystickClose(static_cast<SDL_Joystick*>(entry.second));
}

// The count is a snapshot: another thread may push or poll as soon as the lock is released.
size_t SdlInputSource::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace ostrel::render
