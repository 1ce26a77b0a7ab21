/*
 * Tests the interface root in a built "UI" scene inside a running game scene. The fixture builds
 * that scene, ticks the engine and hands each test the display and its popup set. Many tests walk
 * a table of cases on the same display, so each turn first puts back the state it depends on.
 * Fades and waits advance through explicit ticks of the fixture's engine. IsSpawnRandomAnimating
 * often serves as a quick way to make a message count as showing without opening a popup.
 */
#include "game_ui/ui_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/moskplayerprefs.h"
#include "foundation/widgets/widget_variants.h"
#include "game_ui/hero_menu.h"
#include "game_ui/hud_widgets.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "game_ui/services.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_widget.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
#include "scenario/services.h"

namespace MOSK::VARN {
namespace {

using E = UI_Element;

// The "UI" scene with its display, built in a running game scene.
class UIGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current scene is global state that IsTopMessagePopup and Update read, so TearDown sets
    // it back for the tests that follow.
    LevelLoaderScenes::SetCurrent(Scene::Game);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    // Gives the built objects a frame to start up before the instance is fetched.
    game.engine.Tick(0.02f);
    hud = UI_Game::Instance();
    // A fatal check, because the tests use these raw pointers without testing them again.
    ASSERT_NE(hud, nullptr);
    popups = InterfacePopups::Current();
    ASSERT_NE(popups, nullptr);
  }
  void TearDown() override { LevelLoaderScenes::SetCurrent(Scene::Titlescreen); }

  // ASSERT_TRUE in a helper leaves only the helper, so after a failure here the calling test still
  // goes on.
  void ShowPopup(MessagePopup* popup) {
    ASSERT_TRUE(popup->ShowNormalMessage("text", PopupOptions(), false, nullptr));
    game.engine.Tick(0.02f);
  }

  // Members are built in this order and destroyed in reverse, so the temporary preferences are in
  // place before the game starts and outlast it.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  testing::GameSceneFixture game;
  UI_Game* hud = nullptr;
  InterfacePopups* popups = nullptr;
};

TEST_F(UIGameTest, RegistersItselfForTheLibrariesBelowWhileItLives) {
  EXPECT_EQ(ScenarioServices::UIGame(), hud);
  // Both lookups must give the same object, although Initialize makes a single SetUIGame call.
  EXPECT_EQ(Common::InGameInterface::UIGame(), hud);
  EXPECT_TRUE(UI_Game::IsValid());
  // Destroys the object within the call, so the withdrawn registrations can be checked without a
  // tick in between.
  ostrel::Object::DestroyImmediate(hud->gameObject());
  EXPECT_EQ(ScenarioServices::UIGame(), nullptr);
  EXPECT_FALSE(UI_Game::IsInitialized());
}

// A forced list admits only its own elements, the locked list refuses single ones, and the overall
// lock refuses even forced ones. In "forced and locked", EnemyBar is refused because it is locked
// and EndRoundButton because it is not forced. The last row shows that one removal undoes a double
// lock.
TEST_F(UIGameTest, TheElementGate) {
  struct Case {
    const char* name;
    bool locked;
    std::vector<E> forced, lockedList, removedLocked;
    std::vector<E> clickable, refused;
  } cases[] = {
      {"empty lists", false, {}, {}, {}, {E::EndRoundButton, E::EnemyBar, E::ThreatEvent}, {}},
      {"forced EnemyBar", false, {E::EnemyBar}, {}, {}, {E::EnemyBar}, {E::EndRoundButton, E::ProvokeButton}},
      {"forced and locked", false, {E::EnemyBar}, {E::EnemyBar}, {}, {}, {E::EnemyBar, E::EndRoundButton}},
      {"the lock", true, {E::EnemyBar}, {}, {}, {}, {E::EnemyBar, E::EndRoundButton}},
      {"added twice, removed once",
       false,
       {},
       {E::EndRoundButton, E::EndRoundButton},
       {E::EndRoundButton},
       {E::EndRoundButton},
       {}},
  };
  for (const Case& c : cases) {
    // The cases share one display, so the lists of the previous case are emptied before the next
    // is set up.
    hud->ClearForcedElements();
    hud->ClearLockedElements();
    hud->SetIsLocked(c.locked);
    for (E e : c.forced) hud->AddForcedElement(e);
    for (E e : c.lockedList) hud->AddLockedElement(e);
    for (E e : c.removedLocked) hud->RemoveLockedElement(e);
    for (E e : c.clickable) EXPECT_TRUE(hud->CanClickElement(e)) << c.name << " " << static_cast<int>(e);
    for (E e : c.refused) EXPECT_FALSE(hud->CanClickElement(e)) << c.name << " " << static_cast<int>(e);
  }
}

TEST_F(UIGameTest, TheTopPopupAndWhetherAMessageShows) {
  MessagePopup* main = popups->MessageDialog.get();
  MessagePopup* tutorial = popups->MessageDialogTutorialGameScene.get();
  MessagePopup* interrupt = popups->MessageDialogInterrupt.get();
  EXPECT_FALSE(hud->IsTopMessagePopup(nullptr));
  EXPECT_FALSE(hud->IsShowingMessage());

  // Interrupt alone: on top of everything, yet no message "shows".
  ShowPopup(interrupt);
  EXPECT_FALSE(hud->IsShowingMessage());
  EXPECT_FALSE(hud->IsTopMessagePopup(main));
  EXPECT_FALSE(hud->IsTopMessagePopup(tutorial));
  EXPECT_TRUE(hud->IsTopMessagePopup(interrupt));
  // Outside the game scene every popup is on top.
  LevelLoaderScenes::SetCurrent(Scene::Rest);
  EXPECT_TRUE(hud->IsTopMessagePopup(main));
  EXPECT_TRUE(MessagePopup::IsPopupOnTop(main));  // the popups ask the display
  LevelLoaderScenes::SetCurrent(Scene::Game);
  // Closed and given a tick, so that the next steps start with no popup showing.
  interrupt->Close(false, nullptr);
  game.engine.Tick(0.02f);

  ShowPopup(main);
  EXPECT_TRUE(hud->IsShowingMessage());
  EXPECT_TRUE(hud->IsTopMessagePopup(main));
  // The main popup stays open underneath. It still shows but is no longer on top.
  ShowPopup(tutorial);
  EXPECT_TRUE(hud->IsShowingTutorialMessage());
  EXPECT_FALSE(hud->IsTopMessagePopup(main));
  EXPECT_TRUE(hud->IsTopMessagePopup(tutorial));
  EXPECT_FALSE(MessagePopup::IsPopupOnTop(main));
  // Completes the stack of main, tutorial and interrupt, which now takes the top from the tutorial
  // as well.
  ShowPopup(interrupt);
  EXPECT_FALSE(hud->IsTopMessagePopup(tutorial));

  hud->CloseAllMessageDialogs();
  // Closing takes time, so four frames of 0.25 seconds give it one second before the popups are
  // asked.
  game.Frames(4, 0.25f);
  EXPECT_FALSE(hud->IsShowingMessage());
  EXPECT_FALSE(interrupt->IsShowingMessage());
  // With every popup closed, the flag alone has to count as a message.
  hud->IsSpawnRandomAnimating = true;
  EXPECT_TRUE(hud->IsShowingMessage());
}

TEST_F(UIGameTest, ResetForSceneShowsThePanelsOfTheScene) {
  struct Case {
    Scene scene;
    bool shared, game, rest, map, title, loading, cutscene;
  } cases[] = {
      {Scene::Titlescreen, false, false, false, false, true, false, false},
      {Scene::Rest, true, false, true, false, false, false, false},
      {Scene::Game, true, true, false, false, false, false, false},
      {Scene::Cutscene, false, false, false, false, false, false, true},
      {Scene::Loading, false, false, false, false, false, true, false},
      {Scene::MapRoom, true, false, false, true, false, false, false},
      {Scene::Tiles, false, false, false, false, false, false, false},
  };
  // The Tiles row has no case of its own in ResetForScene, so it must end with every panel off.
  for (const Case& c : cases) {
    // Fills the lists and a rule slot that the reset must empty, and sets the lock that it must
    // keep.
    hud->AddForcedElement(E::EnemyBar);
    hud->AddLockedElement(E::EndRoundButton);
    hud->AddAdventureRule("a rule");
    hud->SetIsLocked(true);
    hud->ResetForScene(c.scene);
    const int s = static_cast<int>(c.scene);
    // activeSelf reads the panel's own flag, so an inactive parent cannot hide a wrong result.
    EXPECT_EQ(hud->PanelSharedGameWorldmap->activeSelf(), c.shared) << s;
    EXPECT_EQ(hud->PanelGame->activeSelf(), c.game) << s;
    EXPECT_EQ(hud->PanelRestScene->activeSelf(), c.rest) << s;
    EXPECT_EQ(hud->PanelMapScene->activeSelf(), c.map) << s;
    EXPECT_EQ(hud->PanelTitlescreen->activeSelf(), c.title) << s;
    EXPECT_EQ(hud->PanelLoadingScreen->activeSelf(), c.loading) << s;
    EXPECT_EQ(hud->PanelCutscene->activeSelf(), c.cutscene) << s;
    EXPECT_FALSE(hud->IsForcedElement(E::EnemyBar)) << s;
    EXPECT_TRUE(hud->LabelAdventureRules[0]->text().empty()) << s;
    EXPECT_TRUE(hud->IsLocked()) << s;  // the lock survives
    // The lock refuses every element, so it has to be lifted before CanClickElement can tell
    // whether the locked list was emptied.
    hud->SetIsLocked(false);
    EXPECT_TRUE(hud->CanClickElement(E::EndRoundButton)) << s;
  }
}

TEST_F(UIGameTest, TheCameraNoticeShowsUntilDiscovered) {
  hud->ResetForScene(Scene::Game);
  ASSERT_TRUE(hud->CameraControlsNotification);
  EXPECT_TRUE(hud->CameraControlsNotification->activeSelf());
  auto* click = hud->CameraControlsNotification->GetComponent<ostrel::ui::UIButton>();
  ASSERT_NE(click, nullptr);
  // Clicking the button itself checks its wiring to the handler as well as the handler.
  click->OnClick();
  EXPECT_FALSE(hud->CameraControlsNotification->activeSelf());
  EXPECT_TRUE(Common::MOSKPlayerPrefs::GetBool(UI_Game::kCameraControlsPref, false));
  // The second reset would bring the notice back if the click had only hidden it and stored
  // nothing.
  hud->ResetForScene(Scene::Game);
  EXPECT_FALSE(hud->CameraControlsNotification->activeSelf());
}

// Every scene change releases the title screen's pictures, once per call, and
// leaves the wizard's state alone.
TEST_F(UIGameTest, EverySceneResetReleasesTheWizardsPictures) {
  // Counts the calls, so the test can tell one release per reset from none or several.
  struct RecordingSetup : IGameSetup {
    void Reset() override { ++resets; }
    void UnloadRuntimeTextures() override { ++textures; }
    void UnloadRuntimeAssets() override { ++assets; }
    int resets = 0, textures = 0, assets = 0;
  } setup;
  hud->ResetForScene(Scene::Game);  // nothing registered: nothing to release, no crash
  GameUIServices::SetGameSetup(&setup);
  // Entering the title screen is among the three resets, so the expected count of 3 shows that it
  // releases the pictures too.
  for (Scene scene : {Scene::Game, Scene::Titlescreen, Scene::Rest}) hud->ResetForScene(scene);
  // The setup is a local object, so it must be unregistered before the test ends and destroys it.
  GameUIServices::SetGameSetup(nullptr);
  EXPECT_EQ(setup.textures, 3);
  EXPECT_EQ(setup.assets, 3);
  EXPECT_EQ(setup.resets, 0);
}

TEST_F(UIGameTest, TheAdventureRulesFillFreeSlotsOnly) {
  const size_t slots = hud->LabelAdventureRules.size();
  ASSERT_GT(slots, 0u);
  for (size_t i = 0; i < slots; ++i) hud->AddAdventureRule("rule " + std::to_string(i));
  // All slots hold text by now, so this rule finds no free label. The loop after it checks that no
  // earlier rule was overwritten.
  hud->AddAdventureRule("one too many");
  for (size_t i = 0; i < slots; ++i) EXPECT_EQ(hud->LabelAdventureRules[i]->text(), "rule " + std::to_string(i));
  hud->ClearAdventureRules();
  // Emptied labels count as free again, and filling restarts at the first one.
  hud->AddAdventureRule("first");
  EXPECT_EQ(hud->LabelAdventureRules[0]->text(), "first");
}

TEST_F(UIGameTest, LoreGainsDuringOneAnimationAddUp) {
  struct Case {
    std::vector<std::pair<int, std::string>> gains;
    int total;
    size_t detailLines;
  } cases[] = {
      {{{2, "ITEM_1_NAME"}, {3, "ITEM_2_NAME"}}, 5, 2},
      {{{-2, ""}, {1, ""}}, -1, 2},
      {{{-1, ""}}, -1, 1},
  };
  for (const Case& c : cases) {
    // The reset lowers the animation flag, so the first gain of each case starts a new total.
    hud->ResetForScene(Scene::Game);
    // No frame passes between the gains, so those after the first join its animation. Gains of -2
    // and 1 must leave a total of -1.
    for (const auto& [amount, source] : c.gains) hud->AnimateLoreGain(amount, source);
    EXPECT_TRUE(hud->IsLoreTweening());
    EXPECT_EQ(hud->LoreTotal(), c.total);
    const std::string shown = hud->LabelLoreGain->text();
    // Looks for the signed number inside the text, because a localized format may put words around
    // it.
    EXPECT_NE(shown.find((c.total >= 0 ? "+" : "") + std::to_string(c.total)), std::string::npos) << shown;
    const std::string detail = hud->LabelLoreDetail->text();
    // The lines are joined by newlines, so there is one line more than there are newlines: two
    // gains give one newline and two lines.
    EXPECT_EQ(static_cast<size_t>(std::count(detail.begin(), detail.end(), '\n')) + 1, c.detailLines) << detail;
    // Ten frames of 0.25 seconds make 2.5 seconds, which is past the 1.5 of kLoreFloatSeconds.
    game.Frames(10, 0.25f);
    EXPECT_FALSE(hud->IsLoreTweening());
  }
}

TEST_F(UIGameTest, FontSizes) {
  struct Case {
    std::string size;
    int points;
    bool logged;
  } cases[] = {{"Small", 24, false}, {"Default", 27, false}, {"Large", 30, false}, {"large", 24, true}};
  for (const Case& c : cases) {
    // A new capture for each case keeps a message logged by one out of the next. "Small" and
    // "large" both give 24, so the log is what tells them apart.
    ostrel::LogCapture log;
    hud->SetMessageFontSize(c.size);
    for (const auto* p : {&popups->MessageDialog, &popups->MessageDialogInterrupt, &popups->MessageDialogTutorialTitlesceen})
      EXPECT_EQ((*p)->_textLabel->fontSize(), c.points) << c.size;
    EXPECT_EQ(log.Contains("Invalid font size: " + c.size), c.logged) << c.size;
  }
}

TEST_F(UIGameTest, TheEndRoundButtonAsksToEndTheRoundWhenTheGateAndTheMessagesAllowIt) {
  game.MakeAdventure(game.MakeAdventureModel(), nullptr);
  struct Case {
    const char* name;
    std::vector<E> forced;
    bool message;
    bool ends;
  } cases[] = {
      {"forced EnemyBar", {E::EnemyBar}, false, false},
      {"a message shows", {}, true, false},
      {"free", {}, false, true},
  };
  // The display holds the plain button type, while Id belongs to the derived one, hence the cast.
  auto* button = dynamic_cast<Common::MOSK_UIButton*>(hud->ButtonEndRound.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Id, E::EndRoundButton);
  for (const Case& c : cases) {
    hud->ResetForScene(Scene::Game);
    for (E e : c.forced) hud->AddForcedElement(e);
    hud->IsSpawnRandomAnimating = c.message;
    // Put back to Invalid, so that a value left by an earlier click cannot pass for this one.
    hud->SetLastTutorialClicked(E::Invalid);
    button->OnClick();
    game.engine.Tick(0.02f);
    // The round's end starts with its question on the main popup.
    EXPECT_EQ(popups->MessageDialog->IsShowingMessage(), c.ends) << c.name;
    // While a message shows, the gate still accepts and records the click, and it is the handler
    // that does nothing. Only the case with a forced element leaves Invalid.
    EXPECT_EQ(hud->LastTutorialClicked(), c.forced.empty() ? E::EndRoundButton : E::Invalid) << c.name;
    hud->IsSpawnRandomAnimating = false;
  }
}

// Provoke mode without a group must stay available, or it could not be turned off once the groups
// are gone. A showing message wins even over that mode.
TEST_F(UIGameTest, ProvokeIsOfferedForGroupsInPlayAndAlwaysToTurnItOff) {
  Adventure* adventure = game.MakeAdventure(game.MakeAdventureModel(), nullptr);
  hud->ResetForScene(Scene::Game);
  EnemyModel* wolf = game.MakeEnemy("Wolf");
  struct Case {
    const char* name;
    bool provokeMode, group, message, barLocked;
    bool can;
  } cases[] = {
      {"nothing in play", false, false, false, false, false},
      {"a group in play", false, true, false, false, true},
      {"provoke mode without a group", true, false, false, false, true},
      {"a message shows", true, true, true, false, false},
      {"the bar is locked", false, true, false, true, false},
  };
  for (const Case& c : cases) {
    adventure->IsProvokeMode = c.provokeMode;
    adventure->EnemiesInPlay.clear();
    if (c.group) adventure->EnemiesInPlay.emplace_back(game.MakeGroup(wolf, 2));
    hud->IsSpawnRandomAnimating = c.message;
    game.controller->SetIsEnemyBarLocked(c.barLocked);
    EXPECT_EQ(hud->CanProvoke(), c.can) << c.name;
    // The button follows it each frame.
    game.engine.Tick(0.02f);
    EXPECT_EQ(hud->ButtonProvoke->isEnabled(), c.can) << c.name;
  }
  hud->IsSpawnRandomAnimating = false;
  game.controller->SetIsEnemyBarLocked(false);
  // The button toggles the mode.
  adventure->IsProvokeMode = false;
  // Calls the handler directly, so the toggle is tested apart from whether the button is enabled.
  hud->OnProvokeButtonClicked();
  EXPECT_TRUE(adventure->IsProvokeMode);
  hud->OnProvokeButtonClicked();
  EXPECT_FALSE(adventure->IsProvokeMode);
}

TEST_F(UIGameTest, TheMenuButtonWhileThePageShowsRecordsNone) {
  hud->ResetForScene(Scene::Game);
  hud->OnMenuButtonClicked();
  EXPECT_EQ(hud->CurrentPage(), GamePageType::Menu);
  // This click finds the page shown and passes false to SetMenuPageVisibility, which changes only
  // the record.
  hud->OnMenuButtonClicked();
  EXPECT_EQ(hud->CurrentPage(), GamePageType::None);
  // The page stays on screen: its own buttons close it.
  game.Frames(4, 0.1f);
  EXPECT_TRUE(hud->MenuPage->IsVisible());
  // Resume is one of the page's own buttons and really closes it; the frames after it let the
  // closing finish.
  hud->MenuPage->OnResumeClicked();
  game.Frames(4, 0.1f);
  EXPECT_FALSE(hud->MenuPage->gameObject()->activeSelf());
  hud->SetCityPageVisibility(true);
  EXPECT_EQ(hud->CurrentPage(), GamePageType::City);
  // Not while a message shows.
  hud->SetCityPageVisibility(false);
  hud->IsSpawnRandomAnimating = true;
  // The record is None beforehand, so a click that got through would show up as Menu.
  hud->OnMenuButtonClicked();
  EXPECT_EQ(hud->CurrentPage(), GamePageType::None);
  hud->IsSpawnRandomAnimating = false;
}

TEST_F(UIGameTest, TheSceneCoverPlaysBothWays) {
  // The fade is read from the widget on the tween's own object, where its effect can be seen.
  auto* black = hud->SceneTransitioner->GetComponent<ostrel::ui::UIWidget>();
  ASSERT_NE(black, nullptr);
  hud->CoverSceneTransitionAtOnce();
  EXPECT_FLOAT_EQ(black->alpha(), 1.0f);
  // Without a reset the fade starts from the covered state set just above. Two frames of 0.1
  // seconds fall inside the 0.5 of kTransitionSeconds, so the alpha must lie between the ends.
  hud->StartCoroutine(hud->PlaySceneTransition(false, false));
  game.Frames(2, 0.1f);
  EXPECT_GT(black->alpha(), 0.0f);
  EXPECT_LT(black->alpha(), 1.0f);
  game.Frames(10, 0.1f);
  EXPECT_FLOAT_EQ(black->alpha(), 0.0f);
  // Forward with a reset starts from 0, and ten frames of 0.1 seconds are enough to reach full
  // cover.
  hud->StartCoroutine(hud->PlaySceneTransition(true, true));
  game.Frames(10, 0.1f);
  EXPECT_FLOAT_EQ(black->alpha(), 1.0f);
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

TEST_F(UIGameTest, TheLoreDetailWindowOpensAfterANamedGainAndItsCloseButtonEmptiesIt) {
  hud->ResetForScene(Scene::Game);
  hud->AnimateLoreGain(2, "SOURCE_KEY");
  // Twenty frames of 0.1 seconds make 2 seconds, past the 1.5 seconds that pass before the window
  // opens.
  game.Frames(20, 0.1f);
  ASSERT_TRUE(hud->LoreDetailWindow->activeSelf());
  EXPECT_FALSE(hud->LabelLoreDetail->text().empty());
  hud->OnCloseLoreGainDetail();
  // One short tick is less than the fade needs, so the finish handler has not yet switched the
  // window off.
  game.engine.Tick(0.05f);
  EXPECT_TRUE(hud->LoreDetailWindow->activeSelf());  // fading out
  game.Frames(5, 0.1f);
  EXPECT_FALSE(hud->LoreDetailWindow->activeSelf());
  EXPECT_TRUE(hud->LabelLoreDetail->text().empty());
  // A gain without a source opens no window.
  hud->AnimateLoreGain(1, "");
  // The flag raised by the named gain was lowered when its animation ended, so this gain leaves
  // the window shut.
  game.Frames(20, 0.1f);
  EXPECT_FALSE(hud->LoreDetailWindow->activeSelf());
}

TEST_F(UIGameTest, TheHeroButtonOpensTheFilledHeroMenuAndASceneResetClosesIt) {
  auto* button = dynamic_cast<Common::MOSK_UIButton*>(hud->ButtonHeroMenu.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Id, E::PartyManagementButton);
  ASSERT_TRUE(hud->HeroMenu);
  EXPECT_EQ(hud->HeroMenuDialog(), static_cast<IHeroMenuDialog*>(hud->HeroMenu.get()));
  struct Case {
    const char* name;
    std::vector<E> forced;
    bool opens;
  } cases[] = {
      {"forced EndRoundButton", {E::EndRoundButton}, false},
      {"free", {}, true},
  };
  for (const Case& c : cases) {
    hud->ResetForScene(Scene::Game);
    game.engine.Tick(0.02f);
    for (E e : c.forced) hud->AddForcedElement(e);
    button->OnClick();
    game.engine.TickFrames(15, 0.02f);
    EXPECT_EQ(hud->HeroMenu->IsVisible(), c.opens) << c.name;
    if (c.opens) {
      EXPECT_EQ(hud->HeroMenu->PageIndex(), 0) << "Load opens the status page";
      int portraits = 0;
      for (const auto& p : hud->HeroMenu->HeroPortraits) portraits += p->gameObject()->activeSelf() ? 1 : 0;
      EXPECT_EQ(portraits, game.data->PlayerCount());
    }
    hud->ClearForcedElements();
  }
  hud->ResetForScene(Scene::Game);
  EXPECT_FALSE(hud->HeroMenu->IsVisible());
  EXPECT_FALSE(hud->HeroMenu->gameObject()->activeSelf());
}

}  // namespace
}  // namespace MOSK::VARN
