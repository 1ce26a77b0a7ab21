#pragma once
// An enemy group: one to three figures of one enemy kind, tracked on the enemy
// bar. It holds each unit's health, armour and sorcery, its bonuses (a group
// with a bonus is elite), its exhaustion and attack reduction, its banner id
// and its optional behaviour graph, to which it sends graph events by the same
// handshake as the adventure.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "content/models.h"
#include "content/services.h"
#include "map/tile.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::VARN {

class EnemyGroup;

// Carries a group's behaviour graph (the graph component on the same object).
class EnemyLogic : public ostrel::Behaviour {
 public:
  int Id = 0;
  ostrel::Ref<EnemyGroup> Enemy;
  // The graph component of this object, found on first use.
  ostrel::graphs::FsmComponent* Fsm();

 private:
  ostrel::Ref<ostrel::graphs::FsmComponent> _fsm;
  bool _looked = false;
};

// A place on the board where spawns may put groups whose kind passes the filter.
class EnemySpawnPoint : public ostrel::Behaviour {
 public:
  EnemyGroupFilter Filter;
};

class EnemyGroup : public ostrel::Behaviour {
 public:
  static constexpr int kMaxBonusCount = 3;
  static constexpr int kUnitSlots = 3;

  Common::ContentRef<EnemyModel> Model;
  ostrel::Ref<EnemyLogic> Logic;
  bool WasGenerated = false;
  int ActivationOverrideId = -1;

  // Authored groups take their unset maxima from unit 0.
  void Start() override;

  // --- Reading ---
  int CurrentHealth() const;
  int UnitsRemaining() const;
  int TotalHealth() const { return UnitsRemaining() * GetMaxUnitHealth(true); }
  int GetMaxUnitHealth(bool includeBonuses) const;
  int GetMaxUnitArmor(bool includeBonuses) const;
  int GetMaxUnitSorcery(bool includeBonuses) const;
  int GetBonusHealth() const;
  int GetBonusArmor() const;
  int GetBonusSorcery() const;
  int GetBonusDamage(DamageType dmgType) const;
  int GetUnitHealth(int index) const { return _unitHealth.at(static_cast<size_t>(index)); }
  int GetUnitArmor(int index) const { return _unitArmor.at(static_cast<size_t>(index)); }
  int GetUnitSorcery(int index) const { return _unitSorcery.at(static_cast<size_t>(index)); }
  int BonusCount() const { return _activeBonuses ? static_cast<int>(_activeBonuses->size()) : 0; }
  bool IsElite() const { return BonusCount() > 0; }
  bool IsRanged() const;
  bool IsNamedEnemy() const { return !_uniqueNameKey.empty(); }
  bool HasNamedEnemy() const { return false; }
  bool IsExhausted() const { return _isExhausted; }
  // Null without a model or icon.
  std::shared_ptr<ostrel::Sprite> Icon() const;
  // "BannerNN" of the id + 1; empty without a banner.
  std::optional<std::string> BannerSpriteName() const;
  bool Contains(const EnemyBonusModel* bonus) const;
  bool ContainsWithTraits(int32_t traits) const;
  std::string GetEnemyName(std::optional<bool> isPlural = std::nullopt, bool showColor = true,
                           bool colored = false) const;
  // A reveal sound's name; empty when the model has none.
  std::string GetRandomSound() const;
  // The behaviour graph is still busy with what it was handed.
  bool IsProcessing() const;
  const std::vector<ostrel::Ref<EnemyBonusModel>>* ActiveBonuses() const {
    return _activeBonuses ? &*_activeBonuses : nullptr;
  }

  // --- Changing ---
  void SetUnitHealth(int index, int value) { _unitHealth.at(static_cast<size_t>(index)) = value; }
  void SetUnitArmor(int index, int value) { _unitArmor.at(static_cast<size_t>(index)) = value; }
  void SetUnitSorcery(int index, int value) { _unitSorcery.at(static_cast<size_t>(index)) = value; }
  void SetSpecificStats(int hp, int armor, int sorcery);
  void ResetHealth(bool includeBonuses);
  void ResetArmor(bool includeBonuses);
  void ResetSorcery(bool includeBonuses);
  void Add(EnemyBonusModel* bonus, bool applyBonus);
  void ApplyBonus(const EnemyBonusModel* bonus);
  void Remove(EnemyBonusModel* bonus);
  void HealGroup(int amountToHeal);
  void SetActivated(bool isExhausted);
  void Refresh();
  ostrel::Routine CoroutineRefresh();
  void DefeatGroup(bool forceDelete);
  ostrel::Routine CoroutineDefeatGroup(bool forceDelete);
  ostrel::Routine CoroutineProcessEvent(std::string eventName);
  void AddToTracker(bool playSound, bool invisible);
  void PlayGroupSound();
  int GetEligibleBonusesCount(int availablePoints) const;
  void GetEligibleBonuses(int availablePoints, std::vector<EnemyBonusModel*>& eligibleBonuses) const;
  void ClearHighlights() {}
  // Gives the banner back to the pool it came from, once (the id stays on the group).
  void ReturnBanner();

  // --- Properties ---
  TileSpace* SpaceStart() const { return _spaceStart.get(); }
  void SetSpaceStart(TileSpace* space) { _spaceStart = space; }
  int UnitStartCount() const { return _unitStartCount; }
  void SetUnitStartCount(int count) { _unitStartCount = count; }
  int AttackReduction() const { return _attackReduction; }
  void SetAttackReduction(int value) { _attackReduction = value; }
  int UniqueTokenId() const { return _uniqueTokenId; }
  void SetUniqueTokenId(int id) {
    _uniqueTokenId = id;
    _bannerReturned = false;
  }
  bool IsUndefeatable() const { return _isUndefeatable; }
  void SetIsUndefeatable(bool value) { _isUndefeatable = value; }
  int ExtraHealth() const { return _extraHealth; }
  void SetExtraHealth(int value) {
    if (value != _extraHealth) _extraHealth = value;
  }
  const std::string& UniqueNameKey() const { return _uniqueNameKey; }
  void SetUniqueNameKey(std::string key) { _uniqueNameKey = std::move(key); }
  const std::string& AdditionalInformationKey() const { return _additionalInformationKey; }
  void SetAdditionalInformationKey(std::string key) { _additionalInformationKey = std::move(key); }
  int SpecifiedMaxHealth() const { return _specifiedMaxHealth; }
  int SpecifiedMaxArmor() const { return _specifiedMaxArmor; }
  int SpecifiedMaxSorcery() const { return _specifiedMaxSorcery; }

 private:
  template <class Stat>
  int SumBonuses(Stat stat) const;
  ostrel::graphs::FsmComponent* Graph() const;
  friend const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<EnemyGroup>);

  ostrel::Ref<TileSpace> _spaceStart;
  int _unitStartCount = 0;
  std::optional<std::vector<ostrel::Ref<EnemyBonusModel>>> _activeBonuses;
  std::array<int, kUnitSlots> _unitArmor{};
  std::array<int, kUnitSlots> _unitHealth{};
  std::array<int, kUnitSlots> _unitSorcery{};
  int _attackReduction = 0;
  bool _isExhausted = false;
  int _uniqueTokenId = -1;
  bool _isUndefeatable = false;
  int _extraHealth = 0;
  std::string _uniqueNameKey;
  std::string _additionalInformationKey;
  int _specifiedMaxHealth = -1;
  int _specifiedMaxArmor = -1;
  int _specifiedMaxSorcery = -1;
  // The banner went back to its pool already (it goes back once).
  bool _bannerReturned = false;

};

// The authored fields of the three for object templates.
OSTREL_FIELDS(EnemyLogic, Id, Enemy)
OSTREL_FIELDS(EnemySpawnPoint, Filter)
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<EnemyGroup>);

// Registers EnemyGroup, EnemyLogic and EnemySpawnPoint as template components
// (once; programs that link the library get them without a call).
void RegisterScenarioComponents();

// The enemy-group names the localization packets ask for.
class EnemyGroupNames : public IEnemyGroupServices {
 public:
  std::string GetEnemyName(const ostrel::Component* group, std::optional<bool> isPlural, bool showColor,
                           bool colored) const override;
  ostrel::Component* GetSpawnPointGroup(const ostrel::Component* spawnPoint) const override;
};

}  // namespace MOSK::VARN
