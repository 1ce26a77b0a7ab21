/*
 * Passes sound requests from the scenario, the board and the graph actions on to the audio
 * controller. Install registers one shared object with the three services, and their calls then
 * arrive through its overrides. The controller is looked up again for each cue and not stored, so
 * it may appear or go away while the cues stay registered. Plain effects go straight to it; the
 * named cues go through VARN_AudioExtension, which receives the pointer even when it is null.
 */
#include "game_ui/game_audio_cues.h"

#include "game_ui/audio_controller.h"
#include "game_ui/varn_audio_extension.h"

namespace MOSK::VARN {

using Common::AudioController;

// Built on first use and kept until the program ends, so the pointers handed to the services stay
// valid however long they hold them.
GameAudioCues& GameAudioCues::Instance() {
  static GameAudioCues cues;
  return cues;
}

void GameAudioCues::Install() {
  ScenarioServices::SetAudio(&Instance());
  MapServices::SetCues(&Instance());
  Actions::ActionServices::SetAudio(&Instance());
}

// The scenario's and the actions' audio are cleared only while they still point here; a
// replacement registered in the meantime stays in place.
void GameAudioCues::Uninstall() {
  if (ScenarioServices::Audio() == &Instance()) {
    ScenarioServices::SetAudio(nullptr);
    // The scenario's registration also set the widgets' cues: they go back to the controller.
    if (AudioController* a = Audio()) Common::InGameInterface::SetAudio(a);
  }
  MapServices::SetCues(nullptr);
  if (Actions::ActionServices::AudioIfAny() == &Instance()) Actions::ActionServices::SetAudio(nullptr);
}

// Asks whether a controller exists before fetching it, so a missing one comes back as null.
AudioController* GameAudioCues::Audio() { return AudioController::IsInitialized() ? AudioController::Instance() : nullptr; }

void GameAudioCues::PlayFx(const std::string& sound, float delay) {
  if (AudioController* a = Audio()) a->PlayFx(sound, delay);
}
void GameAudioCues::PlayDefaultWindowClose() { VARN_AudioExtension::PlayDefaultWindowClose(Audio()); }
void GameAudioCues::SwitchToAdventurePlaylistController() {
  VARN_AudioExtension::SwitchToAdventurePlaylistController(Audio());
}
void GameAudioCues::SwitchToBattleboardPlaylistController() {
  VARN_AudioExtension::SwitchToBattleboardPlaylistController(Audio());
}
void GameAudioCues::PlayThreatThresholdReached() { VARN_AudioExtension::PlayThreatThresholdReached(Audio()); }
void GameAudioCues::PlayBoardElementPoof() { VARN_AudioExtension::PlayBoardElementPoof(Audio()); }
void GameAudioCues::PlayRevealTile() { VARN_AudioExtension::PlayRevealTile(Audio()); }
void GameAudioCues::FadeOutRestsceneAmbient(bool fromRestScene) {
  VARN_AudioExtension::FadeOutRestsceneAmbient(Audio(), fromRestScene);
}
void GameAudioCues::PlayMapMusic(RestAreaTypes restArea, bool fromGameScene, bool fromRestScene) {
  VARN_AudioExtension::PlayMapMusic(Audio(), static_cast<int>(restArea), fromGameScene, fromRestScene);
}
void GameAudioCues::PlayRestsceneAmbient() { VARN_AudioExtension::PlayRestsceneAmbient(Audio()); }
void GameAudioCues::PlayTitlescreenMusic(bool fromGameScene, bool fromRestScene) {
  VARN_AudioExtension::PlayTitlescreenMusic(Audio(), fromGameScene, fromRestScene);
}
void GameAudioCues::PlayTokenClick(int tokenType) { VARN_AudioExtension::PlayTokenClick(Audio(), tokenType); }
void GameAudioCues::PlayTokenFalling(float delay) { VARN_AudioExtension::PlayTokenFalling(Audio(), delay); }
void GameAudioCues::PlayTokenHitGround(float delay) { VARN_AudioExtension::PlayTokenHitGround(Audio(), delay); }
void GameAudioCues::PlayWindHowl() { VARN_AudioExtension::PlayWindHowl(Audio()); }

// The graph actions' overload, with a volume of its own; the two-argument one leaves the volume to
// the controller. Delay comes before volume in both signatures.
void GameAudioCues::PlayFx(const std::string& group, float delay, float volume) {
  // A negative pitch keeps the group's own.
  if (AudioController* a = Audio()) a->PlayFx(group, delay, volume, -1.0f);
}
// The reticle sound is a loop, so it needs the matching stop call.
void GameAudioCues::PlayReticleSound() { VARN_AudioExtension::PlayReticleSound(Audio()); }
void GameAudioCues::StopReticleSound() { VARN_AudioExtension::StopReticleSound(Audio()); }

}  // namespace MOSK::VARN
