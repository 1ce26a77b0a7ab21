/*
 * Turns named game events into calls on the AudioController and keeps no state of its own.
 * One-shot cues pass through the local Play helper, while the music functions drive the playlist
 * controllers directly. The choice of a sound is kept apart from playing it: small lookup
 * functions that take no controller return a group name or a yes or no, and the matching cues act
 * on the result. On a change of scene the outgoing controllers are faded before the new music is
 * requested. Only the move into the adventure or battleboard playlist needs a coroutine, because
 * its ambience has to finish starting before it fades in.
 */
#include "game_ui/varn_audio_extension.h"

#include "platform/engine/core/routine.h"

namespace MOSK::VARN {

namespace {

using AudioController = MOSK::Common::AudioController;

// A null controller is dropped here, so cues that only forward to Play need no check of their own.
// The group name is passed on untested, so a caller whose lookup can give null has to test it
// first, as PlayAbilityClick does.
void Play(AudioController* audio, const char* group, float delay = 0.0f) {
  if (audio) audio->PlayFx(group, delay, 1.0f, -1.0f);
}

// The adventure's ambient tracks are loaded paused and silent; once that has
// settled they fade in, so an adventure is heard with its ambience.
ostrel::Routine FadeInAmbientAfterStart(ostrel::Ref<AudioController> audio, ostrel::Coroutine start) {
  // Both parameters are taken by value, so they live in the coroutine frame while it is suspended.
  // A reference to a local of the caller would dangle by the time the wait ends.
  co_await start;
  // The test comes after the wait, so it reflects the reference at the moment of use and not when
  // the routine was created.
  if (audio)
    audio->FadeInPlaylist(VARN_AudioExtension::AMBIENT_PLAYLIST_CONTROLLER, "", 1.0f);
}

// Common path into the adventure and battleboard playlists. Both run on the game controller with
// the same ambience, so the two public callers differ only in the playlist name they pass.
void SwitchToGamePlaylist(AudioController* audio, const char* playlist) {
  if (!audio) return;
  // Passing true makes this fade unconditional, because the function is not told which scene it
  // was entered from.
  VARN_AudioExtension::FadeOutRestsceneAmbient(audio, true);
  audio->FadeOutPlaylist(VARN_AudioExtension::DEFAULT_PLAYLIST_CONTROLLER, 1.0f);
  audio->FadeInPlaylist(VARN_AudioExtension::GAME_PLAYLIST_CONTROLLER, playlist, 1.0f);
  // The start comes back as a coroutine so that the fade-in can wait on it. A FadeInPlaylist call
  // placed directly after this one could run before the start has completed.
  ostrel::Coroutine start = audio->StartPlaylistControllerRoutine(
      VARN_AudioExtension::AMBIENT_PLAYLIST_CONTROLLER, VARN_AudioExtension::PLAYLIST_AMBIENT_TRACKS, true);
  // The controller runs the routine, so this function returns without waiting for the ambience.
  audio->StartCoroutine(FadeInAmbientAfterStart(ostrel::Ref<AudioController>(audio), start));
}

}  // namespace

// ------------------------------------------------------------ rules

const char* VARN_AudioExtension::TokenClickSound(int tokenType) {
  // Any int is legal input, not just the TerrainToken values. 101 is Terrain_Pit and gives
  // "Debris_Roll_01", while 52 matches no case and gives "Button3". The result is never null,
  // which is why PlayTokenClick can play it untested.
  switch (tokenType) {
    case Terrain_Bushes: return AUDIO_BUSH_CLICK;
    case Terrain_Rocks: return AUDIO_BOULDER_CLICK;
    case Terrain_Fog: return AUDIO_WIND_HOWL;
    case Terrain_Pit: return AUDIO_ROCKY_PIT;
    case Terrain_Fire: return AUDIO_CAMPFIRE_CLICK;
    case Terrain_Statue: return AUDIO_STONE_STATUE;
    case Terrain_Barrel: return AUDIO_WOODEN_BARREL;
    case Terrain_Table: return AUDIO_WOODEN_TABLE;
    case Terrain_Stream: return AUDIO_RIVER_FLOWING;
    case Terrain_Wall: return AUDIO_WALL_CLICK;
    default: return AUDIO_CLIP_BUTTON_3;
  }
}

// The cases are single-bit values, and the switch compares the whole number instead of taking
// flags apart. 4 gives the lethal sound, but 5 (1 | 4) falls to the default and gives null. To
// sound several flags, a caller has to ask once for each.
const char* VARN_AudioExtension::AbilityClickSound(int ability) {
  switch (ability) {
    case 1: return AUDIO_CLIP_ABILITY_PIERCE;
    case 2: return AUDIO_CLIP_ABILITY_SMITE;
    case 4: return AUDIO_CLIP_ABILITY_LETHAL;
    case 8: return AUDIO_CLIP_ABILITY_SUNDER;
    case 16: return AUDIO_CLIP_ABILITY_STUN;
    case 32: return AUDIO_CLIP_ABILITY_CLEAVE;
    default: return nullptr;
  }
}

// The comparison is by text, since phaseKey is a std::string. Whatever matches neither key,
// PHASE_KEY_HERO included, gets the action stinger, so the result is never null.
const char* VARN_AudioExtension::PhaseStinger(const std::string& phaseKey) {
  if (phaseKey == PHASE_KEY_SHADOW) return STINGER_SHADOW_PHASE;
  if (phaseKey == PHASE_KEY_RALLY) return STINGER_RALLY_PHASE;
  return STINGER_ACTION_PHASE;
}

// The limit works out at 0.4 of the music volume. With music at 1.0, effects at 0.5 duck it and
// effects at 0.3 do not; with music at 0.5 the limit drops to 0.2, so effects at 0.3 now duck it.
// The 0.2 is also the first number PlayPhaseStinger gives TemporaryFadeMusicVolume, so look at
// both when changing either.
bool VARN_AudioExtension::ShouldDuckForStinger(bool effectsOn, float effectsVolume, float musicVolume) {
  return effectsOn && effectsVolume > 0.0f && effectsVolume > musicVolume * 0.2f * 2.0f;
}

// The list is kept by hand, so a cue with a new group name needs an entry here as well.
// AUDIO_SELECT_ADVENTURE is covered by AUDIO_WIND_HOWL because both hold the text "Wind_Howl_02";
// if one of them gets a different text, both must be listed. AUDIO_NARRATION is included although
// no cue of this class plays it.
std::vector<std::string> VARN_AudioExtension::SoundGroupNames() {
  return {STINGER_VICTORY, STINGER_DEFEAT, AUDIO_THREAT_THRESHOLD, STINGER_SHADOW_PHASE, STINGER_RALLY_PHASE,
          STINGER_ACTION_PHASE, AUDIO_CLIP_BUTTON_CONTINUE, AUDIO_CLIP_BUTTON_BACK, AUDIO_CLIP_BUTTON_MASTER,
          AUDIO_CLIP_SOFT_BUTTON, AUDIO_MENU_SELECT, AUDIO_CLIP_MENU_BUTTON, AUDIO_CLIP_UI_SLIDE_IN,
          AUDIO_CLIP_UI_SLIDE_OUT, AUDIO_CLIP_INFO_DRAWER_OPEN, AUDIO_CLIP_INFO_DRAWER_CLOSE, AUDIO_INPUT_ERASE,
          AUDIO_INPUT_SCRIBBLE, AUDIO_CHECK_BOX, AUDIO_TEXT_APPEAR, AUDIO_HIGHLIGHT, AUDIO_CURTAIN_ANIMATION,
          AUDIO_SLIDE_AND_BANG, AUDIO_DIFFICULTY_CLASH, AUDIO_ONLY_SLIDE, AUDIO_SELECT_NORMAL, AUDIO_SELECT_HARD,
          AUDIO_FIRE_LOOP, AUDIO_EQUIP_ITEM, AUDIO_UNEQUIP_ITEM, AUDIO_MAP_ZOOM_IN, AUDIO_DROP_SHORT,
          AUDIO_REVEAL_TILE, AUDIO_SHOW_TILE, AUDIO_WIND_HOWL, AUDIO_CLIP_DROP_SHORT_GAME, AUDIO_BOARD_ELEMENT_POOF,
          AUDIO_CLIP_RETICLE_LOOP, AUDIO_PROVOKE_GONG, AUDIO_CLIP_OPEN_ATTACK_WINDOW, AUDIO_ATTACK_HITS,
          AUDIO_ATTACK_MISSES, AUDIO_THREAT_INCREASE, AUDIO_GAIN_LORE, AUDIO_CLIP_NEW_ROUND, AUDIO_CLIP_WOUND_HERO,
          AUDIO_CLIP_DEFEAT_HERO, AUDIO_CLIP_WITHDRAW_HERO, AUDIO_BUSH_CLICK, AUDIO_BOULDER_CLICK, AUDIO_ROCKY_PIT,
          AUDIO_CAMPFIRE_CLICK, AUDIO_STONE_STATUE, AUDIO_WOODEN_BARREL, AUDIO_WOODEN_TABLE, AUDIO_RIVER_FLOWING,
          AUDIO_WALL_CLICK, AUDIO_CLIP_BUTTON_3, AUDIO_CLIP_ABILITY_PIERCE, AUDIO_CLIP_ABILITY_SMITE,
          AUDIO_CLIP_ABILITY_LETHAL, AUDIO_CLIP_ABILITY_SUNDER, AUDIO_CLIP_ABILITY_STUN, AUDIO_CLIP_ABILITY_CLEAVE,
          AUDIO_NARRATION};
}

// Holds the names of what is played; the controllers that play them are listed by ControllerNames.
// A new PLAYLIST_ constant has to be added by hand.
std::vector<std::string> VARN_AudioExtension::PlaylistNames() {
  return {PLAYLIST_TITLESCREEN, PLAYLIST_NEW_GAME, PLAYLIST_RESTSCENE, PLAYLIST_FOREST, PLAYLIST_CAVE,
          PLAYLIST_CUTSCENE, PLAYLIST_ADVENTURE, PLAYLIST_BATTLEBOARD, PLAYLIST_AMBIENT_TRACKS};
}

std::vector<std::string> VARN_AudioExtension::ControllerNames() {
  return {DEFAULT_PLAYLIST_CONTROLLER, GAME_PLAYLIST_CONTROLLER, AMBIENT_PLAYLIST_CONTROLLER,
          RESTSCENE_AMBIENT_PLAYLIST_CONTROLLER};
}

// ------------------------------------------------------------ music

void VARN_AudioExtension::FadeInTitlescreenMusic(AudioController* audio, float fadeTime) {
  // Unlike PlayTitlescreenMusic, this leaves the game and rest-scene controllers alone and lets
  // the caller choose the fade time.
  if (audio) audio->FadeInMusicTrack(PLAYLIST_TITLESCREEN, fadeTime, 1.0f);
}

// Fades the two controllers that SwitchToGamePlaylist brings in, so that music and ambience leave
// together. With a false flag nothing happens, which lets callers pass their own flag straight
// through without a branch.
void VARN_AudioExtension::FadeOutGameSceneMusic(AudioController* audio, bool fromGameScene) {
  if (!audio || !fromGameScene) return;
  audio->FadeOutPlaylist(GAME_PLAYLIST_CONTROLLER, 1.0f);
  audio->FadeOutPlaylist(AMBIENT_PLAYLIST_CONTROLLER, 1.0f);
}

// SwitchToGamePlaylist uses this too, so a change here affects entering the game as well as the
// title and map cues.
void VARN_AudioExtension::FadeOutRestsceneAmbient(AudioController* audio, bool fromRestScene) {
  if (audio && fromRestScene) audio->FadeOutPlaylist(RESTSCENE_AMBIENT_PLAYLIST_CONTROLLER, 1.0f);
}

// The flags tell which scene is being left. Both may be false, and then only the music is
// switched.
void VARN_AudioExtension::PlayTitlescreenMusic(AudioController* audio, bool fromGameScene, bool fromRestScene) {
  if (!audio) return;
  FadeOutGameSceneMusic(audio, fromGameScene);
  FadeOutRestsceneAmbient(audio, fromRestScene);
  audio->SwitchMusic(PLAYLIST_TITLESCREEN, "", -1.0f, 1.0f);
}

void VARN_AudioExtension::PlayNewGameMusic(AudioController* audio) {
  if (audio) audio->SwitchMusic(PLAYLIST_NEW_GAME, "", -1.0f, 1.0f);
}

void VARN_AudioExtension::PlayMapMusic(AudioController* audio, int restArea, bool fromGameScene,
                                       bool fromRestScene) {
  if (!audio) return;
  FadeOutGameSceneMusic(audio, fromGameScene);
  // This fade has to come before the start below, which uses the same controller. In the other
  // order it would act on the ambience that had just been started.
  FadeOutRestsceneAmbient(audio, fromRestScene);
  audio->SwitchMusic(PLAYLIST_RESTSCENE, "", -1.0f, 1.0f);
  // Only RestArea_Forest (0) gives the forest ambience. RestArea_Dungeon (1) and any other number
  // give the cave one.
  audio->StartPlaylistController(RESTSCENE_AMBIENT_PLAYLIST_CONTROLLER,
                                 restArea != RestArea_Forest ? PLAYLIST_CAVE : PLAYLIST_FOREST, true);
}

// PlayMapMusic gives this controller its forest or cave playlist, so call this after it.
void VARN_AudioExtension::PlayRestsceneAmbient(AudioController* audio) {
  if (audio) audio->FadeInPlaylist(RESTSCENE_AMBIENT_PLAYLIST_CONTROLLER, "", 1.0f);
}

// The clip name goes to SwitchMusic along with the one cutscene playlist, so different cutscenes
// need no playlists of their own. The rest-scene ambient controller is not touched here.
void VARN_AudioExtension::PlayCutsceneMusic(AudioController* audio, const std::string& clipName,
                                            bool fromGameScene) {
  if (!audio) return;
  FadeOutGameSceneMusic(audio, fromGameScene);
  audio->SwitchMusic(PLAYLIST_CUTSCENE, clipName, -1.0f, 1.0f);
}

void VARN_AudioExtension::SwitchToAdventurePlaylistController(AudioController* audio) {
  SwitchToGamePlaylist(audio, PLAYLIST_ADVENTURE);
}

// Going from adventure to battleboard keeps the same game controller and only asks it for another
// playlist, but the ambient start and its delayed fade-in are requested again too.
void VARN_AudioExtension::SwitchToBattleboardPlaylistController(AudioController* audio) {
  SwitchToGamePlaylist(audio, PLAYLIST_BATTLEBOARD);
}

// The ending is played as an effect, not through SwitchMusic, so this call does not itself end the
// music that is running.
void VARN_AudioExtension::PlayEndingMusicStinger(AudioController* audio, bool victory) {
  Play(audio, victory ? STINGER_VICTORY : STINGER_DEFEAT);
}

void VARN_AudioExtension::PlayThreatThresholdReached(AudioController* audio) { Play(audio, AUDIO_THREAT_THRESHOLD); }

void VARN_AudioExtension::PlayPhaseStinger(AudioController* audio, const std::string& phaseKey) {
  if (!audio) return;
  // The controller's settings are read before Play is reached, so the null test above cannot be
  // left to Play. The music is lowered first, then the stinger is requested.
  if (ShouldDuckForStinger(audio->IsFXON(), audio->SoundFXVolume(), audio->MusicVolume()))
    audio->TemporaryFadeMusicVolume(0.2f, 3.0f, 1.0f);
  Play(audio, PhaseStinger(phaseKey));
}

// ------------------------------------------------------------ interface and menus

void VARN_AudioExtension::PlayDefaultButtonSound(AudioController* audio, bool forward) {
  Play(audio, forward ? AUDIO_CLIP_BUTTON_CONTINUE : AUDIO_CLIP_BUTTON_BACK);
}
void VARN_AudioExtension::PlayDefaultClickSound(AudioController* audio) { Play(audio, AUDIO_CLIP_BUTTON_MASTER); }
void VARN_AudioExtension::PlaySoftClickSound(AudioController* audio) { Play(audio, AUDIO_CLIP_SOFT_BUTTON); }
void VARN_AudioExtension::PlayMenuSelectSound(AudioController* audio) { Play(audio, AUDIO_MENU_SELECT); }
// Both groups are requested with delay 0, so the click and the slide overlap.
void VARN_AudioExtension::PlayMenuButtonClick(AudioController* audio, bool show) {
  Play(audio, AUDIO_CLIP_MENU_BUTTON);
  Play(audio, show ? AUDIO_CLIP_UI_SLIDE_IN : AUDIO_CLIP_UI_SLIDE_OUT);
}
void VARN_AudioExtension::PlayDefaultWindowOpen(AudioController* audio) { Play(audio, AUDIO_CLIP_UI_SLIDE_IN); }
void VARN_AudioExtension::PlayDefaultWindowClose(AudioController* audio) { Play(audio, AUDIO_CLIP_UI_SLIDE_OUT); }
void VARN_AudioExtension::PlayOpenDrawerSound(AudioController* audio) { Play(audio, AUDIO_CLIP_INFO_DRAWER_OPEN); }
void VARN_AudioExtension::PlayCloseDrawerSound(AudioController* audio) { Play(audio, AUDIO_CLIP_INFO_DRAWER_CLOSE); }
void VARN_AudioExtension::PlayInputEnteredSound(AudioController* audio, bool erased) {
  Play(audio, erased ? AUDIO_INPUT_ERASE : AUDIO_INPUT_SCRIBBLE);
}
void VARN_AudioExtension::PlayCheckBoxSound(AudioController* audio) { Play(audio, AUDIO_CHECK_BOX); }
// Shares its group with PlayCheckBoxSound, so a new sound for that group changes both cues.
void VARN_AudioExtension::PlayToggleProduct(AudioController* audio) { Play(audio, AUDIO_CHECK_BOX); }
void VARN_AudioExtension::PlaySelectProduct(AudioController* audio) { Play(audio, AUDIO_TEXT_APPEAR); }
void VARN_AudioExtension::PlayTextAppear(AudioController* audio) { Play(audio, AUDIO_TEXT_APPEAR); }
void VARN_AudioExtension::PlayHighlightSound(AudioController* audio) { Play(audio, AUDIO_HIGHLIGHT); }
void VARN_AudioExtension::PlayCurtainAnimation(AudioController* audio) { Play(audio, AUDIO_CURTAIN_ANIMATION); }
// Showing layers two groups at the same moment; hiding plays one different group.
void VARN_AudioExtension::PlayDifficultySlide(AudioController* audio, bool show) {
  if (show) {
    Play(audio, AUDIO_SLIDE_AND_BANG);
    Play(audio, AUDIO_DIFFICULTY_CLASH);
  } else {
    Play(audio, AUDIO_ONLY_SLIDE);
  }
}
void VARN_AudioExtension::PlayDifficultyNormalSelect(AudioController* audio) { Play(audio, AUDIO_SELECT_NORMAL); }
void VARN_AudioExtension::PlayDifficultyHardSelect(AudioController* audio) { Play(audio, AUDIO_SELECT_HARD); }
// This group has the same text as AUDIO_WIND_HOWL, so it is the sound of PlayWindHowl and of a tap
// on a fog token as well.
void VARN_AudioExtension::PlayDifficultyAdventureSelect(AudioController* audio) {
  Play(audio, AUDIO_SELECT_ADVENTURE);
}
void VARN_AudioExtension::PlayFireLoop(AudioController* audio) { Play(audio, AUDIO_FIRE_LOOP); }
// Has to name the same group as PlayFireLoop, or the loop would play on.
void VARN_AudioExtension::FadeOutFireLoop(AudioController* audio) {
  if (audio) audio->FadeOutFx(AUDIO_FIRE_LOOP, 0.25f);
}
void VARN_AudioExtension::PlayItemEquipUnequip(AudioController* audio, bool equip) {
  Play(audio, equip ? AUDIO_EQUIP_ITEM : AUDIO_UNEQUIP_ITEM);
}
void VARN_AudioExtension::PlayMapZoomIn(AudioController* audio) { Play(audio, AUDIO_MAP_ZOOM_IN); }
void VARN_AudioExtension::PlayDropShortSound(AudioController* audio) { Play(audio, AUDIO_DROP_SHORT); }

// ------------------------------------------------------------ board and combat

void VARN_AudioExtension::PlayRevealTile(AudioController* audio) { Play(audio, AUDIO_REVEAL_TILE); }
void VARN_AudioExtension::PlayShowTile(AudioController* audio) { Play(audio, AUDIO_SHOW_TILE); }
void VARN_AudioExtension::PlayWindHowl(AudioController* audio) { Play(audio, AUDIO_WIND_HOWL); }
// Borrows the interface slide-in group, so replacing that sound also changes menus and windows.
// For the landing to follow the fall, give PlayTokenHitGround the larger delay.
void VARN_AudioExtension::PlayTokenFalling(AudioController* audio, float delay) {
  Play(audio, AUDIO_CLIP_UI_SLIDE_IN, delay);
}
void VARN_AudioExtension::PlayTokenHitGround(AudioController* audio, float delay) {
  Play(audio, AUDIO_CLIP_DROP_SHORT_GAME, delay);
}
void VARN_AudioExtension::PlayTokenClick(AudioController* audio, int tokenType) {
  Play(audio, TokenClickSound(tokenType));
}
void VARN_AudioExtension::PlayBoardElementPoof(AudioController* audio) { Play(audio, AUDIO_BOARD_ELEMENT_POOF); }
void VARN_AudioExtension::PlayReticleSound(AudioController* audio) { Play(audio, AUDIO_CLIP_RETICLE_LOOP); }
// Goes to the controller directly because Play can only start sounds. The group must stay the one
// PlayReticleSound starts.
void VARN_AudioExtension::StopReticleSound(AudioController* audio) {
  if (audio) audio->StopFx(AUDIO_CLIP_RETICLE_LOOP, 0.0f);
}
void VARN_AudioExtension::PlayProvokeButton(AudioController* audio) { Play(audio, AUDIO_PROVOKE_GONG); }
void VARN_AudioExtension::PlayOpenAttackWindow(AudioController* audio) {
  Play(audio, AUDIO_CLIP_OPEN_ATTACK_WINDOW);
}
// The null test keeps 0, combined flags and unknown values silent, whereas an unknown token type
// in PlayTokenClick still gets a button sound.
void VARN_AudioExtension::PlayAbilityClick(AudioController* audio, int ability) {
  if (const char* group = AbilityClickSound(ability)) Play(audio, group);
}
// The outcome of an attack is decided by the caller, which picks between this cue and
// PlayAttackMissSound.
void VARN_AudioExtension::PlayAttackHitSound(AudioController* audio) { Play(audio, AUDIO_ATTACK_HITS); }
void VARN_AudioExtension::PlayAttackMissSound(AudioController* audio) { Play(audio, AUDIO_ATTACK_MISSES); }
void VARN_AudioExtension::PlayThreatIncrease(AudioController* audio) { Play(audio, AUDIO_THREAT_INCREASE); }
void VARN_AudioExtension::PlayGainLore(AudioController* audio) { Play(audio, AUDIO_GAIN_LORE); }
void VARN_AudioExtension::PlayNewRoundSound(AudioController* audio) { Play(audio, AUDIO_CLIP_NEW_ROUND); }
void VARN_AudioExtension::PlayWoundHero(AudioController* audio) { Play(audio, AUDIO_CLIP_WOUND_HERO); }
void VARN_AudioExtension::PlayDefeatHero(AudioController* audio) { Play(audio, AUDIO_CLIP_DEFEAT_HERO); }
void VARN_AudioExtension::PlayWithdrawHero(AudioController* audio) { Play(audio, AUDIO_CLIP_WITHDRAW_HERO); }

}  // namespace MOSK::VARN
