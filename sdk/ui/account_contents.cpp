/*
 * Drives a sign-in banner and an account page from the OAuth gate, which both controllers poll in
 * Update instead of listening for changes. The content classes instantiate a template, hold Refs
 * to its root and controller, and pass the controller's events outward. The second half builds
 * those templates in code, assigning the controllers' references and binding buttons to their
 * handlers; registration has to come before instantiation. Callbacks for avatar, token and
 * password requests hold a Ref to the controller and check it before touching any state, and
 * OnDisable drops whatever is still pending.
 */
#include "sdk/ui/account_contents.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "online/oauth_gate.h"
#include "online/user_endpoints.h"
#include "platform/canvas/layout.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/localization.h"
#include "sdk/core/localization_manager.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/world/texture.h"
#include <mutex>
#include "sdk/core/web_checker.h"
#include "sdk/ui/modifiers.h"
#include "sdk/ui/profile_jump.h"
#include "sdk/ui/sso_manager.h"
#include "sdk/ui/sso_panels.h"
#include "sdk/ui/templates.h"

namespace KelvaneNet::UserInterface {

namespace {

using ostrel::Vector2;
using Foundation::CoreApplication;

// Null means either that there is no application instance or that its gate is not a
// Network::OAuthGate, so callers must expect it.
Network::OAuthGate* Gate() {
  if (!CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Network::OAuthGate*>(CoreApplication::Instance()->OAuthGate());
}

Utils::AvatarManager* Avatars() {
  if (!CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Utils::AvatarManager*>(CoreApplication::Instance()->AvatarManager());
}

// A running hub's answer takes precedence; the web checker decides when there is no launcher or
// the launcher has no hub.
bool Reachable() {
  if (CommunityHubLauncher* launcher = CommunityHubLauncher::Current())
    if (CommunityHub* hub = launcher->Hub()) return hub->IsNetworkReachable();
  return Utils::WebChecker::IsNetworkReachable();
}

void Show(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Switches the whole game object and not just the component, so a hidden button takes its caption
// and background with it.
template <typename T>
void ShowComponent(const ostrel::Ref<T>& component, bool on) {
  if (component) component->gameObject()->SetActive(on);
}

void SetText(const ostrel::Ref<ostrel::canvas::Text>& label, const std::string& text) {
  if (label) label->SetText(text);
}

}  // namespace

std::string UserNumberText(int32_t userId) { return "# " + std::to_string(userId); }

std::string RegisteredText(const std::optional<ostrel::DateTime>& joinDate, const std::string& culture) {
  return joinDate ? joinDate->ToString("d", culture) : std::string("?");
}

// Callers get a usable culture name even before the application or its localization manager
// exists.
std::string SdkCultureName() {
  if (CoreApplication::HasInstance())
    if (auto* localization = CoreApplication::Instance()->LocalizationManager())
      return Foundation::Localization::LanguageHelper::ToXsdLanguage(localization->CurrentLanguage());
  return "en-US";
}

// --- Login banner --------------------------------------------------------------------------------

void LoginBannerContentController::SetAllowAutoCollapse(bool allow) {
  _allowAutoCollapse = allow;
  // UpdateTarget starts a new countdown if the banner is in TemporaryFull and collapsing is
  // allowed. Passing false there leaves the banner open; passing true gives it the full duration
  // again.
  StopTimer();
  UpdateTarget();
}

void LoginBannerContentController::SetDisplayState(DisplayState state) {
  // Asking for the current state again changes nothing, so it does not prolong a countdown that is
  // already running.
  if (state == _displayState) return;
  // The old countdown is stopped before UpdateTarget, which may start a new one for the new state.
  StopTimer();
  _displayState = state;
  UpdateTarget();
}

// Chooses where the strip should go and whether it will collapse by itself. It writes the goal
// without moving anything; Tick does the sliding and OnEnable the direct jump.
void LoginBannerContentController::UpdateTarget() {
  const ostrel::Ref<ostrel::canvas::RectTransform>* ref = &hiddenTransformRef;
  switch (_displayState) {
    case DisplayState::Partial: ref = &collapsedTransformRef; break;
    case DisplayState::Full:
    case DisplayState::TemporaryFull: ref = &expandedTransformRef; break;
    case DisplayState::Hidden: break;
  }
  // With no marker assigned for this state, the previous target stays in force.
  if (*ref) _targetPosition = (*ref)->anchoredPosition();
  // Full stays open until the state changes, while TemporaryFull falls back to Partial when Tick
  // has counted the timer down.
  if (_displayState == DisplayState::TemporaryFull && _allowAutoCollapse) {
    _collapseTimer = _collapseTimerDuration;
    _collapseTimeRunning = true;
  }
}

void LoginBannerContentController::SetState(State state) {
  // Tick calls this with the derived state, so without this check a banner the user had opened, or
  // one that had collapsed, would be forced back to its default position on the next frame.
  if (state == _state) return;
  _state = state;
  DisplayState next = _displayState;
  switch (state) {
    case State::NotAuthenticated: next = DisplayState::Full; break;
    case State::Authenticating:
      // Signing in does not pop open a banner that is already partial. Hidden becomes Partial,
      // Full becomes TemporaryFull so that it can collapse, and the other two stay as they are.
      if (_displayState == DisplayState::Hidden) next = DisplayState::Partial;
      else if (_displayState == DisplayState::Full) next = DisplayState::TemporaryFull;
      break;
    case State::Authenticated: next = DisplayState::TemporaryFull; break;
    case State::Unknown:
    case State::Error: next = DisplayState::Partial; break;
  }
  SetDisplayState(next);
}

void LoginBannerContentController::Update() { Tick(ostrel::Time::deltaTime()); }

void LoginBannerContentController::Tick(float dt) {
  // The countdown runs before the state is derived, so a sign-in completing in the same frame
  // wins: the banner goes to Partial here, then SetState moves it to TemporaryFull.
  if (_collapseTimeRunning) {
    _collapseTimer -= dt;
    if (_collapseTimer <= 0.0f) {
      StopTimer();
      SetDisplayState(DisplayState::Partial);
    }
  }

  // Remembered so that the avatar load at the end starts on the frame that enters Authenticated
  // and not on the frames after it.
  const State before = _state;
  Network::OAuthGate* gate = Gate();
  State state = State::NotAuthenticated;
  // An unreachable network outranks a token already held. A token without user details still
  // counts as Authenticating. When the network returns, Authenticated is entered afresh, which
  // opens the banner and loads the avatar again.
  if (!Reachable()) state = State::Error;
  else if (gate != nullptr && gate->HasPrivateToken()) state = gate->UserDetails() ? State::Authenticated : State::Authenticating;
  else if (gate != nullptr && gate->IsRetrievingPrivateToken()) state = State::Authenticating;
  SetState(state);

  // A held handle means the picture is still on its way, and the busy group stands in for the
  // avatar group until the callback clears it.
  const bool loading = _avatarRetrievalHandle != nullptr;
  Show(networkErrorIndicator, _state == State::Unknown || _state == State::Error);
  Show(notAuthenticatedAvatarGroup, _state == State::NotAuthenticated);
  Show(authenticatingAvatarGroup, _state == State::Authenticating || (_state == State::Authenticated && loading));
  Show(authenticatedAvatarGroup, _state == State::Authenticated && !loading);

  const bool signingIn = _state == State::NotAuthenticated || _state == State::Authenticating;
  ShowComponent(loginButton, signingIn);
  // While signing in, the button stays visible but cannot be pressed, which prevents a second
  // token request from it.
  if (loginButton) loginButton->SetInteractable(_state == State::NotAuthenticated);
  ShowComponent(accountButton, _state == State::Authenticated);
  if (_state == State::Authenticated && gate != nullptr && gate->UserDetails())
    SetText(accountButtonText, gate->UserDetails()->LoginName().value_or(""));

  if (contentTransform) {
    // Each step covers the fraction k of the remaining distance, so the slide slows down as it
    // nears the target. With dt 0.02 and a smoothing of 10, k is 0.2 and an x of 380 heading for 0
    // becomes 304. The upper clamp makes a long frame land on the target instead of passing it.
    const float k = std::clamp(dt * _collapseAnimationSmoothing, 0.0f, 1.0f);
    const Vector2 at = contentTransform->anchoredPosition();
    contentTransform->SetAnchoredPosition(
        Vector2(at.x + (_targetPosition.x - at.x) * k, at.y + (_targetPosition.y - at.y) * k));
  }

  if (_state == State::Authenticated && before != State::Authenticated && gate != nullptr && gate->UserDetails())
    if (Utils::AvatarManager* avatars = Avatars()) {
      ostrel::Ref<LoginBannerContentController> self(this);
      // The success flag is ignored: a failed load must clear the handle too, or the busy group
      // would stay up for good.
      _avatarRetrievalHandle = avatars->LoadPlayerAvatar(gate->UserDetails()->UserId(), avatarImage, [self](bool) {
        if (LoginBannerContentController* me = self.get()) me->_avatarRetrievalHandle.reset();
      });
    }
}

void LoginBannerContentController::OnLoginButtonClicked() {
  Network::OAuthGate* gate = Gate();
  if (gate == nullptr) return;
  gate->SetConnectPath("organic");
  ostrel::Ref<LoginBannerContentController> self(this);
  // The id is kept so that OnDisable can cancel the request. Success needs no branch here, because
  // the next Tick finds the token at the gate and moves the state on.
  _getTokenCallbackId = gate->GetPrivateAccessToken(false, [self](std::shared_ptr<Network::OAuthError> error) {
    LoginBannerContentController* me = self.get();
    if (me == nullptr) return;
    me->_getTokenCallbackId.reset();
    if (error && me->_state != State::Error) me->SetState(State::Error);
  });
}

void LoginBannerContentController::OnBannerClicked() {
  // The first click on a collapsed banner just opens it; a further click while it is open selects
  // the account or starts the login. An open banner ignores clicks while authenticating or in
  // error.
  if (_displayState == DisplayState::Partial) {
    SetDisplayState(DisplayState::TemporaryFull);
    return;
  }
  if (_state == State::Authenticated) LoginBannerDidSelectAccount.Invoke();
  else if (_state == State::NotAuthenticated) OnLoginButtonClicked();
}

void LoginBannerContentController::OnEnable() {
  StopTimer();
  UpdateTarget();
  // Places the strip on its target at once, so that enabling the banner does not start with a
  // slide from an old position.
  if (contentTransform) contentTransform->SetAnchoredPosition(_targetPosition);
}

void LoginBannerContentController::OnDisable() {
  if (_avatarRetrievalHandle) _avatarRetrievalHandle->Abort();
  // Abort alone is not enough, since Tick treats a handle that is still set as a load in progress.
  _avatarRetrievalHandle.reset();
  if (_getTokenCallbackId) {
    // The gate may already be gone when the application shuts down; the id is then simply
    // forgotten.
    if (Network::OAuthGate* gate = Gate()) gate->CancelAccessTokenRequest(*_getTokenCallbackId);
    _getTokenCallbackId.reset();
  }
}

void LoginBannerContent::SetAllowAutoCollapse(bool allow) {
  // Stored as well as forwarded, so the setting can be made before the content is loaded;
  // LoadDisplayedContent hands it to the new controller.
  _allowAutoCollapse = allow;
  if (_controller) _controller->SetAllowAutoCollapse(allow);
}

void LoginBannerContent::LoadDisplayedContent(DisplayMode mode) {
  // Loading twice is harmless: while a banner exists, the call returns, even if it asks for
  // another display mode.
  if (_root || _controller) return;
  RegisterAccountTemplates();
  ostrel::GameObject* root = InstantiateInterfaceTemplate(
      SkinTemplate(&CommunityHubSkin::loginBannerContentPrefabs, mode, kLoginBannerTemplate), _kModuleName);
  auto* controller = root != nullptr ? root->GetComponent<LoginBannerContentController>() : nullptr;
  // A template without the controller is unusable. Its root is destroyed and both Refs are
  // emptied, which lets a later call try again.
  if (controller == nullptr) {
    Utils::KelvLogger::Debug(_kModuleName, "Login banner template incomplete");
    if (root != nullptr) ostrel::Object::Destroy(root);
    DisposeDisplayedContent();
    return;
  }
  _root = ostrel::Ref<ostrel::GameObject>(root);
  _controller = ostrel::Ref<LoginBannerContentController>(controller);
  controller->SetAllowAutoCollapse(_allowAutoCollapse);
  // The handler captures a plain this, so the controller must not raise the event after this
  // object is gone.
  controller->LoginBannerDidSelectAccount.Add([this] { LoginBannerDidSelectAccount.Invoke(); });
}

// Also runs after a failed load, when both Refs may be empty. Emptying them is what permits the
// next LoadDisplayedContent.
void LoginBannerContent::DisposeDisplayedContent() {
  if (_root) ostrel::Object::Destroy(_root.get());
  _root = ostrel::Ref<ostrel::GameObject>();
  _controller = ostrel::Ref<LoginBannerContentController>();
}

// --- Account page ----------------------------------------------------------------------------------

void UserAccountContentController::RefreshTitle() {
  SetText(title, _displaySDKVersion ? "Version " + Foundation::SDKVersionManager::Version() : std::string("KelvaneNet"));
}

void UserAccountContentController::OnToggleSDKVersion() {
  _displaySDKVersion = !_displaySDKVersion;
  RefreshTitle();
}

void UserAccountContentController::OnEnable() {
  // Asks for a fresh layout and runs one frame immediately, so the right indicator is chosen
  // without waiting for the first Update.
  _needsLayout = true;
  Frame();
}

void UserAccountContentController::OnDisable() {
  if (_resetPasswordEndpoint) _resetPasswordEndpoint->Abort();
  _resetPasswordEndpoint.reset();
  // The reply that would normally enable the button is ignored once the endpoint has been dropped,
  // so it has to be enabled here.
  if (getMyPasswordButton) getMyPasswordButton->SetInteractable(true);
  if (_avatarRetrievalHandle) _avatarRetrievalHandle->Abort();
  _avatarRetrievalHandle.reset();
  // Forgetting the state makes the next enable count as entering ValidUserData, which refills the
  // labels and restarts the avatar load aborted above.
  _state = State::Unknown;
}

void UserAccountContentController::Update() { Frame(); }

void UserAccountContentController::Frame() {
  if (closeButton) closeButton->gameObject()->SetActive(shouldDisplayCloseButton);

  if (container) {
    const ostrel::Rect rect = container->rect();
    // A container with no height yet gets aspect 0, which avoids the division and counts as tall.
    const float aspect = rect.height > 0.0f ? rect.width / rect.height : 0.0f;
    // The tolerance is one millionth of the larger aspect, about 0.0000015 at 1.5, with a tiny
    // floor for values near zero. Rounding noise therefore does not register as a change of shape.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(aspect), std::fabs(_containerAspect)),
                                     8.0f * std::numeric_limits<float>::min());
    if (std::fabs(aspect - _containerAspect) > tolerance) {
      // The layout depends just on which side of 1 the aspect falls. Going from 1.2 to 1.6 stores
      // the new value; going from 1.2 to 0.8 also asks for a new group.
      if ((aspect < 1.0f) != (_containerAspect < 1.0f)) _needsLayout = true;
      _containerAspect = aspect;
    }
  }

  Network::OAuthGate* gate = Gate();
  State state = State::NotAuthenticated;
  // Unlike the banner, the page does not look at network reachability, so loaded details stay on
  // display when the connection drops.
  if (gate != nullptr && gate->HasPrivateToken()) state = gate->UserDetails() ? State::ValidUserData : State::FetchingUserData;
  // Must be computed before _state is overwritten. The labels are filled on entry alone, so
  // details that change while the page stays in this state do not show until it is entered again.
  const bool entered = state == State::ValidUserData && _state != State::ValidUserData;
  _state = state;
  if (entered) FillUserLabels(*gate->UserDetails());

  Show(errorIndicator, _state == State::Error);
  Show(activityIndicator, _state == State::FetchingUserData);
  Show(content, _state == State::ValidUserData);
  Show(notAuthenticatedIndicator, _state == State::Unknown || _state == State::NotAuthenticated ||
                                      _state == State::Authenticating);
  // A layout request waits until there is user data to show. Setting step 1 also restarts a
  // rebuild that was between its two steps.
  if (_state == State::ValidUserData && _needsLayout) {
    _needsLayout = false;
    _layoutStep = 1;
  }
  StepLayout();
}

void UserAccountContentController::FillUserLabels(const Network::RestApi::User& user) {
  SetText(nameLabel, user.Name().value_or(""));
  SetText(loginNameLabel, user.LoginName().value_or(""));
  SetText(userIdentifierLabel, UserNumberText(user.UserId()));
  SetText(emailLabel, user.Email().value_or(""));
  Show(coppaIndicator, user.Coppa().value_or(false));
  // A culture set on the page overrides the SDK language for the date.
  SetText(registeredLabel, RegisteredText(user.JoinDate(), dateCulture.empty() ? SdkCultureName() : dateCulture));
  // The validated flag picks one of two buttons: password reset for a confirmed address, email
  // update otherwise. A missing flag counts as not confirmed.
  const bool validated = user.EmailValid().value_or(false);
  ShowComponent(getMyPasswordButton, validated);
  ShowComponent(updateMyEmailButton, !validated);
  // Clears away the outcome of an earlier reset request, whose label had taken the button's place.
  ShowComponent(getMyPasswordResultLabel, false);
  if (Utils::AvatarManager* avatars = Avatars()) {
    ostrel::Ref<UserAccountContentController> self(this);
    _avatarRetrievalHandle = avatars->LoadPlayerAvatar(user.UserId(), avatarImage, [self](bool) {
      if (UserAccountContentController* me = self.get()) me->_avatarRetrievalHandle.reset();
    });
  }
  // Done after the labels have their new text, because the fitting font size depends on it.
  for (const auto& homogenizer : fontSizeHomogenizers)
    if (homogenizer) homogenizer->SetNeedsFontSizeUpdate();
}

// Two frames: the container goes without a group, then gets the group of its shape.
void UserAccountContentController::StepLayout() {
  // Step 0 is idle, step 1 removes the old group and step 2 adds the new one. Without a container
  // the step is kept and nothing happens.
  if (_layoutStep == 0 || !container) return;
  ostrel::GameObject* box = container->gameObject();
  if (_layoutStep == 1) {
    box->SetActive(false);
    // Either kind may be left from an earlier layout, so both are looked for; otherwise step 2
    // would put a second group on the same object.
    if (auto* h = box->GetComponent<ostrel::canvas::HorizontalLayoutGroup>()) ostrel::Object::DestroyImmediate(h);
    if (auto* v = box->GetComponent<ostrel::canvas::VerticalLayoutGroup>()) ostrel::Object::DestroyImmediate(v);
    _layoutStep = 2;
    return;
  }
  ostrel::canvas::HorizontalOrVerticalLayoutGroup* group = nullptr;
  // A container of 1000 by 700 has aspect 1.43 and gets a row, with the avatar beside the details;
  // 700 by 1000 gives 0.7 and a column. Exactly 1 counts as wide, the same boundary Frame uses to
  // detect a change.
  if (_containerAspect >= 1.0f) {
    group = box->AddComponent<ostrel::canvas::HorizontalLayoutGroup>();
    group->SetChildAlignment(ostrel::canvas::TextAnchor::MiddleCenter);
  } else {
    group = box->AddComponent<ostrel::canvas::VerticalLayoutGroup>();
    group->SetChildAlignment(ostrel::canvas::TextAnchor::UpperCenter);
  }
  group->SetChildForceExpandWidth(true);
  group->SetChildForceExpandHeight(false);
  // The columns take their preferred sizes.
  group->SetChildControlWidth(true);
  group->SetChildControlHeight(true);
  group->SetSpacing(16.0f);
  // The container has been inactive since step 1 and returns once the group is fully configured,
  // so no half-arranged state is displayed.
  box->SetActive(true);
  _layoutStep = 0;
}

void UserAccountContentController::OnLogoutButtonClicked() {
  // The event at the end is raised even without a gate or application, and listeners run after the
  // logout call and the AWS disposal.
  if (Network::OAuthGate* gate = Gate()) gate->LogOut();
  if (CoreApplication::HasInstance()) CoreApplication::Instance()->DisposeAWS();
  UserDidLogOut.Invoke();
}

void UserAccountContentController::OnEditMyAccountButtonClicked() { ProfileJump::OpenMyKelvaneProfileInExternalBrowser(); }

void UserAccountContentController::OnUpdateMyEmailButtonClicked() { SSO::SSOManager::InstantiateUpdateEmailPopUp(nullptr); }

void UserAccountContentController::OnGetMyPasswordButtonClicked() {
  if (_resetPasswordEndpoint) return;  // one request at a time
  std::shared_ptr<Network::RestApi::UserPasswordResetPasswordEndpoint> reset;
  // Construction may throw, for instance when it refuses the gate it is given. Nothing has been
  // changed by then: the button still works and no endpoint is stored, so the user can click
  // again.
  try {
    reset = std::make_shared<Network::RestApi::UserPasswordResetPasswordEndpoint>(Gate());
  } catch (const std::exception& refused) {
    Utils::KelvLogger::Error(_kModuleName, refused.what());
    return;
  }
  if (getMyPasswordButton) getMyPasswordButton->SetInteractable(false);
  // Stored before Execute, so the callback finds its own endpoint here even if it runs during that
  // call.
  _resetPasswordEndpoint = reset;
  ostrel::Ref<UserAccountContentController> self(this);
  // Used for comparison and not dereferenced. A reply whose request was dropped by OnDisable, or
  // replaced by a newer one, no longer matches and is ignored.
  const auto* raw = reset.get();
  reset->Execute([self, raw](Network::WebErrorPtr error) {
    UserAccountContentController* me = self.get();
    if (me == nullptr || me->_resetPasswordEndpoint.get() != raw) return;
    if (me->getMyPasswordButton) me->getMyPasswordButton->SetInteractable(true);
    if (me->getMyPasswordResultLabel) {
      std::string text = SSO::LocalizedString("CommunityHub.UserAccount.EmailSent");
      if (error) {
        text = SSO::LocalizedString("Standard.Error.MessageFormat");
        // The three characters of the placeholder are replaced by the status, so "Error {0}" with
        // status 404 would read "Error 404". A text without the placeholder is shown unchanged.
        const size_t at = text.find("{0}");
        if (at != std::string::npos) text.replace(at, 3, std::to_string(error->status));
      }
      me->getMyPasswordResultLabel->SetText(text);
      me->getMyPasswordResultLabel->gameObject()->SetActive(true);
      // The result label takes the button's place after success and failure alike; FillUserLabels
      // brings the button back. If there is no label, the button stays and can be used again.
      if (me->getMyPasswordButton) me->getMyPasswordButton->gameObject()->SetActive(false);
    }
    // Comes last because it may release the endpoint that owns this callback. It also opens the
    // way for another request.
    me->_resetPasswordEndpoint.reset();
  });
}

void UserAccountContent::LoadDisplayedContent(DisplayMode mode) {
  if (_root || _controller) return;
  RegisterAccountTemplates();
  ostrel::GameObject* root = InstantiateInterfaceTemplate(
      SkinTemplate(&CommunityHubSkin::userAccountContentPrefabs, mode, kUserAccountTemplate), _kModuleName);
  auto* controller = root != nullptr ? root->GetComponent<UserAccountContentController>() : nullptr;
  if (controller == nullptr) {
    Utils::KelvLogger::Debug(_kModuleName, "User account template incomplete");
    if (root != nullptr) ostrel::Object::Destroy(root);
    DisposeDisplayedContent();
    return;
  }
  _root = ostrel::Ref<ostrel::GameObject>(root);
  _controller = ostrel::Ref<UserAccountContentController>(controller);
  // Copied once at load time; the controller then reads its own copy every frame.
  controller->shouldDisplayCloseButton = shouldDisplayCloseButton;
  controller->UserAccountDidClose.Add([this] { UserAccountDidClose.Invoke(); });
  controller->UserDidLogOut.Add([this] { UserDidLogOut.Invoke(); });
  // Without a current skin the tab icons are left as they were.
  if (const CommunityHubSkin* skin = CurrentCommunityHubSkin()) SetTabIcons(skin->userAccountContentIcons);
}

void UserAccountContent::DisposeDisplayedContent() {
  if (_root) ostrel::Object::Destroy(_root.get());
  _root = ostrel::Ref<ostrel::GameObject>();
  _controller = ostrel::Ref<UserAccountContentController>();
}

}  // namespace KelvaneNet::UserInterface

// --- Templates -----------------------------------------------------------------------------------

namespace KelvaneNet::UserInterface {

namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

// Components are red, green, blue and alpha from 0 to 1. The banner alone lets a little of the
// background through.
const ostrel::Color kBannerColor(0.09f, 0.1f, 0.13f, 0.96f);
const ostrel::Color kPageColor(0.13f, 0.14f, 0.17f, 1.0f);
const ostrel::Color kTextColor(0.95f, 0.95f, 0.95f, 1.0f);
const ostrel::Color kDimTextColor(0.72f, 0.74f, 0.8f, 1.0f);
const ostrel::Color kAccentColor(1.0f, 0.82f, 0.35f, 1.0f);
const ostrel::Color kErrorColor(0.85f, 0.2f, 0.18f, 1.0f);
const ostrel::Color kButtonColor(0.2f, 0.45f, 0.85f, 1.0f);
const ostrel::Color kQuietButtonColor(0.3f, 0.32f, 0.38f, 1.0f);

// Creates a child placed between two anchors. Offsets are measured from those anchors, so an inset
// at the right or top is negative. Anchors (0,0) to (0,1) with offsets (12,12) and (68,-12) in a
// strip 80 high give a 56 by 56 square starting at x 12.
RectTransform* Part(ostrel::GameObject& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 offsetMin = Vector2(0, 0), Vector2 offsetMax = Vector2(0, 0)) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name, parent.scene());
  go->transform()->SetParent(parent.transform(), false);
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchors(anchorMin, anchorMax);
  rect->SetPivot(Vector2(0.5f, 0.5f));
  rect->SetOffsetMin(offsetMin);
  rect->SetOffsetMax(offsetMax);
  return rect;
}

// Images ignore pointer hits by default, so that decoration lying on a button does not swallow its
// clicks.
ostrel::canvas::Image* Fill(RectTransform* rect, const ostrel::Color& color, bool raycast = false) {
  auto* image = rect->gameObject()->AddComponent<ostrel::canvas::Image>();
  image->SetColor(color);
  image->raycastTarget = raycast;
  return image;
}

ostrel::canvas::Text* Label(RectTransform* rect, int size, const ostrel::Color& color, const std::string& text = {},
                            ostrel::canvas::TextAnchor alignment = ostrel::canvas::TextAnchor::MiddleLeft) {
  auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetAlignment(alignment);
  label->raycastTarget = false;
  label->SetText(text);
  return label;
}

// The image on the button itself receives the clicks. The caption is added as a child, and becomes
// child 0 if the rect had none, which BuildUserAccount relies on.
ostrel::canvas::Button* ButtonOn(RectTransform* rect, const ostrel::Color& color, const std::string& caption, int size,
                                 ostrel::canvas::Text** captionLabel = nullptr) {
  auto* button = rect->gameObject()->AddComponent<ostrel::canvas::Button>();
  button->targetGraphic = Fill(rect, color, true);
  ostrel::canvas::Text* label = Label(Part(*rect->gameObject(), "Label", Vector2(0, 0), Vector2(1, 1), Vector2(8, 0),
                                           Vector2(-8, 0)),
                                      size, kTextColor, caption, ostrel::canvas::TextAnchor::MiddleCenter);
  if (captionLabel != nullptr) *captionLabel = label;
  return button;
}

// An avatar image showing the neutral person until the picture arrives.
ostrel::canvas::Image* AvatarOn(RectTransform* rect) {
  // The backing is a separate image from the returned picture, so replacing the sprite leaves this
  // colour behind it.
  Fill(rect, kQuietButtonColor);
  RectTransform* picture = Part(*rect->gameObject(), "Picture", Vector2(0, 0), Vector2(1, 1));
  ostrel::canvas::Image* image = Fill(picture, ostrel::Color::white);
  image->SetSprite(ostrel::Resources::Load<ostrel::Sprite>("Textures_Runtime/CommunityHub/AccountOff"));
  return image;
}

template <typename C>
void Bind(ostrel::canvas::Button* button, C* component, void (C::*handler)()) {
  // Holding a Ref instead of a bare pointer turns a click into a no-op once the component is gone.
  ostrel::Ref<C> self(component);
  button->onClick.Add([self, handler] {
    if (C* c = self.get()) (c->*handler)();
  });
}

// The banner: a 460 x 80 strip at the top right; the indicator square on its
// left stays in view when it slides to the partial position.
void BuildLoginBanner(ostrel::GameObject& root) {
  constexpr float kWidth = 460.0f, kHeight = 80.0f, kSquare = 80.0f;
  RectTransform* rect = RectTransform::Of(&root);
  rect->SetSizeDelta(Vector2(kWidth, kHeight));
  rect->SetPivot(Vector2(1, 1));
  // Kept inactive until every reference is assigned. Otherwise adding the controller could run
  // OnEnable at once, and UpdateTarget would find no markers to read.
  root.SetActive(false);
  auto* banner = root.AddComponent<LoginBannerContentController>();
  // Markers are empty parts of the root's size, shifted sideways; the controller uses nothing but
  // their anchored position.
  auto ref = [&](const char* name, float x) {
    RectTransform* r = Part(root, name, Vector2(0, 0), Vector2(1, 1));
    r->SetAnchoredPosition(Vector2(x, 0));
    return ostrel::Ref<RectTransform>(r);
  };
  banner->expandedTransformRef = ref("Expanded", 0.0f);
  // 460 minus 80 moves the strip 380 to the right and leaves its first 80 units visible. The
  // hidden marker at 468 pushes it out entirely with 8 units to spare.
  banner->collapsedTransformRef = ref("Collapsed", kWidth - kSquare);
  banner->hiddenTransformRef = ref("Hidden", kWidth + 8.0f);

  // The strip is the part that moves, and the visible pieces are its children; the markers hang
  // from the root so that they stay put.
  RectTransform* strip = Part(root, "Strip", Vector2(0, 0), Vector2(1, 1));
  banner->contentTransform = ostrel::Ref<RectTransform>(strip);
  Bind(ButtonOn(strip, kBannerColor, "", 20), banner, &LoginBannerContentController::OnBannerClicked);
  ostrel::GameObject& s = *strip->gameObject();

  RectTransform* error = Part(s, "NetworkError", Vector2(0, 0), Vector2(1, 1));
  Fill(Part(*error->gameObject(), "Mark", Vector2(0, 0), Vector2(0, 1), Vector2(12, 12), Vector2(kSquare - 12, -12)),
       kErrorColor);
  Label(Part(*error->gameObject(), "Bang", Vector2(0, 0), Vector2(0, 1), Vector2(12, 12), Vector2(kSquare - 12, -12)),
        40, kTextColor, "<b>!</b>", ostrel::canvas::TextAnchor::MiddleCenter);
  Label(Part(*error->gameObject(), "Text", Vector2(0, 0), Vector2(1, 1), Vector2(kSquare + 8, 0), Vector2(-16, 0)), 26,
        kTextColor, SSO::LocalizedString("CommunityHub.LoginBanner.Offline"));
  banner->networkErrorIndicator = ostrel::Ref<ostrel::GameObject>(error->gameObject());

  // The three avatar groups share one spot, 56 by 56 at the strip's left end, and Tick shows at
  // most one of them.
  auto square = [&](const char* name) {
    return Part(s, name, Vector2(0, 0), Vector2(0, 1), Vector2(12, 12), Vector2(kSquare - 12, -12));
  };
  RectTransform* out = square("NotAuthenticated");
  Fill(out, kQuietButtonColor);
  Label(Part(*out->gameObject(), "Mark", Vector2(0, 0), Vector2(1, 1)), 36, kTextColor, "<b>?</b>",
        ostrel::canvas::TextAnchor::MiddleCenter);
  banner->notAuthenticatedAvatarGroup = ostrel::Ref<ostrel::GameObject>(out->gameObject());
  RectTransform* busy = square("Authenticating");
  Fill(busy, kQuietButtonColor);
  Label(Part(*busy->gameObject(), "Mark", Vector2(0, 0), Vector2(1, 1)), 36, kAccentColor, "<b>...</b>",
        ostrel::canvas::TextAnchor::MiddleCenter);
  banner->authenticatingAvatarGroup = ostrel::Ref<ostrel::GameObject>(busy->gameObject());
  RectTransform* in = square("Authenticated");
  banner->avatarImage = ostrel::Ref<ostrel::canvas::Image>(AvatarOn(in));
  banner->authenticatedAvatarGroup = ostrel::Ref<ostrel::GameObject>(in->gameObject());

  // Starts at x 84, just past the indicator square. In the partial position that is 380 + 84 =
  // 464, outside the 460-wide banner, so clicks on the visible part reach the strip and open it.
  RectTransform* login = Part(s, "LoginButton", Vector2(0, 0), Vector2(1, 1), Vector2(kSquare + 4, 14), Vector2(-14, -14));
  auto* loginButton = ButtonOn(login, kButtonColor, SSO::LocalizedString("CommunityHub.LoginBanner.Login"), 26);
  Bind(loginButton, banner, &LoginBannerContentController::OnLoginButtonClicked);
  banner->loginButton = ostrel::Ref<ostrel::canvas::Button>(loginButton);
  RectTransform* account = Part(s, "AccountButton", Vector2(0, 0), Vector2(1, 1), Vector2(kSquare + 4, 14), Vector2(-14, -14));
  // ButtonOn hands back the caption so that Tick can write the login name into it.
  ostrel::canvas::Text* name = nullptr;
  auto* accountButton = ButtonOn(account, kQuietButtonColor, "", 26, &name);
  Bind(accountButton, banner, &LoginBannerContentController::OnAccountButtonClicked);
  banner->accountButton = ostrel::Ref<ostrel::canvas::Button>(accountButton);
  banner->accountButtonText = ostrel::Ref<ostrel::canvas::Text>(name);
  root.SetActive(true);
}

ostrel::canvas::Text* Row(ostrel::GameObject& column, const char* name, int size, const ostrel::Color& color) {
  RectTransform* rect = Part(column, name, Vector2(0, 1), Vector2(1, 1));
  auto* layout = rect->gameObject()->AddComponent<ostrel::canvas::LayoutElement>();
  // The enclosing vertical group takes its row height from here: font size 22 gives 36, size 34
  // gives 48.
  layout->SetPreferredHeight(static_cast<float>(size) + 14.0f);
  return Label(rect, size, color);
}

ostrel::canvas::Button* RowButton(ostrel::GameObject& column, const char* name, const std::string& caption,
                                  const ostrel::Color& color) {
  RectTransform* rect = Part(column, name, Vector2(0, 1), Vector2(1, 1));
  auto* layout = rect->gameObject()->AddComponent<ostrel::canvas::LayoutElement>();
  layout->SetPreferredHeight(56.0f);
  return ButtonOn(rect, color, caption, 24);
}

// The account page: a title bar, then the avatar beside (or above) the details.
void BuildUserAccount(ostrel::GameObject& root) {
  RectTransform* rect = RectTransform::Of(&root);
  rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  rect->SetOffsetMin(Vector2(0, 0));
  rect->SetOffsetMax(Vector2(0, 0));
  // Accepts pointer hits so that clicks on empty page areas do not fall through to what lies
  // behind.
  Fill(rect, kPageColor, true);
  // Inactive while being built, because OnEnable runs Frame, which needs the references assigned
  // below.
  root.SetActive(false);
  auto* page = root.AddComponent<UserAccountContentController>();
  constexpr float kTitle = 72.0f;
  RectTransform* titleBar = Part(root, "Title", Vector2(0, 1), Vector2(1, 1), Vector2(0, -kTitle), Vector2(0, 0));
  auto* titleButton = ButtonOn(titleBar, ostrel::Color(0.19f, 0.2f, 0.24f, 1.0f), "", 30);
  Bind(titleButton, page, &UserAccountContentController::OnToggleSDKVersion);
  // Child 0 is the caption made by ButtonOn. The close button is added to the same bar afterwards
  // and therefore does not displace it.
  page->title = ostrel::Ref<ostrel::canvas::Text>(
      titleButton->gameObject()->transform()->GetChild(0)->gameObject()->GetComponent<ostrel::canvas::RichTextLabel>());
  // Measures 64 by 56 inside the 72-high bar. As a later child it lies over the title button, so
  // closing does not also toggle the version.
  RectTransform* close = Part(*titleBar->gameObject(), "Close", Vector2(1, 0), Vector2(1, 1), Vector2(-kTitle, 8),
                              Vector2(-8, -8));
  auto* closeButton = ButtonOn(close, kQuietButtonColor, "X", 28);
  Bind(closeButton, page, &UserAccountContentController::OnCloseButtonClicked);
  page->closeButton = ostrel::Ref<ostrel::canvas::Button>(closeButton);

  // Builds a centred message filling the area below the title. Each starts hidden, and Frame turns
  // on the one that fits the state.
  auto state = [&](const char* name, const std::string& text, const ostrel::Color& color) {
    RectTransform* r = Part(root, name, Vector2(0, 0), Vector2(1, 1), Vector2(24, 24), Vector2(-24, -kTitle - 24));
    Label(r, 28, color, text, ostrel::canvas::TextAnchor::MiddleCenter);
    r->gameObject()->SetActive(false);
    return ostrel::Ref<ostrel::GameObject>(r->gameObject());
  };
  page->activityIndicator = state("Activity", "<b>...</b>", kAccentColor);
  page->errorIndicator = state("Error", SSO::LocalizedString("CommunityHub.UserAccount.Error"), kErrorColor);
  page->notAuthenticatedIndicator = state("NotAuthenticated", SSO::LocalizedString("CommunityHub.UserAccount.NotSignedIn"),
                                          kDimTextColor);

  RectTransform* content = Part(root, "Content", Vector2(0, 0), Vector2(1, 1), Vector2(0, 0), Vector2(0, -kTitle));
  content->gameObject()->SetActive(false);
  page->content = ostrel::Ref<ostrel::GameObject>(content->gameObject());
  // Gets no layout group here: StepLayout adds a row or column once user data is present and the
  // container's shape is known.
  RectTransform* box = Part(*content->gameObject(), "Container", Vector2(0, 0), Vector2(1, 1), Vector2(24, 24),
                            Vector2(-24, -24));
  page->container = ostrel::Ref<RectTransform>(box);

  RectTransform* avatarColumn = Part(*box->gameObject(), "AvatarColumn", Vector2(0, 1), Vector2(0, 1));
  auto* avatarLayout = avatarColumn->gameObject()->AddComponent<ostrel::canvas::LayoutElement>();
  // The group added later sizes the columns from these preferred values. The 160-high avatar hangs
  // 10 below the top of its 180-high column, leaving 10 underneath.
  avatarLayout->SetPreferredWidth(180.0f);
  avatarLayout->SetPreferredHeight(180.0f);
  RectTransform* avatar = Part(*avatarColumn->gameObject(), "Avatar", Vector2(0.5f, 1), Vector2(0.5f, 1));
  avatar->SetPivot(Vector2(0.5f, 1));
  avatar->SetSizeDelta(Vector2(160, 160));
  avatar->SetAnchoredPosition(Vector2(0, -10));
  page->avatarImage = ostrel::Ref<ostrel::canvas::Image>(AvatarOn(avatar));

  RectTransform* details = Part(*box->gameObject(), "Details", Vector2(0, 1), Vector2(0, 1));
  auto* detailsLayout = details->gameObject()->AddComponent<ostrel::canvas::LayoutElement>();
  detailsLayout->SetPreferredWidth(520.0f);
  // Leaves room for the tallest usual case: seven text rows make 262, three buttons 168 and nine
  // gaps of 6 make 54, together 484.
  detailsLayout->SetPreferredHeight(620.0f);
  auto* column = details->gameObject()->AddComponent<ostrel::canvas::VerticalLayoutGroup>();
  column->SetChildAlignment(ostrel::canvas::TextAnchor::UpperLeft);
  column->SetSpacing(6.0f);
  column->SetChildControlWidth(true);
  column->SetChildControlHeight(true);
  column->SetChildForceExpandWidth(true);
  column->SetChildForceExpandHeight(false);
  ostrel::GameObject& d = *details->gameObject();
  // Rows appear in the order they are created, so moving one of these lines moves it on the page.
  page->nameLabel = ostrel::Ref<ostrel::canvas::Text>(Row(d, "Name", 34, kTextColor));
  page->loginNameLabel = ostrel::Ref<ostrel::canvas::Text>(Row(d, "LoginName", 26, kAccentColor));
  page->userIdentifierLabel = ostrel::Ref<ostrel::canvas::Text>(Row(d, "UserNumber", 22, kDimTextColor));
  page->emailLabel = ostrel::Ref<ostrel::canvas::Text>(Row(d, "Email", 22, kDimTextColor));
  Row(d, "RegisteredCaption", 18, kDimTextColor)->SetText(SSO::LocalizedString("CommunityHub.UserAccount.Registered"));
  page->registeredLabel = ostrel::Ref<ostrel::canvas::Text>(Row(d, "Registered", 22, kTextColor));
  ostrel::canvas::Text* coppa = Row(d, "Coppa", 20, kAccentColor);
  coppa->SetText(SSO::LocalizedString("CommunityHub.UserAccount.Coppa"));
  page->coppaIndicator = ostrel::Ref<ostrel::GameObject>(coppa->gameObject());
  auto button = [&](const char* name, const char* key, const ostrel::Color& color,
                    void (UserAccountContentController::*handler)()) {
    ostrel::canvas::Button* b = RowButton(d, name, SSO::LocalizedString(key), color);
    Bind(b, page, handler);
    return ostrel::Ref<ostrel::canvas::Button>(b);
  };
  page->getMyPasswordButton = button("ResetPassword", "CommunityHub.UserAccount.ResetPassword", kQuietButtonColor,
                                     &UserAccountContentController::OnGetMyPasswordButtonClicked);
  // Created right after the reset button so that the message appears where the button was.
  ostrel::canvas::Text* result = Row(d, "ResetPasswordResult", 20, kAccentColor);
  result->gameObject()->SetActive(false);
  page->getMyPasswordResultLabel = ostrel::Ref<ostrel::canvas::Text>(result);
  page->updateMyEmailButton = button("UpdateEmail", "CommunityHub.UserAccount.UpdateEmail", kQuietButtonColor,
                                     &UserAccountContentController::OnUpdateMyEmailButtonClicked);
  page->editMyProfileButton = button("EditProfile", "CommunityHub.UserAccount.EditProfile", kQuietButtonColor,
                                     &UserAccountContentController::OnEditMyAccountButtonClicked);
  page->logoutButton = button("Logout", "CommunityHub.UserAccount.Logout", kErrorColor,
                              &UserAccountContentController::OnLogoutButtonClicked);
  // Activating the finished page lets OnEnable run with every reference in place.
  root.SetActive(true);
}

}  // namespace

void RegisterAccountTemplates() {
  // Both LoadDisplayedContent methods call this before instantiating; the flag keeps registration
  // to a single run, also when threads race for it.
  static std::once_flag once;
  std::call_once(once, [] {
    ostrel::ObjectTemplate::Register(std::string(kLoginBannerTemplate), BuildLoginBanner);
    ostrel::ObjectTemplate::Register(std::string(kUserAccountTemplate), BuildUserAccount);
  });
}

}  // namespace KelvaneNet::UserInterface
