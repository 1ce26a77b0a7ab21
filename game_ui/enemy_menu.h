#pragma once
// The enemy bar of the heads-up display: one small view per enemy group in
// play, newest first, in a horizontally scrolling grid. A tap opens the
// group's info dialog with the attack calculator (or, in provoke mode, makes a
// ready group attack); the scenario adds, removes, highlights and greys out
// views as groups enter, act and leave. EnemyHealthBar is the per-unit bar
// of the info dialog.

#include <vector>

#include "foundation/widgets/widget_variants.h"
#include "game_ui/menu_views.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "scenario/enemy_group.h"
#include "scenario/game_services.h"
#include "scenario/services.h"

namespace ostrel {
class Transform;
}
namespace ostrel::ui {
class TweenAlpha;
class TweenColor;
class TweenPosition;
class TweenScale;
class UIGrid;
class UILabel;
class UISprite;
class UITable;
class UITexture;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class EnemyInfoDialog;

class EnemyMiniView : public MiniViewBase<EnemyGroup> {
 public:
  static inline const ostrel::Color kExhaustedTint = ostrel::Color(0.5f, 0.5f, 0.5f, 1.0f);

  ostrel::Ref<ostrel::GameObject> SpriteHighlight;
  ostrel::Ref<ostrel::ui::UISprite> SpriteRanged;
  ostrel::Ref<ostrel::GameObject> EliteParent;
  ostrel::Ref<ostrel::ui::TweenScale> ScaleTween;
  ostrel::Ref<ostrel::ui::UISprite> _spriteUniqueId;
  // The widget of Image (the group's picture, or the placeholder sprite without one).
  ostrel::Ref<ostrel::ui::UITexture> IconTexture;
  ostrel::Ref<ostrel::ui::UISprite> IconPlaceholder;
  // How many figures of the group are still on the table.
  ostrel::Ref<ostrel::ui::UILabel> LabelUnits;

  void SetActivationStatus(bool isExhausted);
  void SetHighlight(bool isHighlighted);
  bool IsHighlighted() const;
  // Sets the tint of the picture (white: as drawn).
  void SetIconTint(const ostrel::Color& color);
  ostrel::Color IconTint() const;
  // The alpha of the whole view (0: faded out for a later fade-in).
  void SetAlpha(float alpha);
  ostrel::Routine CoroutineTweenVisibility(bool isVisible) override;

 protected:
  void LoadModel() override;
};

class EnemyHealthBar : public ostrel::Behaviour {
 public:
  // Width of the bar the ticks divide.
  static constexpr float kBarWidth = 350.0f;
  static constexpr float kAnimDuration = 0.25f;

  ostrel::Ref<ostrel::ui::UILabel> LabelHealth;
  ostrel::Ref<ostrel::ui::UILabel> LabelArmor;
  ostrel::Ref<ostrel::ui::UILabel> LabelSorcery;
  ostrel::Ref<ostrel::ui::UITable> TableLabels;
  ostrel::Ref<ostrel::ui::UISprite> SpriteArmorValue;
  ostrel::Ref<ostrel::ui::UISprite> SpriteSorceryValue;
  ostrel::Ref<ostrel::ui::UISprite> SpriteHealthValue;
  ostrel::Ref<ostrel::GameObject> SpriteSkullIcon;
  ostrel::Ref<ostrel::ui::UISprite> SpriteLethalValue;
  ostrel::Ref<ostrel::GameObject> TransformLethalLine;
  ostrel::Ref<ostrel::GameObject> SpriteTargeted;
  ostrel::Ref<ostrel::ui::UIGrid> GridTicks;
  std::vector<ostrel::Ref<ostrel::GameObject>> SpriteTicks;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenBarTwitch;
  std::vector<ostrel::Ref<ostrel::ui::TweenAlpha>> TweenLethalVisuals;
  std::vector<ostrel::Ref<ostrel::ui::TweenColor>> TweenArmorDisabled;
  std::vector<ostrel::Ref<ostrel::ui::TweenColor>> TweenSorceryDisabled;

  float AnimHealthTarget = 0.0f;
  float AnimSorceryTarget = 0.0f;
  float AnimArmorTarget = 0.0f;
  bool IsAnimating = false;
  bool IsTargeted = false;
  bool IsPierceActive = false;
  bool IsSmiteActive = false;
  bool IsLethalActive = false;
  int HalfStartingHealth = 0;

  void Initialize(int maximumHealth);
  void CacheStartingBarValues();
  void DisplayModifierFX(bool isUnitAlive);
  void DisplayBarMovementFX() {}
  // The three fills at once, or as targets of a 0.25 s animation.
  void SetFills(float health, float sorcery, float armor, bool animate);
  float MaxHealth() const { return _maxHealth; }
  // Ticks shown.
  int VisibleTicks() const;

 protected:
  void Update() override;

 private:
  float _maxHealth = 1.0f;
  float _animHealthStart = 0.0f;
  float _animSorceryStart = 0.0f;
  float _animArmorStart = 0.0f;
  float _animDuration = kAnimDuration;
  float _startTime = 0.0f;
};

class EnemyMenu : public VARN_MenuViewManager<EnemyGroup>, public IEnemyMenu {
 public:
  ostrel::Ref<EnemyInfoDialog> InfoDialog;
  ostrel::Ref<Common::MOSK_UIScrollView> ScrollView;
  ostrel::Ref<EnemyGroup> CurSelectedGroup;

  // The bar the scenario talks to (the display registers it while it lives).
  void SetRegistered(bool on);
  bool AllowEnemyDamageDuringMessage() const { return _allowEnemyDamageDuringMessage; }

  // --- IEnemyMenu
  void Clear() override { MenuViewManager<EnemyGroup>::Clear(); }
  void CreateEnemyView(EnemyGroup* model, bool invisible) override;
  void RemoveEnemyView(EnemyGroup* group) override;
  void SetEnemyViewActivationStatus(EnemyGroup* group, bool isExhausted) override;
  void HighlightEnemy(EnemyGroup* group) override { SetHighlight(group, true); }
  void RemoveHighlight(EnemyGroup* group) override { SetHighlight(group, false); }
  void Unselect() override;
  void SelectIndex(int index) override;
  void SetAllowEnemyDamageDuringMessage(bool allow) override { _allowEnemyDamageDuringMessage = allow; }
  void RefreshViews() override { Refresh(); }

  EnemyMiniView* GetMiniView(const EnemyGroup* group) const;
  bool ContainsViewFor(const EnemyGroup* group) const;
  // The views in bar order (index 0 leftmost).
  std::vector<EnemyMiniView*> Views() const;
  void ShowAndRepositionEnemies();
  void SetHighlight(EnemyGroup* group, bool isHighlighted);
  void FocusEnemyGroup(EnemyGroup* group);
  void ResetScrollView();
  void SetInfoDialogInformation(EnemyGroup* group);
  void SetInfoDialogVisibility(bool visible, bool tween);
  void ShowEnemyInfoDialog(MiniViewBase<>* miniView);
  void OnInfoButtonClicked();
  void OnButtonCloseDialogClicked() { SetInfoDialogVisibility(false, true); }
  // A confirm/cancel question about the selected group on the interrupt popup: the key's
  // first insert is the enemy's name key. Nothing is asked (a warning) with no selection.
  void PromptEnemyFormatted(const std::string& messageKey, const std::string& enemyName,
                            IMessagePopup::DecisionDelegate callback);
  // Closes the main message popup.
  void OnProgress();
  bool ViewsStartActive() const override { return false; }
  // The click gate (public for the driver of the end-to-end run).
  bool CanClickMiniView(MiniViewBase<>* miniView) override;
  // As the view's button does: through the gate.
  void ClickView(EnemyMiniView* view);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Initialize() override;
  void OnMiniViewClicked(MiniViewBase<>* miniView) override;

 private:
  bool _allowEnemyDamageDuringMessage = false;
  bool _registered = false;
};

}  // namespace MOSK::VARN
