/*
 * Keeps the per-unit health, armour and sorcery of an enemy group in three slots and adds the
 * group's active bonuses on top of base maxima. Those maxima come from the model for generated
 * groups and from specified values for authored ones. A slot counts as a living unit while its
 * health is above zero, and bonus changes and healing touch living slots alone. Refresh and defeat
 * run as coroutines that send events to the behaviour graph reached through Logic, wait for it,
 * then update the group, the adventure and the enemy menu. Registration at start-up makes the
 * components available to object templates.
 */
#include "scenario/enemy_group.h"

#include <mutex>

#include "platform/engine/io/component_registry.h"

#include "foundation/graphs/mosk_graph_extensions.h"
#include "foundation/graphs/yieldable.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/localization.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/game_services.h"
#include "scenario/services.h"
#include "scenario/threat_event.h"

namespace MOSK::VARN {

using Common::MOSKDebug;
using Common::MOSKGraphExtensions;

// Lists the fields by the names under which they are exposed; the private ones are reachable
// because the class befriends this function. Play state such as the active bonuses, exhaustion and
// attack reduction is not listed. A new authored field needs an entry here as well as a member.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<EnemyGroup>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<EnemyGroup>()
                                           .Field("Model", &EnemyGroup::Model)
                                           .Field("Logic", &EnemyGroup::Logic)
                                           .Field("WasGenerated", &EnemyGroup::WasGenerated)
                                           .Field("ActivationOverrideId", &EnemyGroup::ActivationOverrideId)
                                           .Field("_unitStartCount", &EnemyGroup::_unitStartCount)
                                           .Field("_unitArmor", &EnemyGroup::_unitArmor)
                                           .Field("_unitHealth", &EnemyGroup::_unitHealth)
                                           .Field("_unitSorcery", &EnemyGroup::_unitSorcery)
                                           .Field("_uniqueTokenId", &EnemyGroup::_uniqueTokenId)
                                           .Field("_isUndefeatable", &EnemyGroup::_isUndefeatable)
                                           .Field("_extraHealth", &EnemyGroup::_extraHealth)
                                           .Field("_uniqueNameKey", &EnemyGroup::_uniqueNameKey)
                                           .Field("_additionalInformationKey", &EnemyGroup::_additionalInformationKey)
                                           .Field("_specifiedMaxHealth", &EnemyGroup::_specifiedMaxHealth)
                                           .Field("_specifiedMaxArmor", &EnemyGroup::_specifiedMaxArmor)
                                           .Field("_specifiedMaxSorcery", &EnemyGroup::_specifiedMaxSorcery)
                                           .Build();
  return info;
}

void RegisterScenarioComponents() {
  // The flag makes repeated calls harmless: the initializer below makes one during static
  // initialization, and explicit callers may follow.
  static std::once_flag once;
  std::call_once(once, [] {
    ostrel::ComponentRegistry::Register<EnemyGroup>();
    ostrel::ComponentRegistry::Register<EnemyLogic>();
    ostrel::ComponentRegistry::Register<EnemySpawnPoint>();
    ostrel::ComponentRegistry::Register<ThreatEvent>();
  });
}

namespace {
[[maybe_unused]] const bool g_enemyComponentsRegistered = (RegisterScenarioComponents(), true);
}  // namespace

// The lookup is remembered even when it finds nothing, so a graph component added after the first
// call is not picked up.
ostrel::graphs::FsmComponent* EnemyLogic::Fsm() {
  if (!_looked) {
    _looked = true;
    _fsm = GetComponent<ostrel::graphs::FsmComponent>();
  }
  return _fsm.get();
}

// Here -1 means "not set", so an authored maximum of 0 is kept. With unit 0 at health 5 and no
// specified maximum, the maximum becomes 5. Unit 0 must therefore still hold its authored values
// when this runs. Generated groups skip it because their maxima come from the model.
void EnemyGroup::Start() {
  if (WasGenerated) return;
  if (_specifiedMaxHealth == -1) _specifiedMaxHealth = _unitHealth[0];
  if (_specifiedMaxArmor == -1) _specifiedMaxArmor = _unitArmor[0];
  if (_specifiedMaxSorcery == -1) _specifiedMaxSorcery = _unitSorcery[0];
}

int EnemyGroup::CurrentHealth() const { return _unitHealth[0] + _unitHealth[1] + _unitHealth[2]; }

// Counts slots above zero, so {4, 0, 2} gives 2 units. Bonus removal can leave a slot negative,
// and such a slot is not counted either.
int EnemyGroup::UnitsRemaining() const {
  int n = 0;
  for (int h : _unitHealth)
    if (h > 0) ++n;
  return n;
}

// Shared walk for the bonus getters: the caller passes a function that picks one stat. Empty
// references are skipped, and a group that never had a bonus sums to 0.
template <class Stat>
int EnemyGroup::SumBonuses(Stat stat) const {
  int sum = 0;
  if (!_activeBonuses) return 0;
  for (const auto& bonus : *_activeBonuses)
    if (bonus) sum += stat(*bonus);
  return sum;
}

int EnemyGroup::GetBonusHealth() const {
  return SumBonuses([](const EnemyBonusModel& b) { return b.Health; });
}
int EnemyGroup::GetBonusArmor() const {
  return SumBonuses([](const EnemyBonusModel& b) { return b.Armor; });
}
int EnemyGroup::GetBonusSorcery() const {
  return SumBonuses([](const EnemyBonusModel& b) { return b.Sorcery; });
}

// Damage types other than Physical and Fear get no bonus from this sum.
int EnemyGroup::GetBonusDamage(DamageType dmgType) const {
  if (dmgType == DamageType::Physical) return SumBonuses([](const EnemyBonusModel& b) { return b.Physical; });
  if (dmgType == DamageType::Fear) return SumBonuses([](const EnemyBonusModel& b) { return b.Fear; });
  return 0;
}

// For a generated group with model health 5 and bonuses of 2 and 1, this gives 8 with bonuses and
// 5 without. A generated group with no model has base 0. The specified maxima matter to authored
// groups alone, and the armour and sorcery versions follow the same rule.
int EnemyGroup::GetMaxUnitHealth(bool includeBonuses) const {
  int base = WasGenerated ? (Model ? Model->Health : 0) : _specifiedMaxHealth;
  return base + (includeBonuses ? GetBonusHealth() : 0);
}
int EnemyGroup::GetMaxUnitArmor(bool includeBonuses) const {
  int base = WasGenerated ? (Model ? Model->Armor : 0) : _specifiedMaxArmor;
  return base + (includeBonuses ? GetBonusArmor() : 0);
}
int EnemyGroup::GetMaxUnitSorcery(bool includeBonuses) const {
  int base = WasGenerated ? (Model ? Model->Sorcery : 0) : _specifiedMaxSorcery;
  return base + (includeBonuses ? GetBonusSorcery() : 0);
}

// Either source is enough: the enemy kind itself or an active bonus. The two checks use different
// trait enums, so their values must not be swapped.
bool EnemyGroup::IsRanged() const {
  if (Model && Model->HasAnyTraits(static_cast<int32_t>(EnemyTraitsSet::Range))) return true;
  return ContainsWithTraits(static_cast<int32_t>(EnemyBonusTraits::Ranged));
}

std::shared_ptr<ostrel::Sprite> EnemyGroup::Icon() const {
  if (!Model || Model->Icon.Path.empty()) return nullptr;
  return Model->Icon.Asset();
}

// Ids start at 0 and sprite numbers at 1, so id 0 gives "Banner01" and id 11 gives "Banner12". The
// name stays available after the banner is returned, because the id is kept.
std::optional<std::string> EnemyGroup::BannerSpriteName() const {
  if (_uniqueTokenId < 0) return std::nullopt;
  return ostrel::Format("Banner{0:D2}", _uniqueTokenId + 1);
}

// Compares by address, so two bonus models with equal contents count as different bonuses.
bool EnemyGroup::Contains(const EnemyBonusModel* bonus) const {
  if (!_activeBonuses) return false;
  for (const auto& b : *_activeBonuses)
    if (b.get() == bonus) return true;
  return false;
}

bool EnemyGroup::ContainsWithTraits(int32_t traits) const {
  if (!_activeBonuses) return false;
  for (const auto& b : *_activeBonuses)
    if (b && b->HasAny(traits)) return true;
  return false;
}

// A unique name wins over both model names and ignores the plural choice. When the caller leaves
// that choice open, it follows the model's maximum unit count, not the units still alive.
std::string EnemyGroup::GetEnemyName(std::optional<bool> isPlural, bool, bool) const {
  if (!Model) return {};
  const bool plural = isPlural.value_or(Model->MaxUnitCount > 1);
  if (!_uniqueNameKey.empty()) return ostrel::ui::Localization::Get(_uniqueNameKey);
  return ostrel::ui::Localization::Get(plural ? Model->KeyPlural : Model->KeySingular);
}

std::string EnemyGroup::GetRandomSound() const {
  if (!Model) return {};
  std::vector<std::string> names;
  for (const auto& clip : Model->RevealSounds) {
    if (clip.Path.empty()) continue;
    std::string path = RuntimeAudioClip::GetTrimmedPath(clip.Path);
    // Keeps only the part after the last slash, so "a/b/c" becomes "c"; a path without a slash is
    // used whole.
    const size_t slash = path.find_last_of('/');
    names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
  }
  if (names.empty()) return {};
  return Common::MOSKTools::GetRandomElement(names);
}

ostrel::graphs::FsmComponent* EnemyGroup::Graph() const { return Logic ? Logic->Fsm() : nullptr; }

// A yieldable component beside the graph has the final say when there is one. Otherwise the group
// is busy until the state machine has finished; with no graph or no machine it is never busy.
bool EnemyGroup::IsProcessing() const {
  ostrel::graphs::FsmComponent* graph = Graph();
  if (graph == nullptr || graph->fsm() == nullptr) return false;
  if (auto* y = graph->GetComponent<Common::IYieldableComponent>()) return y->IsProcessing();
  return !graph->fsm()->Finished();
}

// Changes the maxima but not the units' current values; those follow when a Reset method is
// called. A -1 passed before Start counts as unset and is filled from unit 0.
void EnemyGroup::SetSpecificStats(int hp, int armor, int sorcery) {
  _specifiedMaxHealth = hp;
  _specifiedMaxArmor = armor;
  _specifiedMaxSorcery = sorcery;
}

// Refills the first _unitStartCount slots, at most three, including units that had dropped to
// zero. With a start count of 2 the third slot keeps its value. The armour and sorcery resets work
// the same way.
void EnemyGroup::ResetHealth(bool includeBonuses) {
  for (int i = 0; i < std::min(_unitStartCount, kUnitSlots); ++i) _unitHealth[i] = GetMaxUnitHealth(includeBonuses);
}
void EnemyGroup::ResetArmor(bool includeBonuses) {
  for (int i = 0; i < std::min(_unitStartCount, kUnitSlots); ++i) _unitArmor[i] = GetMaxUnitArmor(includeBonuses);
}
void EnemyGroup::ResetSorcery(bool includeBonuses) {
  for (int i = 0; i < std::min(_unitStartCount, kUnitSlots); ++i)
    _unitSorcery[i] = GetMaxUnitSorcery(includeBonuses);
}

// A bonus already held is ignored before anything is applied, so its stats cannot be added twice.
// Pass applyBonus as false when the units will get their values from the Reset methods with
// bonuses included. The limit of kMaxBonusCount is checked in GetEligibleBonuses, not here.
void EnemyGroup::Add(EnemyBonusModel* bonus, bool applyBonus) {
  if (!_activeBonuses) {
    _activeBonuses.emplace();
    _activeBonuses->reserve(4);
  }
  if (Contains(bonus)) return;
  _activeBonuses->push_back(ostrel::Ref<EnemyBonusModel>(bonus));
  if (applyBonus) ApplyBonus(bonus);
}

void EnemyGroup::ApplyBonus(const EnemyBonusModel* bonus) {
  if (bonus == nullptr) return;
  for (int i = 0; i < kUnitSlots; ++i) {
    // Skipping empty slots keeps a health bonus from reviving a defeated unit: {5, 0, 3} with +2
    // becomes {7, 0, 5}.
    if (_unitHealth[i] <= 0) continue;
    _unitHealth[i] += bonus->Health;
    _unitArmor[i] += bonus->Armor;
    _unitSorcery[i] += bonus->Sorcery;
  }
}

// Subtracts the stats whether or not Add applied them, so the units' values must already include
// this bonus. A bonus the group doesn't hold changes nothing.
void EnemyGroup::Remove(EnemyBonusModel* bonus) {
  if (!_activeBonuses) return;
  auto& list = *_activeBonuses;
  auto it = std::find_if(list.begin(), list.end(), [bonus](const auto& b) { return b.get() == bonus; });
  if (it == list.end()) return;
  list.erase(it);
  if (bonus != nullptr) {
    for (int i = 0; i < kUnitSlots; ++i) {
      if (_unitHealth[i] <= 0) continue;
      _unitHealth[i] -= bonus->Health;
      _unitArmor[i] -= bonus->Armor;
      _unitSorcery[i] -= bonus->Sorcery;
    }
  }
  // Losing bonus health can finish the group: a lone unit at 2 losing a bonus of 3 ends at -1. The
  // forced defeat skips the graph's TRY_DEFEAT step.
  if (CurrentHealth() <= 0) DefeatGroup(true);
}

// Deals out healing one point at a time across the living units, which spreads it evenly. With a
// maximum of 5, healing {2, 4, 0} by 3 gives {3, 5, 0} after one pass and {4, 5, 0} at the end.
void EnemyGroup::HealGroup(int amountToHeal) {
  if (amountToHeal <= 0) return;
  const int max = GetMaxUnitHealth(true);
  while (amountToHeal > 0) {
    bool healed = false;
    for (int i = 0; i < kUnitSlots && amountToHeal > 0; ++i) {
      if (_unitHealth[i] > 0 && _unitHealth[i] < max) {
        ++_unitHealth[i];
        --amountToHeal;
        healed = true;
      }
    }
    // A pass that heals no one means all living units are full; without this exit the leftover
    // points would keep the loop running forever.
    if (!healed) break;
  }
}

void EnemyGroup::SetActivated(bool isExhausted) {
  _isExhausted = isExhausted;
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->SetEnemyViewActivationStatus(this, isExhausted);
}

void EnemyGroup::Refresh() { StartCoroutine(CoroutineRefresh()); }

// The graph handles BEFORE_UNEXHAUST while the group still has its exhaustion and attack
// reduction; both are cleared only after the wait.
ostrel::Routine EnemyGroup::CoroutineRefresh() {
  ostrel::Ref<EnemyGroup> self(this);
  {
    ostrel::Routine event = CoroutineProcessEvent("BEFORE_UNEXHAUST");
    co_await std::move(event);
  }
  // The group may be destroyed during the wait, so members must not be touched until this check
  // passes.
  if (!self) co_return;
  _attackReduction = 0;
  _isExhausted = false;
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->SetEnemyViewActivationStatus(this, false);
}

void EnemyGroup::ReturnBanner() {
  if (_uniqueTokenId < 0 || _bannerReturned) return;
  Adventure* adventure = GameController::Instance() ? GameController::Instance()->CurrentAdventure() : nullptr;
  // Leaves before the returned flag is set, so a call made without a current adventure doesn't use
  // up the one return. Assigning a new id through SetUniqueTokenId clears the flag again.
  if (adventure == nullptr) return;
  _bannerReturned = true;
  // The two id sets are disjoint: the id names its pool, whatever bonuses the group holds now.
  adventure->ReturnUniqueId(_uniqueTokenId, Adventure::IsEliteBannerId(_uniqueTokenId));
}

void EnemyGroup::DefeatGroup(bool forceDelete) { StartCoroutine(CoroutineDefeatGroup(forceDelete)); }

// An unforced defeat is handed to the graph if it uses TRY_DEFEAT, and this routine then ends with
// the group still in play. Otherwise the group gives up its banner, leaves the adventure's list
// and the menu, and only then sends DEFEATED, so graph actions for that event run with the group
// already out of play.
ostrel::Routine EnemyGroup::CoroutineDefeatGroup(bool forceDelete) {
  ostrel::Ref<EnemyGroup> self(this);
  ostrel::graphs::FsmComponent* graph = Graph();
  if (!forceDelete && graph != nullptr && MOSKGraphExtensions::UsesEvent(graph, "TRY_DEFEAT")) {
    // The behaviour graph decides; a graph action defeats the group for good.
    ostrel::Routine tryDefeat = CoroutineProcessEvent("TRY_DEFEAT");
    co_await std::move(tryDefeat);
    co_return;
  }
  // The banner goes back only on the path that takes the group off the board.
  ReturnBanner();
  if (GameController* gc = GameController::Instance()) {
    if (Adventure* adventure = gc->CurrentAdventure()) {
      auto& list = adventure->EnemiesInPlay;
      list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& g) { return g.get() == this; }),
                 list.end());
    }
  }
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->RemoveEnemyView(this);
  if (Logic) {
    ostrel::Routine defeated = CoroutineProcessEvent("DEFEATED");
    co_await std::move(defeated);
  }
  if (!self) co_return;
  // Only generated groups have their object destroyed; an authored group's object stays in the
  // scene.
  if (WasGenerated) ostrel::Object::Destroy(gameObject());
}

// The event name is taken by value so the coroutine owns it across suspension; a reference could
// dangle once the caller returns. Without a graph the routine ends at once.
ostrel::Routine EnemyGroup::CoroutineProcessEvent(std::string eventName) {
  ostrel::graphs::FsmComponent* graph = Graph();
  if (graph == nullptr) co_return;
  ostrel::Routine send = MOSKGraphExtensions::SendEventAndWait(graph, std::move(eventName));
  co_await std::move(send);
}

void EnemyGroup::AddToTracker(bool playSound, bool invisible) {
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->CreateEnemyView(this, invisible);
  if (playSound) PlayGroupSound();
}

void EnemyGroup::PlayGroupSound() {
  const std::string sound = GetRandomSound();
  if (sound.empty()) return;
  if (IScenarioAudio* audio = ScenarioServices::AudioOrWarn()) audio->PlayFx(sound, 0.0f);
}

// Offers each bonus that would fit on its own: with 4 points, costs of 3 and 2 are both listed
// although they can't be bought together. The list is cleared first, so a full group or a missing
// model yields an empty result, not old entries.
void EnemyGroup::GetEligibleBonuses(int availablePoints, std::vector<EnemyBonusModel*>& eligibleBonuses) const {
  eligibleBonuses.clear();
  if (BonusCount() >= kMaxBonusCount || !Model) return;
  const std::string language = ostrel::ui::Localization::language();
  for (const auto& ref : Model->Bonuses) {
    EnemyBonusModel* bonus = ref.get();
    if (bonus == nullptr) continue;
    if (bonus->UnsupportedLanguage.IsLanguageUnsupported(language)) continue;
    // The price depends on the starting unit count, so losses don't change it. A negative cost
    // rules the bonus out.
    const int cost = bonus->GetCost(_unitStartCount);
    if (cost < 0 || cost > availablePoints) continue;
    if (Contains(bonus) || ContainsWithTraits(bonus->Traits)) continue;
    eligibleBonuses.push_back(bonus);
  }
}

// Builds the real list so that the count can't drift from the rules in GetEligibleBonuses.
int EnemyGroup::GetEligibleBonusesCount(int availablePoints) const {
  std::vector<EnemyBonusModel*> list;
  GetEligibleBonuses(availablePoints, list);
  return static_cast<int>(list.size());
}

// A null pointer or a component of another type fails the cast and gives an empty name.
std::string EnemyGroupNames::GetEnemyName(const ostrel::Component* group, std::optional<bool> isPlural, bool showColor,
                                          bool colored) const {
  const auto* g = dynamic_cast<const EnemyGroup*>(group);
  return g != nullptr ? g->GetEnemyName(isPlural, showColor, colored) : std::string();
}

// The component expected here is an EnemyLogic, whose Enemy link leads to the group; an
// EnemySpawnPoint gives null.
ostrel::Component* EnemyGroupNames::GetSpawnPointGroup(const ostrel::Component* spawnPoint) const {
  const auto* logic = dynamic_cast<const EnemyLogic*>(spawnPoint);
  return logic != nullptr ? logic->Enemy.get() : nullptr;
}

}  // namespace MOSK::VARN
