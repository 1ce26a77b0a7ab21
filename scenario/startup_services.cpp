/*
 * Forwards the start-up sequence's two requests to the scene loader and the save utility through
 * one shared instance, which is built on first use and keeps no state.
 */
#include "scenario/startup_services.h"

#include "scenario/level_loader.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN {

ScenarioStartupServices& ScenarioStartupServices::Instance() {
  static ScenarioStartupServices services;
  return services;
}

std::optional<int> ScenarioStartupServices::LaunchScene() { return static_cast<int>(LevelLoaderScenes::LaunchScene()); }

void ScenarioStartupServices::UpgradeAllSaveFiles() { SaveLoadUtility::UpgradeAllSaveFiles(); }

}  // namespace MOSK::VARN
