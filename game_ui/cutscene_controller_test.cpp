/*
 * Checks the cutscene controller at two levels: the static narration rules against tables of
 * cases, and the built screen by running its coroutines frame by frame on a real engine. The
 * Screen fixture owns the engine, temporary preferences and both root objects, and its Run helper
 * ticks until a coroutine ends or the frames run out. String tables are global, so tests that load
 * them reset them at the end.
 */
#include "game_ui/cutscene_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/models.h"
#include "content/ui_localization_packet.h"
#include "foundation/moskplayerprefs.h"
#include "game_ui/sliding_element.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/services.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {
namespace {

using Clip = CutsceneController::NarrationClipRef;

TEST(CutsceneControllerTest, NarrationLoadsTheLanguagesClipAndTheEnglishFallback) {
  CampaignModel campaign;
  // The mixed case is deliberate: the expected clips say "demo", which pins the lower-casing of
  // the bundle code.
  campaign.AssetBundleCode = "Demo";
  struct Case {
    const char* name;
    bool voiceover;
    const CampaignModel* campaign;
    std::string clip, language;
    bool fallback;
    std::vector<Clip> loads;
  };
  // The order of the clips matters in the comparison: the player's language comes before the
  // English fallback. English with the fallback on expects one clip, not two.
  const std::vector<Case> cases = {
      {"English", true, &campaign, "intro", "en", true, {{"demo", "en", "intro"}}},
      {"French with the fallback", true, &campaign, "intro", "fr", true, {{"demo", "fr", "intro"}, {"demo", "en", "intro"}}},
      {"French alone", true, &campaign, "intro", "fr", false, {{"demo", "fr", "intro"}}},
      {"voice-over off", false, &campaign, "intro", "en", true, {}},
      {"no campaign", true, nullptr, "intro", "en", true, {}},
      {"no clip name", true, &campaign, "", "fr", true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CutsceneController::NarrationLoads(c.voiceover, c.campaign, c.clip, c.language, c.fallback), c.loads)
        << c.name;
}

TEST(CutsceneControllerTest, OnlyALanguageOfTheStringTablesNamesANarrationBundle) {
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::LogCapture log;
  ostrel::ui::Localization::LoadCSV("KEY,English,French\nUI_EMBARK,Embark,Embarquer\n");
  struct Case {
    std::optional<std::string> stored;
    std::string language;
    bool warned;
  };
  // The unset case must come first, since a stored value stays in the preferences for the cases
  // after it. The last one shows that a path cannot pass as a language.
  for (const Case& c : {Case{std::nullopt, "en", false}, Case{"fr", "fr", false}, Case{"de", "en", true},
                        Case{"../../cache", "en", true}}) {
    if (c.stored) Common::MOSKPlayerPrefs::SetString(CutsceneController::kPrefLanguage, *c.stored);
    // The capture keeps counting across cases, so each case compares with its own starting count.
    const size_t before = log.Count(ostrel::LogType::Warning);
    EXPECT_EQ(CutsceneController::NarrationLanguage(), c.language) << c.stored.value_or("unset");
    EXPECT_EQ(log.Count(ostrel::LogType::Warning) > before, c.warned) << c.stored.value_or("unset");
  }
  ostrel::ui::Localization::Reset();
}

struct Screen {
  Screen() {
    host = ostrel::GameObject::Create("UI Root");
    panel = ostrel::GameObject::Create("PanelCutscene");
    controller = BuildCutsceneScreen(host, panel);
    // One frame lets the new components start before a test uses them.
    engine.Tick(0.02f);
  }
  // The destructor body runs before the members are destroyed, so both object trees go while the
  // engine still exists.
  ~Screen() {
    ostrel::Object::DestroyImmediate(host);
    ostrel::Object::DestroyImmediate(panel);
  }
  // Runs the routine on the controller for at most `frames` frames; whether it ended.
  bool Run(ostrel::Coroutine c, int frames) {
    // Tests for the end before each tick, so a finished coroutine costs no frames and the limit is
    // exact: 10 frames are at most 0.5 seconds.
    for (int i = 0; i < frames && !c.isDone(); ++i) engine.Tick(0.05f);
    return c.isDone();
  }
  std::string Caption() const {
    return controller->ContinueButtonText->GetComponent<ostrel::ui::UILabel>()->text();
  }

  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::GameObject* host = nullptr;
  ostrel::GameObject* panel = nullptr;
  CutsceneController* controller = nullptr;
};

TEST(CutsceneControllerTest, APlayedCutsceneWaitsForContinueAndTheCaptionNamesTheWay) {
  Screen s;
  EXPECT_EQ(FrontEndServices::CutsceneController(), s.controller);
  Common::CutsceneModel model;
  model.TextKey = "CUTSCENE_DEMO_INTRO";
  // Both rounds use the same controller, so the second also proves that loading hides what the
  // first play left visible.
  for (const bool isNew : {true, false}) {
    SCOPED_TRACE(isNew);
    s.controller->SetActive(true);
    ASSERT_TRUE(s.Run(s.controller->StartCoroutine(s.controller->CoroutineLoadCutscene(&model, "CAMPAIGN_DEMO", isNew)), 10));
    EXPECT_TRUE(s.controller->IsLoaded());
    // No string table is loaded here, so each label shows its key and the test can read which key
    // was chosen.
    EXPECT_EQ(s.Caption(), isNew ? "UI_EMBARK" : "UI_ENDING");
    EXPECT_EQ(s.controller->CutsceneTitle->GetComponent<ostrel::ui::UILabel>()->text(), "CAMPAIGN_DEMO");
    EXPECT_EQ(s.controller->CutsceneText->GetComponent<ostrel::ui::UILabel>()->text(), "CUTSCENE_DEMO_INTRO");
    EXPECT_FALSE(s.controller->ButtonContinue->gameObject()->activeSelf());

    ostrel::Coroutine play = s.controller->StartCoroutine(s.controller->CoroutinePlayCutscene());
    // The border, growth and fade times add up to 1.6 seconds besides the two slides, so 400
    // frames leave ample time to reach the waiting loop.
    EXPECT_FALSE(s.Run(play, 400));  // 20 s: still waiting for the players
    EXPECT_TRUE(s.controller->IsPlaying);
    EXPECT_TRUE(s.controller->ButtonContinue->gameObject()->activeInHierarchy());
    EXPECT_TRUE(s.controller->TextContainer->gameObject()->activeInHierarchy());
    EXPECT_TRUE(s.controller->WidgetText->gameObject()->activeInHierarchy());
    s.controller->OnContinueButtonClicked();
    // The waiting loop looks at the flag every frame, so two frames are enough to end it.
    EXPECT_TRUE(s.Run(play, 2));
    EXPECT_FALSE(s.controller->IsLoaded());
    s.controller->Unload();
    s.controller->SetActive(false);
    EXPECT_FALSE(s.controller->Screen->activeSelf());
  }
}

TEST(CutsceneControllerTest, UnloadingKeepsTheStringTablesAndTheTitleLogos) {
  Screen s;
  // A bare application object: its start-up finds no database nor bundles, and says so.
  ostrel::LogCapture quiet;
  // With this object present, Unload takes the branch that releases shared assets, which the other
  // tests do not reach.
  auto* persistent = ostrel::GameObject::Create("PersistentGameObject")->AddComponent<PersistentGameObject>();
  auto logo = std::make_shared<ostrel::Texture2D>(2, 2);
  persistent->TitlescreenLogos["en"] = logo;
  ostrel::ui::Localization::LoadCSV("KEY,English\nUI_EMBARK,Embark\n");
  ostrel::ui::Localization::SetLanguage("English");
  s.engine.Tick(0.02f);
  Common::CutsceneModel model;
  model.TextKey = "UI_EMBARK";
  s.controller->SetActive(true);
  ASSERT_TRUE(s.Run(s.controller->StartCoroutine(s.controller->CoroutineLoadCutscene(&model, "T", true)), 10));
  s.controller->Unload();
  // Lets the reload that Unload started on the persistent object advance before the results are
  // read.
  s.engine.Tick(0.02f);
  EXPECT_EQ(ostrel::ui::Localization::Get("UI_EMBARK"), "Embark");
  ASSERT_EQ(persistent->TitlescreenLogos.count("en"), 1u);
  // Compares pointers, so a logo that was dropped and loaded again would fail.
  EXPECT_EQ(persistent->TitlescreenLogos["en"], logo);
  EXPECT_EQ(s.controller->CutsceneImage->mainTexture(), nullptr);
  ostrel::ui::Localization::Reset();
  // This object is under neither root of the fixture, so the test must destroy it itself, while
  // the engine still runs.
  ostrel::Object::DestroyImmediate(persistent->gameObject());
}

TEST(CutsceneControllerTest, ANullCutsceneIsLoggedAndPlaysNothing) {
  Screen s;
  ostrel::LogCapture log;
  // The null check comes before the first wait, so the load ends without needing a frame.
  ASSERT_TRUE(s.Run(s.controller->StartCoroutine(s.controller->CoroutineLoadCutscene(nullptr, "T", true)), 2));
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Cutscene is null"));
  EXPECT_FALSE(s.controller->IsLoaded());
  // Playing without a successful load returns at once and never raises IsPlaying.
  EXPECT_TRUE(s.Run(s.controller->StartCoroutine(s.controller->CoroutinePlayCutscene()), 1));
  EXPECT_FALSE(s.controller->IsPlaying);
}

TEST(CutsceneControllerTest, TheControllerLeavesTheFrontEndWhenItGoes) {
  // Created on the heap so that the teardown happens inside the test and the registration can be
  // read afterwards.
  auto* s = new Screen;
  EXPECT_EQ(FrontEndServices::CutsceneController(), s->controller);
  delete s;
  EXPECT_EQ(FrontEndServices::CutsceneController(), nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
