#pragma once
// What the session reads of the scene loader and the game controller, which
// are built later in this library: they fill these hooks when they start and
// clear them when they go. Without a hook the session takes the neutral
// answer (title screen, no adventure, no setup, no round ending, no camera,
// nothing captured).

#include <functional>

#include "scenario/scene_id.h"
#include "scenario/services.h"

namespace MOSK::VARN {

class AdventureModel;
class CampaignModel;
struct SerializedAdventure;
struct SerializedGame;

struct SessionLinks {
  // LevelLoader's current scene.
  std::function<Scene()> currentScene;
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
  // The scene loader's moves out of the game scene.
  std::function<void(AdventureModel*)> gameToRestScene;
  std::function<void(CampaignModel*, bool)> gameToTitlescreenGameOver;

  static SessionLinks& Current();

  Scene CurrentScene() const { return currentScene ? currentScene() : Scene::Titlescreen; }
  int CurrentAdventureId() const { return currentAdventureId ? currentAdventureId() : -1; }
  bool IsAdventureInSetup() const { return isAdventureInSetup && isAdventureInSetup(); }
  bool IsEndingRound() const { return isEndingRound && isEndingRound(); }
  ICameraController* CurrentCamera() const { return currentCamera ? currentCamera() : nullptr; }
};

}  // namespace MOSK::VARN
