#pragma once
// What the game scene's runtime (adventure, enemy groups, round flow) uses of
// the interface pieces and scenery built later: the enemy bar, the camera zoom
// bar and the battleboard scenery. Providers register here when they start and
// clear their entry when they go; without one the callers skip the call after
// one warning per service.

#include <vector>

#include "content/models.h"

namespace MOSK::VARN {

class EnemyGroup;

// The enemy bar: one view per group in play.
class IEnemyMenu {
 public:
  virtual ~IEnemyMenu() = default;
  virtual void Clear() = 0;
  virtual void CreateEnemyView(EnemyGroup* group, bool invisible) = 0;
  virtual void RemoveEnemyView(EnemyGroup* group) = 0;
  virtual void SetEnemyViewActivationStatus(EnemyGroup* group, bool isExhausted) = 0;
  // Highlights the group's view and scrolls the bar to it.
  virtual void HighlightEnemy(EnemyGroup* group) = 0;
  virtual void RemoveHighlight(EnemyGroup* group) = 0;
  virtual void Unselect() = 0;
  // Selects the view at the index (as a click would).
  virtual void SelectIndex(int index) = 0;
  // Whether enemies may be damaged while a message shows.
  virtual void SetAllowEnemyDamageDuringMessage(bool allow) = 0;
  // Every view shows its group's current state again.
  virtual void RefreshViews() = 0;
};

// The zoom scroll bar of the heads-up display (0 fully zoomed out).
class IZoomScrollBar {
 public:
  virtual ~IZoomScrollBar() = default;
  virtual void SetValue(float value) = 0;
  // Shown or hidden by the players' zoom-bar preference.
  virtual void SetVisible(bool visible) = 0;
};

// The battleboard scenery of the object tagged "Battleboard".
class IBattleboardScenery {
 public:
  virtual ~IBattleboardScenery() = default;
  virtual void Initialize(const std::vector<BattleboardSettings>& boards) = 0;
  virtual void SetBoardSkin(int boardIndex, Battleboard::BattleboardSkins skin) = 0;
  virtual void SetRiverVisibility(bool visible) = 0;
  virtual void SetPitVisibility(int boardIndex, int pitIndex, bool visible) = 0;
};

class GameSceneServices {
 public:
  static void SetEnemyMenu(IEnemyMenu* menu) { menu_ = menu; }
  static void SetZoomScrollBar(IZoomScrollBar* bar) { zoom_ = bar; }
  static void SetBattleboard(IBattleboardScenery* board) { board_ = board; }

  // The registered entry, or null after one warning per service.
  static IEnemyMenu* EnemyMenu();
  static IZoomScrollBar* ZoomScrollBar();
  static IBattleboardScenery* Battleboard();
  // The entry without a warning.
  static IBattleboardScenery* BattleboardIfAny() { return board_; }

  static void ResetWarnings();

 private:
  static inline IEnemyMenu* menu_ = nullptr;
  static inline IZoomScrollBar* zoom_ = nullptr;
  static inline IBattleboardScenery* board_ = nullptr;
};

}  // namespace MOSK::VARN
