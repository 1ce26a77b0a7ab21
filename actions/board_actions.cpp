/*
 * Node and tile actions start in their base's OnEnter, which resolves _node or _tile and calls
 * PerformAction here; the base then finishes the action unless an override takes that over. The
 * plain actions do their own lookup in OnEnter and finish on every path, found or not. Lookups
 * store -1 before they search, so a failed search never leaves an old value in the graph's
 * variable. Work that outlasts a state, such as a move or a fade, runs as a coroutine on the node
 * or on the owner, while highlights are held by the action and given back in OnExit.
 */
#include "actions/board_actions.h"

#include <algorithm>
#include <memory>

#include "actions/board_helpers.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "map/section.h"
#include "map/tokens.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/render.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"

namespace MOSK::VARN::Actions {

using Common::MOSKDebug;
using Common::MOSKTools;
using ostrel::graphs::FsmBool;
using ostrel::graphs::FsmEvent;
using ostrel::graphs::FsmGameObject;
using ostrel::graphs::FsmInt;

namespace {

// An unset field takes the caller's fallback, which differs from field to field: unset Tween means
// true, unset IsTransparent means false.
bool BoolOr(const FsmBool& field, bool fallback) { return field.IsNone() ? fallback : field.Value(); }

ostrel::GameObject* ObjectOf(const FsmGameObject& field) { return field.IsNone() ? nullptr : field.Value().get(); }

// Null for an unset field, an empty reference or an object without the component, so callers need
// a single test.
template <class T>
T* ComponentOf(const FsmGameObject& field) {
  ostrel::GameObject* go = ObjectOf(field);
  return go != nullptr ? go->GetComponent<T>() : nullptr;
}

// Storing is optional: an author who leaves the field unset simply gets no result.
void Store(FsmInt& store, int value) {
  if (!store.IsNone()) store.SetValue(value);
}

// Null while there is no current controller or it has no map; callers then keep their default
// result.
Map* RunningMap() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->GameMap.get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- nodes

void HideNode::Reset() {
  NodeActionBase::Reset();
  PerformPreHideAnim = true;
}

void HideNode::PerformAction() { _node->Hide(true, BoolOr(PerformPreHideAnim, true)); }

void IsNodeVisible::Reset() {
  NodeActionBase::Reset();
  TrueEvent = FsmEvent();
  FalseEvent = FsmEvent();
}

// If the event makes the graph leave the state, the base sees that its visit is over and doesn't
// finish again.
void IsNodeVisible::PerformAction() { SendEvent(_node->IsVisible() ? TrueEvent : FalseEvent); }

void MoveNode::Reset() {
  NodeActionBase::Reset();
  Position = FsmGameObject::None();
  Tween = true;
}

void MoveNode::PerformAction() {
  // Cleared before the early return, so that without a target OnPerformActionFinished ends the
  // action at once.
  _moving = false;
  ostrel::GameObject* target = ObjectOf(Position);
  if (target == nullptr) return;
  // Set before the coroutine starts: should the move end immediately, OnPerformActionFinished must
  // still leave the finish to the callback.
  _moving = true;
  const ostrel::graphs::FsmVisitToken visit = VisitToken();
  // The move runs on the node: it ends even when the state is left first, and
  // then finishes nothing.
  _node->StartCoroutine(_node->MoveTo(target->transform()->position(), BoolOr(Tween, true), [this, visit] {
    // The token guards against a move that ends after the state was left, or after it was entered
    // again for a newer visit.
    if (visit.IsCurrent()) Finish(visit);
  }));
}

void MoveNode::OnPerformActionFinished() {
  if (!_moving) Finish();
}

void RevealNode::Reset() {
  NodeActionBase::Reset();
  Highlight = true;
  Animate = true;
}

void RevealNode::PerformAction() {
  // A visible node gets neither a highlight nor a second reveal; the action just finishes.
  if (_node->IsVisible()) return;
  if (BoolOr(Highlight, true)) {
    // Gives back a highlight still held from before, since overwriting _highlight would drop the
    // reference that OnExit needs to return it.
    ReturnLocationHighlight(_highlight.get());
    _highlight = SpawnLocationHighlight(_node->transform()->position(), _node->transform()->rotation());
  }
  _node->Reveal(BoolOr(Animate, true), 0.0f);
}

void RevealNode::OnExit() {
  ReturnLocationHighlight(_highlight.get());
  // Cleared so that the same highlight isn't returned twice, by a later OnExit or by the next
  // PerformAction.
  _highlight.Reset();
}

void SetNodeTransparency::Reset() {
  NodeActionBase::Reset();
  IsTransparent = false;
}

// Linear between the two ends, with the time clamped to the fade. At 0.1 s of 0.5 s the progress
// is 0.2: fading in gives 0.1 + 0.9 * 0.2 = 0.28, fading out gives 1.0 - 0.9 * 0.2 = 0.82. Past
// 0.5 s the end value holds.
float SetNodeTransparency::FadeValue(bool toVisible, float elapsed) {
  const float start = toVisible ? kTransparentAlpha : 1.0f;
  const float end = toVisible ? 1.0f : kTransparentAlpha;
  return start + (end - start) * std::clamp(elapsed / kTweenDuration, 0.0f, 1.0f);
}

namespace {

// The parameters are taken by value because the coroutine outlives its caller's locals: the copies
// keep the material alive, and the Refs can be tested for objects destroyed meanwhile.
ostrel::Routine FadeToken(ostrel::Ref<GameNode> node, std::shared_ptr<ostrel::Material> material,
                          ostrel::Ref<Token3DPool> pool, TokenTypes type, bool toVisible) {
  const float startTime = ostrel::Time::time();
  for (;;) {
    const float elapsed = ostrel::Time::time() - startTime;
    // Leaves before writing, so the last value set in the loop falls short of the end by up to a
    // frame.
    if (elapsed >= SetNodeTransparency::kTweenDuration) break;
    material->SetFloat(SetNodeTransparency::kPropName, SetNodeTransparency::FadeValue(toVisible, elapsed));
    co_await ostrel::NextFrame{};
  }
  // Writes the exact end value, 1.0 or 0.1, whatever the frame times were.
  material->SetFloat(SetNodeTransparency::kPropName, SetNodeTransparency::FadeValue(toVisible, SetNodeTransparency::kTweenDuration));
  // A token that is fully visible again goes back to its opaque material; a faded one keeps the
  // transparent one. Node and pool are tested here because either may have gone during the fade.
  if (toVisible && node && pool) MOSKTools::SetSharedMaterialRecursive(node->transform(), pool->GetOpaqueMaterial(type));
}

}  // namespace

void SetNodeTransparency::PerformAction() {
  // Every test comes before the first change, so a node that can't be faded keeps its materials
  // untouched.
  if (!_node->Use3DToken() || _node->Token3D() == nullptr) return;
  GameController* controller = GameController::Current();
  Token3DManager* tokens = controller != nullptr ? controller->Tokens3DManager.get() : nullptr;
  Token3DPool* pool = tokens != nullptr ? tokens->GetTokenPool(_node->Token3DType) : nullptr;
  if (pool == nullptr || !pool->WhiteMaterialsTrans) return;
  if (_node->Token3D()->GetComponentInChildren<ostrel::Renderer>() == nullptr) return;
  std::shared_ptr<ostrel::Material> material = pool->WhiteMaterialsTrans;
  // The fade writes to the transparent material, so the node must wear it before the first step.
  MOSKTools::SetSharedMaterialRecursive(_node->transform(), material);
  // On the owner: the fade runs on when the state is left.
  StartCoroutineOnOwner(FadeToken(_node, material, pool, _node->Token3DType, !BoolOr(IsTransparent, false)));
}

void SetGameNodeType::Reset() {
  NodeActionBase::Reset();
  Type = GameNodeTypes::Encounter;
}

void SetGameNodeType::PerformAction() { _node->NodeType = Type; }

void SetTerrainIsUnique::Reset() {
  NodeActionBase::Reset();
  IsUnique = FsmBool::None();
}

void SetTerrainIsUnique::PerformAction() {
  // The unique effect belongs to terrain nodes; on others the action changes nothing and finishes.
  if (_node->NodeType != GameNodeTypes::Terrain) return;
  _node->IsUnique = BoolOr(IsUnique, false);
  // Reads back the value just stored, so the effect matches the node's flag. The effect is set up
  // before it is shown.
  if (_node->IsUnique) {
    _node->SetTerrainIsUniqueEffect();
    _node->ShowUniqueEffect();
  } else {
    _node->RemoveUniqueEffect();
  }
}

std::string SetTerrainIsUnique::ErrorCheck() {
  ostrel::GameObject* go = GetOwnerDefaultTarget(Node);
  GameNode* node = go != nullptr ? go->GetComponent<GameNode>() : nullptr;
  // Checks only a node that can be resolved now; an unresolved target is no error, as it may be
  // filled at run time.
  if (node != nullptr && node->NodeType != GameNodeTypes::Terrain) return "NodeType must be Terrain.";
  return {};
}

void SetTokenType::Reset() {
  NodeActionBase::Reset();
  Type = TokenTypes::None;
}

void SetTokenType::PerformAction() {
  // The type is stored even when no material can be found. None stops there and leaves the present
  // material on the node.
  _node->Token3DType = Type;
  if (Type == TokenTypes::None) return;
  GameController* controller = GameController::Current();
  Token3DManager* tokens = controller != nullptr ? controller->Tokens3DManager.get() : nullptr;
  if (tokens == nullptr) return;
  if (std::shared_ptr<ostrel::Material> material = tokens->GetTokenMaterial(Type)) _node->SetMaterial(material);
}

// ---------------------------------------------------------------- tiles

void HideTile::PerformAction() {
  // A tile without a material is still hidden.
  if (auto material = _tile->SharedMaterial()) material->SetRenderQueue(-1);
  _tile->SetVisibility(false, true);
}

void HighlightTileSpace::Reset() {
  FocusCamera = true;
  SpecifyIndex = FsmBool::None();
  IndexSpace = FsmInt::None();
}

void HighlightTileSpace::PerformAction() {
  const int count = _tile->GetSpaceCount();
  int index = BoolOr(SpecifyIndex, false) ? (IndexSpace.IsNone() ? 0 : IndexSpace.Value())
                                          : MOSKTools::GetRandomIndex(_tile->Spaces);
  // Keeps an authored or random index in range: with 4 spaces, 9 becomes 3 and -2 becomes 0. For a
  // tile without spaces the upper bound is raised from -1 to 0, because std::clamp needs a low
  // bound no greater than the high one.
  index = std::clamp(index, 0, std::max(count - 1, 0));
  _chosenIndex = index;
  // The tile's centre is the camera's target when GetSpace yields no space; no highlight is
  // spawned then.
  ostrel::Vector3 focus = _tile->Bounds().center;
  if (TileSpace* space = _tile->GetSpace(index)) {
    focus = space->GetCenterPosition();
    ReturnLocationHighlight(_highlight.get());
    _highlight = SpawnLocationHighlight(focus, space->transform()->rotation());
  }
  if (BoolOr(FocusCamera, true))
    if (ICameraController* camera = CurrentCamera()) camera->MoveCameraTo(focus);
}

void HighlightTileSpace::OnExit() {
  ReturnLocationHighlight(_highlight.get());
  _highlight.Reset();
}

void IsTileExplored::PerformAction() {
  // Needs both: a tile that is explored but hidden sends FalseEvent.
  SendEvent(_tile->IsVisible() && _tile->IsExplored() ? TrueEvent : FalseEvent);
}

void IsTileExplored::ErrorOut() {
  // Returns without Finish, so the action stays active and the log is the only sign. This takes an
  // author clearing the event, as it defaults to "FALSE".
  if (FalseEvent.IsNone()) {
    MOSKDebug::LogError("No FalseEvent to default to. Hanging...");
    return;
  }
  SendEvent(FalseEvent);
  Finish();
}

void IsTileRevealed::PerformAction() { SendEvent(_tile->IsVisible() ? TrueEvent : FalseEvent); }

// ---------------------------------------------------------------- plain

void CheckSpaceTrait::Reset() {
  TraitToCheck = SpaceTraits::None;
  HasTrait = FsmEvent();
  LacksTrait = FsmEvent();
}

void CheckSpaceTrait::OnEnter() {
  // Works on the graph's own object; there is no field to choose another node.
  ostrel::GameObject* go = owner();
  GameNode* node = go != nullptr ? go->GetComponent<GameNode>() : nullptr;
  if (node == nullptr) {
    MOSKDebug::LogError("Cannot find Node");
  } else if (!node->Space) {
    MOSKDebug::LogError("Cannot find Space");
  } else {
    SendEvent(node->Space->HasAny(TraitToCheck) ? HasTrait : LacksTrait);
  }
  Finish();
}

void HideThisNode::OnEnter() {
  ostrel::GameObject* go = owner();
  if (VARN::Node* node = go != nullptr ? go->GetComponent<VARN::Node>() : nullptr) node->Hide(true, true);
  Finish();
}

void GetStartTileId::Reset() { storeValue = FsmInt::None(); }

void GetStartTileId::OnEnter() {
  // The default result: it stays when no map is running or the map has no start tile.
  Store(storeValue, -1);
  if (Map* map = RunningMap())
    if (Tile* start = map->StartTile()) Store(storeValue, start->Id());
  Finish();
}

void GetTerrainNodeType::Reset() {
  gameObject = ostrel::graphs::FsmOwnerDefault::Owner();
  storeValue = FsmInt::None();
}

void GetTerrainNodeType::OnEnter() {
  Store(storeValue, -1);
  ostrel::GameObject* go = GetOwnerDefaultTarget(gameObject);
  GameNode* node = go != nullptr ? go->GetComponent<GameNode>() : nullptr;
  // Any other node type keeps the -1, as does a terrain node without a model.
  if (node != nullptr && node->NodeType == GameNodeTypes::Terrain)
    if (TerrainNodeModel* model = node->TerrainModel.get()) Store(storeValue, model->Id());
  Finish();
}

void NodeLookupAction::Reset() {
  Self = FsmBool::None();
  Node = FsmGameObject::None();
  storeValue = FsmInt::None();
}

// Self wins over Node when both are set.
ostrel::GameObject* NodeLookupAction::NodeObject() const { return BoolOr(Self, false) ? owner() : ObjectOf(Node); }

void GetTileId::OnEnter() {
  Store(storeValue, -1);
  ostrel::GameObject* go = NodeObject();
  if (GameNode* node = go != nullptr ? go->GetComponent<GameNode>() : nullptr) {
    // A node with a space takes the tile of that space and doesn't fall back to its parents, even
    // if the space has no tile. Only a node without a space searches upwards for one.
    if (node->Space) {
      Tile* tile = node->Space->Tile.get();
      if (tile != nullptr && tile->Model) Store(storeValue, tile->Id());
    } else if (Tile* tile = go->GetComponentInParent<Tile>()) {
      // A tile without a model keeps the stored -1, as its id isn't read.
      if (tile->Model) Store(storeValue, tile->Id());
    }
  }
  Finish();
}

void GetTileSpaceIndex::OnEnter() {
  Store(storeValue, -1);
  ostrel::GameObject* go = NodeObject();
  // Unlike GetTileId there is no search through the parents: without a space there is no index to
  // give.
  if (GameNode* node = go != nullptr ? go->GetComponent<GameNode>() : nullptr)
    if (TileSpace* space = node->Space.get())
      if (Tile* tile = space->Tile.get()) Store(storeValue, tile->IndexOf(space));
  Finish();
}

void LockUnlockEncounter::Reset() {
  Encounter = {};
  Unlock = true;
}

void LockUnlockEncounter::OnEnter() {
  EncounterModel* encounter = Encounter.Get();
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  // Other encounter types are left out of the list, and nothing happens without a current game
  // record.
  if (encounter != nullptr && record != nullptr && encounter->Type == EncounterTypes::Chain) {
    std::vector<int>& unlocked = record->UnlockedChainEncounterIds;
    if (BoolOr(Unlock, false)) {
      // Unlocking an encounter twice leaves it in the list once.
      MOSKTools::AddUniqueItem(unlocked, encounter->Id());
    } else {
      // Removes every match, and does nothing when the encounter wasn't unlocked.
      std::erase(unlocked, encounter->Id());
    }
  }
  Finish();
}

std::string LockUnlockEncounter::ErrorCheck() {
  if (!Encounter.IsSet()) return "Encounter is required.";
  // A reference that is set but can't be resolved passes, since its type is unknown.
  if (EncounterModel* encounter = Encounter.Get(); encounter != nullptr && encounter->Type != EncounterTypes::Chain)
    return "Encounter isn't a chain encounter, this action will have no effect";
  return {};
}

void SetTileSepiaValue::Reset() {
  Tile = FsmGameObject::None();
  IsSepia = false;
}

void SetTileSepiaValue::OnEnter() {
  // Without a tile the action does nothing but finish.
  if (VARN::Tile* tile = ComponentOf<VARN::Tile>(Tile)) tile->SetSepiaTone(BoolOr(IsSepia, false), true);
  Finish();
}

void SetTileState::Reset() {
  Tile = FsmGameObject::None();
  IsVisible = false;
  IsExplored = false;
}

void SetTileState::OnEnter() {
  if (VARN::Tile* tile = ComponentOf<VARN::Tile>(Tile)) {
    // In this order: the sepia tone follows the explore state just set.
    tile->SetVisibility(BoolOr(IsVisible, false), true);
    tile->SetExploreState(BoolOr(IsExplored, false), true);
    tile->SyncSepiaTone(true);
  }
  Finish();
}

}  // namespace MOSK::VARN::Actions
