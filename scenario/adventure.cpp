/*
 * Runs a scenario from its start through enemy activations, attacks and defeats, and keeps the
 * lists and banner ids of the enemy groups. BeginAdventure prepares the scene and, for a new game,
 * starts a setup coroutine that sends events to the behaviour graph and saves. An activation shows
 * a dialog and waits; the dialog's callbacks store the choice in members and close it, and the
 * coroutine then reads those members. A player attack can finish in the middle of an activation,
 * in which case a shared flag ends that wait and the activation is taken up again or dropped.
 * Coroutines hold references to the adventure and the group and test them after waits, because
 * either may be gone by then.
 */
#include "scenario/adventure.h"

#include <algorithm>

#include "content/user_collection.h"
#include "foundation/graphs/mosk_graph_extensions.h"
#include "foundation/graphs/yieldable.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "foundation/prefab_pool.h"
#include "map/map_tile_manager.h"
#include "map/services.h"
#include "map/tile.h"
#include <mutex>

#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/random.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_camera.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/popup_waits.h"
#include "scenario/game_services.h"

namespace MOSK::VARN {

// Built on the first call and kept in a static, so later calls return the same object.
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<Adventure>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<Adventure>()
                                           .Field("Model", &Adventure::Model)
                                           .Field("CustomTiles", &Adventure::CustomTiles)
                                           .Field("Timers", &Adventure::Timers)
                                           .Build();
  return info;
}

// May be called by hand as well as by the initializer below; the once flag lets the registration
// run a single time.
void RegisterAdventureComponent() {
  static std::once_flag once;
  std::call_once(once, [] { ostrel::ComponentRegistry::Register<Adventure>(); });
}

namespace {
// The comma expression calls the registration while statics are initialised and yields true as the
// value to store.
[[maybe_unused]] const bool g_adventureRegistered = (RegisterAdventureComponent(), true);
}  // namespace

using Common::MOSKDebug;
using Common::MOSKGraphExtensions;
using Common::MOSKTools;

namespace {

GameFsmVariables* Globals() { return GameData::GlobalVariables(); }
// Without game data the count is 0, so callers need no null test of their own.
int PlayerCount() {
  GameData* data = GameData::Current();
  return data != nullptr ? data->PlayerCount() : 0;
}
IUIGame* UI() { return ScenarioServices::UIGameOrWarn(); }

std::string Text(const std::string& key) { return ostrel::ui::Localization::Get(key); }

// A value already resolved into the packet wins over looking its key up again.
std::string PacketText(IA_LocalizationPacket& packet) {
  return packet.LocalizedValue.empty() ? Text(packet.Key) : packet.LocalizedValue;
}

// Linked models count as one kind, so the in-play and pending totals of either include units of
// the other.
bool CountsFor(const EnemyGroup* group, const EnemyModel* kind) {
  if (group == nullptr || kind == nullptr || !group->Model) return false;
  return group->Model.get() == kind || EnemyModel::AreLinked(group->Model.get(), kind);
}

}  // namespace

// The normal and elite ids split 0 to 11 into two sets of six with no overlap, so an id alone
// tells which set it belongs to.
const std::vector<int>& Adventure::NormalBannerIds() {
  static const std::vector<int> ids{1, 4, 5, 8, 10, 11};
  return ids;
}
const std::vector<int>& Adventure::EliteBannerIds() {
  static const std::vector<int> ids{0, 2, 3, 6, 7, 9};
  return ids;
}
bool Adventure::IsEliteBannerId(int id) {
  const auto& e = EliteBannerIds();
  return std::find(e.begin(), e.end(), id) != e.end();
}

// The id pools start as full copies of the fixed sets and shrink as ids are handed out. The
// owned-enemy lookup is stored as a function, so it can be replaced without touching the spawn
// rules.
Adventure::Adventure()
    : _uniqueNormalEnemyIds(NormalBannerIds()),
      _uniqueEliteIds(EliteBannerIds()),
      _messageActivation(std::string(), LocalizationFilterType::RandomHero) {
  _eligibleActivations.reserve(8);
  OwnedEnemyLookup = [](int id) { return UserCollectionManager::GetEnemy(id, true); };
}

void Adventure::Awake() {
  EnemiesInPlay.reserve(16);
  PendingEnemiesToAdd.reserve(16);
  ActiveThreatEvents.reserve(8);
  CurrentEnemyReserveList.reserve(8);
  CurrentReservedEliteBannerIdList.reserve(8);
  ActiveEncounters.reserve(16);
  _fsm = GetComponent<ostrel::graphs::FsmComponent>();
  // The map builder sits among the children.
  _builder = GetComponentInChildren<Builders::MapBuilder>();
  // ForceStopSetup raises this flag; it has to be down before setup runs, or setup would end after
  // its first event.
  _isForceStopped = false;
}

// --- Start, setup and graph events -----------------------------------------------

void Adventure::BeginAdventure(bool isResuming) {
  // Does the shared scene work for new and resumed games alike. The parts that would overwrite
  // restored progress, such as counters, reserves and the setup coroutine, run for new games
  // alone.
  GameController* gc = GameController::Current();
  const bool battleboard = Type() == AdventureTypes::Battleboard;
  if (IScenarioAudio* audio = ScenarioServices::AudioOrWarn()) {
    if (battleboard)
      audio->SwitchToBattleboardPlaylistController();
    else
      audio->SwitchToAdventurePlaylistController();
  }
  if (gc != nullptr) {
    ostrel::Component* camera = battleboard ? gc->CameraBattleboard.get() : gc->CameraWorld.get();
    // Clicks that no widget takes go to the camera of the board in use, so this must match the
    // camera activated below.
    ostrel::ui::UICamera::SetFallThrough(camera != nullptr ? camera->gameObject() : nullptr);
    if (gc->CameraWorld) gc->CameraWorld->gameObject()->SetActive(!battleboard);
    if (gc->CameraBattleboard) gc->CameraBattleboard->gameObject()->SetActive(battleboard);
  }
  // The limit depends on the player count and is worked out once at the start; a resumed game
  // keeps the value it already has.
  if (!isResuming && Model) ThreatMax = Model->GetThreatLimit(PlayerCount());
  IUIGame* ui = UI();
  if (ui != nullptr && ui->ThreatMeter() != nullptr) ui->ThreatMeter()->SetMaxThreat(ThreatMax);
  if (gc != nullptr)
    if (ICameraController* cam = gc->CurrentCamera()) cam->ForceZoom(0.5f);

  if (Type() == AdventureTypes::Normal && Model && Model->IsPreGenerated && gc != nullptr) {
    if (!gc->GameMap) {
      // The map is looked up by its tag when the controller has no reference to it yet.
      if (ostrel::GameObject* go = ostrel::GameObject::FindWithTag("GameMap")) gc->GameMap = go->GetComponent<Map>();
    }
    if (gc->GameMap) {
      gc->GameMap->LoadTextures();
      gc->GameMap->CreateExtrusions();
      // A new game starts with the map hidden; a resumed one keeps what had been revealed.
      if (!isResuming) gc->GameMap->SetVisibility(false, false);
    }
  }

  // Clearing comes first, then round 1 and the reserves are filled in, and the coroutine starts
  // last, so the begin event finds finished state.
  if (!isResuming && _fsm) {
    if (ui != nullptr) ui->ResetForScene(Scene::Game);
    if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->Clear();
    if (gc != nullptr) gc->ResetGameState();
    if (GameFsmVariables* vars = Globals()) vars->SetRound(1);
    if (ui != nullptr && ui->ThreatMeter() != nullptr) ui->ThreatMeter()->Reset();
    if (Model) {
      for (const EnemyQuantity& entry : Model->StartingEnemyReserveList)
        for (int i = 0; i < entry.Quantity; ++i) CurrentEnemyReserveList.push_back(ostrel::Ref<EnemyModel>(entry.Enemy.get()));
      int reserve = Model->NumberReservedEliteBanners;
      // Limits the count to the ids that exist, because the loop below pops one each time and must
      // not pop from an empty pool.
      if (reserve > static_cast<int>(_uniqueEliteIds.size())) {
        MOSKDebug::LogError("Adventure " + std::to_string(Model->Id()) + " reserves " + std::to_string(reserve) +
                            " elite banners; only " + std::to_string(_uniqueEliteIds.size()) + " exist");
        reserve = static_cast<int>(_uniqueEliteIds.size());
      }
      for (int i = 0; i < reserve; ++i) {
        // Reserved ids come off the back while GetUniqueId takes from the front. Reserving two of
        // the full elite set takes 9 and 7 and leaves 0, 2, 3, 6.
        CurrentReservedEliteBannerIdList.push_back(_uniqueEliteIds.back());
        _uniqueEliteIds.pop_back();
      }
    }
    if (GameData* data = GameData::Current())
      if (data->MessageCache) data->MessageCache->AddFirstPage(ModelId());
    StartCoroutine(CoroutineRunSetup());
  }

  if (Type() == AdventureTypes::Normal) {
    if (gc != nullptr && gc->GameMap) {
      std::vector<Tile*> tiles;
      for (const auto& section : gc->GameMap->Sections)
        if (section)
          for (const auto& tile : section->Tiles)
            if (tile) tiles.push_back(tile.get());
      IHighlightServices* highlights = MapServices::Highlights();
      for (Tile* tile : tiles) {
        // Visible tiles get no cloud, so on a resumed map the explored area stays clear.
        if (tile->IsVisible() || highlights == nullptr || highlights->PoolTileClouds() == nullptr) continue;
        const ostrel::Vector3 centre = tile->Bounds().center;
        // A random whole-degree turn keeps neighbouring clouds from looking alike.
        const float angle = static_cast<float>(ostrel::Random::Range(0, 360));
        ostrel::GameObject* cloud = highlights->PoolTileClouds()->Spawn(
            ostrel::Vector3(centre.x, centre.y, -0.5f), ostrel::Quaternion::Euler(0.0f, 0.0f, angle));
        if (cloud == nullptr) continue;
        highlights->AddTileCloud(tile->gameObject(), cloud);
        cloud->SetActive(true);
      }
      // The global bounds cover hidden tiles too, since the list holds every tile of the map.
      if (MapTileManager::IsInitialized())
        MapTileManager::Instance()->SetGlobalBounds(MapTileManager::CalculateBounds(tiles));
    }
  } else if (ostrel::GameObject* board = ostrel::GameObject::FindWithTag("Battleboard")) {
    const int n = Model ? static_cast<int>(Model->BoardSettings.size()) : 0;
    // Half of 15 units per board setting: four settings give e = 30, and the bounds are built from
    // (5, 0, 0) and (60, 60, 0).
    const float e = static_cast<float>(n) * 15.0f * 0.5f;
    const ostrel::Bounds bounds(ostrel::Vector3(5.0f, 0.0f, 0.0f), ostrel::Vector3(2.0f * e, 2.0f * e, 0.0f));
    if (MapTileManager::IsInitialized()) {
      MapTileManager::Instance()->SetGlobalBounds(bounds);
      MapTileManager::Instance()->SetVisibleBounds(bounds);
    }
    (void)board;
    // The scenery is the board's BBManager, reached through its seam.
    if (IBattleboardScenery* scenery = GameSceneServices::BattleboardIfAny(); scenery != nullptr && Model) {
      scenery->Initialize(Model->BoardSettings);
      for (int i = 0; i < n; ++i) scenery->SetBoardSkin(i, Model->BoardSettings[static_cast<size_t>(i)].Skin);
      // The river is shown here for a resumed game and left hidden for a new one.
      scenery->SetRiverVisibility(isResuming);
    }
  }
}

// Order matters: the begin event, the phase title, the round start event and then the first save,
// so that the save holds what both events did.
ostrel::Routine Adventure::CoroutineRunSetup() {
  ostrel::Ref<Adventure> self(this);
  _isRunningSetup = true;
  IUIGame* ui = UI();
  if (ui != nullptr && ui->RoundVisual() != nullptr) ui->RoundVisual()->Hide(false);
  if (Type() == AdventureTypes::Normal) {
    GameController* gc = GameController::Current();
    if (gc != nullptr && gc->GameMap)
      if (Tile* start = gc->GameMap->StartTile())
        if (ICameraController* cam = gc->CurrentCamera()) cam->SnapCameraTo(start->transform()->position(), cam->ZoomPercentage());
  }
  {
    ostrel::Routine begin = CoroutineProcessEvent("SCENARIO_BEGIN");
    co_await std::move(begin);
  }
  if (!self) co_return;
  // ForceStopSetup may have stopped the graph during the begin event. Leaving here skips the round
  // start and the save.
  if (_isForceStopped) {
    _isRunningSetup = false;
    co_return;
  }
  // Fetched again because the interface may have been replaced while the event ran.
  ui = UI();
  if (ui != nullptr && ui->RoundVisual() != nullptr) {
    ui->RoundVisual()->SetPhaseTitle("UI_PHASE_HERO");
    ui->RoundVisual()->Show(true);
  }
  // The title stays up for two seconds, and one more second lets it leave before the round begins.
  co_await ostrel::WaitForSeconds(2.0f);
  if (ui != nullptr && ui->RoundVisual() != nullptr) ui->RoundVisual()->Hide(true);
  co_await ostrel::WaitForSeconds(1.0f);
  {
    ostrel::Routine start = CoroutineProcessEvent("ROUND_START");
    co_await std::move(start);
  }
  if (!self) co_return;
  // Lowered before the save, so setup no longer counts as running while the game is written.
  _isRunningSetup = false;
  ui = UI();
  if (ui != nullptr) ui->SetAutoSavingVisible(true);
  if (GameData* data = GameData::Current()) {
    // Emptied before the save, so the alternative ids do not end up in the saved record.
    if (SerializedGame* record = data->Record()) record->AlternativeAdventureIds.clear();
    ostrel::Routine save = data->CoroutineSave(true, false);
    co_await std::move(save);
  }
  if (!self) co_return;
  // A failed autosave says so instead of passing for one that worked.
  if (GameData* data = GameData::Current(); data != nullptr && !data->LastSaveSucceeded()) {
    ostrel::Routine shown = data->CoroutineShowSaveFailed();
    co_await std::move(shown);
    if (!self) co_return;
  }
  // Keeps the saving sign up for a further second, as a quick save would otherwise make it
  // flicker.
  co_await ostrel::WaitForSeconds(1.0f);
  if (IUIGame* after = UI()) after->SetAutoSavingVisible(false);
}

void Adventure::ForceStopSetup() {
  _isRunningSetup = false;
  // The flag is raised before the graph stops, so a setup coroutine that wakes up because of the
  // stop already sees it.
  _isForceStopped = true;
  if (_fsm && _fsm->fsm() != nullptr) _fsm->fsm()->Stop();
}

// The name is taken by value because the coroutine can outlive the caller's string. With no graph
// it ends at once, and callers carry on as if the event had been handled.
ostrel::Routine Adventure::CoroutineProcessEvent(std::string eventName) {
  if (!_fsm) co_return;
  ostrel::Routine send = MOSKGraphExtensions::SendEventAndWait(_fsm.get(), std::move(eventName));
  co_await std::move(send);
}

// Sends the event without waiting for it, and to the graph passed in, which need not be this
// adventure's own.
void Adventure::BeginRoundEvent(ostrel::graphs::FsmComponent* fsm) {
  if (fsm != nullptr && fsm->fsm() != nullptr) fsm->fsm()->Event("ROUND_END");
}

void Adventure::AddReward(ItemModel* item) { CurrentRewardItems.push_back(ostrel::Ref<ItemModel>(item)); }

void Adventure::LogMessage(const IA_LocalizationPacket* message) {
  GameData* data = GameData::Current();
  if (message == nullptr || data == nullptr || !data->MessageCache) return;
  // Messages logged before the global variables exist are filed under round 0.
  const int round = Globals() != nullptr ? Globals()->Round() : 0;
  data->MessageCache->AddMessage(message, ModelId(), round, 0);
}

void Adventure::LogMessage(const std::string& messageKey) {
  GameData* data = GameData::Current();
  if (messageKey.empty() || data == nullptr || !data->MessageCache) return;
  const int round = Globals() != nullptr ? Globals()->Round() : 0;
  data->MessageCache->AddMessage(messageKey, ModelId(), round, 0);
}

void Adventure::UpdateTokensVisibility() {
  for (auto* list : {&ActiveEncounters, &ActiveDarknessTokens}) {
    // Walks backwards because updating a node can remove nodes from the list. If five nodes shrink
    // to two during the first update, indexes 3 and 2 are skipped and the walk goes on at 1.
    for (size_t i = list->size(); i-- > 0;) {
      if (i >= list->size()) continue;  // the node left its list meanwhile
      if (GameNode* node = (*list)[i].get()) node->UpdateVisibility();
    }
  }
}

// --- Banner ids ----------------------------------------------------------------------

int Adventure::GetUniqueId(const EnemyModel* model, bool isElite) {
  // A normal group gets an id if a normal group of the same model is in play, and -1 otherwise.
  // Elite groups skip this test. An empty pool also gives -1, so callers must accept that value.
  if (!isElite && GetIndexOf(model, false) < 0) return -1;
  std::vector<int>& pool = isElite ? _uniqueEliteIds : _uniqueNormalEnemyIds;
  if (pool.empty()) {
    MOSKDebug::LogError("Insufficient unique ids remaining!");
    return -1;
  }
  // Ids leave from the front and come back to the front, so the last one returned is the next one
  // given: take 1 and 4, return 1, and 1 is next.
  const int id = pool.front();
  pool.erase(pool.begin());
  return id;
}

void Adventure::ReturnUniqueId(int id, bool isElite) {
  // Groups that never got an id hold -1, so returning it is allowed and does nothing.
  if (id < 0) return;
  if (IsEliteBannerId(id) != isElite) {
    // The id sets are fixed: an id goes back to the set it belongs to.
    isElite = IsEliteBannerId(id);
  }
  std::vector<int>& pool = isElite ? _uniqueEliteIds : _uniqueNormalEnemyIds;
  // A second copy in the pool would let two groups carry the same banner.
  if (std::find(pool.begin(), pool.end(), id) != pool.end()) {
    MOSKDebug::LogError("Trying to return existing id!");
    return;
  }
  const auto& reserved = CurrentReservedEliteBannerIdList;
  // Ids held back for the scenario stay out of the pool even when their group is gone.
  if (std::find(reserved.begin(), reserved.end(), id) != reserved.end()) return;  // held for the scenario
  // Ids above 11 are in neither fixed set. They count as normal up to this point, and this test
  // keeps them from entering that pool.
  if (id > 11) {
    MOSKDebug::LogError("Trying to return an unknown banner id: " + std::to_string(id));
    return;
  }
  pool.insert(pool.begin(), id);
}

// Takes one given id out of its pool, wherever it stands. The flag is not corrected as in
// ReturnUniqueId: id 0 passed as normal is not found and is reported.
void Adventure::ReserveUniqueId(int id, bool isElite) {
  std::vector<int>& pool = isElite ? _uniqueEliteIds : _uniqueNormalEnemyIds;
  auto it = std::find(pool.begin(), pool.end(), id);
  if (it == pool.end()) {
    MOSKDebug::LogError("Trying to reserve an id that is already in use!");
    return;
  }
  pool.erase(it);
}

// --- Counting and spawning ---------------------------------------------------------------

int Adventure::RemainingEnemyActivations() const {
  // Empty references are skipped, so a destroyed group does not count as one that can still act.
  int n = 0;
  for (const auto& g : EnemiesInPlay)
    if (g && !g->IsExhausted()) ++n;
  return n;
}

// Builds a group at full strength but puts it in no list, so the caller has to add it to the
// pending or active groups. A null model gives null.
EnemyGroup* Adventure::SpawnGroup(EnemyModel* model, int groupSize) {
  if (model == nullptr) return nullptr;
  if (groupSize < 1 || groupSize > EnemyGroup::kUnitSlots) {
    MOSKDebug::LogError("SpawnGroup: group size " + std::to_string(groupSize) + " of " + model->name() +
                        " is outside 1..3; clamped");
    // A size of 0 becomes 1, and one above the slot count becomes the slot count, so the loop
    // below stays within the slots.
    groupSize = std::clamp(groupSize, 1, EnemyGroup::kUnitSlots);
  }
  ostrel::GameObject* go = ostrel::GameObject::Create("SpawnedGroup_" + model->name());
  auto* group = go->AddComponent<EnemyGroup>();
  group->Model = model;
  group->SetUnitStartCount(groupSize);
  group->WasGenerated = true;
  // Only the slots in use get values, each a fresh copy of the model's starting numbers.
  for (int i = 0; i < groupSize; ++i) {
    group->SetUnitHealth(i, model->Health);
    group->SetUnitArmor(i, model->Armor);
    group->SetUnitSorcery(i, model->Sorcery);
  }
  return group;
}

int Adventure::GetUnitsInPlayCount(const EnemyModel* enemyType) const {
  // Adds up units, not groups: a group of three with one unit lost counts as 2.
  int n = 0;
  for (const auto& g : EnemiesInPlay)
    if (CountsFor(g.get(), enemyType)) n += g->UnitsRemaining();
  return n;
}

int Adventure::GetUnitsPendingCount(const EnemyModel* enemyType) const {
  int n = 0;
  for (const auto& g : PendingEnemiesToAdd)
    if (CountsFor(g.get(), enemyType)) n += g->UnitsRemaining();
  return n;
}

int Adventure::GetUnitsReservedCount(const EnemyModel* model) const {
  if (model == nullptr) return 0;
  // Each reserve entry stands for one unit, so entries are counted without asking for a size.
  int n = 0;
  for (const auto& m : CurrentEnemyReserveList)
    if (m && (m.get() == model || EnemyModel::AreLinked(m.get(), model))) ++n;
  return n;
}

// One more unit must be affordable and must fit under the limit. With a limit of 6, three in play
// and two pending pass, since 5 is below 6; one more in reserve makes 6 and fails.
bool Adventure::IsEnemyEligibleForSpawn(const EnemyModel* model, int availableEnemyPoints) const {
  if (model == nullptr || availableEnemyPoints < model->GetCost(1)) return false;
  int limit = model->MaxUnitsInPlay;
  // Linked models share one limit, the larger of the two, to match the counts, which add both
  // kinds together.
  if (model->LinkedEnemyId > 0 && OwnedEnemyLookup)
    if (EnemyModel* linked = OwnedEnemyLookup(model->LinkedEnemyId)) limit = std::max(limit, linked->MaxUnitsInPlay);
  return GetUnitsInPlayCount(model) + GetUnitsPendingCount(model) + GetUnitsReservedCount(model) < limit;
}

bool Adventure::GetEligibleEnemyModels(std::vector<EnemyModel*>& list, int availablePoints,
                                       const EnemyGroupFilter* customFilter) const {
  // Gathers the models of the owned collection and leaves the actual choice to the overload below.
  std::vector<EnemyModel*> candidates;
  for (const auto& e : UserCollectionManager::GetEnemies(true)) candidates.push_back(e.get());
  return GetEligibleEnemyModels(candidates, list, availablePoints, customFilter);
}

bool Adventure::GetEligibleEnemyModels(const std::vector<EnemyModel*>& candidates, std::vector<EnemyModel*>& list,
                                       int availablePoints, const EnemyGroupFilter* customFilter) const {
  // The result is emptied first, so it must not be the same vector as the candidates. Its contents
  // also serve as the test for duplicates.
  list.clear();
  for (EnemyModel* enemy : candidates) {
    if (enemy == nullptr || std::find(list.begin(), list.end(), enemy) != list.end()) continue;
    if (Model && !Model->GlobalEnemyFilter.MeetsCriteria(enemy)) continue;
    // Unique enemies are left out here whatever the custom filter says.
    if (enemy->IsUnique) continue;
    if (customFilter != nullptr && !customFilter->MeetsCriteria(enemy)) continue;
    if (!IsEnemyEligibleForSpawn(enemy, availablePoints)) continue;
    list.push_back(enemy);
  }
  return !list.empty();
}

int Adventure::GetNumberOfEnemyGroupsInPlay(bool isElite) const {
  int n = 0;
  for (const auto& g : EnemiesInPlay)
    if (g && g->IsElite() == isElite) ++n;
  return n;
}

int Adventure::GetNumberOfEnemyGroupsPending(bool isElite) const {
  int n = 0;
  for (const auto& g : PendingEnemiesToAdd)
    if (g && g->IsElite() == isElite) ++n;
  return n;
}

int Adventure::GetIndexOf(const EnemyModel* model, bool isElite) const {
  for (size_t i = 0; i < EnemiesInPlay.size(); ++i) {
    const EnemyGroup* g = EnemiesInPlay[i].get();
    // Compares the exact model, so a linked kind does not match here, unlike in the unit counts.
    if (g != nullptr && g->Model.get() == model && g->IsElite() == isElite) return static_cast<int>(i);
  }
  return -1;
}

// --- Activations and attacks ---------------------------------------------------------------

IMessagePopup* Adventure::ActivationDialog() {
  // Fetched on each call and null when there is no interface; callers test it before use.
  IUIGame* ui = UI();
  return ui != nullptr ? ui->MessageDialogEnemyActivation() : nullptr;
}

IMessagePopup* Adventure::MessageDialog() {
  IUIGame* ui = UI();
  return ui != nullptr ? ui->MessageDialog() : nullptr;
}

// Shows a message once the popup is free and returns when it has closed. The show function can run
// some frames later, so callers capture their text by value.
template <class ShowFn>
ostrel::Routine Adventure::ShowAndWait(IMessagePopup* popup, ShowFn show) {
  ostrel::Ref<Adventure> self(this);
  {
    ostrel::Routine shown = ShowWhenFree(popup, WhileAlive(self), std::move(show));
    co_await std::move(shown);
  }
  if (!self) co_return;
  ostrel::Routine wait = WaitWhileShowing(popup);
  co_await std::move(wait);
}

// Checks once per frame and ends when the popup closes, when there is no popup, or when a player
// attack raises the interruption flag.
ostrel::Routine Adventure::WaitForActivationDialog(IMessagePopup* popup) {
  while (popup != nullptr && popup->IsShowingMessage() && !_wasActivationInterrupted) co_await ostrel::NextFrame();
}

EnemyActivationModel* Adventure::GetRandomEnemyActivation(EnemyGroup* group) {
  // The member vector is scratch space that keeps its capacity between calls.
  _eligibleActivations.clear();
  if (group == nullptr || !group->Model) return nullptr;
  const int n = group->UnitsRemaining();
  // Both ends of the size range are included: two remaining units match ranges 1 to 2 and 2 to 3,
  // but not 3 to 3.
  for (const auto& a : group->Model->Activations)
    if (a && a->MinGroupSize <= n && n <= a->MaxGroupSize) _eligibleActivations.push_back(a.get());
  if (_eligibleActivations.empty()) return nullptr;
  return MOSKTools::GetRandomElement(_eligibleActivations);
}

// The order is fixed: 0 attack, 1 no target, 2 end activation, 3 stop movement. The decision
// callback and the activation switch use these numbers, so a reordering must change them too.
void Adventure::InitializeAttackChoices() {
  _primaryAttackDecisions.clear();
  MessageChoiceItem attack;
  attack.Localization = _labelMessageAttack;
  MessageChoiceItem noTarget;
  noTarget.Localization = _labelMessageNoTarget;
  MessageChoiceItem endActivation;
  endActivation.Localization = _labelMessageEndEnemyActivation;
  endActivation.HasDependencies = true;
  // The requirement is shared by pointer, so the copy in the list can be switched on later. It
  // starts as false, which holds the choice back until the board allows it.
  endActivation.Requirement = std::make_shared<ostrel::graphs::FsmVariable<bool>>("EndEnemyActivation", false);
  MessageChoiceItem stopMovement;
  stopMovement.Localization = _labelMessageStopMovement;
  stopMovement.HasDependencies = true;
  stopMovement.Requirement = std::make_shared<ostrel::graphs::FsmVariable<bool>>("StopMovement", false);
  // Built last from finished items, because the list takes copies of them.
  _primaryAttackDecisions = {attack, noTarget, endActivation, stopMovement};
}

// The choice is found by its text key, so the four keys must differ. No match leaves -1, which the
// switch treats as nothing chosen.
void Adventure::OnPrimaryActivationDecision(const MessageChoiceItem& choice) {
  _chosenIndex = -1;
  for (size_t i = 0; i < _primaryAttackDecisions.size(); ++i)
    if (_primaryAttackDecisions[i].Localization.Key == choice.Localization.Key) _chosenIndex = static_cast<int>(i);
  _willEnemyAttack = _chosenIndex == 0;
  _autoEndActivation = _chosenIndex == 2;
  _askForAttackAgain = _chosenIndex == 3;
  // Closing comes after the members are set, because it releases the coroutine that reads them.
  if (IMessagePopup* d = ActivationDialog()) d->Close();
}

void Adventure::OnInterruptActivationDecision(bool confirmed) {
  _willEnemyAttack = confirmed;
  if (IMessagePopup* d = ActivationDialog()) d->Close();
}

// Stores the answer to the attack prompt, which uses the general message dialog and not the
// activation one.
void Adventure::OnEnemyCanAttackDecision(bool confirmed) {
  _willEnemyAttack = confirmed;
  if (IMessagePopup* d = MessageDialog()) d->Close();
}

void Adventure::OnEnemyAttackProgressed() {
  if (IMessagePopup* d = ActivationDialog()) d->Close();
}
void Adventure::OnEnemyActivationDialogFinished() {
  if (IMessagePopup* d = ActivationDialog()) d->Close();
}
void Adventure::OnMessageDialogFinished() {
  if (IMessagePopup* d = MessageDialog()) d->Close();
}

std::string Adventure::ActivationText() {
  // The arguments must be resolved before reading, as the packet is reused and its key has just
  // changed.
  _messageActivation.ResolveArguments();
  return PacketText(_messageActivation);
}

ostrel::Routine Adventure::CoroutinePerformEnemyActivation(EnemyGroup* group) {
  // The second flag matters when the activating group is destroyed: its reference goes empty, yet
  // the coroutine is still running and must not be doubled.
  if (_activatingEnemy || _activationRunning) {
    MOSKDebug::LogError("There is already an enemy group that is activating!");
    co_return;
  }
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<EnemyGroup> held(group);
  _activatingEnemy = group;
  _activationRunning = true;
  EnemyActivationModel* activation = nullptr;
  // An override id from 0 up names a fixed activation; if it gives none, one is drawn at random.
  if (group != nullptr && group->ActivationOverrideId > -1 && group->Model)
    activation = group->Model->GetActivation(group->ActivationOverrideId, true);
  if (activation == nullptr) activation = GetRandomEnemyActivation(group);
  if (activation == nullptr) {
    MOSKDebug::LogError("Unable to select enemy activation!");
  } else {
    if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->HighlightEnemy(group);
    ostrel::Routine card = CoroutineDisplayActivationChoice(group, activation, activation->KeyActivation);
    co_await std::move(card);
  }
  // Reached with or without an activation to show, so a failed pick does not block the next group.
  if (self) {
    _activatingEnemy = nullptr;
    _activationRunning = false;
  }
}

ostrel::Routine Adventure::CoroutineDisplayActivationChoice(EnemyGroup* group, EnemyActivationModel* chosenActivation,
                                                            std::string keyActivation) {
  // Both references are tested after the waits below; the raw group pointer may be used only while
  // its reference still holds.
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<EnemyGroup> held(group);
  _messageActivation.Key = keyActivation;
  // Resolved before the wait and captured by value, because another message may change the shared
  // packet before the popup is free.
  const std::string text = ActivationText();
  if (_primaryAttackDecisions.empty()) InitializeAttackChoices();
  // Leftover answers from the previous group are cleared, so a dialog that closes without a choice
  // counts as no choice.
  _autoEndActivation = false;
  _askForAttackAgain = false;
  _willEnemyAttack = false;
  _chosenIndex = -1;
  {
    const bool battleboard = Type() == AdventureTypes::Battleboard;
    auto count = [this](int terrain) {
      auto it = TerrainNodeCounts.find(terrain);
      return it != TerrainNodeCounts.end() ? it->second : 0;
    };
    GameController* gc = GameController::Current();
    const bool fortified = (gc != nullptr && gc->GameMap && gc->GameMap->HasFortifiedOnMap()) ||
                           !ActiveFortifiedTokens.empty();
    // Ending the activation is offered on a battleboard with river. Stopping movement needs a
    // fence there, or a fortified place or token on the map.
    _primaryAttackDecisions[2].Requirement->SetValue(battleboard && count(TerrainNodeModel::RiverId) > 0);
    _primaryAttackDecisions[3].Requirement->SetValue(battleboard ? count(TerrainNodeModel::FenceId) > 0 : fortified);
  }
  IMessagePopup* dialog = ActivationDialog();
  {
    // The wait below is the card's own: it ends early on an interruption.
    ostrel::Routine shown = ShowWhenFree(dialog, WhileAlive(self), [this, dialog, text]() {
      return ScenarioServices::ShowMultipleChoiceMessage(
          dialog, text, _primaryAttackDecisions, std::nullopt,
          [this](const MessageChoiceItem& choice) { OnPrimaryActivationDecision(choice); });
    });
    co_await std::move(shown);
  }
  if (!self) co_return;
  {
    ostrel::Routine wait = WaitForActivationDialog(dialog);
    co_await std::move(wait);
  }
  if (!self) co_return;
  if (_wasActivationInterrupted) {
    // The reference is passed on instead of the raw pointer, so a group destroyed meanwhile
    // arrives as null.
    ostrel::Routine interruption = CoroutineInterruption(held.get(), chosenActivation);
    co_await std::move(interruption);
    co_return;
  }
  if (!held) co_return;
  switch (_chosenIndex) {
    case 0: {
      // Uses the activation already shown, without a second prompt and with the group's attack
      // reduction.
      ostrel::Routine attack = CoroutinePerformEnemyAttack(group, chosenActivation, false, true);
      co_await std::move(attack);
      break;
    }
    case 2:
      // The group is marked as done without having attacked.
      group->SetActivated(true);
      if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) {
        menu->RemoveHighlight(group);
        menu->Unselect();
      }
      break;
    case 3: {
      // This overload draws a new activation and asks whether the enemy can attack at all, since
      // its movement was cut short. The reduction applies to elite groups here.
      ostrel::Routine attack = CoroutinePerformEnemyAttack(group, true, group->IsElite());
      co_await std::move(attack);
      break;
    }
    case 1: {
      // With no target in reach, the activation's alternative text is shown instead of an attack.
      ostrel::Routine secondary = CoroutineDisplaySecondaryActivation(group, chosenActivation);
      co_await std::move(secondary);
      break;
    }
    default:
      // Nothing was chosen (no dialog to ask on): the group is done.
      FinishActivation(group);
      break;
  }
}

// Decides how an activation goes on after a player attack broke into it: a defeated group ends it,
// an exhausted one gets the abort message, and any other sees the choice again with the
// interruption text.
ostrel::Routine Adventure::CoroutineInterruption(EnemyGroup* group, EnemyActivationModel* chosenActivation) {
  ostrel::Ref<EnemyGroup> held(group);
  // Lowered before any new dialog is shown, or the next wait would end in its first frame.
  _wasActivationInterrupted = false;
  // The player attack merely hid this dialog; it has to be closed before another message can use
  // it.
  if (IMessagePopup* dialog = ActivationDialog()) dialog->Close(false, nullptr);
  if (!held || held->CurrentHealth() <= 0) {
    // Its defeat is running in its behaviour graph.
    while (held && held->IsProcessing()) co_await ostrel::NextFrame();
    co_return;
  }
  if (held->IsExhausted()) {
    ostrel::Routine aborted = CoroutineDisplayAbortedActivation(group);
    co_await std::move(aborted);
    co_return;
  }
  // Calls back into the coroutine that led here, so one activation can be interrupted several
  // times.
  ostrel::Routine again = CoroutineDisplayActivationChoice(group, chosenActivation,
                                                           chosenActivation->KeyInterruptActivation);
  co_await std::move(again);
}

// Shows the alternative text with the interruptible wait, so a player attack can break in here as
// well.
ostrel::Routine Adventure::CoroutineDisplaySecondaryActivation(EnemyGroup* group,
                                                               EnemyActivationModel* chosenActivation) {
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<EnemyGroup> held(group);
  _messageActivation.Key = chosenActivation->KeyAltActivation;
  const std::string text = ActivationText();
  IMessagePopup* dialog = ActivationDialog();
  {
    ostrel::Routine shown = ShowWhenFree(dialog, WhileAlive(self), [this, dialog, text]() {
      return ScenarioServices::ShowNormalMessage(dialog, text, [this] { OnEnemyActivationDialogFinished(); });
    });
    co_await std::move(shown);
  }
  if (!self) co_return;
  {
    ostrel::Routine wait = WaitForActivationDialog(dialog);
    co_await std::move(wait);
  }
  if (!self) co_return;
  if (_wasActivationInterrupted) {
    ostrel::Routine interruption = CoroutineInterruption(held.get(), chosenActivation);
    co_await std::move(interruption);
    co_return;
  }
  // Logged once the dialog has closed normally; an interrupted text does not reach the log.
  LogMessage(&_messageActivation);
  if (held) FinishActivation(group);
}

ostrel::Routine Adventure::CoroutineDisplayAbortedActivation(EnemyGroup* group) {
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<EnemyGroup> held(group);
  _messageActivation.Key = "UI_ENEMY_ACTIVATION_ABORTED";
  const std::string text = ActivationText();
  {
    // Uses the plain wait, so this message stays until it is closed.
    ostrel::Routine shown = ShowAndWait(ActivationDialog(), [this, text]() {
      return ScenarioServices::ShowNormalMessage(ActivationDialog(), text,
                                                 [this] { OnEnemyActivationDialogFinished(); });
    });
    co_await std::move(shown);
  }
  if (self && held) FinishActivation(group);
}

// Marks the group as activated before the menu is updated, and accepts null so callers can pass on
// what they have.
void Adventure::FinishActivation(EnemyGroup* group) {
  if (group == nullptr) return;
  group->SetActivated(true);
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) {
    menu->RemoveHighlight(group);
    menu->Unselect();
  }
}

// Serves attacks with no activation chosen yet, such as counterattacks. With no fitting activation
// it returns before changing any state.
ostrel::Routine Adventure::CoroutinePerformEnemyAttack(EnemyGroup* group, bool requirePrompt,
                                                       bool performAttackReduction) {
  ostrel::Ref<Adventure> self(this);
  EnemyActivationModel* activation = GetRandomEnemyActivation(group);
  if (activation == nullptr) co_return;
  // Read before the group is set, to tell an attack inside an activation from one that stands
  // alone.
  const bool wasActivating = _activationRunning;
  _activatingEnemy = group;
  {
    ostrel::Routine attack = CoroutinePerformEnemyAttack(group, activation, requirePrompt, performAttackReduction);
    co_await std::move(attack);
  }
  // An activation that asked for this attack keeps its group until it ends itself.
  if (self && !wasActivating) _activatingEnemy = nullptr;
}

// Takes one point per step from either kind and stops while one point of damage is left. Physical
// 3 and fear 0 with reduction 2 become 1 and 0; 1 and 1 lose a single point. If both kinds have
// points, chance picks.
void Adventure::ReduceAttack(EnemyGroup* group, int& physical, int& fear) {
  for (int i = 0; i < group->AttackReduction(); ++i) {
    if (physical + fear < 2) break;
    if (physical == 0)
      --fear;
    else if (fear == 0)
      --physical;
    else if (MOSKTools::RandomBool())
      --physical;
    else
      --fear;
  }
  // Raised even when nothing was taken off, so the group's next reduced attack is weaker by
  // another point.
  group->SetAttackReduction(group->AttackReduction() + 1);
}

ostrel::Routine Adventure::CoroutinePerformEnemyAttack(EnemyGroup* group, EnemyActivationModel* attackActivation,
                                                       bool requirePrompt, bool performAttackReduction) {
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<EnemyGroup> held(group);
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->HighlightEnemy(group);
  _isEnemyAttacking = true;
  if (requirePrompt) {
    // Cleared before asking, so a prompt that closes without an answer counts as no.
    _willEnemyAttack = false;
    IMessagePopup* dialog = MessageDialog();
    ostrel::Routine asked = ShowAndWait(dialog, [this, dialog]() {
      return ScenarioServices::ShowConfirmCancelMessage(dialog, Text("UI_PROMPT_CAN_ATTACK"), Text(_labelYes.Key),
                                                        Text(_labelNo.Key),
                                                        [this](bool confirmed) { OnEnemyCanAttackDecision(confirmed); });
    });
    co_await std::move(asked);
    if (!self) co_return;
  } else {
    // Without a prompt, an exhausted or destroyed group does not attack.
    _willEnemyAttack = held && !held->IsExhausted();
  }
  if (_willEnemyAttack && held) {
    _messageAttack.Key = attackActivation->KeyAttackFlavor;
    // Counted after the prompt, so units lost while it was open no longer add damage.
    const int n = group->UnitsRemaining();
    int physical = attackActivation->GetDamage(n, DamageType::Physical) + group->GetBonusDamage(DamageType::Physical);
    int fear = attackActivation->GetDamage(n, DamageType::Fear) + group->GetBonusDamage(DamageType::Fear);
    // Changes both numbers in place before they are shown, so the popup and the log agree.
    if (performAttackReduction) ReduceAttack(group, physical, fear);
    MessageAdditionalInfo info;
    info.Data0 = physical;
    info.Data1 = fear;
    info.KeyExtraText = attackActivation->KeyAttackAdditionalEffect;
    const std::string text = Text(_messageAttack.Key);
    {
      ostrel::Routine shown = ShowAndWait(ActivationDialog(), [this, text, info]() {
        IMessagePopup* dialog = ActivationDialog();
        if (dialog == nullptr) return true;
        return dialog->ShowAdditionalInformationMessage(text, PopupOptions{}, info,
                                                        [this] { OnEnemyAttackProgressed(); });
      });
      co_await std::move(shown);
    }
    if (!self) co_return;
    // Logged after the popup is closed: first the flavour text, then the damage line below.
    LogMessage(_messageAttack.Key);
    const bool withEffect = !attackActivation->KeyAttackAdditionalEffect.empty();
    // Each form has its own packet, created on first use and kept. The form with an effect has a
    // third insert.
    auto& packet = withEffect ? _messageDamageLogWithAdditionalEffect : _messageDamageLogNormal;
    if (!packet)
      packet = std::make_unique<IA_LocalizationPacket>(
          withEffect ? "UI_DAMAGE_LOG_WITH_EFFECT_FORMATTED" : "UI_DAMAGE_LOG_FORMATTED", LocalizationFilterType::RawText);
    packet->GetInsert(0).RawText = MOSKTools::GetNumeralString(physical);
    packet->GetInsert(1).RawText = MOSKTools::GetNumeralString(fear);
    if (withEffect) {
      auto& effect = packet->GetInsert(2);
      effect.Filter = LocalizationFilterType::LocalizationKey;
      // The packet still holds the previous attack's data, so the old key is emptied before the
      // new text key goes in.
      effect.LocalizationKey = ::LocalizationPacket();
      effect.CompressedStringData = attackActivation->KeyAttackAdditionalEffect;
    }
    // Must follow the inserts, since it builds the final text from them.
    packet->ResolveArguments();
    LogMessage(packet.get());
    // A provoked attack does not use up the group's activation.
    if (!IsProvokeMode && held) group->SetActivated(true);
  }
  // This clean-up also runs when the enemy did not attack, so the highlight and the attack flag do
  // not linger.
  _isEnemyAttacking = false;
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) {
    if (held) menu->RemoveHighlight(group);
    menu->Unselect();
  }
  // Provoke mode covers one attack and ends here even if the answer was no.
  IsProvokeMode = false;
}

// Completes a player attack in a fixed order: the reminder to remove figures, the counterattack,
// the defeat, and last the signal to an interrupted activation.
ostrel::Routine Adventure::CoroutinePerformPlayerAttackFinish(EnemyGroup* group, int numToRemove,
                                                              bool canCounterAttack) {
  ostrel::Ref<Adventure> self(this);
  ostrel::Ref<EnemyGroup> held(group);
  // Taken at the start, because a counterattack sets and clears the activating group itself.
  const bool interrupted = _activationRunning || static_cast<bool>(_activatingEnemy);
  if (interrupted) {
    // Hidden, not closed: closing would end the activation's wait before this attack is settled. A
    // group in the middle of an activation does not counterattack either.
    if (IMessagePopup* d = ActivationDialog()) d->SetVisibility(false);
    canCounterAttack = false;
  }
  if (numToRemove > 0 && held) {
    // A name of its own, a unique model or a named model each select the reminder text for single
    // enemies.
    const bool unique = !group->UniqueNameKey().empty() || (group->Model && (group->Model->IsUnique || group->Model->IsNamed));
    auto& packet = unique ? _messageEnemyRemovalUniqueReminder : _messageEnemyRemovalReminder;
    if (!packet)
      packet = std::make_unique<IA_LocalizationPacket>(
          unique ? "UI_ENEMY_REMOVAL_UNIQUE_REMINDER_FORMATTED" : "UI_ENEMY_REMOVAL_REMINDER_FORMATTED",
          LocalizationFilterType::RawText);
    const bool named = group->Model && group->Model->IsNamed;
    packet->GetInsert(0).Filter = LocalizationFilterType::RawText;
    // A named enemy has no number in its text; an invisible text fills the insert, so the sentence
    // keeps its three arguments.
    packet->GetInsert(0).RawText = named ? Text(::LocalizationPacket::ZeroWidthSpacePacket.Key)
                                         : MOSKTools::GetNumeralString(numToRemove);
    auto& enemy = packet->GetInsert(1);
    enemy.Filter = LocalizationFilterType::EnemyGroup;
    enemy.EnemyGroup = group;
    // Decides singular or plural: one removed figure gives false, two give true.
    enemy.IsEnemyPlural = ostrel::graphs::FsmBool(numToRemove > 1);
    auto& reminder = packet->GetInsert(2);
    reminder.Filter = LocalizationFilterType::LocalizationKey;
    // The inspiration reminder appears when the group has no health left; otherwise the insert
    // stays invisible.
    reminder.LocalizationKey = group->CurrentHealth() <= 0 ? _messageEnemyDefeatedInspirationReminder
                                                           : ::LocalizationPacket::ZeroWidthSpacePacket;
    packet->ResolveArguments();
    const std::string text = PacketText(*packet);
    ostrel::Routine shown = ShowAndWait(MessageDialog(), [this, text]() {
      return ScenarioServices::ShowNormalMessage(MessageDialog(), text, [this] { OnMessageDialogFinished(); });
    });
    co_await std::move(shown);
    if (!self) co_return;
  }
  if (canCounterAttack && held) {
    ostrel::Routine counter = CoroutinePerformEnemyAttack(group, true, group->IsElite());
    co_await std::move(counter);
    if (!self) co_return;
  }
  // The defeat waits until the messages are closed, because they still read the group's name and
  // health.
  if (held && held->CurrentHealth() <= 0) held->DefeatGroup(false);
  // Set last, since the waiting activation acts on it in its next check and must find the defeat
  // already under way. Without an activation it is set to false.
  _wasActivationInterrupted = interrupted;
}

}  // namespace MOSK::VARN
