#pragma once
// What the start-up sequence asks of the scenario runtime: the scene the
// application launched in (the scene loader records it) and the one upgrade
// of every save slot at start-up. The start scene registers it with the
// start-up services before the start-up routine reaches its upgrade step.

#include <optional>

#include "startup/services.h"

namespace MOSK::VARN {

class ScenarioStartupServices : public IScenarioServices {
 public:
  static ScenarioStartupServices& Instance();

  std::optional<int> LaunchScene() override;
  void UpgradeAllSaveFiles() override;
};

}  // namespace MOSK::VARN
