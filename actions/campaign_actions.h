/*
 * Declares actions whose public fields are the parameters a graph sets on them. Reset returns
 * those fields to their defaults, and OnEnter does the work when the state is entered. Fields of
 * the Fsm types can be unset, which for most actions means that there is nothing to do. The field
 * lists at the end name each class's parameters, so a new or renamed field has to be changed there
 * as well.
 */
#pragma once
// Actions that steer the adventure and the campaign around it: ending the
// adventure or the campaign, saving, the next and alternative adventures,
// the difficulty branch, the objective, rules and rest text kept in the saved
// game, threat events and the threat limit, and the battleboard's dressing.

#include <string>

#include "actions/action_bases.h"
#include "content/localization_packet.h"
#include "content/model_reference.h"
#include "content/models.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_fields.h"
#include "scenario/save_records.h"

namespace MOSK::VARN::Actions {

class EndGame : public ostrel::graphs::FsmStateAction {
 public:
  // Set to true from the start, so an action left at its defaults ends the adventure as a success.
  // To end nothing it must be explicitly unset.
  ostrel::graphs::FsmBool Success = true;
  void Reset() override { Success = true; }
  void OnEnter() override;
};

class ProceedToNextGame : public ostrel::graphs::FsmStateAction {
 public:
  void OnEnter() override;
};

class EndCampaign : public ostrel::graphs::FsmStateAction {
 public:
  // Unset by default, unlike EndGame's Success, so an action nobody configured does not end the
  // campaign.
  ostrel::graphs::FsmBool Victory;
  void Reset() override { Victory = ostrel::graphs::FsmBool(); }
  void OnEnter() override;
};

// Saves and stays in its state; a graph resumed from that save starts here,
// which finishes at once and goes on along FINISHED.
class SaveGame : public NonStartStateFsmStateAction {
 protected:
  void PerformAction() override;
};

class SetNextAdventure : public ostrel::graphs::FsmStateAction {
 public:
  // Inside the class this name hides the Adventure type. When unset, ErrorCheck reports it and
  // OnEnter only clears the alternatives.
  ModelReference<AdventureModel> Adventure;
  void Reset() override { Adventure = {}; }
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class AddAlternativeAdventure : public ostrel::graphs::FsmStateAction {
 public:
  // Required, as ErrorCheck reports; an id already in the list is not added again.
  ModelReference<AdventureModel> Adventure;
  void Reset() override { Adventure = {}; }
  void OnEnter() override;
  std::string ErrorCheck() override;
};

class SetNextCutsceneId : public ostrel::graphs::FsmStateAction {
 public:
  // Unset leaves any earlier override in place.
  ostrel::graphs::FsmInt CutsceneId;
  void Reset() override { CutsceneId = ostrel::graphs::FsmInt(); }
  void OnEnter() override;
};

// Leaves its state by the event of the campaign's difficulty.
class DifficultySwitch : public ostrel::graphs::FsmStateAction {
 public:
  // Also the fallback when the event for the stored difficulty is unset, so it is the one most
  // worth wiring.
  ostrel::graphs::FsmEvent Normal;
  ostrel::graphs::FsmEvent Hard;
  ostrel::graphs::FsmEvent Adventure;
  void Reset() override;
  void OnEnter() override;
};

class SetObjective : public ostrel::graphs::FsmStateAction {
 public:
  // Its inserts are resolved on entry, before it is stored. An empty key leaves the old objective
  // standing.
  IA_LocalizationPacket Message;
  void Reset() override { Message = IA_LocalizationPacket(); }
  void OnEnter() override;
};

class SetRestEpilogue : public ostrel::graphs::FsmStateAction {
 public:
  // Stored with its inserts still open, unlike the objective, and not sent to the UI.
  IA_LocalizationPacket Message;
  void Reset() override { Message = IA_LocalizationPacket(); }
  void OnEnter() override;
};

class AddAdventureRule : public ostrel::graphs::FsmStateAction {
 public:
  // Resolved on entry and then added at the end of the saved list.
  IA_LocalizationPacket AdventureRule;
  void Reset() override { AdventureRule = IA_LocalizationPacket(); }
  void OnEnter() override;
};

class RemoveAdventureRule : public ostrel::graphs::FsmStateAction {
 public:
  // Compared with the whole message key of each stored rule; the inserts play no part.
  std::string RuleToRemoveKey;
  void Reset() override { RuleToRemoveKey.clear(); }
  void OnEnter() override;
};

class AddThreatEvent : public ostrel::graphs::FsmStateAction {
 public:
  // Hides the ThreatEvent component type inside the class, which is why the code names the
  // component as VARN::ThreatEvent.
  ostrel::graphs::FsmGameObject ThreatEvent;
  // Takes effect only together with a set ThreatValue; otherwise the event keeps its own
  // threshold.
  ostrel::graphs::FsmBool OverrideDefaultThreat;
  ostrel::graphs::FsmInt ThreatValue;
  void Reset() override;
  void OnEnter() override;
};

class RemoveThreatEvent : public ostrel::graphs::FsmStateAction {
 public:
  // The object that carries the component; its threshold at the time of removal decides which
  // marker goes.
  ostrel::graphs::FsmGameObject ThreatEvent;
  void Reset() override { ThreatEvent = ostrel::graphs::FsmGameObject(); }
  void OnEnter() override;
};

class SetMaxThreat : public ostrel::graphs::FsmStateAction {
 public:
  // Unset keeps the present limit. Lowering it drops no event from the list.
  ostrel::graphs::FsmInt MaxThreat;
  void Reset() override { MaxThreat = ostrel::graphs::FsmInt(); }
  void OnEnter() override;
};

class SetDarknessMessageOverride : public ostrel::graphs::FsmStateAction {
 public:
  // Only the key is used; inserts are ignored.
  IA_LocalizationPacket Message;
  void Reset() override { Message = IA_LocalizationPacket(); }
  void OnEnter() override;
};

class SetBoardVisibility : public ostrel::graphs::FsmStateAction {
 public:
  // Counts from 0, so 1 is the second board.
  ostrel::graphs::FsmInt BoardIndex;
  ostrel::graphs::FsmBool Visible;
  void Reset() override;
  void OnEnter() override;
};

class SetWeatherEffect : public ostrel::graphs::FsmStateAction {
 public:
  // With a board's flag set, None is passed on like any other effect.
  WeatherEffect Effect = WeatherEffect::None;
  ostrel::graphs::FsmBool ApplyOnBoard1;
  ostrel::graphs::FsmBool ApplyOnBoard2;
  void Reset() override;
  void OnEnter() override;
};

// The pages of the in-game menus (stored as these numbers).
enum class GamePage : int { None = 0, Skills = 1, Inventory = 2, Log = 3, City = 4, Menu = 5, City_HeroSelect = 6 };

class SetPageVisibility : public ostrel::graphs::FsmStateAction {
 public:
  // City is the one value that OnEnter acts on.
  GamePage Page = GamePage::None;
  ostrel::graphs::FsmBool IsVisible;
  void Reset() override;
  void OnEnter() override;
};

class EditStoryBackground : public ostrel::graphs::FsmStateAction {
 public:
  // The numbers are spelled out and have gaps. Graph data refers to these fields, so new entries
  // must not shift the existing values.
  enum class BackgroundEffect : int { Enable = 0, Disable = 4, ChangeImageLive = 8 };
  enum class BackgroundImage : int { BG_Wilderness = 4, BG_ShipInterior = 8, BG_City = 12, BG_WarRoom = 16 };
  BackgroundEffect Effect = BackgroundEffect::Enable;
  BackgroundImage Image = BackgroundImage::BG_Wilderness;
  // Kept for graph data; the story background it drove is gone.
  void OnEnter() override { Finish(); }
};

// Classes without fields of their own, such as ProceedToNextGame and SaveGame, have no line in
// this list.
OSTREL_FIELDS(EndGame, Success)
OSTREL_FIELDS(EndCampaign, Victory)
OSTREL_FIELDS(SetNextAdventure, Adventure)
OSTREL_FIELDS(AddAlternativeAdventure, Adventure)
OSTREL_FIELDS(SetNextCutsceneId, CutsceneId)
OSTREL_FIELDS(DifficultySwitch, Normal, Hard, Adventure)
OSTREL_FIELDS(SetObjective, Message)
OSTREL_FIELDS(SetRestEpilogue, Message)
OSTREL_FIELDS(AddAdventureRule, AdventureRule)
OSTREL_FIELDS(RemoveAdventureRule, RuleToRemoveKey)
OSTREL_FIELDS(AddThreatEvent, ThreatEvent, OverrideDefaultThreat, ThreatValue)
OSTREL_FIELDS(RemoveThreatEvent, ThreatEvent)
OSTREL_FIELDS(SetMaxThreat, MaxThreat)
OSTREL_FIELDS(SetDarknessMessageOverride, Message)
OSTREL_FIELDS(SetBoardVisibility, BoardIndex, Visible)
OSTREL_FIELDS(SetWeatherEffect, Effect, ApplyOnBoard1, ApplyOnBoard2)
OSTREL_FIELDS(SetPageVisibility, Page, IsVisible)
OSTREL_FIELDS(EditStoryBackground, Effect, Image)

}  // namespace MOSK::VARN::Actions
