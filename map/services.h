#pragma once
// What the map model uses of the in-game interface and the running game,
// which are built later on top of it. Each provider registers itself here
// when it initialises and clears its entry when it goes; tests register the
// recording fakes of map/services_testing.h. A caller that finds no entry
// logs once per service and takes the neutral path (no sound, no highlight,
// no message showing, no camera move, no bookkeeping).

#include <map>
#include <string>
#include <vector>

#include "platform/engine/core/object.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class GameObject;
}
namespace MOSK::Common {
class PrefabPool;
}

namespace MOSK::VARN {

class GameNode;
class Token3DManager;

// The heads-up display.
class IGameHud {
 public:
  virtual ~IGameHud() = default;
  virtual bool IsInitialized() const = 0;
  virtual void SetLoadingScreenMessage(const std::string& key) = 0;
  // True while the message popup is open.
  virtual bool IsShowingMessage() const = 0;
};

// The highlight manager's shared pools. A location highlight is a plain
// object whose children "Circle" and "VFX" nodes find by name.
class IHighlightServices {
 public:
  virtual ~IHighlightServices() = default;
  virtual bool IsInitialized() const = 0;
  virtual Common::PrefabPool* PoolLocationHighlights() = 0;
  virtual Common::PrefabPool* PoolTileClouds() = 0;
  virtual Common::PrefabPool* PoolHexOutlines() = 0;
  virtual Common::PrefabPool* PoolHexExtrusions() = 0;
  // The cloud paired with the tile's object, its entry removed; null when none.
  virtual ostrel::GameObject* TakeTileCloud(ostrel::GameObject* tile) = 0;
  // Pairs a cloud with a hidden tile's object (the adventure's start dresses the board).
  virtual void AddTileCloud(ostrel::GameObject* tile, ostrel::GameObject* cloud) = 0;
};

// Sound cues of the board.
class IBoardCues {
 public:
  virtual ~IBoardCues() = default;
  virtual void PlayWindHowl() = 0;
  virtual void PlayTokenClick(int tokenType) = 0;
  virtual void PlayTokenFalling(float delay) = 0;
  virtual void PlayTokenHitGround(float delay) = 0;
};

enum class ActiveNodeList { Encounters, Darkness, Difficult, Fortified };

// The running game: its camera, round, token pools and the adventure's lists.
class IRunningGame {
 public:
  virtual ~IRunningGame() = default;
  // The current camera moves its focus there over `duration` seconds at its current zoom.
  virtual void MoveCameraTo(const ostrel::Vector3& position, float duration) = 0;
  virtual bool IsEndingRound() const = 0;
  virtual Token3DManager* Tokens3DManager() = 0;
  // The adventure's list, or null while there is no adventure.
  virtual std::vector<ostrel::Ref<GameNode>>* ActiveNodes(ActiveNodeList list) = 0;
  // Terrain model id -> pieces on the board; null while there is no adventure.
  virtual std::map<int, int>* TerrainNodeCounts() = 0;
  virtual void SetPitVisibility(int boardIndex, int pitIndex, bool visible) = 0;
  // The application's global input delay, in seconds.
  virtual float InputDelay() const = 0;
  virtual void SetInputDelay(float seconds) = 0;
};

// The save games folder and the restore of a node's saved state graph,
// provided by the scenario runtime's save code.
class IMapSaves {
 public:
  virtual ~IMapSaves() = default;
  virtual std::string GetSaveGamesDir() const = 0;
  // Restores the node's own state graph from a saved graph record.
  virtual void RestoreFsm(GameNode* node, const std::string& savedFsmJson) = 0;
};

class MapServices {
 public:
  static void SetSaves(IMapSaves* saves) { saves_ = saves; }
  static IMapSaves* Saves();
  static void SetHud(IGameHud* hud) { hud_ = hud; }
  static void SetHighlights(IHighlightServices* highlights) { highlights_ = highlights; }
  static void SetCues(IBoardCues* cues) { cues_ = cues; }
  static void SetGame(IRunningGame* game) { game_ = game; }

  // The registered service, or null after logging (once per service) that none is.
  static IGameHud* Hud();
  static IHighlightServices* Highlights();
  static IBoardCues* Cues();
  static IRunningGame* Game();

  // The highlight manager when registered and initialised; never logs.
  static IHighlightServices* InitializedHighlights() {
    return highlights_ != nullptr && highlights_->IsInitialized() ? highlights_ : nullptr;
  }

  // Forgets which services were reported missing (tests).
  static void ResetMissingReports();

 private:
  static inline IGameHud* hud_ = nullptr;
  static inline IHighlightServices* highlights_ = nullptr;
  static inline IBoardCues* cues_ = nullptr;
  static inline IRunningGame* game_ = nullptr;
  static inline IMapSaves* saves_ = nullptr;
};

}  // namespace MOSK::VARN
