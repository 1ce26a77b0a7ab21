/*
 * Moves the front end between the title menu and the campaign, collection and credits screens. A
 * button handler starts a route coroutine, which holds input, darkens the screen, swaps the
 * backdrop and lifts the black again around the new screen's own show routine. The swap has to
 * stay between the two fades, or the change of scene would be seen. The routes share one darkening
 * tween, so two running together would drive the same alpha. A separate controller registers the
 * title buttons with the front-end services and switches them on and off.
 */
#include "frontend/menu_transitioner.h"

#include "content/user_collection.h"
#include "foundation/mosktools.h"
#include "foundation/widgets/titlescreen_visuals.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/game_setup_controller.h"
#include "frontend/start_up_menu_controller.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/resources.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_panel.h"
#include "scenario/level_loader.h"
#include "startup/services.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKTools;

// Clears any black left from before, so the screen is not dark when this component comes on.
void MenuTransitioner::OnEnable() { SetBlackFadeAlpha(0.0f); }

float MenuTransitioner::BlackFadeAlpha() const { return _spriteDarkening ? _spriteDarkening->value() : 0.0f; }

void MenuTransitioner::SetBlackFadeAlpha(float alpha) {
  if (_spriteDarkening) _spriteDarkening->SetValue(alpha);
}

// --- Handlers ------------------------------------------------------------------------

void MenuTransitioner::DisplaySetupMenu() {
  // The flag is true on the way into a screen and false on the way back. The sound comes before
  // the checks, so a press is heard even when no screen opens.
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  // Tested before the route starts, so a missing page leaves the player on the title menu instead
  // of behind a black screen.
  if (!GameSetup || !GameSetup->HasFirstMenu()) {
    ostrel::Debug::LogError("New campaign: the campaign page is not available");
    return;
  }
  StartCoroutine(CoroutineNavToGameSetup(false));
}

void MenuTransitioner::DisplayLoadCampaign() {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  StartCoroutine(CoroutineNavToGameSetup(true));
}

void MenuTransitioner::DisplayCollectionManager() {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  if (CollectionManagerMenu == nullptr) return;
  StartCoroutine(CoroutineTitlescreenToCollection());
}

void MenuTransitioner::DisplayCredits() {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  if (Credits == nullptr) return;
  StartCoroutine(CoroutineNavToCredits());
}

void MenuTransitioner::HideCredits() {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), false);
  if (Credits == nullptr) return;
  StartCoroutine(CoroutineCreditsToTitlescreen());
}

void MenuTransitioner::ReturnFromCollectionManager() {
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), false);
  // Saving has to come before loading: the other way round, the load would replace changes not yet
  // written. Both happen even when there is no collection screen to hide.
  UserCollectionManager::SaveUserCollection();
  UserCollectionManager::LoadUserCollection();
  if (CollectionManagerMenu == nullptr) return;
  StartCoroutine(CoroutineCollectionToTitlescreen());
}

void MenuTransitioner::HideWarningDialogue() { StartCoroutine(CoroutineHideWarningDialogue()); }

void MenuTransitioner::DisplayMainMenu() { StartCoroutine(CoroutineDisplayMainMenu()); }

void MenuTransitioner::QuitApplication() { ostrel::Application::Quit(0); }

bool MenuTransitioner::OpenWebRules() {
  const std::string url = ostrel::ui::Localization::Get(kRulesUrlKey);
  // The address comes from downloadable string tables: only a secure web address opens.
  if (url.rfind("https://", 0) != 0 || url.size() <= 8) {
    ostrel::Debug::LogError("The rules address is not an https address; nothing opens: \"" + url + "\"");
    return false;
  }
  return ostrel::Application::OpenURL(url);
}

// --- Black fade ------------------------------------------------------------------------

ostrel::Routine MenuTransitioner::CoroutineFadeOutToBlack() {
  if (!_spriteDarkening) co_return;
  // Starts from the tween's beginning, whatever alpha an earlier fade left behind.
  _spriteDarkening->ResetToBeginning();
  ostrel::Routine play = MOSKTools::CoroutinePlayForward(_spriteDarkening.get());
  co_await std::move(play);
}

// With wait set, the routine ends when the black has gone. Without it, the reverse play is only
// started, so the caller's next step overlaps the brightening screen.
ostrel::Routine MenuTransitioner::CoroutineFadeInFromBlack(bool delay, bool wait) {
  ostrel::Ref<MenuTransitioner> self(this);
  ostrel::Ref<ostrel::ui::TweenAlpha> fade = _spriteDarkening;
  if (!fade) co_return;
  // Full black is set at once, so the half-second delay is spent in the dark and the reverse play
  // starts from 1.
  fade->SetValue(1.0f);
  if (delay) {
    co_await ostrel::WaitForSeconds(0.5f);
    if (!fade) co_return;
  }
  if (wait) {
    ostrel::Routine play = MOSKTools::CoroutinePlayReverse(fade.get());
    co_await std::move(play);
  } else {
    MOSKTools::ResetPlayReverse(fade.get());
  }
}

// --- Backdrop -----------------------------------------------------------------------------

ostrel::Routine MenuTransitioner::MapSceneVisibility(bool show) {
  // The title visuals and the map room swap places. Showing the map finishes without a wait; only
  // the way back to the title can take a frame. A missing map room skips its own calls, but the
  // active scene still changes.
  ostrel::Ref<MenuTransitioner> self(this);
  if (MOSK::Common::TitlescreenVisuals::IsInitialized())
    MOSK::Common::TitlescreenVisuals::Instance()->gameObject()->SetActive(!show);
  IMapRoomVisuals* room = FrontEndServices::MapRoomOrWarn();
  if (room != nullptr) {
    room->MapVisual(show);
    room->SetBlur(show);
  }
  if (show) {
    LevelLoaderScenes::SetActiveScene(Scene::MapRoom);
    if (room != nullptr) room->SetCameraForGameSetup();
    co_return;
  }
  LevelLoaderScenes::SetActiveScene(Scene::Titlescreen);
  // The logo and buttons are put away here, while the screen is black, and the menu's show routine
  // runs later in the route.
  if (StartupMenu) {
    StartupMenu->HideLogo();
    StartupMenu->ButtonsVisibility(false);
  }
  // The effect stays off for one frame and then comes back, but only when the first call returns
  // true. Nothing after the wait touches this object.
  if (StartupServices::SetMainCameraPostEffectEnabled(false)) {
    co_await ostrel::NextFrame{};
    StartupServices::SetMainCameraPostEffectEnabled(true);
  }
}

// --- Routes -------------------------------------------------------------------------------

ostrel::Routine MenuTransitioner::FadeOutTitlePanel() {
  // With no menu or panel there is nothing to fade, so the routine ends at once and the route goes
  // on.
  if (!StartupMenu) co_return;
  ostrel::ui::UIPanel* panel = StartupMenu->Panel();
  if (panel == nullptr) co_return;
  ostrel::Routine fade = MOSK::Common::WidgetExtensions::FadeOut(panel, kPanelFadeTime, false);
  co_await std::move(fade);
}

ostrel::Routine MenuTransitioner::ShowTitleMenuReturning() {
  if (!StartupMenu) co_return;
  // The menu's object is made active before its show routine is created and run.
  StartupMenu->gameObject()->SetActive(true);
  ostrel::Routine show = StartupMenu->CoroutineShow(true);
  co_await std::move(show);
}

ostrel::Routine MenuTransitioner::CoroutineNavToGameSetup(bool load) {
  ostrel::Ref<MenuTransitioner> self(this);
  // The hold lives in the coroutine's frame, so it spans every wait below and also goes when the
  // routine leaves early.
  InputHold hold = ScenarioServices::HoldInput();
  {
    // The block destroys each finished routine before the next is created.
    ostrel::Routine r = FadeOutTitlePanel();
    co_await std::move(r);
  }
  {
    ostrel::Routine r = CoroutineFadeOutToBlack();
    co_await std::move(r);
  }
  {
    ostrel::Routine r = MapSceneVisibility(true);
    co_await std::move(r);
  }
  if (!self) co_return;
  VARN_AudioExtension::PlayNewGameMusic(FrontEndAudio());
  // The page's show takes its own hold at once; this one goes when the routine ends.
  if (GameSetup) {
    if (load) GameSetup->ShowSavedGameMenu();
    else GameSetup->ShowFirstMenu();
  }
  ostrel::Routine fadeIn = CoroutineFadeInFromBlack(false, false);
  co_await std::move(fadeIn);
}

ostrel::Routine MenuTransitioner::CoroutineNavToCredits() {
  InputHold hold = ScenarioServices::HoldInput();
  for (auto step : {0, 1, 2, 3}) {
    // The conditional creates only the routine for the current step, so each begins after the one
    // before has ended.
    ostrel::Routine r = step == 0   ? FadeOutTitlePanel()
                        : step == 1 ? CoroutineFadeOutToBlack()
                        : step == 2 ? MapSceneVisibility(true)
                                    : CoroutineFadeInFromBlack(false, false);
    co_await std::move(r);
  }
  if (Credits == nullptr) co_return;
  if (ostrel::GameObject* root = Credits->Root()) root->SetActive(true);
  // The fade from black was only started in the last step, so the credits' show runs together with
  // it.
  ostrel::Routine show = Credits->CoroutineShow();
  co_await std::move(show);
}

ostrel::Routine MenuTransitioner::CoroutineCreditsToTitlescreen() {
  InputHold hold = ScenarioServices::HoldInput();
  // The credits finish hiding before the screen darkens. The title menu then returns while the
  // black is still lifting.
  if (Credits != nullptr) {
    ostrel::Routine hide = Credits->CoroutineHide();
    co_await std::move(hide);
  }
  for (auto step : {0, 1, 2, 3}) {
    ostrel::Routine r = step == 0   ? CoroutineFadeOutToBlack()
                        : step == 1 ? MapSceneVisibility(false)
                        : step == 2 ? CoroutineFadeInFromBlack(false, false)
                                    : ShowTitleMenuReturning();
    co_await std::move(r);
  }
}

ostrel::Routine MenuTransitioner::CoroutineTitlescreenToCollection() {
  InputHold hold = ScenarioServices::HoldInput();
  for (auto step : {0, 1, 2}) {
    ostrel::Routine r = step == 0 ? FadeOutTitlePanel() : step == 1 ? CoroutineFadeOutToBlack() : MapSceneVisibility(true);
    co_await std::move(r);
  }
  // Runs on its own, so a slow image load does not hold up the route.
  StartCoroutine(CoroutineLoadProductImages());
  {
    // This fade is awaited, unlike the one on the way to the credits, so the collection appears
    // only once the black has gone.
    ostrel::Routine r = CoroutineFadeInFromBlack(false, true);
    co_await std::move(r);
  }
  if (CollectionManagerMenu == nullptr) co_return;
  if (ostrel::GameObject* root = CollectionManagerMenu->Root()) root->SetActive(true);
  ostrel::Routine show = CollectionManagerMenu->CoroutineShow();
  co_await std::move(show);
}

ostrel::Routine MenuTransitioner::CoroutineCollectionToTitlescreen() {
  InputHold hold = ScenarioServices::HoldInput();
  if (CollectionManagerMenu != nullptr) {
    ostrel::Routine hide = CollectionManagerMenu->CoroutineHide();
    co_await std::move(hide);
  }
  for (auto step : {0, 1}) {
    ostrel::Routine r = step == 0 ? CoroutineFadeOutToBlack() : MapSceneVisibility(false);
    co_await std::move(r);
  }
  // Started after the collection is hidden and the screen is black, so no picture is seen to
  // vanish. The route does not wait for it.
  StartCoroutine(CoroutineUnloadProductImages());
  for (auto step : {0, 1}) {
    ostrel::Routine r = step == 0 ? CoroutineFadeInFromBlack(false, false) : ShowTitleMenuReturning();
    co_await std::move(r);
  }
}

ostrel::Routine MenuTransitioner::CoroutineDisplayMainMenu() {
  ostrel::Ref<MenuTransitioner> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  {
    ostrel::Routine r = CoroutineFadeOutToBlack();
    co_await std::move(r);
  }
  if (!self) co_return;
  if (GameSetup) {
    // Behind the black: the pages go at once, their own hide routines stop with the wizard.
    GameSetup->HidePages();
    GameSetup->gameObject()->SetActive(false);
  }
  for (auto step : {0, 1}) {
    ostrel::Routine r = step == 0 ? MapSceneVisibility(false) : CoroutineFadeInFromBlack(false, false);
    co_await std::move(r);
  }
  if (!self) co_return;
  // The menu's object is already active when the title music starts; the helper below then runs
  // its show routine.
  if (StartupMenu) StartupMenu->gameObject()->SetActive(true);
  VARN_AudioExtension::PlayTitlescreenMusic(FrontEndAudio(), false, false);
  ostrel::Routine show = ShowTitleMenuReturning();
  co_await std::move(show);
}

// The key is taken by value, so the coroutine owns it through the waits; a reference could outlive
// the caller's string.
ostrel::Routine MenuTransitioner::CoroutineDisplayMainMenuWithMessage(std::string messageKey) {
  ostrel::Ref<MenuTransitioner> self(this);
  {
    // The return is awaited to its end, and its input hold ends with it, so the message opens on a
    // finished title menu.
    ostrel::Routine back = CoroutineDisplayMainMenu();
    co_await std::move(back);
  }
  if (!self) co_return;
  IUIGame* ui = ScenarioServices::UIGame();
  ScenarioServices::ShowNormalMessage(ui != nullptr ? ui->MessageDialog() : nullptr,
                                      ostrel::ui::Localization::Get(messageKey), nullptr);
}

ostrel::Routine MenuTransitioner::CoroutineHideWarningDialogue() {
  InputHold hold = ScenarioServices::HoldInput();
  ostrel::Ref<ostrel::ui::TweenAlpha> warning = CollectionWarningDialogue;
  if (!warning) co_return;
  ostrel::Routine r = MOSKTools::CoroutinePlayReverse(warning.get());
  co_await std::move(r);
  // Faded out, it must not keep catching clicks at alpha 0.
  if (warning) warning->gameObject()->SetActive(false);
}

// Takes both routines by value and starts the second only after the first has ended. If this
// object goes in between, the second never starts.
ostrel::Routine MenuTransitioner::CoroutineTransition(ostrel::Routine first, ostrel::Routine second) {
  ostrel::Ref<MenuTransitioner> self(this);
  ostrel::Coroutine a = StartCoroutine(std::move(first));
  co_await a;
  if (!self) co_return;
  ostrel::Coroutine b = StartCoroutine(std::move(second));
  co_await b;
}

ostrel::Routine MenuTransitioner::HideMenuBlackFade(ostrel::GameObject* menuToHide, float duration,
                                                    ISelectionMenu* asPage) {
  if (menuToHide == nullptr) co_return;
  ostrel::Ref<ostrel::GameObject> menu(menuToHide);
  // Has to come before the hide routine, which starts a panel fade on this same component that
  // would otherwise be stopped as well.
  StopAllCoroutines();
  ostrel::Routine r = CoroutinePanelFadeHide(menu, duration, asPage);
  co_await std::move(r);
}

// The panel's fade and the darkening run side by side with the same duration, and only the
// darkening is awaited. asPage is a plain pointer used after that wait, so its owner must keep the
// page alive until then.
ostrel::Routine MenuTransitioner::CoroutinePanelFadeHide(ostrel::Ref<ostrel::GameObject> menuToHide,
                                                         float fadeDuration, ISelectionMenu* asPage) {
  if (!menuToHide) co_return;
  if (auto* panel = menuToHide->GetComponent<ostrel::ui::UIPanel>())
    StartCoroutine(MOSK::Common::WidgetExtensions::FadeOut(panel, fadeDuration, true));
  if (_spriteDarkening) {
    // The fade keeps this duration for the fades after it.
    _spriteDarkening->duration = fadeDuration;
    ostrel::Routine play = MOSKTools::CoroutinePlayForward(_spriteDarkening.get());
    co_await std::move(play);
  }
  // A page hides itself through its own Hide; a plain menu object is just switched off.
  if (asPage != nullptr) asPage->Hide();
  else if (menuToHide) menuToHide->SetActive(false);
}

ostrel::Routine MenuTransitioner::CoroutineLoadProductImages() {
  // A copy: the catalogue may change while the loads run.
  const auto products = UserCollectionManager::GetProducts(false, false);
  // Images load one after another, each awaited before the next begins, and empty entries are
  // skipped.
  for (const auto& product : products) {
    if (!product) continue;
    ostrel::Routine load = product->Image.LoadAsync();
    co_await std::move(load);
  }
}

ostrel::Routine MenuTransitioner::CoroutineUnloadProductImages() {
  for (const auto& product : UserCollectionManager::GetProducts(false, false))
    if (product) product->Image.Unload();
  // Comes after the images are released, so that what they no longer use can be collected by this
  // pass.
  auto op = ostrel::Resources::UnloadUnusedAssets();
  if (op) co_await op;
}

// --- Title buttons ------------------------------------------------------------------------

void TitlescreenController::Awake() {
  // Each slot is filled only when empty, so the first controller to wake stays registered.
  if (FrontEndServices::TitleButtons() == nullptr) FrontEndServices::SetTitleButtons(this);
  if (FrontEndServices::StartUpMenu() == nullptr) FrontEndServices::SetStartUpMenu(this);
}

void TitlescreenController::OnDestroy() {
  // Clears a slot only if it holds this object, so destroying a second controller leaves the first
  // one's registration alone.
  if (FrontEndServices::TitleButtons() == this) FrontEndServices::SetTitleButtons(nullptr);
  if (FrontEndServices::StartUpMenu() == this) FrontEndServices::SetStartUpMenu(nullptr);
}

void TitlescreenController::Show() {
  if (StartupController) StartupController->Show();
  else ostrel::Debug::LogError("TitlescreenController: no title menu to show");
}

void TitlescreenController::SetButtonsInteractivity(bool interactable) {
  if (ButtonNewCampaign)
    ButtonNewCampaign->SetIsEnabled(interactable && (!NewCampaignAvailable || NewCampaignAvailable()));
  if (ButtonLoadCampaign) ButtonLoadCampaign->SetIsEnabled(interactable);
}

// Both buttons must exist and be enabled. If no new campaign is available the answer is false,
// even though the load button may be on.
bool TitlescreenController::ButtonsInteractable() const {
  return ButtonNewCampaign && ButtonLoadCampaign && ButtonNewCampaign->isEnabled() && ButtonLoadCampaign->isEnabled();
}

}  // namespace MOSK::VARN
