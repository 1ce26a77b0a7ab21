/*
 * Drives the enemy info dialog from outside, through the same button handlers a player reaches,
 * and checks both the dialog's working copies and the group itself. The fixture builds the game
 * scene, opens the dialog by clicking the group's card and then opens the combat panel, so a test
 * starts with the entry ready. Time moves only when a test runs frames, which is how the preview,
 * the confirmation and the timed apply sequence are told apart. The tests also cover the states
 * that refuse input: a blocked ability, a forced tutorial element and the tutorial popup.
 */
#include "game_ui/enemy_info_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/widgets/widget_variants.h"
#include "game_ui/enemy_menu.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {
namespace {

// A group of three wolves (health 4, armor 1) opened in the calculator.
class AttackDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LevelLoaderScenes::SetCurrent(Scene::Game);
    adventure = game.MakeAdventure(game.MakeAdventureModel(), nullptr);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    game.engine.Tick(0.02f);
    hud = UI_Game::Instance();
    ASSERT_NE(hud, nullptr);
    hud->ResetForScene(Scene::Game);
    bar = hud->EnemyBar.get();
    dialog = bar->InfoDialog.get();
    wolf = game.MakeEnemy("Wolf", 4);
    wolf->Armor = 1;
    // Something to attack with when provoked or striking back.
    wolf->Activations.emplace_back(game.MakeActivation(1, 1, 3, {{2, 3, 1}}));
    group = game.MakeGroup(wolf, 3, "wolves");
    adventure->EnemiesInPlay.emplace_back(group);
    group->AddToTracker(false, false);
    // Opening through the card, not through Load and Show, also gives the bar its selection and
    // highlight.
    bar->ClickView(bar->GetMiniView(group));
    game.Frames(4, 0.1f);
    ASSERT_TRUE(dialog->IsVisible());
    dialog->OnButtonCombatClicked();
    game.Frames(2, 0.1f);
  }
  // The current scene is set through a static call, so it would carry over into the next test if
  // it were not put back.
  void TearDown() override { LevelLoaderScenes::SetCurrent(Scene::Titlescreen); }

  // Presses add to what is already entered, and an ability that is already on is switched off by a
  // second press.
  void Enter(int damage, std::vector<AttackAbilityType> abilities = {}) {
    for (int i = 0; i < damage; ++i) dialog->OnButtonPlusDamageClicked();
    for (AttackAbilityType a : abilities) dialog->OnButtonAbilityClicked(dialog->AbilityButton(a));
  }
  // Reads the group and not the dialog's working copies, as (health,armor,sorcery) for each of the
  // three wolves.
  std::string Units() const {
    std::string s;
    for (int i = 0; i < 3; ++i)
      s += "(" + std::to_string(group->GetUnitHealth(i)) + "," + std::to_string(group->GetUnitArmor(i)) + "," +
           std::to_string(group->GetUnitSorcery(i)) + ")";
    return s;
  }
  bool Blocked() const { return hud->InputBlocker && hud->InputBlocker->activeSelf(); }

  // Declared before the game fixture, so it is constructed first and destroyed after it.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  testing::GameSceneFixture game;
  Adventure* adventure = nullptr;
  UI_Game* hud = nullptr;
  EnemyMenu* bar = nullptr;
  EnemyInfoDialog* dialog = nullptr;
  EnemyModel* wolf = nullptr;
  EnemyGroup* group = nullptr;
};

TEST_F(AttackDialogTest, ThePreviewFollowsTheEntryAndNeverTouchesTheGroup) {
  Enter(6, {AttackAbilityType::Pierce});
  EXPECT_EQ(dialog->_labelDamageToApply->text(), "6");
  EXPECT_EQ(dialog->AbilityButton(AttackAbilityType::Pierce)->ButtonSprite->spriteName(), "Button2_Pressed");
  // Pierce passes the armor: 4 of the 6 points kill the first wolf and the other 2 take the second
  // from 4 to 2 health, with its armor still 1.
  EXPECT_EQ(dialog->WorkingUnits()[1], (AttackUnit{2, 1, 0}));
  EXPECT_EQ(dialog->_healthBars[1]->LabelHealth->text(), "2/4");
  EXPECT_TRUE(dialog->_healthBars[1]->IsTargeted);
  EXPECT_TRUE(dialog->_healthBars[0]->SpriteSkullIcon->activeSelf());
  EXPECT_EQ(Units(), "(4,1,0)(4,1,0)(4,1,0)");
  // Switching it off again recomputes from the group, not from the last preview.
  dialog->OnButtonAbilityClicked(dialog->AbilityButton(AttackAbilityType::Pierce));
  // Without Pierce the first wolf absorbs 1 + 4 = 5 points, and the sixth only removes the second
  // wolf's armor.
  EXPECT_EQ(dialog->WorkingUnits()[1], (AttackUnit{4, 0, 0}));
  // The entry stops at 0 and 99.
  for (int i = 0; i < 10; ++i) dialog->OnButtonMinusDamageClicked();
  // Six presses bring the entry from 6 to 0, and the remaining four change nothing.
  EXPECT_EQ(dialog->DamageToApply(), 0);
  for (int i = 0; i < 120; ++i) dialog->OnButtonPlusDamageClicked();
  EXPECT_EQ(dialog->_labelDamageToApply->text(), "99");
}

TEST_F(AttackDialogTest, TheApplySequenceWritesTheCalculatedUnitsBehindTheBlocker) {
  Enter(6);
  dialog->OnButtonConfirmClicked();
  game.Frames(3, 0.1f);
  ASSERT_TRUE(dialog->_dialogConfirmation->IsVisible());
  dialog->OnButtonDamageConfirmationClicked();
  // The blocker and the hit effect are up at once, before a frame has run, while the group still
  // has its old values.
  EXPECT_TRUE(Blocked());
  EXPECT_TRUE(dialog->AttackConfirmHitFX->activeSelf());
  EXPECT_EQ(Units(), "(4,1,0)(4,1,0)(4,1,0)");
  // Hundredths of a second, so that each wait ends within a frame of its time.
  auto run = [&](float seconds) { game.Frames(static_cast<int>(seconds * 100 + 0.5f), 0.01f); };
  // Adding 0.5 before the cast rounds to the nearest frame count. These 145 frames stop just short
  // of the write at 1.5 s.
  run(1.45f);
  EXPECT_EQ(Units(), "(4,1,0)(4,1,0)(4,1,0)");
  run(0.1f);  // written at 0.75 + 0.75 s
  // The first wolf is dead, but the second reads armor 1 again although the preview had used it
  // up.
  EXPECT_EQ(Units(), "(0,0,0)(4,1,0)(4,1,0)");
  EXPECT_FALSE(dialog->AttackConfirmHitFX->activeSelf());
  run(1.6f);  // 3.15 s
  EXPECT_FALSE(dialog->IsVisible());
  // The four waits from kHitSeconds to kAfterFinishSeconds add up to 3.25 s, so the blocker is
  // still up at 3.15 s and gone at 3.35 s, while the dialog has closed earlier.
  EXPECT_TRUE(Blocked());
  run(0.2f);  // 3.35 s
  EXPECT_FALSE(Blocked());
  // One unit killed: the removal reminder is on the main popup.
  EXPECT_TRUE(InterfacePopups::Current()->MessageDialog->IsShowingMessage());
}

TEST_F(AttackDialogTest, StunExhaustsAndForbidsTheCounterAttack) {
  struct Case {
    const char* name;
    std::vector<AttackAbilityType> abilities;
    bool exhaustedBefore;
    bool counter;
  } cases[] = {
      {"a ready group strikes back", {}, false, true},
      {"stunned: exhausted, no counter", {AttackAbilityType::Stun}, false, false},
      {"exhausted without bonus: no counter", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one group, and the stunned case leaves it exhausted, so the state is set
    // anew for each.
    group->SetActivated(c.exhaustedBefore);
    dialog->Load(group);
    Enter(0, c.abilities);
    // Calls the confirmation's handler directly, without opening the confirmation first.
    dialog->OnButtonDamageConfirmationClicked();
    game.Frames(40, 0.1f);
    EXPECT_EQ(Units(), "(4,1,0)(4,1,0)(4,1,0)");
    // Stun is the only ability in the table, so a non-empty list means a stunned group.
    EXPECT_EQ(group->IsExhausted(), c.exhaustedBefore || !c.abilities.empty());
    // The counter-attack asks whether the group can attack on the main popup.
    EXPECT_EQ(adventure->IsEnemyAttacking(), c.counter);
    hud->CloseAllMessageDialogs();
    game.Frames(40, 0.1f);
    // A counter-attack still running after the first closing gets a second one, so that it does
    // not answer for the next case.
    if (adventure->IsEnemyAttacking()) {
      hud->CloseAllMessageDialogs();
      game.Frames(40, 0.1f);
    }
  }
}

TEST_F(AttackDialogTest, ABlockedAbilityIsDisabledAndRefused) {
  EnemyBonusModel* armored = game.MakeBonus(7, 0, {});
  armored->BlocksModifiers = AbilityBit(AttackAbilityType::Pierce);
  group->Add(armored, false);
  // The dialog was loaded before the bonus was added, so it is loaded again to take in the block.
  dialog->Load(group);
  UIAbilityModifierButton* pierce = dialog->AbilityButton(AttackAbilityType::Pierce);
  EXPECT_FALSE(pierce->IsActive());
  // Toggling directly skips the button's click handler, so the refusal has to come from
  // ToggleAbility.
  dialog->ToggleAbility(pierce);
  EXPECT_FALSE(dialog->IsAbilityActive(AttackAbilityType::Pierce));
  EXPECT_TRUE(dialog->AbilityButton(AttackAbilityType::Smite)->IsActive());
}

TEST_F(AttackDialogTest, TheCombatButtonIsAnElementTutorialsCanForce) {
  dialog->Load(group);
  // SetUp left the combat panel open; loading and showing again brings back the information panel
  // alone.
  dialog->Show(false);
  game.Frames(8, 0.1f);
  ASSERT_FALSE(dialog->IsCombatPanelOpen());
  auto* button = dialog->transform()->Find("InfoPanel/ButtonCombat")->GetComponent<Common::MOSK_UIButton>();
  ASSERT_NE(button, nullptr);
  // Forced elsewhere: refused.
  hud->AddForcedElement(UI_Element::EndRoundButton);
  button->OnClick();
  EXPECT_FALSE(dialog->IsCombatPanelOpen());
  // The earlier forced element is cleared first, leaving the combat button as the only one forced.
  hud->ClearForcedElements();
  hud->AddForcedElement(UI_Element::OpenCombatDialogButton);
  button->OnClick();
  EXPECT_TRUE(dialog->IsCombatPanelOpen());
  EXPECT_EQ(hud->LastTutorialClicked(), UI_Element::OpenCombatDialogButton);
}

TEST_F(AttackDialogTest, TheTutorialPopupHoldsTheEntry) {
  MessagePopup* tutorial = InterfacePopups::Current()->MessageDialogTutorialGameScene.get();
  ASSERT_TRUE(tutorial->ShowNormalMessage("t", PopupOptions(), false, nullptr));
  game.engine.Tick(0.02f);
  // The plus handler asks Locked() before it changes the damage, so three presses leave it at 0.
  Enter(3, {AttackAbilityType::Cleave});
  EXPECT_EQ(dialog->DamageToApply(), 0);
  EXPECT_EQ(dialog->Abilities(), 0);
  dialog->OnButtonDamageConfirmationClicked();
  game.Frames(40, 0.1f);
  EXPECT_EQ(Units(), "(4,1,0)(4,1,0)(4,1,0)");
}

}  // namespace
}  // namespace MOSK::VARN
