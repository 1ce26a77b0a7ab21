#pragma once
// Enemy spawning: random groups spent from an enemy-point budget on the edge
// of the explored map, groups at authored spawn points, and one authored
// group. They share the weighted choice between a new group, an extra figure
// and a bonus (SpawnDraw). Every loop that draws is bounded: a pass that adds
// nothing cannot repeat for ever on bad content.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/action_bases.h"
#include "content/localization_packet.h"
#include "content/model_reference.h"
#include "content/models.h"
#include "platform/engine/core/routine.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"
#include "platform/graphs/object_keeping_context.h"
#include "scenario/services.h"

namespace MOSK::VARN {
class Adventure;
class TileSpace;
}  // namespace MOSK::VARN

namespace MOSK::VARN::Actions {

// A reference that remembers whether an entry was authored, so that the
// authoring check can tell an empty entry from one an offline check cannot
// resolve. Its data form is the reference's own.
template <class T>
struct AuthoredRef {
  ostrel::Ref<T> ref;
  bool authored = false;
  ostrel::Json json;  // what was read, written back while unresolved

  T* get() const { return ref.get(); }
  T* operator->() const { return ref.get(); }
  explicit operator bool() const { return static_cast<bool>(ref); }
};

// The draws every spawning action shares.
class SpawnDraw {
 public:
  // More passes than any content spends; bad content ends with an error.
  static constexpr int kMaxPasses = 200;

  SpawnDraw(Adventure* adventure, std::vector<EnemyModel*>& models, std::vector<EnemyBonusModel*>& bonuses)
      : adventure_(adventure), models_(models), bonuses_(bonuses) {}

  // Groups of the list with at least one bonus.
  static int GetCountWithBonuses(const std::vector<ostrel::Ref<EnemyGroup>>& groups);
  // A random eligible model; null when none is.
  EnemyModel* PerformEnemySelection() const;
  // Figures of the model in play, pending and in reserve.
  int GetTotalUnitCount(const EnemyModel* model) const;
  // One more figure for the first pending group that can take one within `points`.
  bool TryAddFigure(std::vector<ostrel::Ref<EnemyGroup>>& pending, int& points) const;
  // One random bonus for the first pending group that can take one within `points`.
  bool TryAddBonus(std::vector<ostrel::Ref<EnemyGroup>>& pending, int& points) const;
  // Refills the eligible models; true when there is one.
  bool RefillModels(int points, const EnemyGroupFilter* filter) const;
  // A one-figure group of a random eligible model, its cost taken from `points`.
  EnemyGroup* SpawnOne(int& points) const;

  // The weighted choice of one pass over `pending`: a new group (true in
  // `wantsNewGroup`), or a figure or bonus added. n players, g0 groups and c0
  // elite groups in play.
  void Choose(std::vector<ostrel::Ref<EnemyGroup>>& pending, int& points, bool anyModel, int n, int g0, int c0,
              float figurePref, float bonusPref, bool& wantsNewGroup) const;

 private:
  Adventure* adventure_;
  std::vector<EnemyModel*>& models_;
  std::vector<EnemyBonusModel*>& bonuses_;
};

// Shows the deployment message of one group: its figure count and its name.
void FillDeploymentMessage(IA_LocalizationPacket& packet, EnemyGroup* group);

class SpawnRandomEnemyGroups : public ostrel::graphs::FsmStateAction {
 public:
  IA_LocalizationPacket Message;
  PopupCenterOn MessageLocation = PopupCenterOn::OutsideIcon;
  EnemyGroupFilter Filter;
  ostrel::graphs::FsmInt Points;
  ostrel::graphs::FsmBool ExcludeGameEnemyPts;
  ostrel::graphs::FsmBool RestrictToSections;
  std::vector<int> ForcedSectionIds;

  void Reset() override;
  void OnEnter() override;
  void OnExit() override;

  // The spawning step: budget, eligible spaces, the draw, entry into play.
  // True when groups were created (the reveal then shows them).
  bool SelectGroups();
  // The spaces of the visible, explored tiles of the allowed sections.
  std::vector<ostrel::Ref<TileSpace>> EligibleSpaces() const;
  // The space a group is revealed on (see the choice rules).
  TileSpace* ChooseSpace(const std::vector<ostrel::Ref<TileSpace>>& spaces) const;
  static bool TouchesUnexplored(const TileSpace* space);
  int RemainingPoints() const { return _remainingPoints; }

 private:
  void RunSpawning();
  ostrel::Routine Intro(ostrel::graphs::FsmVisitToken visit);
  ostrel::Routine Reveal(ostrel::graphs::FsmVisitToken visit);
  bool IncludesGlobalPoints() const { return !ExcludeGameEnemyPts.IsNone() && !ExcludeGameEnemyPts.Value(); }

  ostrel::Ref<ostrel::GameObject> _highlight;
  std::vector<EnemyBonusModel*> _eligibleBonuses;
  std::vector<EnemyModel*> _eligibleEnemyModels;
  int _remainingPoints = 0;
  std::unique_ptr<IA_LocalizationPacket> _messageNewDeployment;
  std::vector<ostrel::Ref<TileSpace>> _spaces;
  // This visit reached the spawning step (the write-back at exit needs it).
  bool _reachedSpawning = false;
};

class SpawnEnemyGroup : public ostrel::graphs::FsmStateAction {
 public:
  IA_LocalizationPacket Message;
  ModelReference<EnemyModel> GroupToSpawn;
  ostrel::graphs::FsmBool SpecifySize;
  ostrel::graphs::FsmInt GroupSize = 1;
  ostrel::graphs::FsmBool IgnoreCost;
  ostrel::graphs::FsmInt AdditionalPoints;
  ostrel::graphs::FsmBool RandomBonuses;
  std::vector<ModelReference<EnemyBonusModel>> Bonuses;
  ostrel::graphs::FsmGameObject Logic;
  ostrel::graphs::FsmGameObject SpawnPosition;
  bool FocusCamera = true;
  ostrel::graphs::FsmEvent Succeeded = ostrel::graphs::FsmEvent::Finished();
  ostrel::graphs::FsmEvent Failed = ostrel::graphs::FsmEvent::Finished();

  void Reset() override;
  void OnEnter() override;
  void OnExit() override;
  std::string ErrorCheck() override;

  EnemyGroup* SpawnedGroup() const { return _groupSpawned.get(); }

 private:
  bool TrySpawn();
  ostrel::Routine ShowMessage(ostrel::graphs::FsmVisitToken visit, PopupOptions options);

  ostrel::Ref<ostrel::GameObject> _highlight;
  ostrel::Ref<EnemyGroup> _groupSpawned;
};

OSTREL_FIELDS(SpawnRandomEnemyGroups, Message, MessageLocation, Filter, Points, ExcludeGameEnemyPts, RestrictToSections,
              ForcedSectionIds)
OSTREL_FIELDS(SpawnEnemyGroup, Message, GroupToSpawn, SpecifySize, GroupSize, IgnoreCost, AdditionalPoints,
              RandomBonuses, Bonuses, Logic, SpawnPosition, FocusCamera, Succeeded, Failed)

}  // namespace MOSK::VARN::Actions

template <class T>
struct ostrel::JsonCodec<MOSK::VARN::Actions::AuthoredRef<T>> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const MOSK::VARN::Actions::AuthoredRef<T>& value) {
    if (value.ref) return JsonCodec<Ref<T>>::Write(value.ref);
    return value.authored ? value.json : Json(nullptr);
  }
  static void Read(const Json& json, MOSK::VARN::Actions::AuthoredRef<T>& value, const std::string& path) {
    value.authored = !json.is_null();
    value.json = json;
    value.ref = Ref<T>();
    if (!value.authored) return;
    // A copy or field visit reads back what an unresolved entry wrote (its
    // template id): the entry stays authored and unresolved.
    if (dynamic_cast<graphs::detail::ObjectKeepingContext*>(ReferenceContext::Current()) != nullptr &&
        json.is_object() && json.contains("object") && json["object"].is_string() &&
        !json["object"].get<std::string>().starts_with("#"))
      return;
    JsonCodec<Ref<T>>::Read(json, value.ref, path);
  }
};

// Graph data names this one outside the actions' namespace.
namespace MOSK::VARN {

class SpawnEnemyGroupsFromSpawnPoints : public ostrel::graphs::FsmStateAction {
 public:
  std::vector<Actions::AuthoredRef<EnemySpawnPoint>> SpawnPoints;
  std::vector<ostrel::graphs::FsmInt> SpawnPointsEnemyPoints;
  ostrel::graphs::FsmInt EnemyPoints;

  void OnEnter() override;
  void OnExit() override;
  std::string ErrorCheck() override;

  // The spawning; true when any group was created.
  bool Spawn();
  const std::vector<int>& PointsRemaining() const { return _pointsRemaining; }
  const std::map<int, std::vector<ostrel::Ref<EnemyGroup>>>& PendingGroups() const { return _pendingEnemyGroups; }

 private:
  void FillEligibleSpawnPoints();
  ostrel::Routine Reveal(ostrel::graphs::FsmVisitToken visit);

  std::vector<EnemyModel*> _eligibleEnemyModels;
  std::vector<int> _eligibleSpawnPointsIndices;
  std::vector<EnemyBonusModel*> _eligibleBonuses;
  std::vector<int> _pointsRemaining;
  std::vector<bool> _hasFinishedSpawning;
  std::map<int, std::vector<ostrel::Ref<EnemyGroup>>> _pendingEnemyGroups;
  ostrel::Ref<ostrel::GameObject> _highlight;
  std::unique_ptr<IA_LocalizationPacket> _messageNewDeployment;
  bool _isShowingMessage = false;
};

OSTREL_FIELDS(SpawnEnemyGroupsFromSpawnPoints, SpawnPoints, SpawnPointsEnemyPoints, EnemyPoints)

}  // namespace MOSK::VARN
