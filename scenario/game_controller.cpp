/*
 * Runs the rules of the game scene: the shadow phase that ends a round, threat, darkness, last
 * stands, and the end of an adventure or campaign. Initialize publishes the controller to the map
 * and content libraries and Shutdown withdraws it. Update watches threat and corruption, while
 * CoroutineEndRound walks through a round end over many frames. They meet in a few flags:
 * _isEndingRound keeps a second round end out, _isEndingGame keeps defeat from being signalled
 * twice, and ResetGameState clears both. The scene can change during a wait, so the coroutines
 * test their Ref handles afterwards.
 */
#include "scenario/game_controller.h"

#include "scenario/adventure_capture.h"

#include <algorithm>

#include "content/services.h"
#include "content/user_collection.h"
#include "foundation/graphs/mosk_graph_extensions.h"
#include "foundation/graphs/yieldable.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "map/tile.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/localization.h"
#include "scenario/game_data.h"
#include "scenario/game_services.h"
#include "scenario/level_loader.h"
#include "scenario/popup_waits.h"

namespace MOSK::VARN {

using Common::MOSKDebug;
using Common::MOSKGraphExtensions;

namespace {

// May be null when no game data exists, so users of this and the helpers below test the result or
// get 0 as a fallback.
GameFsmVariables* Globals() { return GameData::GlobalVariables(); }
IUIGame* UI() { return ScenarioServices::UIGameOrWarn(); }
IMessagePopup* MainDialog() {
  IUIGame* ui = UI();
  return ui != nullptr ? ui->MessageDialog() : nullptr;
}
int Round() { return Globals() != nullptr ? Globals()->Round() : 0; }
int PlayerCount() {
  GameData* data = GameData::Current();
  return data != nullptr ? data->PlayerCount() : 0;
}

// Flattens the map's sections into one list and skips empty entries; a null map gives an empty
// list. The pointers are borrowed from the map, so use the list at once and do not keep it across
// a wait.
std::vector<Tile*> AllTiles(const Map* map) {
  std::vector<Tile*> tiles;
  if (map == nullptr) return tiles;
  for (const auto& section : map->Sections)
    if (section)
      for (const auto& tile : section->Tiles)
        if (tile) tiles.push_back(tile.get());
  return tiles;
}

}  // namespace

// What the map library asks of the running game.
class GameController::RunningGame : public IRunningGame {
 public:
  explicit RunningGame(GameController* owner) : owner_(owner) {}
  void MoveCameraTo(const ostrel::Vector3& position, float duration) override {
    if (ICameraController* cam = owner_->CurrentCamera()) cam->MoveCameraTo(position, duration, std::nullopt);
  }
  bool IsEndingRound() const override { return owner_->IsEndingRound(); }
  Token3DManager* Tokens3DManager() override { return owner_->Tokens3DManager.get(); }
  // Returns the address of the adventure's own list, so what the map library adds or removes takes
  // effect there directly. Null without an adventure.
  std::vector<ostrel::Ref<GameNode>>* ActiveNodes(ActiveNodeList list) override {
    Adventure* a = owner_->CurrentAdventure();
    if (a == nullptr) return nullptr;
    switch (list) {
      case ActiveNodeList::Encounters:
        return &a->ActiveEncounters;
      case ActiveNodeList::Darkness:
        return &a->ActiveDarknessTokens;
      case ActiveNodeList::Difficult:
        return &a->ActiveDifficultTokens;
      case ActiveNodeList::Fortified:
        return &a->ActiveFortifiedTokens;
    }
    return nullptr;
  }
  std::map<int, int>* TerrainNodeCounts() override {
    Adventure* a = owner_->CurrentAdventure();
    return a != nullptr ? &a->TerrainNodeCounts : nullptr;
  }
  void SetPitVisibility(int boardIndex, int pitIndex, bool visible) override {
    if (IBattleboardScenery* board = GameSceneServices::Battleboard()) board->SetPitVisibility(boardIndex, pitIndex, visible);
  }
  // The start-up object's delay: the one every input handler waits out, counted down there.
  float InputDelay() const override { return ScenarioServices::InputDelay(); }
  void SetInputDelay(float seconds) override { ScenarioServices::SetInputDelay(seconds); }

 private:
  // Borrowed: the controller owns this object through _runningGame and so outlives it.
  GameController* owner_;
};

// Constructor and destructor are defined here because _runningGame needs the full RunningGame
// type, which exists in this source alone.
GameController::GameController() = default;
GameController::~GameController() = default;

// Both services receive pointers into this controller, so Shutdown has to run before it is
// destroyed.
void GameController::Initialize() {
  _runningGame = std::make_unique<RunningGame>(this);
  MapServices::SetGame(_runningGame.get());
  ContentServices::SetEnemyGroups(&_enemyNames);
}

void GameController::Shutdown() {
  if (!IsRegisteredCopy()) return;
  // Each service is cleared only if it still points at this controller, so a successor that has
  // already registered keeps its place.
  if (MapServices::Game() == _runningGame.get()) MapServices::SetGame(nullptr);
  if (ContentServices::EnemyGroups() == &_enemyNames) ContentServices::SetEnemyGroups(nullptr);
}

// The battleboard camera is used for battleboard adventures; everything else, having no adventure
// included, gets the world camera.
ostrel::Component* GameController::CurrentCameraComponent() const {
  Adventure* a = CurrentAdventure();
  if (a != nullptr && a->Type() == AdventureTypes::Battleboard) return CameraBattleboard.get();
  return CameraWorld.get();
}

// The cast gives null for a missing camera or a component that is not a camera controller, hence
// the checks at the callers.
ICameraController* GameController::CurrentCamera() const {
  return dynamic_cast<ICameraController*>(CurrentCameraComponent());
}

void GameController::CloseMessageDialog() {
  if (IMessagePopup* d = MainDialog()) d->Close();
}

// Without an adventure the entry is filed under id -1, and without game data or a message cache it
// is dropped.
void GameController::LogKey(const std::string& key) {
  GameData* data = GameData::Current();
  if (data == nullptr || !data->MessageCache) return;
  Adventure* a = CurrentAdventure();
  data->MessageCache->AddMessage(key, a != nullptr ? a->ModelId() : -1, Round(), 0);
}

// Without a round display it returns before logging, so a phase that could not be shown leaves no
// log entry either.
void GameController::ShowPhase(const std::string& key, bool log) {
  IUIGame* ui = UI();
  if (ui == nullptr || ui->RoundVisual() == nullptr) return;
  ui->RoundVisual()->SetPhaseTitle(key);
  if (log) LogKey(key);
  ui->RoundVisual()->Show(true);
}

// The key is taken by value because the coroutine outlives the caller's string. The title stands
// for two waits and fades during the third. The UI is looked up again after the waits, as it may
// be gone by then.
ostrel::Routine GameController::CoroutineShowPhase(std::string key) {
  ShowPhase(key, true);
  co_await ostrel::WaitForSeconds(kDelay1Second);
  co_await ostrel::WaitForSeconds(kDelay1Second);
  if (IUIGame* ui = UI(); ui != nullptr && ui->RoundVisual() != nullptr) ui->RoundVisual()->Hide(true);
  co_await ostrel::WaitForSeconds(kDelay1Second);
}

// Waits for the dialog to be free, shows the text, and ends when the dialog has closed; finished
// is called on this controller by the dialog's callback. It can also end early because the
// controller was destroyed, so callers test their own Ref before touching members.
ostrel::Routine GameController::ShowMessageAndWait(std::string text, void (GameController::*finished)()) {
  ostrel::Ref<GameController> self(this);
  IMessagePopup* dialog = MainDialog();
  {
    ostrel::Routine shown = ShowWhenFree(dialog, WhileAlive(self), [this, dialog, text, finished] {
      return ScenarioServices::ShowNormalMessage(dialog, text, [this, finished] { (this->*finished)(); });
    });
    co_await std::move(shown);
  }
  if (!self) co_return;
  ostrel::Routine wait = WaitWhileShowing(dialog);
  co_await std::move(wait);
}

void GameController::Update() {
  // The controller lives for the whole run; its checks belong to the game
  // scene's adventure, never to the campaign map, the rest scene or the title.
  if (LevelLoaderScenes::CurrentScene() != Scene::Game || CurrentAdventure() == nullptr) return;
  if (Adventure* adventure = CurrentAdventure()) {
    GameFsmVariables* vars = Globals();
    // The local value is already clamped, so this frame works with 0 even if the variable was,
    // say, -2; the next line then corrects the variable itself.
    const int threat = vars != nullptr ? std::max(0, vars->AdventureThreat()) : 0;
    if (vars != nullptr && vars->AdventureThreat() < 0) vars->SetAdventureThreat(0);
    if (IUIGame* ui = ScenarioServices::UIGame(); ui != nullptr && ui->ThreatMeter() != nullptr) {
      ui->ThreatMeter()->SetThreat(threat, false);
      ui->ThreatMeter()->SetGlobalDarkness(vars != nullptr && vars->IsDarkness());
    }
    // The bar runs opposite to the zoom: a zoom percentage of 0.25 puts it at 0.75.
    if (IZoomScrollBar* bar = GameSceneServices::ZoomScrollBar())
      if (ICameraController* cam = CurrentCamera()) bar->SetValue(1.0f - cam->ZoomPercentage());
    // A ThreatMax of 0 or less turns this check off. SignalEndGame sets _isEndingGame, without
    // which defeat would be signalled again on every frame while threat stays high.
    if (!_isEndingGame && adventure->ThreatMax > 0 && threat >= adventure->ThreatMax) SignalEndGame(false, true);
  }
  // A latch: once a hero has been sent to a last stand, the party is not examined again until
  // ResetGameState clears the flag.
  if (!_lastStandTriggered) {
    GameData* data = GameData::Current();
    const int index = data != nullptr ? data->CheckPartyCorruption(3) : -1;
    if (index >= 0) {
      _lastStandTriggered = true;
      IUIGame* ui = UI();
      if (ui != nullptr && ui->HeroMenuDialog() != nullptr) {
        ui->HeroMenuDialog()->Load();
        // The test's popup belongs to the menu: it shows only with it.
        ui->HeroMenuDialog()->Show(true);
        ui->HeroMenuDialog()->PerformLastStand(data->GetHero(index), static_cast<int>(DamageType::Corruption));
      }
    }
  }
}

void GameController::EndRound() { StartCoroutine(CoroutineEndRound()); }

// The answer is stored before the dialog closes, because CoroutineEndRound waits for the closing
// and then reads _isEndingRound to learn what was chosen.
void GameController::OnEndRoundDecision(bool confirm) {
  _isEndingRound = confirm;
  CloseMessageDialog();
}

// Two points per player, one per active Threat encounter and, in a Normal adventure, one per tile
// that is visible but unexplored. Three players, one such encounter and two such tiles give 6 + 1
// + 2 = 9; on Adventure difficulty the tiles are left out, which gives 7.
int GameController::ThreatIncrease() const {
  int delta = 2 * PlayerCount();
  Adventure* adventure = CurrentAdventure();
  if (adventure == nullptr) return delta;
  for (const auto& node : adventure->ActiveEncounters)
    if (node && node->NodeType == GameNodeTypes::Threat) ++delta;
  GameData* data = GameData::Current();
  const bool adventureMode = data != nullptr && data->GetDifficulty() == GameDifficulty::Adventure;
  if (adventure->Model && adventure->Model->Type == AdventureTypes::Normal && !adventureMode)
    for (Tile* tile : AllTiles(GameMap.get()))
      if (tile->IsVisible() && !tile->IsExplored()) ++delta;
  return delta;
}

// The model's DisableDarkness beats every other source, the global flag included. After that one
// source is enough: the global flag, a dark tile that is both visible and explored, or an active
// darkness token.
bool GameController::DarknessApplies() const {
  Adventure* adventure = CurrentAdventure();
  if (adventure == nullptr || (adventure->Model && adventure->Model->DisableDarkness)) return false;
  if (Globals() != nullptr && Globals()->IsDarkness()) return true;
  if (adventure->Type() == AdventureTypes::Normal)
    for (Tile* tile : AllTiles(GameMap.get()))
      if (tile->IsVisible() && tile->IsExplored() && tile->HasDarkness()) return true;
  return !adventure->ActiveDarknessTokens.empty();
}

ostrel::Routine GameController::CoroutineSendRoundEnd(ostrel::graphs::FsmComponent* graph) {
  // Timers and the adventure's graph report through their IYieldableComponent.
  auto* yieldable = graph->GetComponent<Common::IYieldableComponent>();
  if (yieldable == nullptr) {
    ostrel::Routine send = MOSKGraphExtensions::SendEventAndWait(graph, "ROUND_END");
    co_await std::move(send);
    co_return;
  }
  ostrel::Ref<Common::IYieldableComponent> held(yieldable);
  // Marked as processing before the event goes out. Set afterwards, it could overwrite a finish
  // the graph had already reported, and the loop would go on waiting. The loop also ends if the
  // component is destroyed by its own event.
  yieldable->SetProcessingState(1);
  graph->fsm()->Event("ROUND_END");
  while (held && held->IsProcessing()) co_await ostrel::NextFrame();
}

// The order of the steps is the game rule, and each step may span many frames. After a wait, test
// self before using members and heldAdventure before using the adventure, as either may be gone.
ostrel::Routine GameController::CoroutineEndRound() {
  if (_isEndingRound) co_return;
  ostrel::Ref<GameController> self(this);
  IMessagePopup* dialog = MainDialog();
  {
    // The question waits for a free dialog like every message.
    for (;;) {
      while (dialog != nullptr && dialog->IsShowingMessage()) co_await ostrel::NextFrame();
      // Two requests can wait for the same dialog. When one has been confirmed, the other gives up
      // here instead of asking again.
      if (!self || _isEndingRound) co_return;
      // A false result means the question was not shown, so it is tried again next frame. A
      // missing dialog leaves the loop too, or it would retry for ever.
      if (ScenarioServices::ShowConfirmCancelMessage(dialog, ostrel::ui::Localization::Get("UI_CONFIRM_END_ROUND"),
                                                     ostrel::ui::Localization::Get(::LocalizationPacket::ConfirmPacket.Key),
                                                     ostrel::ui::Localization::Get(::LocalizationPacket::CancelPacket.Key),
                                                     [this](bool confirm) { OnEndRoundDecision(confirm); }) ||
          dialog == nullptr)
        break;
      co_await ostrel::NextFrame();
    }
    while (dialog != nullptr && dialog->IsShowingMessage()) co_await ostrel::NextFrame();
  }
  // Cancelling leaves _isEndingRound false, so nothing has changed and the round can be ended
  // later.
  if (!self || !_isEndingRound) co_return;

  Adventure* adventure = CurrentAdventure();
  ostrel::Ref<Adventure> heldAdventure(adventure);
  GameData* data = GameData::Current();
  GameFsmVariables* vars = Globals();
  const int playerCount = PlayerCount();
  const int limit = adventure != nullptr && adventure->Model ? adventure->Model->GetThreatLimit(playerCount) : 0;
  auto anyDefeated = [data] {
    if (data == nullptr) return false;
    for (const auto& hero : data->Players())
      if (hero && hero->Status() == HeroStatus::Defeated) return true;
    return false;
  };
  // 4. Defeat before the shadow phase; the end of the game is signalled once.
  if (anyDefeated() || (vars != nullptr && adventure != nullptr && vars->AdventureThreat() >= limit)) {
    // Update may have signalled defeat already. Returning here leaves _isEndingRound set, which
    // keeps further round ends out until ResetGameState.
    if (!_isEndingGame) SignalEndGame(false, true);
    co_return;
  }

  // 5. Shadow phase.
  _enemyBarLocked = true;
  _curPhase = GamePhases::ShadowPhase;
  {
    ostrel::Routine phase = CoroutineShowPhase("UI_PHASE_SHADOW");
    co_await std::move(phase);
  }
  if (!self) co_return;

  const GameDifficulty difficulty = data != nullptr ? data->GetDifficulty() : GameDifficulty::Normal;
  // Hard difficulty adds one enemy point per player: with four players, 3 points become 7.
  if (difficulty == GameDifficulty::Hard && vars != nullptr) vars->SetEnemyPoints(vars->EnemyPoints() + playerCount);
  if (difficulty == GameDifficulty::Adventure) {
    ostrel::Routine shown = ShowMessageAndWait(ostrel::ui::Localization::Get("ADVENTURE_MODE_INSPIRATION_MESSAGE"),
                                               &GameController::OnAdvModeInspirationBonusFinished);
    co_await std::move(shown);
    if (!self) co_return;
  }

  // 8. One activation per group; a group its own activation destroyed is skipped.
  _enemyBarLocked = false;
  if (heldAdventure) {
    // The search starts from the front after each activation, because an activation spans frames
    // and may add or remove groups, which would break a running iterator.
    for (;;) {
      if (!heldAdventure) break;
      ostrel::Ref<EnemyGroup> next;
      for (const auto& g : heldAdventure->EnemiesInPlay)
        if (g && !g->IsExhausted()) {
          next = g;
          break;
        }
      if (!next) break;
      ostrel::Routine activation = heldAdventure->CoroutinePerformEnemyActivation(next.get());
      co_await std::move(activation);
      if (!self) co_return;
      // The Ref is empty if the group died in its own activation. A living group is marked so that
      // the search passes over it next time.
      if (next) next->SetActivated(true);
    }
  }
  _enemyBarLocked = true;
  if (!heldAdventure) co_return;

  // 10. Darkness.
  if (DarknessApplies()) {
    // An override key set by the adventure's variables replaces the default darkness message; an
    // empty one means there is no override.
    const std::string overrideKey = vars != nullptr ? vars->DarknessMessageOverrideKey() : std::string();
    const std::string key = !overrideKey.empty() ? overrideKey : std::string(_messageDarknessDefault.Key);
    ostrel::Routine shown = ShowMessageAndWait(ostrel::ui::Localization::Get(key), &GameController::OnFearFromDarknessFinished);
    co_await std::move(shown);
    if (!self || !heldAdventure) co_return;
  }

  // 11-12. Round timers, then the adventure's own graph.
  {
    // Works on a copy, since a timer's graph may change the adventure's list while this loop is
    // suspended. Timers destroyed meanwhile show up as empty Refs and are skipped.
    std::vector<ostrel::Ref<ostrel::graphs::FsmComponent>> timers = heldAdventure->Timers;
    for (const auto& timer : timers) {
      if (!timer || timer->fsm() == nullptr || timer->fsm()->FindEvent("ROUND_END") == nullptr) continue;
      ostrel::Routine send = CoroutineSendRoundEnd(timer.get());
      co_await std::move(send);
      if (!self || !heldAdventure) co_return;
    }
    ostrel::graphs::FsmComponent* graph = heldAdventure->GetFSM();
    if (graph != nullptr && MOSKGraphExtensions::UsesEvent(graph, "ROUND_END")) {
      ostrel::Routine send = CoroutineSendRoundEnd(graph);
      co_await std::move(send);
      if (!self || !heldAdventure) co_return;
    }
  }

  // 13-15. Threat increase.
  const int delta = ThreatIncrease();
  if (!_messageThreatIncrease)
    _messageThreatIncrease = std::make_unique<IA_LocalizationPacket>("UI_THREAT_INCREASE", LocalizationFilterType::RawText);
  // The packet is reused from round to round, so its insert has to be filled and resolved again
  // each time.
  _messageThreatIncrease->GetInsert(0).RawText = Common::MOSKTools::GetNumeralString(delta);
  _messageThreatIncrease->ResolveArguments();
  heldAdventure->LogMessage(_messageThreatIncrease.get());
  {
    // If resolving gave no text, the plain translation of the key is shown instead of an empty
    // message.
    const std::string text = _messageThreatIncrease->LocalizedValue.empty()
                                 ? ostrel::ui::Localization::Get(_messageThreatIncrease->Key)
                                 : _messageThreatIncrease->LocalizedValue;
    ostrel::Routine shown = ShowMessageAndWait(text, &GameController::OnThreatIncreaseMessageFinished);
    co_await std::move(shown);
    if (!self || !heldAdventure) co_return;
  }
  if (vars != nullptr) vars->SetAdventureThreat(vars->AdventureThreat() + delta);
  IUIGame* ui = UI();
  IThreatMeter* meter = ui != nullptr ? ui->ThreatMeter() : nullptr;
  if (meter != nullptr && vars != nullptr) meter->SetThreat(vars->AdventureThreat(), false);
  co_await ostrel::WaitForSeconds(kDelay1Second);
  if (!self || !heldAdventure) co_return;

  // 16. Threat events in ascending order of threshold.
  auto threat = [vars] { return vars != nullptr ? vars->AdventureThreat() : 0; };
  auto& events = heldAdventure->ActiveThreatEvents;
  // Destroyed events are dropped first, because the test below reads Threshold from each remaining
  // entry.
  events.erase(std::remove_if(events.begin(), events.end(), [](const auto& e) { return !e; }), events.end());
  if (std::any_of(events.begin(), events.end(), [&](const auto& e) { return e->Threshold <= threat(); })) {
    // The list is cleaned and sorted again on each pass, since an event may raise the threat or
    // change the list. With threat 10 and thresholds 12, 8 and 8, both eights run and 12 stops the
    // loop, unless they have raised the threat to 12 by then.
    while (heldAdventure && !heldAdventure->ActiveThreatEvents.empty()) {
      auto& list = heldAdventure->ActiveThreatEvents;
      list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return !e; }), list.end());
      if (list.empty()) break;
      // A stable sort keeps events with the same threshold in the order they were added.
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->Threshold < b->Threshold; });
      ostrel::Ref<ThreatEvent> event = list.front();
      const int threshold = event->Threshold;
      if (threat() < threshold) break;
      if (meter != nullptr) meter->HighlightMarker(threshold, true);
      if (IScenarioAudio* audio = ScenarioServices::AudioOrWarn()) audio->PlayThreatThresholdReached();
      if (event->FSM) {
        ostrel::Routine run = CoroutinePerformThreatEvent(event->FSM.get());
        co_await std::move(run);
        if (!self || !heldAdventure) co_return;
      } else {
        MOSKDebug::LogError("No FSM found on ThreatEvent", event->gameObject());
      }
      auto& after = heldAdventure->ActiveThreatEvents;
      // Looked up again by identity because the list may have changed while the event ran.
      auto it = std::find_if(after.begin(), after.end(), [&](const auto& e) { return e.get() == event.get(); });
      // The marker on the meter stands for a threshold, not for one event. With two events at 8,
      // the first leaves it in place and the second removes it.
      const bool sharedWithNext = it != after.end() && it + 1 != after.end() && *(it + 1) &&
                                  (*(it + 1))->Threshold == threshold;
      if (!sharedWithNext && meter != nullptr) meter->RemoveMarker(threshold, true);
      if (meter != nullptr) meter->ResetHighlightMarker();
      // A finished event leaves the list, otherwise the loop would pick it again.
      if (it != after.end()) after.erase(it);
    }
  }

  // 17. Defeat against the model's limit.
  if (threat() >= limit) {
    // Unlike the check before the shadow phase, this passes false, so message dialogs that are
    // open stay open.
    if (!_isEndingGame) SignalEndGame(false, false);
    co_return;
  }

  // 18. Refresh every group.
  {
    // A copy again, because refreshing takes frames and the list in play may change meanwhile.
    std::vector<ostrel::Ref<EnemyGroup>> groups = heldAdventure->EnemiesInPlay;
    for (const auto& g : groups) {
      if (!g) continue;
      ostrel::Routine refresh = g->CoroutineRefresh();
      co_await std::move(refresh);
      if (!self || !heldAdventure) co_return;
    }
  }

  // 19. Rally.
  {
    ostrel::Routine phase = CoroutineShowPhase("UI_RALLY_PHASE");
    co_await std::move(phase);
  }
  if (!self) co_return;
  // Fetched anew, as many waits have passed since the dialog was first looked up.
  dialog = MainDialog();
  {
    ostrel::Routine shown = ShowWhenFree(dialog, WhileAlive(self), [this, dialog] {
      return ScenarioServices::ShowNormalMessage(dialog, ostrel::ui::Localization::Get("UI_RALLY_PHASE_INSTRUCTIONS"),
                                                 [this] { OnRallyPhaseFinished(); });
    });
    co_await std::move(shown);
  }
  if (!self) co_return;
  // Logged between showing and closing, so the entry is there while the player is still reading.
  LogKey("UI_RALLY_PHASE_INSTRUCTIONS");
  {
    ostrel::Routine wait = WaitWhileShowing(dialog);
    co_await std::move(wait);
  }
  if (!self || !heldAdventure) co_return;

  // 20. Next round.
  if (vars != nullptr) vars->SetRound(vars->Round() + 1);
  // The round counter has moved up by now, so the hero phase title is logged under the new round.
  _curPhase = GamePhases::HeroPhase;
  {
    ostrel::Routine phase = CoroutineShowPhase("UI_PHASE_HERO");
    co_await std::move(phase);
  }
  if (!self || !heldAdventure) co_return;
  {
    // Runs before the autosave, so the save includes what the start of the round has done.
    ostrel::Routine start = heldAdventure->CoroutineProcessEvent("ROUND_START");
    co_await std::move(start);
    if (!self) co_return;
  }

  // 22. Autosave.
  if (IUIGame* u = UI()) u->SetAutoSavingVisible(true);
  if (GameData* session = GameData::Current()) {
    ostrel::Routine save = session->CoroutineSave(true, false);
    co_await std::move(save);
    if (!self) co_return;
  }
  // A failed autosave says so instead of passing for one that worked.
  if (GameData* session = GameData::Current(); session != nullptr && !session->LastSaveSucceeded()) {
    ostrel::Routine shown = session->CoroutineShowSaveFailed();
    co_await std::move(shown);
    if (!self) co_return;
  }
  co_await ostrel::WaitForSeconds(kDelayHalfSecond);
  if (IUIGame* u = UI()) u->SetAutoSavingVisible(false);
  if (!self) co_return;
  // Released at the very end, which keeps another round end from starting during the autosave.
  _isEndingRound = false;
  _enemyBarLocked = false;
}

// Starts the event's graph, sends it the opening event and waits until it finishes or is
// destroyed. A missing graph ends the routine at once, so the round goes on.
ostrel::Routine GameController::CoroutinePerformThreatEvent(ostrel::graphs::FsmComponent* threatEventForRound) {
  if (threatEventForRound == nullptr || threatEventForRound->fsm() == nullptr) co_return;
  ostrel::Ref<ostrel::graphs::FsmComponent> graph(threatEventForRound);
  threatEventForRound->fsm()->Start();
  threatEventForRound->fsm()->Event("THREAT_EVENT_START");
  while (graph && graph->fsm() != nullptr && !graph->fsm()->Finished()) co_await ostrel::NextFrame();
}

// Marks the game as ending before anything else, so that Update and CoroutineEndRound do not
// signal it again. The adventure's closing event runs as a coroutine of its own; this method does
// not wait for it.
void GameController::SignalEndGame(bool isVictory, bool hideMessage) {
  _isEndingGame = true;
  RecordAdventureCompleted(isVictory);
  IUIGame* ui = UI();
  if (hideMessage && ui != nullptr) ui->CloseAllMessageDialogs();
  GameData* data = GameData::Current();
  // A party with this skill gains 2 lore whether it wins or loses, so 5 becomes 7. The animation
  // shows the same amount, so change both together.
  if (data != nullptr && data->CheckIfPartyHasSkill(232)) {
    if (GameFsmVariables* vars = Globals()) vars->SetLore(vars->Lore() + 2);
    if (ui != nullptr) ui->AnimateLoreGain(2, "UI_LORE_CHRONICLING");
  }
  if (data != nullptr)
    if (SerializedGame* record = data->Record()) record->CurrentAdventureRules.clear();
  if (Adventure* adventure = CurrentAdventure())
    StartCoroutine(adventure->CoroutineProcessEvent(isVictory ? "ADVENTURE_END_VICTORY" : "ADVENTURE_END_FAILURE"));
}

// The adventure's id is recorded as completed before the state is reset and the rest scene is
// requested.
void GameController::ProceedToNextGame() {
  GameData* data = GameData::Current();
  Adventure* adventure = CurrentAdventure();
  if (data != nullptr && adventure != nullptr)
    if (SerializedGame* record = data->Record()) record->CompletedAdventureIds.push_back(adventure->ModelId());
  ResetGameState();
  if (LevelLoader* loader = LevelLoader::Current())
    loader->GameToRestScene(adventure != nullptr ? adventure->Model.get() : nullptr);
  else
    MOSKDebug::LogError("ProceedToNextGame: no scene loader to move to the rest scene");
}

// Ends the campaign without adding the adventure to the completed list, unlike ProceedToNextGame.
void GameController::EndCampaign(bool victory) {
  ResetGameState();
  GameData* data = GameData::Current();
  if (LevelLoader* loader = LevelLoader::Current())
    loader->GameToTitlescreenGameOver(data != nullptr ? data->CurrentCampaign() : nullptr, victory);
  else
    MOSKDebug::LogError("EndCampaign: no scene loader to move to the title screen");
}

// Both ways out of the game scene come through here. It releases the flags, closes open dialogs,
// empties the enemy menu and resets heroes and variables, so the next adventure does not inherit
// them.
void GameController::ResetGameState() {
  _isEndingGame = false;
  _lastStandTriggered = false;
  // The controller outlives adventures: a round that ended in defeat leaves no flags behind.
  _isEndingRound = false;
  _enemyBarLocked = false;
  _curPhase = GamePhases::HeroPhase;
  if (IUIGame* ui = UI()) {
    ui->SetIsLocked(false);
    if (IMessagePopup* d = ui->MessageDialog()) d->Close();
    if (IMessagePopup* d = ui->MessageDialogTutorialGameScene()) d->Close();
    ui->SetObjectiveKey("UI_DEFAULT_OBJECTIVE");
    ui->ClearAdventureRules();
  }
  if (IEnemyMenu* menu = GameSceneServices::EnemyMenu()) menu->Clear();
  GameData* data = GameData::Current();
  if (data != nullptr)
    for (const auto& hero : data->Players())
      if (hero) hero->Reset();
  if (GameFsmVariables* vars = Globals()) vars->ResetGameSceneVariables(PlayerCount());
}

// Without a record the answer is true. In hardcore, a third failed last stand ends it even while
// heroes are standing. Otherwise one hero with Normal status keeps it going, and an empty hero
// list counts as over.
bool GameController::IsAdventureOver() const {
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  if (record == nullptr) return true;
  if (record->IsHardcore && record->LastStandsFailed > 2) return true;
  for (const auto& hero : record->HeroInfo)
    if (hero.Status == static_cast<int>(HeroStatus::Normal)) return false;
  return true;
}

// One hero with Normal status is enough for false. With none, the adventure's CanFail decides, and
// without an adventure or model the answer is true.
bool GameController::CheckIfGameOver() const {
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  if (record != nullptr)
    for (const auto& hero : record->HeroInfo)
      if (hero.Status == static_cast<int>(HeroStatus::Normal)) return false;
  Adventure* adventure = CurrentAdventure();
  return adventure != nullptr && adventure->Model ? adventure->Model->CanFail : true;
}

// A title is given once per party: if one player already has it, the routine ends. On these early
// exits callbackFinished is not called, so a caller should wait for the routine rather than for
// the callback.
ostrel::Routine GameController::CoroutineAwardTitle(int titleId, int playerIndex, IMessagePopup* popupForMessage,
                                                    IMessagePopup::ProgressDelegate callbackFinished) {
  if (playerIndex < 0 || popupForMessage == nullptr || !callbackFinished) co_return;
  TitleModel* title = UserCollectionManager::GetTitle(titleId, true);
  if (title == nullptr) co_return;
  GameData* data = GameData::Current();
  if (data == nullptr) co_return;
  for (int i = 0; i < data->PlayerCount(); ++i)
    if (const std::vector<int>* titles = data->GetUnlockedTitleIds(i))
      if (std::find(titles->begin(), titles->end(), titleId) != titles->end()) co_return;
  // The title is granted before the message is shown, so the hero has it even if the popup stays
  // busy.
  data->AddTitleToHero(playerIndex, titleId);
  IA_LocalizationPacket packet("UI_AWARD_TITLE_FORMATTED", LocalizationFilterType::LocalizationKey);
  packet.GetInsert(0).LocalizationKey = ::LocalizationPacket(title->NameKey);
  packet.ResolveArguments();
  if (data->MessageCache) {
    Adventure* adventure = CurrentAdventure();
    data->MessageCache->AddMessage(&packet, adventure != nullptr ? adventure->ModelId() : -1, Round(), 0);
  }
  const std::string text = packet.LocalizedValue.empty() ? ostrel::ui::Localization::Get(packet.Key) : packet.LocalizedValue;
  ostrel::Ref<ostrel::Component> holder(dynamic_cast<ostrel::Component*>(popupForMessage));
  for (;;) {
    while (popupForMessage->IsShowingMessage()) co_await ostrel::NextFrame();
    // Another message may take the popup first; a false result then leads to a new attempt next
    // frame.
    if (popupForMessage->ShowNormalMessage(text, PopupOptions{}, true, callbackFinished)) break;
    co_await ostrel::NextFrame();
  }
  while (popupForMessage->IsShowingMessage()) co_await ostrel::NextFrame();
}

}  // namespace MOSK::VARN
