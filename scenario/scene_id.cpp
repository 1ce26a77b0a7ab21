/*
 * Maps a scene value to the spelling of its enumerator with a plain switch and keeps no state.
 */
#include "scenario/scene_id.h"

namespace MOSK::VARN {

std::string SceneName(Scene scene) {
  switch (scene) {
    case Scene::Titlescreen: return "Titlescreen";
    case Scene::Rest: return "Rest";
    case Scene::Game: return "Game";
    case Scene::Tiles: return "Tiles";
    case Scene::Battleboard_Forest: return "Battleboard_Forest";
    case Scene::Battleboard_Rock: return "Battleboard_Rock";
    case Scene::Battleboard_Town: return "Battleboard_Town";
    case Scene::Cutscene: return "Cutscene";
    case Scene::DemoScene: return "DemoScene";
    case Scene::Loading: return "Loading";
    case Scene::MapRoom: return "MapRoom";
    case Scene::BuilderTests: return "BuilderTests";
  }
  // Reached when no case matches, for instance a number cast to Scene: an unlisted 250 comes back
  // as "250".
  return std::to_string(static_cast<int>(scene));
}

}  // namespace MOSK::VARN
