/*
 * Checks the audio controller and the cues built on it by comparing the text and order of the
 * calls that reach a recording audio manager, so no sound is needed. The fixture creates a
 * controller over that manager and temporary preferences, then clears the log, leaving just what a
 * test causes. Immediate calls are compared straight after an operation; fades, delayed stops and
 * end-of-frame plays appear only once engine frames are run. Tests that create several controllers
 * destroy each one before the next. The last test builds an engine with no manager to cover the
 * silent case.
 */
#include "game_ui/audio_controller.h"

#include <gtest/gtest.h>

#include "foundation/moskplayerprefs.h"
#include "game_ui/audio_testing.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/player_prefs_testing.h"

namespace MOSK::Common {
namespace {

using MOSK::VARN::VARN_AudioExtension;
using testing::RecordingAudioManager;
using Strings = std::vector<std::string>;

// One simulated frame. Delays and fades advance by this fixed step and not by real time, so the
// timelines below are repeatable.
constexpr float kFrame = 1.0f / 60.0f;

// Members are destroyed in reverse order, so the engine outlives the recording manager and the
// preferences. The controller belongs to a game object, so it is destroyed explicitly while all of
// them still exist.
class AudioControllerTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so no test runs without its temporary preference
  // store.
  void SetUp() override { ASSERT_TRUE(prefs_.ok()); }
  void TearDown() override {
    // Null when a test made no controller or has already destroyed its own; such tests reset the
    // pointer so that the object is not destroyed twice.
    if (controller_) ostrel::Object::DestroyImmediate(controller_->gameObject());
  }
  // Preferences must be stored before this call, because the controller reads them while it is
  // being added. Clearing the log afterwards drops the calls made by that set-up, so expected
  // lists start with the test's own first action.
  AudioController* Make() {
    controller_ = ostrel::GameObject::Create("Audio")->AddComponent<AudioController>();
    audio_.Clear();
    return controller_;
  }
  // Adding 0.5 rounds to the nearest frame. The float step is slightly more than 1/60, so 0.5 s
  // divides to about 29.999998; plain truncation would run 29 frames instead of 30.
  void Run(double seconds) { engine_.TickFrames(static_cast<int>(seconds / kFrame + 0.5), kFrame); }

  ostrel::Engine engine_;
  // The manager the controller finds. It must exist before Make, since the stored switches and
  // levels are applied to it during creation.
  RecordingAudioManager audio_;
  AudioController* controller_ = nullptr;
  ostrel::testing::TemporaryPlayerPrefs prefs_;
};

// Each row stores some preferences, creates a fresh controller and checks the six values it ends
// up with.
TEST_F(AudioControllerTest, InitializeReadsThePreferencesAndTheirDefaults) {
  struct Case {
    const char* label;
    // Runs after the store is emptied and before the controller is created, the only point at
    // which it can affect what is read.
    std::function<void()> store;
    bool music, fx;
    float musicLevel, fxLevel;
    bool voiceover, english;
  };
  // Unstored switches are on and unstored levels are 0.5. The language supplies the default for
  // both narration switches: fr turns them off, while en or nothing leaves them on. A stored
  // switch overrides that default for itself alone, so fr with PREF_VOICEOVER stored as true gives
  // true and false.
  const Case cases[] = {
      {"nothing stored", [] {}, true, true, 0.5f, 0.5f, true, true},
      {"language en", [] { MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "en"); }, true, true, 0.5f, 0.5f, true, true},
      {"language fr", [] { MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "fr"); }, true, true, 0.5f, 0.5f, false,
       false},
      {"fr with narration stored on",
       [] {
         MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "fr");
         MOSKPlayerPrefs::SetBool("PREF_VOICEOVER", true);
       },
       true, true, 0.5f, 0.5f, true, false},
      {"stored switches and levels",
       [] {
         MOSKPlayerPrefs::SetBool("PREF_MUSIC", false);
         MOSKPlayerPrefs::SetBool("PREF_SOUNDFX", false);
         MOSKPlayerPrefs::SetFloat("PREF_MUSIC_LEVEL", 0.8f);
         MOSKPlayerPrefs::SetFloat("PREF_SOUNDFX_LEVEL", 0.2f);
         MOSKPlayerPrefs::SetBool("PREF_ENGLISH_VOICEOVER", false);
       },
       false, false, 0.8f, 0.2f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this a row would inherit the previous one's values; the language fr would still be
    // set when the last row expects narration on.
    ostrel::PlayerPrefs::DeleteAll();
    c.store();
    AudioController* a = Make();
    EXPECT_EQ(a->IsMusicON(), c.music);
    EXPECT_EQ(a->IsFXON(), c.fx);
    EXPECT_FLOAT_EQ(a->MusicVolume(), c.musicLevel);
    EXPECT_FLOAT_EQ(a->SoundFXVolume(), c.fxLevel);
    EXPECT_EQ(a->IsVoiceoverON(), c.voiceover);
    EXPECT_EQ(a->PlayEnglishVoiceoverIfUnavailable(), c.english);
    // Creating the controller also registers it as the widgets' cue service, and destroying it
    // must withdraw that registration, or widgets would keep a dangling pointer.
    EXPECT_EQ(InGameInterface::Audio(), a);
    // Destroyed at once and not at the end of the frame, so the check for null below can follow
    // directly and the next row can create its own singleton.
    ostrel::Object::DestroyImmediate(a->gameObject());
    controller_ = nullptr;
    EXPECT_EQ(InGameInterface::Audio(), nullptr);
  }
}

// Goes through the interface the widgets use. Its effect call takes only a name and a delay, so
// the controller supplies volume 1 and pitch -1, the value meaning the group's own pitch.
TEST_F(AudioControllerTest, TheWidgetsCuesPlayThroughTheController) {
  Make();
  InGameInterface::Audio()->PlayDefaultWindowClose();
  InGameInterface::Audio()->PlayFx("Highlight", 0.25f);
  EXPECT_EQ(audio_.calls, (Strings{"PlaySound UISlideOut volume=1 pitch=-1 delay=0",
                                   "PlaySound Highlight volume=1 pitch=-1 delay=0.25"}));
}

// The lookup functions are pure, so their tables are checked first without a controller; the cues
// that use them are then played.
TEST_F(AudioControllerTest, CueTablesAsData) {
  // Ten types have a sound of their own. Any other value falls back to Button3, including 52, just
  // past a mapped pair, and the negative -1.
  const std::pair<int, const char*> tokens[] = {
      {50, "LeavesMovement"}, {51, "Boulder_02"}, {100, "Wind_Howl_02"}, {101, "Debris_Roll_01"},
      {102, "Campfire01"}, {103, "Disintegration_Stone_01"}, {150, "wood-bucket"},
      {151, "Impact Body Thrown Into Table 02"}, {200, "Liquid Water River Flowing Water 02"}, {201, "Boulder_13"},
      {0, "Button3"}, {1, "Button3"}, {2, "Button3"}, {52, "Button3"}, {-1, "Button3"}};
  for (auto [type, group] : tokens) EXPECT_STREQ(VARN_AudioExtension::TokenClickSound(type), group) << type;

  // The argument must equal exactly one of the six single bits. Combinations are not split up: 3
  // is 1 plus 2 and 48 is 16 plus 32, yet both give null, as do 0 and the next bit, 64.
  const std::pair<int, const char*> abilities[] = {{1, "Pierce02"}, {2, "Smite02"},  {4, "Lethal01"},
                                                   {8, "Sunder02"}, {16, "Stun01"},  {32, "Cleave01"},
                                                   {0, nullptr},    {3, nullptr},    {5, nullptr},
                                                   {48, nullptr},   {63, nullptr},   {64, nullptr}};
  for (auto [flags, group] : abilities) {
    const char* got = VARN_AudioExtension::AbilityClickSound(flags);
    if (group)
      EXPECT_STREQ(got, group) << flags;
    else
      EXPECT_EQ(got, nullptr) << flags;
  }
  // Two keys have their own stinger and everything else shares the third. UI_PHASE_HERO gets the
  // same answer as an unknown key, so its row holds whether it is matched or falls through.
  const std::pair<const char*, const char*> phases[] = {
      {"UI_PHASE_SHADOW", "MOSK_Score_Traveling(Stinger)_v2.0"},
      {"UI_RALLY_PHASE", "MOSK_Score_Vistorb(Stinger)_v2.0"},
      {"UI_PHASE_HERO", "MOSK_Score_PackPurchase(Stinger)_v1.2"},
      {"UI_SOMETHING_ELSE", "MOSK_Score_PackPurchase(Stinger)_v1.2"},
      {"", "MOSK_Score_PackPurchase(Stinger)_v1.2"}};
  for (auto [key, stinger] : phases) EXPECT_STREQ(VARN_AudioExtension::PhaseStinger(key), stinger) << key;

  // The cues play those groups, and nothing for an unmatched ability.
  AudioController* a = Make();
  // Six cues yield seven calls: ability 3 adds none, while the last two cues add four between
  // them. One cue may therefore play several groups, and their order is part of the expectation.
  VARN_AudioExtension::PlayTokenClick(a, 102);
  VARN_AudioExtension::PlayAbilityClick(a, 3);
  VARN_AudioExtension::PlayAbilityClick(a, 16);
  VARN_AudioExtension::PlayTokenFalling(a, 0.15f);
  VARN_AudioExtension::PlayMenuButtonClick(a, false);
  VARN_AudioExtension::PlayDifficultySlide(a, true);
  EXPECT_EQ(audio_.calls, (Strings{"PlaySound Campfire01 volume=1 pitch=-1 delay=0",
                                   "PlaySound Stun01 volume=1 pitch=-1 delay=0",
                                   "PlaySound UISlideIn volume=1 pitch=-1 delay=0.15",
                                   "PlaySound MenuButton volume=1 pitch=-1 delay=0",
                                   "PlaySound UISlideOut volume=1 pitch=-1 delay=0",
                                   "PlaySound SlideAndBang volume=1 pitch=-1 delay=0",
                                   "PlaySound DifficultyHit01 volume=1 pitch=-1 delay=0"}));
  // No cue names a group twice under different constants by accident.
  auto names = VARN_AudioExtension::SoundGroupNames();
  // A set drops duplicates, so equal sizes mean that every listed name is distinct.
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
}

// Covers both halves of a phase stinger: whether the music is lowered for it, and how the level
// moves over the five seconds that follow.
TEST_F(AudioControllerTest, PhaseStingerDuckDecisionAndTimeline) {
  struct Case {
    const char* label;
    bool fxOn;
    float music, fx;
    bool ducks;
    // The music level expected during the hold. Rows that do not duck repeat the user's level
    // here, so the same checks serve both kinds of row.
    float ducked;
  };
  // A duck goes to a fifth of the music level, not of the effects level: 0.5 becomes 0.1 and 1.0
  // becomes 0.2. With music at 1 the decision flips between effects levels 0.39 and 0.41. Effects
  // switched off or at level 0 never duck in these rows.
  const Case cases[] = {{"defaults", true, 0.5f, 0.5f, true, 0.1f},
                        {"effects 0.39 under music 1", true, 1.0f, 0.39f, false, 1.0f},
                        {"effects 0.41 under music 1", true, 1.0f, 0.41f, true, 0.2f},
                        {"effects off", false, 1.0f, 1.0f, false, 1.0f},
                        {"effects at 0", true, 0.0f, 0.0f, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AudioController* a = Make();
    a->SetIsFXON(c.fxOn);
    a->SetMusicVolume(c.music);
    a->SetSoundFXVolume(c.fx);
    EXPECT_EQ(VARN_AudioExtension::ShouldDuckForStinger(c.fxOn, c.fx, c.music), c.ducks);
    // The three setters above also reach the manager, so the log is emptied again before the
    // stinger.
    audio_.Clear();
    VARN_AudioExtension::PlayPhaseStinger(a, "UI_RALLY_PHASE");
    // The stinger is always requested, muted mixer or not.
    EXPECT_EQ(audio_.CallsStartingWith("PlaySound").size(), 1u);
    EXPECT_EQ(audio_.CallsStartingWith("PlaySound")[0],
              "PlaySound MOSK_Score_Vistorb(Stinger)_v2.0 volume=1 pitch=-1 delay=0");
    // The samples fall at 0.5, 1.1, 3.9, 4.5 and 5.1 s: one second down, held until about 4 s, one
    // second up. With the defaults the first sample is halfway between 0.5 and 0.1, about 0.3.
    Run(0.5);
    if (c.ducks) {
      EXPECT_NEAR(a->MusicVolume(), (c.music + c.ducked) / 2, 0.02f);
    }
    Run(0.6);
    EXPECT_NEAR(a->MusicVolume(), c.ducked, 1e-5f);
    Run(2.8);  // 3.9 s in: still held
    EXPECT_NEAR(a->MusicVolume(), c.ducked, 1e-5f);
    Run(0.6);
    if (c.ducks) {
      EXPECT_NEAR(a->MusicVolume(), (c.music + c.ducked) / 2, 0.04f);
    }
    // The final level must match the user's exactly, not just come near it, so that repeated
    // stingers cannot make the music drift.
    Run(0.6);  // about 5 s after the stinger
    EXPECT_FLOAT_EQ(a->MusicVolume(), c.music);
    EXPECT_FALSE(a->IsMusicDucked());
    // Ends the row's routines with the component, so no late duck can write to the next row's
    // volume.
    ostrel::Object::DestroyImmediate(a->gameObject());
    controller_ = nullptr;
  }
}

// With several ducks alive, none may take an already lowered level for the user's own, and only
// the last to finish may raise the music.
TEST_F(AudioControllerTest, OverlappingDucksReturnToTheUsersLevel) {
  AudioController* a = Make();
  a->SetMusicVolume(1.0f);
  a->SetSoundFXVolume(1.0f);
  // Rally, then the hero phase 2 s later (while held), then one during the ramp up.
  VARN_AudioExtension::PlayPhaseStinger(a, "UI_RALLY_PHASE");
  // The second duck starts at 2 s, so its hold lasts until about 6 s and its rise until about 7 s.
  // The first alone would have been back at full level by 5 s.
  Run(2.0);
  VARN_AudioExtension::PlayPhaseStinger(a, "UI_PHASE_HERO");
  Run(3.5);  // 5.5 s, past the first duck's end: the second still holds the music down
  EXPECT_NEAR(a->MusicVolume(), 0.2f, 1e-5f);
  Run(1.0);  // 6.5 s: the second duck is ramping up
  EXPECT_GT(a->MusicVolume(), 0.2f);
  EXPECT_LT(a->MusicVolume(), 1.0f);
  // Starts at 6.5 s, when the music is partway up. If that passing level were recorded as the
  // user's, the music would never return to 1.0. The older rise must also give way, or two
  // routines would write the volume in turn.
  VARN_AudioExtension::PlayPhaseStinger(a, "UI_PHASE_SHADOW");
  Run(6.0);
  EXPECT_FLOAT_EQ(a->MusicVolume(), 1.0f);
  // More idle time shows that no leftover routine changes the level after the last duck has ended.
  Run(3.0);
  EXPECT_FLOAT_EQ(a->MusicVolume(), 1.0f);
  // The user's own change during a duck is where it returns.
  VARN_AudioExtension::PlayPhaseStinger(a, "UI_RALLY_PHASE");
  Run(2.0);
  // Set during the hold. It replaces the level the duck returns to, so the rise ends at 0.6 and
  // not at the 1.0 in force when the duck began.
  a->SetMusicVolume(0.6f);
  Run(4.0);
  EXPECT_FLOAT_EQ(a->MusicVolume(), 0.6f);
}

// Pins the exact order of playlist calls for each change of place. The steps share one controller,
// so each builds on the playlists and pending routines the previous one left.
TEST_F(AudioControllerTest, PlaceTransitionCallSequences) {
  AudioController* a = Make();
  VARN_AudioExtension::SwitchToAdventurePlaylistController(a);
  // Recorded before any frame runs. The ambience is started muted so that it cannot be heard
  // before its pause, which comes later from a routine.
  EXPECT_EQ(audio_.calls, (Strings{"FadePlaylistToVolume PlaylistControllerRestsceneAmbient 0 1",
                                   "FadePlaylistToVolume PlaylistController 0 1",
                                   "StartPlaylist PlaylistControllerGame AdventureMusic",
                                   "FadePlaylistToVolume PlaylistControllerGame 1 1",
                                   "StartPlaylist PlaylistControllerAmbient AmbientTracks",
                                   "MuteController PlaylistControllerAmbient"}));
  audio_.Clear();
  // Just past the 1 s fades, when the stops of the two faded-out controllers fall due.
  Run(1.1);
  // Loaded silently and paused, then faded in so that the adventure has its
  // ambience; the stale stops of the fade-outs stop the other two controllers.
  EXPECT_EQ(audio_.calls, (Strings{"PausePlaylist PlaylistControllerAmbient",
                                   "UnmuteController PlaylistControllerAmbient",
                                   "RestartPlaylist PlaylistControllerAmbient",
                                   "FadePlaylistToVolume PlaylistControllerAmbient 1 1",
                                   "StopPlaylist PlaylistControllerRestsceneAmbient",
                                   "StopPlaylist PlaylistController"}));

  audio_.Clear();
  VARN_AudioExtension::SwitchToBattleboardPlaylistController(a);
  // Only the game controller's playlist is compared; it is the third call, as in the adventure
  // switch above.
  EXPECT_EQ(audio_.calls[2], "StartPlaylist PlaylistControllerGame BattleboardMusic");

  struct MapCase {
    int restArea;
    const char* ambience;
  };
  // The first argument picks the ambience: 1 gives CaveAmbient and 0 gives ForestAmbient. The rest
  // of the sequence is the same for both.
  for (MapCase c : {MapCase{1, "CaveAmbient"}, MapCase{0, "ForestAmbient"}}) {
    // Lets the pauses, fade-ins and stops of the previous switch finish before the log is cleared;
    // otherwise they could turn up in a later list.
    Run(2.0);
    audio_.Clear();
    VARN_AudioExtension::PlayMapMusic(a, c.restArea, true, false);
    EXPECT_EQ(audio_.calls, (Strings{"FadePlaylistToVolume PlaylistControllerGame 0 1",
                                     "FadePlaylistToVolume PlaylistControllerAmbient 0 1",
                                     "ChangePlaylist PlaylistController RestsceneMusic",
                                     "TriggerRandomPlaylistClip PlaylistController",
                                     "FadePlaylistToVolume PlaylistController 1 1.5",
                                     std::string("StartPlaylist PlaylistControllerRestsceneAmbient ") + c.ambience,
                                     "MuteController PlaylistControllerRestsceneAmbient"}));
  }
  Run(2.0);
  audio_.Clear();
  // Three cues with no frame between them, so the list holds their immediate calls alone. The
  // ambience names no playlist and is restarted, the cutscene names its clip and triggers it, and
  // the title music starts its playlist and fades in over the given 4 s.
  VARN_AudioExtension::PlayRestsceneAmbient(a);
  VARN_AudioExtension::PlayCutsceneMusic(a, "Cutscene_Intro", false);
  VARN_AudioExtension::FadeInTitlescreenMusic(a, 4.0f);
  EXPECT_EQ(audio_.calls, (Strings{"RestartPlaylist PlaylistControllerRestsceneAmbient",
                                   "FadePlaylistToVolume PlaylistControllerRestsceneAmbient 1 1",
                                   "ChangePlaylist PlaylistController CutsceneMusic",
                                   "TriggerPlaylistClip PlaylistController Cutscene_Intro",
                                   "FadePlaylistToVolume PlaylistController 1 1.5",
                                   "StartPlaylist PlaylistController TitlescreenMusic",
                                   "FadePlaylistToVolume PlaylistController 1 4"}));
  audio_.Clear();
  // Unlike the fade-in above, this cue fades out the rest scene's ambience, changes the playlist
  // and picks a random clip.
  VARN_AudioExtension::PlayTitlescreenMusic(a, false, true);
  EXPECT_EQ(audio_.calls, (Strings{"FadePlaylistToVolume PlaylistControllerRestsceneAmbient 0 1",
                                   "ChangePlaylist PlaylistController TitlescreenMusic",
                                   "TriggerRandomPlaylistClip PlaylistController",
                                   "FadePlaylistToVolume PlaylistController 1 1.5"}));
}

// A fade-out schedules a stop that remembers a generation number for its controller. Starting or
// fading that controller again makes the number stale, so the old stop does nothing when its time
// comes.
TEST_F(AudioControllerTest, AStartCancelsTheStaleStopOfAFadeOut) {
  AudioController* a = Make();
  a->FadeOutPlaylist("PlaylistControllerGame", 1.0f);
  Run(0.5);
  // Comes at 0.5 s, before the stop due at 1 s, which would otherwise silence the newly started
  // music. The fade-out of the other controller keeps its stop, because generations are counted
  // per controller.
  a->FadeInPlaylist("PlaylistControllerGame", "AdventureMusic", 1.0f);
  a->FadeOutPlaylist("PlaylistControllerAmbient", 1.0f);
  Run(2.0);
  EXPECT_EQ(audio_.CallsStartingWith("StopPlaylist"), (Strings{"StopPlaylist PlaylistControllerAmbient"}));
  // A second fade-out's stop is the one that stands.
  audio_.Clear();
  a->FadeOutPlaylist("PlaylistController", 1.0f);
  Run(0.5);
  a->FadeOutPlaylist("PlaylistController", 2.0f);
  // Now 1.5 s in: the first stop, due at 1 s, must have lapsed, while the second was set at 0.5 s
  // for 2 s and is due at 2.5 s. The run below reaches 2.6 s.
  Run(1.0);
  EXPECT_TRUE(audio_.CallsStartingWith("StopPlaylist").empty());
  Run(1.1);
  EXPECT_EQ(audio_.CallsStartingWith("StopPlaylist"), (Strings{"StopPlaylist PlaylistController"}));
}

// A paused start mutes, pauses and then unmutes while music is on. With music off the unmute must
// be left out, or this controller alone would escape the switch.
TEST_F(AudioControllerTest, StartingPausedWhileMusicIsOffStaysMuted) {
  AudioController* a = Make();
  a->SetIsMusicON(false);
  audio_.Clear();
  a->StartPlaylistController("PlaylistControllerRestsceneAmbient", "ForestAmbient", true);
  Run(0.6);
  EXPECT_EQ(audio_.calls, (Strings{"StartPlaylist PlaylistControllerRestsceneAmbient ForestAmbient",
                                   "MuteController PlaylistControllerRestsceneAmbient",
                                   "PausePlaylist PlaylistControllerRestsceneAmbient"}));
  audio_.Clear();
  // Without the pause flag nothing is muted or paused, even after the routine has had time to run.
  a->StartPlaylistController("PlaylistControllerAmbient", "AmbientTracks", false);
  Run(0.6);
  EXPECT_EQ(audio_.calls, (Strings{"StartPlaylist PlaylistControllerAmbient AmbientTracks"}));
}

TEST_F(AudioControllerTest, MusicOperationsOnThePrimaryAndMainControllers) {
  AudioController* a = Make();
  // Set to a controller other than the default one, so the list shows which operations follow the
  // primary controller, here StartMusic and StopMusic, and that SwitchMusic stays with
  // PlaylistController.
  audio_.primary = "PlaylistControllerGame";
  a->StartMusic("AdventureMusic");
  // No name is given, so the current playlist is restarted and not replaced.
  a->StartMusic();
  a->StopMusic();
  a->StopMusicAfterTrack();
  a->RestartMusic("PlaylistControllerAmbient");
  a->SwitchMusic("CutsceneMusic", "Ending", 2.0f, 0.7f);
  a->StopPlaylistController("PlaylistController");
  EXPECT_EQ(audio_.calls, (Strings{"StartPlaylist PlaylistControllerGame AdventureMusic",
                                   "RestartPlaylist PlaylistControllerGame",
                                   "StopPlaylist PlaylistControllerGame", "StopAllPlaylistsAfterTrack",
                                   "RestartPlaylist PlaylistControllerAmbient",
                                   "ChangePlaylist PlaylistController CutsceneMusic",
                                   "TriggerPlaylistClip PlaylistController Ending",
                                   "FadePlaylistToVolume PlaylistController 0.7 2",
                                   "StopPlaylist PlaylistController"}));
}

TEST_F(AudioControllerTest, EffectsWithDelaysFadesAndRunTimeClips) {
  AudioController* a = Make();
  ostrel::GameObject* groupObject = ostrel::GameObject::Create("Reveal01");
  // An object stands for the group bearing its name, here Reveal01. The pitch is not negative, so
  // it is passed on as an override.
  a->PlayFx(groupObject, 0.5f, 0.8f, 1.2f);
  // A null object plays nothing and does not fail, which is why the list holds a single call. The
  // cast selects the object overload.
  a->PlayFx(static_cast<const ostrel::Object*>(nullptr), 0.0f, 1.0f, -1.0f);
  EXPECT_EQ(audio_.calls, (Strings{"PlaySound Reveal01 volume=0.8 pitch=1.2 delay=0.5"}));

  audio_.Clear();
  // A zero delay stops the group within the call. The 0.5 s one waits in a routine and appears
  // only after the frames below.
  a->StopFx("ReticleLoop", 0.0f);
  a->StopFx("FireLoop01", 0.5f);
  EXPECT_EQ(audio_.calls, (Strings{"StopAllOfSound ReticleLoop"}));
  Run(0.6);
  EXPECT_EQ(audio_.calls.back(), "StopAllOfSound FireLoop01");

  // Fading out a group that is not playing does nothing; a playing one is
  // faded, stopped and given back its volume.
  audio_.Clear();
  VARN_AudioExtension::FadeOutFireLoop(a);
  EXPECT_TRUE(audio_.calls.empty());
  audio_.groupPlaying["FireLoop01"] = true;
  audio_.groupVolume["FireLoop01"] = 0.9f;
  VARN_AudioExtension::FadeOutFireLoop(a);
  // Longer than the 0.25 s fade. The stop must come before the volume is given back, or the loop
  // would be heard again at 0.9 for a moment.
  Run(0.4);
  EXPECT_EQ(audio_.calls, (Strings{"FadeSoundGroupToVolume FireLoop01 0 0.25", "StopAllOfSound FireLoop01",
                                   "SetSoundGroupVolume FireLoop01 0.9"}));

  // A narration clip: added at once, played at the end of the frame.
  audio_.Clear();
  auto clip = ostrel::audio::AudioClip::Create("intro_en", 1, 48000, std::vector<float>(480, 0.0f));
  // Notes how many calls had been logged by the time of LateUpdate, which separates work done
  // during the frame from work done at its end.
  struct Probe : ostrel::Behaviour {
    RecordingAudioManager* audio = nullptr;
    size_t seenInLateUpdate = 0;
    void LateUpdate() override { seenInLateUpdate = audio->calls.size(); }
  };
  auto* probe = ostrel::GameObject::Create("probe")->AddComponent<Probe>();
  probe->audio = &audio_;
  a->CreateAndPlayFx("Narration", clip, 0.0f, 1.0f, -1.0f);
  EXPECT_EQ(audio_.calls, (Strings{"AddSoundGroupVariation Narration intro_en intro_en 1 -1"}));
  // One frame is enough: the probe sees just the added variation, and the play follows after
  // LateUpdate in the same tick.
  engine_.Tick(kFrame);
  EXPECT_EQ(probe->seenInLateUpdate, 1u);  // not yet during the frame
  EXPECT_EQ(audio_.calls.back(), "PlaySound Narration volume=1 pitch=-1 delay=0 variation=intro_en");
}

// Uses no fixture, since the fixture's recording manager would be found. The switches read as off
// and the levels as 0, whatever the preference defaults are.
TEST(AudioControllerWithoutManagerTest, EverythingIsSilentAndNeutral) {
  ostrel::Engine engine;
  auto* a = ostrel::GameObject::Create("Audio")->AddComponent<AudioController>();
  EXPECT_FALSE(a->IsMusicON());
  EXPECT_FLOAT_EQ(a->MusicVolume(), 0.0f);
  VARN_AudioExtension::PlayPhaseStinger(a, "UI_PHASE_HERO");
  VARN_AudioExtension::SwitchToAdventurePlaylistController(a);
  a->FadeOutFx("FireLoop01", 1.0f);
  // Two seconds, longer than the 1 s effect fade, so that any routine started above also runs
  // without a manager.
  engine.TickFrames(120, kFrame);
  // The cues accept a null controller too, so callers need not check for one.
  VARN_AudioExtension::PlayDefaultClickSound(nullptr);
  ostrel::Object::DestroyImmediate(a->gameObject());
}

}  // namespace
}  // namespace MOSK::Common
