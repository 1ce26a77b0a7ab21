#pragma once
// The shared bases of the game's graph actions: acting on heroes, on a map
// node, on a tile, on one enemy group, and skipping the work when a graph
// starts in the action's state (a saved game resumes there).

#include <string>

#include "map/nodes.h"
#include "map/tile.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"
#include "scenario/enemy_group.h"

namespace MOSK::VARN {
class Hero;
}

namespace MOSK::VARN::Actions {

// The authoring category of the game's actions.
inline constexpr const char* kCategoryVarn = "VARN";

// Applies PerformAction to every hero of the party, or to the one at HeroIndex.
class PerformOnPlayerBase : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmBool AllHeroes = true;
  ostrel::graphs::FsmInt HeroIndex = 0;

  void Reset() override;
  void OnEnter() override;

 protected:
  virtual void PerformAction(Hero* hero) = 0;
  // False: the subclass finishes itself when its work ends.
  virtual bool AutoFinish() { return true; }
};

// Resolves the GameNode of an owner-or-object target, then PerformAction.
class NodeActionBase : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmOwnerDefault Node;

  void Reset() override;
  void OnEnter() override;

 protected:
  virtual void PerformAction() = 0;
  // Runs after PerformAction, and also when the object has no GameNode.
  virtual void OnPerformActionFinished() { Finish(); }

  ostrel::Ref<GameNode> _node;
};

// Resolves a tile from an object or by its id, then PerformAction.
class TileActionBase : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmBool SpecifyGameObject;
  ostrel::graphs::FsmInt TileId;
  ostrel::graphs::FsmGameObject Tile;

  void OnEnter() override;
  std::string ErrorCheck() override;

 protected:
  virtual bool AutoFinish() const { return true; }
  virtual void PerformAction() = 0;
  // No tile was found.
  virtual void ErrorOut() { Finish(); }

  ostrel::Ref<VARN::Tile> _tile;
};

// Resolves one enemy group from Group, else from the EnemyLogic of Logic.
// The group is looked up afresh at every entry; subclasses finish.
class EnemyGroupBaseAction : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmGameObject Group;
  ostrel::graphs::FsmGameObject Logic;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;

 protected:
  virtual void PerformAction() = 0;

  ostrel::Ref<EnemyGroup> _group;
};

// Does its work unless the visit began at graph start in the rest or game
// scene: a graph that resumes a saved game in this state must not repeat it.
// Later visits of the same state work again.
class NonStartStateFsmStateAction : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override;
  std::string ErrorCheck() override;

 protected:
  virtual void PerformAction() = 0;
};

OSTREL_FIELDS(PerformOnPlayerBase, AllHeroes, HeroIndex)
OSTREL_FIELDS(NodeActionBase, Node)
OSTREL_FIELDS(TileActionBase, SpecifyGameObject, TileId, Tile)
OSTREL_FIELDS(EnemyGroupBaseAction, Group, Logic)

}  // namespace MOSK::VARN::Actions

// The fields of a class that adds none to its reflected base.
#define VARN_ACTION_FIELDS_INHERITED(Type, Base)                                                     \
  [[maybe_unused]] inline const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<Type>) { \
    static const ::ostrel::TypeInfo info = ::ostrel::TypeInfoBuilder<Type>().template Inherit<Base>().Build(); \
    return info;                                                                                   \
  }
