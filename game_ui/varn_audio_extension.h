/*
 * Gathers the sound names and the static functions that map game events to them, so that callers
 * state what happened and not which clip to play. The constants are text keys, grouped by use, and
 * the functions hand them to the AudioController given with each call. Lookup rules are declared
 * apart from the cues and need no controller, so they can be called without playing anything. The
 * name lists let the keys be compared with the audio configuration. Some music cues build on
 * others, so the order in which scenes call them matters.
 */
#pragma once
// The game's named sound cues. Screens, dialogs, graph actions and board
// elements play sound only through these, never by clip: the names below are
// those the authored audio configuration (data/audio/audio_config.json)
// provides. Every cue takes the audio controller (the single instance); a
// null controller plays nothing. Unless noted, a cue plays one sound group
// with delay 0, volume 1 and the group's own pitch.

#include <string>
#include <vector>

#include "game_ui/audio_controller.h"

namespace MOSK::VARN {

// Has no instance data and only static functions, so it is used without creating an object.
// Whatever is playing is the controller's state, and a cue that stops or fades a sound finds it
// again by its name.
class VARN_AudioExtension {
 public:
  using AudioController = MOSK::Common::AudioController;

  // ---- playlist controllers and playlists
  static constexpr const char* DEFAULT_PLAYLIST_CONTROLLER = "PlaylistController";
  // Kept apart from the default controller, so one can fade out while the other fades in on
  // entering an adventure or battleboard.
  static constexpr const char* GAME_PLAYLIST_CONTROLLER = "PlaylistControllerGame";
  // Runs beside the game controller; FadeOutGameSceneMusic fades both.
  static constexpr const char* AMBIENT_PLAYLIST_CONTROLLER = "PlaylistControllerAmbient";
  // Carries either PLAYLIST_FOREST or PLAYLIST_CAVE, chosen by PlayMapMusic from the rest area.
  static constexpr const char* RESTSCENE_AMBIENT_PLAYLIST_CONTROLLER = "PlaylistControllerRestsceneAmbient";
  static constexpr const char* PLAYLIST_TITLESCREEN = "TitlescreenMusic";
  static constexpr const char* PLAYLIST_NEW_GAME = "NewGameMusic";
  static constexpr const char* PLAYLIST_RESTSCENE = "RestsceneMusic";
  static constexpr const char* PLAYLIST_FOREST = "ForestAmbient";
  static constexpr const char* PLAYLIST_CAVE = "CaveAmbient";
  static constexpr const char* PLAYLIST_CUTSCENE = "CutsceneMusic";
  // This and PLAYLIST_BATTLEBOARD take turns on the game controller.
  static constexpr const char* PLAYLIST_ADVENTURE = "AdventureMusic";
  static constexpr const char* PLAYLIST_BATTLEBOARD = "BattleboardMusic";
  // Played on the ambient controller under both the adventure and the battleboard music.
  static constexpr const char* PLAYLIST_AMBIENT_TRACKS = "AmbientTracks";

  // ---- stingers
  static constexpr const char* STINGER_VICTORY = "MissionComplete02";
  static constexpr const char* STINGER_DEFEAT = "MissionComplete03";
  // Like the other names here, this is a lookup key that has to match the configuration exactly,
  // brackets and version suffix included.
  static constexpr const char* AUDIO_THREAT_THRESHOLD = "MOSK_Score_SpiritHeroDeath(Stinger)_v1.1";
  static constexpr const char* STINGER_SHADOW_PHASE = "MOSK_Score_Traveling(Stinger)_v2.0";
  static constexpr const char* STINGER_RALLY_PHASE = "MOSK_Score_Vistorb(Stinger)_v2.0";
  // Also the fallback of PhaseStinger for keys it does not recognise.
  static constexpr const char* STINGER_ACTION_PHASE = "MOSK_Score_PackPurchase(Stinger)_v1.2";
  // The keys do not share one pattern, UI_PHASE_SHADOW but UI_RALLY_PHASE, so use the constants
  // and do not build a key from a phase name.
  static constexpr const char* PHASE_KEY_SHADOW = "UI_PHASE_SHADOW";
  static constexpr const char* PHASE_KEY_RALLY = "UI_RALLY_PHASE";
  // PhaseStinger has no test for this key; it reaches STINGER_ACTION_PHASE through the fallback.
  static constexpr const char* PHASE_KEY_HERO = "UI_PHASE_HERO";

  // ---- interface and menus
  static constexpr const char* AUDIO_CLIP_BUTTON_CONTINUE = "ButtonContinue";
  static constexpr const char* AUDIO_CLIP_BUTTON_BACK = "ButtonBack";
  static constexpr const char* AUDIO_CLIP_BUTTON_MASTER = "DefaultButton";
  static constexpr const char* AUDIO_CLIP_SOFT_BUTTON = "SoftButton";
  static constexpr const char* AUDIO_MENU_SELECT = "Menu_Select_00";
  static constexpr const char* AUDIO_CLIP_MENU_BUTTON = "MenuButton";
  // Used for menus, for opening windows and for falling tokens, so a new sound here is heard in
  // all three.
  static constexpr const char* AUDIO_CLIP_UI_SLIDE_IN = "UISlideIn";
  static constexpr const char* AUDIO_CLIP_UI_SLIDE_OUT = "UISlideOut";
  static constexpr const char* AUDIO_CLIP_INFO_DRAWER_OPEN = "InfoDrawerOpen";
  static constexpr const char* AUDIO_CLIP_INFO_DRAWER_CLOSE = "InfoDrawerClose";
  static constexpr const char* AUDIO_INPUT_ERASE = "Erasing";
  static constexpr const char* AUDIO_INPUT_SCRIBBLE = "Scribble";
  static constexpr const char* AUDIO_CHECK_BOX = "switch21";
  // Serves both PlayTextAppear and PlaySelectProduct.
  static constexpr const char* AUDIO_TEXT_APPEAR = "Text_01";
  static constexpr const char* AUDIO_HIGHLIGHT = "Highlight";
  static constexpr const char* AUDIO_CURTAIN_ANIMATION = "RevealHeroes02";
  static constexpr const char* AUDIO_SLIDE_AND_BANG = "SlideAndBang";
  static constexpr const char* AUDIO_DIFFICULTY_CLASH = "DifficultyHit01";
  static constexpr const char* AUDIO_ONLY_SLIDE = "OnlySlide";
  static constexpr const char* AUDIO_SELECT_NORMAL = "SelectNormal01";
  static constexpr const char* AUDIO_SELECT_HARD = "SelectHard01";
  // Same text as AUDIO_WIND_HOWL. SoundGroupNames lists only that one, so a different text here
  // needs its own entry there.
  static constexpr const char* AUDIO_SELECT_ADVENTURE = "Wind_Howl_02";
  // Started by PlayFireLoop and ended by FadeOutFireLoop, which find the same sound through this
  // name.
  static constexpr const char* AUDIO_FIRE_LOOP = "FireLoop01";
  static constexpr const char* AUDIO_EQUIP_ITEM = "EquipItem";
  static constexpr const char* AUDIO_UNEQUIP_ITEM = "UnequipItem";
  static constexpr const char* AUDIO_MAP_ZOOM_IN = "MapZoomsIn";
  // A separate group from AUDIO_CLIP_DROP_SHORT_GAME, "DropShort03Game", which is the one tokens
  // use when they land.
  static constexpr const char* AUDIO_DROP_SHORT = "DropShort03";

  // ---- board and combat
  static constexpr const char* AUDIO_REVEAL_TILE = "Reveal01";
  static constexpr const char* AUDIO_SHOW_TILE = "TileReveal02";
  static constexpr const char* AUDIO_WIND_HOWL = "Wind_Howl_02";
  static constexpr const char* AUDIO_CLIP_DROP_SHORT_GAME = "DropShort03Game";
  static constexpr const char* AUDIO_BOARD_ELEMENT_POOF = "Poof";
  // Shared by PlayReticleSound and StopReticleSound; both must go on using the same name.
  static constexpr const char* AUDIO_CLIP_RETICLE_LOOP = "ReticleLoop";
  static constexpr const char* AUDIO_PROVOKE_GONG = "ProvokeGong";
  static constexpr const char* AUDIO_CLIP_OPEN_ATTACK_WINDOW = "OpenAttackWindow01";
  static constexpr const char* AUDIO_ATTACK_HITS = "AttackHits";
  static constexpr const char* AUDIO_ATTACK_MISSES = "AttackMisses";
  static constexpr const char* AUDIO_THREAT_INCREASE = "Threat02";
  static constexpr const char* AUDIO_GAIN_LORE = "GainLore05";
  static constexpr const char* AUDIO_CLIP_NEW_ROUND = "NewRound06";
  static constexpr const char* AUDIO_CLIP_WOUND_HERO = "HeroWound04";
  static constexpr const char* AUDIO_CLIP_DEFEAT_HERO = "HeroDefeat05";
  static constexpr const char* AUDIO_CLIP_WITHDRAW_HERO = "Retreat01";
  // Terrain taps.
  static constexpr const char* AUDIO_BUSH_CLICK = "LeavesMovement";
  // Used for rocks; walls have their own group, "Boulder_13".
  static constexpr const char* AUDIO_BOULDER_CLICK = "Boulder_02";
  static constexpr const char* AUDIO_ROCKY_PIT = "Debris_Roll_01";
  static constexpr const char* AUDIO_CAMPFIRE_CLICK = "Campfire01";
  static constexpr const char* AUDIO_STONE_STATUE = "Disintegration_Stone_01";
  // Spelling varies among these names, with hyphens, spaces and underscores, so copy them exactly
  // and do not tidy them.
  static constexpr const char* AUDIO_WOODEN_BARREL = "wood-bucket";
  static constexpr const char* AUDIO_WOODEN_TABLE = "Impact Body Thrown Into Table 02";
  static constexpr const char* AUDIO_RIVER_FLOWING = "Liquid Water River Flowing Water 02";
  static constexpr const char* AUDIO_WALL_CLICK = "Boulder_13";
  // The answer of TokenClickSound for token types without a case of their own.
  static constexpr const char* AUDIO_CLIP_BUTTON_3 = "Button3";
  // Combat abilities.
  static constexpr const char* AUDIO_CLIP_ABILITY_PIERCE = "Pierce02";
  static constexpr const char* AUDIO_CLIP_ABILITY_SMITE = "Smite02";
  static constexpr const char* AUDIO_CLIP_ABILITY_LETHAL = "Lethal01";
  static constexpr const char* AUDIO_CLIP_ABILITY_SUNDER = "Sunder02";
  static constexpr const char* AUDIO_CLIP_ABILITY_STUN = "Stun01";
  static constexpr const char* AUDIO_CLIP_ABILITY_CLEAVE = "Cleave01";
  // Cutscene narration clips are added to this group at run time.
  static constexpr const char* AUDIO_NARRATION = "Narration";

  // Token types of the board's 3D tokens that have their own tap sound
  // (the numbers of the map's token types).
  enum TerrainToken : int {
    // The values are written out because they are matched against numbers from the map.
    // Renumbering one would raise no error: its tokens would just fall back to "Button3". The
    // ranges have gaps, so do not loop from the first value to the last.
    Terrain_Bushes = 50,
    Terrain_Rocks = 51,
    Terrain_Fog = 100,
    Terrain_Pit = 101,
    Terrain_Fire = 102,
    Terrain_Statue = 103,
    Terrain_Barrel = 150,
    Terrain_Table = 151,
    Terrain_Stream = 200,
    Terrain_Wall = 201,
  };
  // Rest-area types of adventures.
  enum RestArea : int { RestArea_Forest = 0, RestArea_Dungeon = 1 };

  // ---- rules as data
  // The tap sound of a token type ("Button3" for any type without its own).
  static const char* TokenClickSound(int tokenType);
  // The sound of one attack ability flag; null for 0, a combination or an unknown value.
  static const char* AbilityClickSound(int ability);
  // Takes one of the PHASE_KEY_ texts and never returns null. The pointer refers to a string
  // constant, so the caller must not free it.
  static const char* PhaseStinger(const std::string& phaseKey);
  // Whether a phase stinger ducks the music at these settings.
  static bool ShouldDuckForStinger(bool effectsOn, float effectsVolume, float musicVolume);
  // Every sound group, playlist and controller a cue names (the configuration must have them).
  static std::vector<std::string> SoundGroupNames();
  // The names are returned as new strings in a new vector, so the caller may sort or change the
  // result freely.
  static std::vector<std::string> PlaylistNames();
  static std::vector<std::string> ControllerNames();

  // ---- music
  static void FadeInTitlescreenMusic(AudioController* audio, float fadeTime);
  // Pass true only when leaving the adventure or battleboard; with false the call does nothing.
  static void FadeOutGameSceneMusic(AudioController* audio, bool fromGameScene);
  static void FadeOutRestsceneAmbient(AudioController* audio, bool fromRestScene);
  // Set each flag for the scene being left, since a controller whose flag is false is not faded
  // and may go on under the title music.
  static void PlayTitlescreenMusic(AudioController* audio, bool fromGameScene, bool fromRestScene);
  static void PlayNewGameMusic(AudioController* audio);
  // Starts the rest-scene ambience but does not fade it in; PlayRestsceneAmbient does that on the
  // same controller and so belongs after this call.
  static void PlayMapMusic(AudioController* audio, int restArea, bool fromGameScene, bool fromRestScene);
  static void PlayRestsceneAmbient(AudioController* audio);
  // Has a flag for the game scene only. A caller that wants the rest-scene ambience gone as well
  // calls FadeOutRestsceneAmbient.
  static void PlayCutsceneMusic(AudioController* audio, const std::string& clipName, bool fromGameScene);
  // Returns before the ambience is heard, because its fade-in waits for the tracks to finish
  // starting. The battleboard switch works the same way.
  static void SwitchToAdventurePlaylistController(AudioController* audio);
  static void SwitchToBattleboardPlaylistController(AudioController* audio);
  static void PlayEndingMusicStinger(AudioController* audio, bool victory);
  static void PlayThreatThresholdReached(AudioController* audio);
  // May also lower the music for a while, depending on the player's volumes; ShouldDuckForStinger
  // decides.
  static void PlayPhaseStinger(AudioController* audio, const std::string& phaseKey);

  // ---- interface and menus
  static void PlayDefaultButtonSound(AudioController* audio, bool forward);
  static void PlayDefaultClickSound(AudioController* audio);
  static void PlaySoftClickSound(AudioController* audio);
  static void PlayMenuSelectSound(AudioController* audio);
  // Plays two sounds at once, the button click and a slide in or out.
  static void PlayMenuButtonClick(AudioController* audio, bool show);
  static void PlayDefaultWindowOpen(AudioController* audio);
  static void PlayDefaultWindowClose(AudioController* audio);
  static void PlayOpenDrawerSound(AudioController* audio);
  static void PlayCloseDrawerSound(AudioController* audio);
  // True stands for erased input and false for written input.
  static void PlayInputEnteredSound(AudioController* audio, bool erased);
  static void PlayCheckBoxSound(AudioController* audio);
  static void PlayToggleProduct(AudioController* audio);
  static void PlaySelectProduct(AudioController* audio);
  static void PlayTextAppear(AudioController* audio);
  static void PlayHighlightSound(AudioController* audio);
  static void PlayCurtainAnimation(AudioController* audio);
  // The two directions are not mirror images: showing plays a slide with a clash, hiding only a
  // slide.
  static void PlayDifficultySlide(AudioController* audio, bool show);
  static void PlayDifficultyNormalSelect(AudioController* audio);
  static void PlayDifficultyHardSelect(AudioController* audio);
  static void PlayDifficultyAdventureSelect(AudioController* audio);
  // Pair this with FadeOutFireLoop when the fire goes off screen.
  static void PlayFireLoop(AudioController* audio);
  static void FadeOutFireLoop(AudioController* audio);
  static void PlayItemEquipUnequip(AudioController* audio, bool equip);
  static void PlayMapZoomIn(AudioController* audio);
  static void PlayDropShortSound(AudioController* audio);

  // ---- board and combat
  static void PlayRevealTile(AudioController* audio);
  static void PlayShowTile(AudioController* audio);
  static void PlayWindHowl(AudioController* audio);
  // The delay is passed to the controller unchanged, so this call and PlayTokenHitGround can be
  // made together with different delays.
  static void PlayTokenFalling(AudioController* audio, float delay);
  static void PlayTokenHitGround(AudioController* audio, float delay);
  // Accepts any token type and sounds for each one, unlike PlayAbilityClick.
  static void PlayTokenClick(AudioController* audio, int tokenType);
  static void PlayBoardElementPoof(AudioController* audio);
  // Pair this with StopReticleSound when targeting ends.
  static void PlayReticleSound(AudioController* audio);
  static void StopReticleSound(AudioController* audio);
  static void PlayProvokeButton(AudioController* audio);
  static void PlayOpenAttackWindow(AudioController* audio);
  // Expects a single flag; a combined value such as 3 (1 | 2) plays nothing.
  static void PlayAbilityClick(AudioController* audio, int ability);
  static void PlayAttackHitSound(AudioController* audio);
  static void PlayAttackMissSound(AudioController* audio);
  static void PlayThreatIncrease(AudioController* audio);
  static void PlayGainLore(AudioController* audio);
  static void PlayNewRoundSound(AudioController* audio);
  // The wound, defeat and withdraw cues do not silence one another, so a caller that wants just
  // one of them has to choose.
  static void PlayWoundHero(AudioController* audio);
  static void PlayDefeatHero(AudioController* audio);
  static void PlayWithdrawHero(AudioController* audio);
};

}  // namespace MOSK::VARN
