/*
 * Feeds hand-built SDL events to an SdlInputSource and checks the InputEvents that Poll returns.
 * The small builders make mouse, key and finger events, and ExpectSame compares the results field
 * by field. The first test runs the same gestures through a ScriptedInputSource and expects equal
 * output in each frame. Events are pushed before the Poll of their frame, and the window size is
 * set first because positions depend on it.
 */
#include "platform/render/sdl_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <tuple>

namespace ostrel::render {
namespace {

// Flattens an event into a tuple so that one EXPECT_EQ compares all these fields. The comparison
// is exact, for coordinates too.
auto Fields(const InputEvent& e) {
  return std::make_tuple(static_cast<int>(e.type), static_cast<int>(e.key), e.button, e.position.x, e.position.y,
                         e.delta.x, e.delta.y, e.fingerId, e.text);
}

void ExpectSame(const std::vector<InputEvent>& got, const std::vector<InputEvent>& want) {
  // A fatal assertion leaves only this function, which is enough to keep the loop from indexing
  // past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Fields(got[i]), Fields(want[i])) << "event " << i;
}

// SDL_Event is a union, so only the member that belongs to the type is filled. For motion the
// button argument is ignored.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, unlike the pixels of mouse
// events.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// What the device gives, frame by frame, against what the scripted source
// gives for the same gesture.
TEST(SdlInputSourceTest, GesturesArriveAsTheScriptedSourceGivesThem) {
  SdlInputSource sdl;
  sdl.SetWindowSize(320, 240);
  ScriptedInputSource scripted;
  // SDL counts y from the top, the engine from the bottom: 240 - 40 = 200. The finger below lands
  // at 0.1 * 320 = 32 and 240 - 24 = 216.
  scripted.Click(1, 2, 0, Vector2(260, 200));   // y flipped: 40 from the top
  scripted.Tap(3, 4, 0, Vector2(32, 216));      // finger at 10 %, 10 %
  scripted.KeyPress(5, 6, KeyCode::A);
  scripted.Type(5, "é");

  const std::vector<std::vector<SDL_Event>> frames = {
      {Mouse(SDL_MOUSEBUTTONDOWN, 260, 40)},
      {Mouse(SDL_MOUSEBUTTONUP, 260, 40)},
      {Finger(SDL_FINGERDOWN, 77, 0.1f, 0.1f)},
      {Finger(SDL_FINGERUP, 77, 0.1f, 0.1f)},
      {Key(SDL_KEYDOWN, SDLK_a), [] {
         SDL_Event e{};
         e.type = SDL_TEXTINPUT;
         std::snprintf(e.text.text, sizeof(e.text.text), "%s", "é");
         return e;
       }()},
      {Key(SDL_KEYDOWN, SDLK_a, 1), Key(SDL_KEYUP, SDLK_a)},  // the repeat is not a new press
  };
  // Frame numbers start at 1 as in the script, hence frames[f - 1].
  for (int f = 1; f <= static_cast<int>(frames.size()); ++f) {
    for (const SDL_Event& e : frames[f - 1]) sdl.Push(e);
    std::vector<InputEvent> got, want;
    sdl.Poll(f, 0.0, got);
    scripted.Poll(f, 0.0, want);
    SCOPED_TRACE("frame " + std::to_string(f));
    ExpectSame(got, want);
  }
}

TEST(SdlInputSourceTest, KeysMapToTheEnginesCodes) {
  struct Case {
    SDL_Keycode sdl;
    KeyCode engine;
  } cases[] = {
      {SDLK_a, KeyCode::A},           {SDLK_z, KeyCode::Z},          {SDLK_0, KeyCode::Alpha0},
      {SDLK_SPACE, KeyCode::Space},   {SDLK_ESCAPE, KeyCode::Escape}, {SDLK_RETURN, KeyCode::Return},
      {SDLK_BACKSPACE, KeyCode::Backspace}, {SDLK_DELETE, KeyCode::Delete}, {SDLK_LEFT, KeyCode::LeftArrow},
      {SDLK_F12, KeyCode::F12},       {SDLK_KP_ENTER, KeyCode::KeypadEnter}, {SDLK_KP_7, KeyCode::Keypad7},
      {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_RALT, KeyCode::RightAlt}, {SDLK_BACKQUOTE, KeyCode::BackQuote},
      {SDLK_PAGEDOWN, KeyCode::PageDown}, {SDLK_AUDIONEXT, KeyCode::None},
  };
  // A key without an engine code, such as SDLK_AUDIONEXT, must give None.
  for (const Case& c : cases) EXPECT_EQ(KeyCodeFromSdl(c.sdl), c.engine) << SDL_GetKeyName(c.sdl);
}

// Finger 500 takes id 0 and 600 takes id 1; lifting 500 frees 0, which 700 then gets.
TEST(SdlInputSourceTest, FingersTakeTheSmallestFreeIdAndWheelAndMotionArrive) {
  SdlInputSource sdl;
  sdl.SetWindowSize(100, 100);
  sdl.Push(Finger(SDL_FINGERDOWN, 500, 0.5f, 0.5f));
  sdl.Push(Finger(SDL_FINGERDOWN, 600, 0.2f, 0.2f));
  sdl.Push(Finger(SDL_FINGERUP, 500, 0.5f, 0.5f));
  sdl.Push(Finger(SDL_FINGERDOWN, 700, 0.9f, 0.9f));
  sdl.Push(Finger(SDL_FINGERMOTION, 999, 0.9f, 0.9f));  // never went down: ignored
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 2.0f;
  sdl.Push(wheel);
  sdl.Push(Mouse(SDL_MOUSEMOTION, 10, 90));
  std::vector<InputEvent> got;
  sdl.Poll(1, 0.0, got);
  ExpectSame(got, {InputEvent::TouchBeginAt(0, Vector2(50, 50)), InputEvent::TouchBeginAt(1, Vector2(20, 80)),
                   InputEvent::TouchEndAt(0, Vector2(50, 50)), InputEvent::TouchBeginAt(0, Vector2(90, 10)),
                   InputEvent::Wheel(Vector2(0, 2)), InputEvent::MouseMoveTo(Vector2(10, 10))});
  EXPECT_EQ(sdl.pending(), 0u);
}

}  // namespace
}  // namespace ostrel::render
