#pragma once
// The application's own sign-in dialog for the KelvConnect account, drawn
// with the game's toolkit under the title panel: a welcome page, the login
// page (login or e-mail plus password), the password-reset page, the
// acknowledgement page and, once signed in, the account page (avatar, login,
// id, name, e-mail; log-out, copy the cloud identity, open the profile).
// The OAuth gate finds it in the scene (as its ISignInDialog) when a private
// token needs an interactive sign-in.
//
// A found user must be the one typed: a login search gives the user whose
// login equals the typed one ignoring case, an e-mail search exactly one
// user; anything else is "not found", so no password goes with another
// account's login. Closing aborts the gate's sign-in only while it is open.

#include <memory>
#include <optional>
#include <string>

#include "online/oauth_gate.h"
#include "online/services.h"
#include "online/user_endpoints.h"
#include "online/avatar_manager.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"

namespace ostrel {
class GameObject;
}
namespace ostrel::ui {
class TweenAlpha;
class UIButton;
class UIInput;
class UILabel;
class UITexture;
}  // namespace ostrel::ui

namespace KelvaneNet::UserInterface::SSO {

class WidgetSSOManager : public ostrel::Behaviour, public Network::ISignInDialog {
 public:
  static constexpr const char* _kModuleName = "SSOManager";
  static constexpr const char* kLoginReminderPref = "PREF_KELVANE_NET_LOGIN_REMINDER";
  static constexpr float kLoginReminderSeconds = 3.5f;
  // Seconds the account page waits for the user details before it shows what it has.
  static constexpr float kUserDetailsWaitSeconds = 10.0f;
  static constexpr const char* kSignUpPath = "/en/signin";
  static constexpr const char* kErrorNotFound = "invalid_pseudo_or_email";
  static constexpr const char* kErrorWrongPassword = "wrong_password";

  using SearchEndpoint = Network::RestApi::EndpointWithPaginatedResponse<Network::RestApi::UserSearchResult>;
  using SearchPage = Network::RestApi::PaginatedResult<Network::RestApi::UserSearchResult>;

  ostrel::Ref<ostrel::ui::TweenAlpha> PanelSSOManager;
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelWelcomeDialog;
  ostrel::Ref<ostrel::GameObject> ConnectedIndicator;
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelLogin;
  ostrel::Ref<ostrel::ui::UIInput> InputUsername;
  ostrel::Ref<ostrel::ui::UIInput> InputPassword;
  ostrel::Ref<ostrel::ui::UIButton> ButtonSignIn;
  ostrel::Ref<ostrel::ui::UILabel> LabelErrorMessage;
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelUserInfo;
  ostrel::Ref<ostrel::ui::UITexture> SpriteAvatar;
  ostrel::Ref<ostrel::ui::UILabel> LabelUsername;
  ostrel::Ref<ostrel::ui::UILabel> LabelAWSIdentityCopied;
  ostrel::Ref<ostrel::ui::UILabel> LabelID;
  ostrel::Ref<ostrel::ui::UILabel> LabelName;
  ostrel::Ref<ostrel::ui::UILabel> LabelEmail;
  ostrel::Ref<ostrel::GameObject> ParentUserInfo;
  ostrel::Ref<ostrel::GameObject> ParentLogoutConfirmation;
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelResetPassword;
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelLoginAcknowledgement;

  // The dialog of the loaded scenes, inactive ones included; none without.
  static WidgetSSOManager* Find();

  // The gate's sign-in handler: keeps the dialog across scene loads and starts it.
  void InstantiateSSO(Network::SSOAuthenticate authMethod, Network::OnSSOSucceeded onSSOSucceed,
                      Network::AbortSSO onSSOAbort, std::optional<std::string> connectPath) override;
  void Init(Network::SSOAuthenticate authenticate, Network::OnSSOSucceeded success, Network::AbortSSO abort,
            std::optional<std::string> connectPath);
  bool IsVisible() const;

  void OnShowUserInfoDialog();
  void OnCloseSSODialog();
  void OnSignInClicked();
  void OnCreateAccountClicked();
  void OnUsernameInputChanged();
  void OnUsernameInputSubmit();
  void OnPasswordInputChanged();
  void OnForgotPasswordClicked();
  void OnSwitchPasswordVisibility();
  void OnResetInstructionsOKClicked();
  void OnAcknowledgedLogin();
  void OnCancelLoginAcknowledgement();
  void OnCredentialsConfirmed();
  void OnBackClicked();
  void OnEditProfileClicked();
  void OnLogoutClicked();
  void OnLogoutConfirmed();
  void OnLogoutCancelled();
  void OnCopyAWSIdentityClicked();

  bool AreLoginRequirementsMet() const;
  bool AreRequirementsMet() const;
  void TryLogin();
  void TryResettingPassword();

  // The code of the last failure (tests and diagnostics).
  const std::string& LastErrorMessage() const { return _lastErrorMsg; }
  // Whether the gate's sign-in is still waiting for this dialog.
  bool IsSignInOpen() const { return _signInOpen; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  ostrel::Routine CoroutineDisplayWelcomeFirstTime();
  ostrel::Routine CoroutineLoginSuccessful();
  ostrel::Routine CoroutineUpdateUserDetails();
  void ShowSSOManagerPanel();
  void PostLoginProcess();
  void Abort();
  void ShowError(const std::string& text);
  void LoginNotFound(const std::string& text);
  void EnableSignIn();
  // The search of the login field's value; none (not-found shown, logged) when refused.
  std::shared_ptr<SearchEndpoint> MakeSearch(bool* byEmail);
  // Runs the search; `onUser` gets the one user that matches what was typed.
  void RunSearch(std::function<void(WidgetSSOManager&)> onUser);
  void Authenticate(const std::string& login, const std::string& password);
  void SignOutOfAccount();
  ostrel::Coroutine Run(ostrel::Routine routine);

  Network::SSOAuthenticate _SSOAuthenticate;
  Network::OnSSOSucceeded _onSSOSucceed;
  Network::AbortSSO _abortSSO;
  std::optional<Network::RestApi::UserSearchResult> _userSR;
  std::string _lastErrorMsg;
  std::shared_ptr<SearchEndpoint> _searchByLoginOrEmailEndpoint;
  std::shared_ptr<Network::RestApi::UserPasswordResetPasswordEndpoint> _resetPasswordEndpoint;
  Utils::AvatarManager::Handle _avatarRetrievalHandle;
  bool _signInOpen = false;
  int _authentication = 0;
  ostrel::Coroutine _details;
};

// Builds the dialog (inactive) and the signed-in indicator under the title panel.
WidgetSSOManager* BuildWidgetSSOManager(ostrel::GameObject* titlePanel);

}  // namespace KelvaneNet::UserInterface::SSO
