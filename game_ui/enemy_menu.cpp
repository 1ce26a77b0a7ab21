/*
 * Fills the enemy bar's cards from their groups, animates the health bars of single units and
 * decides what a click on a card does. A click first passes CanClickMiniView; it then opens or
 * closes the info dialog or, in provoke mode, starts the group's attack. Two pieces of state carry
 * the selection: the selected card, and CurSelectedGroup, which lets a second click on the same
 * group close the dialog. Cards are looked up by the group pointer they hold. A health bar needs
 * Initialize first, since its scale comes from there, and then takes its fills from SetFills, with
 * Update moving them while an animation runs.
 */
#include "game_ui/enemy_menu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/localization_packet.h"
#include "platform/engine/core/debug.h"
#include "game_ui/enemy_info_dialog.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"

namespace MOSK::VARN {

namespace {

// Null both without a controller and without a running adventure, so callers test the result.
Adventure* CurrentAdventure() {
  GameController* gc = GameController::Current();
  return gc != nullptr ? gc->CurrentAdventure() : nullptr;
}

void SetOn(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Equal as the engine's approximate float comparison has it.
bool Approximately(float a, float b) {
  // The tolerance is a millionth of the larger magnitude. The tiny floor is needed when both
  // values are 0: the difference 0 would not be less than a tolerance of 0.
  return std::fabs(b - a) <
         std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::min() * 8.0f);
}

}  // namespace

// --- EnemyMiniView --------------------------------------------------------------------------------

void EnemyMiniView::LoadModel() {
  EnemyGroup* group = Model();
  if (IconTexture) {
    std::shared_ptr<ostrel::Sprite> icon = group != nullptr ? group->Icon() : nullptr;
    const bool picture = icon != nullptr && icon->texture() != nullptr;
    if (picture) {
      IconTexture->SetMainTexture(icon->texture());
      const ostrel::Rect r = icon->rect();
      const float w = static_cast<float>(icon->texture()->width());
      const float h = static_cast<float>(icon->texture()->height());
      // Turns the icon's pixel rectangle into fractions of its texture: x 128 and width 64 in a
      // texture 512 wide become 0.25 and 0.125. A texture without size is skipped, as it would
      // divide by zero.
      if (w > 0 && h > 0) IconTexture->SetUVRect(ostrel::Rect(r.x / w, r.y / h, r.width / w, r.height / h));
    }
    IconTexture->gameObject()->SetActive(picture);
    if (IconPlaceholder) IconPlaceholder->gameObject()->SetActive(!picture);
  }
  // The icon part above also runs without a group, so such a card falls back to the placeholder.
  if (group == nullptr) return;
  if (_spriteUniqueId) {
    const std::optional<std::string> banner = group->BannerSpriteName();
    // The name may be absent, so it is read below only when this holds.
    const bool shown = group->UniqueTokenId() >= 0 && banner.has_value();
    _spriteUniqueId->gameObject()->SetActive(shown);
    if (shown) _spriteUniqueId->SetSpriteName(*banner);
  }
  if (SpriteRanged) SpriteRanged->gameObject()->SetActive(group->IsRanged());
  if (LabelUnits) LabelUnits->SetText(std::to_string(group->UnitsRemaining()));
  SetOn(EliteParent, group->BonusCount() > 0);
  SetActivationStatus(group->IsExhausted());
}

// Both widgets get the color, so the tint stays right when LoadModel switches between picture and
// placeholder.
void EnemyMiniView::SetIconTint(const ostrel::Color& color) {
  if (IconTexture) IconTexture->SetColor(color);
  if (IconPlaceholder) IconPlaceholder->SetColor(color);
}

// Answers for the widget that is showing: the picture when it is on, otherwise the placeholder,
// and white when there is neither.
ostrel::Color EnemyMiniView::IconTint() const {
  if (IconTexture && IconTexture->gameObject()->activeSelf()) return IconTexture->color();
  if (IconPlaceholder) return IconPlaceholder->color();
  return ostrel::Color::white;
}

void EnemyMiniView::SetActivationStatus(bool isExhausted) {
  SetIconTint(isExhausted ? kExhaustedTint : ostrel::Color::white);
}

void EnemyMiniView::SetHighlight(bool isHighlighted) { SetOn(SpriteHighlight, isHighlighted); }

bool EnemyMiniView::IsHighlighted() const { return SpriteHighlight && SpriteHighlight->activeSelf(); }

void EnemyMiniView::SetAlpha(float alpha) {
  if (auto* widget = GetComponent<ostrel::ui::UIWidget>()) widget->SetAlpha(alpha);
}

ostrel::Routine EnemyMiniView::CoroutineTweenVisibility(bool isVisible) {
  // A hidden card or one without a tween has nothing to animate, so it is switched at once.
  if (!gameObject()->activeInHierarchy() || !ScaleTween) {
    gameObject()->SetActive(isVisible);
    co_return;
  }
  if (GetComponent<ostrel::ui::UIWidget>() == nullptr) co_return;
  // Held in local references because the routine sleeps between frames; the loops and the final
  // step test them again after waking. A tween that gets disabled also ends the wait.
  ostrel::Ref<ostrel::ui::TweenScale> tween = ScaleTween;
  ostrel::Ref<ostrel::GameObject> self(gameObject());
  if (isVisible) {
    self->SetActive(true);
    tween->Play(true);
    while (tween && tween->isActiveAndEnabled() && tween->tweenFactor() < 1.0f) co_await ostrel::NextFrame{};
    co_return;
  }
  // Plays backwards and switches the card off only after the wait; doing it first would cut the
  // animation.
  tween->Play(false);
  while (tween && tween->isActiveAndEnabled() && tween->tweenFactor() > 0.0f) co_await ostrel::NextFrame{};
  if (self) self->SetActive(false);
}

// --- EnemyHealthBar ---------------------------------------------------------------------------------

void EnemyHealthBar::Initialize(int maximumHealth) {
  // At least 1, because the cell width and the lethal mark divide by it. The ticks below use the
  // raw maximum, so 0 shows none and 4 shows ticks 0 to 3.
  _maxHealth = static_cast<float>(std::max(maximumHealth, 1));
  for (size_t i = 0; i < SpriteTicks.size(); ++i)
    SetOn(SpriteTicks[i], static_cast<float>(i) < static_cast<float>(maximumHealth));
  if (GridTicks) {
    // One cell is one point of health: a maximum of 4 gives a quarter of the bar.
    GridTicks->cellWidth = kBarWidth / _maxHealth;
    // Tick i marks the end of point i + 1, so the grid starts one cell in.
    ostrel::Transform* t = GridTicks->transform();
    const ostrel::Vector3 p = t->localPosition();
    t->SetLocalPosition(ostrel::Vector3(GridTicks->cellWidth, p.y, p.z));
    GridTicks->Reposition();
  }
}

int EnemyHealthBar::VisibleTicks() const {
  int n = 0;
  for (const auto& tick : SpriteTicks)
    if (tick && tick->activeSelf()) ++n;
  return n;
}

// Starts from the fills on screen, so a new target given in mid-animation continues from there
// without a jump.
void EnemyHealthBar::CacheStartingBarValues() {
  _startTime = ostrel::Time::time();
  _animHealthStart = SpriteHealthValue ? SpriteHealthValue->fillAmount() : 0.0f;
  _animSorceryStart = SpriteSorceryValue ? SpriteSorceryValue->fillAmount() : 0.0f;
  _animArmorStart = SpriteArmorValue ? SpriteArmorValue->fillAmount() : 0.0f;
}

void EnemyHealthBar::SetFills(float health, float sorcery, float armor, bool animate) {
  // Only stores the targets; the sprites move from the next Update on.
  if (animate) {
    AnimHealthTarget = health;
    AnimSorceryTarget = sorcery;
    AnimArmorTarget = armor;
    CacheStartingBarValues();
    IsAnimating = true;
    return;
  }
  // Stops a running animation, which would otherwise overwrite these fills in the next Update.
  IsAnimating = false;
  if (SpriteHealthValue) SpriteHealthValue->SetFillAmount(health);
  if (SpriteSorceryValue) SpriteSorceryValue->SetFillAmount(sorcery);
  if (SpriteArmorValue) SpriteArmorValue->SetFillAmount(armor);
}

void EnemyHealthBar::Update() {
  if (!IsAnimating) return;
  const float t = std::clamp((ostrel::Time::time() - _startTime) / _animDuration, 0.0f, 1.0f);
  // Eases in and out: a quarter of the time gives about 0.16 of the way, half the time gives 0.5.
  // The clamp above keeps a late frame from overshooting.
  const float s = t * t * (3.0f - 2.0f * t);
  const float h = _animHealthStart * (1 - s) + AnimHealthTarget * s;
  const float so = _animSorceryStart * (1 - s) + AnimSorceryTarget * s;
  const float a = _animArmorStart * (1 - s) + AnimArmorTarget * s;
  if (SpriteHealthValue) SpriteHealthValue->SetFillAmount(h);
  if (SpriteSorceryValue) SpriteSorceryValue->SetFillAmount(so);
  if (SpriteArmorValue) SpriteArmorValue->SetFillAmount(a);
  // The three fills must all have arrived. If none had to change, this holds in the first Update,
  // without waiting for the duration.
  if (Approximately(h, AnimHealthTarget) && Approximately(so, AnimSorceryTarget) && Approximately(a, AnimArmorTarget)) {
    IsAnimating = false;
    // Sets the exact targets, since the comparison accepts a small remainder.
    SetFills(AnimHealthTarget, AnimSorceryTarget, AnimArmorTarget, false);
    CacheStartingBarValues();
  }
}

// Expects the caller to have set the public flags and HalfStartingHealth. A flag that is off plays
// its tweens backwards, so calling this again after a change also removes the earlier effect.
void EnemyHealthBar::DisplayModifierFX(bool isUnitAlive) {
  SetOn(SpriteTargeted, IsTargeted);
  for (const auto& tween : TweenArmorDisabled)
    if (tween) tween->Play(IsPierceActive);
  for (const auto& tween : TweenSorceryDisabled)
    if (tween) tween->Play(IsSmiteActive);
  const bool lethal = IsLethalActive && isUnitAlive;
  for (const auto& tween : TweenLethalVisuals)
    if (tween) tween->Play(lethal);
  // Half of 2 on a maximum of 4 fills 0.5 of the bar.
  if (SpriteLethalValue) SpriteLethalValue->SetFillAmount(static_cast<float>(HalfStartingHealth) / _maxHealth);
  // Tick i stands at the end of point i + 1, so a half of 2 puts the line on tick 1. A half of 0
  // is left out, because subtracting 1 would wrap to a huge index.
  if (lethal && HalfStartingHealth >= 1 && TransformLethalLine) {
    const size_t tick = static_cast<size_t>(HalfStartingHealth - 1);
    if (tick < SpriteTicks.size() && SpriteTicks[tick]) {
      ostrel::Transform* line = TransformLethalLine->transform();
      // Copies the world position, so line and tick need not share a parent.
      line->SetPosition(SpriteTicks[tick]->transform()->position());
    }
  }
}

// --- EnemyMenu --------------------------------------------------------------------------------------

void EnemyMenu::Awake() {
  VARN_MenuViewManager<EnemyGroup>::Awake();
}

// Switching off clears the registered menu whoever it is, so _registered records whether this bar
// put itself there.
void EnemyMenu::SetRegistered(bool on) {
  GameSceneServices::SetEnemyMenu(on ? this : nullptr);
  _registered = on;
}

void EnemyMenu::OnDestroy() {
  // A bar that was never registered must not clear the entry of another one.
  if (_registered) SetRegistered(false);
  // The cards go with the scene: no hide routine can start on an object being destroyed.
  Items.clear();
  _selectedMiniView.Reset();
  VARN_MenuViewManager<EnemyGroup>::OnDestroy();
}

void EnemyMenu::Initialize() {
  VARN_MenuViewManager<EnemyGroup>::Initialize();
  if (ScrollView) ScrollView->ResetPosition();
}

// Leaves out empty items and other card types, so a position in this list can differ from the one
// in Items.
std::vector<EnemyMiniView*> EnemyMenu::Views() const {
  std::vector<EnemyMiniView*> out;
  for (const auto& item : Items)
    if (auto* view = dynamic_cast<EnemyMiniView*>(item.get())) out.push_back(view);
  return out;
}

EnemyMiniView* EnemyMenu::GetMiniView(const EnemyGroup* group) const {
  for (EnemyMiniView* view : Views())
    if (view->Model() == group) return view;
  return nullptr;
}

// A null group would match a card that has no model yet, so it is ruled out first.
bool EnemyMenu::ContainsViewFor(const EnemyGroup* group) const { return group != nullptr && GetMiniView(group) != nullptr; }

void EnemyMenu::CreateEnemyView(EnemyGroup* model, bool invisible) {
  // A group without a card goes to the front. If it already has one, the new card is created at
  // that card's index.
  int index = 0;
  for (size_t i = 0; i < Items.size(); ++i) {
    auto* view = dynamic_cast<EnemyMiniView*>(Items[i].get());
    if (view != nullptr && view->Model() == model) {
      index = static_cast<int>(i);
      break;
    }
  }
  auto* view = dynamic_cast<EnemyMiniView*>(CreateNewView(index));
  if (view == nullptr) return;
  view->SetModel(model);
  view->SetIconTint(ostrel::Color::white);
  view->SetHighlight(false);
  if (auto* drag = view->GetComponent<ostrel::ui::UIDragScrollView>(); drag != nullptr && ScrollView)
    drag->scrollView = ScrollView.get();
  ShowAndRepositionEnemies();
  // The call above switches the cards on, so an invisible card keeps its place in the grid and is
  // hidden by alpha alone.
  view->SetAlpha(invisible ? 0.0f : 1.0f);
}

void EnemyMenu::RemoveEnemyView(EnemyGroup* group) {
  EnemyMiniView* view = GetMiniView(group);
  if (view == nullptr) return;
  // Dropped before the card is removed, so the selection does not point at a card that is going
  // away.
  if (_selectedMiniView.get() == view) _selectedMiniView.Reset();
  RemoveView(view);
  ShowAndRepositionEnemies();
  if (ScrollView) ScrollView->BestFit();
}

// Cards are switched on before the grid lays them out, so a card hidden by its tween comes back
// here too.
void EnemyMenu::ShowAndRepositionEnemies() {
  for (const auto& item : Items)
    if (item) item->gameObject()->SetActive(true);
  if (_grid) _grid->Reposition();
}

void EnemyMenu::SetHighlight(EnemyGroup* group, bool isHighlighted) {
  EnemyMiniView* view = GetMiniView(group);
  if (view == nullptr) return;
  view->SetHighlight(isHighlighted);
  // Turning a highlight on also scrolls to the card; turning it off leaves the bar where it is.
  if (isHighlighted) FocusEnemyGroup(group);
}

void EnemyMenu::FocusEnemyGroup(EnemyGroup* group) {
  EnemyMiniView* view = GetMiniView(group);
  if (view == nullptr || !ScrollView) return;
  // Uses the card's index in the manager's list, not its place in Views().
  ScrollView->FocusOnIndex(IndexOf(view));
}

void EnemyMenu::ResetScrollView() {
  if (ScrollView) ScrollView->FocusOnIndex(0);
}

void EnemyMenu::SetEnemyViewActivationStatus(EnemyGroup* group, bool isExhausted) {
  if (EnemyMiniView* view = GetMiniView(group)) view->SetActivationStatus(isExhausted);
}

void EnemyMenu::SetInfoDialogInformation(EnemyGroup* group) {
  if (InfoDialog) InfoDialog->Load(group);
}

void EnemyMenu::SetInfoDialogVisibility(bool visible, bool tween) {
  if (!InfoDialog) return;
  if (visible) {
    InfoDialog->Show(tween);
    return;
  }
  InfoDialog->Hide(tween);
  Adventure* adventure = CurrentAdventure();
  // While a group is activating, the selection survives closing the dialog. It is also kept when
  // there is no adventure.
  if (adventure != nullptr && adventure->ActivatingEnemy() == nullptr) Unselect();
}

void EnemyMenu::PromptEnemyFormatted(const std::string& messageKey, const std::string& enemyName,
                                     IMessagePopup::DecisionDelegate callback) {
  // Only the dialog goes: hiding it through SetInfoDialogVisibility would drop the selection.
  if (InfoDialog) InfoDialog->Hide(true);
  // Without a selected card the question is not asked, and the callback is not called from here.
  if (!_selectedMiniView) {
    ostrel::Debug::LogWarning("No enemy selected to ask \"" + messageKey + "\" about");
    return;
  }
  IA_LocalizationPacket packet(messageKey);
  IA_LocalizationPacket::PacketInsert& name = packet.GetInsert(0);
  // Insert 0 carries the enemy's name as a localization key. The arguments have to be calculated
  // and resolved before LocalizedValue is read for the popup.
  name.IsUsed = true;
  name.Filter = LocalizationFilterType::LocalizationKey;
  name.LocalizationKey = ::LocalizationPacket(enemyName);
  packet.CalculateArguments();
  packet.ResolveArguments();
  IMessagePopup* popup = UI_Game::IsInitialized() ? UI_Game::Instance()->MessageDialogInterrupt() : nullptr;
  ScenarioServices::ShowConfirmCancelMessage(popup, packet.LocalizedValue,
                                             ostrel::ui::Localization::Get(::LocalizationPacket::ConfirmPacket.Key),
                                             ostrel::ui::Localization::Get(::LocalizationPacket::CancelPacket.Key),
                                             std::move(callback));
}

void EnemyMenu::OnProgress() {
  IMessagePopup* main = UI_Game::IsInitialized() ? UI_Game::Instance()->MessageDialog() : nullptr;
  if (main != nullptr) main->Close();
}

void EnemyMenu::Unselect() {
  // Done first, while the selection still tells which card is lit.
  if (auto* view = dynamic_cast<EnemyMiniView*>(_selectedMiniView.get())) view->SetHighlight(false);
  VARN_MenuViewManager<EnemyGroup>::Unselect();
}

// Goes through the normal click, so the same conditions apply as for a press on the card. An index
// outside the list is ignored.
void EnemyMenu::SelectIndex(int index) {
  if (index < 0 || index >= static_cast<int>(Items.size())) return;
  OnMiniViewClicked(Items[static_cast<size_t>(index)].get());
}

void EnemyMenu::ShowEnemyInfoDialog(MiniViewBase<>* miniView) {
  // A selection that already exists is kept, and the group below comes from it and not from the
  // argument.
  if (!_selectedMiniView) _selectedMiniView = miniView;
  auto* selected = dynamic_cast<EnemyMiniView*>(_selectedMiniView.get());
  EnemyGroup* group = selected != nullptr ? selected->Model() : nullptr;
  if (group == nullptr) return;
  // A second request for the same group closes the dialog and forgets the group, so a third opens
  // it again.
  if (group == CurSelectedGroup.get()) {
    SetInfoDialogVisibility(false, true);
    CurSelectedGroup.Reset();
    return;
  }
  CurSelectedGroup = group;
  // A group without a model is remembered as the current one, but the dialog is not loaded or
  // shown for it.
  if (!group->Model) return;
  // Loaded before it is shown, so the dialog does not appear with the previous group's values.
  SetInfoDialogInformation(group);
  for (EnemyMiniView* view : Views()) view->SetHighlight(view == miniView);
  SetInfoDialogVisibility(true, true);
  group->PlayGroupSound();
}

void EnemyMenu::OnInfoButtonClicked() {
  if (UI_Game::IsInitialized() && UI_Game::Instance()->IsShowingMessage()) return;
  // The same button closes an open dialog, or opens it for the selected card. With no selection it
  // does nothing.
  if (InfoDialog && InfoDialog->gameObject()->activeSelf() && InfoDialog->IsVisible()) {
    SetInfoDialogVisibility(false, true);
    return;
  }
  if (_selectedMiniView) ShowEnemyInfoDialog(_selectedMiniView.get());
}

bool EnemyMenu::CanClickMiniView(MiniViewBase<>* miniView) {
  GameController* gc = GameController::Current();
  if (gc != nullptr && gc->IsEndingGame()) return false;
  Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
  auto* view = dynamic_cast<EnemyMiniView*>(miniView);
  // The activating group's own card passes before the checks for messages, tutorials, scrolling
  // and the bar lock, but not once its attack is running. Only the end of the game comes ahead of
  // this.
  if (adventure != nullptr && adventure->ActivatingEnemy() != nullptr && view != nullptr &&
      view->Model() == adventure->ActivatingEnemy() && !adventure->IsEnemyAttacking())
    return true;
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  // _allowEnemyDamageDuringMessage lifts this check alone; the ones after it still apply.
  if (hud != nullptr && hud->IsShowingMessage() && !_allowEnemyDamageDuringMessage) return false;
  if (IsConfirmationDialogOpen()) return false;
  if (hud != nullptr && !hud->CanClickElement(UI_Element::EnemyBar)) return false;
  // Keeps a press during scrolling from counting as a choice of card.
  if (ScrollView && ScrollView->IsMoving()) return false;
  if (gc != nullptr && gc->IsEnemyBarLocked()) return false;
  return true;
}

void EnemyMenu::ClickView(EnemyMiniView* view) {
  if (view != nullptr) view->OnMiniViewButtonClicked();
}

void EnemyMenu::OnMiniViewClicked(MiniViewBase<>* miniView) {
  // The base handler runs before the check, so whatever it does also happens for a click that is
  // then refused.
  VARN_MenuViewManager<EnemyGroup>::OnMiniViewClicked(miniView);
  if (!CanClickMiniView(miniView)) return;
  // Reported only for accepted clicks, and before it is known whether the card has a group.
  if (UI_Game::IsInitialized()) UI_Game::Instance()->OnElementClicked(UI_Element::EnemyBar);
  auto* view = dynamic_cast<EnemyMiniView*>(miniView);
  EnemyGroup* group = view != nullptr ? view->Model() : nullptr;
  if (group == nullptr) return;
  Adventure* adventure = CurrentAdventure();
  if (adventure == nullptr || !adventure->IsProvokeMode) {
    ShowEnemyInfoDialog(miniView);
    return;
  }
  // An exhausted group cannot be provoked. The banner stays up, so another card can still be
  // chosen.
  if (group->IsExhausted()) return;
  if (UI_Game::IsInitialized()) UI_Game::Instance()->SetProvokeBannerVisible(false);
  // Runs on the adventure, so the attack is not tied to this bar's object.
  adventure->StartCoroutine(adventure->CoroutinePerformEnemyAttack(group, false, false));
}

}  // namespace MOSK::VARN
