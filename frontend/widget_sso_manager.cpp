/*
 * Runs the account sign-in dialog, from the welcome page through login, password reset and
 * acknowledgement to an account page with logout. The gate hands in its operations through
 * InstantiateSSO. The typed name is first looked up by RunSearch, and the login name of the
 * account found goes to Authenticate with the password. Pages swap by the fades of ShowPage and
 * HidePage. Request callbacks hold a Ref to the dialog and check that their endpoint or attempt is
 * still the current one, so a late answer is dropped. BuildWidgetSSOManager creates the objects
 * and fills the fields the handlers work on.
 */
#include "frontend/widget_sso_manager.h"

#include <algorithm>
#include <cctype>

#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/cloud_sync_dialogs.h"
#include "frontend/frontend_audio.h"
#include "frontend/widget_building.h"
#include "game_ui/varn_audio_extension.h"
#include "online/account_settings.h"
#include "online/api_errors.h"
#include "online/api_records.h"
#include "online/cloud_save_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/input.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "sdk/core/core_application.h"
#include "sdk/core/email_format_validator.h"
#include "sdk/core/kelv_logger.h"
#include "startup/persistent_game_object.h"

namespace KelvaneNet::UserInterface::SSO {

namespace R = Network::RestApi;
namespace B = MOSK::VARN::Build;
using ostrel::GameObject;
using ostrel::ui::TweenAlpha;
using Utils::KelvLogger;

namespace {

std::string Text(const char* key) { return ostrel::ui::Localization::Get(key); }

// Activates the page before playing its fade. Clearing onFinished drops the handler of a HidePage
// still fading out; without that the handler would deactivate the page just shown.
void ShowPage(TweenAlpha* page) {
  if (page == nullptr) return;
  page->gameObject()->SetActive(true);
  page->onFinished.clear();
  page->PlayForward();
}

// The page goes once its reverse fade ends.
void HidePage(TweenAlpha* page) {
  if (page == nullptr || !page->gameObject()->activeSelf()) return;
  // The handler keeps Refs and tests them, because the object may be destroyed before the fade
  // ends.
  ostrel::Ref<GameObject> go(page->gameObject());
  // Clearing first means that repeated calls during one fade leave a single handler.
  page->onFinished.clear();
  page->AddOnFinished(
      [go, page = ostrel::Ref<TweenAlpha>(page)] {
        if (go) go->SetActive(false);
        if (page) page->onFinished.clear();
      },
      true);
  page->PlayReverse();
}

bool Active(const TweenAlpha* page) { return page != nullptr && page->gameObject()->activeSelf(); }

// Null when there is no core application or when its gate is not a Network::OAuthGate, so callers
// test the result before they use it.
Network::OAuthGate* Gate() {
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Network::OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate());
}

// Null until the controller's singleton is initialized; callers skip their cloud steps or treat it
// as being offline.
MOSK::Core::CloudSave::CloudSaveController* CloudSave() {
  using C = MOSK::Core::CloudSave::CloudSaveController;
  return MOSK::Common::SingletonBehaviour<C>::IsInitialized() ? C::Instance() : nullptr;
}

MOSK::Common::AudioController* Audio() { return MOSK::VARN::FrontEndAudio(); }
void ForwardSound() { MOSK::VARN::VARN_AudioExtension::PlayDefaultButtonSound(Audio(), true); }
void BackSound() { MOSK::VARN::VARN_AudioExtension::PlayDefaultButtonSound(Audio(), false); }

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The casts keep bytes above 127 from reaching tolower as negative values, which is
// undefined.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips blanks from both ends and keeps those inside: "  anna b " becomes "anna b". Text made of
// blanks alone is used up by the first loop and gives an empty string.
std::string Trimmed(std::string s) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  return s.substr(start);
}

}  // namespace

// The true argument includes inactive objects, which matters because the dialog's object may be
// inactive along with the title panel.
WidgetSSOManager* WidgetSSOManager::Find() { return ostrel::FindObjectOfType<WidgetSSOManager>(true); }

// --- Opening ----------------------------------------------------------------------------

void WidgetSSOManager::InstantiateSSO(Network::SSOAuthenticate authMethod, Network::OnSSOSucceeded onSSOSucceed,
                                      Network::AbortSSO onSSOAbort, std::optional<std::string> connectPath) {
  // The whole root is kept across scene loads, as the dialog is only a child within that
  // hierarchy.
  DontDestroyOnLoad(transform()->root()->gameObject());
  Init(std::move(authMethod), std::move(onSSOSucceed), std::move(onSSOAbort), std::move(connectPath));
}

// Stores the operations of this sign-in, replacing those of an earlier one, and marks the sign-in
// as open. Abort calls _abortSSO only while that mark is set; a successful Authenticate clears it.
void WidgetSSOManager::Init(Network::SSOAuthenticate authenticate, Network::OnSSOSucceeded success,
                            Network::AbortSSO abort, std::optional<std::string>) {
  _SSOAuthenticate = std::move(authenticate);
  _onSSOSucceed = std::move(success);
  _abortSSO = std::move(abort);
  _signInOpen = true;
  Run(CoroutineDisplayWelcomeFirstTime());
}

// The dialog's own object may be inactive with the title panel: its routines
// run on the persistent root object when there is one.
ostrel::Coroutine WidgetSSOManager::Run(ostrel::Routine routine) {
  using P = MOSK::VARN::PersistentGameObject;
  if (P::IsInitialized() && P::Instance()->gameObject()->activeInHierarchy())
    return P::Instance()->StartCoroutine(std::move(routine));
  // Fallback without a usable persistent object: the dialog must itself be active before it can
  // host the routine.
  if (!gameObject()->activeInHierarchy()) gameObject()->SetActive(true);
  return StartCoroutine(std::move(routine));
}

// Stays true during the closing fade, because HidePage deactivates the panel only when the fade
// ends. It is false when a parent is inactive, whatever the panel's own state.
bool WidgetSSOManager::IsVisible() const { return PanelSSOManager && PanelSSOManager->gameObject()->activeInHierarchy(); }

ostrel::Routine WidgetSSOManager::CoroutineDisplayWelcomeFirstTime() {
  ostrel::Ref<WidgetSSOManager> self(this);
  // The wait applies when the preference is true or was never stored; with false the dialog opens
  // without delay.
  if (MOSK::Common::MOSKPlayerPrefs::GetBool(kLoginReminderPref, true))
    co_await ostrel::WaitForSeconds(kLoginReminderSeconds);
  // The routine may run on the persistent object and so outlive the dialog during the wait.
  if (!self) co_return;
  ShowSSOManagerPanel();
  MOSK::VARN::VARN_AudioExtension::PlayDefaultWindowOpen(Audio());
  if (TweenAlpha* welcome = PanelWelcomeDialog.get()) {
    welcome->gameObject()->SetActive(true);
    welcome->onFinished.clear();
    // The welcome page is set fully opaque instead of being faded, since the panel around it is
    // already fading in. Its onFinished is cleared for the same reason as in ShowPage.
    welcome->SetValue(1.0f);
  }
  // Switched off directly, so a login page left open by an earlier visit does not show beside the
  // welcome page.
  if (PanelLogin) PanelLogin->gameObject()->SetActive(false);
}

// The dialog's own object has to be active first, or the panel below it would stay invisible while
// its fade plays.
void WidgetSSOManager::ShowSSOManagerPanel() {
  if (!gameObject()->activeInHierarchy()) gameObject()->SetActive(true);
  ShowPage(PanelSSOManager.get());
}

// --- Welcome -----------------------------------------------------------------------------

void WidgetSSOManager::OnSignInClicked() {
  ForwardSound();
  ShowPage(PanelLogin.get());
  // The fields may still hold text from an earlier visit, so the button's state is worked out
  // again rather than assumed to be off.
  EnableSignIn();
  HidePage(PanelWelcomeDialog.get());
  // Focus is given last, once ShowPage has activated the page that holds the field.
  if (InputUsername) InputUsername->SetSelected(true);
}

void WidgetSSOManager::OnCreateAccountClicked() {
  ForwardSound();
  Network::OAuthGate* gate = Gate();
  const std::string host = gate != nullptr && gate->NetworkParameters() ? gate->NetworkParameters()->AccountSiteHost : "";
  if (host.empty()) {
    KelvLogger::Warning(_kModuleName, "No account site is set: the sign-up page cannot open");
    return;
  }
  // Slashes at the end of the host are removed so that they do not pile up in front of
  // kSignUpPath.
  std::string site = host;
  while (!site.empty() && site.back() == '/') site.pop_back();
  ostrel::Application::OpenURL(site + kSignUpPath);
}

// --- Login -------------------------------------------------------------------------------

bool WidgetSSOManager::AreLoginRequirementsMet() const {
  // At least four bytes are needed: "abc" is too short and "abcd" passes. The size counts bytes,
  // so a letter encoded in several bytes counts more than once.
  return InputUsername && InputUsername->value().size() > 3;
}

// Gates both the sign-in button and TryLogin. The second check matters because the keyboard path
// in Update reaches TryLogin without going through the button.
bool WidgetSSOManager::AreRequirementsMet() const {
  return AreLoginRequirementsMet() && InputPassword && !InputPassword->value().empty();
}

void WidgetSSOManager::EnableSignIn() {
  if (ButtonSignIn) ButtonSignIn->SetIsEnabled(AreRequirementsMet());
}

// Editing either field removes the last error, which spoke of the old input, and re-evaluates the
// sign-in button.
void WidgetSSOManager::OnUsernameInputChanged() {
  if (LabelErrorMessage) LabelErrorMessage->SetText("");
  EnableSignIn();
}

void WidgetSSOManager::OnPasswordInputChanged() {
  if (LabelErrorMessage) LabelErrorMessage->SetText("");
  EnableSignIn();
}

// Shared by the field's submit event, the keyboard handling in Update and the sign-in button. Each
// trims the name before it is searched, while the focus moves on only if Return or keypad Enter
// went down in this frame, so a click on the button leaves it alone.
void WidgetSSOManager::OnUsernameInputSubmit() {
  if (!InputUsername) return;
  const std::string trimmed = Trimmed(InputUsername->value());
  // Written back only when trimming changed something, which avoids setting the field to the value
  // it already has.
  if (trimmed != InputUsername->value()) InputUsername->SetValue(trimmed);
  if ((ostrel::Input::GetKeyDown(ostrel::KeyCode::Return) || ostrel::Input::GetKeyDown(ostrel::KeyCode::KeypadEnter)) &&
      InputPassword)
    InputPassword->SetSelected(true);
}

// Keyboard control of the login page. In the name field Tab or Enter without Shift moves to the
// password; in the password field Shift+Tab goes back, while Tab or Enter logs in. The two
// branches exclude each other, so a single call cannot move the focus to the password and then log
// in on the same key press.
void WidgetSSOManager::Update() {
  if (!Active(PanelLogin.get()) || !InputUsername || !InputPassword) return;
  const bool shift = ostrel::Input::GetKey(ostrel::KeyCode::LeftShift) || ostrel::Input::GetKey(ostrel::KeyCode::RightShift);
  const bool tab = ostrel::Input::GetKeyDown(ostrel::KeyCode::Tab);
  const bool enter =
      ostrel::Input::GetKeyDown(ostrel::KeyCode::Return) || ostrel::Input::GetKeyDown(ostrel::KeyCode::KeypadEnter);
  if (InputUsername->isSelected()) {
    if ((enter || tab) && !shift) {
      OnUsernameInputSubmit();
      // Arriving by keyboard selects the old password, so typing replaces it.
      InputPassword->selectAllTextOnFocus = true;
      InputPassword->SetSelected(true);
    }
  } else if (InputPassword->isSelected()) {
    if (tab && shift) {
      InputUsername->SetSelected(true);
    } else if (tab || enter) {
      TryLogin();
    }
  }
}

void WidgetSSOManager::OnCredentialsConfirmed() {
  ForwardSound();
  OnUsernameInputSubmit();
  TryLogin();
}

void WidgetSSOManager::OnBackClicked() {
  BackSound();
  ShowPage(PanelWelcomeDialog.get());
  HidePage(PanelLogin.get());
}

void WidgetSSOManager::OnSwitchPasswordVisibility() {
  if (!InputPassword) return;
  using T = ostrel::ui::UIInput::InputType;
  InputPassword->inputType = InputPassword->inputType == T::Password ? T::Standard : T::Password;
  // Select-all is turned off before the focus is dropped and taken again. Otherwise the whole
  // password would be selected after the switch and the next key would overwrite it.
  InputPassword->selectAllTextOnFocus = false;
  InputPassword->SetSelected(false);
  InputPassword->SetSelected(true);
}

void WidgetSSOManager::OnForgotPasswordClicked() {
  ForwardSound();
  TryResettingPassword();
}

// The label is built inactive, so it is activated here along with its text.
void WidgetSSOManager::ShowError(const std::string& text) {
  if (!LabelErrorMessage) return;
  LabelErrorMessage->gameObject()->SetActive(true);
  LabelErrorMessage->SetText(text);
}

void WidgetSSOManager::LoginNotFound(const std::string& text) {
  _lastErrorMsg = kErrorNotFound;
  ShowError(text);
}

// Chooses the lookup by the form of the text: a valid e-mail address goes to the e-mail search,
// anything else to the login search. byEmail tells RunSearch how to read the result. An exception
// from the validator or an endpoint's constructor is logged, shown to the player as an invalid
// user or password, and turned into null.
std::shared_ptr<WidgetSSOManager::SearchEndpoint> WidgetSSOManager::MakeSearch(bool* byEmail) {
  const std::string value = InputUsername ? InputUsername->value() : std::string();
  try {
    *byEmail = Utils::EmailFormatValidator::IsValidEmail(value);
    if (*byEmail) return std::make_shared<R::UserSearchByEmailEndpoint>(value, R::Extras::None, Gate());
    return std::make_shared<R::SearchByLoginEndpoint>(value, R::Extras::None, 0, 0, Gate());
  } catch (const std::exception& refused) {
    KelvLogger::Error(_kModuleName, refused.what());
    LoginNotFound(Text("SSO_INVALID_USER_OR_PASS"));
    return nullptr;
  }
}

// Looks up the account typed in the name field and calls onUser only when it is found, with
// _userSR already set; onUser may therefore dereference it. Sign-in and password reset share this
// path, and each failure ends here with an error on the login page.
void WidgetSSOManager::RunSearch(std::function<void(WidgetSSOManager&)> onUser) {
  bool byEmail = false;
  std::shared_ptr<SearchEndpoint> search = MakeSearch(&byEmail);
  if (!search) return;
  // Only one search runs at a time. Moving the pointer out empties the member before Abort, so an
  // answer delivered from within Abort no longer matches and is ignored.
  if (auto previous = std::move(_searchByLoginOrEmailEndpoint)) previous->Abort();
  // Stored before Execute, because the callback compares itself with this member and would reject
  // an answer that came at once.
  _searchByLoginOrEmailEndpoint = search;
  // The text is captured now; the player may edit the field before the answer arrives, and the
  // result has to be matched against what was searched.
  const std::string typed = InputUsername ? InputUsername->value() : std::string();
  const SearchEndpoint* raw = search.get();
  ostrel::Ref<WidgetSSOManager> self(this);
  search->Execute([self, raw, byEmail, typed, onUser = std::move(onUser)](std::shared_ptr<SearchPage> page,
                                                                          Network::WebErrorPtr error) {
    WidgetSSOManager* m = self.get();
    // raw serves only as an identity and is never dereferenced. A newer search, Abort or OnDestroy
    // changes the member, and this answer is then dropped.
    if (m == nullptr || m->_searchByLoginOrEmailEndpoint.get() != raw) return;
    m->_searchByLoginOrEmailEndpoint.reset();
    if (error) {
      m->_lastErrorMsg = error->ToString();
      // An ApiResponseError within the error means that the service did answer, so the message is
      // about the account; other errors are reported as a missing connection.
      if (error->ToChildError<R::ApiResponseError>() != nullptr)
        m->ShowError(Text("SSO_LOGIN_OR_EMAIL_NOT_FOUND") + "\n" + error->ToString());
      else
        m->ShowError(Text("SSO_NO_CONNECTION"));
      return;
    }
    // Only the account that was typed: an e-mail names exactly one user, a
    // login the user of that very login.
    std::optional<R::UserSearchResult> found;
    if (page && page->TotalElement > 0) {
      if (byEmail) {
        // Several hits for one address are ambiguous and count as not found.
        if (page->TotalElement == 1 && page->Elements.size() == 1) found = page->Elements.front();
      } else {
        // A login search may return other names too. With "Anna" typed and results "anna_b" and
        // "ANNA", the first differs in length and the second is taken.
        for (const R::UserSearchResult& user : page->Elements)
          if (SameIgnoringCase(user.LoginName(), typed)) {
            found = user;
            break;
          }
      }
    }
    if (!found) {
      m->LoginNotFound(Text("SSO_LOGIN_OR_EMAIL_NOT_FOUND"));
      return;
    }
    m->_userSR = *found;
    onUser(*m);
  });
}

// Signs in with the login name from the search result, so a player who typed an e-mail address is
// still authenticated by login. The password is read when the search ends.
void WidgetSSOManager::TryLogin() {
  if (!AreRequirementsMet()) return;
  RunSearch([](WidgetSSOManager& m) {
    m.Authenticate(m._userSR->LoginName(), m.InputPassword ? m.InputPassword->value() : std::string());
  });
}

void WidgetSSOManager::Authenticate(const std::string& login, const std::string& password) {
  if (!_SSOAuthenticate) {
    KelvLogger::Error(_kModuleName, "No authenticate operation: the dialog was not started by the gate");
    return;
  }
  // Numbers the attempts so that only the newest may answer. If attempt 1 is pending when attempt
  // 2 starts, the late reply to 1 sees 2 in _authentication and returns.
  const int attempt = ++_authentication;
  ostrel::Ref<WidgetSSOManager> self(this);
  _SSOAuthenticate(login, password, [self, attempt](std::shared_ptr<Network::OAuthError> error) {
    WidgetSSOManager* m = self.get();
    if (m == nullptr || m->_authentication != attempt) return;
    if (error) {
      // A status from 400 to 499 is a refusal of the credentials; the rest counts as a connection
      // problem. So 401 shows SSO_BAD_LOGIN and 503 shows SSO_NO_CONNECTION.
      const bool refused = error->status >= 400 && error->status <= 499;
      m->_lastErrorMsg = refused ? kErrorWrongPassword : error->ToString();
      m->ShowError(Text(refused ? "SSO_BAD_LOGIN" : "SSO_NO_CONNECTION"));
      return;
    }
    // Cleared before the success callback, so that closing the dialog from there or later does not
    // abort a sign-in that has succeeded.
    m->_signInOpen = false;
    if (m->_onSSOSucceed) m->_onSSOSucceed();
    m->Run(m->CoroutineLoginSuccessful());
  });
}

// Needs only a name, not a password. The account is searched first because the reset endpoint
// takes a user id, which the search result supplies.
void WidgetSSOManager::TryResettingPassword() {
  if (!InputUsername || InputUsername->value().empty()) return;
  RunSearch([](WidgetSSOManager& m) {
    std::shared_ptr<R::UserPasswordResetPasswordEndpoint> reset;
    try {
      reset = std::make_shared<R::UserPasswordResetPasswordEndpoint>(m._userSR->UserId(), Gate());
    } catch (const std::exception& refused) {
      KelvLogger::Error(_kModuleName, refused.what());
    }
    // Swaps login for the page with the reset message. It captures nothing and takes the dialog as
    // a parameter, so it can be copied into the callback without keeping a pointer to the dialog.
    auto shown = [](WidgetSSOManager& d) {
      ShowPage(d.PanelResetPassword.get());
      HidePage(d.PanelLogin.get());
    };
    if (!reset) {
      shown(m);
      return;
    }
    m._resetPasswordEndpoint = reset;
    const R::UserPasswordResetPasswordEndpoint* raw = reset.get();
    ostrel::Ref<WidgetSSOManager> self(&m);
    reset->Execute([self, raw, shown](Network::WebErrorPtr) {
      WidgetSSOManager* d = self.get();
      // The same identity test as in RunSearch: after Abort or a newer reset this answer no longer
      // changes the pages.
      if (d == nullptr || d->_resetPasswordEndpoint.get() != raw) return;
      d->_resetPasswordEndpoint.reset();
      shown(*d);
    });
  });
}

void WidgetSSOManager::OnResetInstructionsOKClicked() {
  ForwardSound();
  ShowPage(PanelLogin.get());
  EnableSignIn();
  HidePage(PanelResetPassword.get());
}

// --- After the sign-in ------------------------------------------------------------------------

ostrel::Routine WidgetSSOManager::CoroutineLoginSuccessful() {
  ostrel::Ref<WidgetSSOManager> self(this);
  using Settings = MOSK::VARN::CloudSave::VarnKelvConnectUserSettings;
  // The account is asked only when the local flag is not set. The flag is read again after the
  // wait, since that call may have updated it.
  if (!Settings::LoginAcknowledged) co_await Settings::CoroutineGetLoginAcknowledgedFromAccount();
  // The dialog may be gone by the time the account has answered, as the routine can run on another
  // object.
  if (!self) co_return;
  if (!Settings::LoginAcknowledged) {
    ShowPage(PanelLoginAcknowledgement.get());
    HidePage(PanelLogin.get());
  } else {
    PostLoginProcess();
  }
}

void WidgetSSOManager::OnAcknowledgedLogin() {
  ForwardSound();
  MOSK::VARN::CloudSave::VarnKelvConnectUserSettings::SetLoginAcknowledgedToAccount(true);
  // The device's copy follows at once: a sign-in later in this session does not ask again.
  MOSK::VARN::CloudSave::VarnKelvConnectUserSettings::LoginAcknowledged = true;
  PostLoginProcess();
  HidePage(PanelLoginAcknowledgement.get());
  // Cloud slots and the collection are synchronized only after the acceptance has been recorded,
  // and the collection is loaded last, after its sync was requested.
  if (auto* cloud = CloudSave()) cloud->SyncLocalAndCloud();
  MOSK::VARN::CloudSave::VarnKelvConnectOnlineFeatures::SyncUserCollection();
  MOSK::VARN::UserCollectionManager::LoadUserCollection();
}

// Shared by declining the acknowledgement and by confirming a logout. It ends the session,
// disposes the AWS side, resets the user settings and removes the title's mark; whatever does not
// exist is skipped.
void WidgetSSOManager::SignOutOfAccount() {
  if (Network::OAuthGate* gate = Gate()) gate->LogOut();
  if (Foundation::CoreApplication::HasInstance()) Foundation::CoreApplication::Instance()->DisposeAWS();
  MOSK::VARN::CloudSave::VarnKelvConnectUserSettings::Reset();
  if (ConnectedIndicator) ConnectedIndicator->SetActive(false);
}

// Declining undoes the sign-in that had already succeeded and returns to the login page, where
// another account can be tried.
void WidgetSSOManager::OnCancelLoginAcknowledgement() {
  BackSound();
  SignOutOfAccount();
  ShowPage(PanelLogin.get());
  EnableSignIn();
  HidePage(PanelLoginAcknowledgement.get());
}

void WidgetSSOManager::PostLoginProcess() {
  OnShowUserInfoDialog();
  // The dialog object is reused, so without this the password would still be in the field when the
  // login page is next shown.
  if (InputPassword) InputPassword->SetValue("", false);
  if (ConnectedIndicator) ConnectedIndicator->SetActive(true);
}

// Has three outcomes. Without a cloud controller or internet the connection notice appears
// instead; online but not signed in, nothing opens; otherwise the account page is shown and its
// details are filled in by a routine. The opening sound plays in all three.
void WidgetSSOManager::OnShowUserInfoDialog() {
  MOSK::VARN::VARN_AudioExtension::PlayDefaultWindowOpen(Audio());
  auto* cloud = CloudSave();
  if (cloud == nullptr || !cloud->HasInternetConnection()) {
    if (auto* sync = MOSK::VARN::KelvConnectSyncUI::Current()) sync->ShowNoConnection();
    return;
  }
  if (!cloud->HasInternetAndLoggedToKelvConnect()) return;
  ShowSSOManagerPanel();
  if (Active(PanelLogin.get())) HidePage(PanelLogin.get());
  // Puts the page back to its normal state: after a confirmed logout the question is still active
  // and the buttons are still hidden.
  if (ParentUserInfo) ParentUserInfo->SetActive(true);
  if (ParentLogoutConfirmation) ParentLogoutConfirmation->SetActive(false);
  ShowPage(PanelUserInfo.get());
  _details = Run(CoroutineUpdateUserDetails());
}

ostrel::Routine WidgetSSOManager::CoroutineUpdateUserDetails() {
  ostrel::Ref<WidgetSSOManager> self(this);
  if (LabelAWSIdentityCopied) LabelAWSIdentityCopied->gameObject()->SetActive(false);
  // Bounded: without details the page shows what it has.
  float waited = 0.0f;
  while (waited < kUserDetailsWaitSeconds) {
    Network::OAuthGate* gate = Gate();
    if (gate != nullptr && gate->UserDetails()) break;
    co_await ostrel::NextFrame{};
    // Checked after each frame, before a member is touched again, because the dialog can be
    // destroyed while the routine is suspended.
    if (!self) co_return;
    waited += ostrel::Time::deltaTime();
  }
  // Fetched again, since the loop may have ended by its time limit and its own gate pointer is out
  // of scope. From here on the routine does not suspend, so the members stay valid.
  Network::OAuthGate* gate = Gate();
  std::shared_ptr<const R::User> user = gate != nullptr ? gate->UserDetails() : nullptr;
  if (!user) {
    KelvLogger::Warning(_kModuleName, "No user details after 10 s: the account page shows what it has");
    if (gate != nullptr && LabelUsername) LabelUsername->SetText(gate->LatestLoginName());
    co_return;
  }
  Utils::AvatarManager* avatars = nullptr;
  if (Foundation::CoreApplication::HasInstance())
    avatars = dynamic_cast<Utils::AvatarManager*>(Foundation::CoreApplication::Instance()->AvatarManager());
  // Falls back to a manager in the scene when the core application offers none; if there is none
  // either, the picture is left as it is.
  if (avatars == nullptr) avatars = ostrel::FindObjectOfType<Utils::AvatarManager>();
  if (SpriteAvatar) {
    if (avatars != nullptr) {
      // A picture still loading from an earlier visit is stopped first, so that it cannot replace
      // the one requested now.
      if (_avatarRetrievalHandle) _avatarRetrievalHandle->Abort();
      _avatarRetrievalHandle = avatars->LoadPlayerAvatar(user->UserId(), SpriteAvatar, [self](bool) {
        if (self) self->_avatarRetrievalHandle.reset();
      });
    }
  }
  if (LabelUsername) LabelUsername->SetText(user->LoginName().value_or(""));
  if (LabelID) LabelID->SetText("# " + std::to_string(user->UserId()));
  if (LabelName) {
    const std::string name = user->Name().value_or("");
    LabelName->SetText(name.empty() ? Text("UI_NAME_NOT_SET") : name);
    // Both colours are set each time because the label is reused: white has to undo the grey
    // placeholder of an account without a name.
    LabelName->SetColor(name.empty() ? ostrel::Color(0.5f, 0.5f, 0.5f, 1.0f) : ostrel::Color(1, 1, 1, 1));
  }
  if (LabelEmail) LabelEmail->SetText(user->Email().value_or(""));
}

void WidgetSSOManager::OnEditProfileClicked() {
  ForwardSound();
  if (Network::IProfileOpener* opener = Network::OnlineServicesRegistry::ProfileOpener())
    opener->OpenMyKelvaneProfileInExternalBrowser();
}

void WidgetSSOManager::OnLogoutClicked() {
  ForwardSound();
  if (ParentUserInfo) ParentUserInfo->SetActive(false);
  if (ParentLogoutConfirmation) ParentLogoutConfirmation->SetActive(true);
}

void WidgetSSOManager::OnLogoutCancelled() {
  BackSound();
  if (ParentUserInfo) ParentUserInfo->SetActive(true);
  if (ParentLogoutConfirmation) ParentLogoutConfirmation->SetActive(false);
}

void WidgetSSOManager::OnLogoutConfirmed() {
  ForwardSound();
  // The locally synced slots are cleared and the controller reset before SignOutOfAccount ends the
  // session. The collection is loaded after the sign-out, so it no longer reads the settings of
  // the old account.
  if (auto* cloud = CloudSave()) {
    cloud->ClearLocalSyncedSlots();
    cloud->Reset();
  }
  SignOutOfAccount();
  MOSK::VARN::UserCollectionManager::LoadUserCollection();
  OnCloseSSODialog();
}

void WidgetSSOManager::OnCopyAWSIdentityClicked() {
  ForwardSound();
  std::string game = "varn";
  std::transform(game.begin(), game.end(), game.begin(), [](unsigned char c) { return std::toupper(c); });
  auto* cloud = CloudSave();
  // Copies the upper-case game name, a colon and the identity, for example "VARN:" followed by the
  // id. Without a cloud controller only "VARN:" is copied.
  ostrel::Application::SetSystemCopyBuffer(game + ":" + (cloud != nullptr ? cloud->AWSIdentityId() : std::string()));
  if (LabelAWSIdentityCopied) LabelAWSIdentityCopied->gameObject()->SetActive(true);
}

// --- Closing ------------------------------------------------------------------------------------

void WidgetSSOManager::Abort() {
  // Each handle is moved out before its Abort, so the member is already empty if a callback runs
  // during the call.
  if (auto search = std::move(_searchByLoginOrEmailEndpoint)) search->Abort();
  if (auto reset = std::move(_resetPasswordEndpoint)) reset->Abort();
  if (auto avatar = std::move(_avatarRetrievalHandle)) avatar->Abort();
  // Only a sign-in still open is aborted: after a success the gate's waiters
  // already have their token.
  if (_signInOpen && _abortSSO) {
    // Cleared before the call, so a second close, or one caused by _abortSSO itself, does not
    // report the abort again.
    _signInOpen = false;
    _abortSSO();
  }
}

// Drops pending requests and then fades the dialog out. The note about the copied id is hidden so
// that it does not greet the player on the next visit.
void WidgetSSOManager::OnCloseSSODialog() {
  MOSK::VARN::VARN_AudioExtension::PlayDefaultWindowClose(Audio());
  Abort();
  if (Active(PanelUserInfo.get())) HidePage(PanelUserInfo.get());
  HidePage(PanelSSOManager.get());
  if (LabelAWSIdentityCopied) LabelAWSIdentityCopied->gameObject()->SetActive(false);
}

// Stops the requests whose callbacks belong to this dialog. The Ref tests inside those callbacks
// cover an answer that still arrives afterwards.
void WidgetSSOManager::OnDestroy() {
  if (auto search = std::move(_searchByLoginOrEmailEndpoint)) search->Abort();
  if (auto reset = std::move(_resetPasswordEndpoint)) reset->Abort();
  if (auto avatar = std::move(_avatarRetrievalHandle)) avatar->Abort();
}

// --- Building -----------------------------------------------------------------------------------

namespace {

// Base for the panel depths: the title's mark uses 59, the dialog 60 and its pages 61, so pages
// draw above the dialog's background.
constexpr int kDepth = 60;

// Makes a hidden page with its own panel and a quarter-second fade. It starts inactive at alpha 0,
// the state from which ShowPage activates it and plays forward.
TweenAlpha* Page(GameObject* parent, const std::string& name) {
  GameObject* go = B::Object(parent, name);
  B::Panel(go, kDepth + 1);
  TweenAlpha* fade = B::AlphaTween(go, 0.0f, 1.0f, 0.25f);
  go->SetActive(false);
  return fade;
}

// A null key gives an empty label whose text is set later, as for errors and account details;
// otherwise the key is looked up once, during building.
ostrel::ui::UILabel* Caption(GameObject* parent, const std::string& name, const char* key, int size, int w, int h,
                             ostrel::Vector3 at, ostrel::Color colour = B::kInk) {
  return B::Label(parent, name, key != nullptr ? Text(key) : std::string(), size, w, h, 5, colour, at);
}

// Passes an empty caption so that B::Button adds none, then places its own: for a width of 140 the
// label is 124 wide at size 22. The click goes through a Ref, so it does nothing once the dialog
// is destroyed.
ostrel::ui::UIButton* Button(GameObject* parent, const std::string& name, const char* key, int w, ostrel::Vector3 at,
                             WidgetSSOManager* m, void (WidgetSSOManager::*handler)()) {
  ostrel::Ref<WidgetSSOManager> self(m);
  ostrel::ui::UIButton* b = B::Button(parent, name, "", w, 52, 4, at, [self, handler] {
    if (self) (self.get()->*handler)();
  });
  B::Label(b->gameObject(), "Label", Text(key), 22, w - 16, 30, 6, B::kInk);
  return b;
}

// Builds a text field from a dark face, a frame and a label. The frame is 444 by 56 around a face
// of 440 by 52, so it stands out by 2 units on each side, and the 410 wide label leaves 15 units
// at either end.
ostrel::ui::UIInput* Field(GameObject* parent, const std::string& name, const char* hintKey, ostrel::Vector3 at,
                           WidgetSSOManager* m, void (WidgetSSOManager::*changed)()) {
  auto* face = B::Sprite(parent, name, "Panel", 440, 52, 4, ostrel::Color(0.12f, 0.09f, 0.07f, 1.0f), at);
  B::Sprite(face->gameObject(), "Border", "Frame", 444, 56, 5, B::kFrame);
  auto* text = B::Label(face->gameObject(), "Label", "", 24, 410, 32, 6, B::kInk);
  ostrel::ui::UITools::AddWidgetCollider(face->gameObject());
  auto* input = face->gameObject()->AddComponent<ostrel::ui::UIInput>();
  input->label = text;
  input->defaultText = Text(hintKey);
  input->characterLimit = 254;
  ostrel::Ref<WidgetSSOManager> self(m);
  ostrel::ui::EventDelegate::Add(input->onChange, [self, changed] {
    if (self) (self.get()->*changed)();
  });
  return input;
}

}  // namespace

// Creates the dialog below the title panel, with its pages still hidden, and returns the
// component, which lives on the host object. A null title panel gives null.
WidgetSSOManager* BuildWidgetSSOManager(GameObject* titlePanel) {
  if (titlePanel == nullptr) return nullptr;
  using M = WidgetSSOManager;
  GameObject* host = B::Object(titlePanel, "WidgetSSOManager");
  auto* m = host->AddComponent<WidgetSSOManager>();

  // Signed in through the dialog: a small mark in the title's corner.
  GameObject* indicator = B::Object(titlePanel, "ConnectedIndicator", ostrel::Vector3(-540, 320, 0));
  B::Panel(indicator, kDepth - 1);
  B::Sprite(indicator, "Background", "Panel", 180, 36, 1, B::kPanel);
  B::Label(indicator, "Label", "KelvConnect", 18, 160, 26, 2, ostrel::Color(0.55f, 0.85f, 0.55f, 1.0f));
  indicator->SetActive(false);
  m->ConnectedIndicator = indicator;

  TweenAlpha* dialog = B::AlphaTween(B::Object(host, "PanelSSOManager"), 0.0f, 1.0f, 0.25f);
  GameObject* root = dialog->gameObject();
  B::Panel(root, kDepth);
  // A black sheet at 65 percent opacity, behind the background at depth 1 and the frame at depth
  // 2, darkens the screen around the dialog.
  B::Sprite(root, "Shade", "White", 4096, 4096, 0, ostrel::Color(0, 0, 0, 0.65f));
  B::Sprite(root, "Background", "Panel", 760, 500, 1, B::kPanel);
  B::Sprite(root, "Frame", "Frame", 760, 500, 2, B::kFrame);
  Button(root, "ButtonClose", "SSO_CLOSE", 140, ostrel::Vector3(290, 215, 0), m, &M::OnCloseSSODialog);
  root->SetActive(false);
  m->PanelSSOManager = dialog;

  // Welcome.
  TweenAlpha* welcome = Page(root, "PanelWelcomeDialog");
  Caption(welcome->gameObject(), "LabelTitle", "SSO_WELCOME_TITLE", 32, 600, 44, ostrel::Vector3(0, 140, 0));
  Caption(welcome->gameObject(), "LabelText", "SSO_WELCOME_TEXT", 22, 620, 90, ostrel::Vector3(0, 40, 0));
  Button(welcome->gameObject(), "ButtonSignIn", "SSO_SIGN_IN", 260, ostrel::Vector3(-150, -120, 0), m, &M::OnSignInClicked);
  Button(welcome->gameObject(), "ButtonCreateAccount", "SSO_CREATE_ACCOUNT", 260, ostrel::Vector3(150, -120, 0), m,
         &M::OnCreateAccountClicked);
  m->PanelWelcomeDialog = welcome;

  // Login.
  TweenAlpha* login = Page(root, "PanelLogin");
  GameObject* lg = login->gameObject();
  Caption(lg, "LabelTitle", "SSO_LOGIN_TITLE", 30, 600, 44, ostrel::Vector3(0, 170, 0));
  m->InputUsername = Field(lg, "InputUsername", "SSO_LOGIN_HINT", ostrel::Vector3(-60, 95, 0), m, &M::OnUsernameInputChanged);
  ostrel::Ref<WidgetSSOManager> self(m);
  ostrel::ui::EventDelegate::Add(m->InputUsername->onSubmit, [self] {
    if (self) self->OnUsernameInputSubmit();
  });
  // Enter in this field is picked up by Update, which calls TryLogin; only the name field gets an
  // onSubmit handler here.
  m->InputPassword = Field(lg, "InputPassword", "SSO_PASSWORD_HINT", ostrel::Vector3(-60, 30, 0), m, &M::OnPasswordInputChanged);
  m->InputPassword->inputType = ostrel::ui::UIInput::InputType::Password;
  m->InputPassword->onReturnKey = ostrel::ui::UIInput::OnReturnKey::Submit;
  Button(lg, "ButtonShowPassword", "SSO_SHOW_PASSWORD", 140, ostrel::Vector3(250, 30, 0), m, &M::OnSwitchPasswordVisibility);
  auto* error = Caption(lg, "LabelErrorMessage", nullptr, 20, 640, 56, ostrel::Vector3(0, -40, 0),
                        ostrel::Color(0.95f, 0.45f, 0.35f, 1.0f));
  error->gameObject()->SetActive(false);
  m->LabelErrorMessage = error;
  m->ButtonSignIn = Button(lg, "ButtonSignIn", "SSO_SIGN_IN", 220, ostrel::Vector3(0, -120, 0), m, &M::OnCredentialsConfirmed);
  Button(lg, "ButtonBack", "SSO_BACK", 200, ostrel::Vector3(-240, -190, 0), m, &M::OnBackClicked);
  Button(lg, "ButtonForgotPassword", "SSO_FORGOT_PASSWORD", 260, ostrel::Vector3(220, -190, 0), m,
         &M::OnForgotPasswordClicked);
  m->PanelLogin = login;

  // Reset sent.
  TweenAlpha* reset = Page(root, "PanelResetPassword");
  Caption(reset->gameObject(), "LabelTitle", "SSO_RESET_TITLE", 30, 600, 44, ostrel::Vector3(0, 140, 0));
  Caption(reset->gameObject(), "LabelText", "SSO_RESET_SENT", 22, 620, 110, ostrel::Vector3(0, 30, 0));
  Button(reset->gameObject(), "ButtonOk", "SSO_OK", 200, ostrel::Vector3(0, -130, 0), m, &M::OnResetInstructionsOKClicked);
  m->PanelResetPassword = reset;

  // Acknowledgement.
  TweenAlpha* ack = Page(root, "PanelLoginAcknowledgement");
  Caption(ack->gameObject(), "LabelTitle", "SSO_ACK_TITLE", 30, 600, 44, ostrel::Vector3(0, 140, 0));
  Caption(ack->gameObject(), "LabelText", "SSO_ACK_TEXT", 22, 620, 110, ostrel::Vector3(0, 30, 0));
  Button(ack->gameObject(), "ButtonAccept", "SSO_ACK_ACCEPT", 220, ostrel::Vector3(150, -130, 0), m, &M::OnAcknowledgedLogin);
  Button(ack->gameObject(), "ButtonDecline", "SSO_ACK_DECLINE", 220, ostrel::Vector3(-150, -130, 0), m,
         &M::OnCancelLoginAcknowledgement);
  m->PanelLoginAcknowledgement = ack;

  // Account page.
  TweenAlpha* info = Page(root, "PanelUserInfo");
  GameObject* ig = info->gameObject();
  auto* avatar = ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(ig, 5, "SpriteAvatar");
  avatar->SetDimensions(128, 128);
  avatar->transform()->SetLocalPosition(ostrel::Vector3(-230, 90, 0));
  m->SpriteAvatar = avatar;
  m->LabelUsername = Caption(ig, "LabelUsername", nullptr, 30, 420, 40, ostrel::Vector3(90, 140, 0));
  m->LabelID = Caption(ig, "LabelID", nullptr, 20, 420, 28, ostrel::Vector3(90, 100, 0));
  m->LabelName = Caption(ig, "LabelName", nullptr, 22, 420, 30, ostrel::Vector3(90, 60, 0));
  m->LabelEmail = Caption(ig, "LabelEmail", nullptr, 20, 420, 28, ostrel::Vector3(90, 25, 0));
  // The account buttons and the logout question are sibling groups, and the logout handlers show
  // one while hiding the other. The picture and the name labels hang on the page itself, so they
  // stay visible beside either group.
  GameObject* details = B::Object(ig, "ParentUserInfo");
  Button(details, "ButtonEditProfile", "SSO_EDIT_PROFILE", 220, ostrel::Vector3(-240, -100, 0), m, &M::OnEditProfileClicked);
  Button(details, "ButtonCopyId", "SSO_COPY_ID", 220, ostrel::Vector3(0, -100, 0), m, &M::OnCopyAWSIdentityClicked);
  Button(details, "ButtonLogout", "SSO_LOGOUT", 220, ostrel::Vector3(240, -100, 0), m, &M::OnLogoutClicked);
  auto* copied = Caption(details, "LabelAWSIdentityCopied", "SSO_ID_COPIED", 18, 220, 26, ostrel::Vector3(0, -145, 0),
                         ostrel::Color(0.55f, 0.85f, 0.55f, 1.0f));
  copied->gameObject()->SetActive(false);
  m->LabelAWSIdentityCopied = copied;
  m->ParentUserInfo = details;
  GameObject* question = B::Object(ig, "ParentLogoutConfirmation");
  Caption(question, "LabelQuestion", "SSO_LOGOUT_QUESTION", 22, 640, 70, ostrel::Vector3(0, -70, 0));
  Button(question, "ButtonNo", "SSO_NO", 180, ostrel::Vector3(-120, -160, 0), m, &M::OnLogoutCancelled);
  Button(question, "ButtonYes", "SSO_YES", 180, ostrel::Vector3(120, -160, 0), m, &M::OnLogoutConfirmed);
  question->SetActive(false);
  m->ParentLogoutConfirmation = question;
  m->PanelUserInfo = info;
  return m;
}

}  // namespace KelvaneNet::UserInterface::SSO
