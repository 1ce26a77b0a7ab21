/*
 * Runs the interface root that lives on across scene loads: Initialize publishes it and its small
 * adapter objects through the service registries, and Shutdown withdraws them. A scene change goes
 * through ResetForScene, which first takes down what the previous scene left and then switches on
 * the panels of the new one. The message popups are looked up through Popups() at each use, and
 * their visibility decides whether buttons react and which popup is on top. Element locking is
 * passed on to the gate, while lore gains run as a coroutine that shares its flags and total with
 * AnimateLoreGain.
 */
#include "game_ui/ui_game.h"

#include <algorithm>
#include <cctype>

#include "content/ui_localization_packet.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "game_ui/enemy_info_dialog.h"
#include "game_ui/enemy_menu.h"
#include "game_ui/hud_widgets.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "game_ui/services.h"
#include "game_ui/ui_threat_meter.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_table.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {

namespace {

// Panel references may be empty, so the test sits here and callers need none of their own.
void SetOn(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

// --- Life ----------------------------------------------------------------------------------

bool UI_Game::IsValid() { return IsInitialized() && Instance()->Popups() != nullptr; }

// The test is on activeInHierarchy, so an object that is itself switched on under an inactive
// parent is handled too, and ends switched off unless keepActive is set.
void UI_Game::StartGameObject(ostrel::GameObject* go, bool keepActive) {
  if (go == nullptr || go->activeInHierarchy()) return;
  go->SetActive(true);
  if (!keepActive) go->SetActive(false);
}

// Each registration made here is withdrawn in Shutdown, so a new one needs its counterpart there.
void UI_Game::Initialize() {
  ostrel::Object::DontDestroyOnLoad(gameObject());
  // Until this is set, the calls that add or remove forced and locked elements do nothing.
  _listsMade = true;
  // Switching the main popup on and off once runs its creation callbacks now, while it stays
  // hidden until the first message.
  if (InterfacePopups* popups = Popups(); popups != nullptr && popups->MessageDialog)
    StartGameObject(popups->MessageDialog->gameObject(), false);
  _gate.SetIsLocked(false);
  // The judge captures nothing and looks the instance up at each call, so it holds no pointer to
  // this object. With no instance, every popup counts as on top.
  MessagePopup::SetTopJudge([](const MessagePopup* popup) {
    return UI_Game::IsInitialized() ? UI_Game::Instance()->IsTopMessagePopup(popup) : true;
  });
  ScenarioServices::SetUIGame(this);
  MapServices::SetHud(&_mapHud);
  StartupServices::SetInterface(&_startup);
  if (EnemyBar) EnemyBar->SetRegistered(true);
  if (ZoomBar) GameSceneServices::SetZoomScrollBar(ZoomBar.get());
  // Brings the panels to the launch scene's state, whatever the scene builder left switched on.
  ResetForScene(LevelLoaderScenes::LaunchScene());
}

void UI_Game::Shutdown() {
  // A copy that is not the registered instance has to leave here, because the code below would
  // clear registrations that belong to the live one.
  if (!IsRegisteredCopy()) {
    // A second "UI" scene's root goes with its whole object.
    ostrel::Object::Destroy(gameObject());
    return;
  }
  // Cleared only if the entry still points here, so that another display registered in the
  // meantime keeps its place.
  if (ScenarioServices::UIGame() == this) ScenarioServices::SetUIGame(nullptr);
  // The map and start-up registries hold pointers to members of this object, so they must be
  // cleared before it goes.
  MapServices::SetHud(nullptr);
  StartupServices::SetInterface(nullptr);
  if (EnemyBar) EnemyBar->SetRegistered(false);
  if (ZoomBar) GameSceneServices::SetZoomScrollBar(nullptr);
  MessagePopup::SetTopJudge(nullptr);
}

// Prefers the popup set on this object and falls back to the current one. Both may be missing, so
// callers test the result at each use.
InterfacePopups* UI_Game::Popups() const {
  InterfacePopups* popups = GetComponent<InterfacePopups>();
  return popups != nullptr ? popups : InterfacePopups::Current();
}

// --- Element gate -------------------------------------------------------------------------------

bool UI_Game::IsForcedElement(UI_Element element) const {
  const auto& forced = _gate.forced();
  return _listsMade && std::find(forced.begin(), forced.end(), element) != forced.end();
}

void UI_Game::AddForcedElement(UI_Element element) {
  if (_listsMade) _gate.AddForcedElement(element);
}
void UI_Game::RemoveForcedElement(UI_Element element) {
  if (_listsMade) _gate.RemoveForcedElement(element);
}
void UI_Game::ClearForcedElements() { _gate.ClearForcedElements(); }
void UI_Game::AddLockedElement(UI_Element element) {
  if (_listsMade) _gate.AddLockedElement(element);
}
void UI_Game::RemoveLockedElement(UI_Element element) {
  if (_listsMade) _gate.RemoveLockedElement(element);
}
void UI_Game::ClearLockedElements() {
  // The copy keeps the loop independent of the list that RemoveLockedElement changes.
  const std::vector<UI_Element> locked = _gate.lockedElements();
  for (UI_Element e : locked) _gate.RemoveLockedElement(e);
}

bool UI_Game::CanClickElement(UI_Element element) const { return _gate.CanClickElement(element); }

void UI_Game::OnElementClicked(UI_Element element) {
  _gate.OnElementClicked(element);
}

// --- Messages -----------------------------------------------------------------------------------

bool UI_Game::Showing(const MessagePopup* popup) { return popup != nullptr && popup->gameObject()->activeInHierarchy(); }

// Decides whether the display's buttons react. The random spawn counts even when there is no popup
// set. The interrupt popup and the rest scene's tutorial popup are not asked about, so they do not
// hold the buttons back.
bool UI_Game::IsShowingMessage() const {
  if (IsSpawnRandomAnimating) return true;
  InterfacePopups* p = Popups();
  if (p == nullptr) return false;
  return Showing(p->MessageDialog.get()) || Showing(p->MessageDialogEnemyActivation.get()) ||
         Showing(p->MessageDialogTutorialGameScene.get());
}

bool UI_Game::IsShowingTutorialMessage() const {
  InterfacePopups* p = Popups();
  return p != nullptr && Showing(p->MessageDialogTutorialGameScene.get());
}

// In the game scene the interrupt popup covers the tutorial popup, and both cover the main one.
// With the tutorial and the interrupt showing, the main popup and the tutorial get false and the
// interrupt gets true. Whether the popup asked about is itself showing is not tested, and popups
// outside this order, such as the enemy activation one, get true.
bool UI_Game::IsTopMessagePopup(const MessagePopup* popup) const {
  if (popup == nullptr) return false;
  if (LevelLoaderScenes::CurrentScene() != Scene::Game) return true;
  InterfacePopups* p = Popups();
  if (p == nullptr) return true;
  const bool interrupt = Showing(p->MessageDialogInterrupt.get());
  if (popup == p->MessageDialog.get()) return !Showing(p->MessageDialogTutorialGameScene.get()) && !interrupt;
  if (popup == p->MessageDialogTutorialGameScene.get()) return !interrupt;
  return true;
}

// The result is never null: without a widget the calls go to a member whose methods do nothing,
// which lets ResetForScene use it unchecked. RoundVisual and TileCallout follow the same pattern.
IThreatMeter* UI_Game::ThreatMeter() {
  if (ThreatMeterWidget) return ThreatMeterWidget.get();
  return &_threat;
}

// Gives null both when there is no popup set and when the set's field is empty, so callers must
// test it. The three accessors below follow the same rule.
IMessagePopup* UI_Game::MessageDialog() {
  InterfacePopups* p = Popups();
  return p != nullptr ? p->MessageDialog.get() : nullptr;
}
IMessagePopup* UI_Game::MessageDialogEnemyActivation() {
  InterfacePopups* p = Popups();
  return p != nullptr ? p->MessageDialogEnemyActivation.get() : nullptr;
}
IMessagePopup* UI_Game::MessageDialogTutorialRestScene() {
  InterfacePopups* p = Popups();
  return p != nullptr ? p->MessageDialogTutorialRestScene.get() : nullptr;
}
IMessagePopup* UI_Game::MessageDialogTutorialGameScene() {
  InterfacePopups* p = Popups();
  return p != nullptr ? p->MessageDialogTutorialGameScene.get() : nullptr;
}

// Closes only popups that are showing. The interrupt popup is included although IsShowingMessage
// does not count it, while the tutorial popups of the rest scene and the title screen are left
// alone.
void UI_Game::CloseAllMessageDialogs() {
  InterfacePopups* p = Popups();
  if (p == nullptr) return;
  for (const auto* field : {&p->MessageDialog, &p->MessageDialogTutorialGameScene, &p->MessageDialogInterrupt,
                            &p->MessageDialogEnemyActivation})
    if (*field && (*field)->IsShowingMessage()) (*field)->Close(true, nullptr);
}

// The comparison is case sensitive: "large" matches no name, so it is logged and gives 24, the
// same as "Small".
int UI_Game::FontSizeFor(const std::string& size) {
  if (size == "Small") return 24;
  if (size == "Default") return 27;
  if (size == "Large") return 30;
  ostrel::Debug::Log("Invalid font size: " + size);
  return 24;
}

void UI_Game::SetMessageFontSize(const std::string& fontsize) {
  // Worked out before the popups are looked up, so an unknown name is logged even when there is
  // nothing to resize.
  const int points = FontSizeFor(fontsize);
  InterfacePopups* p = Popups();
  if (p == nullptr) return;
  // Hidden popups are resized too, so their next message already has the new size.
  for (const auto* field : {&p->MessageDialog, &p->MessageDialogEnemyActivation, &p->MessageDialogTutorialGameScene,
                            &p->MessageDialogTutorialRestScene, &p->MessageDialogTutorialTitlesceen,
                            &p->MessageDialogInterrupt})
    if (*field) (*field)->SetTextSize(points);
}

// --- Screens ------------------------------------------------------------------------------------

void UI_Game::ResetForScene(Scene scene) {
  // The root has to be active, or whatever lies under it stays inactive in the hierarchy despite
  // its own flag.
  gameObject()->SetActive(true);
  if (InterfacePopups* p = Popups()) {
    for (const auto* field : {&p->MessageDialog, &p->MessageDialogTutorialGameScene, &p->MessageDialogInterrupt})
      if (*field) (*field)->Close(false, nullptr);
  }
  HideMenus(false);
  // Everything goes off first, so each case below names only what its scene shows and no panel of
  // the previous scene remains.
  for (const auto* go : {&PanelGame, &PanelRestScene, &PanelMapScene, &PanelTitlescreen, &PanelSharedGameWorldmap,
                         &PanelLoadingScreen, &PanelCutscene, &ScrollBarZoom, &CameraControlsNotification})
    SetOn(*go, false);
  SetOn(LabelAutoSaving, false);
  ThreatMeter()->ResetHighlightMarker();
  if (ThreatMeterWidget && ThreatMeterWidget->DialogThreatEventInfo) ThreatMeterWidget->DialogThreatEventInfo->Hide(false);
  if (EnemyBar && EnemyBar->InfoDialog) EnemyBar->InfoDialog->Hide(false);
  SetOn(ProvokeBanner, false);
  RoundVisual()->Hide(false);
  if (TileCalloutWidget) TileCalloutWidget->gameObject()->SetActive(false);
  if (LoreDetailWindow) {
    // Leaves the window transparent, so that it does not flash up when CoroutineAnimateGained
    // activates it and starts the fade.
    if (auto* panel = LoreDetailWindow->GetComponent<ostrel::ui::UIPanel>()) panel->SetAlpha(0.0f);
    LoreDetailWindow->SetActive(false);
  }
  ClearAdventureRules();
  // The argument is fixed and not the scene being entered, so the title screen's assets are
  // released on every reset, including one that enters the title screen.
  UnloadRuntimeAssets(Scene::Titlescreen);
  // Empties the forced and locked lists but keeps the overall lock, which whoever set it must lift
  // through SetIsLocked.
  _gate.ClearLists();
  // With this flag down, the next gain starts its own total and animation and does not join one
  // from the scene before.
  _loreTweening = false;
  _showLoreDetail = false;
  if (LabelLoreGain) LabelLoreGain->gameObject()->SetActive(false);

  // Rest, Game and MapRoom share one panel, switched on beside their own. A scene without a case
  // shows no panel.
  switch (scene) {
    case Scene::Titlescreen:
      SetOn(PanelTitlescreen, true);
      break;
    case Scene::Rest:
      SetOn(PanelSharedGameWorldmap, true);
      SetOn(PanelRestScene, true);
      break;
    case Scene::Game:
      SetOn(PanelSharedGameWorldmap, true);
      SetOn(PanelGame, true);
      SetOn(ScrollBarZoom, Common::MOSKPlayerPrefs::GetBool(kShowZoomBarPref, false));
      // Negated, so the notice shows as long as nothing is stored.
      // OnCameraControlsNotificationClicked stores true, which keeps it hidden from the next reset
      // on.
      SetOn(CameraControlsNotification, !Common::MOSKPlayerPrefs::GetBool(kCameraControlsPref, false));
      break;
    case Scene::Cutscene:
      SetOn(PanelCutscene, true);
      break;
    case Scene::Loading:
      SetOn(PanelLoadingScreen, true);
      break;
    case Scene::MapRoom:
      SetOn(PanelSharedGameWorldmap, true);
      SetOn(PanelMapScene, true);
      break;
    default:
      break;
  }
}

void UI_Game::UnloadRuntimeAssets(Scene scene) {
  if (scene != Scene::Titlescreen) return;
  // The wizard is optional: a title panel without one has nothing to release.
  if (IGameSetup* setup = GameUIServices::GameSetupIfAny()) {
    setup->UnloadRuntimeTextures();
    setup->UnloadRuntimeAssets();
  }
}

void UI_Game::SetInputBlocker(bool on) { SetOn(InputBlocker, on); }

void UI_Game::SetLoadingScreenMessage(const std::string& key) {
  if (LabelLoadingScreenMessage) LabelLoadingScreenMessage->UpdateLocalization(key);
}

void UI_Game::SetAutoSavingVisible(bool visible) { SetOn(LabelAutoSaving, visible); }

void UI_Game::SetObjectiveKey(const std::string& key) {
  if (LabelObjective) LabelObjective->UpdateLocalization(key);
}

// Takes finished text, whereas SetObjectiveKey hands the label a key to look up.
void UI_Game::SetObjectiveText(const std::string& text) {
  if (LabelObjective) LabelObjective->UpdateText(text);
}

void UI_Game::SetPanelLoadingScreenActive(bool on) { SetOn(PanelLoadingScreen, on); }
void UI_Game::SetPanelGameActive(bool on) { SetOn(PanelGame, on); }

void UI_Game::SetSceneTransitionerValue(float value) {
  if (!SceneTransitioner) return;
  // Disabled first, so that a running fade does not move on from the value. Sampling then applies
  // the factor at once without waiting for a frame.
  SceneTransitioner->SetEnabled(false);
  SceneTransitioner->SetTweenFactor(value);
  SceneTransitioner->Sample(value, true);
}

void UI_Game::SetSceneTransitionerPanelAlpha(float alpha) {
  if (!SceneTransitioner) return;
  if (auto* panel = SceneTransitioner->GetComponent<ostrel::ui::UIPanel>()) panel->SetAlpha(alpha);
}

// Sets both the panel and the tween, so the cover is opaque whichever of the two was lowered
// before.
void UI_Game::CoverSceneTransitionAtOnce() {
  SetSceneTransitionerPanelAlpha(1.0f);
  SetSceneTransitionerValue(1.0f);
}

// With reset the factor first jumps to the opposite end, so a forward run covers the whole way
// from 0 to 1. Without it the run goes on from the present value, and if that is already the end
// there is nothing to wait for.
ostrel::Routine UI_Game::PlaySceneTransition(bool forward, bool reset) {
  // The local reference is tested again on each frame, so the wait also ends if the tween is
  // destroyed meanwhile.
  ostrel::Ref<ostrel::ui::TweenAlpha> tween = SceneTransitioner;
  if (!tween) co_return;
  if (reset) tween->SetTweenFactor(forward ? 0.0f : 1.0f);
  tween->Play(forward);
  // The loop compares for exact equality, so the tween has to land precisely on 0 or 1.
  const float end = forward ? 1.0f : 0.0f;
  while (tween && tween->tweenFactor() != end) co_await ostrel::NextFrame{};
}

// --- Pages, rules and lore ----------------------------------------------------------------------

void UI_Game::HideMenus(bool tween) {
  if (MenuPage) MenuPage->Hide(tween);
  // Cleared at once, even if the page is still fading out.
  _currentPage = GamePageType::None;
}

// Passing false changes only the record; HideMenus is what takes the page off the screen.
void UI_Game::SetMenuPageVisibility(bool visible) {
  _currentPage = GamePageType::None;
  if (!visible) return;
  if (MenuPage) {
    // Hiding without a tween first lets Show start afresh even if the page was still closing.
    MenuPage->Hide(false);
    MenuPage->Show(true);
  }
  // Recorded even without a menu page, because OnMenuButtonClicked then toggles by this value
  // alone.
  _currentPage = GamePageType::Menu;
}

INewRoundVisual* UI_Game::RoundVisual() {
  if (NewRoundBanner) return NewRoundBanner.get();
  return &_round;
}

ITileCallout* UI_Game::TileCallout() {
  if (TileCalloutWidget) return TileCalloutWidget.get();
  return &_callout;
}

void UI_Game::SetCityPageVisibility(bool visible) {
  HideMenus(false);
  // Written after HideMenus, which sets the record to None.
  _currentPage = visible ? GamePageType::City : GamePageType::None;
}

// An empty text marks a free slot, and the first free one takes the rule. When every slot is
// filled the rule is dropped.
void UI_Game::AddAdventureRule(const std::string& resolvedText) {
  for (const auto& label : LabelAdventureRules)
    if (label && label->text().empty()) {
      label->SetText(resolvedText);
      break;
    }
  if (TableAdventureRules) TableAdventureRules->SetRepositionNow(true);
}

void UI_Game::ClearAdventureRules() {
  for (const auto& label : LabelAdventureRules)
    if (label) label->SetText("");
  if (TableAdventureRules) TableAdventureRules->SetRepositionNow(true);
}

// A negative number brings its own minus, so only zero and above get a sign. Without a localized
// format, 3 gives "+3", 0 gives "+0" and -2 gives "-2".
std::string UI_Game::LoreText(int amount) {
  const std::string sign = amount >= 0 ? "+" : "";
  if (ostrel::ui::Localization::Exists("UI_LORE_GAIN"))
    return ostrel::ui::Localization::Format("UI_LORE_GAIN", sign, amount);
  return sign + std::to_string(amount);
}

std::string UI_Game::LoreLine(int amount, const std::string& source) const {
  std::string line = LoreText(amount);
  // The source is a localization key. If it resolves to "Chest", a gain of 2 reads "+2 (Chest)" in
  // the plain format.
  if (!source.empty()) line += " (" + ostrel::ui::Localization::Get(source) + ")";
  return line;
}

// The first gain sets the total and starts the coroutine; gains that arrive before it ends add to
// the total and append a detail line. Gains of 2 and then 3 show 5 with two lines. A joining gain
// neither lengthens the wait nor changes the colour, which follows the first amount.
void UI_Game::AnimateLoreGain(int loreAmount, const std::string& gainedSource) {
  // Stands before the branch because one gain with a source, first or joining, is enough to open
  // the detail window.
  if (!gainedSource.empty()) _showLoreDetail = true;
  if (!_loreTweening) {
    _loreTweening = true;
    _loreTotal = loreAmount;
    if (LabelLoreGain) LabelLoreGain->SetText(LoreText(_loreTotal));
    if (LabelLoreDetail) LabelLoreDetail->SetText(LoreLine(loreAmount, gainedSource));
    StartCoroutine(CoroutineAnimateGained(loreAmount));
    return;
  }
  // A gain during the animation joins it: the total is kept here, not read back from the label.
  _loreTotal += loreAmount;
  if (LabelLoreGain) LabelLoreGain->SetText(LoreText(_loreTotal));
  if (LabelLoreDetail) LabelLoreDetail->SetText(LabelLoreDetail->text() + "\n" + LoreLine(loreAmount, gainedSource));
}

ostrel::Routine UI_Game::CoroutineAnimateGained(int amount) {
  if (ScenarioServices::Audio() != nullptr) ScenarioServices::Audio()->PlayFx("LoreGain", 0.0f);
  if (LabelLoreGain) {
    LabelLoreGain->gameObject()->SetActive(true);
    LabelLoreGain->SetColor(amount < 0 ? ostrel::Color(0.85f, 0.2f, 0.2f, 1.0f) : ostrel::Color(1.0f, 0.85f, 0.3f, 1.0f));
  }
  co_await ostrel::WaitForSeconds(kLoreFloatSeconds);
  // Tested after the wait, because a gain that joined during it may have raised the flag. The
  // references are tested again for the same reason: they may have emptied meanwhile.
  if (_showLoreDetail && LoreDetailWindow) {
    LoreDetailWindow->SetActive(true);
    // A fade plays up from 0. Without one the alpha is set directly, since ResetForScene left it
    // at 0.
    if (auto* fade = LoreDetailWindow->GetComponent<ostrel::ui::TweenAlpha>()) {
      fade->SetTweenFactor(0.0f);
      fade->Play(true);
    } else if (auto* panel = LoreDetailWindow->GetComponent<ostrel::ui::UIPanel>()) {
      panel->SetAlpha(1.0f);
    }
  }
  if (LabelLoreGain) LabelLoreGain->gameObject()->SetActive(false);
  // From here on a new gain starts a new total. The detail text stays until the window closes or
  // the next run overwrites it.
  _loreTweening = false;
  _showLoreDetail = false;
}

// --- Buttons ------------------------------------------------------------------------------------

void UI_Game::OnEndRoundButtonClicked() {
  GameController* gc = GameController::Current();
  if (IsShowingMessage() || gc == nullptr) return;
  gc->EndRound();
  if (ScenarioServices::Audio() != nullptr) ScenarioServices::Audio()->PlayFx("UIHighlight", 0.0f);
}

void UI_Game::OnMenuButtonClicked() {
  if (IsShowingMessage() || LevelLoaderScenes::IsLoading()) return;
  // The page's own buttons close it; the button while it shows only records that none is open.
  const bool shown = MenuPage ? MenuPage->IsShownOrShowing() : _currentPage == GamePageType::Menu;
  SetMenuPageVisibility(!shown);
}

void UI_Game::OnHeroMenuButtonClicked() {
  if (IsShowingMessage() || LevelLoaderScenes::IsLoading()) return;
  if (IHeroMenuDialog* menu = HeroMenuDialog()) menu->Load();
}

// CanProvoke is not asked here: Update keeps the button disabled while it answers false, and a
// direct call toggles the mode regardless.
void UI_Game::OnProvokeButtonClicked() {
  GameController* gc = GameController::Current();
  Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
  if (adventure == nullptr) return;
  const bool was = adventure->IsProvokeMode;
  adventure->IsProvokeMode = !was;
  SetProvokeBannerVisible(!was);
  if (IScenarioAudio* audio = ScenarioServices::Audio()) {
    if (was)
      audio->PlayDefaultWindowClose();
    else
      audio->PlayFx("UIProvoke", 0.0f);
  }
}

void UI_Game::OnCloseLoreGainDetail() {
  if (!LoreDetailWindow) return;
  auto* fade = LoreDetailWindow->GetComponent<ostrel::ui::TweenAlpha>();
  // With no fade, or with the window out of sight, no tween would run to its end and call the
  // handler, so the cleanup runs at once.
  if (fade == nullptr || !LoreDetailWindow->activeInHierarchy()) {
    OnHideLoreDetailsDelegate();
    return;
  }
  // A second click during the fade replaces the first click's handler, so the cleanup is
  // registered only once.
  if (_closeLoreDetailsHandler != 0) fade->RemoveOnFinished(_closeLoreDetailsHandler);
  // Tested when the handler fires, so it does nothing if this object has gone by then.
  ostrel::Ref<UI_Game> self(this);
  _closeLoreDetailsHandler = fade->AddOnFinished([self] {
    if (self) self->OnHideLoreDetailsDelegate();
  }, true);
  fade->Play(false);
}

// Both ways of closing end here. A handler id of 0 means none is registered, and it is reset even
// when the window no longer exists.
void UI_Game::OnHideLoreDetailsDelegate() {
  if (LoreDetailWindow) {
    if (auto* fade = LoreDetailWindow->GetComponent<ostrel::ui::TweenAlpha>(); fade != nullptr && _closeLoreDetailsHandler != 0)
      fade->RemoveOnFinished(_closeLoreDetailsHandler);
    LoreDetailWindow->SetActive(false);
  }
  _closeLoreDetailsHandler = 0;
  if (LabelLoreDetail) LabelLoreDetail->SetText("");
}

void UI_Game::OnCameraControlsNotificationClicked() {
  SetOn(CameraControlsNotification, false);
  if (MenuPage) MenuPage->OnCameraControlsClicked();
  Common::MOSKPlayerPrefs::SetBool(kCameraControlsPref, true);
}

void UI_Game::SetProvokeBannerVisible(bool visible) { SetOn(ProvokeBanner, visible); }

// The blocking states are tested first and win over provoke mode. After them a mode that is
// already on gives true even with no enemies in play, so that the player can still turn it off.
bool UI_Game::CanProvoke() const {
  GameController* gc = GameController::Current();
  if (gc == nullptr || gc->IsEnemyBarLocked()) return false;
  Adventure* adventure = gc->CurrentAdventure();
  if (adventure == nullptr || adventure->IsEnemyAttacking() || adventure->ActivatingEnemy() != nullptr) return false;
  if (IsShowingMessage()) return false;
  if (adventure->IsProvokeMode) return true;
  return !adventure->EnemiesInPlay.empty();
}

void UI_Game::Update() {
  // Polled each frame because the answer depends on the controller, the adventure and the popups
  // together. Outside the game scene the button keeps its last state.
  if (LevelLoaderScenes::CurrentScene() == Scene::Game && ButtonProvoke) ButtonProvoke->SetIsEnabled(CanProvoke());
}

// --- The other libraries' views -----------------------------------------------------------------

void UI_Game::MapHud::SetLoadingScreenMessage(const std::string& key) {
  // The adapters look the instance up at each call, so a call outside the display's life is
  // dropped and the message query answers false.
  if (UI_Game::IsInitialized()) UI_Game::Instance()->SetLoadingScreenMessage(key);
}

bool UI_Game::MapHud::IsShowingMessage() const {
  return UI_Game::IsInitialized() && UI_Game::Instance()->IsShowingMessage();
}

void UI_Game::StartupInterface::SetMessageFontSize(const std::string& fontSize) {
  if (UI_Game::IsInitialized()) UI_Game::Instance()->SetMessageFontSize(fontSize);
}

void UI_Game::StartupInterface::SetSceneTransitionerValue(float value) {
  if (UI_Game::IsInitialized()) UI_Game::Instance()->SetSceneTransitionerValue(value);
}

void UI_Game::StartupInterface::SetSceneTransitionerPanelAlpha(float alpha) {
  if (UI_Game::IsInitialized()) UI_Game::Instance()->SetSceneTransitionerPanelAlpha(alpha);
}

}  // namespace MOSK::VARN
