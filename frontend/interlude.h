#pragma once
// What the campaign map and the rest screen share: the adventure the party
// goes to next, and the scene moves both screens start (the scene loader's,
// unless a test registers a recorder).

#include <vector>

#include "content/models.h"

namespace MOSK::VARN {

// The adventure that comes next in the bound game: the owned adventure of
// CurrentAdventureId when that is set; else the one after the last completed
// adventure in the campaign (none after its last, or when that id is not in
// the campaign); else, with nothing completed, the campaign's first. None
// without a bound game or campaign.
AdventureModel* GetUpcomingAdventure();

// GetUpcomingAdventure, then one slot per alternative id (null when that
// adventure is not owned).
std::vector<AdventureModel*> GetUpcomingAdventures();

// The scene moves of the map and rest screens.
class IInterludeMoves {
 public:
  virtual ~IInterludeMoves() = default;
  virtual void MapSceneToRestScene() = 0;
  virtual void RestSceneToMapScene() = 0;
  // Saves, then the title screen.
  virtual void RestSceneToTitlescreen() = 0;
  virtual void RestSceneToGame(AdventureModel* adventure) = 0;
};

class InterludeMoves {
 public:
  // The registered moves, else the scene loader's (null, logged, without a loader).
  static IInterludeMoves* Get();
  static void Set(IInterludeMoves* moves) { moves_ = moves; }

 private:
  static inline IInterludeMoves* moves_ = nullptr;
};

}  // namespace MOSK::VARN
