#pragma once
// The adventure capture's hooks into the session's serializer: the capture
// fills them when the game controller starts and clears them when it goes.
// Without a hook nothing is captured or restored. The session reads the
// current scene, the moves and the game controller's state directly.

#include <functional>

namespace MOSK::VARN {

struct SerializedAdventure;
struct SerializedGame;

struct SessionLinks {
  // The adventure's capture into its kept record, and its restore.
  std::function<void(SerializedAdventure&)> captureAdventure;
  std::function<void(const SerializedGame&)> restoreAdventure;

  static SessionLinks& Current();
};

}  // namespace MOSK::VARN
