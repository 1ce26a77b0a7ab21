#pragma once
// What the session reads of the game controller and the adventure capture:
// they fill these hooks when they start and clear them when they go. Without
// a hook the session takes the neutral answer (no adventure, no setup, no
// round ending, no camera, nothing captured). The scene loader's current
// scene and moves are read from LevelLoader directly.

#include <functional>

#include "scenario/scene_id.h"
#include "scenario/services.h"

namespace MOSK::VARN {

class AdventureModel;
class CampaignModel;
struct SerializedAdventure;
struct SerializedGame;

struct SessionLinks {
  // Id of the model of GameController's current adventure; -1 for none.
  std::function<int()> currentAdventureId;
  // The current adventure runs its setup.
  std::function<bool()> isAdventureInSetup;
  // GameController is ending a round.
  std::function<bool()> isEndingRound;
  // GameController.CurrentCamera.
  std::function<ICameraController*()> currentCamera;
  // The adventure's capture into its kept record, and its restore.
  std::function<void(SerializedAdventure&)> captureAdventure;
  std::function<void(const SerializedGame&)> restoreAdventure;

  static SessionLinks& Current();

  int CurrentAdventureId() const { return currentAdventureId ? currentAdventureId() : -1; }
  bool IsAdventureInSetup() const { return isAdventureInSetup && isAdventureInSetup(); }
  bool IsEndingRound() const { return isEndingRound && isEndingRound(); }
  ICameraController* CurrentCamera() const { return currentCamera ? currentCamera() : nullptr; }
};

}  // namespace MOSK::VARN
