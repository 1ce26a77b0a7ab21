#pragma once
// The game's scenes, stored in saves as these integers.

#include <string>

namespace MOSK::VARN {

enum class Scene : int {
  Titlescreen = 0,
  Rest = 1,
  Game = 2,
  Tiles = 3,
  Battleboard_Forest = 4,
  Battleboard_Rock = 5,
  Battleboard_Town = 6,
  Cutscene = 7,
  DemoScene = 8,
  Loading = 9,
  MapRoom = 10,
  BuilderTests = 11,
};

// The enumerator's name ("Titlescreen"); the number itself for a value outside the list.
std::string SceneName(Scene scene);

}  // namespace MOSK::VARN
