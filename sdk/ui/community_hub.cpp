/*
 * Keeps the pages shown over the game, caches the online state, holds the online-status gates, and
 * launches or stops the hub itself. Page changes edit the list and raise a layout flag; the
 * attached layout does the placing in its own update and reports back through
 * CallLayoutDidChangeEvent. Poll runs on enable and again in each update, comparing fresh values
 * with the cached ones and raising an event per difference. The launcher settles the skin first,
 * then adds the hub as a component of its own game object.
 */
#include "sdk/ui/community_hub.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "online/oauth_gate.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/resources.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/web_checker.h"
#include "sdk/ui/community_hub_layout.h"
#include "sdk/ui/templates.h"

namespace KelvaneNet::UserInterface {

namespace {

// The ABI call returns a malloc'd buffer that the caller must release with free. The name is
// copied into a string before that, and free accepts the null left by a failed call, in which case
// the mangled name is returned.
std::string TypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  return name;
}

Network::OAuthGate* ApplicationGate() {
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Network::OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate());
}

}  // namespace

// --- Contents ----------------------------------------------------------------------------

ostrel::canvas::RectTransform* CommunityHubContent::DisplayedContent() const {
  return _root ? _root->GetComponent<ostrel::canvas::RectTransform>() : nullptr;
}

std::string CommunityHubContent::ToString() const { return TypeName(typeid(*this)); }

// Narrows the interface type to this module's page class. The operation name goes into the
// message, so the log tells which call was refused.
std::shared_ptr<CommunityHubContent> CommunityHub::AsPage(
    const std::shared_ptr<Foundation::CommunityHubContent>& content, std::string_view operation) const {
  if (!content) {
    Utils::KelvLogger::Error(_kModuleName, std::string(operation) + ": no content");
    return nullptr;
  }
  auto page = std::dynamic_pointer_cast<CommunityHubContent>(content);
  if (!page)
    Utils::KelvLogger::Error(_kModuleName, std::string(operation) + ": not a hub page: " + TypeName(typeid(*content)));
  return page;
}

void CommunityHub::AddContent(const std::shared_ptr<Foundation::CommunityHubContent>& content) {
  auto page = AsPage(content, "AddContent");
  if (!page) return;
  if (std::find(_communityHubContents.begin(), _communityHubContents.end(), page) != _communityHubContents.end()) {
    Utils::KelvLogger::Warning(_kModuleName,
                               Utils::KelvLogger::LazyString([page] { return "Content already displayed: " + page->ToString(); }));
    return;
  }
  // Listed before Start runs, so a page that adds itself again from Start is found in the list and
  // is not started twice.
  _communityHubContents.push_back(page);
  page->Start();
  SetNeedsUpdateLayout();
}

void CommunityHub::RemoveContent(const std::shared_ptr<Foundation::CommunityHubContent>& content) {
  auto page = AsPage(content, "RemoveContent");
  if (!page) return;
  auto it = std::find(_communityHubContents.begin(), _communityHubContents.end(), page);
  if (it == _communityHubContents.end()) {
    Utils::KelvLogger::Warning(
        _kModuleName, Utils::KelvLogger::LazyString([page] { return "Can't remove displayed content: " + page->ToString(); }));
    return;
  }
  // The local shared pointer keeps the page alive through Stop, even if Stop itself takes it off
  // the list.
  page->Stop();
  // Stop may have changed the list; find the page again.
  it = std::find(_communityHubContents.begin(), _communityHubContents.end(), page);
  if (it != _communityHubContents.end()) _communityHubContents.erase(it);
  SetNeedsUpdateLayout();
}

void CommunityHub::SelectTabContent(const std::shared_ptr<Foundation::CommunityHubContent>& content) {
  auto page = AsPage(content, "SelectTabContent");
  if (page && _layout) _layout->SelectTabContent(page);
}

void CommunityHub::RemoveAllContent() {
  // Loops over a copy, because a Stop that adds or removes pages would invalidate iterators into
  // the member list.
  const auto contents = _communityHubContents;
  for (const auto& page : contents) page->Stop();
  _communityHubContents.clear();
  SetNeedsUpdateLayout();
}

// Entries must not be null, since layout passes call methods on them without a test.
void CommunityHub::SetCommunityHubContents(std::vector<std::shared_ptr<CommunityHubContent>> contents) {
  _communityHubContents = std::move(contents);
  SetNeedsUpdateLayout();
}

// --- Auto-layout and safe area -------------------------------------------------------------

void CommunityHub::AddTransformToAutoLayout(ostrel::canvas::RectTransform* rect) {
  if (rect == nullptr) return;
  auto same = [rect](const ostrel::Ref<ostrel::canvas::RectTransform>& r) { return r.get() == rect; };
  if (std::none_of(_transformsToAutoLayout.begin(), _transformsToAutoLayout.end(), same))
    _transformsToAutoLayout.emplace_back(rect);
  // Before the interface is attached there is no layout to tell, and OnEnable raises the flag
  // itself after attaching.
  if (_layoutRoot) SetNeedsUpdateLayout();
}

void CommunityHub::RemoveTransformToAutoLayout(ostrel::canvas::RectTransform* rect) {
  auto same = [rect](const ostrel::Ref<ostrel::canvas::RectTransform>& r) { return r.get() == rect; };
  _transformsToAutoLayout.erase(std::remove_if(_transformsToAutoLayout.begin(), _transformsToAutoLayout.end(), same),
                                _transformsToAutoLayout.end());
  if (_layoutRoot) SetNeedsUpdateLayout();
}

ostrel::Vector2 CommunityHub::LayoutSafeAreaAnchorMin() const {
  return _layout ? _layout->SafeAreaAnchorMin() : ostrel::Vector2(0.0f, 0.0f);
}
ostrel::Vector2 CommunityHub::LayoutSafeAreaAnchorMax() const {
  return _layout ? _layout->SafeAreaAnchorMax() : ostrel::Vector2(1.0f, 1.0f);
}

void CommunityHub::SetNeedsUpdateLayout() {
  _needsLayoutUpdate = true;
  if (_layout) _layout->SetNeedsUpdateLayout();
}

// Asks the layout when there is one, since the passes run there; the hub's own flag answers
// otherwise.
bool CommunityHub::NeedsLayoutUpdate() const { return _layout ? _layout->NeedsUpdateLayout() : _needsLayoutUpdate; }

void CommunityHub::SetHandleSafeArea(bool handle) {
  if (_layout) _layout->SetHandleSafeArea(handle);
}

void CommunityHub::CallLayoutDidChangeEvent() {
  if (!layoutDidChange.empty()) layoutDidChange.Invoke(LayoutSafeAreaAnchorMin(), LayoutSafeAreaAnchorMax());
}

// --- Online state --------------------------------------------------------------------------

void CommunityHub::Poll() {
  const bool reachable = Utils::WebChecker::IsNetworkReachable();
  if (reachable != _isNetworkReachable) {
    // Each cached value is stored before its event is raised, so a listener that reads the getter
    // sees the new value. The caches start false and empty: a first poll that finds the network
    // reachable raises an event, one that finds it unreachable raises none.
    _isNetworkReachable = reachable;
    networkReachabilityDidChange.Invoke(reachable);
  }
  // No gate (no online services): no tokens and no user.
  Network::OAuthGate* gate = ApplicationGate();
  const bool hasPublic = gate != nullptr && gate->HasPublicToken();
  if (hasPublic != _hasPublicScopeToken) {
    _hasPublicScopeToken = hasPublic;
    publicScopeTokenDidChange.Invoke(hasPublic);
  }
  const bool hasPrivate = gate != nullptr && gate->HasPrivateToken();
  if (hasPrivate != _hasPrivateScopeToken) {
    _hasPrivateScopeToken = hasPrivate;
    privateScopeTokenDidChange.Invoke(hasPrivate);
  }
  // The same record object, not an equal one: a replaced record is news.
  UserRecord user = gate != nullptr ? gate->UserDetails() : UserRecord();
  if (user != _userDetails) {
    _userDetails = std::move(user);
    UserDetailsDidChange.Invoke(_userDetails);
  }
}

// --- Gates -----------------------------------------------------------------------------------

bool CommunityHub::RegisterGate(std::type_index type, std::unique_ptr<RequiredOnlineStatus> gate,
                                std::string_view name) {
  Utils::KelvLogger::Debug(_kModuleName, "Register Online Status: " + std::string(name));
  if (_requiredOnlineStatuses.count(type) != 0) {
    Utils::KelvLogger::Error(_kModuleName, "Online Status already registered: " + std::string(name));
    return false;
  }
  // The gate gets its hub before FindGate can return it. A refused duplicate does not get this far
  // and is destroyed with its unique pointer on return.
  gate->SetHub(this);
  _requiredOnlineStatuses.emplace(type, std::move(gate));
  // The map sorts by type index, so this list is what keeps the order of registration. Both must
  // be changed together.
  _registrationOrder.push_back(type);
  return true;
}

// The key is the typeid of the class that was instantiated, which is what makes the static cast in
// RequiredOnlineStatusForType valid.
RequiredOnlineStatus* CommunityHub::FindGate(std::type_index type) const {
  auto it = _requiredOnlineStatuses.find(type);
  return it == _requiredOnlineStatuses.end() ? nullptr : it->second.get();
}

void CommunityHub::RequireGate(std::type_index type, std::string_view name, Action onSuccess, Action onFailure,
                               bool silent) {
  Utils::KelvLogger::Debug(_kModuleName, "Require Online Status: " + std::string(name));
  RequiredOnlineStatus* gate = FindGate(type);
  if (gate == nullptr) {
    // Callers never see an exception: the failure path answers.
    Utils::KelvLogger::Error(_kModuleName, "Online Status not registered: " + std::string(name));
    if (onFailure) onFailure();
    return;
  }
  // One gate object serves all callers of its type, so the flag is written on each call before the
  // check starts; otherwise the last caller's choice would carry over.
  gate->SilentFailure = silent;
  gate->MeetRequirements(std::move(onSuccess), std::move(onFailure));
}

std::vector<std::type_index> CommunityHub::RequiredOnlineStatuses() const { return _registrationOrder; }

// --- Life ------------------------------------------------------------------------------------

void CommunityHub::Awake() {
  // The order of these calls is the order RequiredOnlineStatuses returns. A class registered here
  // can't be replaced later, as a second registration keeps the first.
  RegisterRequiredOnlineStatus<NoOnlineConnectionStatus>();
  RegisterRequiredOnlineStatus<InternetConnectionStatus>();
  RegisterRequiredOnlineStatus<InternetConnectionWithPublicScopeTokenStatus>();
  RegisterRequiredOnlineStatus<InternetConnectionWithPrivateScopeTokenOptionalStatus>();
  RegisterRequiredOnlineStatus<InternetConnectionWithPrivateScopeTokenRequiredStatus>();
}

void CommunityHub::OnEnable() {
  // The layout must be attached first: the flag is forwarded to it, and listeners of the poll's
  // events may ask for layout values.
  AttachInterface();
  SetNeedsUpdateLayout();
  // The cached flags are current before the first frame.
  Poll();
}

void CommunityHub::OnDisable() { DetachInterface(); }
void CommunityHub::OnDestroy() { DetachInterface(); }
void CommunityHub::Update() { Poll(); }

void CommunityHub::AttachInterface() {
  // A second interface built while one is attached would leave the first without an owner.
  if (_layoutRoot) return;
  RegisterCommunityHubLayoutTemplate();
  ostrel::GameObject* root = InstantiateInterfaceTemplate(kLayoutTemplate, _kModuleName);
  if (root == nullptr) return;
  root->transform()->SetParent(gameObject()->transform(), false);
  _layoutRoot = ostrel::Ref<ostrel::GameObject>(root);
  _layout = ostrel::Ref<CommunityHubLayout>(root->GetComponent<CommunityHubLayout>());
  if (_layout) _layout->SetHub(this);
}

void CommunityHub::DetachInterface() {
  // Cleared before destruction, so a pass the layout still runs when it is disabled finds no hub,
  // and with it no pages to place and no event to raise.
  if (_layout) _layout->SetHub(nullptr);
  _layout = ostrel::Ref<CommunityHubLayout>();
  if (_layoutRoot) ostrel::Object::Destroy(_layoutRoot.get());
  _layoutRoot = ostrel::Ref<ostrel::GameObject>();
}

// --- Launcher ----------------------------------------------------------------------------------

namespace {
ostrel::Ref<CommunityHubLauncher>& LastLaunched() {
  static ostrel::Ref<CommunityHubLauncher> last;
  return last;
}
}  // namespace

CommunityHubLauncher* CommunityHubLauncher::Current() {
  if (Foundation::CoreApplication::HasInstance())
    if (auto* own = dynamic_cast<CommunityHubLauncher*>(Foundation::CoreApplication::Instance()->CommunityHubLauncher()))
      return own;
  return LastLaunched().get();
}

const CommunityHubSkin* CurrentCommunityHubSkin() {
  CommunityHubLauncher* launcher = CommunityHubLauncher::Current();
  return launcher != nullptr ? launcher->communityHubSkin.get() : nullptr;
}

// The member pointer chooses the prefab set and the mode chooses the path in it. With
// &CommunityHubSkin::tabBarPrefabs and Small, the skin's Small tab bar path is returned if it is
// filled in, else the fallback; an empty path counts as not provided.
std::string SkinTemplate(PerDisplayModeGameObject CommunityHubSkin::*prefabs, DisplayMode mode,
                         std::string_view fallback) {
  const CommunityHubSkin* skin = CurrentCommunityHubSkin();
  if (skin != nullptr) {
    const std::string& path = (skin->*prefabs)[mode];
    if (!path.empty()) return path;
  }
  return std::string(fallback);
}

void CommunityHubLauncher::Awake() {
  if (autoLaunch) LaunchCommunityHub();
}

// Drops the hub reference without raising communityHubDidStop. The shared last-launched entry is
// cleared just when it still points here, as another launcher may have taken it since.
void CommunityHubLauncher::OnDestroy() {
  _communityHub = ostrel::Ref<UserInterface::CommunityHub>();
  if (LastLaunched().get() == this) LastLaunched() = ostrel::Ref<CommunityHubLauncher>();
}

void CommunityHubLauncher::LaunchCommunityHub() {
  if (IsCommunityHubLaunched()) return;
  Utils::KelvLogger::Debug(_kModuleName, "Launch Community Hub");
  if (!communityHubSkin) {
    Utils::KelvLogger::Warning(_kModuleName, "Community Hub Skin not provided -> Fall back to default");
    CommunityHubSkin::RegisterDataAsset();
    // If the default skin can't be loaded, communityHubSkin stays empty, the launch goes on and
    // SkinTemplate returns its callers' fallbacks.
    if (auto skin = ostrel::Resources::Load<CommunityHubSkin>(kCommunityHubDefaultSkin))
      communityHubSkin = ostrel::Instantiate(*skin);
  }
  // Must come before the hub is added: code that runs during its creation may look up the skin
  // through Current, which can depend on this entry.
  LastLaunched() = ostrel::Ref<CommunityHubLauncher>(this);
  // Adding the hub runs its creation and enable callbacks at once: its gates
  // are registered and its first poll has run when the start event is raised.
  _communityHub = ostrel::Ref<UserInterface::CommunityHub>(gameObject()->AddComponent<UserInterface::CommunityHub>());
  // The hub passes this on only to an attached layout, so it has to follow AddComponent, whose
  // enable callback attaches it.
  _communityHub->SetHandleSafeArea(handleSafeArea);
  communityHubDidStart.Invoke();
}

void CommunityHubLauncher::StopCommunityHub() {
  if (!IsCommunityHubLaunched()) return;
  Utils::KelvLogger::Debug(_kModuleName, "Stop Community Hub");
  ostrel::Object::DestroyImmediate(_communityHub.get());
  // Cleared before the event, so listeners see IsCommunityHubLaunched as false and may launch
  // again from the handler.
  _communityHub = ostrel::Ref<UserInterface::CommunityHub>();
  communityHubDidStop.Invoke();
}

}  // namespace KelvaneNet::UserInterface
