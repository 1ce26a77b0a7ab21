#pragma once
// The sound cues the scenario, the board and the graph actions ask for by
// name, played through the audio controller. Without a controller each cue
// is skipped (the controller logs its own absence once).

#include <string>

#include "actions/services.h"
#include "map/services.h"
#include "scenario/services.h"

namespace MOSK::VARN {

}  // namespace MOSK::VARN
namespace MOSK::Common {
class AudioController;
}
namespace MOSK::VARN {

class GameAudioCues : public IScenarioAudio, public IBoardCues, public Actions::IActionAudio {
 public:
  // The one set of cues, registered with the scenario, the map and the actions.
  static void Install();
  static void Uninstall();
  static GameAudioCues& Instance();

  // Scenario and board (IScenarioAudio, IBoardCues).
  void PlayFx(const std::string& sound, float delay) override;
  void PlayDefaultWindowClose() override;
  void SwitchToAdventurePlaylistController() override;
  void SwitchToBattleboardPlaylistController() override;
  void PlayThreatThresholdReached() override;
  void PlayBoardElementPoof() override;
  void PlayRevealTile() override;
  void FadeOutRestsceneAmbient(bool fromRestScene) override;
  void PlayMapMusic(RestAreaTypes restArea, bool fromGameScene, bool fromRestScene) override;
  void PlayRestsceneAmbient() override;
  void PlayTitlescreenMusic(bool fromGameScene, bool fromRestScene) override;
  void PlayTokenClick(int tokenType) override;
  void PlayTokenFalling(float delay) override;
  void PlayTokenHitGround(float delay) override;
  void PlayWindHowl() override;

  // Graph actions (IActionAudio).
  void PlayFx(const std::string& group, float delay, float volume) override;
  void PlayReticleSound() override;
  void StopReticleSound() override;

 private:
  static Common::AudioController* Audio();
};

}  // namespace MOSK::VARN
