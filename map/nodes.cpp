/*
 * Runs a board node from setup through reveal, hide, move and tap. Reveal and Hide first make sure
 * Initialize has run, flip _isVisible, and then hand over to virtual hooks; GameNode overrides
 * these to take tokens from pools and to keep the running game's node lists and terrain counts.
 * _isVisible is the state that ties the steps together: OnTweenFinished reads it to decide whether
 * the token stays on the board. The game, HUD, cues and pools are looked up through MapServices at
 * each use, and a null result skips that step.
 */
#include "map/nodes.h"

#include <algorithm>

#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/mosktools.h"
#include "foundation/prefab_pool.h"
#include "map/services.h"
#include "map/tile.h"
#include "map/tokens.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/random.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

// The function-local static is built on the first call, so the returned reference stays valid
// afterwards. _tweener, _isVisible and _localScaleStart are not registered because Initialize sets
// them at run time.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Node>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<Node>()
                                           .Field("Highlight", &Node::Highlight)
                                           .Field("_collider", &Node::_collider)
                                           .Field("_fsm", &Node::_fsm)
                                           .Field("_tweenScale", &Node::_tweenScale)
                                           .Field("_additionalRenderers", &Node::_additionalRenderers)
                                           .Field("_focalPointOnPress", &Node::_focalPointOnPress)
                                           .Field("_token3D", &Node::_token3D)
                                           .Build();
  return info;
}

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<GameNode>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<GameNode>()
                                           .Inherit<Node>()
                                           .Field("Token3DType", &GameNode::Token3DType)
                                           .Field("NodeType", &GameNode::NodeType)
                                           .Field("EncounterId", &GameNode::EncounterId)
                                           .Field("TerrainId", &GameNode::TerrainId)
                                           .Field("IsUnique", &GameNode::IsUnique)
                                           .Field("IsRandomTerrain", &GameNode::IsRandomTerrain)
                                           .Field("Space", &GameNode::Space)
                                           .Field("TerrainModel", &GameNode::TerrainModel)
                                           .Field("PitInfo", &GameNode::PitInfo)
                                           .Field("UniqueTokenId", &GameNode::UniqueTokenId)
                                           .Build();
  return info;
}

// The friend declaration in NPC is what allows the addresses of its private health fields to be
// taken here.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<NPC>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<NPC>()
                                           .Inherit<Node>()
                                           .Field("_currentHealth", &NPC::_currentHealth)
                                           .Field("_maxHealth", &NPC::_maxHealth)
                                           .Build();
  return info;
}

// ---------------------------------------------------------------- Node

const std::vector<ostrel::Keyframe>& Node::s_tweenCurveKeys() {
  // With a start slope of 1 and an end slope of -2 the cubic is t + 3t² - 3t³. At t = 0.8 that
  // gives 0.8 + 1.92 - 1.536 = 1.184, and at t = 1 exactly 1.
  static const std::vector<ostrel::Keyframe> keys{ostrel::Keyframe(0.0f, 0.0f, 0.0f, 1.0f),
                                                  ostrel::Keyframe(1.0f, 1.0f, -2.0f, 0.0f)};
  return keys;
}

// A node without a graph, or with a finished one, does not count as processing even when
// _processingState is non-zero.
bool Node::IsProcessing() const {
  const ostrel::graphs::FsmComponent* component = _fsm.get();
  return component != nullptr && component->fsm() != nullptr && !component->fsm()->Finished() &&
         _processingState != 0;
}

// The path is worked out on the first call and cached, so a later rename or a move to another
// parent does not show in it.
const std::string& Node::FullObjectPath() {
  if (_fullObjectPath.empty()) _fullObjectPath = Common::MOSKTools::GetFullName(gameObject());
  return _fullObjectPath;
}

const std::string& Node::Name() const { return gameObject()->name(); }

float Node::TweenDuration() const { return _tweener ? _tweener->duration : 0.0f; }

bool Node::IsTweening() const { return _tweener && _tweener->enabled(); }

// Awake, Reveal and Hide all come through here, whichever is first; the flag makes later calls
// return at once. The children have to be in place before that first call, since they are not
// searched for again.
void Node::Initialize() {
  if (_initialized) return;
  // A token assigned beforehand is kept as it is: its renderer is not switched off and its
  // collider is not looked up. Otherwise the object of the mesh renderer that is found becomes the
  // token and starts hidden.
  if (!_token3D) {
    if (auto* renderer = GetComponentInChildren<ostrel::MeshRenderer>(false)) {
      _token3D = renderer->gameObject();
      renderer->SetEnabled(false);
      _collider = renderer->gameObject()->GetComponent<ostrel::Collider>();
    }
  }
  _fsm = GetComponentInChildren<ostrel::graphs::FsmComponent>(true);
  if (Highlight) ClearHighlight();
  if (_collider) _collider->SetEnabled(false);
  _isVisible = false;
  // Taken before any tween has run. OnTweenFinished restores this scale, so a value read halfway
  // through a shrink would leave the node small for good.
  _localScaleStart = transform()->localScale();
  ostrel::ui::TweenScale* tween = GetComponent<ostrel::ui::TweenScale>();
  // A scale tween already on the object is used with its own settings; the values below apply just
  // to one that is added here.
  if (tween == nullptr) {
    // Added disabled so that it does not play on its own.
    ostrel::DeferredAwakeScope defer;
    tween = gameObject()->AddComponent<ostrel::ui::TweenScale>();
    tween->SetEnabled(false);
    // A node of scale 1 therefore grows from 0.1 to 1 and shrinks the other way.
    tween->from = _localScaleStart * 0.1f;
    tween->to = _localScaleStart;
    tween->duration = kTweenDuration;
    tween->animationCurve = ostrel::AnimationCurve(s_tweenCurveKeys());
    // The callback checks this reference instead of relying on a captured this, so a finish
    // reported after the node is gone does nothing.
    ostrel::Ref<Node> self(this);
    tween->SetOnFinished([self] {
      if (self) self->OnTweenFinished();
    });
  }
  _tweener = tween;
  _initialized = true;
}

// Switches the highlight's two named children off; a highlight lacking either of them is accepted.
void Node::InitializeHighlight() {
  if (!Highlight) return;
  for (const char* child : {"Circle", "VFX"}) {
    if (ostrel::Transform* t = Highlight->transform()->Find(child)) t->gameObject()->SetActive(false);
  }
}

// The object goes back to its pool before the reference is dropped. Without a highlight service or
// pool the node merely lets go of it.
void Node::ClearHighlight() {
  if (Highlight) {
    IHighlightServices* highlights = MapServices::Highlights();
    Common::PrefabPool* pool = highlights != nullptr ? highlights->PoolLocationHighlights() : nullptr;
    if (pool != nullptr) pool->Return(Highlight.get());
  }
  Highlight.Reset();
}

void Node::SetMaterial(const std::shared_ptr<ostrel::Material>& mat) {
  if (!_token3D) return;
  if (auto* renderer = _token3D->GetComponent<ostrel::MeshRenderer>()) renderer->SetSharedMaterial(mat);
}

// The state is set before the event is sent because the graph can react inside SendEvent. Set
// afterwards, it would overwrite a value written during that reaction. Without a graph nothing
// changes, so the node cannot be left marked as busy.
void Node::RaiseEvent(const std::string& eventName) {
  if (!_fsm || _fsm->fsm() == nullptr) return;
  _processingState = 1;
  _fsm->fsm()->SendEvent(eventName);
}

namespace {
// The parameters are taken by value and so live in the coroutine frame across the wait. The call
// after it is virtual, which brings a GameNode to its own Spawn3DToken.
ostrel::Routine DelayedSpawn(Node* node, float delay, bool dropIn) {
  co_await ostrel::WaitForSeconds(delay);
  node->Spawn3DToken(dropIn);
}
}  // namespace

// A zero or negative delay spawns within this call, so a caller can use the token straight away.
void Node::Reveal3DToken(bool dropIn, float delay) {
  if (delay > 0.0f) {
    ostrel::Routine routine = DelayedSpawn(this, delay, dropIn);
    StartCoroutine(std::move(routine));
  } else {
    Spawn3DToken(dropIn);
  }
}

void Node::Reveal() { Reveal(true, ostrel::Random::Range(0.0f, kMaxRevealDelay)); }

// Does nothing if the node is already visible. Only the token waits for the delay: the flags, the
// graph and the OnReveal bookkeeping change during this call. No scale tween is started here; the
// drop animation belongs to Spawn3DToken.
void Node::Reveal(bool animate, float delay) {
  Initialize();
  if (_isVisible) return;
  if (_tweener && _tweener->enabled() && _tweener->direction() == ostrel::ui::UITweener::Direction::Forward) return;
  PreReveal(animate);
  // Set even if a shrink is still running. When that tween ends, OnTweenFinished finds the flag
  // true and leaves the token shown instead of releasing it.
  _isVisible = true;
  _hasBeenRevealed = true;
  Reveal3DToken(animate, delay);
  if (Highlight) ClearHighlight();
  // Comes after Reveal3DToken because a pooled token may bring the collider with it, which an
  // undelayed spawn has stored by now.
  if (_collider) _collider->SetEnabled(true);
  if (_fsm) _fsm->gameObject()->SetActive(true);
  OnReveal();
}

// Mirror of Reveal. A tweened hide returns while the token is still shrinking, yet the collider is
// already off and OnHide has run, so the node can no longer be tapped and is out of the game's
// bookkeeping.
void Node::Hide(bool tween, bool performPreHideAnimation) {
  Initialize();
  if (!_isVisible) return;
  if (_tweener && _tweener->enabled() && _tweener->direction() == ostrel::ui::UITweener::Direction::Reverse) return;
  PreHide(tween, performPreHideAnimation);
  // Has to come before the tween or the direct OnTweenFinished call, since that method hides the
  // token only when this flag is false.
  _isVisible = false;
  if (tween && _tweener) StartTweens(false);
  else OnTweenFinished();
  if (_collider) _collider->SetEnabled(false);
  if (Highlight) ClearHighlight();
  OnHide();
}

// _tweenScale is an optional second tween that runs alongside _tweener. Hide checks _tweener
// before it calls this.
void Node::StartTweens(bool forward) {
  if (forward) {
    Common::MOSKTools::ResetPlayForward(_tweener.get());
    if (_tweenScale) Common::MOSKTools::ResetPlayForward(_tweenScale.get());
  } else {
    Common::MOSKTools::ResetPlayReverse(_tweener.get());
    if (_tweenScale) Common::MOSKTools::ResetPlayReverse(_tweenScale.get());
  }
}

// Common end of a tweened and an untweened hide, also reached when a forward tween finishes;
// _isVisible, not the tween's direction, decides the outcome.
void Node::OnTweenFinished() {
  if (_token3D) {
    if (auto* renderer = _token3D->GetComponent<ostrel::MeshRenderer>()) renderer->SetEnabled(_isVisible);
  }
  if (_tweener) _tweener->delay = 0.0f;
  // A shrink ends at a tenth of the size. Since Reveal plays no growing tween, the full scale has
  // to be restored here for the next reveal.
  transform()->SetLocalScale(_localScaleStart);
  // Pooled objects are released at this point and not in Hide, so that they stay on the board
  // until the shrink is over.
  if (!_isVisible && _token3D) Hide3DToken();
}

// Shrinks the node, moves it while it is small, then grows it again. Without a tween it jumps
// straight to the position. The callback runs last on either path.
ostrel::Routine Node::MoveTo(ostrel::Vector3 worldPos, bool tween, std::function<void()> finishedCallback) {
  ostrel::ui::UITweener* tweener = _tweener.get();
  if (tween && tweener != nullptr) {
    // Adds to any delay still pending instead of replacing it: 0.2 s left and a 0.5 s tween give
    // 0.7 s, during which OnNodeClicked refuses taps.
    if (IRunningGame* game = MapServices::Game()) game->SetInputDelay(game->InputDelay() + tweener->duration);
    tweener->SetTweenFactor(1.0f);
    ostrel::Routine shrink = Common::MOSKTools::CoroutinePlayReverse(tweener);
    co_await std::move(shrink);
  }
  transform()->SetPosition(worldPos);
  // Fetched again because the component may have gone during the wait, which would leave the
  // earlier raw pointer dangling.
  tweener = _tweener.get();
  if (tween && tweener != nullptr) {
    // Starts the growth from the small end, whatever scale the shrink left behind.
    tweener->SetTweenFactor(0.0f);
    ostrel::Routine grow = Common::MOSKTools::CoroutinePlayForward(tweener);
    co_await std::move(grow);
  }
  if (finishedCallback) finishedCallback();
}

// ---------------------------------------------------------------- GameNode

namespace {

Token3DManager* Tokens() {
  IRunningGame* game = MapServices::Game();
  return game != nullptr ? game->Tokens3DManager() : nullptr;
}

// Encounters and threats share one list. Null means that the type has no list, or that no game is
// running, and the callers then skip their bookkeeping. The list belongs to the game.
std::vector<ostrel::Ref<GameNode>>* ListFor(GameNodeTypes type) {
  IRunningGame* game = MapServices::Game();
  if (game == nullptr) return nullptr;
  switch (type) {
    case GameNodeTypes::Encounter:
    case GameNodeTypes::Threat: return game->ActiveNodes(ActiveNodeList::Encounters);
    case GameNodeTypes::Darkness: return game->ActiveNodes(ActiveNodeList::Darkness);
    case GameNodeTypes::Difficult: return game->ActiveNodes(ActiveNodeList::Difficult);
    case GameNodeTypes::Fortified: return game->ActiveNodes(ActiveNodeList::Fortified);
    default: return nullptr;
  }
}

}  // namespace

bool GameNode::Use3DToken() const { return Token3DType != TokenTypes::None; }

// The refusals come first, so a tap during a message, an input delay or the end of a round has no
// effect at all. Unlike RaiseEvent, a tap leaves the processing state alone.
void GameNode::OnNodeClicked() {
  if (!Fsm() || Fsm()->fsm() == nullptr) return;
  IGameHud* hud = MapServices::Hud();
  if (hud != nullptr && hud->IsShowingMessage()) return;
  IRunningGame* game = MapServices::Game();
  if (game != nullptr && (game->InputDelay() > 0.0f || game->IsEndingRound())) return;
  if (game != nullptr) game->MoveCameraTo(transform()->position(), kCameraMoveDuration);
  Fsm()->fsm()->SendEvent(kEventNodeClicked);
  if (IBoardCues* cues = MapServices::Cues()) cues->PlayTokenClick(static_cast<int>(Token3DType));
}

// Terrain is counted per model id and does not enter a list; other types go into the list from
// ListFor, at most once. GetRandomTerrainType reads these counts to respect the caps.
void GameNode::OnReveal() {
  if (NodeType == GameNodeTypes::Terrain) {
    if (!TerrainModel) return;
    IRunningGame* game = MapServices::Game();
    std::map<int, int>* counts = game != nullptr ? game->TerrainNodeCounts() : nullptr;
    if (counts != nullptr) ++(*counts)[TerrainModel->Id()];
    return;
  }
  if (std::vector<ostrel::Ref<GameNode>>* list = ListFor(NodeType)) {
    const ostrel::Ref<GameNode> self(this);
    if (std::find(list->begin(), list->end(), self) == list->end()) list->push_back(self);
  }
}

void GameNode::OnHide() {
  if (NodeType == GameNodeTypes::Terrain) {
    if (!TerrainModel) return;
    IRunningGame* game = MapServices::Game();
    std::map<int, int>* counts = game != nullptr ? game->TerrainNodeCounts() : nullptr;
    if (counts != nullptr) {
      // Uses find instead of the index operator so that an id never counted gets no entry. The
      // clamp keeps a count that was reset meanwhile at 0: max(0, 0 - 1) = 0.
      auto it = counts->find(TerrainModel->Id());
      if (it != counts->end()) it->second = std::max(0, it->second - 1);
    }
    // The board's pit is switched off only outside the classic battleboard, and only while this
    // object is active, as the delayed routine is started on it.
    if (TerrainModel->IsPit() && !Common::MOSKPlayerPrefs::GetBool(kPrefBattleboardClassic, false) &&
        gameObject()->activeInHierarchy()) {
      ostrel::Routine routine = CoroutineHidePit();
      StartCoroutine(std::move(routine));
    }
    return;
  }
  if (std::vector<ostrel::Ref<GameNode>>* list = ListFor(NodeType)) {
    const ostrel::Ref<GameNode> self(this);
    list->erase(std::remove(list->begin(), list->end(), self), list->end());
  }
}

// The game and PitInfo are read after the wait, so the values at that moment count, not those at
// the time of the hide.
ostrel::Routine GameNode::CoroutineHidePit() {
  co_await ostrel::WaitForSeconds(kPitHideDelay);
  if (IRunningGame* game = MapServices::Game()) game->SetPitVisibility(PitInfo.BoardIndex, PitInfo.PitIndex, false);
}

// Works in two parts: the flat token, taken from a pool if the node has none, and then the full 3D
// piece for types that have one. The second does not depend on the first having succeeded.
void GameNode::Spawn3DToken(bool dropIn) {
  Token3DManager* tokens = Tokens();
  if (!_token3D && (Use3DToken() || (NodeType == GameNodeTypes::Terrain && IsRandomTerrain))) {
    Token3DPool* pool = tokens != nullptr ? tokens->GetTokenPool(Token3DType) : nullptr;
    // A type without pool (a random terrain still without a type) spawns nothing.
    if (pool == nullptr || !pool->Pool) {
      ostrel::Debug::LogError("GameNode: no token pool for token type " + std::to_string(static_cast<int>(Token3DType)),
                              this);
    } else if (ostrel::GameObject* token = pool->Pool->Spawn(transform()->position(), ostrel::Quaternion::identity)) {
      token->transform()->SetParent(transform(), true);
      _token3D = token;
      if (auto* renderer = token->GetComponent<ostrel::MeshRenderer>())
        renderer->SetSharedMaterial(pool->GetOpaqueMaterial(Token3DType));
      // A collider the node already has is kept; the token's own fills in only when there is none.
      if (!_collider) _collider = token->GetComponent<ostrel::Collider>();
    }
  }
  if (_token3D) {
    _token3D->SetActive(true);
    if (auto* renderer = _token3D->GetComponent<ostrel::MeshRenderer>()) renderer->SetEnabled(true);
    if (auto* animation = _token3D->GetComponent<ostrel::Animation>()) {
      if (dropIn) {
        ostrel::Vector3 p = _token3D->transform()->localPosition();
        // The token is moved away only when it has an animation component. Without one it keeps
        // its place, as nothing would play to bring it back.
        p.z = -100.0f;
        _token3D->transform()->SetLocalPosition(p);
      }
      if (ostrel::AnimationState* state = animation->GetState("FallingNode")) {
        // Time 0 plays the fall from its start; time 1 begins at its end, so the token lies
        // settled at once.
        state->SetNormalizedTime(dropIn ? 0.0f : 1.0f);
        animation->Play("FallingNode");
      }
      if (dropIn) {
        if (IBoardCues* cues = MapServices::Cues()) {
          cues->PlayTokenFalling(0.15f);
          cues->PlayTokenHitGround(0.5f);
        }
      }
    }
    // Needs _token3D to be set, because the effect is attached to it.
    SetIsUniqueEffect();
  }
  if (tokens != nullptr && Token3DManager::HasFull3DMeshPiece(Token3DType)) {
    if (Common::PrefabPool* pieces = tokens->GetPiecesPool(Token3DType)) {
      if (ostrel::GameObject* piece = pieces->Spawn()) {
        Common::MOSKTools::SetParent(piece->transform(), transform(), ostrel::Vector3::zero,
                                     ostrel::Quaternion::Euler(-90.0f, 0.0f, 0.0f));
        // The piece is kept ready but inactive; Full3DMesh() gives access to it.
        piece->SetActive(false);
        _full3DMesh = piece;
        SetIsUniqueEffect3D();
      }
    }
  }
}

// Token3DType selects the pools here just as it did at spawn. It must not change while the node is
// shown, or the objects would go back to the wrong pool.
void GameNode::Hide3DToken() {
  if (_token3D) {
    if (auto* animation = _token3D->GetComponent<ostrel::Animation>()) animation->Rewind();
  }
  Token3DManager* tokens = Tokens();
  // Only a random terrain gives its flat token back, as its type can differ next time. Other nodes
  // keep theirs for the next reveal.
  if (IsRandomTerrain && _token3D) {
    Token3DPool* pool = tokens != nullptr ? tokens->GetTokenPool(Token3DType) : nullptr;
    if (pool != nullptr && pool->Pool) pool->Pool->Return(_token3D.get());
    _token3D.Reset();
  }
  if (_full3DMesh) {
    Common::PrefabPool* pieces = tokens != nullptr ? tokens->GetPiecesPool(Token3DType) : nullptr;
    if (pieces != nullptr) pieces->Return(_full3DMesh.get());
    _full3DMesh.Reset();
  }
  RemoveUniqueEffect();
}

void GameNode::SetIsUniqueEffect() {
  if (NodeType != GameNodeTypes::Terrain || !IsUnique || !_token3D) return;
  Token3DManager* tokens = Tokens();
  Token3DPool* pool = tokens != nullptr ? tokens->GetTokenPool(Token3DType) : nullptr;
  if (pool == nullptr || !pool->PoolFX) return;
  if (ostrel::GameObject* fx = pool->PoolFX->Spawn(transform()->position())) {
    Common::MOSKTools::SetParentDefault(fx->transform(), _token3D->transform());
    _uniqueEffectToken = fx;
  }
}

// Looks for a particle system whose name contains "UniqueFX", so "Sparks_UniqueFX" matches too,
// and takes the first. The object found is part of the piece and has no pool of its own.
void GameNode::SetIsUniqueEffect3D() {
  if (!IsUnique || !Token3DManager::HasFull3DMeshPiece(Token3DType) || !_full3DMesh) return;
  for (ostrel::ParticleSystem* ps : _full3DMesh->GetComponentsInChildren<ostrel::ParticleSystem>(true)) {
    if (ps->gameObject()->name().find("UniqueFX") != std::string::npos) {
      _uniqueEffectToken3D = ps->gameObject();
      return;
    }
  }
}

void GameNode::SetTerrainIsUniqueEffect() {
  SetIsUniqueEffect();
  SetIsUniqueEffect3D();
}

void GameNode::ShowUniqueEffect() {
  if (_uniqueEffectToken) _uniqueEffectToken->SetActive(true);
  if (_uniqueEffectToken3D) _uniqueEffectToken3D->SetActive(true);
}

// The two effects end differently: the flat one is returned to its pool, while the 3D one is part
// of the piece and is just switched off, so the pooled piece does not keep it showing.
void GameNode::RemoveUniqueEffect() {
  if (_uniqueEffectToken) {
    Token3DManager* tokens = Tokens();
    Token3DPool* pool = tokens != nullptr ? tokens->GetTokenPool(Token3DType) : nullptr;
    if (pool != nullptr && pool->PoolFX) pool->PoolFX->Return(_uniqueEffectToken.get());
    _uniqueEffectToken.Reset();
  }
  if (_uniqueEffectToken3D) {
    _uniqueEffectToken3D->SetActive(false);
    _uniqueEffectToken3D.Reset();
  }
}

// Works in one direction: it hides a node whose space is inactive but does not reveal it again
// later.
void GameNode::UpdateVisibility() {
  if (Space && !Space->gameObject()->activeInHierarchy()) Hide();
}

TerrainNodeModel* GameNode::GetRandomTerrainType() {
  std::vector<TerrainNodeModel*> owned = OwnedTerrainNodes();
  if (owned.empty()) return nullptr;
  IRunningGame* game = MapServices::Game();
  const std::map<int, int>* counts = game != nullptr ? game->TerrainNodeCounts() : nullptr;
  // An id without an entry, or no running game, counts as 0.
  auto countOf = [counts](int id) {
    if (counts == nullptr) return 0;
    auto it = counts->find(id);
    return it == counts->end() ? 0 : it->second;
  };
  std::vector<TerrainNodeModel*> eligible;
  for (TerrainNodeModel* t : owned) {
    if (!t || !t->RandomEligible) continue;
    // Both sides of a piece draw on the same cap. With a cap of 2, one of each side gives 1 + 1 =
    // 2, which is not below 2, so neither can be drawn. A terrain that is its own other side is
    // counted twice.
    if (countOf(t->Id()) + countOf(t->OtherSideId) < t->MaxCountInPlay) eligible.push_back(t);
  }
  if (eligible.empty()) return nullptr;
  return Common::MOSKTools::GetRandomElement(eligible);
}

}  // namespace MOSK::VARN
