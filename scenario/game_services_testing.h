#pragma once
// Recording fakes of the game scene's seams (game_services.h); they write into
// the shared trace of services_testing.h.

#include <string>
#include <vector>

#include "scenario/game_services.h"

namespace MOSK::VARN::testing {

class FakeEnemyMenu : public IEnemyMenu {
 public:
  void Clear() override;
  void CreateEnemyView(EnemyGroup* group, bool invisible) override;
  void RemoveEnemyView(EnemyGroup* group) override;
  void SetEnemyViewActivationStatus(EnemyGroup* group, bool isExhausted) override;
  void HighlightEnemy(EnemyGroup* group) override;
  void RemoveHighlight(EnemyGroup* group) override;
  void Unselect() override;
  void SelectIndex(int index) override;
  void SetAllowEnemyDamageDuringMessage(bool allow) override;
  void RefreshViews() override;
  std::vector<const EnemyGroup*> views;
  bool allowDamageDuringMessage = false;
};

class FakeZoomBar : public IZoomScrollBar {
 public:
  void SetValue(float value) override { this->value = value; }
  void SetVisible(bool visible) override { this->visible = visible; }
  float value = -1.0f;
  bool visible = false;
};

class FakeBattleboard : public IBattleboardScenery {
 public:
  void Initialize(const std::vector<BattleboardSettings>& boards) override;
  void SetBoardSkin(int boardIndex, Battleboard::BattleboardSkins skin) override;
  void SetRiverVisibility(bool visible) override;
  void SetPitVisibility(int boardIndex, int pitIndex, bool visible) override;
};

// Registers the fakes for a test's lifetime.
class ScopedGameSceneServices {
 public:
  ScopedGameSceneServices();
  ~ScopedGameSceneServices();
  FakeEnemyMenu menu;
  FakeZoomBar zoom;
  FakeBattleboard board;
};

// The name a group shows in traces: its object's name.
std::string GroupLabel(const EnemyGroup* group);

}  // namespace MOSK::VARN::testing
