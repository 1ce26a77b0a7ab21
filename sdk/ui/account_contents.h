#pragma once
// Two hub pages over the account's online state: the login banner (a header
// strip saying offline, signed out, signing in or signed in, that slides
// between hidden, partial and full and collapses itself 4 s after showing
// the user) and the account page (a tab with the user's details, logout,
// the password-reset mail, the e-mail update and the profile jump). Both
// read the hub's reachability and the shell's OAuth gate every frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/avatar_manager.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/text/date_time.h"
#include "sdk/ui/community_hub.h"

namespace KelvaneNet::Network {
class OAuthGate;
namespace RestApi {
class UserPasswordResetPasswordEndpoint;
}
}  // namespace KelvaneNet::Network

namespace KelvaneNet::UserInterface {

class FontSizeHomogenizer;

inline constexpr std::string_view kLoginBannerTemplate = "KelvConnect/VarnLoginBanner";
inline constexpr std::string_view kUserAccountTemplate = "KelvConnect/VarnUserAccount";

// "# 42": the user number as the page shows it.
std::string UserNumberText(int32_t userId);
// The join date in the short date form of `culture`, or "?" without one.
std::string RegisteredText(const std::optional<ostrel::DateTime>& joinDate, const std::string& culture);
// The culture of the SDK's current language ("en-US" without a shell).
std::string SdkCultureName();

class LoginBannerContentController : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "LoginBannerContent";
  enum class State { Unknown = 0, Error = 1, NotAuthenticated = 2, Authenticating = 3, Authenticated = 4 };
  enum class DisplayState { Hidden = 0, Partial = 1, Full = 2, TemporaryFull = 3 };
  static constexpr float _collapseAnimationSmoothing = 10.0f;
  static constexpr float _collapseTimerDuration = 4.0f;

  ostrel::Ref<ostrel::canvas::RectTransform> contentTransform;
  ostrel::Ref<ostrel::canvas::RectTransform> expandedTransformRef;
  ostrel::Ref<ostrel::canvas::RectTransform> collapsedTransformRef;
  ostrel::Ref<ostrel::canvas::RectTransform> hiddenTransformRef;
  ostrel::Ref<ostrel::GameObject> networkErrorIndicator;
  ostrel::Ref<ostrel::GameObject> notAuthenticatedAvatarGroup;
  ostrel::Ref<ostrel::GameObject> authenticatingAvatarGroup;
  ostrel::Ref<ostrel::GameObject> authenticatedAvatarGroup;
  ostrel::Ref<ostrel::canvas::Image> avatarImage;
  ostrel::Ref<ostrel::canvas::Button> loginButton;
  ostrel::Ref<ostrel::canvas::Button> accountButton;
  ostrel::Ref<ostrel::canvas::Text> accountButtonText;
  ostrel::Event<> LoginBannerDidSelectAccount;

  bool AllowAutoCollapse() const { return _allowAutoCollapse; }
  void SetAllowAutoCollapse(bool allow);
  State CurrentState() const { return _state; }
  DisplayState CurrentDisplayState() const { return _displayState; }
  bool CollapseTimerRunning() const { return _collapseTimeRunning; }
  ostrel::Vector2 TargetPosition() const { return _targetPosition; }

  void OnLoginButtonClicked();
  void OnAccountButtonClicked() { LoginBannerDidSelectAccount.Invoke(); }
  void OnBannerClicked();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // One frame of `dt` seconds (the engine's frame time in Update).
  void Tick(float dt);

 private:
  void SetState(State state);
  void SetDisplayState(DisplayState state);
  void UpdateTarget();
  void StopTimer() { _collapseTimeRunning = false; }

  bool _allowAutoCollapse = true;
  State _state = State::Unknown;
  DisplayState _displayState = DisplayState::Hidden;
  float _collapseTimer = 0.0f;
  bool _collapseTimeRunning = false;
  ostrel::Vector2 _targetPosition;
  Utils::AvatarManager::Handle _avatarRetrievalHandle;
  std::optional<int> _getTokenCallbackId;
};

class LoginBannerContent : public CommunityHubContent {
 public:
  static constexpr std::string_view _kModuleName = "LoginBannerContent";
  ostrel::Event<> LoginBannerDidSelectAccount;

  Layout DisplayedLayout() const override { return Layout::Header; }
  void LoadDisplayedContent(DisplayMode mode) override;
  void DisposeDisplayedContent() override;
  LoginBannerContentController* Controller() const { return _controller.get(); }
  bool AllowAutoCollapse() const { return _allowAutoCollapse; }
  void SetAllowAutoCollapse(bool allow);

 private:
  ostrel::Ref<LoginBannerContentController> _controller;
  bool _allowAutoCollapse = true;
};

class UserAccountContentController : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "UserAccountContent";
  enum class State { Unknown = 0, NotAuthenticated = 1, Authenticating = 2, FetchingUserData = 3, ValidUserData = 4,
                     Error = 5 };

  ostrel::Ref<ostrel::canvas::RectTransform> container;
  bool shouldDisplayCloseButton = true;
  ostrel::Ref<ostrel::GameObject> content;
  ostrel::Ref<ostrel::GameObject> activityIndicator;
  ostrel::Ref<ostrel::GameObject> errorIndicator;
  ostrel::Ref<ostrel::GameObject> notAuthenticatedIndicator;
  ostrel::Ref<ostrel::canvas::Text> title;
  ostrel::Ref<ostrel::canvas::Image> avatarImage;
  ostrel::Ref<ostrel::canvas::Text> nameLabel;
  ostrel::Ref<ostrel::canvas::Text> loginNameLabel;
  ostrel::Ref<ostrel::canvas::Text> userIdentifierLabel;
  ostrel::Ref<ostrel::canvas::Text> emailLabel;
  ostrel::Ref<ostrel::canvas::Text> registeredLabel;
  ostrel::Ref<ostrel::GameObject> coppaIndicator;
  ostrel::Event<> UserAccountDidClose;
  ostrel::Event<> UserDidLogOut;
  std::vector<ostrel::Ref<FontSizeHomogenizer>> fontSizeHomogenizers;
  ostrel::Ref<ostrel::canvas::Button> closeButton;
  ostrel::Ref<ostrel::canvas::Button> logoutButton;
  ostrel::Ref<ostrel::canvas::Button> getMyPasswordButton;
  ostrel::Ref<ostrel::canvas::Text> getMyPasswordResultLabel;
  ostrel::Ref<ostrel::canvas::Button> editMyProfileButton;
  ostrel::Ref<ostrel::canvas::Button> updateMyEmailButton;

  // Overrides the culture of the SDK's language for the registration date (tests).
  std::string dateCulture;

  State CurrentState() const { return _state; }
  bool PasswordResetPending() const { return _resetPasswordEndpoint != nullptr; }

  void OnCloseButtonClicked() { UserAccountDidClose.Invoke(); }
  void OnToggleSDKVersion();
  void OnLogoutButtonClicked();
  void OnEditMyAccountButtonClicked();
  void OnGetMyPasswordButtonClicked();
  void OnUpdateMyEmailButtonClicked();

  void Start() override { RefreshTitle(); }
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Frame();
  void RefreshTitle();
  void FillUserLabels(const Network::RestApi::User& user);
  void StepLayout();

  float _containerAspect = 0.0f;
  bool _needsLayout = false;
  int _layoutStep = 0;  // 1: the container was emptied of its groups; 2: the new group goes in
  std::shared_ptr<Network::RestApi::UserPasswordResetPasswordEndpoint> _resetPasswordEndpoint;
  Utils::AvatarManager::Handle _avatarRetrievalHandle;
  State _state = State::Unknown;
  bool _displaySDKVersion = false;
};

class UserAccountContent : public CommunityHubContent {
 public:
  static constexpr std::string_view _kModuleName = "UserAccountContent";
  ostrel::Event<> UserAccountDidClose;
  ostrel::Event<> UserDidLogOut;
  bool shouldDisplayCloseButton = true;

  Layout DisplayedLayout() const override { return Layout::Tab; }
  void LoadDisplayedContent(DisplayMode mode) override;
  void DisposeDisplayedContent() override;
  UserAccountContentController* Controller() const { return _controller.get(); }

 private:
  ostrel::Ref<UserAccountContentController> _controller;
};

// The banner's and the page's builder templates. Safe to call again.
void RegisterAccountTemplates();

}  // namespace KelvaneNet::UserInterface
