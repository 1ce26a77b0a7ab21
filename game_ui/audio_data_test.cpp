// The shipped audio configuration and clips under data/audio/: everything the
// cues name is there, loads without an error, and every cue is heard.
#include <gtest/gtest.h>
#include "varn/source_root.h"

#include <algorithm>
#include <set>

#include "game_ui/audio_controller.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/resources.h"

namespace MOSK::VARN {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;

// Points the engine at the repository's own data directory, so these tests fail when a shipped
// asset and the code no longer agree.
class AudioDataTest : public ::testing::Test {
 protected:
  // The data path and the clip loader must be in place before anything is loaded: resource names
  // are resolved under that path, and audio clips need the registered loader.
  void SetUp() override {
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
    ostrel::audio::RegisterAudioResourceLoader();
    ostrel::PlayerPrefs::SetFile("");
  }
  // The path is static state that outlives the fixture, so it is not left on the shipped data.
  void TearDown() override { ostrel::Application::SetDataPath(""); }
};

// Parses the configuration without playing it and compares its names with the lists the cues
// publish. The check runs one way: every name in use must be configured, while extra entries in
// the configuration are accepted.
TEST_F(AudioDataTest, TheConfigurationHasEveryNameTheCuesUse) {
  // Opened before the load, so messages from both loading and parsing are counted.
  LogCapture log;
  auto json = ostrel::Resources::Load<ostrel::JsonAsset>("audio/audio_config");
  // Fatal because the pointer is dereferenced in the next statement.
  ASSERT_NE(json, nullptr);
  auto config = ostrel::audio::ParseAudioConfiguration(json->json(), "audio_config",
                                                       ostrel::audio::ResourceClipResolver());
  EXPECT_EQ(log.Count(LogType::Error), 0u);
  EXPECT_EQ(log.Count(LogType::Warning), 0u);

  std::set<std::string> controllers, playlists, groups;
  for (const auto& c : config.controllers) controllers.insert(c.name);
  for (const auto& p : config.playlists) {
    playlists.insert(p.name);
    EXPECT_FALSE(p.songs.empty()) << p.name;
    // Songs must last more than 2 s, while an effect's first clip must stay under 3 s. This
    // catches a short effect configured as music, or a long track as an effect.
    for (const auto& s : p.songs) EXPECT_GT(s.clip->length(), 2.0) << s.name;
  }
  for (const auto& g : config.groups) {
    groups.insert(g.name);
    // An equality, so it fails both ways: when one of these two groups does not loop and when any
    // other group does. A looping one-shot would sound until something stopped it.
    EXPECT_EQ(g.loop, g.name == "ReticleLoop" || g.name == "FireLoop01") << g.name;
    // Narration may be empty in the configuration, because its clips are added while the game
    // runs.
    if (g.name != "Narration") {
      // Fatal, since the next line reads the first variation.
      ASSERT_FALSE(g.variations.empty()) << g.name;
      EXPECT_LT(g.variations[0].clip->length(), 3.0) << g.name;
    }
  }
  // Lookups go through sets, where count is 0 or 1; the failing name is printed with the failure.
  for (const auto& n : VARN_AudioExtension::ControllerNames()) EXPECT_TRUE(controllers.count(n)) << n;
  for (const auto& n : VARN_AudioExtension::PlaylistNames()) EXPECT_TRUE(playlists.count(n)) << n;
  for (const auto& n : VARN_AudioExtension::SoundGroupNames()) EXPECT_TRUE(groups.count(n)) << n;
  // Operations that follow the primary controller and those that always use PlaylistController act
  // on the same one only while this holds.
  EXPECT_EQ(config.primaryController, "PlaylistController");
  // A fade-in time of -1 stands for this value, so at zero such music would start without a fade.
  EXPECT_GT(config.crossFadeTime, 0.0f);
  // The cutscene music names its clips by asset name.
  EXPECT_TRUE(std::any_of(config.playlists.begin(), config.playlists.end(), [](const auto& p) {
    // The clip must be the playlist's first song, not just one of its songs.
    return p.name == "CutsceneMusic" && p.songs[0].name == "cutscene_intro";
  }));
}

// Plays the cues through the real audio system with headless output and measures the mixed
// samples, so it covers the whole way from a cue's name to audible sound.
TEST_F(AudioDataTest, EveryCueIsHeard) {
  ostrel::Engine engine;
  ostrel::audio::AudioSystem audio;
  // Must succeed before the controller is created and before any cue runs; otherwise every row
  // would fail for the same reason.
  ASSERT_TRUE(audio.manager().LoadConfiguration("audio/audio_config"));
  float peak = 0.0f;
  // The tap sees the interleaved stereo output, two samples per frame, so 100 frames mean 200
  // values. It keeps the largest magnitude since peak was last reset; negative samples count as
  // much as positive ones.
  audio.headlessOutput()->SetTap([&](const float* s, int frames) {
    for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(s[i]));
  });
  // Opened after the configuration is loaded, so it collects what the controller and the cues
  // report.
  LogCapture log;
  auto* a = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>();
  using Cue = std::function<void(Common::AudioController*)>;
  using E = VARN_AudioExtension;
  // Order matters: all rows share one controller, and music or loops begun by one row carry on
  // into the next. The fire loop is started before the row that fades it out, and the reticle
  // sound before the row that stops it.
  const std::pair<const char*, Cue> cues[] = {
      {"FadeInTitlescreenMusic", [](auto* c) { E::FadeInTitlescreenMusic(c, 4.0f); }},
      {"PlayTitlescreenMusic", [](auto* c) { E::PlayTitlescreenMusic(c, true, true); }},
      {"PlayNewGameMusic", [](auto* c) { E::PlayNewGameMusic(c); }},
      {"PlayMapMusic dungeon", [](auto* c) { E::PlayMapMusic(c, 1, false, false); }},
      {"PlayRestsceneAmbient", [](auto* c) { E::PlayRestsceneAmbient(c); }},
      {"PlayCutsceneMusic", [](auto* c) { E::PlayCutsceneMusic(c, "cutscene_ending", false); }},
      {"SwitchToAdventurePlaylistController", [](auto* c) { E::SwitchToAdventurePlaylistController(c); }},
      {"SwitchToBattleboardPlaylistController", [](auto* c) { E::SwitchToBattleboardPlaylistController(c); }},
      {"PlayPhaseStinger", [](auto* c) { E::PlayPhaseStinger(c, "UI_PHASE_SHADOW"); }},
      {"PlayEndingMusicStinger", [](auto* c) { E::PlayEndingMusicStinger(c, false); }},
      {"PlayThreatThresholdReached", [](auto* c) { E::PlayThreatThresholdReached(c); }},
      {"PlayDefaultButtonSound", [](auto* c) { E::PlayDefaultButtonSound(c, true); }},
      {"PlayDefaultButtonSound back", [](auto* c) { E::PlayDefaultButtonSound(c, false); }},
      {"PlayDefaultClickSound", [](auto* c) { E::PlayDefaultClickSound(c); }},
      {"PlaySoftClickSound", [](auto* c) { E::PlaySoftClickSound(c); }},
      {"PlayMenuSelectSound", [](auto* c) { E::PlayMenuSelectSound(c); }},
      {"PlayMenuButtonClick", [](auto* c) { E::PlayMenuButtonClick(c, true); }},
      {"PlayDefaultWindowOpen", [](auto* c) { E::PlayDefaultWindowOpen(c); }},
      {"PlayDefaultWindowClose", [](auto* c) { E::PlayDefaultWindowClose(c); }},
      {"PlayOpenDrawerSound", [](auto* c) { E::PlayOpenDrawerSound(c); }},
      {"PlayCloseDrawerSound", [](auto* c) { E::PlayCloseDrawerSound(c); }},
      {"PlayInputEnteredSound", [](auto* c) { E::PlayInputEnteredSound(c, true); }},
      {"PlayInputEnteredSound typed", [](auto* c) { E::PlayInputEnteredSound(c, false); }},
      {"PlayCheckBoxSound", [](auto* c) { E::PlayCheckBoxSound(c); }},
      {"PlayToggleProduct", [](auto* c) { E::PlayToggleProduct(c); }},
      {"PlaySelectProduct", [](auto* c) { E::PlaySelectProduct(c); }},
      {"PlayTextAppear", [](auto* c) { E::PlayTextAppear(c); }},
      {"PlayHighlightSound", [](auto* c) { E::PlayHighlightSound(c); }},
      {"PlayCurtainAnimation", [](auto* c) { E::PlayCurtainAnimation(c); }},
      {"PlayDifficultySlide", [](auto* c) { E::PlayDifficultySlide(c, true); }},
      {"PlayDifficultySlide hide", [](auto* c) { E::PlayDifficultySlide(c, false); }},
      {"PlayDifficultyNormalSelect", [](auto* c) { E::PlayDifficultyNormalSelect(c); }},
      {"PlayDifficultyHardSelect", [](auto* c) { E::PlayDifficultyHardSelect(c); }},
      {"PlayDifficultyAdventureSelect", [](auto* c) { E::PlayDifficultyAdventureSelect(c); }},
      {"PlayFireLoop", [](auto* c) { E::PlayFireLoop(c); }},
      {"FadeOutFireLoop", [](auto* c) { E::FadeOutFireLoop(c); }},
      {"PlayItemEquipUnequip", [](auto* c) { E::PlayItemEquipUnequip(c, true); }},
      {"PlayItemEquipUnequip off", [](auto* c) { E::PlayItemEquipUnequip(c, false); }},
      {"PlayMapZoomIn", [](auto* c) { E::PlayMapZoomIn(c); }},
      {"PlayDropShortSound", [](auto* c) { E::PlayDropShortSound(c); }},
      {"PlayRevealTile", [](auto* c) { E::PlayRevealTile(c); }},
      {"PlayShowTile", [](auto* c) { E::PlayShowTile(c); }},
      {"PlayWindHowl", [](auto* c) { E::PlayWindHowl(c); }},
      {"PlayTokenFalling", [](auto* c) { E::PlayTokenFalling(c, 0.15f); }},
      {"PlayTokenHitGround", [](auto* c) { E::PlayTokenHitGround(c, 0.5f); }},
      {"PlayBoardElementPoof", [](auto* c) { E::PlayBoardElementPoof(c); }},
      {"PlayReticleSound", [](auto* c) { E::PlayReticleSound(c); }},
      {"StopReticleSound", [](auto* c) { E::StopReticleSound(c); }},
      {"PlayProvokeButton", [](auto* c) { E::PlayProvokeButton(c); }},
      {"PlayOpenAttackWindow", [](auto* c) { E::PlayOpenAttackWindow(c); }},
      {"PlayAttackHitSound", [](auto* c) { E::PlayAttackHitSound(c); }},
      {"PlayAttackMissSound", [](auto* c) { E::PlayAttackMissSound(c); }},
      {"PlayThreatIncrease", [](auto* c) { E::PlayThreatIncrease(c); }},
      {"PlayGainLore", [](auto* c) { E::PlayGainLore(c); }},
      {"PlayNewRoundSound", [](auto* c) { E::PlayNewRoundSound(c); }},
      {"PlayWoundHero", [](auto* c) { E::PlayWoundHero(c); }},
      {"PlayDefeatHero", [](auto* c) { E::PlayDefeatHero(c); }},
      {"PlayWithdrawHero", [](auto* c) { E::PlayWithdrawHero(c); }},
  };
  for (const auto& [name, cue] : cues) {
    SCOPED_TRACE(name);
    // Reset before the cue, so a loud earlier row cannot satisfy this one by its old maximum.
    peak = 0.0f;
    cue(a);
    ASSERT_TRUE(ostrel::audio::testing::WaitForClips(audio.manager()));  // clips decode on first play
    // Half a second of output at 60 frames a second, enough to get past delays such as the 0.15 s
    // of the falling token.
    engine.TickFrames(30, 1.0f / 60);
    // The level is that of the whole mix, so music still playing from earlier rows counts as well.
    EXPECT_GT(peak, 0.01f);
  }
  // The ten types with a sound of their own, plus 7, which has none and takes the fallback
  // Button3.
  for (int type : {50, 51, 100, 101, 102, 103, 150, 151, 200, 201, 7}) {
    peak = 0.0f;
    E::PlayTokenClick(a, type);
    ASSERT_TRUE(ostrel::audio::testing::WaitForClips(audio.manager()));
    // A third of a second is enough here, as token clicks play without a delay.
    engine.TickFrames(20, 1.0f / 60);
    EXPECT_GT(peak, 0.01f) << type;
  }
  // Only single bits are listed, because a combination such as 3 deliberately plays nothing.
  for (int ability : {1, 2, 4, 8, 16, 32}) {
    peak = 0.0f;
    E::PlayAbilityClick(a, ability);
    ASSERT_TRUE(ostrel::audio::testing::WaitForClips(audio.manager()));
    engine.TickFrames(20, 1.0f / 60);
    EXPECT_GT(peak, 0.01f) << ability;
  }
  // Narration: a clip added at run time.
  auto narration = ostrel::Resources::Load<ostrel::audio::AudioClip>("audio/fx/gainlore05");
  // Fatal, so a missing clip is reported here and not as narration that fails to play.
  ASSERT_NE(narration, nullptr);
  a->CreateAndPlayFx("Narration", narration, 0.0f, 1.0f, -1.0f);
  // The clip is played at the end of the frame in which it was added, so asking before a tick
  // would be too early. The second frame leaves a margin.
  engine.TickFrames(2, 1.0f / 60);
  EXPECT_TRUE(audio.manager().IsSoundGroupPlaying("Narration"));
  EXPECT_EQ(log.Count(LogType::Warning), 0u);
  EXPECT_EQ(log.Count(LogType::Error), 0u);
  // Stricter than the two counts above: an entry of any type fails the test, and its text is
  // shown.
  for (const auto& e : log.entries()) ADD_FAILURE() << e.message;
  // Destroyed while the audio system and the engine, both locals of this test, still exist.
  ostrel::Object::DestroyImmediate(a->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN
