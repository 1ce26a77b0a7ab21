/*
 * Exercises the display's widgets inside a built interface scene with a running game behind them,
 * mostly by calling the click handlers directly and then reading widget state. Tweens need time,
 * so tests run several frames between an action and its check. The scene, the URL handler and the
 * localization table are process-wide and are put back after each test. The virtue button is built
 * by hand on a bare engine instead.
 */
#include "game_ui/hud_widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/services.h"
#include "content/ui_localization_packet.h"
#include "game_ui/interface_scene.h"
#include "game_ui/services.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "foundation/moskplayerprefs.h"
#include "scenario/game_data.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {
namespace {

using E = Common::UI_Element;
using Dir = Actions::ArrowDirection;

// Holds one game with an adventure and the interface on top of it. The raw pointers only point
// into that scene; game and prefs are the members that own something.
class HudWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene is set before the interface is built, and one tick runs before the widgets'
    // singletons are fetched.
    LevelLoaderScenes::SetCurrent(Scene::Game);
    model = game.MakeAdventureModel();
    adventure = game.MakeAdventure(model, nullptr);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    game.engine.Tick(0.02f);
    hud = UI_Game::Instance();
    // A fatal failure in SetUp keeps the test body from running, so tests use these pointers
    // unchecked.
    ASSERT_NE(hud, nullptr);
    hud->ResetForScene(Scene::Game);
    arrows = UITutorialHighlightController::Instance();
    ASSERT_NE(arrows, nullptr);
    page = hud->MenuPage.get();
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
    // A test's handler may capture its local variables by reference, so it must not outlive the
    // test.
    ostrel::Application::SetOpenURLHandler(nullptr);
    ostrel::ui::Localization::Reset();
  }
  int ShownArrows() const {
    int n = 0;
    for (const auto& a : arrows->Arrows)
      if (a->activeSelf()) ++n;
    return n;
  }
  static float ZAngle(const ostrel::GameObject* go) {
    // The turn about the screen axis, from the arrow's local x axis.
    const ostrel::Vector3 x = go->transform()->localRotation() * ostrel::Vector3(1, 0, 0);
    // atan2 answers between -180 and 180 degrees, so a turn of -225 would read as 135; the table
    // of raw angles is therefore checked on ArrowAngle itself.
    return std::atan2(x.y, x.x) * 180.0f / 3.14159265f;
  }

  // Declared before game and so destroyed after it: the temporary preferences cover the game's
  // whole life.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  testing::GameSceneFixture game;
  AdventureModel* model = nullptr;
  Adventure* adventure = nullptr;
  UI_Game* hud = nullptr;
  UITutorialHighlightController* arrows = nullptr;
  UIMenuPageController* page = nullptr;
};

TEST_F(HudWidgetsTest, TutorialArrows) {
  // The controller registered itself when it was initialized, which is how graph actions reach it.
  EXPECT_EQ(Actions::ActionServices::TutorialArrowsIfAny(), arrows);
  arrows->ShowArrow(E::EndRoundButton, Dir::S, false, ostrel::Color::white);
  arrows->ShowArrow(E::EnemyBar, Dir::N, false, ostrel::Color::white);
  EXPECT_EQ(ShownArrows(), 2);
  // The reset drops the two earlier arrows and reuses slot 0. Invalid has no anchor, so the arrow
  // stands at the origin, and NE is 90 - 45 = 45 degrees.
  arrows->ShowArrow(E::Invalid, Dir::NE, true, ostrel::Color(0, 1, 0, 1));
  EXPECT_EQ(ShownArrows(), 1);
  ostrel::GameObject* first = arrows->Arrows[0].get();
  const ostrel::Vector3 at = first->transform()->position();
  EXPECT_FLOAT_EQ(at.x, 0.0f);
  EXPECT_FLOAT_EQ(at.y, 0.0f);
  EXPECT_NEAR(ZAngle(first), 45.0f, 0.01f);
  EXPECT_EQ(first->GetComponentInChildren<ostrel::ui::UISprite>()->color(), ostrel::Color(0, 1, 0, 1));
  // The anchor of an element is the element.
  arrows->ShowArrow(E::EndRoundButton, Dir::W, false, ostrel::Color::white);
  // One slot was in use after the reset, so this arrow took index 1.
  const ostrel::Vector3 button = hud->ButtonEndRound->transform()->position();
  EXPECT_NEAR(arrows->Arrows[1]->transform()->position().x, button.x, 0.01f);
  EXPECT_NEAR(arrows->Arrows[1]->transform()->position().y, button.y, 0.01f);
  // Angles are not brought into one turn: W is -180 and NW is -225, as the formula gives them.
  struct Angle {
    Dir d;
    float degrees;
  } angles[] = {{Dir::N, 90}, {Dir::E, 0}, {Dir::S, -90}, {Dir::W, -180}, {Dir::NW, -225}, {Dir::NE, 45}};
  for (const Angle& a : angles) EXPECT_FLOAT_EQ(UITutorialHighlightController::ArrowAngle(a.d), a.degrees);
  // The pool never grows: the ninth arrow is refused with an error.
  arrows->ClearAll();
  // Eight calls fill the pool exactly and must not log; the error belongs to the next one.
  for (int i = 0; i < 8; ++i) arrows->ShowArrow(E::Objective, Dir::E, false, ostrel::Color::white);
  EXPECT_EQ(game.Logged("No more tutorial arrows to reserve!"), 0);
  arrows->ShowArrow(E::Objective, Dir::E, false, ostrel::Color::white);
  EXPECT_EQ(game.Logged("No more tutorial arrows to reserve!"), 1);
  // The refused call leaves the count alone.
  EXPECT_EQ(arrows->UsedCount(), 8);
}

TEST_F(HudWidgetsTest, TheCalloutNamesTheTileAndItsBox) {
  // CoreSet has no glyph of its own and stands for the default case.
  struct Case {
    TileBox box;
    const char* glyph;
  } cases[] = {{TileBox::CoreSet, "\xC2\xA2"}, {TileBox::Veilroad, "\xEF\x91\xB6"}, {TileBox::Emberfront, "\xEF\x91\xBA"}};
  UITileCallout* callout = hud->TileCalloutWidget.get();
  ASSERT_EQ(hud->TileCallout(), callout);
  for (const Case& c : cases) {
    TileModel tile;
    tile._id = "12A";
    tile._tileBox = c.box;
    callout->Load(&tile, ostrel::Vector3(1, 0, 2));
    EXPECT_EQ(callout->LabelTileCode->text(), "12A");
    EXPECT_EQ(callout->LabelProductSet->text(), c.glyph);
  }
  callout->Show();
  // Four frames of 0.1 seconds let the show tween end; only its finish callback enables the loop.
  game.Frames(4, 0.1f);
  EXPECT_TRUE(callout->gameObject()->activeSelf());
  EXPECT_TRUE(callout->TweenerLoop->enabled());
  callout->Hide();
  // Hiding plays backward first, so the object is inactive only after these frames.
  game.Frames(4, 0.1f);
  EXPECT_FALSE(callout->gameObject()->activeSelf());
}

TEST_F(HudWidgetsTest, TheSurrenderButtonShowsForAnAdventureThatCanFail) {
  // The last case can fail yet shows no button, which proves that the scene counts as well as the
  // model.
  struct Case {
    const char* name;
    Scene scene;
    bool canFail;
    bool shown;
  } cases[] = {
      {"game, can fail", Scene::Game, true, true},
      {"game, cannot fail", Scene::Game, false, false},
      {"rest scene", Scene::Rest, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelLoaderScenes::SetCurrent(c.scene);
    model->CanFail = c.canFail;
    // The button is decided inside Show, so each case has to close and reopen the page.
    page->Hide(false);
    page->Show(false);
    EXPECT_EQ(page->ButtonSurrender->activeSelf(), c.shown);
  }
}

TEST_F(HudWidgetsTest, QuitAndSurrenderWaitUntilTheGameCanBeSaved) {
  page->Show(false);
  game.engine.Tick(0.02f);
  // Confirms the starting point; otherwise the disabled buttons below might have another cause
  // than the message.
  ASSERT_TRUE(GameData::Current() != nullptr && GameData::Current()->CanSave());
  // A message showing: nothing can be saved, so neither button acts or is enabled.
  ASSERT_TRUE(hud->MessageDialog()->ShowNormalMessage("m", PopupOptions(), false, nullptr));
  // Buttons change in the page's Update, hence a tick after the message opens.
  game.engine.Tick(0.02f);
  for (const auto& b : page->SaveButtons) EXPECT_FALSE(b->isEnabled());
  // Called directly, past the disabled buttons, to show that each handler checks for itself.
  page->OnSurrenderButtonClicked();
  page->OnSurrenderConfirmation();
  page->OnQuitCampaignButtonClicked();
  game.Frames(4, 0.1f);
  EXPECT_FALSE(page->DialogSurrenderConfirmation->gameObject()->activeSelf());
  EXPECT_FALSE(game.controller->IsEndingGame());
  EXPECT_TRUE(page->IsVisible());
  hud->CloseAllMessageDialogs();
  game.Frames(4, 0.1f);
  // The same polling enables the buttons again once the messages are closed.
  for (const auto& b : page->SaveButtons) EXPECT_TRUE(b->isEnabled());
  page->OnSurrenderButtonClicked();
  game.Frames(4, 0.1f);
  EXPECT_TRUE(page->DialogSurrenderConfirmation->IsVisible());
  page->OnSurrenderConfirmation();
  game.Frames(4, 0.1f);
  // The confirmation ends the game and closes the page, the reverse of what the blocked call did
  // above.
  EXPECT_TRUE(game.controller->IsEndingGame());
  EXPECT_FALSE(page->IsVisible());
}

TEST_F(HudWidgetsTest, ClosingTheCameraHelpClosesThePage) {
  hud->SetMenuPageVisibility(true);
  page->OnCameraControlsClicked();
  game.Frames(4, 0.1f);
  EXPECT_TRUE(page->DialogCameraControls->IsVisible());
  // One call closes two things, the help dialog and the page under it.
  page->OnCameraControlsClose();
  game.Frames(4, 0.1f);
  EXPECT_FALSE(page->DialogCameraControls->IsVisible());
  EXPECT_FALSE(page->IsVisible());
  // The display's camera notice opens the same help.
  hud->OnCameraControlsNotificationClicked();
  // The page is closed at this point, so the help must be able to appear without the player
  // opening the menu.
  game.Frames(4, 0.1f);
  EXPECT_TRUE(page->DialogCameraControls->IsVisible());
}

TEST_F(HudWidgetsTest, RulesOpenOnlyASecureAddress) {
  std::vector<std::string> opened;
  // Takes the place of the real browser call and records each address, so an empty list means that
  // nothing was opened.
  ostrel::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  // Each refused row breaks one rule: wrong scheme, no host, or a space inside. Only the first row
  // passes.
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://rules.varn.example/en/rules.pdf", true},
      {"http://rules.varn.example/en/rules.pdf", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://a.example/x y", false},
      {"VARN_RULES_URL", false},  // a missing text is its key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Clears the previous row's table, so each case sees only its own address.
    ostrel::ui::Localization::Reset();
    ostrel::ui::Localization::LoadCSV(std::string("KEY,English\nVARN_RULES_URL,") + c.url + "\n");
    ostrel::ui::Localization::SetLanguage("English");
    opened.clear();
    page->OnRulesButtonClicked();
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    if (c.opens && !opened.empty()) {
      EXPECT_EQ(opened[0], c.url);
    }
  }
  // Refusals are logged, not silent.
  EXPECT_GE(game.Logged("is not opened"), 1);
}

TEST_F(HudWidgetsTest, ThePhaseBannerShowsItsKey) {
  ostrel::ui::Localization::LoadCSV("KEY,English\nUI_PHASE_HERO,Hero phase\n");
  ostrel::ui::Localization::SetLanguage("English");
  ASSERT_EQ(hud->RoundVisual(), hud->NewRoundBanner.get());
  // The title goes in before Show, which uses the stored key for its sound.
  hud->RoundVisual()->SetPhaseTitle("UI_PHASE_HERO");
  hud->RoundVisual()->Show(true);
  game.Frames(4, 0.1f);
  EXPECT_TRUE(hud->NewRoundBanner->IsVisible());
  EXPECT_EQ(hud->NewRoundBanner->PhaseTitle->GetComponent<ostrel::ui::UILabel>()->text(), "Hero phase");
  // No frames run before the next check: a scene reset has to hide the banner at once, without
  // waiting for a tween.
  hud->ResetForScene(Scene::Game);
  EXPECT_FALSE(hud->NewRoundBanner->IsVisible());
}

// Only the two glows are wired up; label, trait sprites and toggle button stay null, so the
// widget's null tests are exercised too.
TEST(UIVirtueButtonTest, EachNewResultRaisesTheEventOnce) {
  ostrel::Engine engine;
  ostrel::GameObject* go = ostrel::GameObject::Create("Virtue");
  auto* v = go->AddComponent<UIVirtueButton>();
  for (const char* name : {"Passed", "Failed"}) {
    ostrel::GameObject* glow = ostrel::GameObject::Create(name);
    glow->transform()->SetParent(go->transform(), false);
    (std::string(name) == "Passed" ? v->PassedGlow : v->FailedGlow) = glow->AddComponent<ostrel::ui::TweenAlpha>();
  }
  int raised = 0;
  v->VirtueTestInputMade.Add([&] { ++raised; });
  v->ResetVirtue();
  v->OnButtonPassedClicked();
  // The second press repeats the result, so the count stays at 1.
  v->OnButtonPassedClicked();
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(v->HasPassed);
  EXPECT_TRUE(v->PassedGlow->gameObject()->activeSelf());
  // A different result counts as new input: the event is raised again and the glows swap.
  v->OnButtonFailedClicked();
  EXPECT_EQ(raised, 2);
  EXPECT_FALSE(v->HasPassed);
  EXPECT_TRUE(v->FailedGlow->gameObject()->activeSelf());
  EXPECT_FALSE(v->PassedGlow->gameObject()->activeSelf());
  // The toggle flips without raising.
  v->OnVirtueClicked();
  EXPECT_TRUE(v->HasPassed);
  EXPECT_EQ(raised, 2);
  // The cast value 9 matches no enumerator and has to give an empty name, which LoadModel takes as
  // "hide the sprite".
  struct Name {
    VirtueTraits t;
    const char* sprite;
  } names[] = {{VirtueTraits::Might, "Resource_Might"},
               {VirtueTraits::Spirit, "Resource_Spirit"},
               {VirtueTraits::Wisdom, "Resource_Wisdom"},
               {VirtueTraits::Focus, "Resource_Focus"},
               {static_cast<VirtueTraits>(9), ""}};
  for (const Name& n : names) EXPECT_EQ(UIVirtueButton::GetSpriteName(n.t), n.sprite);
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

TEST_F(HudWidgetsTest, TheZoomBarFollowsTheCameraQuietlyAndZoomsItWhenMoved) {
  UIZoomScrollBar* bar = hud->ZoomBar.get();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GameSceneServices::ZoomScrollBar(), bar);
  // Shown by the preference, for the game scene.
  EXPECT_FALSE(hud->ScrollBarZoom->activeSelf());
  // The preference takes effect at the next ResetForScene, not when it is written.
  Common::MOSKPlayerPrefs::SetBool(UI_Game::kShowZoomBarPref, true);
  hud->ResetForScene(Scene::Game);
  EXPECT_TRUE(hud->ScrollBarZoom->activeSelf());
  // Called for its effect: calls recorded so far are dropped, so the check below covers just the
  // three frames.
  game.Calls();
  // The controller's write each frame: the value follows, the camera is not told.
  game.Frames(3, 0.1f);
  // The bar shows the complement of the zoom, so full zoom puts the slider at 0.
  EXPECT_NEAR(bar->Value(), 1.0f - game.world->ZoomPercentage(), 1e-5f);
  for (const std::string& call : game.Calls()) EXPECT_EQ(call.find(".zoom "), std::string::npos) << call;
  // A player's change zooms the camera.
  bar->Slider->Set(0.25f, true);
  // The slider was set with notification on, as a drag would do, so a zoom call must now be on
  // record.
  bool zoomed = false;
  for (const std::string& call : game.Calls()) zoomed = zoomed || call.find(".zoom ") != std::string::npos;
  EXPECT_TRUE(zoomed);
  // 1 - 0.25 = 0.75: the inversion in OnSliderChanged matches the one used when the bar follows
  // the camera.
  EXPECT_NEAR(game.world->ZoomPercentage(), 0.75f, 1e-5f);
  bar->SetVisible(false);
  EXPECT_FALSE(hud->ScrollBarZoom->activeSelf());
}

}  // namespace
}  // namespace MOSK::VARN
