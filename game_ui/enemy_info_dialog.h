#pragma once
// The enemy info dialog opened from the enemy bar: the group's name, bonuses
// and one health bar per unit on the information panel; the damage entry, the
// six attack abilities and the confirmation on the combat panel. It previews
// the attack on working copies of the units and changes the group only when
// the players confirm, in a timed sequence run on the display's object.

#include <array>
#include <functional>
#include <vector>

#include "foundation/widgets/ui_tween_show_hide.h"
#include "game_ui/attack_calculator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"

namespace ostrel::ui {
class TweenAlpha;
class UIButton;
class UILabel;
class UISprite;
class UITable;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class EnemyGroup;
class EnemyHealthBar;
class EnemyMiniView;
class UILocalizationPacket;

class UIAbilityModifierButton : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::TweenAlpha> SelectedHighlight;
  AttackAbilityType AbilityType = AttackAbilityType::Pierce;
  ostrel::Ref<ostrel::ui::UISprite> ButtonSprite;
  ostrel::Ref<ostrel::ui::UILabel> LabelAbilityTitle;

  // Pressable (white) or not (grey, no collider).
  void SetActive(bool active);
  bool IsActive() const { return _active; }
  void SetHighlightVisibility(bool visible);
  bool IsTweening() const;

 private:
  bool _active = true;
};

class EnemyInfoDialog : public Common::UITweenShowHide {
 public:
  // Seconds of the apply sequence's steps.
  static constexpr float kHitSeconds = 0.75f;
  static constexpr float kConfirmHideSeconds = 0.75f;
  static constexpr float kBeforeFinishSeconds = 0.5f;
  static constexpr float kAfterFinishSeconds = 1.25f;
  static constexpr float kCombatCloseSeconds = 0.5f;

  ostrel::Ref<ostrel::ui::UILabel> _labelDamageToApply;
  ostrel::Ref<UILocalizationPacket> _labelEnemyName;
  std::vector<ostrel::Ref<UILocalizationPacket>> _labelBonusNames;
  std::vector<ostrel::Ref<UILocalizationPacket>> _labelBonusDescriptions;
  ostrel::Ref<ostrel::GameObject> _bonusDialog;
  ostrel::Ref<ostrel::ui::TweenAlpha> _tweenBonusDialog;
  ostrel::Ref<ostrel::GameObject> _labelNoBonus;
  ostrel::Ref<ostrel::ui::UITable> _tableBonusDescriptions;
  ostrel::Ref<ostrel::ui::UITable> _tableBonusNames;
  std::vector<ostrel::Ref<EnemyHealthBar>> _healthBars;
  ostrel::Ref<UIAbilityModifierButton> _abilityPierce, _abilitySmite, _abilityLethal, _abilitySunder, _abilityStun,
      _abilityCleave;
  ostrel::Ref<EnemyMiniView> _enemyGroupMiniViewLarge;
  ostrel::Ref<ostrel::ui::UIButton> _buttonConfirm;
  ostrel::Ref<ostrel::GameObject> AttackConfirmHitFX;
  ostrel::Ref<ostrel::GameObject> AttackConfirmMissFX;
  ostrel::Ref<Common::UITweenShowHide> _dialogConfirmation;
  ostrel::Ref<UILocalizationPacket> _labelConfirmationDialog;
  ostrel::Ref<ostrel::ui::TweenAlpha> _tweenCombatDialog;
  ostrel::Ref<ostrel::GameObject> _infoDialog;
  ostrel::Ref<ostrel::GameObject> _combatDialog;
  ostrel::Ref<ostrel::ui::UISprite> _buttonCombat;
  ostrel::Ref<ostrel::GameObject> _inputBlocker;
  ostrel::Vector3 animStart = ostrel::Vector3(0, 61, 0);

  void Load(EnemyGroup* group);
  void Show(bool tween) override;

  void OnButtonCombatClicked();
  ostrel::Routine CoroutineHideCombatDialog();
  void OnButtonPlusDamageClicked() { Locked() ? void() : ChangeDamage(1); }
  void OnButtonMinusDamageClicked() { Locked() ? void() : ChangeDamage(-1); }
  void ChangeDamage(int delta);
  void OnButtonAbilityClicked(UIAbilityModifierButton* button);
  void ToggleAbility(UIAbilityModifierButton* button);
  bool IsAbilityActive(AttackAbilityType type) const { return HasAbility(_attackAbility, type); }
  void UpdateConfirmButtonEnabled();
  bool AttackHasEffect() const { return true; }
  void OnButtonConfirmClicked();
  void OnButtonDamageConfirmationClicked();
  void OnButtonDamageCanceledClicked();
  void OnButtonCancelClicked();
  void OnButtonBonusClicked();
  void LoadBonusDescriptions(EnemyGroup* group);
  void OnButtonBonusClosed();
  void UpdateHealth();
  void CalculateHealth();
  void UpdateHealthBar(int unitIndex, bool toAnimate);
  bool IsUnitTargeted(int unitIndex) const;
  void ResetEnemyState();
  // The confirmed attack: effects, the group's new values, the hand-over to the adventure.
  ostrel::Routine CoroutineDisplayDamage();

  EnemyGroup* Group() const;
  int DamageToApply() const { return _damageToApply; }
  AttackAbilities Abilities() const { return _attackAbility; }
  AttackAbilities BlockedAbilities() const { return _blockedAbilities; }
  const AttackUnits& WorkingUnits() const { return _units; }
  bool IsCombatPanelOpen() const;
  UIAbilityModifierButton* AbilityButton(AttackAbilityType type) const;

 private:
  // The tutorial popup holds every entry of the dialog.
  bool Locked() const;
  int UnitCount() const;
  std::array<ostrel::Ref<UIAbilityModifierButton>, 6> AbilityButtons() const;

  ostrel::Ref<EnemyGroup> _enemyGroup;
  int _damageToApply = 0;
  AttackAbilities _attackAbility = 0;
  AttackAbilities _blockedAbilities = 0;
  AttackUnits _units{};
  std::array<bool, kAttackUnitSlots> _targeted{};
};

}  // namespace MOSK::VARN
