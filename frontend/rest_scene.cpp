/*
 * Runs the screen on which the party prepares for its next adventure, and builds its widgets.
 * ResetScene puts a visit in its starting state, then a reveal coroutine fades in the main menu
 * or, on a first visit, the role selection. A click on a hero card goes to DisplayHeroRoles or
 * DisplayHeroSkills, whichever SetHandler hung on it last, and both keep the hero in
 * _curSelectedHero for the clicks that follow. Changes go into the current GameData, and the views
 * are then refreshed from it. Menu transitions hold input while they run, and coroutines test a
 * Ref to the scene after each wait before touching members.
 */
#include "frontend/rest_scene.h"

#include <algorithm>

#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "frontend/frontend_audio.h"
#include "frontend/frontend_ui.h"
#include "frontend/interlude.h"
#include "frontend/widget_building.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/text_compare.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "scenario/game_data.h"

namespace MOSK::VARN {

using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::TweenAlpha;
namespace B = MOSK::VARN::Build;

namespace {

// Heights are those of the row's centre. A card is 240 high, so here the cards reach from 355 down
// to 115.
const Vector3 kRowMainMenu(-2.1f, 235.0f, 0.0f);
// A hundred lower than in the main menu, which puts the card tops at 255 and leaves room for the
// title banner, whose lower edge is at 288 (318 less half of 60).
const Vector3 kRowRoleSelection(-2.1f, 135.0f, 0.0f);
// Distance between two role buttons. BuildRestPanel places the buttons with it and
// DisplayRoleSelection sizes their backing with it, so both follow when it changes.
constexpr float kRoleButtonStep = 44.0f;
// The page's backing is 400 high and centred here, so it spans 95 to -305 and stays below the hero
// cards, which end at 115.
constexpr float kSkillsPageY = -105.0f;
// Just below the hero row's cards (kRowMainMenu's height less half a card).
constexpr float kSkillBlockerTop = 110.0f;

// The non-template overload wins for a Ref to a GameObject; Refs to components take the template
// below. Both ignore an empty Ref, so optional widgets need no test at the call.
void SetOn(const ostrel::Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
template <class C>
void SetOn(const ostrel::Ref<C>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
// Reads the object's own flag, not that of its parents: a panel counts as on even while something
// above it is inactive.
template <class C>
bool IsOn(const ostrel::Ref<C>& c) {
  return c && c->gameObject()->activeSelf();
}

// Forward from the start, or backward from the end.
void PlayFromStart(const ostrel::Ref<TweenAlpha>& t, bool forward) {
  if (!t) return;
  // The object is woken first because a fading panel switches itself off at alpha 0, and a panel
  // that was faded out before would otherwise stay hidden.
  t->gameObject()->SetActive(true);
  // The factor runs along the tween, not along the alpha. PanelMain is built from 1 to 0, so
  // forward = false sets factor 1 (alpha 0) and plays back to alpha 1: it fades in. The role
  // panels are built from 0 to 1 and fade in with forward = true.
  t->SetTweenFactor(forward ? 0.0f : 1.0f);
  t->Play(forward);
}

// Sets no starting factor and does not wake the object, unlike PlayFromStart. That suits fading
// out: a panel that is already off stays off.
void Play(const ostrel::Ref<TweenAlpha>& t, bool forward) {
  if (t && t->gameObject()->activeInHierarchy()) t->Play(forward);
}

// Writes the alpha directly without playing anything. The reveals use it to keep a panel invisible
// through the wait before its fade.
void SetAlpha(const ostrel::Ref<TweenAlpha>& t, float alpha) {
  if (t) t->SetValue(alpha);
}

// Null while no game is bound, so callers test the result before using it.
GameData* Data() { return GameData::Current(); }

}  // namespace

void UIRestScene::Awake() {
  // The first instance to wake keeps both registrations; a second one leaves them alone.
  if (s_current == nullptr) s_current = this;
  if (FrontEndServices::UIRestScene() == nullptr) FrontEndServices::SetUIRestScene(this);
}

void UIRestScene::OnDestroy() {
  // Each registration is cleared only if it is this scene's own, so destroying a second instance
  // does not unregister the first.
  if (s_current == this) s_current = nullptr;
  if (FrontEndServices::UIRestScene() == this) FrontEndServices::SetUIRestScene(nullptr);
}

void UIRestScene::UpdateLoreLabels(int lore) {
  for (const auto& label : LoreLabels)
    if (label) label->SetText(Common::MOSKTools::GetNumeralString(lore));
}

// A role id of -1 means that the hero has no role. Without a game the answer is true, which keeps
// Embark disabled instead of letting an empty party leave.
bool UIRestScene::AnyHeroWithoutRole() {
  GameData* data = Data();
  if (data == nullptr) return true;
  for (int i = 0; i < data->PlayerCount(); ++i)
    if (data->GetHeroRoleId(i) == -1) return true;
  return false;
}

// Has to be called after every change to a hero's role, as nothing here watches GameData.
// OnRoleSelected and ResetScene both end with it.
void UIRestScene::UpdateEmbarkState() {
  if (!ButtonEmbark) return;
  ButtonEmbark->SetIsEnabled(true);
  if (AnyHeroWithoutRole()) ButtonEmbark->SetIsEnabled(false);
}

// Brings the screen to the start of a visit whatever state the last one left. The steps depend on
// each other: panels go off first, _firstVisit is worked out next, and the title, the Back button,
// the card handlers and the choice of reveal all follow from it.
void UIRestScene::ResetScene() {
  _embarking = false;
  // Heroes of a game bound since the last visit: nothing of the former party is kept.
  _curSelectedHero = nullptr;
  // The selected tab goes together with the selected hero, as LoadSkills and OnSkillSelected
  // combine the two to find the XP they work on.
  _curSelectedRole.Reset();
  GameFsmVariables* vars = GameData::GlobalVariables();
  // Shows 0 when there are no global variables.
  UpdateLoreLabels(vars != nullptr ? vars->Lore() : 0);
  SetOn(InventoryHighlight, IsAnyItemUpgradable());
  // Looked up by name only if nothing has been assigned yet; the result is kept for later visits.
  if (!InputBlocker) {
    if (GameObject* found = GameObject::Find("Panel_InputBlocker")) InputBlocker = found;
  }
  // The menu panels are switched off here and woken again by the reveal coroutines, so neither
  // menu shows through while the other comes in.
  SetOn(PanelMain, false);
  SetOn(PanelRoleSelection, false);
  SetOn(PanelRoleButtons, false);
  SetOn(RoleSelectionTween, false);
  SetOn(SelectedHighlight, false);
  // A visit starts on the menu: the pages of the last one are closed.
  SetOn(SkillsTween, false);
  SetOn(InventoryTween, false);
  SetOn(PanelItemUpgrade, false);
  SetOn(PanelReplaceFX, false);
  SetOn(Content_HeroItems, false);
  SetOn(PanelMessageDialog, false);
  // A message left open by the last visit is closed without a follow-up action.
  if (IMessagePopup* dialog = Dialog()) dialog->Close(false, nullptr);
  // Views let go of the former party before LoadHeroes hands out new models. LoadHeroes reaches
  // only as many views as there are players, so the rest would otherwise keep their old hero.
  for (const auto& view : HeroViews)
    if (view) view->Unload();

  AdventureModel* upcoming = GetUpcomingAdventure();
  GameData* data = Data();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  CampaignModel* campaign = data != nullptr ? data->CurrentCampaign() : nullptr;
  // Both conditions are needed: the next adventure is the campaign's first, and the record lists
  // none as completed. With even one completed adventure the visit starts on the main menu,
  // although the first adventure may be the one coming up.
  _firstVisit = upcoming != nullptr && campaign != nullptr && upcoming->Id() == campaign->GetFirstAdventureID() &&
                record != nullptr && record->CompletedAdventureIds.empty();
  if (RoleSelectionTitle) RoleSelectionTitle->UpdateLocalization(_firstVisit ? kSelectRoles : kEditRoles);
  // On a first visit the roles come straight after the start and there is no main menu behind them
  // to go back to.
  SetOn(BackButton, !_firstVisit);
  // Must run before the reveal, which fades in the row this fills and, for the second menu, opens
  // the role buttons beside one of its cards.
  LoadHeroes(!_firstVisit);
  if (_firstVisit) RevealSecondMenu();
  else RevealFirstMenu();
  // With no adventure left the same button finishes the campaign: CoroutineEmbark then goes to the
  // title screen.
  if (LabelEmbark) LabelEmbark->UpdateLocalization(upcoming != nullptr ? "UI_EMBARK" : "UI_FINISH");
  UpdateEmbarkState();
}

// A dialog assigned to this scene takes precedence over the one of the game UI. The result may be
// null, so callers test it.
IMessagePopup* UIRestScene::Dialog() const {
  if (MessageDialog != nullptr) return MessageDialog;
  IUIGame* ui = ScenarioServices::UIGame();
  return ui != nullptr ? ui->MessageDialog() : nullptr;
}

// Gives a card its one click action and takes away the former one. _viewHooks runs parallel to
// HeroViews and holds the id of each subscription, with 0 for none. Without the removal, a card
// used in both menus would open the role buttons and the skill page on the same click.
// Handler::None only removes.
void UIRestScene::SetHandler(RestHeroView* view, Handler handler) {
  const size_t i = static_cast<size_t>(std::find_if(HeroViews.begin(), HeroViews.end(),
                                                    [&](const auto& v) { return v.get() == view; }) -
                                       HeroViews.begin());
  // A view that is not in HeroViews has no slot for its subscription and is left alone.
  if (i >= HeroViews.size()) return;
  _viewHooks.resize(HeroViews.size(), 0);
  if (_viewHooks[i] != 0) view->ViewClicked.Remove(_viewHooks[i]);
  _viewHooks[i] = 0;
  if (handler == Handler::Roles)
    _viewHooks[i] = view->ViewClicked.Add([this](MiniViewBase<>* v) { DisplayHeroRoles(v); });
  else if (handler == Handler::Skills)
    _viewHooks[i] = view->ViewClicked.Add([this](MiniViewBase<>* v) { DisplayHeroSkills(v); });
}

// Fills the row from the party. The flag picks subtitle and click action together: XP goes with
// the skill page, the role name with the role buttons. Players beyond the number of views are
// skipped.
void UIRestScene::LoadHeroes(bool showXP) {
  // Everything goes off first, so a party of three after one of five leaves no two stale cards
  // behind.
  for (const auto& view : HeroViews) SetOn(view, false);
  for (const auto& icon : HeroIcons) SetOn(icon, false);
  GameData* data = Data();
  const int party = data != nullptr ? data->PlayerCount() : 0;
  for (int i = 0; i < party; ++i) {
    if (i >= static_cast<int>(HeroViews.size()) || !HeroViews[static_cast<size_t>(i)]) continue;
    RestHeroView* view = HeroViews[static_cast<size_t>(i)].get();
    Hero* hero = data->GetHero(i);
    view->SetModel(hero);
    SetHandler(view, Handler::None);
    if (i < static_cast<int>(HeroIcons.size()) && HeroIcons[static_cast<size_t>(i)]) {
      HeroIcons[static_cast<size_t>(i)]->gameObject()->SetActive(true);
      // The icon is built fully transparent, so it becomes visible only through the colour given
      // here.
      HeroIcons[static_cast<size_t>(i)]->SetColor(HeroIconColor(hero != nullptr ? hero->Model() : nullptr));
    }
    if (showXP) {
      view->DisplaySubtitleXP();
      SetHandler(view, Handler::Skills);
    } else {
      view->DisplaySubtitleRole();
      SetHandler(view, Handler::Roles);
    }
    view->gameObject()->SetActive(true);
  }
  // Last, because the grid leaves out inactive cards: placed any earlier it would not count the
  // ones just switched on.
  if (HeroGrid) HeroGrid->Reposition();
}

// _pendingReveal is noted before the coroutine starts and cleared once its fades are under way. A
// reveal that did not get that far is started again by OnEnable.
void UIRestScene::RevealFirstMenu() {
  _pendingReveal = Reveal::First;
  StartCoroutine(CoroutineRevealFirstMenu());
}

void UIRestScene::RevealSecondMenu() {
  _pendingReveal = Reveal::Second;
  StartCoroutine(CoroutineRevealSecondMenu());
}

// Starts an unfinished reveal over from its beginning. Once a reveal has cleared _pendingReveal,
// enabling the scene again does nothing here.
void UIRestScene::OnEnable() {
  if (_pendingReveal == Reveal::First) RevealFirstMenu();
  else if (_pendingReveal == Reveal::Second) RevealSecondMenu();
}

// Hides row and menu, waits half a second, then fades both in. Both tweens run from alpha 1 to 0,
// which is why they are played backward.
ostrel::Routine UIRestScene::CoroutineRevealFirstMenu() {
  ostrel::Ref<UIRestScene> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  if (HeroGrid) {
    // Scale and position are set while the row is invisible, so the jump from the role selection's
    // height is not seen.
    HeroGrid->transform()->SetLocalScale(Vector3(1, 1, 1));
    HeroGrid->transform()->SetLocalPosition(kRowMainMenu);
  }
  SetAlpha(PanelHeroesTweenAlpha, 0.0f);
  SetAlpha(PanelMain, 0.0f);
  co_await ostrel::WaitForSeconds(0.5f);
  // The scene may have been destroyed during the wait. The Ref lives in the coroutine and tells so
  // without touching the scene's own members.
  if (!self) co_return;
  PlayFromStart(PanelHeroesTweenAlpha, false);
  PlayFromStart(PanelMain, false);
  _pendingReveal = Reveal::None;
  hold.Release();
}

// Goes straight to the role selection, without the main menu. The row fades in backward, as its
// tween ends at alpha 0, while the two role panels are built the other way round and play forward.
ostrel::Routine UIRestScene::CoroutineRevealSecondMenu() {
  ostrel::Ref<UIRestScene> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  if (HeroGrid) HeroGrid->transform()->SetLocalPosition(kRowRoleSelection);
  SetAlpha(PanelHeroesTweenAlpha, 0.0f);
  co_await ostrel::WaitForSeconds(0.5f);
  if (!self) co_return;
  SetOn(PanelRoleSelection, true);
  SetOn(RoleSelectionTween, true);
  PlayFromStart(PanelHeroesTweenAlpha, false);
  PlayFromStart(PanelRoleSelection, true);
  PlayFromStart(RoleSelectionTween, true);
  // The role buttons wait for the fades, since they are placed beside a card that should be in
  // view by then.
  co_await ostrel::WaitForSeconds(1.0f);
  if (!self) co_return;
  _pendingReveal = Reveal::None;
  // Opens the buttons at the first hero without a role, so the player can choose at once without
  // clicking a card.
  DisplayHeroRoles(GetNextEmptyHero());
  hold.Release();
}

void UIRestScene::OnContinueClicked() {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  ClearSelections();
  StartCoroutine(CoroutineToRoleSelection());
}

// Changes from the main menu to the role selection with input held throughout. The banner comes in
// while the menu fades out, and the Back button's panel follows half a second later. Cards change
// their click action now and their subtitle after the wait.
ostrel::Routine UIRestScene::CoroutineToRoleSelection() {
  ostrel::Ref<UIRestScene> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  PlayFromStart(RoleSelectionTween, true);
  // Forward takes PanelMain to alpha 0, where its finish callback switches the object off.
  Play(PanelMain, true);
  if (HeroGrid) HeroGrid->transform()->SetLocalPosition(kRowRoleSelection);
  for (const auto& view : HeroViews)
    if (view) SetHandler(view.get(), Handler::Roles);
  SetAlpha(PanelRoleSelection, 0.0f);
  co_await ostrel::WaitForSeconds(0.5f);
  if (!self) co_return;
  PlayFromStart(PanelRoleSelection, true);
  for (const auto& view : HeroViews)
    if (view && view->Model() != nullptr) view->DisplaySubtitleRole();
  co_await ostrel::WaitForSeconds(0.5f);
  if (!self) co_return;
  // When all heroes already have a role this gets null and no buttons open; the player then clicks
  // the card to be changed.
  DisplayHeroRoles(GetNextEmptyHero());
  if (IsTutorial()) SendEvent("TUTORIAL_ROLE_SELECTION");
  hold.Release();
}

void UIRestScene::OnBackClicked() {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), false);
  ClearSelections();
  StartCoroutine(CoroutineFromRoleSelection());
}

// The reverse of CoroutineToRoleSelection: role panels fade out, the row returns to its upper
// place with XP subtitles, then the main menu fades in. Roles chosen so far are already in
// GameData, so going back undoes none of them.
ostrel::Routine UIRestScene::CoroutineFromRoleSelection() {
  ostrel::Ref<UIRestScene> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  // Puts the panel at full alpha, so its fade out starts from the same point even if its fade in
  // was cut short.
  if (PanelRoleSelection) PanelRoleSelection->SetTweenFactor(1.0f);
  Play(PanelRoleSelection, false);
  Play(RoleSelectionTween, false);
  Play(PanelRoleButtons, false);
  for (const auto& view : HeroViews)
    if (view) SetHandler(view.get(), Handler::Skills);
  co_await ostrel::WaitForSeconds(0.5f);
  if (!self) co_return;
  // Switched off outright, so the panels are gone before the main menu returns, whether or not
  // their fades have reached the end.
  SetOn(PanelRoleButtons, false);
  SetOn(PanelRoleSelection, false);
  SetOn(RoleSelectionTween, false);
  if (HeroGrid) HeroGrid->transform()->SetLocalPosition(kRowMainMenu);
  GameData* data = Data();
  for (int i = 0; data != nullptr && i < data->PlayerCount() && i < static_cast<int>(HeroViews.size()); ++i)
    if (HeroViews[static_cast<size_t>(i)]) HeroViews[static_cast<size_t>(i)]->DisplaySubtitleXP();
  PlayFromStart(PanelMain, false);
  co_await ostrel::WaitForSeconds(0.5f);
  if (!self) co_return;
  hold.Release();
}

// --- Role selection ------------------------------------------------------------------

void UIRestScene::DisplayHeroRoles(MiniViewBase<>* view) {
  if (view == nullptr) {
    HideRoleSelectionWindow();
    return;
  }
  auto* hero = dynamic_cast<RestHeroView*>(view);
  if (hero == nullptr) return;
  _curSelectedHero = hero->Model();
  const Vector3 target = hero->Pos_RoleSelection ? hero->Pos_RoleSelection->transform()->position()
                                                 : hero->transform()->position();
  StartCoroutine(CoroutineMoveRoleButtons(target));
  DisplayRoleSelection(hero);
}

// Carries the one shared button panel from card to card. If it is showing, it fades out first and
// only then moves, so it does not jump across the row. With input held, a second click cannot
// start another move meanwhile.
ostrel::Routine UIRestScene::CoroutineMoveRoleButtons(Vector3 target) {
  ostrel::Ref<UIRestScene> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  if (IsOn(PanelRoleButtons)) {
    PanelRoleButtons->Play(false);
    co_await ostrel::WaitForSeconds(0.25f);
    if (!self) co_return;
  }
  if (PanelRoleButtons) {
    // Needed even when the panel was on at the start, since reaching alpha 0 in the fade above
    // switches it off.
    PanelRoleButtons->gameObject()->SetActive(true);
    PanelRoleButtons->transform()->SetPosition(target);
    PlayFromStart(PanelRoleButtons, true);
  }
  co_await ostrel::WaitForSeconds(0.2f);
  if (!self) co_return;
  hold.Release();
}

// Fills the buttons for the given card, which must not be null. A role is greyed out if it is
// barred for this hero model or if anyone in the party holds it, the edited hero included. Only as
// many roles are offered as there are buttons.
void UIRestScene::DisplayRoleSelection(RestHeroView* view) {
  for (const auto& button : HeroRoles) SetOn(button, false);
  GameData* data = Data();
  // Sorted on a copy: the catalogue's own order stays as it is.
  _offeredRoles.clear();
  for (const auto& role : UserCollectionManager::GetRoles(true))
    if (role) _offeredRoles.push_back(role.get());
  const std::string locale = ostrel::ui::Localization::language();
  // Ordered by the translated name under the rules of the language, not by key, so the order can
  // differ between languages. Roles with equal names keep the catalogue's order.
  std::stable_sort(_offeredRoles.begin(), _offeredRoles.end(), [](RoleModel* a, RoleModel* b) {
    return ostrel::CompareCulture(ostrel::ui::Localization::Get(a->NameKey.str()),
                                  ostrel::ui::Localization::Get(b->NameKey.str())) < 0;
  });
  (void)locale;
  if (_offeredRoles.size() > HeroRoles.size())
    Common::MOSKDebug::LogError("The role panel has " + std::to_string(HeroRoles.size()) + " buttons for " +
                                std::to_string(_offeredRoles.size()) + " roles; the last ones are not offered");
  _roleHooks.resize(HeroRoles.size(), 0);
  const HeroModel* edited = view->Model() != nullptr ? view->Model()->Model() : nullptr;
  for (size_t k = 0; k < _offeredRoles.size() && k < HeroRoles.size(); ++k) {
    RoleMiniView* button = HeroRoles[k].get();
    if (button == nullptr) continue;
    RoleModel* role = _offeredRoles[k];
    button->gameObject()->SetActive(true);
    button->gameObject()->SetName("RoleButton_" + std::to_string(role->Id()));
    button->SetModel(role);
    // The panel is filled anew for each hero. Without removing the old subscription, one click
    // after three fillings would choose the role three times.
    if (_roleHooks[k] != 0) button->ViewClicked.Remove(_roleHooks[k]);
    _roleHooks[k] = button->ViewClicked.Add([this](MiniViewBase<>* v) { OnRoleSelected(v); });
    bool enabled = true;
    for (const auto& restricted : role->RestrictedHeroes)
      if (restricted && restricted.get() == edited) enabled = false;
    for (int i = 0; data != nullptr && i < data->PlayerCount(); ++i)
      if (data->GetHeroRoleId(i) == role->Id()) enabled = false;
    if (button->RoleButton) button->RoleButton->SetIsEnabled(enabled);
  }
  // The panel's backing fits the buttons shown.
  const int shown = static_cast<int>(std::min(_offeredRoles.size(), HeroRoles.size()));
  if (ostrel::Transform* back = PanelRoleButtons ? PanelRoleButtons->transform()->Find("Background") : nullptr) {
    if (auto* sprite = back->gameObject()->GetComponent<ostrel::ui::UISprite>()) {
      // Three buttons give 3 * 44 + 16 = 148. With no button the size is that of one, 60, which is
      // also the height the backing is built with.
      sprite->SetDimensions(230, std::max(1, shown) * static_cast<int>(kRoleButtonStep) + 16);
      // The buttons hang downward from the panel's origin, so the backing's centre moves with
      // their number: three lie at 0, -44 and -88, and the centre is at -44.
      back->SetLocalPosition(Vector3(0, -kRoleButtonStep * (std::max(1, shown) - 1) / 2.0f, 0));
    }
  }
}

// Writes the chosen role for the edited hero, then moves on to the next hero without one. For a
// party of two without roles, the first choice stores the role and opens the buttons at the second
// card; the second choice finds nobody left, closes the panel and enables Embark.
void UIRestScene::OnRoleSelected(MiniViewBase<>* view) {
  auto* button = dynamic_cast<RoleMiniView*>(view);
  GameData* data = Data();
  if (button == nullptr || button->Model() == nullptr || data == nullptr || _curSelectedHero == nullptr) return;
  const int roleId = button->Model()->Id();
  // A role has one holder: whoever held it gives it up.
  for (int i = 0; i < data->PlayerCount(); ++i)
    if (data->GetHeroRoleId(i) == roleId) data->SetHeroRoleId(i, -1);
  UnselectHeroRoles();
  UnselectHeroViews();
  // Must come before DisplayHeroRoles below, which replaces _curSelectedHero with the next hero.
  // It also has to follow the loop above, which would otherwise take the new role away again.
  data->SetHeroRoleId(_curSelectedHero->Index(), roleId);
  for (const auto& v : HeroViews)
    if (v && v->Model() != nullptr) v->DisplaySubtitleRole();
  DisplayHeroRoles(GetNextEmptyHero());
  UpdateEmbarkState();
}

// Finds the first hero without a role in party order, not the next after the one just edited:
// after a choice for the third hero the search may lead back to the first. Null when all have
// roles or the hero found has no card.
RestHeroView* UIRestScene::GetNextEmptyHero() const {
  GameData* data = Data();
  for (int i = 0; data != nullptr && i < data->PlayerCount(); ++i)
    if (data->GetHeroRoleId(i) == -1)
      return i < static_cast<int>(HeroViews.size()) ? HeroViews[static_cast<size_t>(i)].get() : nullptr;
  return nullptr;
}

void UIRestScene::HideRoleSelectionWindow() {
  // Nothing to close, so there is no sound and no second fade either.
  if (!IsOn(PanelRoleButtons)) return;
  StartCoroutine(CoroutineHideRoleSelection());
  VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
  ClearSelections();
}

// Fades the buttons out and then switches them off. The wait is what keeps the fade visible; input
// is not held here.
ostrel::Routine UIRestScene::CoroutineHideRoleSelection() {
  ostrel::Ref<UIRestScene> self(this);
  SetOn(SelectedHighlight, false);
  Play(PanelRoleButtons, false);
  co_await ostrel::WaitForSeconds(0.2f);
  if (!self) co_return;
  SetOn(PanelRoleButtons, false);
}

void UIRestScene::UnselectHeroViews() {
  for (const auto& v : HeroViews)
    if (v) v->SetIsSelected(false);
}

void UIRestScene::UnselectRoleViews() {
  for (const auto& v : RoleViews)
    if (v) v->SetIsSelected(false);
}

void UIRestScene::UnselectHeroRoles() {
  for (const auto& v : HeroRoles)
    if (v) v->SetIsSelected(false);
}

void UIRestScene::ClearSelections() {
  UnselectRoleViews();
  UnselectHeroViews();
  UnselectHeroRoles();
}

// Puts the highlight on the card and opens the skill page for its hero. While the page is open the
// row stays clickable, so this also switches the page to another hero.
void UIRestScene::DisplayHeroSkills(MiniViewBase<>* view) {
  auto* hero = dynamic_cast<RestHeroView*>(view);
  if (hero == nullptr) return;
  if (SelectedHighlight) {
    SelectedHighlight->SetActive(true);
    SelectedHighlight->transform()->SetPosition(hero->transform()->position());
  }
  // Set before the page is built, because LoadSkills takes the hero from this field and not from
  // an argument.
  _curSelectedHero = hero->Model();
  DisplaySkillPage(_curSelectedHero);
}

// --- The skill page ----------------------------------------------------------------

namespace {

// A missing list counts as empty, so a hero without any skill list holds nothing.
bool Holds(const std::vector<int>* ids, int id) {
  return ids != nullptr && std::find(ids->begin(), ids->end(), id) != ids->end();
}

// Skills the hero model starts with were never paid for: unlearning one would hand out XP.
bool IsStartingSkill(const Hero* hero, const SkillModel* skill) {
  const HeroModel* model = hero != nullptr ? hero->Model() : nullptr;
  if (model == nullptr || skill == nullptr) return false;
  for (const SkillQuantity& s : model->StartingSkills)
    if (s.Skill && s.Skill->Id() == skill->Id()) return true;
  return false;
}

// Copies the world position, so marker and target may have different parents. Without a target the
// marker stays as it is.
void MoveOnto(const ostrel::Ref<GameObject>& marker, GameObject* target) {
  if (!marker || target == nullptr) return;
  marker->SetActive(true);
  marker->transform()->SetPosition(target->transform()->position());
}

}  // namespace

// Builds the page for a hero: one tab for each role in which the hero has an XP account, the first
// of them selected, with its skills listed below. The tabs are cleared before the null test, so a
// page without a hero does not show those of the last one.
void UIRestScene::DisplaySkillPage(Hero* hero) {
  for (const auto& tab : RoleViews) SetOn(tab, false);
  UnselectRoleViews();
  GameData* data = Data();
  if (hero == nullptr || data == nullptr) return;
  // Sorted on a copy: the catalogue's own order stays as it is.
  std::vector<RoleModel*> all;
  for (const auto& role : UserCollectionManager::GetRoles(false))
    if (role) all.push_back(role.get());
  std::stable_sort(all.begin(), all.end(), [](RoleModel* a, RoleModel* b) {
    return ostrel::CompareCulture(ostrel::ui::Localization::Get(a->NameKey.str()),
                                  ostrel::ui::Localization::Get(b->NameKey.str())) < 0;
  });
  _tabHooks.resize(RoleViews.size(), 0);
  size_t count = 0;
  for (RoleModel* role : all) {
    const int xp = data->GetAvailableXP(hero->Index(), role->Id());
    // A negative amount means that the hero has no account for the role, whereas 0 still gets a
    // tab. Tabs are filled without gaps, since count only advances for roles that are shown.
    if (xp < 0 || count >= RoleViews.size() || !RoleViews[count]) continue;
    RoleMiniView* tab = RoleViews[count].get();
    tab->gameObject()->SetActive(true);
    tab->gameObject()->SetName("RoleTab_" + std::to_string(role->Id()));
    tab->AvailableXP = xp;
    tab->SetModel(role);
    // The same tab serves another role or hero each time the page opens, so the former
    // subscription goes before a new one is added.
    if (_tabHooks[count] != 0) tab->ViewClicked.Remove(_tabHooks[count]);
    _tabHooks[count] = tab->ViewClicked.Add([this](MiniViewBase<>* v) { OnSkillRoleSelected(v); });
    ++count;
  }
  // Empty when no role has an account; LoadSkills then gets null and leaves the skill list hidden.
  _curSelectedRole = !RoleViews.empty() && count > 0 ? RoleViews[0] : ostrel::Ref<RoleMiniView>();
  if (_curSelectedRole) {
    _curSelectedRole->SetIsSelected(true);
    if (_curSelectedRole->Model() != nullptr) MoveOnto(RoleHighlight, _curSelectedRole->gameObject());
  } else {
    SetOn(RoleHighlight, false);
  }
  const std::vector<int>* titles = data->GetUnlockedTitleIds(hero->Index());
  // The titles can be opened only if the hero has unlocked at least one.
  SetOn(ButtonTitles, titles != nullptr && !titles->empty());
  if (TableRoles) TableRoles->Reposition();
  LoadSkills(_curSelectedRole ? _curSelectedRole->Model() : nullptr);
  ShowSkills(true);
  if (IsTutorial()) SendEvent("TUTORIAL_SKILLS");
}

// Rebuilds the skill list for a role from GameData, so the marks on the cards do not depend on
// what was shown before. It needs _curSelectedHero and _curSelectedRole to be set already. Skills
// beyond the number of cards are not shown.
void UIRestScene::LoadSkills(RoleModel* role) {
  for (const auto& view : SkillViews) SetOn(view, false);
  if (role == nullptr) {
    ostrel::Debug::LogWarning("Selected hero has NULL role.");
    return;
  }
  SetOn(GridTitles, false);
  SetOn(GridSkills, true);
  SetOn(TitleRoleSkills, true);
  GameData* data = Data();
  if (data == nullptr || _curSelectedHero == nullptr) return;
  const int hero = _curSelectedHero->Index();
  // XP is kept per hero and per role. It is read again at each load because learning and
  // unlearning change it, and the tab gets the same figure.
  _curAvailableXP = data->GetAvailableXP(hero, role->Id());
  if (_curSelectedRole) {
    _curSelectedRole->AvailableXP = _curAvailableXP;
    _curSelectedRole->SetModel(role);
  }
  const std::vector<int>* own = data->GetSkillIds(hero);
  for (size_t i = 0; i < role->UpgradeSkills.size() && i < SkillViews.size(); ++i) {
    SkillModel* skill = role->UpgradeSkills[i].get();
    SkillMiniView* view = SkillViews[i].get();
    if (view == nullptr || skill == nullptr) continue;
    view->gameObject()->SetName("Skill_" + std::to_string(skill->Id()));
    view->SetModel(skill);
    view->IsLearned = Holds(own, skill->Id());
    view->IsAvailable = true;
    // A skill held by another hero is not available to this one. The search is skipped if this
    // hero has learned it, so a hero can still give up a skill that somebody else holds too.
    for (int other = 0; !view->IsLearned && other < data->PlayerCount(); ++other)
      if (other != hero && Holds(data->GetSkillIds(other), skill->Id())) view->IsAvailable = false;
    // Comes after _curAvailableXP and the flags above have been brought up to date, and before
    // Refresh draws the card.
    view->CanLearn = IsSkillEditable(skill);
    view->Refresh();
    view->gameObject()->SetActive(true);
  }
}

// Toggles a skill and settles its cost from the XP of the selected role. With 5 XP and a cost of
// 3, learning leaves 2 and unlearning brings back 5. Starting skills are left out of the exchange.
void UIRestScene::OnSkillSelected(SkillMiniView* view) {
  GameData* data = Data();
  SkillModel* skill = view != nullptr ? view->Model() : nullptr;
  RoleModel* role = _curSelectedRole ? _curSelectedRole->Model() : nullptr;
  if (data == nullptr || skill == nullptr || role == nullptr || _curSelectedHero == nullptr) return;
  const int hero = _curSelectedHero->Index();
  const int xp = data->GetAvailableXP(hero, role->Id());
  if (view->IsLearned) {
    // A skill the hero started with was never paid for: it stays, without a refund.
    if (IsStartingSkill(_curSelectedHero, skill)) return;
    data->RemoveSkill(hero, skill);
    data->SetAvailableXP(hero, role->Id(), xp + skill->Cost);
    view->IsLearned = false;
    view->Refresh();
    VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  } else {
    // Both flags date from the last LoadSkills, so they hold only as long as the list is loaded
    // again after each change, as happens below.
    if (!view->CanLearn || !view->IsAvailable) return;
    data->AddSkill(hero, skill);
    data->SetAvailableXP(hero, role->Id(), xp - skill->Cost);
    view->IsLearned = true;
    view->Refresh();
    VARN_AudioExtension::PlayHighlightSound(FrontEndAudio());
  }
  // One purchase can change what the other cards allow, so the whole list is rebuilt and not just
  // the clicked card.
  LoadSkills(role);
  for (int i = 0; i < data->PlayerCount() && i < static_cast<int>(HeroViews.size()); ++i)
    if (HeroViews[static_cast<size_t>(i)]) HeroViews[static_cast<size_t>(i)]->DisplaySubtitleXP();
}

// Switches the page to another role's skills, or back from the titles. A click on the tab already
// selected only brings its list back, without loading it again.
void UIRestScene::OnSkillRoleSelected(MiniViewBase<>* view) {
  auto* tab = dynamic_cast<RoleMiniView*>(view);
  if (tab == nullptr) return;
  SetOn(GridTitles, false);
  SetOn(GridSkills, true);
  SetOn(TitleRoleSkills, true);
  if (tab != _curSelectedRole.get()) {
    // Assigned before the load, since LoadSkills writes the XP and the model into the selected
    // tab.
    _curSelectedRole = tab;
    LoadSkills(tab->Model());
  }
  MoveOnto(RoleHighlight, tab->gameObject());
}

void UIRestScene::OnTitleButtonSelected() {
  LoadTitles(_curSelectedHero);
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
}

// Shows the titles in place of the skills and moves the tab marker onto the titles button.
// _curSelectedRole is kept, so clicking its tab returns to the same list.
void UIRestScene::LoadTitles(Hero* hero) {
  SetOn(GridTitles, true);
  SetOn(GridSkills, false);
  SetOn(TitleRoleSkills, false);
  if (ButtonTitles) MoveOnto(RoleHighlight, ButtonTitles->gameObject());
  GameData* data = Data();
  const std::vector<int>* titles = data != nullptr && hero != nullptr ? data->GetUnlockedTitleIds(hero->Index()) : nullptr;
  for (size_t k = 0; k < TitleViews.size(); ++k) {
    if (!TitleViews[k]) continue;
    // Lines past the hero's last title get a null model, which replaces a title left from a hero
    // with more of them.
    TitleModel* title =
        titles != nullptr && k < titles->size() ? UserCollectionManager::GetTitle((*titles)[k], false) : nullptr;
    TitleViews[k]->SetModel(title);
  }
  if (GridTitles) GridTitles->Reposition();
}

// Fades the page in or out. The fade out ends by switching the page's object off, and the blocker
// over the menu is its child and goes with it.
void UIRestScene::ShowSkills(bool visible) {
  if (SkillsTween) {
    if (visible) PlayFromStart(SkillsTween, true);
    else Play(SkillsTween, false);
  }
  GameData* data = Data();
  for (int i = 0; data != nullptr && i < data->PlayerCount() && i < static_cast<int>(HeroViews.size()); ++i)
    if (HeroViews[static_cast<size_t>(i)] && data->GetCorruption(i) > 0)
      HeroViews[static_cast<size_t>(i)]->CorruptionVisibility(!visible);
}

void UIRestScene::OnSkillPageClosed() {
  SetOn(SelectedHighlight, false);
  ShowSkills(false);
  UnselectHeroViews();
  UnselectRoleViews();
  VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
}

// --- Embark, save and quit, epilogue -------------------------------------------------

void UIRestScene::OnEmbarkButtonClicked() {
  // _embarking stops a second click from starting a second departure while the first waits for its
  // message. ResetScene clears it on the next visit.
  if (AnyHeroWithoutRole() || _embarking) return;
  _embarking = true;
  StartCoroutine(CoroutineEmbark());
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  ClearSelections();
}

// Leaves the screen: to the title screen when no adventure is left, otherwise into the next one.
// Before that each hero gets an XP account for the current role, and a title earned here is
// awarded and announced.
ostrel::Routine UIRestScene::CoroutineEmbark() {
  ostrel::Ref<UIRestScene> self(this);
  AdventureModel* upcoming = GetUpcomingAdventure();
  if (upcoming == nullptr) {
    if (IInterludeMoves* moves = InterludeMoves::Get()) moves->RestSceneToTitlescreen();
    co_return;
  }
  GameData* data = Data();
  if (data == nullptr) co_return;
  for (int i = 0; i < data->PlayerCount(); ++i) {
    const int role = data->GetHeroRoleId(i);
    // Opens the account: a negative amount becomes 0 and a positive one stays. With 0 the role
    // passes the test in DisplaySkillPage and has its own tab from then on.
    data->SetAvailableXP(i, role, std::max(0, data->GetAvailableXP(i, role)));
  }
  const int p = GetReedSingerPlayerIndex();
  if (p >= 0) {
    // Awarded before the message appears, so the title does not depend on the dialog being there.
    data->AddTitleToHero(p, kReedSingerTitleId);
    if (IMessagePopup* dialog = Dialog()) {
      TitleModel* title = UserCollectionManager::GetTitle(kReedSingerTitleId, false);
      const std::string name = title != nullptr ? ostrel::ui::Localization::Get(title->NameKey.str()) : std::string();
      const std::string text = ostrel::ui::Localization::Format("UI_AWARD_TITLE_FORMATTED", name);
      const bool shown = dialog->ShowNormalMessage(text, PopupOptions(false, PopupCenterOn::Top, Vector3(), 0), true,
                                                   [dialog] { dialog->Close(true, nullptr); });
      while (shown && self && dialog->IsShowingMessage()) co_await ostrel::NextFrame{};
      if (!self) co_return;
    }
  }
  if (IInterludeMoves* moves = InterludeMoves::Get()) moves->RestSceneToGame(upcoming);
  if (SerializedGame* record = data->Record()) record->RestTextOverride.clear();
}

// Finds who earns the title: a hero with at least four of the five skills listed. A hero with 20,
// 30, 41 and 63 reaches four and qualifies. If several do, the last in party order is returned; if
// nobody does, -1.
int UIRestScene::GetReedSingerPlayerIndex() {
  GameData* data = Data();
  int answer = -1;
  for (int i = 0; data != nullptr && i < data->PlayerCount(); ++i) {
    const std::vector<int>* titles = data->GetUnlockedTitleIds(i);
    // One holder in the party settles it for everyone, even if an earlier hero in the loop has
    // already qualified.
    if (titles != nullptr && std::find(titles->begin(), titles->end(), kReedSingerTitleId) != titles->end()) return -1;
    const std::vector<int>* skills = data->GetSkillIds(i);
    int count = 0;
    for (int id : {20, 30, 41, 52, 63})
      if (skills != nullptr && std::find(skills->begin(), skills->end(), id) != skills->end()) ++count;
    if (count >= 4) answer = i;
  }
  return answer;
}

// Without a game, or when CanSave() refuses, the screen stays open and an error is logged.
void UIRestScene::OnSaveAndQuitClicked() {
  GameData* data = Data();
  if (data == nullptr || !data->CanSave()) {
    Common::MOSKDebug::LogError(kSaveError);
    return;
  }
  if (IInterludeMoves* moves = InterludeMoves::Get()) moves->RestSceneToTitlescreen();
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  ClearSelections();
}

void UIRestScene::OnEpilogueClicked() {
  if (IInterludeMoves* moves = InterludeMoves::Get()) moves->RestSceneToMapScene();
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
}

bool UIRestScene::IsTutorial() {
  GameData* data = Data();
  CampaignModel* campaign = data != nullptr ? data->CurrentCampaign() : nullptr;
  return campaign != nullptr && campaign->HasTutorial;
}

// Passes an event to the state machine on the object with the tutorial tag. In campaigns without a
// tutorial, or if the object or its machine is absent, the event is dropped silently.
void UIRestScene::SendEvent(const std::string& eventName) {
  if (!IsTutorial()) return;
  GameObject* go = GameObject::FindWithTag(kTutorialTag);
  auto* graph = go != nullptr ? go->GetComponent<ostrel::graphs::FsmComponent>() : nullptr;
  if (graph == nullptr || graph->fsm() == nullptr) return;
  graph->fsm()->SendEvent(eventName);
}

// --- The screen's widgets ------------------------------------------------------------

namespace {

UILocalizationPacket* Localized(ostrel::ui::UILabel* label) {
  return label->gameObject()->AddComponent<UILocalizationPacket>();
}

// A panel faded by an alpha tween; it goes off when a fade ends at alpha 0.
TweenAlpha* FadingPanel(GameObject* go, int depth, float from, float to) {
  B::Panel(go, depth);
  TweenAlpha* tween = B::AlphaTween(go, from, to, B::kTweenTime);
  ostrel::Ref<GameObject> keep(go);
  ostrel::Ref<TweenAlpha> self(tween);
  // Checks the alpha reached, not the direction, so one callback serves panels built either way:
  // only a fade that ends invisible switches the object off. The Refs guard against a panel
  // destroyed before its tween ends.
  tween->AddOnFinished([keep, self] {
    if (keep && self && self->value() <= 0.001f) keep->SetActive(false);
  });
  // Panels start inactive and wait for PlayFromStart or SetOn to wake them.
  go->SetActive(false);
  return tween;
}

// Builds one hero card without a hero. It stays off until LoadHeroes gives it a model, and its
// click is passed to the view, whose ViewClicked gets its listener from SetHandler.
RestHeroView* BuildHeroView(GameObject* parent, int index) {
  // The card is its own button, so a press anywhere on it selects the hero.
  auto* face = B::Button(parent, "HeroView_" + std::to_string(index), "", 200, 240, 1, Vector3(), {});
  face->SetDefaultColor(B::kPanel);
  GameObject* go = face->gameObject();
  B::Sprite(go, "Border", "Frame", 206, 246, 0, B::kFrame);
  auto* view = go->AddComponent<RestHeroView>();
  view->HeroIcon = B::Sprite(go, "HeroIcon", "Circle", 110, 110, 2, ostrel::Color(1, 1, 1, 0), Vector3(0, 45, 0));
  auto* portrait = ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(go, 3, "HeroPortrait");
  portrait->SetDimensions(96, 120);
  portrait->transform()->SetLocalPosition(Vector3(0, 52, 0));
  portrait->gameObject()->SetActive(false);
  view->HeroPortrait = portrait;
  view->HeroNameLabel = Localized(B::Label(go, "LabelHeroName", "", 22, 190, 30, 3, B::kFrame, Vector3(0, -30, 0)));
  B::Sprite(go, "SubtitleStrip", "White", 180, 40, 2, ostrel::Color(0.90f, 0.84f, 0.70f, 1), Vector3(0, -80, 0));
  auto* role = B::Label(go, "LabelRole", "", 20, 170, 34, 3, ostrel::Color(0, 0, 0, 1), Vector3(0, -80, 0));
  view->HeroRoleLabel = Localized(role);
  view->RoleLabel = role;
  // Lies at the same spot as the role label, as the card shows either XP or role there.
  GameObject* xp = B::Object(go, "WidgetXP", Vector3(0, -80, 0), false);
  B::Label(xp, "LabelXPCaption", ostrel::ui::Localization::Get("UI_XP"), 18, 60, 30, 3, B::kDarkInk, Vector3(-40, 0, 0));
  B::Sprite(xp, "XPBack", "Panel", 70, 32, 3, B::kDarkInk, Vector3(30, 0, 0));
  view->LabelXPValue = B::Label(xp, "LabelXPValue", "0", 24, 80, 34, 4, ostrel::Color(1, 1, 1, 1), Vector3(30, 0, 0));
  view->WidgetXP = xp;
  // Anchor for the role buttons, 30 below the card's lower edge. Their backing reaches 30 above
  // its first button's centre whatever the number of buttons, so it meets the card exactly.
  view->Pos_RoleSelection = B::Object(go, "Pos_RoleSelection", Vector3(0, -150, 0));
  view->CorruptionDisplay = B::Sprite(go, "CorruptionDisplay", "Circle", 40, 40, 4, ostrel::Color(0.45f, 0.1f, 0.5f, 1),
                                      Vector3(80, 100, 0));
  view->LabelCorruption = B::Label(view->CorruptionDisplay->gameObject(), "LabelCorruption", "", 20, 36, 30, 5,
                                   B::kInk);
  view->CorruptionDisplay->gameObject()->SetActive(false);
  // The callback holds a Ref and not the bare pointer, so a click after the view is gone does
  // nothing.
  ostrel::Ref<RestHeroView> target(view);
  ostrel::ui::EventDelegate::Add(face->onClick, [target] { if (target) target->OnMiniViewButtonClicked(); });
  go->SetActive(false);
  return view;
}

}  // namespace

// Builds the whole screen once, with the widgets in fixed pools: five cards, eight role buttons,
// eight tabs, five skills and six titles. Later visits only fill and switch these, so the pool
// sizes limit what can be shown. Panel depths rise from the hero row to the skill page, which lies
// on top.
UIRestScene* FrontEndUI::BuildRestPanel(GameObject* parent) {
  using ostrel::Color;
  using ostrel::ui::Localization;
  GameObject* root = B::Object(parent, "Rest");
  B::Panel(root, kMenuDepth);
  auto* screen = root->AddComponent<UIRestScene>();

  // The hero row, shown in both menus.
  GameObject* row = B::Object(root, "PanelHeroes");
  B::Panel(row, kMenuDepth + 1);
  // Built with a plain alpha tween and not with FadingPanel, so the row does not switch itself off
  // at alpha 0.
  screen->PanelHeroesTweenAlpha = B::AlphaTween(row, 1.0f, 0.0f);
  GameObject* gridGo = B::Object(row, "HeroGrid", kRowMainMenu);
  auto* grid = gridGo->AddComponent<ostrel::ui::UIGrid>();
  grid->cellWidth = 230.0f;
  grid->cellHeight = 240.0f;
  grid->pivot = ostrel::ui::Pivot::Center;
  grid->hideInactive = true;
  screen->HeroGrid = grid;
  for (int i = 0; i < 5; ++i) {
    screen->HeroViews.emplace_back(BuildHeroView(gridGo, i));
    // The icon belongs to the card and is listed a second time here, so card and icon share an
    // index in LoadHeroes.
    screen->HeroIcons.emplace_back(screen->HeroViews.back()->HeroIcon);
  }
  GameObject* highlight = B::Object(row, "SelectedHighlight", {}, false);
  B::Sprite(highlight, "Ring", "Frame", 214, 254, 0, Color(1.0f, 0.9f, 0.5f, 1));
  screen->SelectedHighlight = highlight;

  // The main menu.
  GameObject* main = B::Object(root, "PanelMain");
  // Runs from visible to hidden, opposite to the panels below. Every call that plays PanelMain
  // relies on this direction.
  screen->PanelMain = FadingPanel(main, kMenuDepth + 2, 1.0f, 0.0f);
  B::Sprite(main, "LoreBack", "Panel", 260, 56, 1, B::kPanel, Vector3(0, -40, 0));
  B::Label(main, "LabelLoreCaption", Localization::Get("UI_LORE"), 22, 110, 40, 2, B::kFrame, Vector3(-55, -40, 0));
  screen->LoreLabels.emplace_back(B::Label(main, "LabelLore", "0", 28, 100, 40, 2, B::kInk, Vector3(60, -40, 0)));
  auto* inventory = B::Button(main, "ButtonInventory", Localization::Get("UI_INVENTORY"), 220, 52, 3,
                              Vector3(-480, -200, 0), [screen] { screen->OnInventoryClicked(); });
  B::Button(main, "ButtonEpilogue", Localization::Get("UI_EPILOGUE"), 220, 52, 3, Vector3(-480, -270, 0),
            [screen] { screen->OnEpilogueClicked(); });
  B::Button(main, "ButtonSaveQuit", Localization::Get("UI_SAVE_QUIT"), 220, 52, 3, Vector3(-480, -330, 0),
            [screen] { screen->OnSaveAndQuitClicked(); });
  B::Button(main, "ButtonContinue", Localization::Get("UI_CONTINUE"), 240, 56, 3, Vector3(0, -200, 0),
            [screen] { screen->OnContinueClicked(); });

  // The role selection: its title, Back, and the floating role buttons.
  GameObject* decor = B::Object(root, "RoleSelectionBanner");
  screen->RoleSelectionTween = FadingPanel(decor, kMenuDepth + 2, 0.0f, 1.0f);
  B::Sprite(decor, "TitleBack", "Panel", 520, 60, 1, B::kPanel, Vector3(0, 318, 0));
  screen->RoleSelectionTitle =
      Localized(B::Label(decor, "LabelRoleSelectionTitle", "", 30, 500, 50, 2, B::kFrame, Vector3(0, 318, 0)));
  GameObject* selection = B::Object(root, "PanelRoleSelection");
  screen->PanelRoleSelection = FadingPanel(selection, kMenuDepth + 3, 0.0f, 1.0f);
  screen->BackButton = B::Button(selection, "ButtonBack", Localization::Get("UI_BACK"), 220, 52, 3,
                                 Vector3(480, -240, 0), [screen] { screen->OnBackClicked(); });
  GameObject* roles = B::Object(root, "Roles");
  screen->PanelRoleButtons = FadingPanel(roles, kMenuDepth + 4, 0.0f, 1.0f);
  B::Sprite(roles, "Background", "Panel", 230, 60, 1, Color(B::kPanel.r, B::kPanel.g, B::kPanel.b, 0.95f));
  for (int k = 0; k < 8; ++k) {
    auto* face = B::Button(roles, "RoleButton_" + std::to_string(k), " ", 210, 40, 2, Vector3(0, -kRoleButtonStep * k, 0), {});
    GameObject* go = face->gameObject();
    auto* view = go->AddComponent<RoleMiniView>();
    view->RoleButton = face;
    view->LabelRole = go->GetComponentInChildren<ostrel::ui::UILabel>(true);
    ostrel::Ref<RoleMiniView> target(view);
    // The state is tested again at the click, so a role greyed out by DisplayRoleSelection cannot
    // be chosen. The tabs further down have no such test, as they are never disabled here.
    ostrel::ui::EventDelegate::Add(face->onClick, [target] {
      if (target && target->RoleButton && target->RoleButton->isEnabled()) target->OnMiniViewButtonClicked();
    });
    go->SetActive(false);
    screen->HeroRoles.emplace_back(view);
  }

  // The skill page over the main menu; its backing takes the clicks meant for the page.
  GameObject* skills = B::Object(root, "Skills", Vector3(0, kSkillsPageY, 0));
  screen->SkillsTween = FadingPanel(skills, kMenuDepth + 5, 0.0f, 1.0f);
  ostrel::ui::UITools::AddWidgetCollider(
      B::Sprite(skills, "Background", "Panel", 820, 400, 1, Color(B::kPanel.r, B::kPanel.g, B::kPanel.b, 0.97f))
          ->gameObject());
  // The menu stays out of reach while the page is open (Embark and Save and Quit
  // lie beside its frame); the hero row above stays free, so a card still
  // switches the page to its hero. The blocker goes off with the page.
  GameObject* menuBlocker = B::Object(skills, "MenuBlocker", Vector3(0, kSkillBlockerTop - kSkillsPageY - 2048.0f, 0));
  auto* menuArea = ostrel::ui::UITools::AddWidget<ostrel::ui::UIWidget>(menuBlocker, 0, "Area");
  menuArea->SetDimensions(4096, 4096);
  ostrel::ui::UITools::AddWidgetCollider(menuArea->gameObject());
  B::Sprite(skills, "Border", "Frame", 826, 406, 0, B::kFrame);
  GameObject* tabs = B::Object(skills, "TableRoles", Vector3(-320, 160, 0));
  auto* table = tabs->AddComponent<ostrel::ui::UIGrid>();
  table->cellWidth = 160.0f;
  table->hideInactive = true;
  screen->TableRoles = table;
  for (int k = 0; k < 8; ++k) {
    auto* face = B::Button(tabs, "RoleTab_" + std::to_string(k), " ", 150, 40, 3, Vector3(), {});
    auto* tab = face->gameObject()->AddComponent<RoleMiniView>();
    tab->RoleButton = face;
    tab->LabelRole = face->gameObject()->GetComponentInChildren<ostrel::ui::UILabel>(true);
    // Moved left to make room for the XP figure on the right. The label is used without a test, so
    // the button has to come with one.
    tab->LabelRole->transform()->SetLocalPosition(Vector3(-15, 0, 0));
    tab->LabelXP = B::Label(face->gameObject(), "LabelXP", "0", 18, 36, 30, 5, B::kInk, Vector3(55, 0, 0));
    ostrel::Ref<RoleMiniView> target(tab);
    ostrel::ui::EventDelegate::Add(face->onClick, [target] { if (target) target->OnMiniViewButtonClicked(); });
    face->gameObject()->SetActive(false);
    screen->RoleViews.emplace_back(tab);
  }
  GameObject* roleMark = B::Object(skills, "RoleHighlight", {}, false);
  B::Sprite(roleMark, "Ring", "Frame", 158, 48, 2, Color(1.0f, 0.9f, 0.5f, 1));
  screen->RoleHighlight = roleMark;
  screen->ButtonTitles = B::Button(skills, "ButtonTitles", Localization::Get("UI_TITLES"), 150, 40, 3,
                                   Vector3(250, 160, 0), [screen] { screen->OnTitleButtonSelected(); });
  B::Button(skills, "ButtonClose", "X", 40, 40, 3, Vector3(380, 160, 0), [screen] { screen->OnSkillPageClosed(); });
  screen->TitleRoleSkills =
      B::Label(skills, "LabelSkills", Localization::Get("UI_SKILLS"), 24, 400, 34, 3, B::kFrame, Vector3(0, 110, 0))
          ->gameObject();
  GameObject* skillList = B::Object(skills, "GridSkills", Vector3(0, 60, 0));
  auto* skillGrid = skillList->AddComponent<ostrel::ui::UIGrid>();
  skillGrid->arrangement = ostrel::ui::UIGrid::Arrangement::Vertical;
  skillGrid->cellHeight = 56.0f;
  skillGrid->hideInactive = true;
  screen->GridSkills = skillGrid;
  for (int k = 0; k < 5; ++k) {
    auto* face = B::Button(skillList, "Skill_" + std::to_string(k), "", 460, 48, 3, Vector3(), {});
    auto* card = face->gameObject()->AddComponent<SkillMiniView>();
    card->SkillSprite = face->gameObject()->GetComponent<ostrel::ui::UISprite>();
    card->SkillName = Localized(B::Label(face->gameObject(), "LabelSkill", "", 22, 320, 36, 5, B::kInk, Vector3(-40, 0, 0)));
    card->SkillCost = B::Label(face->gameObject(), "LabelCost", "", 22, 50, 36, 5, card->NormalColor, Vector3(195, 0, 0));
    card->HeroOccupied = B::Sprite(face->gameObject(), "HeroOccupied", "Circle", 34, 34, 5, Color(1, 1, 1, 1),
                                   Vector3(-205, 0, 0));
    GameObject* learnt = B::Object(face->gameObject(), "GOSelectedHighlight", {}, false);
    B::Sprite(learnt, "Ring", "Frame", 468, 56, 2, Color(1.0f, 0.9f, 0.5f, 1));
    card->GOSelectedHighlight = learnt;
    ostrel::Ref<SkillMiniView> target(card);
    // Skill cards call the scene directly, so unlike cards and tabs they need no subscription to
    // be renewed when the list is loaded.
    ostrel::ui::EventDelegate::Add(face->onClick, [screen, target] { if (target) screen->OnSkillSelected(target.get()); });
    face->gameObject()->SetActive(false);
    screen->SkillViews.emplace_back(card);
  }
  GameObject* titleList = B::Object(skills, "GridTitles", Vector3(0, 100, 0), false);
  auto* titleGrid = titleList->AddComponent<ostrel::ui::UIGrid>();
  titleGrid->arrangement = ostrel::ui::UIGrid::Arrangement::Vertical;
  titleGrid->cellHeight = 44.0f;
  titleGrid->hideInactive = true;
  screen->GridTitles = titleGrid;
  for (int k = 0; k < 6; ++k) {
    GameObject* line = B::Object(titleList, "Title_" + std::to_string(k), {}, false);
    auto* title = line->AddComponent<TitleMiniView>();
    title->TitleName = Localized(B::Label(line, "LabelTitle", "", 22, 460, 36, 5, B::kInk));
    screen->TitleViews.emplace_back(title);
  }

  // Gets the Inventory button as well as the root, so the button has to exist by now.
  screen->BuildInventoryPage(root, inventory->gameObject());

  // Embark, in both menus.
  auto* embark = B::Button(root, "ButtonEmbark", Localization::Get("UI_EMBARK"), 240, 56, 6, Vector3(480, -310, 0),
                           [screen] { screen->OnEmbarkButtonClicked(); });
  screen->ButtonEmbark = embark;
  // The caption gets a localization packet because ResetScene changes it between embarking and
  // finishing.
  if (auto* caption = embark->gameObject()->GetComponentInChildren<ostrel::ui::UILabel>(true))
    screen->LabelEmbark = Localized(caption);

  return screen;
}

}  // namespace MOSK::VARN
