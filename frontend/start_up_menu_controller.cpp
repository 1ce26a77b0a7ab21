/*
 * Drives the title menu with coroutines that await one another, so the start-up dialogs, the
 * entrance and the buttons come in sequence. The dialog chain polls done flags, which the hide
 * coroutine sets whether a timer, the Escape key or a caller started it. Stored preferences decide
 * which dialogs are due and are updated as the chain proceeds. The controller can be destroyed
 * during a wait, so the coroutines keep a Ref to it and test that before they use members again.
 * The entrance starts the account connection, whose result comes back through callbacks registered
 * in Start.
 */
#include "frontend/start_up_menu_controller.h"

#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/mosktools.h"
#include "foundation/version.h"
#include "foundation/widgets/titlescreen_visuals.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/menu_animations.h"
#include "frontend/menu_transitioner.h"
#include "frontend/cloud_save_access.h"
#include "frontend/cloud_sync_dialogs.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "online/account_settings.h"
#include "platform/engine/core/log_once.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/world/input.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"
#include "startup/connect.h"
#include "startup/persistent_game_object.h"
#include "startup/services.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKPlayerPrefs;
using MOSK::Common::MOSKTools;
using ostrel::Vector3;

namespace {

// Does nothing while the title visuals are not initialised or have no animator. The animator is
// off during the dialog chain and switched on again just before the entrance.
void SetAnimatorEnabled(bool on) {
  if (!MOSK::Common::TitlescreenVisuals::IsInitialized()) return;
  if (auto* animator = MOSK::Common::TitlescreenVisuals::Instance()->gameObject()->GetComponent<ostrel::Animator>())
    animator->SetEnabled(on);
}

// Ignores an unset reference, so a menu built without one of its parts still runs.
template <class T>
void SetOn(const ostrel::Ref<T>& c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

std::string StoredLanguage() { return MOSKPlayerPrefs::GetString("PREF_LANGUAGE", "en"); }

}  // namespace

void StartUpMenuController::OnDestroy() {
  if (KelvConnect) {
    // The ids come from Add in Start. If the connection object is already gone, there is nothing
    // left to remove them from.
    KelvConnect->m_OnConnectionSucceeded.Remove(connectSuccess_);
    KelvConnect->m_OnConnectionFailed.Remove(connectFailure_);
  }
}

void StartUpMenuController::Start() {
  VARN_AudioExtension::FadeInTitlescreenMusic(FrontEndAudio(), 4.0f);
  SetLogo(StoredLanguage(), false);
  if (KelvConnect) {
    // The callbacks capture a Ref instead of this, so a call that arrives after the controller's
    // end is ignored.
    ostrel::Ref<StartUpMenuController> self(this);
    connectSuccess_ = KelvConnect->m_OnConnectionSucceeded.Add([self] {
      if (self) self->OnKelvConnectionSuccessful();
    });
    connectFailure_ = KelvConnect->m_OnConnectionFailed.Add([self] {
      if (self) self->OnKelvConnectConnectionFailed();
    });
  }
}

void StartUpMenuController::Update() {
  if (ostrel::Input::GetKeyDown(ostrel::KeyCode::Escape)) KeyboardDismissScreen();
}

ostrel::ui::UIPanel* StartUpMenuController::Panel() const { return MenuPanel.get(); }

void StartUpMenuController::Show() {
  gameObject()->SetActive(true);
  StartCoroutine(CoroutineShow(false));
  if (PersistentGameObject::IsInitialized()) {
    PersistentGameObject* persistent = PersistentGameObject::Instance();
    // The language load is started on the persistent object, not on this menu, so the menu does
    // not own that coroutine.
    persistent->StartCoroutine(persistent->CoroutineLoadLanguageSupportAsset());
  }
}

// Once LanguageChanged is set this stays true even if the player goes back to "en". Without it,
// "fr" gives true and "en" gives false.
bool StartUpMenuController::UseAlternativeLogo() const { return LanguageChanged || StoredLanguage() != "en"; }

void StartUpMenuController::SetLogo(const std::string& languageCode, bool isUpdate) {
  if (PersistentGameObject::IsInitialized() && AlternativeLogoImage) {
    const auto& logos = PersistentGameObject::Instance()->TitlescreenLogos;
    auto it = logos.find(languageCode);
    // A missing or empty entry falls back to the English logo; if that is missing too, the image
    // keeps the texture it has.
    if (it == logos.end() || !it->second) it = logos.find("en");
    if (it != logos.end() && it->second) AlternativeLogoImage->SetMainTexture(it->second);
  }
  // An update shows the alternative logo at once. Start passes false, because there the show
  // sequence brings the logo in.
  if (isUpdate && TitleLogo) TitleLogo->ShowTitle(true);
}

void StartUpMenuController::ButtonsVisibility(bool show) {
  for (auto& b : MenuButtons)
    if (b) b->gameObject()->SetActive(show);
}

void StartUpMenuController::HideLogo() {
  if (TitleLogo) TitleLogo->HideAll();
}

// Clears the menu to the state from which the entrance builds it up. The panel itself becomes
// opaque, since its parts appear one by one; the short show sets it back to 0 afterwards and fades
// it as a whole.
void StartUpMenuController::ResetForAnimation() {
  HideLogo();
  ButtonsVisibility(false);
  if (WidgetFadeIn) WidgetFadeIn->SetAlpha(0.0f);
  SetOn(TweenTopBorder, false);
  SetOn(TweenBottomBorder, false);
  StartupServices::SetSceneTransitionerPanelAlpha(1.0f);
  if (MenuPanel) MenuPanel->SetAlpha(1.0f);
  if (MOSK::Common::TitlescreenVisuals::IsInitialized())
    MOSK::Common::TitlescreenVisuals::Instance()->gameObject()->SetActive(true);
}

ostrel::Routine StartUpMenuController::CoroutineShow(bool shortAnim) {
  ostrel::Ref<StartUpMenuController> self(this);
  // Read before the dialogs run, because hiding the companion reminder stores false here.
  const bool firstStartup = MOSKPlayerPrefs::GetBool(PREF_IS_FIRST_STARTUP, true);
  ResetForAnimation();
  if (IUIGame* ui = ScenarioServices::UIGame()) {
    ostrel::Routine uncover = ui->PlaySceneTransition(false, true);
    co_await std::move(uncover);
  }
  if (!self) co_return;
  // The short path ends here, so a returning show opens no start-up dialog and starts no account
  // connection.
  if (shortAnim) {
    if (MenuPanel) MenuPanel->SetAlpha(0.0f);
    ostrel::Routine r = CoroutineShortAnimation();
    co_await std::move(r);
    co_return;
  }
  {
    ostrel::Routine chain = CoroutineStartupMenu(firstStartup);
    co_await std::move(chain);
  }
  if (!self) co_return;
  // CoroutineStartupMenu switched the animator off, and it has to stay off until the last dialog
  // has closed.
  SetAnimatorEnabled(true);
  ostrel::Routine entrance = CoroutineStartUpAnimation();
  co_await std::move(entrance);
}

// --- Dialogs ----------------------------------------------------------------------------

bool& StartUpMenuController::DoneFlag(Dialog d) {
  return d == Dialog::Companion ? _companionReminderDone : d == Dialog::ContentUpdate ? _contentUpdateDone : _kelvConnectDone;
}

ostrel::ui::TweenAlpha* StartUpMenuController::AlphaOf(Dialog d) const {
  return (d == Dialog::Companion ? CompanionAlpha : d == Dialog::ContentUpdate ? ContentUpdateAlpha : KelvConnectIntroAlpha).get();
}

ostrel::ui::TweenScale* StartUpMenuController::ScaleOf(Dialog d) const {
  return (d == Dialog::Companion ? CompanionScale : d == Dialog::ContentUpdate ? ContentUpdateScale : KelvConnectIntroScale).get();
}

// Goes by the active objects, not by the done flags, so it stays true during the closing
// animation, until CoroutineHide deactivates the dialog.
bool StartUpMenuController::IsDialogOpen() const {
  for (Dialog d : {Dialog::Companion, Dialog::ContentUpdate, Dialog::Intro})
    if (ostrel::ui::TweenAlpha* a = AlphaOf(d); a != nullptr && a->gameObject()->activeSelf()) return true;
  return false;
}

// Shows the dialogs that are due, one at a time. After opening one it checks the flag each frame,
// and the loop also ends if the controller is destroyed.
ostrel::Routine StartUpMenuController::CoroutineStartupMenu(bool firstStartup) {
  ostrel::Ref<StartUpMenuController> self(this);
  SetAnimatorEnabled(false);
  if (firstStartup) {
    co_await ostrel::WaitForSeconds(kChainDelay);
    if (!self) co_return;
    // The flag must be cleared before the dialog opens: OpenDialog sets it at once when there is
    // no tween to show, and clearing it afterwards would leave the loop waiting for good.
    _companionReminderDone = false;
    ShowCompanionReminder();
    while (self && !self->_companionReminderDone) co_await ostrel::NextFrame{};
  }
  if (self && DisplayContentUpdate()) {
    _contentUpdateDone = false;
    ShowContentUpdate();
    while (self && !self->_contentUpdateDone) co_await ostrel::NextFrame{};
  }
  if (self && DisplayKelvConnectIntro()) {
    _kelvConnectDone = false;
    ShowKelvConnectIntro();
    while (self && !self->_kelvConnectDone) co_await ostrel::NextFrame{};
  }
  // The version is stored only after the whole chain. If the menu is destroyed earlier, the
  // content update is due again at the next full show.
  if (self) UpdateAppVersion();
}

void StartUpMenuController::OpenDialog(Dialog d) {
  ostrel::ui::TweenAlpha* alpha = AlphaOf(d);
  // CoroutineHide does not run in this case, so the preferences it writes keep their values.
  if (alpha == nullptr) {
    // Nothing to show: the chain goes on.
    DoneFlag(d) = true;
    return;
  }
  alpha->gameObject()->SetActive(true);
  alpha->PlayForward();
  if (ostrel::ui::TweenScale* scale = ScaleOf(d)) scale->PlayForward();
  if (d == Dialog::Companion) VARN_AudioExtension::PlayDefaultWindowOpen(FrontEndAudio());
  StartCoroutine(CoroutineAutoClose(d));
}

void StartUpMenuController::ShowCompanionReminder() { OpenDialog(Dialog::Companion); }
void StartUpMenuController::ShowContentUpdate() { OpenDialog(Dialog::ContentUpdate); }
void StartUpMenuController::ShowKelvConnectIntro() { OpenDialog(Dialog::Intro); }
void StartUpMenuController::HideCompanionReminder() { StartCoroutine(CoroutineHide(Dialog::Companion)); }
void StartUpMenuController::HideContentUpdate() { StartCoroutine(CoroutineHide(Dialog::ContentUpdate)); }
void StartUpMenuController::HideKelvConnectIntro() { StartCoroutine(CoroutineHide(Dialog::Intro)); }

ostrel::Routine StartUpMenuController::CoroutineAutoClose(Dialog d) {
  ostrel::Ref<StartUpMenuController> self(this);
  // Counts from the opening, 20 s by default. If the player closed the dialog after 5 s, the flag
  // is already true when the timer ends and nothing more happens.
  co_await ostrel::WaitForSeconds(static_cast<float>(autoCloseTimer));
  if (self && !self->DoneFlag(d)) self->StartCoroutine(self->CoroutineHide(d));
}

ostrel::Routine StartUpMenuController::CoroutineHide(Dialog d) {
  ostrel::Ref<StartUpMenuController> self(this);
  // Stored before the first wait, so the reminder counts as seen even if the menu is destroyed
  // during the closing animation.
  if (d == Dialog::Companion) MOSKPlayerPrefs::SetBool(PREF_IS_FIRST_STARTUP, false);
  ostrel::Ref<ostrel::ui::TweenAlpha> alpha(AlphaOf(d));
  if (alpha) alpha->PlayReverse();
  {
    // Only the scale tween is awaited; the alpha tween started above plays alongside it.
    ostrel::Routine back = MOSKTools::CoroutinePlayReverse(ScaleOf(d));
    co_await std::move(back);
  }
  if (!self) co_return;
  if (alpha) alpha->gameObject()->SetActive(false);
  // Set only after the object is inactive, because the chain may open the next dialog as soon as
  // it sees the flag.
  DoneFlag(d) = true;
  co_await ostrel::WaitForSeconds(kChainDelay);
  // Unlike the companion preference, this one is written last, after the extra 0.25 s and only if
  // the controller still exists.
  if (self && d == Dialog::Intro) MOSKPlayerPrefs::SetBool(PREF_KELVANE_NET_INTRO_REMINDER, false);
}

void StartUpMenuController::KeyboardDismissScreen() {
  // Only the dialog on screen: a dialog the chain skipped is never hidden.
  for (Dialog d : {Dialog::Companion, Dialog::ContentUpdate, Dialog::Intro}) {
    ostrel::ui::TweenAlpha* alpha = AlphaOf(d);
    if (alpha != nullptr && alpha->gameObject()->activeSelf() && !DoneFlag(d)) {
      // Starts one hide and returns, so a key press closes at most one dialog.
      StartCoroutine(CoroutineHide(d));
      return;
    }
  }
}

// Any difference counts, an older version included. With nothing stored, "v1.0.0" is assumed: an
// app version of "v1.0.0" shows no dialog, while "v1.2.0" shows it even on the first start.
bool StartUpMenuController::DisplayContentUpdate() {
  return MOSKPlayerPrefs::GetString(PREF_LAST_VERSION, kDefaultLastVersion) != MOSK::Common::Version::AppVersion();
}

bool StartUpMenuController::DisplayKelvConnectIntro() {
  return MOSKPlayerPrefs::GetBool(PREF_KELVANE_NET_INTRO_REMINDER, true);
}

void StartUpMenuController::UpdateAppVersion() {
  MOSKPlayerPrefs::SetString(PREF_LAST_VERSION, MOSK::Common::Version::AppVersion());
}

// --- Entrance --------------------------------------------------------------------------

ostrel::Routine StartUpMenuController::CoroutineStartUpAnimation() {
  ostrel::Ref<StartUpMenuController> self(this);
  co_await ostrel::WaitForSeconds(kEntranceDelay);
  if (!self) co_return;
  if (MOSKPlayerPrefs::GetBool(PREF_KELVANE_NET_LOGIN_REMINDER, true)) {
    if (KelvConnect) KelvConnect->AutoConnect();
    // Cleared without waiting for the result, so a failed first attempt still makes later starts
    // take the OnConnect(true) path.
    MOSKPlayerPrefs::SetBool(PREF_KELVANE_NET_LOGIN_REMINDER, false);
  } else if (KelvConnect) {
    KelvConnect->OnConnect(true);
  }
  if (!self) co_return;
  SetOn(TweenTopBorder, true);
  SetOn(TweenBottomBorder, true);
  // The top border is started but not awaited, so both bars move together and the logo follows
  // once the bottom one has arrived.
  MOSKTools::ResetPlayForward(TweenTopBorder.get());
  {
    ostrel::Routine bottom = MOSKTools::CoroutinePlayForward(TweenBottomBorder.get(), true);
    co_await std::move(bottom);
  }
  if (!self) co_return;
  // The title animation is not awaited, so it runs during the 0.35 s fade below.
  if (TitleLogo) TitleLogo->AnimateTitle(UseAlternativeLogo());
  if (WidgetFadeIn) {
    ostrel::Routine fade = MOSK::Common::WidgetExtensions::FadeIn(WidgetFadeIn.get(), 0.35f);
    co_await std::move(fade);
  }
  if (!self) co_return;
  ostrel::Routine buttons = CoroutineAnimateButtons();
  co_await std::move(buttons);
}

ostrel::Routine StartUpMenuController::CoroutineAnimateButtons() {
  ostrel::Ref<StartUpMenuController> self(this);
  // The hold is a local of the coroutine, so it lives until the routine ends, tail included. With
  // five buttons the waits add up to 1.5 + 5 * 0.2 + 0.45 = 2.95 s.
  InputHold hold = ScenarioServices::HoldInput();
  ButtonsVisibility(false);
  co_await ostrel::WaitForSeconds(kButtonsDelay);
  for (size_t i = 0; self && i < self->MenuButtons.size(); ++i) {
    ostrel::Ref<SlidingElement> button = self->MenuButtons[i];
    if (button) {
      button->gameObject()->SetActive(true);
      // The slide runs as the button's own coroutine and is not awaited, so the next button starts
      // 0.2 s later even if this one is still moving. An unset entry takes its interval too.
      button->StartCoroutine(button->SlidingInAnimation(Vector3(300, 0, 0), true));
    }
    co_await ostrel::WaitForSeconds(kButtonInterval);
  }
  co_await ostrel::WaitForSeconds(kButtonsTail);
}

// Puts each part straight into its final state. CoroutineShow has set the panel's alpha to 0
// before, so none of this is seen until the panel fades in at the end.
ostrel::Routine StartUpMenuController::CoroutineShortAnimation() {
  ostrel::Ref<StartUpMenuController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  SetOn(TweenTopBorder, true);
  SetOn(TweenBottomBorder, true);
  // Sampling at 1 puts the bar at the end of its tween without playing it.
  if (TweenTopBorder) TweenTopBorder->Sample(1.0f, true);
  if (TweenBottomBorder) TweenBottomBorder->Sample(1.0f, true);
  if (WidgetFadeIn) {
    WidgetFadeIn->gameObject()->SetActive(true);
    WidgetFadeIn->SetAlpha(1.0f);
  }
  for (auto& b : MenuButtons)
    if (b) {
      b->gameObject()->SetActive(true);
      b->ResetToPlace();
    }
  if (TitleLogo) TitleLogo->ShowTitle(UseAlternativeLogo());
  if (MenuPanel) {
    ostrel::Routine fade = MOSK::Common::WidgetExtensions::FadeIn(MenuPanel.get(), kReturnFadeTime);
    co_await std::move(fade);
  }
}

// --- Account --------------------------------------------------------------------------

void StartUpMenuController::OnKelvConnectionSuccessful() {
  // One post-login process at a time.
  if (postLoginRunning_) return;
  StartCoroutine(CoroutinePostLoginProcess());
}

ostrel::Routine StartUpMenuController::CoroutinePostLoginProcess() {
  // Sets the flag for as long as the coroutine's frame exists. The destructor clears it on the
  // early return as well as at the end, and the Ref covers a controller that was destroyed first.
  struct Running {
    ostrel::Ref<StartUpMenuController> owner;
    explicit Running(StartUpMenuController* c) : owner(c) { c->postLoginRunning_ = true; }
    ~Running() {
      if (owner) owner->postLoginRunning_ = false;
    }
  } running(this);
  using CloudSave::VarnKelvConnectUserSettings;
  if (!VarnKelvConnectUserSettings::LoginAcknowledged) {
    ostrel::Routine ask = VarnKelvConnectUserSettings::CoroutineGetLoginAcknowledgedFromAccount();
    co_await std::move(ask);
    // The account was asked and the login is still not acknowledged, so neither the slots nor the
    // collection are synced.
    if (!VarnKelvConnectUserSettings::LoginAcknowledged) co_return;
  }
  // Without a cloud save controller only the slot sync is left out; the collection steps below run
  // either way.
  if (Core::CloudSave::CloudSaveController* cloud = FrontEndCloudSave()) cloud->SyncLocalAndCloud();
  CloudSave::VarnKelvConnectOnlineFeatures::SyncUserCollection();
  UserCollectionManager::LoadUserCollection();
}

void StartUpMenuController::OnKelvConnectConnectionFailed() {
  Core::CloudSave::CloudSaveController* cloud = FrontEndCloudSave();
  // Only a player who is logged in but has no internet gets the dialog; other failures leave the
  // menu unchanged.
  if (cloud == nullptr || !cloud->LoggedToKelvConnectButNoInternet()) return;
  KelvConnectSyncUI* dialogs = KelvConnectSyncUI::Current();
  if (dialogs == nullptr) {
    // Static, so the warning is shared by all controllers and survives a rebuilt menu.
    static ostrel::LogOnce noDialog;
    noDialog.Warning("online", "No no-connection dialog is available; the title menu stays as it is");
    return;
  }
  // A further failed attempt while the dialog is up does not open it again.
  if (!dialogs->IsNoConnectionShown()) dialogs->ShowNoConnection();
}

void StartUpMenuController::OnOptionsButtonClicked() {
  if (ShowOptionsPage) ShowOptionsPage();
}

void StartUpMenuController::OpenWebRules() { MenuTransitioner::OpenWebRules(); }

void StartUpMenuController::OnQuitGameClicked() { VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true); }

}  // namespace MOSK::VARN
