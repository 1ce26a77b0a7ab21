/*
 * Runs the sign-in dialog, from the question about an existing account through login, password
 * reset and account creation, and opens the update-e-mail pop-up. Button handlers check a panel,
 * start a request and show the next panel from its callback. Requests live in member slots, and a
 * callback acts only if its request still occupies the slot. Sign-ins go through a supplied
 * function and are told apart by a counter. Init must come before any sign-in. Success and abort
 * both end in Close, which fades the dialog out, destroys it and then tells the caller.
 */
#include "sdk/ui/sso_manager.h"

#include <exception>
#include <utility>

#include "online/api_errors.h"
#include "platform/engine/core/game_object.h"
#include "sdk/core/core_application.h"
#include "sdk/core/email_format_validator.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/ui/email_popups.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/templates.h"

namespace KelvaneNet::UserInterface::SSO {

namespace R = Network::RestApi;
using Utils::KelvLogger;

namespace {

// Reads one template path from the current skin, chosen by a pointer to member. Without an
// application or a skin the path is empty, and callers deal with the failed template.
std::string SkinPath(std::string Foundation::InterfaceSkin::*member) {
  Foundation::CoreApplication* app =
      Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance() : nullptr;
  const std::shared_ptr<Foundation::InterfaceSkin> skin = app != nullptr ? app->InterfaceSkin : nullptr;
  return skin ? (*skin).*member : std::string();
}

// Separates an error reported by the API from other failures, such as a lost connection. The
// handlers choose their message, and in sign-up also the panel to return to, by this. A null error
// counts as false.
bool IsApiError(const Network::WebErrorPtr& error) {
  return error && error->ToChildError<R::ApiResponseError>() != nullptr;
}

}  // namespace

// --- Opening --------------------------------------------------------------------------

void SSOManager::InstantiateSSO(Network::SSOAuthenticate authMethod, Network::OnSSOSucceeded onSSOSucceed,
                                Network::AbortSSO onSSOAbort, std::optional<std::string>) {
  // Only one dialog may exist: a second request is logged and leaves the open one untouched.
  if (ostrel::FindObjectOfType<SSOManager>(true) != nullptr) {
    KelvLogger::Error(_kModuleName, "Try to InstantiateSSO twice");
    return;
  }
  ostrel::GameObject* go = InstantiateInterfaceTemplate(SkinPath(&Foundation::InterfaceSkin::ssoPrefab), _kModuleName);
  SSOManager* manager = go != nullptr ? go->GetComponent<SSOManager>() : nullptr;
  if (manager == nullptr) {
    // A template that lacks the manager is of no use, so its object is removed before the abort is
    // reported.
    if (go != nullptr) ostrel::Object::Destroy(go);
    // A handler that never answers would leave the gate waiting for ever.
    KelvLogger::Error(_kModuleName, "No sign-in template in the interface skin: the sign-in is aborted");
    if (onSSOAbort) onSSOAbort();
    return;
  }
  // The callbacks hold a weak reference, so an answer that comes after the dialog is destroyed
  // finds null and does nothing. The caller's own callback is handed to Close and runs only from
  // OnDestroy, when the dialog is already going away.
  ostrel::Ref<SSOManager> self(manager);
  manager->Init(
      std::move(authMethod),
      [self, onSSOSucceed] {
        if (SSOManager* m = self.get()) m->Close([onSSOSucceed] {
            if (onSSOSucceed) onSSOSucceed();
          });
      },
      [self, onSSOAbort] {
        if (SSOManager* m = self.get()) m->Close([onSSOAbort] {
            if (onSSOAbort) onSSOAbort();
          });
      });
}

// Stores the three operations and shows the first panel. Until this has run, Authenticate has
// nothing to call and only logs an error.
void SSOManager::Init(Network::SSOAuthenticate authenticate, Network::OnSSOSucceeded success, Network::AbortSSO abort) {
  _SSOAuthenticate = std::move(authenticate);
  _onSSOSucceed = std::move(success);
  _abortSSO = std::move(abort);
  ShowPanel(_ui.DoYouHaveAnAccountPanel.get());
}

// Ends the dialog once. The first outcome wins: later calls return at the flag, and the same flag
// silences guarded actions and request callbacks during the fade.
void SSOManager::Close(std::function<void()> after) {
  if (_closing) return;
  _closing = true;
  AbortEveryRequest();
  ostrel::Ref<SSOManager> self(this);
  // The callback is stored just before Destroy and fired by OnDestroy, so the caller hears the
  // result after the fade. The reference is checked because the object may be destroyed by other
  // means while it fades.
  auto destroy = [self, after] {
    SSOManager* m = self.get();
    if (m == nullptr) return;
    m->_afterDestroy = after;
    ostrel::Object::Destroy(m->gameObject());
  };
  // Without a pop-up component there is nothing to fade, so destruction is requested inside this
  // call.
  if (auto* popUp = GetComponent<ResponsivePopUp>()) popUp->FadeOut(destroy);
  else destroy();
}

void SSOManager::OnDestroy() {
  // Repeated here because the object can be destroyed without passing through Close. After a
  // normal close the slots are already empty.
  AbortEveryRequest();
  if (!_afterDestroy) return;
  // The callback is taken out of the member first, so it cannot be run a second time if it leads
  // back here.
  std::function<void()> after = std::move(_afterDestroy);
  _afterDestroy = nullptr;
  after();
}

// Wraps an action for an OK button or another late caller. It is dropped when the manager is gone
// or closing, so such actions need no checks of their own.
std::function<void()> SSOManager::Guarded(std::function<void(SSOManager&)> action) {
  ostrel::Ref<SSOManager> self(this);
  return [self, action] {
    SSOManager* m = self.get();
    if (m != nullptr && !m->_closing) action(*m);
  };
}

// --- Panels ---------------------------------------------------------------------------

void SSOManager::HideAllPanels() {
  // The casts give the list one common element type. The OK panel is hidden separately through its
  // own type, and panels that are not assigned are skipped.
  for (SSOBasePanel* panel :
       {static_cast<SSOBasePanel*>(_ui.DoYouHaveAnAccountPanel.get()), static_cast<SSOBasePanel*>(_ui.LoginPanel.get()),
        static_cast<SSOBasePanel*>(_ui.CreateNewAccountPanel.get()),
        static_cast<SSOBasePanel*>(_ui.ConfirmNewAccountPanel.get()),
        static_cast<SSOBasePanel*>(_ui.ValidateNewAccountPanel.get()), static_cast<SSOBasePanel*>(_ui.WelcomePanel.get())})
    if (panel != nullptr) panel->Hide();
  if (SSOOKPanel* ok = _ui.OkPanel.get()) ok->Hide();
}

// Everything is hidden first, so at most one panel is visible. A null panel leaves none showing.
void SSOManager::ShowPanel(SSOBasePanel* panel) {
  HideAllPanels();
  if (panel != nullptr) panel->Show();
}

// The login panel has its own path because its Show takes the login to start with.
void SSOManager::ShowLoginPanel(const std::optional<std::string>& initialLogin) {
  HideAllPanels();
  if (SSOLoginAndPasswordPanel* login = _ui.LoginPanel.get()) login->Show(initialLogin);
}

void SSOManager::ShowLoginPanelWithCurrentLogin() {
  SSOLoginAndPasswordPanel* login = _ui.LoginPanel.get();
  // The typed text is copied before the panel is hidden and shown again, so it survives the detour
  // over an OK panel.
  ShowLoginPanel(login != nullptr ? std::optional<std::string>(login->LoginText()) : std::nullopt);
}

// Replaces whatever is visible with a message. The action for its OK button usually comes from
// Guarded, since it may be pressed late.
void SSOManager::ShowOkPanel(const std::string& title, const std::string& message, std::function<void()> okAction,
                             SSOOKPanel::MessageType type) {
  HideAllPanels();
  if (SSOOKPanel* ok = _ui.OkPanel.get()) ok->Show(title, message, std::move(okAction), type);
}

void SSOManager::DoYouHaveAnAccountPanel_No() { ShowPanel(_ui.CreateNewAccountPanel.get()); }

void SSOManager::DoYouHaveAnAccountPanel_Yes() {
  Network::OAuthGate* gate = ShellOAuthGate();
  // Offers the login name last known to the gate as the starting text, or none when there is no
  // gate.
  ShowLoginPanel(gate != nullptr ? std::optional<std::string>(gate->LatestLoginName()) : std::nullopt);
}

// --- Login ----------------------------------------------------------------------------

void SSOManager::LoginPanel_No() {
  AbortLoginRequests();
  ShowPanel(_ui.DoYouHaveAnAccountPanel.get());
}

void SSOManager::AbortLoginRequests() {
  // The slot is emptied before Abort is called. Should the abort report back at once, the callback
  // finds another pointer than its own and ignores the result.
  if (auto search = std::move(_searchByLoginOrEmailEndpoint)) search->Abort();
  _searchByLoginOrEmailEndpoint.reset();
  if (auto reset = std::move(_resetPasswordEndpoint)) reset->Abort();
  _resetPasswordEndpoint.reset();
  // The buttons are released here too, as the aborted callbacks will no longer do it.
  if (SSOLoginAndPasswordPanel* login = _ui.LoginPanel.get()) login->SwitchWaitingPanelMode(false, -1);
}

void SSOManager::AbortEveryRequest() {
  AbortLoginRequests();
  // Stops an e-mail check that is still waiting out its delay. Otherwise it could start a new
  // search after the aborts.
  StopAllCoroutines();
  if (auto check = std::move(_searchByCreateEmailEndpoint)) check->Abort();
  _searchByCreateEmailEndpoint.reset();
  if (auto signUp = std::move(_userSignUpEndpoint)) signUp->Abort();
  _userSignUpEndpoint.reset();
}

// Covers the four requests held in slots. A running sign-in is not counted, because it goes
// through the supplied function and leaves no endpoint here.
bool SSOManager::HasRequestInFlight() const {
  return _searchByLoginOrEmailEndpoint || _resetPasswordEndpoint || _searchByCreateEmailEndpoint ||
         _userSignUpEndpoint;
}

// Serves both an unknown user and a refused input: the message is shown, the text is selected for
// retyping and the waiting state ends.
void SSOManager::LoginNotFound(const std::string& message) {
  SSOLoginAndPasswordPanel* login = _ui.LoginPanel.get();
  if (login == nullptr) return;
  login->DisplayErrorMessage(message);
  login->SelectInputFieldContent();
  login->SwitchWaitingPanelMode(false, -1);
}

std::shared_ptr<SSOManager::SearchEndpoint> SSOManager::MakeLoginSearch(const std::string& login,
                                                                          std::string* refusal) {
  try {
    // Text in e-mail form is searched as an address, anything else as a login name. A constructor
    // that rejects its input throws, and that becomes a null result with the reason in `refusal`.
    if (Utils::EmailFormatValidator::IsValidEmail(login))
      return std::make_shared<R::UserSearchByEmailEndpoint>(login, R::Extras::None, ShellOAuthGate());
    return std::make_shared<R::SearchByLoginEndpoint>(login, R::Extras::None, 0, 0, ShellOAuthGate());
  } catch (const std::exception& refused) {
    *refusal = refused.what();
    return nullptr;
  }
}

// An API error is shown as an unknown login with its details, and any other error as a failed
// connection. OK returns to the login panel without passing a login on.
void SSOManager::ShowSearchError(const Network::WebErrorPtr& error) {
  const std::string message =
      IsApiError(error) ? LocalizedString("SSO.Error.LoginOrEmailNotFound") + "\n" + error->ToString()
                        : LocalizedString("SSO.Error.UnableToConnect");
  ShowOkPanel(LocalizedString("Standard.Error.Title"), message,
              Guarded([](SSOManager& m) { m.ShowLoginPanel(std::nullopt); }), SSOOKPanel::MessageType::Error);
}

// Looks the typed login up; a found user goes on to `onUser`, an error or no
// user ends on the panel. A later search replaces this one.
void SSOManager::RunLoginSearch(std::shared_ptr<SearchEndpoint> search,
                                std::function<void(SSOManager&, SSOLoginAndPasswordPanel&)> onUser) {
  if (auto previous = std::move(_searchByLoginOrEmailEndpoint)) previous->Abort();
  // Stored before Execute, so that even an answer arriving inside that call finds its search in
  // the slot.
  _searchByLoginOrEmailEndpoint = search;
  // Used only to compare identities and never dereferenced, so it does not matter if the search is
  // already gone.
  const SearchEndpoint* raw = search.get();
  ostrel::Ref<SSOManager> self(this);
  search->Execute([self, raw, onUser = std::move(onUser)](std::shared_ptr<SearchPage> page, Network::WebErrorPtr error) {
    SSOManager* m = self.get();
    // An answer counts only while the manager lives, is not closing and still holds this very
    // search. A replaced or aborted search fails the last test.
    if (m == nullptr || m->_closing || m->_searchByLoginOrEmailEndpoint.get() != raw) return;
    // Freed before the outcome is handled, since `onUser` may start the next request.
    m->_searchByLoginOrEmailEndpoint.reset();
    SSOLoginAndPasswordPanel* panel = m->_ui.LoginPanel.get();
    if (panel == nullptr) return;
    if (error) {
      panel->SwitchWaitingPanelMode(false, -1);
      m->ShowSearchError(error);
      return;
    }
    // Checks the list as well as the total, because front() below needs at least one element.
    if (!page || page->TotalElement == 0 || page->Elements.empty()) {
      m->LoginNotFound(LocalizedString("SSO.Error.LoginOrEmailNotFound"));
      return;
    }
    // Set before `onUser` runs: both the login and the password reset read the user from this
    // member.
    m->_user = page->Elements.front();
    onUser(*m, *panel);
  });
}

// Signing in takes two steps. The typed login or e-mail is first resolved to a user, then that
// user's login name is sent with the password. Typing an e-mail address therefore works even
// though the sign-in uses the login name.
void SSOManager::LoginPanel_Yes() {
  SSOLoginAndPasswordPanel* login = _ui.LoginPanel.get();
  if (_closing || login == nullptr || !login->AreRequirementsMet()) return;
  login->SwitchWaitingPanelMode(true, 1);
  std::string refusal;
  std::shared_ptr<SearchEndpoint> search = MakeLoginSearch(login->LoginText(), &refusal);
  if (!search) {
    KelvLogger::Error(_kModuleName, refusal);
    LoginNotFound(LocalizedString("SSO.LoginPanel.LoginEmailInvalidMessage"));
    return;
  }
  RunLoginSearch(search, [](SSOManager& m, SSOLoginAndPasswordPanel& panel) {
    panel.SwitchWaitingPanelMode(true, 1);
    // The password is read from the panel when the search has answered, not when the button was
    // pressed.
    m.Authenticate(m._user->LoginName(), panel.PasswordText());
  });
}

void SSOManager::Authenticate(const std::string& login, const std::string& password) {
  // A sign-in cannot be aborted from here, so each one gets a number. If attempt 2 starts while
  // attempt 1 is pending, the answer to 1 no longer matches the counter and is ignored.
  const int attempt = ++_authentication;
  if (!_SSOAuthenticate) {
    KelvLogger::Error(_kModuleName, "No authenticate operation: the dialog was not initialised");
    return;
  }
  ostrel::Ref<SSOManager> self(this);
  _SSOAuthenticate(login, password, [self, attempt](std::shared_ptr<Network::OAuthError> error) {
    SSOManager* m = self.get();
    if (m == nullptr || m->_closing || m->_authentication != attempt) return;
    SSOLoginAndPasswordPanel* panel = m->_ui.LoginPanel.get();
    if (panel != nullptr) panel->SwitchWaitingPanelMode(false, -1);
    if (!error) {
      if (m->_onSSOSucceed) m->_onSSOSucceed();
      return;
    }
    // A status such as 401 means the server refused the credentials, so the user stays on the
    // login panel to correct them. Other statuses, for example 500, go to an error panel whose OK
    // brings the typed login back.
    if (error->status >= 400 && error->status <= 499) {
      if (panel != nullptr) {
        panel->DisplayErrorMessage(LocalizedString("SSO.Error.BadLoginPasswordCombination"));
        panel->SelectInputFieldContent();
      }
      return;
    }
    m->ShowOkPanel(LocalizedString("Standard.Error.Title"),
                   LocalizedString("SSO.Error.UnableToConnect") + "\n\n" + error->ToString(),
                   m->Guarded([](SSOManager& mm) { mm.ShowLoginPanelWithCurrentLogin(); }),
                   SSOOKPanel::MessageType::Error);
  });
}

// Looks the user up by e-mail, then requests the reset with the user id found. Both requests sit
// in slots that AbortLoginRequests clears, so leaving the panel cancels either stage.
void SSOManager::LoginPanel_ResetPassword() {
  SSOLoginAndPasswordPanel* login = _ui.LoginPanel.get();
  if (_closing || login == nullptr) return;
  login->SwitchWaitingPanelMode(true, 2);
  const std::string text = login->LoginText();
  if (text.empty()) {
    // Nothing to look up: waiting would leave every button disabled.
    login->SwitchWaitingPanelMode(false, -1);
    return;
  }
  // Only an e-mail address is accepted here, whereas signing in also takes a login name.
  if (!Utils::EmailFormatValidator::IsValidEmail(text)) {
    login->SwitchWaitingPanelMode(false, -1);
    LoginNotFound(LocalizedString("SSO.LoginPanel.LoginEmailInvalidMessage"));
    return;
  }
  std::shared_ptr<R::UserSearchByEmailEndpoint> search;
  try {
    search = std::make_shared<R::UserSearchByEmailEndpoint>(text, R::Extras::None, ShellOAuthGate());
  } catch (const std::exception& refused) {
    KelvLogger::Error(_kModuleName, refused.what());
    LoginNotFound(LocalizedString("SSO.LoginPanel.LoginEmailInvalidMessage"));
    return;
  }
  RunLoginSearch(search, [](SSOManager& m, SSOLoginAndPasswordPanel& panel) {
    std::shared_ptr<R::UserPasswordResetPasswordEndpoint> reset;
    try {
      reset = std::make_shared<R::UserPasswordResetPasswordEndpoint>(m._user->UserId(), ShellOAuthGate());
    } catch (const std::exception& refused) {
      KelvLogger::Error(_kModuleName, refused.what());
      panel.SwitchWaitingPanelMode(false, -1);
      return;
    }
    // Held in its own slot, because the search slot is already free and may be taken by a new
    // search.
    m._resetPasswordEndpoint = reset;
    // The reference `m` is valid only during this call, while the reset answers later, so a weak
    // reference is captured for it.
    ostrel::Ref<SSOManager> self(&m);
    const R::UserPasswordResetPasswordEndpoint* rawReset = reset.get();
    reset->Execute([self, rawReset](Network::WebErrorPtr resetError) {
      SSOManager* mm = self.get();
      if (mm == nullptr || mm->_closing || mm->_resetPasswordEndpoint.get() != rawReset) return;
      mm->_resetPasswordEndpoint.reset();
      if (SSOLoginAndPasswordPanel* p = mm->_ui.LoginPanel.get()) p->SwitchWaitingPanelMode(false, -1);
      // Success and failure both lead back to the login panel with the typed login kept.
      auto back = mm->Guarded([](SSOManager& x) { x.ShowLoginPanelWithCurrentLogin(); });
      if (resetError)
        mm->ShowOkPanel(LocalizedString("Standard.Error.Title"), LocalizedString("SSO.Error.UnableToConnect"), back,
                        SSOOKPanel::MessageType::Error);
      else
        mm->ShowOkPanel(LocalizedString("SSO.PasswordReset.Title"), LocalizedString("SSO.PasswordReset.Message"), back,
                        SSOOKPanel::MessageType::Standard);
    });
  });
}

// Looks the typed e-mail up and only remembers the user, without signing in or showing a waiting
// state. It shares the slot with the login search, so whichever of the two starts later cancels
// the other.
void SSOManager::_LoginPanel_QuickSearchUser() {
  SSOLoginAndPasswordPanel* login = _ui.LoginPanel.get();
  if (_closing || login == nullptr) return;
  std::shared_ptr<R::UserSearchByEmailEndpoint> search;
  try {
    search = std::make_shared<R::UserSearchByEmailEndpoint>(login->LoginText(), R::Extras::None, ShellOAuthGate());
  } catch (const std::exception& refused) {
    KelvLogger::Error(_kModuleName, refused.what());
    LoginNotFound(LocalizedString("SSO.LoginPanel.LoginEmailInvalidMessage"));
    return;
  }
  if (auto previous = std::move(_searchByLoginOrEmailEndpoint)) previous->Abort();
  _searchByLoginOrEmailEndpoint = search;
  const SearchEndpoint* raw = search.get();
  ostrel::Ref<SSOManager> self(this);
  search->Execute([self, raw](std::shared_ptr<SearchPage> page, Network::WebErrorPtr error) {
    SSOManager* m = self.get();
    if (m == nullptr || m->_closing || m->_searchByLoginOrEmailEndpoint.get() != raw) return;
    m->_searchByLoginOrEmailEndpoint.reset();
    if (error) {
      m->ShowSearchError(error);
      return;
    }
    if (!page || page->TotalElement == 0 || page->Elements.empty()) {
      m->LoginNotFound(LocalizedString("SSO.Error.LoginOrEmailNotFound"));
      return;
    }
    m->_user = page->Elements.front();
  });
}

// --- Account creation -----------------------------------------------------------------

void SSOManager::ChooseALoginNamePanel_No() {
  // Leaving the panel drops both the delayed check and the running one, so neither can change the
  // panel or raise an error after it is hidden.
  StopAllCoroutines();
  if (auto check = std::move(_searchByCreateEmailEndpoint)) check->Abort();
  _searchByCreateEmailEndpoint.reset();
  ShowPanel(_ui.DoYouHaveAnAccountPanel.get());
}

void SSOManager::ChooseALoginNamePanel_Yes() {
  SSOCreateNewAccountPanel* create = _ui.CreateNewAccountPanel.get();
  // Moves on to the confirmation only when the panel reports its requirements as met.
  if (create == nullptr || !create->AreRequirementsMet()) return;
  ShowPanel(_ui.ConfirmNewAccountPanel.get());
}

void SSOManager::ChooseALoginNamePanel_OnLoginNameInputChange(const std::string& text) {
  SSOCreateNewAccountPanel* create = _ui.CreateNewAccountPanel.get();
  if (_closing || create == nullptr) return;
  // A check of an earlier text must not decide the state of this one.
  StopAllCoroutines();
  if (auto check = std::move(_searchByCreateEmailEndpoint)) check->Abort();
  _searchByCreateEmailEndpoint.reset();
  // Empty and malformed texts are answered locally, without a delay or a request.
  if (text.empty()) {
    create->ShowLoginNameState(LoginState::Empty);
    return;
  }
  if (!Utils::EmailFormatValidator::IsValidEmail(text)) {
    create->ShowLoginNameState(LoginState::BadFormat);
    return;
  }
  create->ShowLoginNameState(LoginState::Searching);
  StartCoroutine(CheckEmailAfterDelay(text));
}

// The address is taken by value because the routine outlives the input event: a reference could
// dangle after the wait.
ostrel::Routine SSOManager::CheckEmailAfterDelay(std::string email) {
  co_await ostrel::WaitForSeconds(_delayBetweenChecks);
  SearchCreateEmail(email);
}

void SSOManager::SearchCreateEmail(const std::string& email) {
  // Both error paths use this to return to the creation panel, as showing the error hides it.
  auto backToCreate = Guarded([](SSOManager& m) { m.ShowPanel(m._ui.CreateNewAccountPanel.get()); });
  std::shared_ptr<R::UserSearchByEmailEndpoint> search;
  try {
    search = std::make_shared<R::UserSearchByEmailEndpoint>(email, R::Extras::None, ShellOAuthGate());
  } catch (const std::exception& refused) {
    ShowOkPanel(LocalizedString("Standard.Error.Title"), refused.what(), backToCreate, SSOOKPanel::MessageType::Error);
    return;
  }
  // The slot is filled before Execute so the callback can recognise its own search, as in the
  // login search.
  _searchByCreateEmailEndpoint = search;
  const SearchEndpoint* raw = search.get();
  ostrel::Ref<SSOManager> self(this);
  search->Execute([self, raw, backToCreate](std::shared_ptr<SearchPage> page, Network::WebErrorPtr error) {
    SSOManager* m = self.get();
    if (m == nullptr || m->_closing || m->_searchByCreateEmailEndpoint.get() != raw) return;
    m->_searchByCreateEmailEndpoint.reset();
    if (error) {
      m->ShowOkPanel(LocalizedString("Standard.Error.Title"), LocalizedString("SSO.Error.UnableToConnect"),
                     backToCreate, SSOOKPanel::MessageType::Error);
      return;
    }
    SSOCreateNewAccountPanel* create = m->_ui.CreateNewAccountPanel.get();
    if (create == nullptr) return;
    // Either a total above zero or a listed user marks the address as taken.
    const bool taken = page && (page->TotalElement > 0 || !page->Elements.empty());
    create->ShowLoginNameState(taken ? LoginState::Unavailable : LoginState::Available);
  });
}

void SSOManager::ChooseALoginNamePanel_OnPasswordInputChange(const std::string&) {
  if (SSOCreateNewAccountPanel* create = _ui.CreateNewAccountPanel.get()) create->ShowPasswordStrength(-1);
}

void SSOManager::ConfirmAccountPanel_OnConfirmationInputChange(const std::string& text) {
  SSOConfirmNewAccountPanel* confirm = _ui.ConfirmNewAccountPanel.get();
  SSOCreateNewAccountPanel* create = _ui.CreateNewAccountPanel.get();
  if (confirm == nullptr || create == nullptr) return;
  // An empty field is not reported as a mismatch: only the matching mark is switched off.
  if (text.empty()) {
    confirm->ShowMatchingPasswords(false);
  } else if (text == create->Password()) {
    confirm->HideNotMachingMessage();
    confirm->ShowMatchingPasswords(true);
  } else {
    confirm->ShowPasswordNotMatchinMessage();
    confirm->ShowMatchingPasswords(false);
  }
}

void SSOManager::ConfirmAccountPanel_Yes() {
  SSOConfirmNewAccountPanel* confirm = _ui.ConfirmNewAccountPanel.get();
  SSOCreateNewAccountPanel* create = _ui.CreateNewAccountPanel.get();
  // An empty confirmation is ignored, so two empty passwords can never pass as equal.
  if (confirm == nullptr || create == nullptr || confirm->Password().empty()) return;
  // Compared again on the button, since it can be pressed while the live check shows a mismatch.
  if (confirm->Password() == create->Password()) ShowPanel(_ui.ValidateNewAccountPanel.get());
  else confirm->ShowPasswordNotMatchinMessage();
}

void SSOManager::ConfirmAccountPanel_No() { ShowPanel(_ui.CreateNewAccountPanel.get()); }

void SSOManager::ValidateAccountPanel_OnHasRequiredAgeChange(bool on) {
  if (SSOValidateNewAccountPanel* validate = _ui.ValidateNewAccountPanel.get()) validate->HasRequiredAge(on);
}

void SSOManager::ValidateAccountPanel_Yes() {
  SSOValidateNewAccountPanel* validate = _ui.ValidateNewAccountPanel.get();
  if (_closing || validate == nullptr || !validate->AreRequirementsMet()) return;
  // Without the newsletter the welcome panel asks once more before anything is sent. With it, the
  // sign-up starts directly.
  if (!validate->SubscribeToNewsletter()) {
    ShowPanel(_ui.WelcomePanel.get());
    return;
  }
  validate->SwitchWaitingPanelMode(true, 1);
  StartSignUp();
}

// Goes back one panel and cancels the account creation at whatever stage it has reached.
void SSOManager::ValidateAccountPanel_No() {
  if (auto signUp = std::move(_userSignUpEndpoint)) signUp->Abort();
  _userSignUpEndpoint.reset();
  StopAllCoroutines();
  if (auto check = std::move(_searchByCreateEmailEndpoint)) check->Abort();
  _searchByCreateEmailEndpoint.reset();
  // The sign-in that follows a sign-up has no slot to abort. Advancing the counter makes its
  // answer stale instead.
  ++_authentication;
  if (SSOValidateNewAccountPanel* validate = _ui.ValidateNewAccountPanel.get())
    validate->SwitchWaitingPanelMode(false, -1);
  ShowPanel(_ui.ConfirmNewAccountPanel.get());
}

void SSOManager::WelcomePanel_Yes() {
  if (_closing) return;
  // Has to come before StartSignUp, which reads the newsletter choice from this panel.
  if (SSOValidateNewAccountPanel* validate = _ui.ValidateNewAccountPanel.get()) validate->SetSubscribeToNewsletter(true);
  if (SSOWelcomePanel* welcome = _ui.WelcomePanel.get()) welcome->SwitchWaitingPanelMode(true, 1);
  StartSignUp();
}

void SSOManager::WelcomePanel_No() {
  if (_closing) return;
  // The success panel shows at once; its OK waits until the sign-up and the
  // sign-in have answered, and their own OK panel replaces it.
  ShowOkPanel(LocalizedString("SSO.AccountCreationSuccess.Title"), LocalizedString("SSO.AccountCreationSuccess.Message"),
              {}, SSOOKPanel::MessageType::Standard);
  if (SSOOKPanel* ok = _ui.OkPanel.get()) ok->SetOkWaiting(true);
  // The newsletter choice stays as it was on the validation panel, so this path signs up without
  // it.
  StartSignUp();
}

void SSOManager::WelcomePanelContinueAccountCreation() { ShowPanel(_ui.CreateNewAccountPanel.get()); }

// Creates the account from the values on the creation and validation panels, then signs in with
// them. All entry points end here, and the result is shown on the OK panel whichever panel started
// it.
void SSOManager::StartSignUp() {
  SSOCreateNewAccountPanel* create = _ui.CreateNewAccountPanel.get();
  SSOValidateNewAccountPanel* validate = _ui.ValidateNewAccountPanel.get();
  if (create == nullptr || validate == nullptr) return;
  // Two ways back: the validation panel for failures worth retrying with the same input, and the
  // first panel when the flow has to start over.
  auto backToValidate = Guarded([](SSOManager& m) { m.ShowPanel(m._ui.ValidateNewAccountPanel.get()); });
  auto backToFirst = Guarded([](SSOManager& m) { m.ShowPanel(m._ui.DoYouHaveAnAccountPanel.get()); });
  if (auto previous = std::move(_userSignUpEndpoint)) previous->Abort();
  _userSignUpEndpoint.reset();
  std::shared_ptr<R::UserUserSignUpEndpoint> signUp;
  try {
    signUp = std::make_shared<R::UserUserSignUpEndpoint>(std::string(), create->Password(), create->Email(),
                                                         validate->SubscribeToNewsletter(), ShellOAuthGate());
  } catch (const std::exception& refused) {
    validate->SwitchWaitingPanelMode(false, -1);
    ShowOkPanel(LocalizedString("Standard.Error.Title"), refused.what(), backToValidate, SSOOKPanel::MessageType::Error);
    return;
  }
  _userSignUpEndpoint = signUp;
  const R::UserUserSignUpEndpoint* raw = signUp.get();
  ostrel::Ref<SSOManager> self(this);
  signUp->Execute([self, raw, backToValidate, backToFirst](std::shared_ptr<R::UserUserSignUpDataJson>,
                                                           Network::WebErrorPtr error) {
    SSOManager* m = self.get();
    // A sign-up that was aborted or replaced must not go on to sign in, so the slot is checked
    // before anything else.
    if (m == nullptr || m->_closing || m->_userSignUpEndpoint.get() != raw) return;
    m->_userSignUpEndpoint.reset();
    SSOValidateNewAccountPanel* validatePanel = m->_ui.ValidateNewAccountPanel.get();
    if (error) {
      if (validatePanel != nullptr) validatePanel->SwitchWaitingPanelMode(false, -1);
      // An error reported by the API sends the user to the first panel. Any other failure returns
      // to the validation panel, where the same data can be sent again.
      if (IsApiError(error))
        m->ShowOkPanel(LocalizedString("Standard.Error.Title"), LocalizedString("SSO.Error.UnexpectedSignUpError"),
                       backToFirst, SSOOKPanel::MessageType::Error);
      else
        m->ShowOkPanel(LocalizedString("Standard.Error.Title"), LocalizedString("SSO.Error.UnableToConnect"),
                       backToValidate, SSOOKPanel::MessageType::Error);
      return;
    }
    SSOCreateNewAccountPanel* createPanel = m->_ui.CreateNewAccountPanel.get();
    if (createPanel == nullptr || !m->_SSOAuthenticate) return;
    // The counter is shared with the login panel, so only the newest sign-in counts, whichever
    // path started it.
    const int attempt = ++m->_authentication;
    m->_SSOAuthenticate(createPanel->Email(), createPanel->Password(),
                        [self, attempt, backToFirst](std::shared_ptr<Network::OAuthError> signInError) {
                          SSOManager* mm = self.get();
                          if (mm == nullptr || mm->_closing || mm->_authentication != attempt) return;
                          if (SSOValidateNewAccountPanel* v = mm->_ui.ValidateNewAccountPanel.get())
                            v->SwitchWaitingPanelMode(false, -1);
                          // The account exists at this point even if the sign-in fails, so the
                          // title still announces success. The message differs, and OK leads to
                          // the first panel, from where the user can sign in by hand.
                          if (signInError)
                            mm->ShowOkPanel(LocalizedString("SSO.AccountCreationSuccess.Title"),
                                            LocalizedString("SSO.AccountCreationSuccess.LoginErrorMessage"),
                                            backToFirst, SSOOKPanel::MessageType::Standard);
                          else
                            mm->ShowOkPanel(LocalizedString("SSO.AccountCreationSuccess.Title"),
                                            LocalizedString("SSO.AccountCreationSuccess.Message"),
                                            mm->Guarded([](SSOManager& x) {
                                              // Success is reported only when OK is pressed,
                                              // unlike the login panel, which reports it at once.
                                              if (x._onSSOSucceed) x._onSSOSucceed();
                                            }),
                                            SSOOKPanel::MessageType::Standard);
                        });
  });
}

// Cancels the dialog at the user's side: requests are dropped, the panels disappear and the stored
// abort operation closes the dialog. Calling it again during the fade does nothing.
void SSOManager::Abort() {
  if (_closing) return;
  AbortEveryRequest();
  // A pending sign-in is made stale, so its late answer cannot report success after the abort.
  ++_authentication;
  if (SSOWelcomePanel* welcome = _ui.WelcomePanel.get()) welcome->SwitchWaitingPanelMode(false, -1);
  HideAllPanels();
  if (_abortSSO) _abortSSO();
}

// --- The update-e-mail pop-up ---------------------------------------------------------

bool SSOManager::InstantiateUpdateEmailPopUp(std::function<void(bool)> callback) {
  // Refuses a second pop-up. Whenever false is returned, the callback is not called, so the caller
  // has to handle that case itself.
  if (ostrel::FindObjectOfType<UpdateEmailPopUp>(true) != nullptr) {
    KelvLogger::Error(_kModuleName, "Try to InstantiateUpdateEmailPopUp twice");
    return false;
  }
  ostrel::GameObject* go =
      InstantiateInterfaceTemplate(SkinPath(&Foundation::InterfaceSkin::updateEmailPopUpPrefab), _kModuleName);
  UpdateEmailPopUp* popUp = go != nullptr ? go->GetComponent<UpdateEmailPopUp>() : nullptr;
  if (popUp == nullptr) {
    if (go != nullptr) ostrel::Object::Destroy(go);
    KelvLogger::Error(_kModuleName, "No update-e-mail template in the interface skin: the pop-up is not shown");
    return false;
  }
  ostrel::Ref<UpdateEmailPopUp> self(popUp);
  popUp->Init([self, callback](bool updated) {
    // Closes the pop-up first and hands the result over through Close. If the pop-up is already
    // gone, nothing happens.
    auto close = [self, callback, updated] {
      if (UpdateEmailPopUp* p = self.get()) p->Close([callback, updated] {
          if (callback) callback(updated);
        });
    };
    Network::OAuthGate* gate = ShellOAuthGate();
    // After a change, the closing step is handed to the gate's refresh of the user details instead
    // of being run here. Without a change, or without a gate, it runs directly.
    if (updated && gate != nullptr) gate->UpdateUserDetails(close, false);
    else close();
  });
  return true;
}

SSOUpdateEmailPrompt& SSOUpdateEmailPrompt::Instance() {
  // Created on the first call and kept until the program ends, so the pointer given to the
  // registry below stays valid.
  static SSOUpdateEmailPrompt prompt;
  return prompt;
}

void InstallUpdateEmailPrompt() { Network::OnlineServicesRegistry::SetUpdateEmailPrompt(&SSOUpdateEmailPrompt::Instance()); }

}  // namespace KelvaneNet::UserInterface::SSO
