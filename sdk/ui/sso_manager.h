#pragma once
// The SDK's own sign-in and sign-up dialog: a modal pop-up with seven panels
// through which a user signs in with an e-mail address or a login name,
// asks for a password reset, or creates an account and is signed in. Its
// InstantiateSSO has the shape of the OAuth gate's sign-in handler. The same
// class opens the update-e-mail pop-up the gate asks for after a sign-in.
//
// Every request in flight is held so that it can be aborted and forgotten;
// answers that arrive after it was forgotten, or after the dialog is gone,
// do nothing. The password goes only to the gate's authenticate operation
// and the sign-up request.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "online/oauth_gate.h"
#include "online/services.h"
#include "online/user_endpoints.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/routine.h"
#include "sdk/ui/sso_panels.h"

namespace KelvaneNet::UserInterface {
class ResponsivePopUp;
}

namespace KelvaneNet::UserInterface::SSO {

class SSOManager : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "SSOManager";

  struct UI {
    ostrel::Ref<SSOBasePanel> DoYouHaveAnAccountPanel;
    ostrel::Ref<SSOLoginAndPasswordPanel> LoginPanel;
    ostrel::Ref<SSOCreateNewAccountPanel> CreateNewAccountPanel;
    ostrel::Ref<SSOConfirmNewAccountPanel> ConfirmNewAccountPanel;
    ostrel::Ref<SSOValidateNewAccountPanel> ValidateNewAccountPanel;
    ostrel::Ref<SSOWelcomePanel> WelcomePanel;
    ostrel::Ref<SSOOKPanel> OkPanel;
  };
  UI _ui;
  float _delayBetweenChecks = 0.25f;

  // The gate's sign-in handler shape; the connect path is not used. A second
  // open while a dialog exists logs an Error and opens nothing.
  static void InstantiateSSO(Network::SSOAuthenticate authMethod, Network::OnSSOSucceeded onSSOSucceed,
                             Network::AbortSSO onSSOAbort, std::optional<std::string> connectPath);
  // The update-e-mail pop-up; false (with an Error) when one is open or the
  // skin has no template, and then `callback` never runs.
  static bool InstantiateUpdateEmailPopUp(std::function<void(bool)> callback);

  void Init(Network::SSOAuthenticate authenticate, Network::OnSSOSucceeded success, Network::AbortSSO abort);

  void DoYouHaveAnAccountPanel_No();
  void DoYouHaveAnAccountPanel_Yes();
  void LoginPanel_No();
  void LoginPanel_Yes();
  void LoginPanel_ResetPassword();
  void ChooseALoginNamePanel_No();
  void ChooseALoginNamePanel_Yes();
  void ChooseALoginNamePanel_OnLoginNameInputChange(const std::string& text);
  void ChooseALoginNamePanel_OnPasswordInputChange(const std::string& text);
  void ConfirmAccountPanel_No();
  void ConfirmAccountPanel_Yes();
  void ConfirmAccountPanel_OnConfirmationInputChange(const std::string& text);
  void ValidateAccountPanel_OnHasRequiredAgeChange(bool on);
  void ValidateAccountPanel_No();
  void ValidateAccountPanel_Yes();
  void WelcomePanel_Yes();
  void WelcomePanel_No();
  void WelcomePanelContinueAccountCreation();
  void Abort();

  // The user lookup by e-mail without panel changes; nothing in the dialog calls it.
  void _LoginPanel_QuickSearchUser();

  const std::optional<Network::RestApi::UserSearchResult>& User() const { return _user; }
  // Requests in flight (tests).
  bool HasRequestInFlight() const;
  bool IsClosing() const { return _closing; }

  void OnDestroy() override;

 private:
  using SearchEndpoint = Network::RestApi::EndpointWithPaginatedResponse<Network::RestApi::UserSearchResult>;
  using SearchPage = Network::RestApi::PaginatedResult<Network::RestApi::UserSearchResult>;

  void HideAllPanels();
  void ShowPanel(SSOBasePanel* panel);
  void ShowOkPanel(const std::string& title, const std::string& message, std::function<void()> okAction,
                   SSOOKPanel::MessageType type);
  void ShowLoginPanel(const std::optional<std::string>& initialLogin);
  void ShowLoginPanelWithCurrentLogin();
  void AbortLoginRequests();
  void AbortEveryRequest();
  void LoginNotFound(const std::string& message);
  // Builds the search of a login text: by e-mail when it is one, else by
  // login name. A refusal gives none and its message.
  std::shared_ptr<SearchEndpoint> MakeLoginSearch(const std::string& login, std::string* refusal);
  void RunLoginSearch(std::shared_ptr<SearchEndpoint> search,
                      std::function<void(SSOManager&, SSOLoginAndPasswordPanel&)> onUser);
  // Search answer errors shared by the login, the reset and the quick search.
  void ShowSearchError(const Network::WebErrorPtr& error);
  void Authenticate(const std::string& login, const std::string& password);
  void StartSignUp();
  ostrel::Routine CheckEmailAfterDelay(std::string email);
  void SearchCreateEmail(const std::string& email);
  void Close(std::function<void()> after);
  // A callback that runs only while this manager lives and is not closing.
  std::function<void()> Guarded(std::function<void(SSOManager&)> action);

  std::optional<Network::RestApi::UserSearchResult> _user;
  Network::SSOAuthenticate _SSOAuthenticate;
  Network::OnSSOSucceeded _onSSOSucceed;
  Network::AbortSSO _abortSSO;
  std::shared_ptr<SearchEndpoint> _searchByLoginOrEmailEndpoint;
  std::shared_ptr<Network::RestApi::UserPasswordResetPasswordEndpoint> _resetPasswordEndpoint;
  std::shared_ptr<Network::RestApi::UserSearchByEmailEndpoint> _searchByCreateEmailEndpoint;
  std::shared_ptr<Network::RestApi::UserUserSignUpEndpoint> _userSignUpEndpoint;
  // Counts authenticate calls, so that an answer after an abort or a newer call is ignored.
  int _authentication = 0;
  bool _closing = false;
  std::function<void()> _afterDestroy;
};

// The gate's e-mail prompt through SSOManager::InstantiateUpdateEmailPopUp.
class SSOUpdateEmailPrompt : public Network::IUpdateEmailPrompt {
 public:
  bool InstantiateUpdateEmailPopUp(std::function<void(bool)> onComplete) override {
    return SSOManager::InstantiateUpdateEmailPopUp(std::move(onComplete));
  }
  // The one instance the application registers.
  static SSOUpdateEmailPrompt& Instance();
};

// Registers SSOUpdateEmailPrompt as the online services' e-mail prompt.
void InstallUpdateEmailPrompt();

}  // namespace KelvaneNet::UserInterface::SSO
