#pragma once
// Real input: SDL events turned into the engine's raw input events, handed
// to the input snapshot once per frame as the scripted source would hand them.
// Positions become the engine's screen pixels (origin at the bottom-left);
// touch fingers become touches with stable small ids.

#include <map>
#include <mutex>
#include <vector>

#include "platform/engine/world/input.h"

union SDL_Event;

namespace ostrel::render {

// The engine's code for an SDL key; KeyCode::None for keys it has no name for.
KeyCode KeyCodeFromSdl(int sdlKeycode);

class SdlInputSource : public IInputSource {
 public:
  SdlInputSource() = default;
  ~SdlInputSource() override;
  SdlInputSource(const SdlInputSource&) = delete;
  SdlInputSource& operator=(const SdlInputSource&) = delete;

  // Height of the window in pixels (to flip y) and its size for touches.
  void SetWindowSize(int width, int height);
  // Converts one SDL event; events that are not input are ignored.
  void Push(const SDL_Event& event);
  void Poll(int frame, double time, std::vector<InputEvent>& out) override;
  size_t pending() const;

 private:
  int FingerId(long long sdlFinger, bool allocate);
  Vector2 ToScreen(float x, float y) const;

  mutable std::mutex mutex_;
  std::vector<InputEvent> queue_;
  std::map<long long, int> fingers_;
  int width_ = 1;
  int height_ = 1;
  Vector2 mouse_;
  bool has_mouse_ = false;
  std::map<int, std::pair<int, void*>> joysticks_;  // instance id -> (engine index, SDL joystick)
  int next_joystick_ = 0;
};

}  // namespace ostrel::render
