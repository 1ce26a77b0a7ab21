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

// The title screen's painted backdrop (made in code).
std::shared_ptr<ostrel::Sprite> TitleBackdropSprite();

}  // namespace varn
