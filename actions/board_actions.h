/*
 * The classes differ in who ends them. Those on the node and tile bases supply PerformAction and
 * are finished by the base, except that a running move finishes through its callback; the plain
 * ones override OnEnter and finish themselves. Public fields are what an author sets, and Reset
 * returns the ones it names to their starting values, while private members hold what a visit
 * creates. A new field also has to join its class's list at the end of the header.
 */
#pragma once
// The node and tile actions: reveal, hide, move, retype and restyle the
// board's points of interest; hide, highlight, shade and set the state of
// tiles; read tile ids, space indices and terrain ids; branch on space traits
// and on tile or node visibility; lock and unlock chain encounters for the
// rest of the campaign.

#include <string>

#include "actions/action_bases.h"
#include "content/enums.h"
#include "content/model_reference.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"

namespace MOSK::VARN::Actions {

// ---------------------------------------------------------------- nodes

class HideNode : public NodeActionBase {
 public:
  // An unset field plays the animation as well; only an explicit false skips it.
  ostrel::graphs::FsmBool PerformPreHideAnim = true;

  void Reset() override;

 protected:
  void PerformAction() override;
};

class IsNodeVisible : public NodeActionBase {
 public:
  // Both are empty by default. Whichever is chosen, the base finishes the action if the visit is
  // still current afterwards.
  ostrel::graphs::FsmEvent TrueEvent;
  ostrel::graphs::FsmEvent FalseEvent;

  void Reset() override;

 protected:
  void PerformAction() override;
};

// Holds its state until the node has arrived, unless Position gives no object, in which case it
// finishes at once.
class MoveNode : public NodeActionBase {
 public:
  // An object whose world position is the destination, read once when the move starts; later
  // movement of the object isn't followed.
  ostrel::graphs::FsmGameObject Position;
  ostrel::graphs::FsmBool Tween = true;

  void Reset() override;

 protected:
  void PerformAction() override;
  // The move's callback finishes instead.
  void OnPerformActionFinished() override;

 private:
  // Whether the move's callback owns the finish. It isn't cleared on arrival but at the start of
  // the next PerformAction.
  bool _moving = false;
};

// Reveals a hidden node and marks its location; the mark stays until the state is left.
class RevealNode : public NodeActionBase {
 public:
  ostrel::graphs::FsmBool Highlight = true;
  ostrel::graphs::FsmBool Animate = true;

  void Reset() override;
  void OnExit() override;
  // The location highlight made on this visit (null when none).
  ostrel::GameObject* CurrentHighlight() const { return _highlight.get(); }

 protected:
  void PerformAction() override;

 private:
  // Owned for the length of a visit: OnExit returns it and clears the reference.
  ostrel::Ref<ostrel::GameObject> _highlight;
};

// Starts a fade and finishes without waiting for it, so later states run while the token is still
// changing. A graph that needs the end result has to wait kTweenDuration itself.
class SetNodeTransparency : public NodeActionBase {
 public:
  static constexpr float kTweenDuration = 0.5f;
  static constexpr const char* kPropName = "_AlphaSlider";
  // The low end of both directions: a fade in starts here and a fade out stops here, so it never
  // reaches 0.
  static constexpr float kTransparentAlpha = 0.1f;

  ostrel::graphs::FsmBool IsTransparent = false;

  void Reset() override;
  // "_AlphaSlider" at `elapsed` seconds of a fade.
  static float FadeValue(bool toVisible, float elapsed);

 protected:
  void PerformAction() override;
};

class SetGameNodeType : public NodeActionBase {
 public:
  // A plain enum and not a graph field, so it is fixed when authored and can't follow a variable.
  // The same holds for the other enum fields in this header.
  GameNodeTypes Type = GameNodeTypes::Encounter;

  void Reset() override;

 protected:
  void PerformAction() override;
};

class SetTerrainIsUnique : public NodeActionBase {
 public:
  // Unset counts as false and removes the effect.
  ostrel::graphs::FsmBool IsUnique;

  void Reset() override;
  std::string ErrorCheck() override;

 protected:
  void PerformAction() override;
};

class SetTokenType : public NodeActionBase {
 public:
  // None changes the stored type but leaves the node's material as it is.
  TokenTypes Type = TokenTypes::None;

  void Reset() override;

 protected:
  void PerformAction() override;
};

// ---------------------------------------------------------------- tiles

class HideTile : public TileActionBase {
 protected:
  // Changes the tile's shared material before hiding it, if it has one.
  void PerformAction() override;
};

class HighlightTileSpace : public TileActionBase {
 public:
  ostrel::graphs::FsmBool FocusCamera = true;
  // Unset or false picks a random space, and IndexSpace is then ignored.
  ostrel::graphs::FsmBool SpecifyIndex;
  // Unset means 0; values outside the tile's spaces are clamped to the nearest valid one.
  ostrel::graphs::FsmInt IndexSpace;

  void Reset() override;
  void OnExit() override;
  // The space index highlighted on this visit (-1 before one).
  int ChosenIndex() const { return _chosenIndex; }
  ostrel::GameObject* CurrentHighlight() const { return _highlight.get(); }

 protected:
  void PerformAction() override;

 private:
  ostrel::Ref<ostrel::GameObject> _highlight;
  // The index after clamping, so it can differ from IndexSpace.
  int _chosenIndex = -1;
};

class IsTileExplored : public TileActionBase {
 public:
  // Both events are named by default, so a graph with TRUE and FALSE transitions needs no further
  // setup.
  ostrel::graphs::FsmEvent TrueEvent = "TRUE";
  ostrel::graphs::FsmEvent FalseEvent = "FALSE";

 protected:
  void PerformAction() override;
  // No tile: FalseEvent, or (without one) a logged hang.
  void ErrorOut() override;
};

// Keeps the base's ErrorOut: without a tile the action finishes and sends neither event, so a
// graph that must branch needs a FINISHED transition for that case.
class IsTileRevealed : public TileActionBase {
 public:
  ostrel::graphs::FsmEvent TrueEvent;
  ostrel::graphs::FsmEvent FalseEvent;

 protected:
  void PerformAction() override;
};

// ---------------------------------------------------------------- plain

class CheckSpaceTrait : public ostrel::graphs::FsmStateAction {
 public:
  SpaceTraits TraitToCheck = SpaceTraits::None;
  // Neither event is sent when the owner has no GameNode or the node has no space; the error is
  // logged and the action finishes.
  ostrel::graphs::FsmEvent HasTrait;
  ostrel::graphs::FsmEvent LacksTrait;

  void Reset() override;
  void OnEnter() override;
};

// Has no entry in the field lists below because it has nothing to set; it always hides its own
// object's node, with both Hide arguments true.
class HideThisNode : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override;
};

class GetStartTileId : public ostrel::graphs::FsmStateAction {
 public:
  // Receives -1 when there is no start tile, so a graph can test for that value.
  ostrel::graphs::FsmInt storeValue;

  void Reset() override;
  void OnEnter() override;
};

class GetTerrainNodeType : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmOwnerDefault gameObject;
  // Receives the terrain model's id, or -1 when the target isn't a terrain node or lacks a model.
  ostrel::graphs::FsmInt storeValue;

  void Reset() override;
  void OnEnter() override;
};

// The node object of GetTileId and GetTileSpaceIndex: the owner, or Node.
class NodeLookupAction : public ostrel::graphs::FsmStateAction {
 public:
  // True selects the graph's owner and ignores Node; unset counts as false.
  ostrel::graphs::FsmBool Self;
  ostrel::graphs::FsmGameObject Node;
  ostrel::graphs::FsmInt storeValue;

  void Reset() override;

 protected:
  ostrel::GameObject* NodeObject() const;
};

// Finds the tile through the node's space, or through the node's parents when it has no space; -1
// when there is none.
class GetTileId : public NodeLookupAction {
 public:
  void OnEnter() override;
};

// The position of the node's space within its tile, or -1 for a node without a space or a space
// without a tile.
class GetTileSpaceIndex : public NodeLookupAction {
 public:
  void OnEnter() override;
};

class LockUnlockEncounter : public ostrel::graphs::FsmStateAction {
 public:
  // Only encounters of type Chain have an effect; ErrorCheck reports others while authoring.
  ModelReference<EncounterModel> Encounter;
  // True adds the encounter's id to the game record, false takes it out.
  ostrel::graphs::FsmBool Unlock = true;

  void Reset() override;
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class SetTileSepiaValue : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmGameObject Tile;
  // Unset counts as false and clears the tone.
  ostrel::graphs::FsmBool IsSepia = false;

  void Reset() override;
  void OnEnter() override;
};

class SetTileState : public ostrel::graphs::FsmStateAction {
 public:
  ostrel::graphs::FsmGameObject Tile;
  // Both states are written at every entry: an unset field counts as false, so it hides the tile
  // or marks it unexplored and doesn't keep the current state.
  ostrel::graphs::FsmBool IsVisible = false;
  ostrel::graphs::FsmBool IsExplored = false;

  void Reset() override;
  void OnEnter() override;
};

// Derived lists name only the fields a class adds, the base's come with the named base. The
// inherited form is for classes that add none.
OSTREL_FIELDS_DERIVED(HideNode, NodeActionBase, PerformPreHideAnim)
OSTREL_FIELDS_DERIVED(IsNodeVisible, NodeActionBase, TrueEvent, FalseEvent)
OSTREL_FIELDS_DERIVED(MoveNode, NodeActionBase, Position, Tween)
OSTREL_FIELDS_DERIVED(RevealNode, NodeActionBase, Highlight, Animate)
OSTREL_FIELDS_DERIVED(SetNodeTransparency, NodeActionBase, IsTransparent)
OSTREL_FIELDS_DERIVED(SetGameNodeType, NodeActionBase, Type)
OSTREL_FIELDS_DERIVED(SetTerrainIsUnique, NodeActionBase, IsUnique)
OSTREL_FIELDS_DERIVED(SetTokenType, NodeActionBase, Type)
VARN_ACTION_FIELDS_INHERITED(HideTile, TileActionBase)
OSTREL_FIELDS_DERIVED(HighlightTileSpace, TileActionBase, FocusCamera, SpecifyIndex, IndexSpace)
OSTREL_FIELDS_DERIVED(IsTileExplored, TileActionBase, TrueEvent, FalseEvent)
OSTREL_FIELDS_DERIVED(IsTileRevealed, TileActionBase, TrueEvent, FalseEvent)
OSTREL_FIELDS(CheckSpaceTrait, TraitToCheck, HasTrait, LacksTrait)
OSTREL_FIELDS(GetStartTileId, storeValue)
OSTREL_FIELDS(GetTerrainNodeType, gameObject, storeValue)
OSTREL_FIELDS(NodeLookupAction, Self, Node, storeValue)
VARN_ACTION_FIELDS_INHERITED(GetTileId, NodeLookupAction)
VARN_ACTION_FIELDS_INHERITED(GetTileSpaceIndex, NodeLookupAction)
OSTREL_FIELDS(LockUnlockEncounter, Encounter, Unlock)
OSTREL_FIELDS(SetTileSepiaValue, Tile, IsSepia)
OSTREL_FIELDS(SetTileState, Tile, IsVisible, IsExplored)

}  // namespace MOSK::VARN::Actions
