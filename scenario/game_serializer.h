#pragma once
// The holder that binds one save-game record to the serializers of its
// variable parts: the adventure and the global graph variables.

#include <functional>
#include <memory>
#include <vector>

#include "scenario/save_records.h"
#include "scenario/scene_capture.h"

namespace MOSK::VARN {

// The adventure's capture: the scene registry and the kept record, updated by
// every save of one adventure run.
class AdventureSerializer {
 public:
  MOSK::Common::SceneSerializer Scene;

  // Scene data, then the adventure's own capture; the kept record.
  const SerializedAdventure& Save();
  // Restores the adventure from the game's record, then keeps that record.
  void Load(const SerializedGame* serializedGame);
  const SerializedAdventure& serializedAdventure() const { return _serializedAdventure; }

 protected:
  SerializedAdventure _serializedAdventure;
};

class GameSerializer {
 public:
  AdventureSerializer Adventure;
  MOSK::Common::GlobalVariablesSerializer Globals;
  std::shared_ptr<VARN::SerializedGame> SerializedGame;

  // The adventure's scene registry in the game scene, else null.
  MOSK::Common::SceneSerializer* GetCurrentSceneSerializer();

  // Time stamp, globals, owned products and, in the game scene, the
  // adventure and its id; then the scene. The bound record.
  VARN::SerializedGame* Save(Scene currentScene);
  // Globals, binding, and in the game scene the adventure.
  void Load(std::shared_ptr<VARN::SerializedGame> serializedGame, Scene sceneToLoad);
};

}  // namespace MOSK::VARN
