/*
 * Installs the cues over a recording audio manager, plays some through the action and scenario
 * services, and compares the recorded calls before and after Uninstall.
 */
#include "game_ui/game_audio_cues.h"

#include <gtest/gtest.h>

#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/player_prefs_testing.h"

namespace MOSK::VARN {
namespace {

using Strings = std::vector<std::string>;

TEST(GameAudioCuesTest, TheCuesOfTheActionsTheScenarioAndTheBoardPlayThroughTheController) {
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  // Set up before the controller is created, so the recorder is already there for whatever the
  // controller plays.
  Common::testing::RecordingAudioManager audio;
  auto* controller = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>();
  GameAudioCues::Install();
  ASSERT_EQ(Actions::ActionServices::AudioIfAny(), &GameAudioCues::Instance());
  ASSERT_EQ(ScenarioServices::Audio(), &GameAudioCues::Instance());
  // Drops whatever creation and Install recorded; the lists below then hold just the cues under
  // test.
  audio.Clear();

  Actions::ActionServices::Audio()->PlayReticleSound();
  Actions::ActionServices::Audio()->StopReticleSound();
  Actions::ActionServices::Audio()->PlayFx("Highlight", 0.5f, 0.25f);
  ScenarioServices::Audio()->PlayRevealTile();
  // Cues without their own settings arrive with volume 1, pitch -1 and delay 0. Highlight shows
  // that 0.5 lands in the delay and 0.25 in the volume, not swapped.
  EXPECT_EQ(audio.CallsStartingWith("PlaySound"),
            (Strings{"PlaySound ReticleLoop volume=1 pitch=-1 delay=0", "PlaySound Highlight volume=0.25 pitch=-1 delay=0.5",
                     "PlaySound " + std::string(VARN_AudioExtension::AUDIO_REVEAL_TILE) + " volume=1 pitch=-1 delay=0"}));
  EXPECT_EQ(audio.CallsStartingWith("StopAllOfSound"), (Strings{"StopAllOfSound ReticleLoop"}));

  // Gone: the widgets' cues are the controller's again.
  GameAudioCues::Uninstall();
  EXPECT_EQ(Actions::ActionServices::AudioIfAny(), nullptr);
  EXPECT_EQ(ScenarioServices::Audio(), nullptr);
  EXPECT_EQ(Common::InGameInterface::Audio(), controller);
  // Destroyed by hand while the recorder and the engine, both locals, are still alive.
  ostrel::Object::DestroyImmediate(controller->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN
