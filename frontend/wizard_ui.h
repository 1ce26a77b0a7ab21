#pragma once
// Builds the new-campaign wizard's pages under the wizard root and wires
// them to the wizard.

#include "platform/engine/core/game_object.h"

namespace MOSK::VARN {

class GameSetupController;

struct WizardPanel {
  class CampaignSelectController* campaign = nullptr;
  class CampaignDifficultySelection* difficulty = nullptr;
  class HeroSelectController* heroes = nullptr;
  class StartingItemController* items = nullptr;
  class PartyNameController* partyName = nullptr;
};

WizardPanel BuildWizardPages(ostrel::GameObject* wizardRoot, GameSetupController* wizard);

}  // namespace MOSK::VARN
