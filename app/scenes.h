#pragma once
// Scenes the application can load, and the small scenery of the scenes that
// the front end has not filled yet.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "map/services.h"
#include "scenario/services.h"

namespace ostrel {
class Sprite;
}

namespace varn {

// The first scene; it holds the long-lived objects.
inline constexpr const char* kStartScene = "Start";

// Object templates the scenes are built from (resource paths under data/).
inline constexpr const char* kBoardBackgroundTemplate = "scenes/BoardBackground";
inline constexpr const char* kCircleTokenPoolTemplate = "Prefabs/Tokens/PoolTokens3D_Circle";
inline constexpr const char* kHexagonTokenPoolTemplate = "Prefabs/Tokens/PoolTokens3D_Hexagon";
// "scenes/" + the battleboard scene's name.
std::string BattleboardTemplatePath(const std::string& sceneName);

// Registers every scene by name (an already registered one is kept, so a
// later subsystem can register its own first) and the components the scene
// templates name; installs the SDK interface's services and the input map of
// its navigation. Safe to call again.
void RegisterScenes();
// The names RegisterScenes registers, "Start" first.
const std::vector<std::string>& SceneNames();

// The map's save-game services: the save-games folder (for the build dump)
// and the restore of a board node's graph from its saved record. Installed
// by the start scene for the whole run.
class SaveGameMapServices : public MOSK::VARN::IMapSaves {
 public:
  std::string GetSaveGamesDir() const override;
  // A record that does not read is logged and the node keeps its graph as built.
  void RestoreFsm(MOSK::VARN::GameNode* node, const std::string& savedFsmJson) override;
  static SaveGameMapServices& Instance();
};

// The campaign-map room of "MapRoom": the map and its camera rig, switched
// on and off by the scene moves. It serves the scene loader while it lives.
class MapRoomScenery : public ostrel::Behaviour, public MOSK::VARN::IMapRoomVisuals {
 public:
  ostrel::Ref<ostrel::GameObject> MapParentObject;
  ostrel::Ref<ostrel::GameObject> MapCameraParentObject;
  ostrel::Ref<ostrel::GameObject> CameraEffects;
  ostrel::Ref<ostrel::GameObject> Blur;

  void Awake() override;
  void OnDestroy() override;

  ostrel::GameObject* MapParent() override { return MapParentObject.get(); }
  ostrel::GameObject* MapCameraParent() override { return MapCameraParentObject.get(); }
  void SetCameraEffectsEnabled(bool enabled) override;
  void PlayMipMapAnimation(const std::string& clip) override { lastMipMapClip = clip; }
  void LoadPaths(int upcomingAdventureId, const std::vector<int>& completedAdventureIds) override;
  void MapVisual(bool show) override;
  void PlaceLocationSockets(const std::vector<int>& adventureIds) override { socketAdventureIds = adventureIds; }
  void ResetCamera() override {}
  void SetBlur(bool enabled) override;

  // What the moves asked for last (the front end's map draws from these).
  std::string lastMipMapClip;
  std::vector<int> socketAdventureIds;
  int upcomingAdventureId = -1;
  std::vector<int> completedAdventureIds;
};

// The rest scenery of "RestLocations": a forest and a dungeon camp under one parent.
class RestAreaScenery : public ostrel::Behaviour, public MOSK::VARN::IRestAreaVisuals {
 public:
  ostrel::Ref<ostrel::GameObject> Parent;
  ostrel::Ref<ostrel::GameObject> Forest;
  ostrel::Ref<ostrel::GameObject> Dungeon;

  void Awake() override;
  void OnDestroy() override;

  ostrel::GameObject* RestLocationsParent() override { return Parent.get(); }
  void SetRestAreaType(MOSK::VARN::RestAreaTypes type) override;
};

// The title screen's painted backdrop (made in code).
std::shared_ptr<ostrel::Sprite> TitleBackdropSprite();

}  // namespace varn
