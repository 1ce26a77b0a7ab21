/*
 * Spends enemy points on new enemy groups and shows each deployment through the popup. One action
 * buys random groups for explored spaces, one spawns a given enemy, one splits points over spawn
 * points. The two random ones share SpawnDraw, which buys groups, figures and bonuses from a
 * balance passed by reference. Groups enter the adventure's EnemiesInPlay before any message about
 * them appears. The messages run in coroutines, whose popup callbacks test the visit token first,
 * since the graph may have left the state meanwhile.
 */
#include "actions/spawn_actions.h"

#include <algorithm>

#include "actions/services.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "foundation/prefab_pool.h"
#include "map/hex_math.h"
#include "map/section.h"
#include "map/services.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/random.h"
#include "platform/widgets/localization.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/master_message_cache.h"
#include "scenario/popup_waits.h"

namespace MOSK::VARN::Actions {

using Common::MOSKDebug;
using Common::MOSKTools;
using ostrel::Ref;
using ostrel::graphs::FsmVisitToken;

namespace {

Adventure* CurrentAdventure() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->CurrentAdventure() : nullptr;
}

Map* CurrentMap() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->GameMap.get() : nullptr;
}

// Falls back at both steps, no game interface and no dialog in it, so the result is non-null and
// callers use it unchecked. With the neutral popup the message chains below run through without
// waiting for a player.
IMessagePopup* MainPopup() {
  IUIGame* ui = ScenarioServices::UIGame();
  if (ui == nullptr) return ActionServices::NeutralPopup();
  IMessagePopup* popup = ui->MessageDialog();
  return popup != nullptr ? popup : ActionServices::NeutralPopup();
}

int PlayerCount() {
  GameData* data = GameData::Current();
  return data != nullptr ? data->PlayerCount() : 0;
}

GameFsmVariables* Vars() { return GameData::GlobalVariables(); }

std::string PacketText(const IA_LocalizationPacket& packet) {
  return packet.LocalizedValue.empty() ? ostrel::ui::Localization::Get(packet.Key) : packet.LocalizedValue;
}

void LogPacket(const IA_LocalizationPacket* packet) {
  GameData* data = GameData::Current();
  MasterMessageCache* cache = data != nullptr ? data->GetCurrentMessageCache() : nullptr;
  if (cache == nullptr || packet == nullptr || packet->Key.empty()) return;
  Adventure* adventure = CurrentAdventure();
  GameFsmVariables* vars = Vars();
  cache->AddMessage(packet, adventure != nullptr ? adventure->ModelId() : -1, vars != nullptr ? vars->Round() : 0, 0);
}

Common::PrefabPool* HighlightPool() {
  IHighlightServices* highlights = MapServices::Highlights();
  return highlights != nullptr ? highlights->PoolLocationHighlights() : nullptr;
}

// The spawning highlight: taken from the pool once, its circle as asked, its effect on.
void PrepareHighlight(Ref<ostrel::GameObject>& highlight, bool circle) {
  if (!highlight)
    if (Common::PrefabPool* pool = HighlightPool()) highlight = pool->Spawn();
  if (ostrel::GameObject* go = highlight.get()) {
    if (ostrel::Transform* c = go->transform()->Find("Circle")) c->gameObject()->SetActive(circle);
    if (ostrel::Transform* v = go->transform()->Find("VFX")) v->gameObject()->SetActive(true);
  }
}

void MoveHighlight(const Ref<ostrel::GameObject>& highlight, const ostrel::Vector3& position) {
  ostrel::GameObject* go = highlight.get();
  if (go == nullptr) return;
  // The world position comes first, then a shift of -0.01 in local z. Since each call starts from
  // a fresh world position, the shift does not add up when one highlight is moved from group to
  // group.
  go->transform()->SetPosition(position);
  ostrel::Vector3 local = go->transform()->localPosition();
  local.z -= 0.01f;
  go->transform()->SetLocalPosition(local);
}

void ReturnHighlight(Ref<ostrel::GameObject>& highlight) {
  if (highlight) {
    IHighlightServices* highlights = MapServices::InitializedHighlights();
    if (highlights != nullptr && highlights->PoolLocationHighlights() != nullptr)
      highlights->PoolLocationHighlights()->Return(highlight.get());
  }
  highlight.Reset();
}

PopupOptions WorldPlacement(const ostrel::Vector3& at, int extraSprite) {
  PopupOptions options;
  options.UseWorldPosition = true;
  options.WorldPosition = at;
  options.Pivot = PopupCenterOn::Top;
  options.ExtraSpriteId = extraSprite;
  return options;
}

// Shows the deployment message once the popup is free and waits until it has
// closed; ends early when the visit is over.
ostrel::Routine ShowDeployment(FsmVisitToken visit, IA_LocalizationPacket* packet, PopupOptions options,
                               bool* showing) {
  IMessagePopup* popup = MainPopup();
  *showing = true;
  auto goOn = [visit] { return visit.IsCurrent(); };
  // The lambdas hold packet and showing as plain pointers, so both must live as long as the visit:
  // callers pass a member packet and a flag from their own object or coroutine. That is why each
  // popup callback tests the visit before touching either.
  auto show = [popup, packet, options, visit, showing] {
    return popup->ShowNormalMessage(PacketText(*packet), options, true, [popup, packet, visit, showing] {
      if (!visit.IsCurrent()) return;
      LogPacket(packet);
      // Closed once more after the fade, as the reveal has always done.
      popup->Close(true, [popup, visit, showing] {
        if (!visit.IsCurrent()) return;
        popup->Close(true, nullptr);
        *showing = false;
      });
    });
  };
  // The flag is cleared only by the innermost callback, so the wait below lasts until the message
  // is dismissed and its first close has finished. With a popup that answers inside the call, the
  // flag is already false afterwards and no frame is waited.
  co_await ShowWhenFree(popup, goOn, show);
  while (visit.IsCurrent() && *showing) co_await ostrel::NextFrame();
}

}  // namespace

// ---------------------------------------------------------------- the draw

int SpawnDraw::GetCountWithBonuses(const std::vector<Ref<EnemyGroup>>& groups) {
  int n = 0;
  for (const auto& g : groups)
    if (g && g->BonusCount() > 0) ++n;
  return n;
}

EnemyModel* SpawnDraw::PerformEnemySelection() const { return MOSKTools::GetRandomElement(models_); }

// Adds pending and reserved units to those in play, so TryAddFigure() holds them against
// MaxUnitsInPlay too.
int SpawnDraw::GetTotalUnitCount(const EnemyModel* model) const {
  if (adventure_ == nullptr) return 0;
  return adventure_->GetUnitsInPlayCount(model) + adventure_->GetUnitsPendingCount(model) +
         adventure_->GetUnitsReservedCount(model);
}

// Adds one figure to the first group in list order that has room and can be paid for, then stops.
// Choose() shuffles the list beforehand, which is what spreads figures over the groups. On false,
// points and groups are unchanged.
bool SpawnDraw::TryAddFigure(std::vector<Ref<EnemyGroup>>& pending, int& points) const {
  for (const auto& ref : pending) {
    EnemyGroup* group = ref.get();
    if (group == nullptr || !group->Model) continue;
    const EnemyModel* model = group->Model.get();
    const int k = group->UnitStartCount();
    if (k >= model->MaxUnitCount || k >= EnemyGroup::kUnitSlots) continue;
    if (GetTotalUnitCount(model) >= model->MaxUnitsInPlay) continue;
    // Costs are totals for a group size, so one more figure costs the difference, for the enemy
    // and for each active bonus. If the enemy costs 5 for two and 7 for three, and a bonus 2 and
    // 3, the third figure costs 2 + 1 = 3.
    int price = model->GetCost(k + 1) - model->GetCost(k);
    if (const auto* bonuses = group->ActiveBonuses())
      for (const auto& b : *bonuses)
        if (b) price += b->GetCost(k + 1) - b->GetCost(k);
    if (price > points) continue;
    group->SetUnitStartCount(k + 1);
    // Unit 0 is the pattern: its health, armor and sorcery are copied to all other units up to the
    // new one, so it must already have its values.
    for (int u = 1; u < k + 1; ++u) {
      group->SetUnitHealth(u, group->GetUnitHealth(0));
      group->SetUnitArmor(u, group->GetUnitArmor(0));
      group->SetUnitSorcery(u, group->GetUnitSorcery(0));
    }
    points -= price;
    return true;
  }
  return false;
}

bool SpawnDraw::TryAddBonus(std::vector<Ref<EnemyGroup>>& pending, int& points) const {
  if (adventure_ == nullptr) return false;
  const int elites = adventure_->GetNumberOfEnemyGroupsInPlay(true) + adventure_->GetNumberOfEnemyGroupsPending(true);
  const int cap = adventure_->MaxNumberOfElitesInPlay();
  for (const auto& ref : pending) {
    EnemyGroup* group = ref.get();
    if (group == nullptr) continue;
    // At the cap a group that is not elite is passed over, while one that already is may still
    // take more bonuses, as that leaves the number of elites unchanged.
    if (!group->IsElite() && elites >= cap) continue;
    group->GetEligibleBonuses(points, bonuses_);
    if (bonuses_.empty()) continue;
    EnemyBonusModel* bonus = MOSKTools::GetRandomElement(bonuses_);
    if (bonus == nullptr) continue;
    group->Add(bonus, true);
    // Priced for the units the group has now; figures added later pay their share of the bonus in
    // TryAddFigure().
    points -= bonus->GetCost(group->UnitsRemaining());
    return true;
  }
  return false;
}

// Must run again after a purchase, since SpawnOne() picks from whatever list the last call left.
// Without an adventure the list is empty and the answer false.
bool SpawnDraw::RefillModels(int points, const EnemyGroupFilter* filter) const {
  models_.clear();
  if (adventure_ == nullptr) return false;
  return adventure_->GetEligibleEnemyModels(models_, points, filter);
}

// Starts with a single figure; more come through TryAddFigure(). Points go down only if the
// adventure returned a group, and the caller has to put the result into its own pending list.
EnemyGroup* SpawnDraw::SpawnOne(int& points) const {
  EnemyModel* model = PerformEnemySelection();
  if (model == nullptr || adventure_ == nullptr) return nullptr;
  EnemyGroup* group = adventure_->SpawnGroup(model, 1);
  if (group != nullptr) points -= model->GetCost(1);
  return group;
}

// Makes one weighted choice between a new group, a bonus and a figure. Bonuses and figures are
// bought right here, while a new group is only requested through wantsNewGroup, because the caller
// has to store it.
void SpawnDraw::Choose(std::vector<Ref<EnemyGroup>>& pending, int& points, bool anyModel, int n, int g0, int c0,
                       float figurePref, float bonusPref, bool& wantsNewGroup) const {
  wantsNewGroup = false;
  const float nf = static_cast<float>(n);
  const int groups = g0 + static_cast<int>(pending.size());
  // More groups make another less likely, and without an eligible model G is 0. With 2 players,
  // one group in play and one pending, G = 4 / 2 = 2; with no bonuses around and both preferences
  // 1, W = 4 / 2 = 2 and F = 5. So x runs from 0 to 9: below 2 is a group, below 4 a bonus, the
  // rest a figure.
  const float G = anyModel && groups > 0 ? nf * nf / static_cast<float>(groups) : (anyModel ? nf * nf : 0.0f);
  const int c1 = GetCountWithBonuses(pending);
  const float r = ostrel::Random::value();
  // The helpers take the first group that fits, so the order decides who gets the purchase. The
  // list itself is reordered, which for random groups is the adventure's pending list and so also
  // the order of the reveal.
  MOSKTools::Randomize(pending);
  const float W = bonusPref * nf * nf / static_cast<float>(n + c0 + c1);
  const float F = figurePref * static_cast<float>(n + 3);
  const float x = r * (G + W + F);
  if (x < G) {
    wantsNewGroup = true;
  } else if (x < G + W) {
    if (!TryAddBonus(pending, points)) {
      // A bonus was drawn but none could be bought. With the numbers above, x from 2 to 3 then
      // asks for a new group if a model is eligible; x from 3 to 4 tries a figure first.
      if (anyModel && x < G + W / 2.0f) {
        wantsNewGroup = true;
      } else if (!TryAddFigure(pending, points)) {
        wantsNewGroup = true;
      }
    }
  } else if (!TryAddFigure(pending, points)) {
    if (anyModel && x < G + F / 2.0f) {
      wantsNewGroup = true;
    } else if (!TryAddBonus(pending, points)) {
      // Nothing could be bought for the existing groups. When no model is eligible either, the
      // callers take this request as the sign that the points cannot be spent any further.
      wantsNewGroup = true;
    }
  }
}

// Insert 0 is the figure count as a numeral, insert 1 the group's name, plural from two figures
// on. ResolveArguments() comes last because it works on the inserts set here.
void FillDeploymentMessage(IA_LocalizationPacket& packet, EnemyGroup* group) {
  const int count = group != nullptr ? group->UnitStartCount() : 0;
  auto& figures = packet.GetInsert(0);
  figures.IsUsed = true;
  figures.Filter = LocalizationFilterType::RawText;
  figures.RawText = MOSKTools::GetNumeralString(count);
  auto& name = packet.GetInsert(1);
  name.IsUsed = true;
  name.Filter = LocalizationFilterType::EnemyGroup;
  name.EnemyGroup = group;
  name.IsEnemyPlural = ostrel::graphs::FsmBool(count > 1);
  packet.ResolveArguments();
}

// ---------------------------------------------------------------- random groups

void SpawnRandomEnemyGroups::Reset() {
  MessageLocation = PopupCenterOn::OutsideIcon;
  _highlight.Reset();
}

void SpawnRandomEnemyGroups::OnEnter() {
  _reachedSpawning = false;
  if (Message.Key.empty()) {
    RunSpawning();
    return;
  }
  Message.ResolveArguments();
  StartCoroutine(Intro(VisitToken()));
}

ostrel::Routine SpawnRandomEnemyGroups::Intro(FsmVisitToken visit) {
  IMessagePopup* popup = MainPopup();
  PopupOptions options;
  options.Pivot = MessageLocation;
  options.ExtraSpriteId = -1;
  auto goOn = [visit] { return visit.IsCurrent(); };
  auto show = [this, popup, options, visit] {
    return popup->ShowNormalMessage(PacketText(Message), options, true, [this, popup, visit] {
      if (!visit.IsCurrent()) return;
      LogPacket(&Message);
      popup->Close(true, [this, visit] {
        if (visit.IsCurrent()) RunSpawning();
      });
    });
  };
  co_await ShowWhenFree(popup, goOn, show);
}

std::vector<Ref<TileSpace>> SpawnRandomEnemyGroups::EligibleSpaces() const {
  std::vector<Ref<TileSpace>> spaces;
  Map* map = CurrentMap();
  if (map == nullptr) return spaces;
  const bool restricted = !RestrictToSections.IsNone() && RestrictToSections.Value();
  for (const auto& section : map->Sections) {
    if (!section) continue;
    if (restricted && std::find(ForcedSectionIds.begin(), ForcedSectionIds.end(), section->Id) == ForcedSectionIds.end())
      continue;
    for (const auto& tile : section->Tiles) {
      if (!tile || !tile->IsVisible() || !tile->IsExplored()) continue;
      for (const auto& space : tile->Spaces) spaces.push_back(space);
    }
  }
  return spaces;
}

bool SpawnRandomEnemyGroups::SelectGroups() {
  // Set before the early returns below, because from here on OnExit() may write _remainingPoints
  // back. The balance is therefore also worked out ahead of them.
  _reachedSpawning = true;
  Adventure* adventure = CurrentAdventure();
  GameFsmVariables* vars = Vars();
  _remainingPoints = Points.IsNone() ? 0 : Points.Value();
  // Own points and the game's are pooled: Points 3 and EnemyPoints 4 give a budget of 7. If 5 are
  // spent, OnExit() writes back 2 as the game's new balance.
  if (IncludesGlobalPoints() && vars != nullptr) _remainingPoints += vars->EnemyPoints();
  const int budget = _remainingPoints;
  if (budget <= 0 || adventure == nullptr) return false;
  _spaces = EligibleSpaces();
  if (_spaces.empty()) return false;

  _eligibleEnemyModels.clear();
  _eligibleEnemyModels.reserve(32);
  _eligibleBonuses.clear();
  _eligibleBonuses.reserve(32);
  if (!_messageNewDeployment)
    _messageNewDeployment = std::make_unique<IA_LocalizationPacket>("UI_SPAWN_GROUP_FORMAT", LocalizationFilterType::EnemyGroup);
  auto& pending = adventure->PendingEnemiesToAdd;
  pending.clear();

  const int n = PlayerCount();
  const AdventureModel* model = adventure->Model.get();
  const int limit = model != nullptr ? model->GetThreatLimit(n) : 0;
  const int threat = vars != nullptr ? vars->AdventureThreat() : 0;
  // A limit of 0 or less would divide by zero: such an adventure counts as at its limit.
  const float h = limit > 0 ? static_cast<float>(threat) / static_cast<float>(limit) : 1.0f;
  // Share of the budget to spend before stopping, growing with the threat: at half the limit t =
  // 0.7 + 0.3 * 0.5 = 0.85. With a budget of 20, the draw stops at 2 points left (0.9 spent) but
  // goes on at 4 (0.8).
  const float t = h < 0.0f ? 0.7f : 0.7f + 0.3f * std::min(h, 1.0f);
  const float figurePref = model != nullptr ? model->FigurePref : 1.0f;
  const float bonusPref = model != nullptr ? model->BonusPref : 1.0f;
  const int g0 = static_cast<int>(std::count_if(adventure->EnemiesInPlay.begin(), adventure->EnemiesInPlay.end(),
                                                [](const auto& g) { return static_cast<bool>(g); }));
  const int c0 = SpawnDraw::GetCountWithBonuses(adventure->EnemiesInPlay);

  SpawnDraw draw(adventure, _eligibleEnemyModels, _eligibleBonuses);
  if (!draw.RefillModels(_remainingPoints, &Filter)) return false;
  if (EnemyGroup* first = draw.SpawnOne(_remainingPoints)) pending.push_back(first);

  bool any = draw.RefillModels(_remainingPoints, &Filter);
  int passes = 0;
  for (;;) {
    if (_remainingPoints <= 0) break;
    // A pass may buy nothing, for example when a new group is wanted but the spawn returns null,
    // so the points alone do not guarantee an end.
    if (++passes > SpawnDraw::kMaxPasses) {
      MOSKDebug::LogError("SpawnRandomEnemyGroups: stopped after " + std::to_string(SpawnDraw::kMaxPasses) +
                          " passes with " + std::to_string(_remainingPoints) + " points left");
      break;
    }
    bool newGroup = false;
    draw.Choose(pending, _remainingPoints, any, n, g0, c0, figurePref, bonusPref, newGroup);
    if (newGroup) {
      if (!any) break;
      if (EnemyGroup* group = draw.SpawnOne(_remainingPoints)) pending.push_back(group);
    }
    any = draw.RefillModels(_remainingPoints, &Filter);
    const float spent = 1.0f - static_cast<float>(_remainingPoints) / static_cast<float>(budget);
    // At or above the threat limit t is 1, which the spent share cannot pass while points are 0 or
    // more. The draw then ends when the points run out, nothing fits or the pass limit is hit.
    if (spent > t) break;
  }

  for (const auto& ref : pending) {
    EnemyGroup* group = ref.get();
    if (group == nullptr) continue;
    // Ids wait until the draw is over, as a bonus bought late can still make a group elite. The
    // groups also stay in the pending list for Reveal(), until OnExit() clears it.
    group->SetUniqueTokenId(adventure->GetUniqueId(group->Model.get(), group->IsElite()));
    adventure->EnemiesInPlay.push_back(group);
  }
  return !pending.empty();
}

void SpawnRandomEnemyGroups::RunSpawning() {
  if (!SelectGroups()) {
    Finish();
    return;
  }
  StartCoroutine(Reveal(VisitToken()));
}

// The answer holds for the whole tile: the space only tells which tile to look at. One edge whose
// neighbour is missing, unexplored or hidden is enough for true; without a tile or a map it is
// false.
bool SpawnRandomEnemyGroups::TouchesUnexplored(const TileSpace* space) {
  const Tile* tile = space != nullptr ? space->Tile.get() : nullptr;
  Map* map = CurrentMap();
  if (tile == nullptr || map == nullptr) return false;
  const int8_t turns = static_cast<int8_t>(tile->GetRotationIntervals(true));
  for (const auto& edge : tile->Edges) {
    if (!edge || !edge->Hex) continue;
    // Edge directions are stored relative to the tile, so its rotation has to be applied before
    // stepping to the neighbour; without that, a turned tile would be checked against the wrong
    // hexes.
    const int direction = HexMath::RotateDirection(edge->Direction, turns);
    HexCoordinates* beyond = map->GetHex(HexMath::GetCubeNeighbor(edge->Hex->GlobalCoords, direction), true);
    const Tile* other = beyond != nullptr ? beyond->Tile.get() : nullptr;
    if (other == nullptr || !other->IsExplored() || !other->IsVisible()) return true;
  }
  return false;
}

// Prefers the first space that no pending group starts on, that is not connected to such a space,
// and whose tile touches the unexplored. The list comes shuffled from Reveal(), so the first match
// is still random.
TileSpace* SpawnRandomEnemyGroups::ChooseSpace(const std::vector<Ref<TileSpace>>& spaces) const {
  Adventure* adventure = CurrentAdventure();
  auto taken = [adventure](const TileSpace* space) {
    if (adventure == nullptr) return false;
    for (const auto& g : adventure->PendingEnemiesToAdd)
      if (g && g->SpaceStart() == space) return true;
    return false;
  };
  for (const auto& ref : spaces) {
    TileSpace* space = ref.get();
    if (space == nullptr || taken(space)) continue;
    bool nextToTaken = false;
    for (const auto& c : space->ConnectedSpaces)
      if (c && taken(c.get())) nextToTaken = true;
    if (nextToTaken) continue;
    if (TouchesUnexplored(space)) return space;
  }
  // If no space meets all three conditions, any one is taken, and it may be one already in use.
  return MOSKTools::GetRandomElement(spaces).get();
}

ostrel::Routine SpawnRandomEnemyGroups::Reveal(FsmVisitToken visit) {
  PrepareHighlight(_highlight, false);
  MOSKTools::Randomize(_spaces);
  co_await WaitWhileShowing(MainPopup());
  if (!visit.IsCurrent()) co_return;
  Adventure* adventure = CurrentAdventure();
  // A copy, because the loop is suspended at each message and OnExit() clears the adventure's
  // list.
  const std::vector<Ref<EnemyGroup>> groups = adventure != nullptr ? adventure->PendingEnemiesToAdd : std::vector<Ref<EnemyGroup>>{};
  bool showing = false;
  for (const auto& ref : groups) {
    if (!visit.IsCurrent()) co_return;
    EnemyGroup* group = ref.get();
    if (group == nullptr) continue;
    TileSpace* space = ChooseSpace(_spaces);
    FillDeploymentMessage(*_messageNewDeployment, group);
    const ostrel::Vector3 at = space != nullptr ? space->GetCenterPosition() : ostrel::Vector3{};
    MoveHighlight(_highlight, at);
    group->AddToTracker(true, false);
    // Must be set before the next turn of the loop: ChooseSpace() reads the start spaces of the
    // pending groups to keep them apart.
    group->SetSpaceStart(space);
    co_await ShowDeployment(visit, _messageNewDeployment.get(), WorldPlacement(at, group->UniqueTokenId() + 1), &showing);
  }
  if (visit.IsCurrent()) Finish(visit);
}

void SpawnRandomEnemyGroups::OnExit() {
  // Only a visit that reached the spawning writes the points back: one left
  // during the intro leaves the game's points alone.
  if (_reachedSpawning && IncludesGlobalPoints())
    if (GameFsmVariables* vars = Vars()) vars->SetEnemyPoints(std::max(0, _remainingPoints));
  _reachedSpawning = false;
  if (_highlight && MapServices::InitializedHighlights() != nullptr) ReturnHighlight(_highlight);
  if (GameController::Current() != nullptr)
    if (Adventure* adventure = CurrentAdventure()) adventure->PendingEnemiesToAdd.clear();
}

// ---------------------------------------------------------------- one group

void SpawnEnemyGroup::Reset() {
  SpawnPosition = ostrel::graphs::FsmGameObject::None();
  _highlight.Reset();
}

bool SpawnEnemyGroup::TrySpawn() {
  EnemyModel* model = GroupToSpawn.Get();
  Adventure* adventure = CurrentAdventure();
  if (model == nullptr || adventure == nullptr) return false;
  EnemyLogic* logic = nullptr;
  if (!Logic.IsNone())
    if (ostrel::GameObject* go = Logic.Value().get()) logic = go->GetComponent<EnemyLogic>();
  // Tested before the spawn, so a refused link leaves no group behind.
  if (logic != nullptr && logic->Enemy) {
    MOSKDebug::LogError("Trying to link an enemy to an EnemyLogic that is already linked to another enemy");
    return false;
  }
  GameFsmVariables* vars = Vars();
  const int points = (vars != nullptr ? vars->EnemyPoints() : 0) + (AdditionalPoints.IsNone() ? 0 : AdditionalPoints.Value());
  const bool ignoreCost = !IgnoreCost.IsNone() && IgnoreCost.Value();
  if (!adventure->IsEnemyEligibleForSpawn(model, ignoreCost ? 1000 : points)) return false;
  const bool specify = !SpecifySize.IsNone() && SpecifySize.Value();
  const int size = specify ? (GroupSize.IsNone() ? 1 : GroupSize.Value()) : 1;
  EnemyGroup* group = adventure->SpawnGroup(model, size);
  if (group == nullptr) return false;
  _groupSpawned = group;
  if (!GroupSize.IsNone()) GroupSize.SetValue(group->UnitStartCount());
  if (logic != nullptr) {
    logic->Enemy = group;
    group->Logic = logic;
  }
  int left = points - model->GetCost(group->UnitStartCount());
  const int figures = group->UnitStartCount();
  if (!ignoreCost && !RandomBonuses.IsNone() && RandomBonuses.Value()) {
    std::vector<EnemyBonusModel*> eligible;
    group->GetEligibleBonuses(left, eligible);
    // Each turn removes one candidate, so one that is too dear simply drops out and the loop ends
    // when none is left. After a purchase the list is rebuilt for the smaller balance.
    while (left > 0 && !eligible.empty() && group->BonusCount() < EnemyGroup::kMaxBonusCount) {
      EnemyBonusModel* bonus = MOSKTools::GetRandomElementAndRemove(eligible);
      if (bonus == nullptr || bonus->GetCost(figures) > left) continue;
      group->Add(bonus, true);
      left -= bonus->GetCost(figures);
      group->GetEligibleBonuses(left, eligible);
    }
  } else {
    // Authored bonuses are added without a price check, so the balance may fall below 0 here.
    for (const auto& ref : Bonuses)
      if (EnemyBonusModel* bonus = ref.Get()) {
        group->Add(bonus, true);
        left -= bonus->GetCost(figures);
      }
  }
  group->SetUniqueTokenId(adventure->GetUniqueId(model, group->IsElite()));
  adventure->EnemiesInPlay.push_back(group);
  group->AddToTracker(true, false);
  // What is left is kept between 0 and five points per player: with 3 players 18 becomes 15, and
  // -2 becomes 0. A free spawn leaves the game's balance alone.
  if (!ignoreCost && vars != nullptr) vars->SetEnemyPoints(std::max(0, std::min(left, 5 * PlayerCount())));
  return true;
}

// Has three ways out: a failed spawn sends Failed, a spawn without a message sends Succeeded at
// once, and one with a message leaves Succeeded and Finish() to ShowMessage(), after the player
// has closed it.
void SpawnEnemyGroup::OnEnter() {
  _groupSpawned.Reset();
  if (!TrySpawn()) {
    if (!Failed.IsNone()) SendEvent(Failed);
    Finish();
    return;
  }
  if (Message.Key.empty()) {
    if (!Succeeded.IsNone()) SendEvent(Succeeded);
    Finish();
    return;
  }
  PopupOptions options;
  options.Pivot = PopupCenterOn::Top;
  options.ExtraSpriteId = -1;
  bool hasPosition = false;
  ostrel::Vector3 at{};
  // An authored position wins and keeps ExtraSpriteId at -1. Otherwise a random explored, visible
  // space is taken, and the extra sprite becomes the token id plus 1: token 2 gives 3. With no
  // such space the message appears without highlight or world position.
  if (!SpawnPosition.IsNone() && SpawnPosition.Value()) {
    hasPosition = true;
    at = SpawnPosition.Value()->transform()->position();
  } else {
    std::vector<Ref<TileSpace>> spaces;
    if (Map* map = CurrentMap())
      for (const auto& section : map->Sections)
        if (section)
          for (const auto& tile : section->Tiles)
            if (tile && tile->IsVisible() && tile->IsExplored())
              for (const auto& space : tile->Spaces)
                if (space) spaces.push_back(space);
    if (TileSpace* space = MOSKTools::GetRandomElement(spaces).get()) {
      hasPosition = true;
      at = space->GetCenterPosition();
      options.ExtraSpriteId = _groupSpawned ? _groupSpawned->UniqueTokenId() + 1 : -1;
    }
  }
  if (hasPosition) {
    options.UseWorldPosition = FocusCamera;
    options.WorldPosition = FocusCamera ? at : ostrel::Vector3{};
    // Spawned straight at its place; PrepareHighlight() then finds a highlight already held and
    // takes no second one from the pool.
    if (Common::PrefabPool* pool = HighlightPool()) _highlight = pool->Spawn(ostrel::Vector3(at.x, at.y, -0.01f));
    PrepareHighlight(_highlight, true);
  }
  Message.ResolveArguments();
  StartCoroutine(ShowMessage(VisitToken(), options));
}

ostrel::Routine SpawnEnemyGroup::ShowMessage(FsmVisitToken visit, PopupOptions options) {
  IMessagePopup* popup = MainPopup();
  auto goOn = [visit] { return visit.IsCurrent(); };
  auto show = [this, popup, options, visit] {
    return popup->ShowNormalMessage(PacketText(Message), options, true, [this, popup, visit] {
      if (!visit.IsCurrent()) return;
      LogPacket(&Message);
      popup->Close(true, [this, visit] {
        if (!visit.IsCurrent()) return;
        if (!Succeeded.IsNone()) SendEvent(Succeeded);
        Finish(visit);
      });
    });
  };
  co_await ShowWhenFree(popup, goOn, show);
}

void SpawnEnemyGroup::OnExit() {
  if (_highlight && MapServices::InitializedHighlights() != nullptr) ReturnHighlight(_highlight);
  _highlight.Reset();
  _groupSpawned.Reset();
}

// For sizes and flags, only values fixed in the graph are judged; those fed by a variable are
// known at run time and pass. An empty string means no problem was found.
std::string SpawnEnemyGroup::ErrorCheck() {
  if (!GroupToSpawn.IsSet()) return "GroupToSpawn is required.";
  const bool literal = !SpecifySize.IsNone() && !SpecifySize.UsesVariable() && SpecifySize.Value();
  if (literal && !GroupSize.UsesVariable()) {
    if (GroupSize.IsNone() || GroupSize.Value() < 1 || GroupSize.Value() > EnemyGroup::kUnitSlots) return "Invalid GroupSize";
    if (const EnemyModel* model = GroupToSpawn.Get())
      if (GroupSize.Value() > model->MaxUnitCount) return "Invalid GroupSize for this enemy";
  }
  auto on = [](const ostrel::graphs::FsmBool& b) { return !b.IsNone() && !b.UsesVariable() && b.Value(); };
  if (on(IgnoreCost) && on(RandomBonuses)) return "Cannot have both IgnoreCost and RandomBonuses enabled";
  if (Bonuses.size() > 3) return "Cannot have more than 3 bonuses";
  for (const auto& b : Bonuses)
    if (!b.IsSet()) return "Null bonus detected";
  return {};
}

}  // namespace MOSK::VARN::Actions

namespace MOSK::VARN {

using Actions::SpawnDraw;
using Common::MOSKDebug;
using Common::MOSKTools;
namespace A = Actions;

// ---------------------------------------------------------------- spawn points

void SpawnEnemyGroupsFromSpawnPoints::OnEnter() {
  if (!SpawnPoints.empty() && Spawn()) {
    StartCoroutine(Reveal(VisitToken()));
    return;
  }
  Finish();
}

// A point drops out when its balance is used up or it is marked finished; the loop in Spawn() runs
// until this list is empty.
void SpawnEnemyGroupsFromSpawnPoints::FillEligibleSpawnPoints() {
  _eligibleSpawnPointsIndices.clear();
  for (size_t i = 0; i < _pointsRemaining.size(); ++i)
    if (_pointsRemaining[i] > 0 && !_hasFinishedSpawning[i]) _eligibleSpawnPointsIndices.push_back(static_cast<int>(i));
}

bool SpawnEnemyGroupsFromSpawnPoints::Spawn() {
  Adventure* adventure = A::CurrentAdventure();
  if (adventure == nullptr) return false;
  const size_t count = SpawnPoints.size();
  _eligibleEnemyModels.clear();
  _eligibleEnemyModels.reserve(8);
  _eligibleBonuses.clear();
  _eligibleBonuses.reserve(32);
  // Missing entries count as 0; extra ones are ignored.
  _pointsRemaining.assign(count, 0);
  for (size_t i = 0; i < count && i < SpawnPointsEnemyPoints.size(); ++i)
    if (!SpawnPointsEnemyPoints[i].IsNone()) _pointsRemaining[i] = SpawnPointsEnemyPoints[i].Value();
  if (!EnemyPoints.IsNone() && EnemyPoints.Value() > 0 && count > 0) {
    // Dealt one at a time from spawn point 0: the same as whole rounds plus the first few again.
    const int extra = EnemyPoints.Value();
    const int n = static_cast<int>(count);
    // Added on top of the point's own share. 7 points over 3 spawn points: 7 / 3 = 2 each and 7 %
    // 3 = 1 more for the first, so 3, 2, 2.
    for (int i = 0; i < n; ++i) _pointsRemaining[static_cast<size_t>(i)] += extra / n + (i < extra % n ? 1 : 0);
  }
  _hasFinishedSpawning.assign(count, false);
  for (size_t i = 0; i < count; ++i)
    if (!SpawnPoints[i]) _hasFinishedSpawning[i] = true;  // an empty spawn point spawns nothing
  _pendingEnemyGroups.clear();
  if (!_messageNewDeployment)
    _messageNewDeployment = std::make_unique<IA_LocalizationPacket>("UI_SPAWN_GROUP_FORMAT", LocalizationFilterType::EnemyGroup);
  FillEligibleSpawnPoints();
  if (_eligibleSpawnPointsIndices.empty()) return false;

  auto& pending = adventure->PendingEnemiesToAdd;
  pending.clear();
  const int n = A::PlayerCount();
  const AdventureModel* model = adventure->Model.get();
  const float figurePref = model != nullptr ? model->FigurePref : 1.0f;
  const float bonusPref = model != nullptr ? model->BonusPref : 1.0f;
  const int g0 = static_cast<int>(std::count_if(adventure->EnemiesInPlay.begin(), adventure->EnemiesInPlay.end(),
                                                [](const auto& g) { return static_cast<bool>(g); }));
  const int c0 = SpawnDraw::GetCountWithBonuses(adventure->EnemiesInPlay);
  SpawnDraw draw(adventure, _eligibleEnemyModels, _eligibleBonuses);

  int passes = 0;
  while (!_eligibleSpawnPointsIndices.empty()) {
    if (++passes > SpawnDraw::kMaxPasses) {
      MOSKDebug::LogError("SpawnEnemyGroupsFromSpawnPoints: stopped after " + std::to_string(SpawnDraw::kMaxPasses) +
                          " passes");
      break;
    }
    const int k = MOSKTools::GetRandomElement(_eligibleSpawnPointsIndices);
    auto& list = _pendingEnemyGroups[k];
    // A reference into the member, so purchases lower the stored balance that
    // FillEligibleSpawnPoints() reads at the end of the pass. The vector must not be resized while
    // this loop runs.
    int& points = _pointsRemaining[static_cast<size_t>(k)];
    const EnemySpawnPoint* point = SpawnPoints[static_cast<size_t>(k)].get();
    // The model list is shared by all spawn points, so it has to be refilled for this one's
    // balance and filter before anything is drawn.
    const bool any = draw.RefillModels(points, point != nullptr ? &point->Filter : nullptr);
    bool newGroup = list.empty();
    // A point's first purchase is a group. After that Choose() sees only this point's list, so its
    // figures and bonuses go to its own groups.
    if (!list.empty()) draw.Choose(list, points, any, n, g0, c0, figurePref, bonusPref, newGroup);
    if (newGroup) {
      if (!any) {
        _hasFinishedSpawning[static_cast<size_t>(k)] = true;
      } else if (EnemyGroup* group = draw.SpawnOne(points)) {
        list.push_back(group);
        // Entered twice: the point's list tells Reveal() where to show the group, the adventure's
        // list gathers the groups of all points for the steps below.
        pending.push_back(group);
      }
    }
    FillEligibleSpawnPoints();
  }

  for (const auto& ref : pending) {
    EnemyGroup* group = ref.get();
    if (group == nullptr) continue;
    group->SetUniqueTokenId(adventure->GetUniqueId(group->Model.get(), group->IsElite()));
    adventure->EnemiesInPlay.push_back(group);
  }
  return !pending.empty();
}

// Shows the groups spawn point by spawn point, with the highlight on the point's own position
// rather than on a map space. It works on a copy of the lists because it is suspended during the
// messages.
ostrel::Routine SpawnEnemyGroupsFromSpawnPoints::Reveal(ostrel::graphs::FsmVisitToken visit) {
  A::PrepareHighlight(_highlight, true);
  const auto lists = _pendingEnemyGroups;
  for (const auto& [index, groups] : lists) {
    const EnemySpawnPoint* point = index < static_cast<int>(SpawnPoints.size()) ? SpawnPoints[static_cast<size_t>(index)].get() : nullptr;
    const ostrel::Vector3 at = point != nullptr ? point->transform()->position() : ostrel::Vector3{};
    for (const auto& ref : groups) {
      if (!visit.IsCurrent()) co_return;
      EnemyGroup* group = ref.get();
      if (group == nullptr) continue;
      A::FillDeploymentMessage(*_messageNewDeployment, group);
      A::MoveHighlight(_highlight, at);
      group->AddToTracker(true, false);
      co_await A::ShowDeployment(visit, _messageNewDeployment.get(), A::WorldPlacement(at, group->UniqueTokenId() + 1),
                                 &_isShowingMessage);
    }
  }
  if (visit.IsCurrent()) Finish(visit);
}

void SpawnEnemyGroupsFromSpawnPoints::OnExit() {
  if (_highlight && MapServices::InitializedHighlights() != nullptr) A::ReturnHighlight(_highlight);
  if (GameController::Current() != nullptr)
    if (Adventure* adventure = A::CurrentAdventure()) adventure->PendingEnemiesToAdd.clear();
  // A visit cut short can leave this true, because late callbacks return before clearing it.
  _isShowingMessage = false;
}

std::string SpawnEnemyGroupsFromSpawnPoints::ErrorCheck() {
  if (SpawnPoints.empty()) return "SpawnPoints are required.";
  for (const auto& p : SpawnPoints)
    if (!p.authored) return "Null Spawn Point detected.";
  if (SpawnPointsEnemyPoints.size() != SpawnPoints.size())
    return "SpawnPoints array length must match SpawnPointEnemyPoints array";
  return {};
}

}  // namespace MOSK::VARN
