/*
 * Holds fixed texts, numbers and colours as static members, so that code refers to a constant and
 * the compiler catches a misspelt one. Apart from one function that returns a string, there is no
 * behaviour and no changing state. Several constants differ in wording from the text they hold, so
 * the text has to be looked up here and never derived from the constant's name.
 */
#pragma once
// Names and constants every subsystem shares: scenes, layers, sorting layers,
// tags, global graph variables, graph events, preference keys, phase keys and
// highlight colours. The texts are part of the data (scenes, graphs and saves
// name them), so they never change.

#include <string>

#include "platform/engine/math/color.h"

namespace MOSK::VARN {

// The text constants are plain C strings. Compare them by content, for example through std::string
// or std::string_view, since == on two const char* compares addresses.
class Globals {
 public:
  // Scenes.
  static constexpr const char* Scene_Start = "Start";
  static constexpr const char* Scene_UI = "UI";
  static constexpr const char* Scene_Titlescreen = "Titlescreen";
  static constexpr const char* Scene_Cutscene = "Cutscene";
  static constexpr const char* Scene_Tiles = "Tiles";
  // The text is "RestLocations", not "Rest"; the enum entry Scene::Rest is a separate, numeric
  // name.
  static constexpr const char* Scene_Rest = "RestLocations";
  static constexpr const char* Scene_MapRoom = "MapRoom";
  // The space is part of the name.
  static constexpr const char* Scene_Adventure_Editing = "Adventure Editing";
  static constexpr const char* Scene_Empty = "Empty";
  static constexpr const char* Scene_DemoScene = "DemoScene";
  static constexpr const char* Scene_BuilderTests = "BuilderTests";

  // Sorting layers.
  static constexpr const char* SortingLayer_GlobalDarkeningLayer = "GlobalDarkeningLayer";
  // The same text "Tiles" also names a scene and a layer. Use the constant of the right group
  // anyway, so that a change to one group does not reach into the others.
  static constexpr const char* SortingLayer_TilesLayer = "Tiles";
  static constexpr const char* SortingLayer_TokensLayer = "Tokens";
  static constexpr const char* SortingLayer_EnemiesLayer = "Enemies";
  static constexpr const char* SortingLayer_DoorsLayer = "Doors";
  // This text keeps the "Layer" ending, while the tiles, tokens, enemies and doors entries drop
  // it.
  static constexpr const char* SortingLayer_CalloutBubbleLayer = "CalloutBubbleLayer";
  static constexpr const char* SortingLayer_Default = "Default";
  static constexpr const char* SortingLayer_HighlightGrid = "HighlightGrid";

  // Layers.
  static constexpr const char* Layer_BoardPlane = "BoardPlane";
  static constexpr const char* Layer_Nodes = "Nodes";
  static constexpr const char* Layer_Tiles = "Tiles";
  static constexpr const char* Layer_InvisibleNode = "InvisibleNode";
  static constexpr const char* Layer_Doors = "Doors";
  // Written with spaces, unlike the other layers; a lookup by "SceneViewOnly" would be a different
  // text.
  static constexpr const char* Layer_SceneViewOnly = "Scene View Only";
  static constexpr const char* Layer_UI = "UI";

  // Tags.
  static constexpr const char* Tag_Enemies = "Enemies";
  static constexpr const char* Tag_RestAreaVisuals = "RestAreaVisuals";
  static constexpr const char* Tag_GameView = "GameView";
  static constexpr const char* Tag_Quest = "Quest";
  // The underscore exists only in the constant; the text is "StoryEvents".
  static constexpr const char* Tag_Story_Events = "StoryEvents";
  static constexpr const char* Tag_GameMap = "GameMap";
  static constexpr const char* Tag_Scene_CampaignPromo = "Scene Campaign Promo";
  // Two words here, but "GameMap" above is one.
  static constexpr const char* Tag_CampaignMap = "Campaign Map";
  static constexpr const char* Tag_SpawnPoints = "SpawnPoints";
  static constexpr const char* Tag_Timers = "Timers";
  static constexpr const char* Tag_IgnoreValidation = "Ignore Validation";
  static constexpr const char* Tag_TaskManager = "TaskManager";
  static constexpr const char* Tag_SideMissions = "SideMissions";

  // Global graph variables.
  static constexpr const char* FsmGlobalVariableDarknessMessageOverride = "DarknessMessageOverride";
  static constexpr const char* FsmGlobalVariableEnemyPoints = "EnemyPoints";
  static constexpr const char* FsmGlobalVariableIsDarkness = "IsDarkness";
  static constexpr const char* FsmGlobalVariableCorruptionPresence = "CorruptionPresence";
  static constexpr const char* FsmGlobalVariableIsTutorial = "IsTutorial";
  static constexpr const char* FsmGlobalVariablePartyName = "PartyName";
  static constexpr const char* FsmGlobalVariablePlayerCount = "PlayerCount";
  static constexpr const char* FsmGlobalVariableRound = "Round";
  // The variable is plain "Threat"; "Adventure" appears only in the constant.
  static constexpr const char* FsmGlobalVariableAdventureThreat = "Threat";
  // The slash and the part before it belong to the variable's name, so "Lore" alone is a different
  // text.
  static constexpr const char* FsmGlobalVariableLore = "Campaign/Lore";

  // Timer graph variables.
  static constexpr const char* FsmTimerVariableValue = "VALUE";
  // The timer texts are upper case, unlike the global variables above, and an exact comparison
  // tells the cases apart.
  static constexpr const char* FsmTimerVariableActive = "ACTIVE";
  static constexpr const char* FsmTimerVariableLoop = "LOOP";
  static constexpr const char* FsmTimerVariableStartValue = "START_VALUE";
  static constexpr const char* FsmTimerVariableStopped = "STOPPED";

  // Preference keys.
  static constexpr const char* Pref_Campaign = "PREF_KEY_CAMPAIGN";
  static constexpr const char* Pref_Gold = "PREF_KEY_GOLD";
  // Some keys start with "PREF_KEY_" and others, like this one, with just "PREF_". Making them
  // uniform would change the key, and a value stored under the old one would no longer be found.
  static constexpr const char* Pref_Heroes = "PREF_HEROES";
  static constexpr const char* Pref_PartyName = "PREF_PARTY_NAME";
  static constexpr const char* Pref_Morale = "PREF_KEY_MORALE";
  static constexpr const char* Pref_PlayerCount = "PREF_PLAYER_COUNT";
  static constexpr const char* Pref_IsFirstStartup = "PREF_IS_FIRST_STARTUP";
  // The key leaves out "KNOWN".
  static constexpr const char* Pref_LastKnownVersion = "PREF_LAST_VERSION";
  static constexpr const char* Pref_KelvaneNetIntroReminder = "PREF_KELVANE_NET_INTRO_REMINDER";
  static constexpr const char* Pref_KelvaneNetLoginReminder = "PREF_KELVANE_NET_LOGIN_REMINDER";
  static constexpr const char* Pref_QuestPeril = "PREF_KEY_QUEST_PERIL";
  static constexpr const char* Pref_QuestRound = "PREF_QUEST_ROUND";

  // Graph events.
  static constexpr const char* EVENT_FORCE_INTERACT = "RTL/FORCE_INTERACT";
  static constexpr const char* EVENT_SCENARIO_BEGIN = "SCENARIO_BEGIN";
  // Begin and end use different words: the scenario starts with "SCENARIO_BEGIN" but ends with
  // "ADVENTURE_END_VICTORY" or "ADVENTURE_END_FAILURE". A filter on the prefix "SCENARIO_" would
  // miss both endings.
  static constexpr const char* EVENT_SCENARIO_END_VICTORY = "ADVENTURE_END_VICTORY";
  static constexpr const char* EVENT_SCENARIO_END_FAILURE = "ADVENTURE_END_FAILURE";
  static constexpr const char* EVENT_ROUND_END = "ROUND_END";
  static constexpr const char* EVENT_ROUND_START = "ROUND_START";
  static constexpr const char* EVENT_SETUP_COMPLETE = "SETUP_COMPLETE";
  // The text is only "DEFEATED" and does not say what was defeated.
  static constexpr const char* EVENT_ENEMY_DEFEATED = "DEFEATED";
  static constexpr const char* EVENT_TRY_DEFEAT = "TRY_DEFEAT";
  static constexpr const char* EVENT_THREAT_EVENT_START = "THREAT_EVENT_START";
  static constexpr const char* EVENT_CITY_SPECIAL_ACTION = "CITY_SPECIAL_ACTION";
  static constexpr const char* EVENT_CITY_SPECIAL_CONFIRM = "CITY_SPECIAL_CONFIRM";
  // The word order turns round: ENEMY_BEGIN in the constant is "BEGIN_ENEMY" in the text, and the
  // same goes for the during and end events.
  static constexpr const char* EVENT_ENEMY_BEGIN_ACTIVATION = "TRIGGER/BEGIN_ENEMY_ACTIVATION";
  static constexpr const char* EVENT_ENEMY_DURING_ACTIVATION = "TRIGGER/DURING_ENEMY_ACTIVATION";
  static constexpr const char* EVENT_ENEMY_END_ACTIVATION = "TRIGGER/END_ENEMY_ACTIVATION";
  static constexpr const char* EVENT_HERO_ACTIVATED = "TRIGGER/HERO_ACTIVATED";
  static constexpr const char* EVENT_HERO_WOUNDED = "TRIGGER/HERO_WOUNDED";
  static constexpr const char* EVENT_HERO_WITHDRAWN = "TRIGGER/HERO_WITHDRAWN";
  static constexpr const char* EVENT_HERO_INCAPACITATED = "TRIGGER/HERO_INCAPACITATED";
  static constexpr const char* EVENT_ALLY_WITHDRAWN = "TRIGGER/ALLY_WITHDRAWN";
  // Carries the "TRIGGER/" prefix, although the constant speaks of a mission; "MISSION" is not in
  // the text.
  static constexpr const char* EVENT_MISSION_ON_REWARD_DIALOG = "TRIGGER/ON_REWARD_DIALOG";
  static constexpr const char* EVENT_CAMPAIGN_BEGIN = "CAMPAIGN/BEGIN_CAMPAIGN";
  static constexpr const char* EVENT_CAMPAIGN_ON_DAY_CHANGED = "CAMPAIGN/ON_DAY_CHANGED";
  static constexpr const char* EVENT_CAMPAIGN_ON_CITY_ENTER = "CAMPAIGN/ON_CITY_ENTER";
  static constexpr const char* EVENT_CAMPAIGN_ON_MISSION_FINISHED = "CAMPAIGN/ON_MISSION_FINISHED";
  static constexpr const char* EVENT_CAMPAIGN_ON_VICTORY = "CAMPAIGN/ON_VICTORY";
  static constexpr const char* EVENT_CAMPAIGN_ON_FAILURE = "CAMPAIGN/ON_FAILURE";
  static constexpr const char* EVENT_CAMPAIGN_OTHER_TASK_CHOSEN = "CAMPAIGN/OTHER_TASK_CHOSEN";
  // "BEGIN" comes first in the text, as in "CAMPAIGN/BEGIN_CAMPAIGN", while the constant ends with
  // it.
  static constexpr const char* EVENT_CAMPAIGN_TASK_BEGIN = "CAMPAIGN/BEGIN_TASK";

  // Phase keys.
  static constexpr const char* PHASE_HERO_KEY = "UI_PHASE_HERO";
  // The hero and enemy keys put "PHASE" before the name, the two rally keys after it, so a key
  // cannot be built from a phase name by one pattern.
  static constexpr const char* PHASE_RALLY_KEY = "UI_RALLY_PHASE";
  static constexpr const char* PHASE_RALLY_INSTRUCTIONS_KEY = "UI_RALLY_PHASE_INSTRUCTIONS";
  // The enemy phase is keyed as "SHADOW"; a search for "UI_PHASE_ENEMY" finds nothing here.
  static constexpr const char* PHASE_ENEMY_KEY = "UI_PHASE_SHADOW";

  // Others.
  static constexpr const char* ACTION_CATEGORY_VARN = "VARN";
  static constexpr float FADE_TIME = 0.35f;
  static constexpr int CORRUPTION_LIMIT = 3;

  // Colours.
  static inline const ostrel::Color GoldenHighlightCircle{1.0f, 0.7227f, 0.1328f, 1.0f};
  // Components run red, green, blue, alpha from 0 to 1. Green and blue are exact steps of 256:
  // 192/256 is 0.75 and 58/256 is 0.2265625.
  static inline const ostrel::Color GoldenHighlight{1.0f, 0.75f, 0.2265625f, 1.0f};
  // Being inline, each colour is one object shared by every source file that includes this header,
  // and needs no definition elsewhere.
  static inline const ostrel::Color GreenHighlight{0.0f, 0.75f, 0.0f, 1.0f};
  static inline const ostrel::Color RedHighlight{0.75f, 0.0f, 0.0f, 1.0f};
  static inline const ostrel::Color WhiteHighlight{1.0f, 1.0f, 1.0f, 1.0f};
  // Here the fractions fit a scale of 255: 226/255 is about 0.886 and 169/255 about 0.663.
  static inline const ostrel::Color YellowTint{1.0f, 0.886f, 0.663f, 1.0f};
  static inline const ostrel::Color BeigeTint{1.0f, 0.93f, 0.735f, 1.0f};

  // "CACHED_MANIFEST_" followed by the raw application version: the
  // preference that keeps the cached bundle manifest.
  static std::string PREF_CURRENT_VERSION_CACHED_MANIFEST();
};

}  // namespace MOSK::VARN
