/*
 * Drives the enemy bar inside a complete display scene and checks its views, its info dialog and
 * the popups it talks to. The fixture builds the adventure and the display, then keeps the bar,
 * the dialog and one enemy model that the groups share. Tests add groups through the tracker,
 * click views through the bar's gate and run the engine's frames themselves, since dialogs, popups
 * and fills need time to settle before they can be checked. The per-unit health bar is tested
 * apart from this, directly on the first bar of the dialog.
 */
#include "game_ui/enemy_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_ui/enemy_info_dialog.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "game_ui/game_view_button.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {
namespace {

// The display of a running game scene with its enemy bar registered.
class EnemyBarTest : public ::testing::Test {
 protected:
  // The order matters: the scene kind and the adventure are in place before the display is built,
  // and one frame runs before its instance is asked for. A failed ASSERT leaves SetUp early with
  // the later pointers still null; gtest then skips the test body, so no test runs on a half-built
  // fixture.
  void SetUp() override {
    LevelLoaderScenes::SetCurrent(Scene::Game);
    adventure = game.MakeAdventure(game.MakeAdventureModel(), nullptr);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    game.engine.Tick(0.02f);
    hud = UI_Game::Instance();
    ASSERT_NE(hud, nullptr);
    hud->ResetForScene(Scene::Game);
    bar = hud->EnemyBar.get();
    ASSERT_NE(bar, nullptr);
    dialog = bar->InfoDialog.get();
    ASSERT_NE(dialog, nullptr);
    wolf = game.MakeEnemy("Wolf", 4);
    wolf->Armor = 1;
    // Something to attack with when provoked or striking back.
    wolf->Activations.emplace_back(game.MakeActivation(1, 1, 3, {{2, 3, 1}}));
  }
  // The current scene is static state that outlives the fixture, so it is put back for whichever
  // test runs next in this process.
  void TearDown() override { LevelLoaderScenes::SetCurrent(Scene::Titlescreen); }

  // Goes through the group's own tracker call instead of calling the bar, so the route from
  // scenario to bar is covered as well. Groups made here share the one wolf model and differ by
  // name, which Order() reads back.
  EnemyGroup* Add(const std::string& name, int units = 3) {
    EnemyGroup* g = game.MakeGroup(wolf, units, name);
    g->AddToTracker(false, false);
    game.engine.Tick(0.02f);
    return g;
  }
  // A view without a group shows as "-", so a stale view gives a readable mismatch instead of a
  // null access.
  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    for (EnemyMiniView* v : bar->Views()) out.push_back(v->Model() ? v->Model()->gameObject()->name() : "-");
    return out;
  }
  // The four frames add up to 0.4 s, time for the dialog to open or close before the test looks at
  // it.
  void Click(EnemyGroup* g) {
    bar->ClickView(bar->GetMiniView(g));
    game.Frames(4, 0.1f);
  }
  // Both halves are needed: an active object may hold a dialog that is not visible, and a visible
  // flag means nothing under an inactive parent.
  bool DialogShown() const { return dialog->gameObject()->activeInHierarchy() && dialog->IsVisible(); }

  // Declared ahead of the game so that the temporary preferences exist before it is built and are
  // still there while it is torn down; members are destroyed in reverse order.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  testing::GameSceneFixture game;
  Adventure* adventure = nullptr;
  UI_Game* hud = nullptr;
  EnemyMenu* bar = nullptr;
  EnemyInfoDialog* dialog = nullptr;
  EnemyModel* wolf = nullptr;
};

TEST_F(EnemyBarTest, TheDisplayRegistersTheBarAndNewGroupsGoToTheFront) {
  EXPECT_EQ(GameSceneServices::EnemyMenu(), bar);
  EnemyGroup* a = Add("A");
  Add("B");
  Add("C");
  EXPECT_EQ(Order(), (std::vector<std::string>{"C", "B", "A"}));
  // A second view for a group that has one goes just before it.
  a->AddToTracker(false, false);
  EXPECT_EQ(Order(), (std::vector<std::string>{"C", "B", "A", "A"}));
  // The grid lays them out left to right.
  const auto views = bar->Views();
  EXPECT_LT(views[0]->transform()->localPosition().x, views[1]->transform()->localPosition().x);
  // One call takes away one view, though the group has two at this point: C B A A becomes C B A. A
  // second of frames passes before the order is read.
  bar->RemoveEnemyView(a);
  game.Frames(10, 0.1f);
  EXPECT_EQ(Order(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_FALSE(bar->ContainsViewFor(nullptr));
  // Calls for a group without a view do nothing.
  EnemyGroup* stray = game.MakeGroup(wolf, 1, "stray");
  bar->HighlightEnemy(stray);
  bar->SetEnemyViewActivationStatus(stray, true);
  bar->RemoveEnemyView(stray);
  EXPECT_EQ(Order().size(), 3u);
}

TEST_F(EnemyBarTest, ViewsShowTheirGroup) {
  EnemyGroup* g = Add("A");
  EnemyMiniView* view = bar->GetMiniView(g);
  EXPECT_EQ(view->IconTint(), ostrel::Color::white);
  EXPECT_FALSE(view->_spriteUniqueId->gameObject()->activeSelf());
  // The banner's number is one above the token id and has two digits: id 6 gives Banner07. The
  // sprite stayed hidden while the group had no id.
  g->SetUniqueTokenId(6);
  g->SetActivated(true);
  bar->RefreshViews();
  EXPECT_TRUE(view->_spriteUniqueId->gameObject()->activeSelf());
  EXPECT_EQ(view->_spriteUniqueId->spriteName(), "Banner07");
  EXPECT_EQ(view->IconTint(), EnemyMiniView::kExhaustedTint);
  bar->SetEnemyViewActivationStatus(g, false);
  EXPECT_EQ(view->IconTint(), ostrel::Color::white);
  // Faded in later by the spawn.
  EnemyGroup* hidden = game.MakeGroup(wolf, 1, "hidden");
  hidden->AddToTracker(false, true);
  EXPECT_FLOAT_EQ(bar->GetMiniView(hidden)->GetComponent<ostrel::ui::UIWidget>()->alpha(), 0.0f);
}

// Walks the selection record and the dialog through their combinations. The two can disagree: the
// record decides what the next click does, not whether the dialog is on screen.
TEST_F(EnemyBarTest, AClickOpensTheDialogAndTheSameGroupClosesIt) {
  EnemyGroup* a = Add("A");
  EnemyGroup* b = Add("B");
  Click(a);
  EXPECT_TRUE(DialogShown());
  EXPECT_EQ(dialog->Group(), a);
  EXPECT_TRUE(bar->GetMiniView(a)->IsHighlighted());
  EXPECT_FALSE(bar->GetMiniView(b)->IsHighlighted());
  EXPECT_EQ(hud->LastTutorialClicked(), UI_Element::EnemyBar);
  Click(a);
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(bar->CurSelectedGroup.get(), nullptr);
  Click(a);
  EXPECT_TRUE(DialogShown());
  // Closed by its close button the record stays: the next click only clears it.
  bar->OnButtonCloseDialogClicked();
  game.Frames(4, 0.1f);
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(bar->CurSelectedGroup.get(), a);
  Click(a);
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(bar->CurSelectedGroup.get(), nullptr);
  Click(a);
  EXPECT_TRUE(DialogShown());
  // The dialog's cancel clears the record and the highlight.
  dialog->OnButtonCancelClicked();
  game.Frames(4, 0.1f);
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(bar->CurSelectedGroup.get(), nullptr);
  EXPECT_FALSE(bar->GetMiniView(a)->IsHighlighted());
}

TEST_F(EnemyBarTest, APromptAboutTheSelectedGroupAsksOnTheInterruptPopup) {
  // The test brings its own texts. The insert is itself a key, so ENEMY_WOLF is first turned into
  // "wolves" and then put in place of {0}, giving "Fight the wolves?".
  ostrel::ui::Localization::LoadCSV("KEY,English\nUI_TEST_FIGHT,Fight the {0}?\nENEMY_WOLF,wolves\nUI_CONFIRM,Yes\nUI_CANCEL,No\n");
  ostrel::ui::Localization::SetLanguage("English");
  MessagePopup* interrupt = InterfacePopups::Current()->MessageDialogInterrupt.get();
  std::vector<bool> answers;
  auto record = [&answers](bool confirmed) { answers.push_back(confirmed); };

  // Nothing selected: nothing asked.
  bar->PromptEnemyFormatted("UI_TEST_FIGHT", "ENEMY_WOLF", record);
  EXPECT_FALSE(interrupt->IsShowingMessage());
  EXPECT_TRUE(game.log.Contains("No enemy selected"));

  EnemyGroup* a = Add("A");
  Click(a);
  ASSERT_TRUE(DialogShown());
  bar->PromptEnemyFormatted("UI_TEST_FIGHT", "ENEMY_WOLF", record);
  game.Frames(4, 0.1f);
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(bar->CurSelectedGroup.get(), a);  // hiding the dialog keeps the selection
  ASSERT_TRUE(interrupt->IsShowingMessage());
  EXPECT_EQ(interrupt->_textLabel->text(), "Fight the wolves?");
  ostrel::Transform* confirm = interrupt->transform()->Find("Buttons/ButtonConfirm");
  ASSERT_NE(confirm, nullptr);
  game.Frames(10, 0.1f);
  // Calls the handler directly; it raises Clicked without asking whether the button is enabled.
  confirm->gameObject()->GetComponent<GameViewButton>()->OnButtonClicked();
  game.Frames(4, 0.1f);
  // Comparing the whole vector also proves that the callback ran just once and that the earlier
  // prompt, made with no selection, never answered.
  EXPECT_EQ(answers, std::vector<bool>{true});

  // Progress closes the main popup.
  MessagePopup* main = InterfacePopups::Current()->MessageDialog.get();
  ASSERT_TRUE(main->ShowNormalMessage("Onwards", PopupOptions{}, true, nullptr));
  bar->OnProgress();
  game.Frames(10, 0.1f);
  EXPECT_FALSE(main->IsShowingMessage());
}

TEST_F(EnemyBarTest, ProvokeModeMakesAReadyGroupAttack) {
  EnemyGroup* tired = Add("tired");
  EnemyGroup* ready = Add("ready");
  tired->SetActivated(true);
  adventure->IsProvokeMode = true;
  // The exhausted group is clicked first, while no attack is under way; after the ready group's
  // click the check for "not attacking" would no longer tell the two apart.
  Click(tired);
  EXPECT_FALSE(adventure->IsEnemyAttacking());
  EXPECT_FALSE(DialogShown());
  Click(ready);
  EXPECT_TRUE(adventure->IsEnemyAttacking());
  EXPECT_FALSE(DialogShown());
  // The attack does not switch the mode off; the flag is still set afterwards.
  EXPECT_TRUE(adventure->IsProvokeMode);
}

// Each row sets up one condition, asks the gate directly and is then undone, so a refusal can be
// traced to that condition alone. The first row shows that the gate is open by default, without
// which the refusals would prove nothing.
TEST_F(EnemyBarTest, TheClickGate) {
  EnemyGroup* g = Add("A");
  EnemyGroup* other = Add("B");
  MessagePopup* main = InterfacePopups::Current()->MessageDialog.get();
  // The arrange step is a lambda, so an ASSERT that fails inside it ends only the lambda; the loop
  // goes on and the trace names the row.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    EnemyGroup* clicked;
    bool want;
  } cases[] = {
      {"nothing in the way", [] {}, g, true},
      {"a message shows", [&] { ASSERT_TRUE(main->ShowNormalMessage("m", PopupOptions(), false, nullptr)); }, g, false},
      {"a message shows, damage allowed",
       [&] {
         // Same message as in the row before; the flag is the only difference, and it turns the
         // refusal into a pass.
         ASSERT_TRUE(main->ShowNormalMessage("m", PopupOptions(), false, nullptr));
         bar->SetAllowEnemyDamageDuringMessage(true);
       },
       g, true},
      {"forced end-round button", [&] { hud->AddForcedElement(UI_Element::EndRoundButton); }, g, false},
      {"locked enemy bar element", [&] { hud->AddLockedElement(UI_Element::EnemyBar); }, g, false},
      {"the display's lock", [&] { hud->SetIsLocked(true); }, g, false},
      {"the controller locks the bar", [&] { game.controller->SetIsEnemyBarLocked(true); }, g, false},
      {"the spring runs", [&] { bar->ScrollView->StartSpring(ostrel::Vector3(-40, 0, 0)); }, g, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    game.engine.Tick(0.02f);
    EXPECT_EQ(bar->CanClickMiniView(bar->GetMiniView(c.clicked)), c.want);
    // Back to neutral.
    main->Close(false, nullptr);
    bar->SetAllowEnemyDamageDuringMessage(false);
    hud->ClearForcedElements();
    hud->ClearLockedElements();
    hud->SetIsLocked(false);
    game.controller->SetIsEnemyBarLocked(false);
    // Four seconds let a closing popup settle before the next row, which must start with nothing
    // in the way.
    game.Frames(40, 0.1f);
  }
  (void)other;
}

// Seven health points divide the 350 wide bar into cells of 350 / 7 = 50.
TEST_F(EnemyBarTest, TheHealthBarTicksAndLethalLine) {
  EnemyHealthBar* bar0 = dialog->_healthBars[0].get();
  bar0->Initialize(7);
  EXPECT_EQ(bar0->VisibleTicks(), 7);
  EXPECT_FLOAT_EQ(bar0->GridTicks->cellWidth, 50.0f);
  // Integer division: half of 5 is 2. The lethal fill then covers 2 of 7 points, about 0.286, and
  // the line stands at the second tick, index 1.
  bar0->HalfStartingHealth = 5 / 2;
  bar0->IsLethalActive = true;
  bar0->DisplayModifierFX(true);
  const ostrel::Vector3 line = bar0->TransformLethalLine->transform()->position();
  const ostrel::Vector3 tick1 = bar0->SpriteTicks[1]->transform()->position();
  EXPECT_NEAR(line.x, tick1.x, 0.01f);
  EXPECT_NEAR(bar0->SpriteLethalValue->fillAmount(), 2.0f / 7.0f, 1e-5f);
}

TEST_F(EnemyBarTest, TheBarsFillSmoothlyInAQuarterSecond) {
  EnemyHealthBar* bar0 = dialog->_healthBars[0].get();
  // Both objects are made active because the animation advances in Update, which an inactive
  // object does not get.
  dialog->gameObject()->SetActive(true);
  bar0->gameObject()->SetActive(true);
  // Sets the starting values without animation, so the next call has known fills to start from:
  // health goes 1 to 0, sorcery 1 to 0.5, armor stays at 1.
  bar0->SetFills(1.0f, 1.0f, 1.0f, false);
  bar0->SetFills(0.0f, 0.5f, 1.0f, true);
  // Half of the 0.25 s duration. The smooth step at t = 0.5 is 3 * 0.25 - 2 * 0.125 = 0.5, so
  // health should be midway. The frame of zero length after it gives Update another run without
  // moving the time on.
  game.engine.Tick(0.125f);
  game.engine.Tick(0.0f);
  // Half-way in time is half-way in the smooth step.
  EXPECT_NEAR(bar0->SpriteHealthValue->fillAmount(), 0.5f, 0.05f);
  // Another 0.4 s runs well past the end, so the fills must rest exactly on their targets and not
  // overshoot.
  game.Frames(4, 0.1f);
  EXPECT_FALSE(bar0->IsAnimating);
  EXPECT_FLOAT_EQ(bar0->SpriteHealthValue->fillAmount(), 0.0f);
  EXPECT_FLOAT_EQ(bar0->SpriteSorceryValue->fillAmount(), 0.5f);
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

// Selecting by index has to obey the same gate as a tap. With two groups the valid indices are 0
// and 1, so 7 and -1 test both ends.
TEST_F(EnemyBarTest, GraphActionsSelectByIndexThroughTheGate) {
  EnemyGroup* a = Add("A");
  EnemyGroup* b = Add("B");  // index 0: newest first
  bar->SelectIndex(7);       // out of range: nothing
  bar->SelectIndex(-1);
  EXPECT_FALSE(DialogShown());
  // A tutorial that forces the end-round button keeps the selection from opening anything.
  hud->AddForcedElement(UI_Element::EndRoundButton);
  bar->SelectIndex(0);
  game.Frames(4, 0.1f);
  EXPECT_FALSE(DialogShown());
  hud->ClearForcedElements();
  // The same call as before with the forced element gone: that it opens now shows the gate had
  // stopped it, not the index.
  bar->SelectIndex(0);
  game.Frames(4, 0.1f);
  EXPECT_TRUE(DialogShown());
  EXPECT_EQ(dialog->Group(), b);
  // Unselecting drops the highlight of the selected view.
  EXPECT_TRUE(bar->GetMiniView(b)->IsHighlighted());
  bar->Unselect();
  EXPECT_FALSE(bar->GetMiniView(b)->IsHighlighted());
  EXPECT_EQ(bar->SelectedMiniView(), nullptr);
  // The scenario's highlight focuses without opening.
  bar->HighlightEnemy(a);
  EXPECT_TRUE(bar->GetMiniView(a)->IsHighlighted());
  bar->RemoveHighlight(a);
  EXPECT_FALSE(bar->GetMiniView(a)->IsHighlighted());
}

}  // namespace
}  // namespace MOSK::VARN
