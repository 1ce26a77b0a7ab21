#pragma once
// The scene loader's table of scenes and its scene helpers: the names under
// which the engine loads each scene, the current and launch scene, and the
// loads and unloads the transitions are built from.
//
// The engine counts a scene as unloaded as soon as its unload starts, so a
// load that follows an unload of the same name in one frame never sees the
// old copy (the hot load relies on it to keep "Tiles").

#include <optional>
#include <string>

#include "content/enums.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"

namespace MOSK::VARN {

class LevelLoaderScenes {
 public:
  // The engine's scene name; nullopt for DemoScene, Loading and values outside the table.
  static std::optional<std::string> GetSceneName(MOSK::VARN::Scene scene);
  // The environment scene of a battleboard skin (any unknown skin: the forest).
  static MOSK::VARN::Scene BattleboardScene(Battleboard::BattleboardSkins skin);

  static bool IsSceneLoaded(MOSK::VARN::Scene scene);
  static bool IsSceneLoaded(std::string_view name) { return ostrel::SceneManager::IsSceneLoaded(name); }
  // Starts unloading the scene when it is loaded (not waited for).
  static void UnloadScene(MOSK::VARN::Scene scene);
  // Makes the loaded scene the engine's active one and the current scene.
  static void SetActiveScene(MOSK::VARN::Scene scene);
  // Loads and waits, then releases the assets nothing uses any more and waits for that.
  static ostrel::Routine CoroutineLoadScene(MOSK::VARN::Scene scene, ostrel::LoadSceneMode mode);
  static ostrel::Routine CoroutineLoadScene(std::string name, ostrel::LoadSceneMode mode);

  static MOSK::VARN::Scene CurrentScene() { return s_currentScene; }
  static MOSK::VARN::Scene LaunchScene() { return s_launchScene; }
  static bool IsLoading() { return s_isLoading; }
  static void SetLaunchScene(MOSK::VARN::Scene scene) { s_launchScene = scene; }
  static void SetIsLoading(bool loading) { s_isLoading = loading; }
  // Back to the start values (Titlescreen, not loading).
  static void ResetState();

 private:
  static inline MOSK::VARN::Scene s_currentScene = MOSK::VARN::Scene::Titlescreen;
  static inline MOSK::VARN::Scene s_launchScene = MOSK::VARN::Scene::Titlescreen;
  static inline bool s_isLoading = false;
};

}  // namespace MOSK::VARN
