/*
 * Each base does the same job in its OnEnter: resolve a target from the action's fields, run the
 * subclass's PerformAction on it, then end the action. Subclass work may send an event that moves
 * the graph on, so the bases that finish for the subclass take a visit token before the work and
 * finish only while that token is current. Targets are kept in members such as _node and _tile for
 * the duration of the work, and are looked up again at the next entry.
 */
#include "actions/action_bases.h"

#include "map/section.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN::Actions {

using ostrel::graphs::FsmBool;
using ostrel::graphs::FsmEvent;
using ostrel::graphs::FsmGameObject;
using ostrel::graphs::FsmInt;

// ---------------------------------------------------------------- heroes

void PerformOnPlayerBase::Reset() {
  AllHeroes = true;
  HeroIndex = FsmInt::None();
}

void PerformOnPlayerBase::OnEnter() {
  // Taken before any work: PerformAction can make the graph leave this state, and a later Finish
  // would then end a visit that isn't this one.
  const ostrel::graphs::FsmVisitToken visit = VisitToken();
  if (GameData* data = GameData::Current()) {
    // A copy: the work may change the party.
    const std::vector<std::shared_ptr<Hero>> party = data->Players();
    if (AllHeroes.Value()) {
      for (const auto& hero : party) {
        // Checked before each hero, so once one hero's action has left the state the rest of the
        // party is skipped.
        if (!visit.IsCurrent()) return;
        if (hero) PerformAction(hero.get());
      }
    } else if (!HeroIndex.IsNone()) {
      const int index = HeroIndex.Value();
      // The index is a position in the party: with three heroes 0 to 2 act, while -1 or 3 does no
      // work and still finishes.
      if (index >= 0 && index < static_cast<int>(party.size()) && party[static_cast<size_t>(index)])
        PerformAction(party[static_cast<size_t>(index)].get());
    }
  }
  if (visit.IsCurrent() && AutoFinish()) Finish();
}

// ---------------------------------------------------------------- node

void NodeActionBase::Reset() {
  Node = ostrel::graphs::FsmOwnerDefault::Owner();
  _node.Reset();
}

void NodeActionBase::OnEnter() {
  // Cleared first, so an early return can't leave the node of a previous visit behind.
  _node.Reset();
  ostrel::GameObject* go = GetOwnerDefaultTarget(Node);
  if (go == nullptr) {
    Finish();
    return;
  }
  _node = go->GetComponent<GameNode>();
  const ostrel::graphs::FsmVisitToken visit = VisitToken();
  if (_node) PerformAction();
  // Reached without a GameNode too, so an override must not assume that _node is set or that
  // PerformAction ran.
  if (visit.IsCurrent()) OnPerformActionFinished();
}

// ---------------------------------------------------------------- tile

void TileActionBase::OnEnter() {
  _tile.Reset();
  // An unset SpecifyGameObject counts as false and selects the lookup by id.
  if (!SpecifyGameObject.IsNone() && SpecifyGameObject.Value()) {
    ostrel::GameObject* go = Tile.IsNone() ? nullptr : Tile.Value().get();
    if (go == nullptr) {
      ErrorOut();
      return;
    }
    _tile = go->GetComponent<VARN::Tile>();
  } else {
    const int id = TileId.IsNone() ? -1 : TileId.Value();
    GameController* controller = GameController::Current();
    Map* map = controller != nullptr ? controller->GameMap.get() : nullptr;
    if (map != nullptr) _tile = map->GetTile(id);
  }
  // Covers an object without a Tile component, an unknown id and a missing map alike.
  if (!_tile) {
    ErrorOut();
    return;
  }
  const ostrel::graphs::FsmVisitToken visit = VisitToken();
  PerformAction();
  if (visit.IsCurrent() && AutoFinish()) Finish();
}

std::string TileActionBase::ErrorCheck() {
  if (!SpecifyGameObject.IsNone() && SpecifyGameObject.Value() && !SpecifyGameObject.UsesVariable() && Tile.IsNone()) {
    return "Tile is required";
  }
  return {};
}

// ---------------------------------------------------------------- enemy group

void EnemyGroupBaseAction::Reset() {
  Group = FsmGameObject::None();
  Logic = FsmGameObject::None();
  _group.Reset();
}

void EnemyGroupBaseAction::OnEnter() {
  // Afresh at every entry: a group kept from an earlier visit may have left play since.
  _group.Reset();
  if (!Group.IsNone())
    if (ostrel::GameObject* go = Group.Value().get()) _group = go->GetComponent<EnemyGroup>();
  // Logic is a fallback: it is read when Group is unset, holds no object, or holds one without an
  // EnemyGroup.
  if (!_group && !Logic.IsNone()) {
    if (ostrel::GameObject* go = Logic.Value().get())
      if (EnemyLogic* logic = go->GetComponent<EnemyLogic>()) _group = logic->Enemy;
  }
  // Called even when no group was found, so subclasses must test _group, and they must call Finish
  // themselves.
  PerformAction();
}

std::string EnemyGroupBaseAction::ErrorCheck() {
  // A field that names a variable is filled at run time; only empty literals are wrong.
  // Only an unset field is empty: a reference to a template object is resolved
  // when the template is built, so an offline check sees no object yet.
  auto empty = [](const FsmGameObject& f) { return f.IsNone(); };
  if (empty(Group) && empty(Logic)) return "An enemy group or EnemyLogic is required.";
  return {};
}

// ---------------------------------------------------------------- start state

void NonStartStateFsmStateAction::OnEnter() {
  const Scene scene = LevelLoaderScenes::CurrentScene();
  if ((scene == Scene::Rest || scene == Scene::Game) && EnteredAsStartState()) {
    Finish();
    return;
  }
  PerformAction();
}

std::string NonStartStateFsmStateAction::ErrorCheck() {
  ostrel::graphs::FsmState* s = state();
  if (s == nullptr) return {};
  // Counts this action too, so a size of 1 means it is alone.
  if (s->actions().size() > 1) return "This must be the only action on a state";
  // The size test comes first and keeps the index 0 from reading an empty list.
  if (s->transitions().size() != 1 || s->transitions()[0].eventName != FsmEvent::kFinished)
    return "This action requires a single Finished transition";
  return {};
}

}  // namespace MOSK::VARN::Actions
