#pragma once
// The running adventure: its content model, scenario graph, round timers and
// board lists; its start or resumption and the setup routine that opens the
// first round; the one way graph events reach its graph; the banner ids of
// the enemy groups; and the enemy activations, attacks and spawning.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/content_types.h"
#include "content/localization_packet.h"
#include "content/models.h"
#include "map/map_builder.h"
#include "map/nodes.h"
#include "map/section.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/graphs/fsm_component.h"
#include "scenario/enemy_group.h"
#include "scenario/services.h"
#include "scenario/threat_event.h"

namespace MOSK::VARN {

class Adventure : public ostrel::Behaviour {
 public:
  static constexpr int kMaxBanners = 6;
  // The fixed banner pools, in hand-out order.
  static const std::vector<int>& NormalBannerIds();
  static const std::vector<int>& EliteBannerIds();
  static bool IsEliteBannerId(int id);

  Adventure();

  // --- Fields ---
  // Authored in the adventure's object template by the model's asset name.
  Common::ContentRef<AdventureModel> Model;
  ostrel::Ref<ostrel::Component> CustomTiles;
  std::vector<ostrel::Ref<ostrel::graphs::FsmComponent>> Timers;
  std::vector<ostrel::Ref<ItemModel>> CurrentRewardItems;
  int ThreatMax = 0;
  std::vector<ostrel::Ref<EnemyGroup>> EnemiesInPlay;
  std::vector<ostrel::Ref<EnemyGroup>> PendingEnemiesToAdd;
  std::vector<ostrel::Ref<ThreatEvent>> ActiveThreatEvents;
  std::vector<ostrel::Ref<EnemyModel>> CurrentEnemyReserveList;
  std::vector<int> CurrentReservedEliteBannerIdList;
  bool IsProvokeMode = false;
  std::map<int, int> TerrainNodeCounts;
  std::vector<ostrel::Ref<GameNode>> ActiveEncounters;
  std::vector<ostrel::Ref<GameNode>> ActiveDarknessTokens;
  std::vector<ostrel::Ref<GameNode>> ActiveDifficultTokens;
  std::vector<ostrel::Ref<GameNode>> ActiveFortifiedTokens;

  void Awake() override;

  AdventureTypes Type() const { return Model ? Model->Type : AdventureTypes::Normal; }
  Builders::MapBuilder* Builder() const { return _builder.get(); }
  bool IsRunningSetup() const { return _isRunningSetup; }
  ostrel::graphs::FsmComponent* GetFSM() const { return _fsm.get(); }
  int ModelId() const { return Model ? Model->Id() : -1; }

  // --- Start, setup and graph events ---
  void BeginAdventure(bool isResuming);
  ostrel::Routine CoroutineRunSetup();
  void ForceStopSetup();
  ostrel::Routine CoroutineProcessEvent(std::string eventName);
  void BeginRoundEvent(ostrel::graphs::FsmComponent* fsm);
  void AddReward(ItemModel* item);
  void LogMessage(const IA_LocalizationPacket* message);
  void LogMessage(const std::string& messageKey);
  void UpdateTokensVisibility();

  // --- Banner ids ---
  int GetUniqueId(const EnemyModel* model, bool isElite);
  // Back to the pool the id belongs to (isElite is checked against it).
  void ReturnUniqueId(int id, bool isElite);
  void ReserveUniqueId(int id, bool isElite);
  const std::vector<int>& FreeNormalIds() const { return _uniqueNormalEnemyIds; }
  const std::vector<int>& FreeEliteIds() const { return _uniqueEliteIds; }

  // --- Activations and attacks ---
  EnemyGroup* ActivatingEnemy() const { return _activatingEnemy.get(); }
  bool IsEnemyAttacking() const { return _isEnemyAttacking; }
  ostrel::Routine CoroutinePerformEnemyActivation(EnemyGroup* group);
  ostrel::Routine CoroutineDisplayActivationChoice(EnemyGroup* group, EnemyActivationModel* chosenActivation,
                                                   std::string keyActivation);
  ostrel::Routine CoroutineDisplaySecondaryActivation(EnemyGroup* group, EnemyActivationModel* chosenActivation);
  ostrel::Routine CoroutineDisplayAbortedActivation(EnemyGroup* group);
  void FinishActivation(EnemyGroup* group);
  ostrel::Routine CoroutinePerformEnemyAttack(EnemyGroup* group, bool requirePrompt, bool performAttackReduction);
  ostrel::Routine CoroutinePerformEnemyAttack(EnemyGroup* group, EnemyActivationModel* attackActivation,
                                              bool requirePrompt, bool performAttackReduction);
  ostrel::Routine CoroutinePerformPlayerAttackFinish(EnemyGroup* group, int numToRemove, bool canCounterAttack);
  EnemyActivationModel* GetRandomEnemyActivation(EnemyGroup* group);
  void InitializeAttackChoices();
  const std::vector<MessageChoiceItem>& PrimaryAttackDecisions() const { return _primaryAttackDecisions; }
  void OnPrimaryActivationDecision(const MessageChoiceItem& choice);
  void OnInterruptActivationDecision(bool confirmed);
  void OnEnemyCanAttackDecision(bool confirmed);
  void OnEnemyAttackProgressed();
  void OnEnemyActivationDialogFinished();
  void OnMessageDialogFinished();
  int RemainingEnemyActivations() const;

  // Reduces physical + fear as the group's attack reduction says and counts
  // the reduced attack (the coin picks which kind loses a point).
  static void ReduceAttack(EnemyGroup* group, int& physical, int& fear);

  // --- Spawning ---
  EnemyGroup* SpawnGroup(EnemyModel* model, int groupSize);
  int GetUnitsInPlayCount(const EnemyModel* enemyType) const;
  int GetUnitsPendingCount(const EnemyModel* enemyType) const;
  int GetUnitsReservedCount(const EnemyModel* model) const;
  bool IsEnemyEligibleForSpawn(const EnemyModel* model, int availableEnemyPoints) const;
  bool GetEligibleEnemyModels(std::vector<EnemyModel*>& list, int availablePoints,
                              const EnemyGroupFilter* customFilter) const;
  // The same over the given candidates (the enemies of the owned products in
  // the call above).
  bool GetEligibleEnemyModels(const std::vector<EnemyModel*>& candidates, std::vector<EnemyModel*>& list,
                              int availablePoints, const EnemyGroupFilter* customFilter) const;
  int GetNumberOfEnemyGroupsInPlay(bool isElite) const;
  int GetNumberOfEnemyGroupsPending(bool isElite) const;
  int GetIndexOf(const EnemyModel* model, bool isElite) const;
  bool IsInPlay(const EnemyModel* model, bool isElite) const { return GetIndexOf(model, isElite) >= 0; }
  int MaxNumberOfElitesInPlay() const { return kMaxBanners - static_cast<int>(CurrentReservedEliteBannerIdList.size()); }

  // --- Exploration and reveal (adventure_exploration.cpp) ---
  ostrel::Routine CoroutineExploreTile(Tile* tile, std::shared_ptr<IA_LocalizationPacket> messageExploration,
                                       bool skipAdjacentSectionEvent, bool skipOutro);
  ostrel::Routine CoroutineRevealSection(Section* section, std::optional<std::vector<int>> tileIdsToIgnore);
  // A missing array reveals nothing.
  ostrel::Routine CoroutineRevealTerrains(std::optional<std::vector<ostrel::Ref<GameNode>>> terrainNodes);
  const std::vector<int>& AdjacentSectionIds() const { return _adjacentSectionIds; }
  const std::string& TerrainReport() const { return _sb; }

  // Looks an enemy kind up among the owned products' enemies (the collection by default).
  std::function<EnemyModel*(int)> OwnedEnemyLookup;

 private:
  // Shows a message when the dialog is free (see popup_waits.h), then waits
  // while the dialog shows; ends without showing once the adventure is gone.
  template <class ShowFn>
  ostrel::Routine ShowAndWait(IMessagePopup* popup, ShowFn show);
  // Waits while the activation dialog shows and no interruption came.
  ostrel::Routine WaitForActivationDialog(IMessagePopup* popup);
  ostrel::Routine CoroutineInterruption(EnemyGroup* group, EnemyActivationModel* chosenActivation);
  std::string ActivationText();
  static IMessagePopup* ActivationDialog();
  static IMessagePopup* MessageDialog();

  std::vector<ostrel::Ref<Tile>> _sectionTilesRevealList;
  std::string _sb;
  std::vector<int> _adjacentSectionIds;

  std::vector<int> _uniqueNormalEnemyIds;
  std::vector<int> _uniqueEliteIds;
  ostrel::Ref<ostrel::graphs::FsmComponent> _fsm;
  ostrel::Ref<Builders::MapBuilder> _builder;
  bool _isRunningSetup = false;
  bool _isForceStopped = false;

  bool _isEnemyAttacking = false;
  ostrel::Ref<EnemyGroup> _activatingEnemy;
  // An activation runs, even when its group has since been destroyed (the handle is then empty).
  bool _activationRunning = false;
  bool _wasActivationInterrupted = false;
  bool _willEnemyAttack = false;
  bool _autoEndActivation = false;
  bool _askForAttackAgain = false;
  int _chosenIndex = -1;
  std::vector<EnemyActivationModel*> _eligibleActivations;
  std::vector<MessageChoiceItem> _primaryAttackDecisions;

  IA_LocalizationPacket _messageActivation;
  ::LocalizationPacket _labelMessagePromptCanAttack{"UI_PROMPT_CAN_ATTACK"}, _labelMessageNoTarget{"UI_NO_TARGET"},
      _labelMessageAttack{"UI_ATTACK"}, _labelMessageEndEnemyActivation{"UI_END_ENEMY_ACTIVATION"},
      _labelMessageStopMovement{"UI_STOP_MOVEMENT"}, _labelYes{"UI_YES"}, _labelNo{"UI_NO"};
  ::LocalizationPacket _messageAttack;
  ::LocalizationPacket _messageEnemyDefeatedInspirationReminder{"UI_ENEMY_DEFEATED_INSPIRATION_REMINDER"},
      _messagePlaceExploreTokensPlural{"UI_PLACE_EXPLORE_TOKENS"},
      _messagePlaceExploreTokensSingular{"UI_PLACE_EXPLORE_TOKEN"};
  std::unique_ptr<IA_LocalizationPacket> _messageEnemyRemovalReminder, _messageEnemyRemovalUniqueReminder,
      _messageDamageLogNormal, _messageDamageLogWithAdditionalEffect;
  ::LocalizationPacket _messageJourneyContinues{"UI_JOURNEY_CONTINUES"};
  static constexpr float kDialogDelayBeat = 0.6f;
  static constexpr float kDelay1Second = 1.0f;
  static constexpr float delayTileHighlight = 0.5f;
  static constexpr float delayCalloutAnim = 0.3f;
};

// The authored fields (Model, CustomTiles, Timers) for object templates.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Adventure>);

// Registers the adventure as a template component (once; programs that link
// the adventure get it without a call).
void RegisterAdventureComponent();

}  // namespace MOSK::VARN
