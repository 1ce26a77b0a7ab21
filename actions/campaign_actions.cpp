/*
 * Carries out graph actions when their state is entered, by writing to the saved record, the
 * running adventure or the in-game UI. Small helpers look these targets up afresh and give null
 * when one is absent, in which case that part of the work is skipped. Most actions then call
 * Finish so the graph moves on; saving holds its state, and the difficulty branch leaves by an
 * event. Message texts are compressed before they are stored, and the UI is shown text rebuilt
 * from that stored form, so the screen and the save agree.
 */
#include "actions/campaign_actions.h"

#include <algorithm>

#include "foundation/moskdebug.h"
#include "platform/engine/core/game_object.h"
#include "scenario/adventure.h"
#include "scenario/battleboard.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/game_fsm_variables.h"
#include "scenario/level_loader.h"
#include "scenario/master_message_cache.h"
#include "scenario/services.h"
#include "scenario/threat_event.h"

namespace MOSK::VARN::Actions {

using Battleboard::BBManager;
using Battleboard::BBVisuals;
using Common::MOSKDebug;

namespace {

SerializedGame* Saved() {
  GameData* data = GameData::Current();
  return data != nullptr ? data->Record() : nullptr;
}

Adventure* Running() {
  GameController* controller = GameController::Current();
  return controller != nullptr ? controller->CurrentAdventure() : nullptr;
}

IThreatMeter* Meter() {
  IUIGame* ui = ScenarioServices::UIGame();
  return ui != nullptr ? ui->ThreatMeter() : nullptr;
}

// The stored form of a message: its key, argument count and inserts, with
// neither adventure nor round.
std::optional<std::string> Compress(const IA_LocalizationPacket& packet) {
  // An empty result means the message could not be stored. Callers then leave both the save and
  // the UI as they were.
  return MasterMessageCache::CompressMessage(&packet, -1, -1, 0);
}

// A stored message rebuilt in the current language; empty when it does not decode.
std::string Rebuild(const std::string& compressed) {
  std::optional<Common::LogEntry> entry = MasterMessageCache::DecompressMessage(compressed);
  return entry ? entry->ResolveLocalization() : std::string();
}

// An unset variable counts as false.
bool IsTrue(const ostrel::graphs::FsmBool& flag) { return !flag.IsNone() && flag.Value(); }

}  // namespace

// ---------------------------------------------------------------- ending and saving

void EndGame::OnEnter() {
  // An unset Success ends nothing, but the graph still goes on.
  if (!Success.IsNone()) {
    if (GameController* controller = GameController::Current()) controller->SignalEndGame(Success.Value(), true);
  }
  Finish();
}

void ProceedToNextGame::OnEnter() {
  if (GameController* controller = GameController::Current()) controller->ProceedToNextGame();
  Finish();
}

void EndCampaign::OnEnter() {
  // Outside the game scene, or with Victory unset, the action only finishes.
  if (LevelLoaderScenes::CurrentScene() == Scene::Game && !Victory.IsNone()) {
    if (GameController* controller = GameController::Current()) controller->EndCampaign(Victory.Value());
  }
  Finish();
}

// The save is a coroutine on the owner and can outlast this call. Without game data nothing is
// started, and the state is held all the same.
void SaveGame::PerformAction() {
  // Not finished: the save records this state as the graph's active one.
  if (GameData* data = GameData::Current()) StartCoroutineOnOwner(data->CoroutineSave(true, false));
}

// ---------------------------------------------------------------- the campaign's course

void SetNextAdventure::OnEnter() {
  if (SerializedGame* game = Saved()) {
    // Cleared before the model is looked at, so an action without an adventure still drops the
    // alternatives and leaves the current id unchanged.
    game->AlternativeAdventureIds.clear();
    if (AdventureModel* model = Adventure.Get()) game->CurrentAdventureId = model->Id();
  }
  Finish();
}

// Looks only at whether a reference is set. OnEnter still has to check Get(), which can yield no
// model.
std::string SetNextAdventure::ErrorCheck() { return Adventure.IsSet() ? std::string() : "Adventure is required."; }

void AddAlternativeAdventure::OnEnter() {
  SerializedGame* game = Saved();
  AdventureModel* model = Adventure.Get();
  if (game != nullptr && model != nullptr) {
    auto& ids = game->AlternativeAdventureIds;
    // Keeps ids unique, so entering the state twice lists the adventure once.
    if (std::find(ids.begin(), ids.end(), model->Id()) == ids.end()) ids.push_back(model->Id());
  }
  Finish();
}

std::string AddAlternativeAdventure::ErrorCheck() {
  return Adventure.IsSet() ? std::string() : "Adventure is required.";
}

void SetNextCutsceneId::OnEnter() {
  if (!CutsceneId.IsNone()) {
    if (GameData* data = GameData::Current()) data->SetOverrideCutsceneId(CutsceneId.Value());
  }
  Finish();
}

void DifficultySwitch::Reset() {
  Normal = {};
  Hard = {};
  Adventure = {};
}

void DifficultySwitch::OnEnter() {
  const SerializedGame* game = Saved();
  // Without a saved game the difficulty is taken as 0, which selects Normal below.
  const int difficulty = game != nullptr ? game->CampaignDifficulty : 0;
  // Values other than Adventure and Hard select Normal, so a stored 7 raises Normal without
  // logging anything.
  const ostrel::graphs::FsmEvent& chosen = difficulty == static_cast<int>(GameDifficulty::Adventure) ? Adventure
                                           : difficulty == static_cast<int>(GameDifficulty::Hard)    ? Hard
                                                                                                      : Normal;
  // The state is left by the event, not by finishing.
  if (!chosen.IsNone()) {
    SendEvent(chosen);
  } else if (!Normal.IsNone()) {
    // Reached when the event for the difficulty was left unset: with Hard stored and only Normal
    // wired, the graph leaves by Normal.
    MOSKDebug::LogError("Unknown difficulty detected, raising Normal difficulty");
    SendEvent(Normal);
  } else {
    // Neither the chosen event nor Normal is set. Finishing keeps the graph from being stuck in
    // this state.
    MOSKDebug::LogError("Unable to raise event based on difficulty");
    Finish();
  }
}

// ---------------------------------------------------------------- texts kept in the save

void SetObjective::OnEnter() {
  if (!Message.Key.empty()) {
    // Must come before Compress, so that the stored text carries the values the inserts have now
    // and not those at some later reading.
    Message.ResolveArguments();
    if (std::optional<std::string> stored = Compress(Message)) {
      if (SerializedGame* game = Saved()) game->CurrentObjective = *stored;
      // Shown from the stored form and not from Message, so the player sees what the save will
      // give back.
      if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetObjectiveText(Rebuild(*stored));
    }
  }
  Finish();
}

void SetRestEpilogue::OnEnter() {
  // Kept with its inserts unresolved: the rest scene fills them in.
  if (!Message.Key.empty()) {
    if (std::optional<std::string> stored = Compress(Message)) {
      if (SerializedGame* game = Saved()) game->RestTextOverride = *stored;
    }
  }
  Finish();
}

void AddAdventureRule::OnEnter() {
  if (!AdventureRule.Key.empty()) {
    AdventureRule.ResolveArguments();
    if (std::optional<std::string> stored = Compress(AdventureRule)) {
      // No check for duplicates: adding a key twice lists it twice, and each removal takes one of
      // them away.
      if (SerializedGame* game = Saved()) game->CurrentAdventureRules.push_back(*stored);
      if (IUIGame* ui = ScenarioServices::UIGame()) ui->AddAdventureRule(Rebuild(*stored));
    }
  }
  Finish();
}

void RemoveAdventureRule::OnEnter() {
  SerializedGame* game = Saved();
  // An empty key removes nothing.
  if (!RuleToRemoveKey.empty() && game != nullptr) {
    // The whole key must match: a rule "RULE_1" must not take "RULE_10" away.
    auto& rules = game->CurrentAdventureRules;
    // The list holds compressed messages, so each is decoded to compare its key. An entry that
    // does not decode never matches and stays.
    auto it = std::find_if(rules.begin(), rules.end(), [&](const std::string& compressed) {
      std::optional<Common::LogEntry> entry = MasterMessageCache::DecompressMessage(compressed);
      return entry && entry->MessageKey == RuleToRemoveKey;
    });
    // Only the first match goes; a second rule with the same key stays.
    if (it != rules.end()) rules.erase(it);
    // The labels are cleared and added again in list order, so the rules after the removed one
    // move up. This happens even when no rule matched.
    if (IUIGame* ui = ScenarioServices::UIGame()) {
      ui->ClearAdventureRules();
      for (const std::string& rule : rules) ui->AddAdventureRule(Rebuild(rule));
    }
  }
  Finish();
}

void SetDarknessMessageOverride::OnEnter() {
  // Unlike the other texts, an empty key is passed on as well, which clears an earlier override.
  if (GameFsmVariables* vars = GameData::GlobalVariables()) vars->SetDarknessMessageOverrideKey(Message.Key);
  Finish();
}

// ---------------------------------------------------------------- threat

void AddThreatEvent::Reset() {
  ThreatEvent = ostrel::graphs::FsmGameObject();
  OverrideDefaultThreat = ostrel::graphs::FsmBool();
  ThreatValue = ostrel::graphs::FsmInt();
}

void AddThreatEvent::OnEnter() {
  // Unset variable, empty reference and missing component all end up as a null event, and the
  // action then only finishes.
  ostrel::GameObject* go = ThreatEvent.IsNone() ? nullptr : ThreatEvent.Value().get();
  VARN::ThreatEvent* event = go != nullptr ? go->GetComponent<VARN::ThreatEvent>() : nullptr;
  Adventure* adventure = Running();
  if (event != nullptr && adventure != nullptr) {
    auto& events = adventure->ActiveThreatEvents;
    // Compares the objects and not their thresholds, so two events with a threshold of 8 can both
    // be listed.
    const bool listed = std::any_of(events.begin(), events.end(), [&](const auto& e) { return e.get() == event; });
    if (!listed) {
      // Has to come before AddMarker, which reads the threshold. An event at 3 overridden with 12
      // gets its marker at 12. For an event already listed the override is ignored.
      if (IsTrue(OverrideDefaultThreat) && !ThreatValue.IsNone()) event->Threshold = ThreatValue.Value();
      events.emplace_back(event);
      if (IThreatMeter* meter = Meter()) meter->AddMarker(event->Threshold);
    }
  }
  Finish();
}

void RemoveThreatEvent::OnEnter() {
  ostrel::GameObject* go = ThreatEvent.IsNone() ? nullptr : ThreatEvent.Value().get();
  VARN::ThreatEvent* event = go != nullptr ? go->GetComponent<VARN::ThreatEvent>() : nullptr;
  if (event != nullptr) {
    if (Adventure* adventure = Running()) {
      auto& events = adventure->ActiveThreatEvents;
      // Erases by identity; an event that is not listed leaves the list as it is.
      events.erase(std::remove_if(events.begin(), events.end(), [&](const auto& e) { return e.get() == event; }),
                   events.end());
    }
    // Works by threshold, without asking whether another event shares it or whether an adventure
    // is running. If two events stand at 8, removing one takes the marker of both.
    if (IThreatMeter* meter = Meter()) meter->RemoveMarker(event->Threshold, true);
  }
  Finish();
}

void SetMaxThreat::OnEnter() {
  if (!MaxThreat.IsNone()) {
    if (Adventure* adventure = Running()) adventure->ThreatMax = MaxThreat.Value();
    if (IThreatMeter* meter = Meter()) {
      // The limit goes first, so that the markers are then placed against the new value.
      meter->SetMaxThreat(MaxThreat.Value());
      meter->UpdateMarkerPositions();
    }
  }
  Finish();
}

// ---------------------------------------------------------------- battleboard and pages

void SetBoardVisibility::Reset() {
  BoardIndex = ostrel::graphs::FsmInt();
  Visible = ostrel::graphs::FsmBool();
}

void SetBoardVisibility::OnEnter() {
  // Asked before Instance() is used; without a battleboard the action simply finishes.
  if (BBManager::IsInitialized()) {
    if (BBVisuals* visuals = BBManager::Instance()->Visuals.get())
      visuals->SetBoardVisibility(BoardIndex.Value(), Visible.Value());
  }
  Finish();
}

void SetWeatherEffect::Reset() {
  Effect = WeatherEffect::None;
  ApplyOnBoard1 = ostrel::graphs::FsmBool();
  ApplyOnBoard2 = ostrel::graphs::FsmBool();
}

void SetWeatherEffect::OnEnter() {
  if (BBManager::IsInitialized()) {
    if (auto* weather = BBManager::Instance()->WeatherEffectsController.get()) {
      // The boards are handled separately. A flag that is false or unset leaves that board's
      // present effect alone instead of clearing it.
      if (IsTrue(ApplyOnBoard1)) weather->SetBoard1Effect(Effect);
      if (IsTrue(ApplyOnBoard2)) weather->SetBoard2Effect(Effect);
    }
  }
  Finish();
}

void SetPageVisibility::Reset() {
  Page = GamePage::None;
  IsVisible = ostrel::graphs::FsmBool();
}

void SetPageVisibility::OnEnter() {
  // Only the city page in the rest scene is handled. Other pages, other scenes and an unset
  // IsVisible change nothing.
  if (LevelLoaderScenes::CurrentScene() == Scene::Rest && Page == GamePage::City && !IsVisible.IsNone()) {
    if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetCityPageVisibility(IsVisible.Value());
  }
  Finish();
}

}  // namespace MOSK::VARN::Actions
