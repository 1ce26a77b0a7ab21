/*
 * Turns calls on the enemy bar and the battleboard into text lines in the shared trace, so a test
 * can compare their order with calls from other fakes. The menu also keeps the list of groups that
 * have a view. ScopedGameSceneServices registers its own members, so the registered pointers are
 * valid exactly as long as the scope object lives.
 */
#include "scenario/game_services_testing.h"

#include <algorithm>

#include "platform/engine/core/game_object.h"
#include "scenario/enemy_group.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN::testing {

// A null group, or a group without an object, is traced as "null" instead of being dereferenced.
std::string GroupLabel(const EnemyGroup* group) {
  return group != nullptr && group->gameObject() != nullptr ? group->gameObject()->name() : "null";
}

void FakeEnemyMenu::Clear() {
  views.clear();
  Trace().push_back("menu.clear");
}
void FakeEnemyMenu::CreateEnemyView(EnemyGroup* group, bool invisible) {
  // Duplicates are not filtered: a group created twice is listed twice, and a single
  // RemoveEnemyView takes out both entries.
  views.push_back(group);
  Trace().push_back("menu.create " + GroupLabel(group) + (invisible ? " invisible" : ""));
}
void FakeEnemyMenu::RemoveEnemyView(EnemyGroup* group) {
  views.erase(std::remove(views.begin(), views.end(), group), views.end());
  Trace().push_back("menu.remove " + GroupLabel(group));
}
void FakeEnemyMenu::SetEnemyViewActivationStatus(EnemyGroup* group, bool isExhausted) {
  Trace().push_back("menu.status " + GroupLabel(group) + (isExhausted ? " exhausted" : " ready"));
}
void FakeEnemyMenu::HighlightEnemy(EnemyGroup* group) { Trace().push_back("menu.highlight " + GroupLabel(group)); }
void FakeEnemyMenu::RemoveHighlight(EnemyGroup* group) { Trace().push_back("menu.unhighlight " + GroupLabel(group)); }
void FakeEnemyMenu::Unselect() { Trace().push_back("menu.unselect"); }
void FakeEnemyMenu::SelectIndex(int index) { Trace().push_back("menu.select " + std::to_string(index)); }
void FakeEnemyMenu::SetAllowEnemyDamageDuringMessage(bool allow) {
  allowDamageDuringMessage = allow;
  Trace().push_back(std::string("menu.allowDamage ") + (allow ? "true" : "false"));
}
void FakeEnemyMenu::RefreshViews() { Trace().push_back("menu.refresh"); }

void FakeBattleboard::Initialize(const std::vector<BattleboardSettings>& boards) {
  Trace().push_back("board.init " + std::to_string(boards.size()));
}
void FakeBattleboard::SetBoardSkin(int boardIndex, Battleboard::BattleboardSkins skin) {
  // The skin is written as its enum number, so a line reads like "board.skin 0=2".
  Trace().push_back("board.skin " + std::to_string(boardIndex) + "=" + std::to_string(static_cast<int>(skin)));
}
void FakeBattleboard::SetRiverVisibility(bool visible) {
  Trace().push_back(std::string("board.rivers ") + (visible ? "on" : "off"));
}
void FakeBattleboard::SetPitVisibility(int boardIndex, int pitIndex, bool visible) {
  Trace().push_back("board.pit " + std::to_string(boardIndex) + "/" + std::to_string(pitIndex) + (visible ? " on" : " off"));
}

ScopedGameSceneServices::ScopedGameSceneServices() {
  GameSceneServices::SetEnemyMenu(&menu);
  GameSceneServices::SetZoomScrollBar(&zoom);
  GameSceneServices::SetBattleboard(&board);
}
// The entries become null rather than returning to an earlier registration, so two such scopes
// must not overlap. Forgetting the warnings lets the next test see its own.
ScopedGameSceneServices::~ScopedGameSceneServices() {
  GameSceneServices::SetEnemyMenu(nullptr);
  GameSceneServices::SetZoomScrollBar(nullptr);
  GameSceneServices::SetBattleboard(nullptr);
  GameSceneServices::ResetWarnings();
}

}  // namespace MOSK::VARN::testing
