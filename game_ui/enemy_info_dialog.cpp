/*
 * Shows one enemy group with its bars and bonuses, lets the player choose damage and abilities,
 * previews the outcome and applies it once confirmed. Load sets the group and clears the choices;
 * each later change goes through UpdateHealth, which recomputes the preview from the group's own
 * figures and leaves the group untouched. CoroutineDisplayDamage alone writes the result to the
 * group, then passes the kills and a possible counter attack to the adventure. The preview in
 * _units and _targeted is what the bars draw from.
 */
#include "game_ui/enemy_info_dialog.h"

#include <algorithm>
#include <string>

#include "content/ui_localization_packet.h"
#include "game_ui/audio_controller.h"
#include "game_ui/enemy_menu.h"
#include "game_ui/ui_game.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "scenario/adventure.h"
#include "scenario/enemy_group.h"
#include "scenario/game_controller.h"

namespace MOSK::VARN {

namespace {

Common::AudioController* Audio() {
  // Instance() is asked only once a controller is initialised; before that the result is null, as
  // with Hud below.
  return Common::AudioController::IsInitialized() ? Common::AudioController::Instance() : nullptr;
}

void SetOn(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

UI_Game* Hud() { return UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr; }

EnemyMenu* Bar(const EnemyInfoDialog* dialog) {
  // The display's own bar comes first; without one the dialog's parents are searched. That can
  // give null as well, so callers test the result.
  if (UI_Game* hud = Hud(); hud != nullptr && hud->EnemyBar) return hud->EnemyBar.get();
  return dialog->GetComponentInParent<EnemyMenu>();
}

const ostrel::Color kGrey(0.5f, 0.5f, 0.5f, 1.0f);

}  // namespace

// --- UIAbilityModifierButton ------------------------------------------------------------------------

void UIAbilityModifierButton::SetActive(bool active) {
  _active = active;
  // An inactive button stays visible: only its collider is switched off, which keeps clicks away,
  // and its sprite and title turn grey.
  if (auto* collider = GetComponent<ostrel::Collider>()) collider->SetEnabled(active);
  const ostrel::Color tint = active ? ostrel::Color::white : kGrey;
  if (ButtonSprite) ButtonSprite->SetColor(tint);
  if (LabelAbilityTitle) LabelAbilityTitle->SetColor(tint);
}

void UIAbilityModifierButton::SetHighlightVisibility(bool visible) {
  if (ButtonSprite) ButtonSprite->SetSpriteName(visible ? "Button2_Pressed" : "Button2_Normal");
  if (!SelectedHighlight) return;
  SelectedHighlight->gameObject()->SetActive(visible);
  if (visible) {
    // Rewound after it is activated and before it plays, so a highlight shown again starts from
    // its beginning.
    SelectedHighlight->ResetToBeginning();
    SelectedHighlight->Play(true);
  }
}

bool UIAbilityModifierButton::IsTweening() const {
  return SelectedHighlight && SelectedHighlight->isActiveAndEnabled();
}

// --- EnemyInfoDialog --------------------------------------------------------------------------------

EnemyGroup* EnemyInfoDialog::Group() const { return _enemyGroup.get(); }

bool EnemyInfoDialog::Locked() const {
  UI_Game* hud = Hud();
  // Without a display nothing is locked. Handlers that open, toggle or confirm ask this first;
  // changing the damage, cancelling the confirmation and closing the bonus text do not.
  return hud != nullptr && hud->IsShowingTutorialMessage();
}

int EnemyInfoDialog::UnitCount() const {
  // Counts the units the group started with, not those alive, so each unit keeps its index and bar
  // after others die. The clamp keeps the count within the fixed unit arrays, and no group gives
  // 0.
  return _enemyGroup ? std::clamp(_enemyGroup->UnitStartCount(), 0, kAttackUnitSlots) : 0;
}

std::array<ostrel::Ref<UIAbilityModifierButton>, 6> EnemyInfoDialog::AbilityButtons() const {
  // Entries can be null, so each loop over them tests before use.
  return {_abilityPierce, _abilitySmite, _abilityLethal, _abilitySunder, _abilityStun, _abilityCleave};
}

UIAbilityModifierButton* EnemyInfoDialog::AbilityButton(AttackAbilityType type) const {
  for (const auto& b : AbilityButtons())
    if (b && b->AbilityType == type) return b.get();
  return nullptr;
}

bool EnemyInfoDialog::IsCombatPanelOpen() const { return _combatDialog && _combatDialog->activeSelf(); }

void EnemyInfoDialog::ResetEnemyState() {
  // Cleared first, so that without a group zeros remain and not the figures of the last one.
  _units = {};
  if (!_enemyGroup) return;
  for (int i = 0; i < kAttackUnitSlots; ++i)
    _units[static_cast<size_t>(i)] = {_enemyGroup->GetUnitHealth(i), _enemyGroup->GetUnitArmor(i),
                                      _enemyGroup->GetUnitSorcery(i)};
}

void EnemyInfoDialog::Load(EnemyGroup* group) {
  _enemyGroup = group;
  _damageToApply = 0;
  _attackAbility = 0;
  _targeted = {};
  ResetEnemyState();
  // For a null group the damage, abilities, targets and units are already cleared; labels, bars
  // and blocked abilities stay as they were.
  if (group == nullptr) return;
  if (_labelEnemyName && group->Model) {
    // A unique name takes precedence over the model's singular name.
    if (!group->UniqueNameKey().empty())
      _labelEnemyName->UpdateLocalization(group->UniqueNameKey());
    else
      _labelEnemyName->UpdateLocalization(group->Model->KeySingular);
  }
  if (_labelConfirmationDialog)
    _labelConfirmationDialog->UpdateText(ostrel::ui::Localization::Format("UI_CONFIRM_DAMAGE_FORMAT", 0));
  if (_enemyGroupMiniViewLarge) _enemyGroupMiniViewLarge->SetModel(group);
  if (_labelDamageToApply) _labelDamageToApply->SetText("0");

  const auto* bonuses = group->ActiveBonuses();
  const size_t bonusCount = bonuses != nullptr ? bonuses->size() : 0;
  for (size_t i = 0; i < _labelBonusNames.size(); ++i) {
    const auto& label = _labelBonusNames[i];
    if (!label) continue;
    const bool shown = i < bonusCount && (*bonuses)[i];
    // The label's parent is switched, so the whole row goes with it. A row is hidden when its
    // index is past the bonuses or its entry is null.
    if (auto* parent = label->transform()->parent()) parent->gameObject()->SetActive(shown);
    if (shown) label->UpdateLocalization((*bonuses)[i]->KeyName);
  }
  SetOn(_labelNoBonus, bonusCount == 0);
  if (_tableBonusNames) _tableBonusNames->SetRepositionNow(true);

  const int count = UnitCount();
  for (size_t i = 0; i < _healthBars.size(); ++i) {
    EnemyHealthBar* bar = _healthBars[i].get();
    if (bar == nullptr) continue;
    const bool shown = static_cast<int>(i) < count;
    bar->gameObject()->SetActive(shown);
    if (!shown) continue;
    const AttackUnit& u = _units[i];
    // Integer half: a health of 7 gives 3.
    bar->HalfStartingHealth = u.health / 2;
    if (bar->LabelSorcery) {
      bar->LabelSorcery->gameObject()->SetActive(u.sorcery > 0);
      bar->LabelSorcery->SetText(std::to_string(u.sorcery));
    }
    if (bar->LabelArmor) {
      bar->LabelArmor->gameObject()->SetActive(u.armor > 0);
      bar->LabelArmor->SetText(std::to_string(u.armor));
    }
    if (bar->TableLabels) bar->TableLabels->SetRepositionNow(true);
  }
  if (_enemyGroupMiniViewLarge) _enemyGroupMiniViewLarge->SetActivationStatus(group->IsExhausted());

  // Built anew for each group, so no block is carried over. The bonuses' masks are joined with OR:
  // one bonus is enough to block an ability, both for its button here and in ToggleAbility.
  _blockedAbilities = 0;
  if (bonuses != nullptr)
    for (const auto& bonus : *bonuses)
      if (bonus) _blockedAbilities |= bonus->BlocksModifiers;
  for (const auto& b : AbilityButtons()) {
    if (!b) continue;
    // Matches _attackAbility, which was cleared above.
    b->SetHighlightVisibility(false);
    b->SetActive(!HasAbility(_blockedAbilities, b->AbilityType));
  }
  // One length for all bars: the group's maximum health, armor and sorcery added up. With 8, 2 and
  // 1 it is 11.
  const int total = group->GetMaxUnitHealth(true) + group->GetMaxUnitArmor(true) + group->GetMaxUnitSorcery(true);
  for (int i = 0; i < count && i < static_cast<int>(_healthBars.size()); ++i) {
    EnemyHealthBar* bar = _healthBars[static_cast<size_t>(i)].get();
    if (bar == nullptr) continue;
    bar->CacheStartingBarValues();
    bar->DisplayModifierFX(true);
    bar->Initialize(total);
    // The bar has its length by now; these are the starting figures, so the fills are set without
    // animation.
    UpdateHealthBar(i, false);
  }
  UpdateConfirmButtonEnabled();
}

void EnemyInfoDialog::Show(bool tween) {
  // With the combat panel open, Show means going back to the info panel: it closes that panel and
  // does nothing else.
  if (IsCombatPanelOpen()) {
    StartCoroutine(CoroutineHideCombatDialog());
    return;
  }
  // Asked before the base class shows the dialog, so the sound plays only when it was not visible
  // yet.
  if (!IsVisible()) VARN_AudioExtension::PlayDefaultWindowOpen(Audio());
  UITweenShowHide::Show(tween);
  if (_buttonCombat) _buttonCombat->SetAlpha(1.0f);
  for (const auto* panel : {&_infoDialog, &_combatDialog})
    if (*panel) (*panel)->transform()->SetLocalPosition(animStart);
  SetOn(_combatDialog, false);
}

void EnemyInfoDialog::OnButtonCombatClicked() {
  if (Locked() || !_combatDialog) return;
  _combatDialog->SetActive(true);
  if (_tweenCombatDialog) _tweenCombatDialog->Play(true);
  VARN_AudioExtension::PlayOpenAttackWindow(Audio());
}

ostrel::Routine EnemyInfoDialog::CoroutineHideCombatDialog() {
  // The blocker keeps input away while the panel closes. The panel is switched off only after the
  // wait, because doing so at once would cut its tween short.
  SetOn(_inputBlocker, true);
  if (_tweenCombatDialog) _tweenCombatDialog->Play(false);
  VARN_AudioExtension::PlayOpenAttackWindow(Audio());
  co_await ostrel::WaitForSeconds(kCombatCloseSeconds);
  SetOn(_combatDialog, false);
  SetOn(_inputBlocker, false);
}

void EnemyInfoDialog::ChangeDamage(int delta) {
  // The damage stays between 0 and kMaxAttackDamage. At 0 a delta of -1 leaves 0, so the text is
  // unchanged and no click is heard.
  _damageToApply = std::clamp(_damageToApply + delta, 0, kMaxAttackDamage);
  const std::string text = std::to_string(_damageToApply);
  if (_labelDamageToApply && _labelDamageToApply->text() != text) {
    VARN_AudioExtension::PlaySoftClickSound(Audio());
    _labelDamageToApply->SetText(text);
  }
  UpdateHealth();
  UpdateConfirmButtonEnabled();
}

void EnemyInfoDialog::OnButtonAbilityClicked(UIAbilityModifierButton* button) {
  if (Locked()) return;
  ToggleAbility(button);
}

void EnemyInfoDialog::ToggleAbility(UIAbilityModifierButton* button) {
  if (button == nullptr || HasAbility(_blockedAbilities, button->AbilityType)) return;
  if (IsAbilityActive(button->AbilityType)) {
    button->SetHighlightVisibility(false);
  } else {
    button->SetHighlightVisibility(true);
    VARN_AudioExtension::PlayAbilityClick(Audio(), static_cast<int>(button->AbilityType));
  }
  // XOR flips this ability's bit and leaves the others: 001 with 100 gives 101, and a second click
  // gives 001 again. The highlight above was chosen from the state before the flip.
  _attackAbility ^= AbilityBit(button->AbilityType);
  UpdateHealth();
  UpdateConfirmButtonEnabled();
}

void EnemyInfoDialog::UpdateConfirmButtonEnabled() {
  // Enabled whatever was chosen: a damage of 0 can be confirmed too and plays as a miss.
  if (_buttonConfirm) _buttonConfirm->SetIsEnabled(true);
}

void EnemyInfoDialog::UpdateHealth() {
  // CalculateHealth replaces _units with its result, so each preview must start from the group's
  // figures. Without this, going from 2 damage to 3 would subtract 5 in all.
  ResetEnemyState();
  CalculateHealth();
  for (int i = 0; i < UnitCount() && i < static_cast<int>(_healthBars.size()); ++i) {
    if (EnemyHealthBar* bar = _healthBars[static_cast<size_t>(i)].get()) bar->IsTargeted = IsUnitTargeted(i);
    UpdateHealthBar(i, true);
  }
  // A chosen stun already shows the group as exhausted, as it will be once the attack is applied.
  if (_enemyGroupMiniViewLarge && _enemyGroup)
    _enemyGroupMiniViewLarge->SetActivationStatus(_enemyGroup->IsExhausted() ||
                                                  IsAbilityActive(AttackAbilityType::Stun));
}

void EnemyInfoDialog::CalculateHealth() {
  // The qualified name reaches the free function; the plain name would find this method.
  const AttackPreview p = MOSK::VARN::CalculateHealth(_units, UnitCount(), _damageToApply, _attackAbility);
  _units = p.units;
  _targeted = p.targeted;
}

bool EnemyInfoDialog::IsUnitTargeted(int unitIndex) const {
  return unitIndex >= 0 && unitIndex < kAttackUnitSlots && _targeted[static_cast<size_t>(unitIndex)];
}

void EnemyInfoDialog::UpdateHealthBar(int unitIndex, bool toAnimate) {
  if (!_enemyGroup || unitIndex < 0 || unitIndex >= static_cast<int>(_healthBars.size())) return;
  EnemyHealthBar* bar = _healthBars[static_cast<size_t>(unitIndex)].get();
  if (bar == nullptr) return;
  const int h = _enemyGroup->GetMaxUnitHealth(true);
  const int a = _enemyGroup->GetMaxUnitArmor(true);
  const int s = _enemyGroup->GetMaxUnitSorcery(true);
  const AttackUnit& u = _units[static_cast<size_t>(unitIndex)];
  // The maximum is the group's, not the unit's: a unit with 3 left in a group whose maximum is 8
  // shows "3/8".
  if (bar->LabelHealth) bar->LabelHealth->SetText(std::to_string(u.health) + "/" + std::to_string(h));
  if (bar->LabelArmor) bar->LabelArmor->SetText(std::to_string(u.armor));
  if (bar->LabelSorcery) bar->LabelSorcery->SetText(std::to_string(u.sorcery));
  SetOn(bar->SpriteSkullIcon, u.health <= 0);
  const HealthBarFills f = HealthBarValues(u, h, a, s);
  // Sorcery comes before armor here, while HealthBarValues takes armor first.
  bar->SetFills(f.health, f.sorcery, f.armor, toAnimate);
  bar->IsTargeted = IsUnitTargeted(unitIndex);
  bar->IsPierceActive = IsAbilityActive(AttackAbilityType::Pierce);
  bar->IsSmiteActive = IsAbilityActive(AttackAbilityType::Smite);
  bar->IsLethalActive = IsAbilityActive(AttackAbilityType::Lethal);
  // Comes after the ability flags are set. A unit with no health left in the preview gets the
  // skull and no modifier effects.
  bar->DisplayModifierFX(u.health > 0);
}

void EnemyInfoDialog::OnButtonConfirmClicked() {
  if (Locked()) return;
  // Load wrote this text with 0, so the chosen damage is filled in before the question is shown.
  // Nothing is applied yet.
  if (_labelConfirmationDialog)
    _labelConfirmationDialog->UpdateText(
        ostrel::ui::Localization::Format("UI_CONFIRM_DAMAGE_FORMAT", std::to_string(_damageToApply)));
  if (_dialogConfirmation) _dialogConfirmation->Show(true);
  VARN_AudioExtension::PlayMenuSelectSound(Audio());
}

void EnemyInfoDialog::OnButtonDamageConfirmationClicked() {
  if (Locked() || !_enemyGroup) return;
  // On the display's object, so that the sequence outlives this dialog's hiding.
  if (UI_Game* hud = Hud())
    hud->StartCoroutine(CoroutineDisplayDamage());
  else
    StartCoroutine(CoroutineDisplayDamage());
}

void EnemyInfoDialog::OnButtonDamageCanceledClicked() {
  // Only the question closes; the chosen damage and abilities stay.
  if (_dialogConfirmation) _dialogConfirmation->Hide(true);
}

void EnemyInfoDialog::OnButtonCancelClicked() {
  if (Locked()) return;
  // Cancel goes back one step at a time: an open question closes first, and the dialog itself at
  // the next press.
  if (_dialogConfirmation && _dialogConfirmation->IsVisible()) {
    _dialogConfirmation->Hide(true);
    return;
  }
  Hide(true);
  EnemyMenu* bar = Bar(this);
  if (bar == nullptr) return;
  bar->CurSelectedGroup.Reset();
  GameController* gc = GameController::Current();
  Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
  // While an enemy is activating, the bar keeps its highlight and selection; otherwise both are
  // cleared.
  if (adventure == nullptr || adventure->ActivatingEnemy() == nullptr) {
    bar->SetHighlight(_enemyGroup.get(), false);
    bar->Unselect();
  }
}

void EnemyInfoDialog::OnButtonBonusClicked() {
  if (Locked() || !_enemyGroup || _enemyGroup->BonusCount() == 0) return;
  VARN_AudioExtension::PlayDefaultWindowOpen(Audio());
  SetOn(_bonusDialog, true);
  if (_tweenBonusDialog) _tweenBonusDialog->Play(true);
  LoadBonusDescriptions(_enemyGroup.get());
}

void EnemyInfoDialog::LoadBonusDescriptions(EnemyGroup* group) {
  if (group == nullptr) {
    ostrel::Debug::LogWarning("Trying to load bonuses for null Enemy");
    return;
  }
  const auto* bonuses = group->ActiveBonuses();
  const size_t count = bonuses != nullptr ? bonuses->size() : 0;
  for (size_t i = 0; i < _labelBonusDescriptions.size(); ++i) {
    const auto& label = _labelBonusDescriptions[i];
    if (!label) continue;
    const bool shown = i < count && (*bonuses)[i];
    label->gameObject()->SetActive(shown);
    if (shown)
      label->UpdateText(ostrel::ui::Localization::Format("UI_BONUS_FORMAT",
                                                         ostrel::ui::Localization::Get((*bonuses)[i]->KeyName),
                                                         ostrel::ui::Localization::Get((*bonuses)[i]->KeyDescription)));
  }
  // Asked for after the labels are switched, so the layout is made from those now shown.
  if (_tableBonusDescriptions) _tableBonusDescriptions->SetRepositionNow(true);
}

void EnemyInfoDialog::OnButtonBonusClosed() {
  if (_tweenBonusDialog) _tweenBonusDialog->Play(false);
  SetOn(_bonusDialog, false);
  VARN_AudioExtension::PlayDefaultWindowClose(Audio());
}

ostrel::Routine EnemyInfoDialog::CoroutineDisplayDamage() {
  // The dialog may go away during the waits, so it is reached through a Ref that is tested after
  // each one. Group, damage, abilities and preview are copied now, because loading another group
  // or a further click would change the members before the attack is applied.
  ostrel::Ref<EnemyInfoDialog> self(this);
  ostrel::Ref<EnemyGroup> group = _enemyGroup;
  const int damage = _damageToApply;
  const AttackAbilities abilities = _attackAbility;
  const AttackUnits calculated = _units;
  const int count = UnitCount();
  if (UI_Game* hud = Hud()) hud->SetInputBlocker(true);
  // Damage alone decides between hit and miss; a stun chosen with 0 damage still takes effect
  // below.
  if (damage != 0) {
    VARN_AudioExtension::PlayAttackHitSound(Audio());
    SetOn(AttackConfirmHitFX, true);
  } else {
    VARN_AudioExtension::PlayAttackMissSound(Audio());
    SetOn(AttackConfirmMissFX, true);
  }
  co_await ostrel::WaitForSeconds(kHitSeconds);
  if (self && self->_dialogConfirmation) self->_dialogConfirmation->Hide(true);
  co_await ostrel::WaitForSeconds(kConfirmHideSeconds);
  if (self) {
    SetOn(self->AttackConfirmHitFX, false);
    SetOn(self->AttackConfirmMissFX, false);
    self->Hide(true);
  }
  // Needs only the group: the attack is applied even if the dialog has gone, and just the bar's
  // update is left out then.
  if (group) {
    AttackUnits before{};
    for (int i = 0; i < kAttackUnitSlots; ++i)
      before[static_cast<size_t>(i)] = {group->GetUnitHealth(i), group->GetUnitArmor(i), group->GetUnitSorcery(i)};
    const AttackUnits after = ApplyAttack(before, calculated, count, abilities);
    for (int i = 0; i < count; ++i) {
      const AttackUnit& u = after[static_cast<size_t>(i)];
      group->SetUnitHealth(i, u.health);
      group->SetUnitArmor(i, u.armor);
      group->SetUnitSorcery(i, u.sorcery);
    }
    // Counted from the two local copies, since the group already holds the new figures: 3 alive
    // before and 1 after make 2 killed.
    const int killed = UnitsAlive(before, count) - UnitsAlive(after, count);
    if (HasAbility(abilities, AttackAbilityType::Stun) && !group->IsExhausted()) group->SetActivated(true);
    GameController* gc = GameController::Current();
    // Held in a Ref because it is used again after a wait, where it is tested once more.
    ostrel::Ref<Adventure> adventure(gc != nullptr ? gc->CurrentAdventure() : nullptr);
    EnemyMenu* bar = self ? Bar(self.get()) : nullptr;
    if (bar != nullptr) {
      // The selection stays only while this group is the one activating and still has units.
      if (!adventure || adventure->ActivatingEnemy() != group.get() || group->UnitsRemaining() == 0)
        bar->Unselect();
      // The card shows the figures left.
      if (EnemyMiniView* card = bar->GetMiniView(group.get())) card->Refresh();
      bar->SetEnemyViewActivationStatus(group.get(), group->IsExhausted());
    }
    // Decided after the damage and the stun are written, so it sees the health left and the new
    // exhausted state.
    const bool counter =
        CanCounterAttack(group->CurrentHealth(), abilities, group->BonusCount() > 0, group->IsExhausted());
    co_await ostrel::WaitForSeconds(kBeforeFinishSeconds);
    // Runs on the adventure, and this routine does not wait for it to end, only for the fixed time
    // below.
    if (adventure && group)
      adventure->StartCoroutine(adventure->CoroutinePerformPlayerAttackFinish(group.get(), killed, counter));
    co_await ostrel::WaitForSeconds(kAfterFinishSeconds);
  }
  // No path returns early, so the blocker set at the start is lifted even when the dialog or the
  // group has gone.
  if (UI_Game* hud = Hud()) hud->SetInputBlocker(false);
}

}  // namespace MOSK::VARN
