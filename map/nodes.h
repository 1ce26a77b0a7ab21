/*
 * Declares the node base class and its two variants. Node fixes the order of reveal and hide in
 * non-virtual methods and leaves what differs to virtual hooks, mostly with empty defaults;
 * GameNode fills them with tokens, game bookkeeping and taps, while NPC adds just health values.
 * The references a node works with are collected by Initialize, which Awake, Reveal and Hide call,
 * so the accessors for token, collider, graph and tween can return null before then.
 */
#pragma once
// Board nodes: points of interest with their own small state graph, a flat
// token that drops onto the board when revealed, an optional full 3D piece,
// and a collider through which the player taps them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/graphs/yieldable.h"
#include "map/content_view.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/routine.h"
#include "platform/graphs/fsm_component.h"
#include "platform/widgets/tweens.h"

namespace MOSK::VARN {

class TileSpace;
struct NodeTestAccess;

// Visibility is to be changed through Reveal and Hide, as these keep the flag, token, collider and
// bookkeeping in step. The On... and Pre... hooks run only on a real change, not on a repeated
// call.
class Node : public ostrel::Behaviour, public Common::IYieldable {
 public:
  // The location highlight shown on the node (a pooled object).
  ostrel::Ref<ostrel::GameObject> Highlight;

  // The scale tween's curve: overshoots 1 (about 1.18 at 80 %) before ending at 1.
  static const std::vector<ostrel::Keyframe>& s_tweenCurveKeys();
  // Applies to the tween that Initialize adds; one already on the object keeps its own duration,
  // which TweenDuration() reports.
  static constexpr float kTweenDuration = 0.5f;
  // Layer of a node's tap collider: board taps cast against this layer alone.
  static constexpr int kTapLayer = 8;
  static constexpr float kMaxRevealDelay = 0.5f;

  // ---- IYieldable
  bool IsProcessing() const override;
  int ProcessingState() const override { return _processingState; }
  // The way back to 0: RaiseEvent sets the state to 1, and neither Hide nor Reveal clears it.
  void SetProcessingState(int value) override { _processingState = value; }

  virtual bool Use3DToken() const { return false; }
  virtual ostrel::Color GetHighlightColor() const { return ostrel::Color(1, 1, 1, 1); }
  virtual void InitializeHighlight();
  virtual void Reveal3DToken(bool dropIn, float delay);
  // Called when a hide has completed and the token may be released, which for a tweened hide is
  // later than OnHide.
  virtual void Hide3DToken() {}
  virtual void OnNodeClicked() {}
  virtual void OnReveal() {}
  virtual void OnHide() {}
  virtual void PreReveal(bool /*tween*/) {}
  virtual void PreHide(bool /*tween*/, bool /*performPreHideAnimation*/) {}
  void Awake() override { Initialize(); }
  void Start() override {}
  void OnDestroy() override {}
  virtual void Initialize();
  // May run some time after OnReveal, when the reveal was given a delay.
  virtual void Spawn3DToken(bool /*dropIn*/) {}

  const std::string& FullObjectPath();
  const std::string& Name() const;
  ostrel::graphs::FsmComponent* Fsm() const { return _fsm.get(); }
  bool IsEnabled() const { return enabled(); }
  bool IsVisible() const { return _isVisible; }
  bool HasBeenRevealed() const { return _hasBeenRevealed; }
  ostrel::GameObject* Token3D() const { return _token3D.get(); }
  ostrel::GameObject* Full3DMesh() const { return _full3DMesh.get(); }
  ostrel::Collider* NodeCollider() const { return _collider.get(); }
  ostrel::ui::UITweener* Tweener() const { return _tweener.get(); }
  float TweenDuration() const;
  bool IsTweening() const;

  void Click() { OnNodeClicked(); }
  void RaiseEvent(const std::string& eventName);
  // A random delay of 0 to 0.5 s, drawn afresh on every call.
  void Reveal();
  void Reveal(bool animate, float delay);
  // The short forms fill in true for what is left out, so a plain Hide() is tweened and the token
  // is still there when it returns.
  void Hide() { Hide(true, true); }
  void Hide(bool tween) { Hide(tween, true); }
  void Hide(bool tween, bool performPreHideAnimation);
  // The caller passes the returned routine to StartCoroutine. The position and callback are taken
  // by value because they are used after the waits.
  ostrel::Routine MoveTo(ostrel::Vector3 worldPos, bool tween, std::function<void()> finishedCallback);
  void ClearHighlight();
  void SetMaterial(const std::shared_ptr<ostrel::Material>& mat);
  void StartTweens(bool forward);
  void OnTweenFinished();

 protected:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Node>);
  friend struct NodeTestAccess;
  ostrel::Ref<ostrel::Collider> _collider;
  // The logical state, not what is on screen: already false while the token shrinks, and already
  // true while a delayed token has yet to appear.
  bool _isVisible = false;
  // Set by the first reveal and kept through later hides.
  bool _hasBeenRevealed = false;
  ostrel::Ref<ostrel::graphs::FsmComponent> _fsm;
  ostrel::Ref<ostrel::ui::UITweener> _tweenAlpha;
  // Optional extra tween, played together with _tweener by StartTweens.
  ostrel::Ref<ostrel::ui::TweenScale> _tweenScale;
  // The tween that guards, hides and moves rely on; found or added by Initialize.
  ostrel::Ref<ostrel::ui::UITweener> _tweener;
  std::vector<ostrel::Ref<ostrel::SpriteRenderer>> _additionalRenderers;
  bool _initialized = false;
  ostrel::Vector3 _focalPointOnPress;
  std::string _fullObjectPath;
  ostrel::Vector3 _localScaleStart = ostrel::Vector3::one;
  // Either a child found by Initialize or an object that GameNode took from a pool.
  ostrel::Ref<ostrel::GameObject> _token3D;
  ostrel::Ref<ostrel::GameObject> _uniqueEffectToken;
  ostrel::Ref<ostrel::GameObject> _full3DMesh;
  // A child of _full3DMesh, so it is switched off and not returned to a pool.
  ostrel::Ref<ostrel::GameObject> _uniqueEffectToken3D;
  int32_t _processingState = 0;
};

// Names one pit by board and index; GameNode passes both on when a hidden pit is to disappear from
// the board.
struct PitNodeInfo {
  int32_t BoardIndex = 0;
  int32_t PitIndex = 0;
};
OSTREL_FIELDS(PitNodeInfo, BoardIndex, PitIndex)

class GameNode : public Node {
 public:
  // The state graph has to have a transition for exactly this text, or a tap does not move it to
  // another state.
  static constexpr const char* kEventNodeClicked = "NODE CLICKED";
  static constexpr const char* kPrefBattleboardClassic = "PREF_BB_CLASSIC";
  static constexpr float kCameraMoveDuration = 0.75f;
  static constexpr float kPitHideDelay = 0.35f;

  // The value decides which token and piece pools are used, at spawn as well as on return.
  TokenTypes Token3DType = static_cast<TokenTypes>(0);
  GameNodeTypes NodeType = static_cast<GameNodeTypes>(0);
  int32_t EncounterId = -1;
  int32_t TerrainId = -1;
  bool IsUnique = false;
  // Lets a node ask for a pooled token even if its type is None, and makes it return that token
  // when hidden.
  bool IsRandomTerrain = false;
  ostrel::Ref<TileSpace> Space;
  // Terrain without a model is left out of the counts on reveal and on hide alike.
  TerrainNodeModelRef TerrainModel;
  PitNodeInfo PitInfo;
  int32_t UniqueTokenId = -1;

  bool Use3DToken() const override;
  bool HasPreHideAnimation() const { return false; }
  void OnNodeClicked() override;
  void OnReveal() override;
  void OnHide() override;
  void Spawn3DToken(bool dropIn) override;
  void Hide3DToken() override;

  void SetIsUniqueEffect();
  void SetIsUniqueEffect3D();
  void SetTerrainIsUniqueEffect();
  void ShowUniqueEffect();
  void RemoveUniqueEffect();
  void UpdateVisibility();
  ostrel::Routine CoroutineHidePit();

  // An owned, eligible terrain whose pieces (with its other side) are below
  // their cap; drawn on the engine's global random source. Null when none.
  static TerrainNodeModel* GetRandomTerrainType();

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<GameNode>);
};

// Has getters but no setters; its fields are filled through the registered type information.
class NPC : public Node {
 public:
  int Health() const { return _currentHealth; }
  int MaxHealth() const { return _maxHealth; }

 private:
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<NPC>);
  int32_t _currentHealth = 0;
  int32_t _maxHealth = 0;
};

// Friend declarations alone do not make these names visible to ordinary lookup, so they are
// declared again at namespace scope.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Node>);
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<GameNode>);
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<NPC>);

}  // namespace MOSK::VARN
