#pragma once
// The community hub: the SDK's overlay of pages ("contents") over the game's
// screens, and the one place that keeps the account's online state (device
// reachability, the public and private tokens, the signed-in user), polled
// every frame with change events. It owns the online-status gates through
// which callers run an action once a requirement is met, and the list of
// rectangles its layout keeps inside the game's safe area.
//
// The launcher, a companion of the root application object, makes and
// destroys the hub on demand. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/vector.h"
#include "sdk/core/sdk_services.h"
#include "sdk/ui/community_hub_skin.h"
#include "sdk/ui/interface_preferences.h"
#include "sdk/ui/online_status.h"

namespace KelvaneNet::Network::RestApi {
class User;
}

namespace KelvaneNet::UserInterface {

class CommunityHubLayout;

// A page the hub shows: a header (a strip at the top right) or a tab.
class CommunityHubContent : public Foundation::CommunityHubContent {
 public:
  enum class Layout { Header = 0, Tab = 1 };
  enum class ActivityType { Active = 0, Inactive = 1 };

  // The rectangle of the page's displayed content, or none.
  ostrel::canvas::RectTransform* DisplayedContent() const;

  virtual Layout DisplayedLayout() const = 0;
  // What the page does while another tab is selected.
  virtual ActivityType BackgroundActivity() const { return ActivityType::Inactive; }
  // The page was added to, or removed from, the hub.
  virtual void Start() {}
  virtual void Stop() {}
  // Builds (or reuses) the displayed content for the display mode and sets the root.
  virtual void LoadDisplayedContent(DisplayMode) {}
  virtual void DisposeDisplayedContent() {}
  // The page's text form in log lines: its type name.
  virtual std::string ToString() const;
  // The two sprites of the page's tab.
  const UserInterface::TabIcons& TabIcons() const { return _tabIcons; }
  void SetTabIcons(const UserInterface::TabIcons& icons) { _tabIcons = icons; }

 protected:
  ostrel::Ref<ostrel::GameObject> _root;
  UserInterface::TabIcons _tabIcons;
};

template <typename T>
concept OnlineStatusGate = std::derived_from<T, RequiredOnlineStatus> && std::default_initializable<T>;

class CommunityHub : public ostrel::Behaviour, public Foundation::ICommunityHub {
 public:
  static constexpr std::string_view _kModuleName = "CommunityHub";
  static constexpr std::string_view kLayoutTemplate = "KelvConnect/VarnCommunityHubLayout";
  using Action = RequiredOnlineStatus::Action;
  using UserRecord = std::shared_ptr<const Network::RestApi::User>;

  // --- Contents -------------------------------------------------------------------------
  // A content that is not one of this interface's pages is refused (Error).
  void AddContent(const std::shared_ptr<Foundation::CommunityHubContent>& content) override;
  void RemoveContent(const std::shared_ptr<Foundation::CommunityHubContent>& content) override;
  void SelectTabContent(const std::shared_ptr<Foundation::CommunityHubContent>& content) override;
  void RemoveAllContent();
  std::vector<std::shared_ptr<CommunityHubContent>> CommunityHubContents() const { return _communityHubContents; }
  // Replaces the list without starting or stopping anything.
  void SetCommunityHubContents(std::vector<std::shared_ptr<CommunityHubContent>> contents);

  // --- Auto-layout rectangles and the safe area ----------------------------------------
  void AddTransformToAutoLayout(ostrel::canvas::RectTransform* rect);
  void RemoveTransformToAutoLayout(ostrel::canvas::RectTransform* rect);
  const std::vector<ostrel::Ref<ostrel::canvas::RectTransform>>& TransformsToAutoLayout() const {
    return _transformsToAutoLayout;
  }
  ostrel::Vector2 LayoutSafeAreaAnchorMin() const;
  ostrel::Vector2 LayoutSafeAreaAnchorMax() const;
  void CallLayoutDidChangeEvent();
  // The layout of the layout template, when it loaded.
  CommunityHubLayout* Layout() const { return _layout.get(); }
  // Set by every change the next layout pass must see.
  bool NeedsLayoutUpdate() const;
  void SetHandleSafeArea(bool handle);

  // --- Online state of the last poll ----------------------------------------------------
  bool IsNetworkReachable() const override { return _isNetworkReachable; }
  bool HasPublicScopeToken() const { return _hasPublicScopeToken; }
  bool HasPrivateScopeToken() const { return _hasPrivateScopeToken; }
  const UserRecord& UserDetails() const { return _userDetails; }
  void Poll();

  ostrel::Event<bool> networkReachabilityDidChange;
  ostrel::Event<bool> publicScopeTokenDidChange;
  ostrel::Event<bool> privateScopeTokenDidChange;
  ostrel::Event<const UserRecord&> UserDetailsDidChange;
  ostrel::Event<ostrel::Vector2, ostrel::Vector2> layoutDidChange;

  // --- Gates ----------------------------------------------------------------------------
  // Registers one instance of the gate class; a second registration logs an
  // Error and keeps the first. False when it was not added.
  template <OnlineStatusGate T>
  bool RegisterRequiredOnlineStatus() {
    return RegisterGate(typeid(T), std::make_unique<T>(), T().Name());
  }
  // Runs exactly one of the actions once the requirement of gate T is known.
  // An unregistered class logs an Error and runs the failure action.
  template <OnlineStatusGate T>
  void RequireOnlineStatus(Action onSuccess, Action onFailure, bool silentFailure = false) {
    RequireGate(typeid(T), T().Name(), std::move(onSuccess), std::move(onFailure), silentFailure);
  }
  template <OnlineStatusGate T>
  T* RequiredOnlineStatusForType() const {
    return static_cast<T*>(FindGate(typeid(T)));
  }
  std::vector<std::type_index> RequiredOnlineStatuses() const;
  size_t RequiredOnlineStatusesCount() const { return _requiredOnlineStatuses.size(); }

  // --- Life -----------------------------------------------------------------------------
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  std::shared_ptr<CommunityHubContent> AsPage(const std::shared_ptr<Foundation::CommunityHubContent>& content,
                                              std::string_view operation) const;
  bool RegisterGate(std::type_index type, std::unique_ptr<RequiredOnlineStatus> gate, std::string_view name);
  void RequireGate(std::type_index type, std::string_view name, Action onSuccess, Action onFailure, bool silent);
  RequiredOnlineStatus* FindGate(std::type_index type) const;
  void AttachInterface();
  void DetachInterface();
  void SetNeedsUpdateLayout();

  std::vector<std::shared_ptr<CommunityHubContent>> _communityHubContents;
  std::vector<ostrel::Ref<ostrel::canvas::RectTransform>> _transformsToAutoLayout;
  std::map<std::type_index, std::unique_ptr<RequiredOnlineStatus>> _requiredOnlineStatuses;
  std::vector<std::type_index> _registrationOrder;
  ostrel::Ref<ostrel::GameObject> _layoutRoot;
  ostrel::Ref<CommunityHubLayout> _layout;
  bool _needsLayoutUpdate = false;
  bool _isNetworkReachable = false;
  bool _hasPublicScopeToken = false;
  bool _hasPrivateScopeToken = false;
  UserRecord _userDetails;
};

// Makes and destroys the hub on its own scene object.
class CommunityHubLauncher : public ostrel::Behaviour, public Foundation::ICommunityHubLauncher {
 public:
  static constexpr std::string_view _kModuleName = "CommunityHubLauncher";

  // Set by the application; the default skin is loaded at launch when none is.
  std::shared_ptr<CommunityHubSkin> communityHubSkin;
  bool autoLaunch = false;
  bool handleSafeArea = true;

  // The application's launcher, else the one launched last; none without either.
  static CommunityHubLauncher* Current();

  bool IsCommunityHubLaunched() const override { return _communityHub.get() != nullptr; }
  void LaunchCommunityHub() override;
  void StopCommunityHub();
  Foundation::ICommunityHub* CommunityHub() override { return _communityHub.get(); }
  UserInterface::CommunityHub* Hub() const { return _communityHub.get(); }

  ostrel::Event<> communityHubDidStart;
  ostrel::Event<> communityHubDidStop;

  // First activation: launches when autoLaunch is set.
  void Awake() override;
  void OnDestroy() override;

 private:
  ostrel::Ref<UserInterface::CommunityHub> _communityHub;
};

// The skin of the current launcher; none without a launcher or skin.
const CommunityHubSkin* CurrentCommunityHubSkin();
// The current skin's template of `prefabs` for the mode, else `fallback`.
std::string SkinTemplate(PerDisplayModeGameObject CommunityHubSkin::*prefabs, DisplayMode mode,
                         std::string_view fallback);

}  // namespace KelvaneNet::UserInterface
