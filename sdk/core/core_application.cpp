/*
 * Runs the application shell and its delegate. The shell registers itself as the process-wide
 * instance in Awake, collects its sibling components and services, starts localization in Start,
 * and each frame updates preferences and renews the cloud session when it is due. The delegate
 * drains the console, tracks whether the application is active, and shows debug pages after a
 * corner gesture or a logged error. The builder at the end assembles both on an inactive object,
 * because initialization needs the siblings and parameters to be in place already.
 */
#include "sdk/core/core_application.h"

#include <sys/utsname.h>

#include <cctype>
#include <mutex>

#include "foundation/exceptions.h"
#include "foundation/moskdebug.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/clock.h"
#include "platform/engine/world/input.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/time.h"
#include "sdk/core/console.h"
#include "sdk/core/event_manager.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/localization_manager.h"
#include "sdk/core/preferences.h"
#include "sdk/core/scene_transition_manager.h"
#include "sdk/core/unique_id.h"

namespace KelvaneNet::Foundation {

using Utils::Hashtable;
using Utils::KelvLogger;

std::string SDKVersionManager::Version() { return std::string(Utils::UniqueId::kSdkVersion); }

namespace {
Hashtable VersionExtras() {
  Hashtable extras;
  extras["SDK Version"] = SDKVersionManager::Version();
  return extras;
}

// Spaces separate the parts of the user agent, so a product called "My Game" has to appear as
// "MyGame".
std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// The kernel release's leading version number ("6.1.0" of "6.1.0-18-amd64").
std::string OsVersionNumber() {
  // When uname fails, or the release starts with a letter, "0.0.0" is used so that the user agent
  // still carries a version number.
  struct utsname info {};
  if (uname(&info) != 0) return "0.0.0";
  std::string release = info.release, out;
  for (char c : release) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') out += c;
    else break;
  }
  return out.empty() ? "0.0.0" : out;
}

}  // namespace

// --- CoreApplication --------------------------------------------------------------------

CoreApplication::CoreApplication() : _mainThread(std::this_thread::get_id()) {}
CoreApplication::~CoreApplication() = default;

// Returns null when no shell is registered, and logs it: an Error while playing, a Warning
// otherwise. Callers for whom absence is normal ask HasInstance first, which stays silent.
CoreApplication* CoreApplication::Instance() {
  CoreApplication* instance = s_instance.load();
  if (instance == nullptr) {
    if (ostrel::Application::isPlaying())
      KelvLogger::Error(_kModuleName, "Missing CoreApplication Instance");
    else
      KelvLogger::Warning(_kModuleName, "Missing CoreApplication Instance");
  }
  return instance;
}

bool CoreApplication::HasInstance() { return s_instance.load() != nullptr; }

bool CoreApplication::IsMainThreadWithInstance() {
  CoreApplication* instance = s_instance.load();
  return instance != nullptr && instance->IsMainThread();
}

// Takes one of three routes. On the main thread the shell starts the routine at once. From another
// thread, if the main thread is preferred and an event manager exists, the start is queued as an
// event. Otherwise, also when there is no shell, the routine is stepped from the calling thread.
void CoreApplication::ExecuteCoroutine(ostrel::Routine routine, bool preferablyOnMainThread) {
  CoreApplication* instance = s_instance.load();
  if (instance != nullptr && instance->IsMainThread()) {
    instance->StartCoroutine(std::move(routine));
    return;
  }
  if (instance != nullptr && preferablyOnMainThread) {
    Foundation::EventManager* events = Foundation::EventManager::Instance();
    if (events != nullptr) {
      // The shared holder lets the closure be copied without copying the routine, which is moved
      // out once, when the event runs.
      auto holder = std::make_shared<ostrel::Routine>(std::move(routine));
      events->QueueEvent(
          [holder] {
            // Looked up again because the shell may be gone by the time the event runs; the
            // routine is then not started.
            if (CoreApplication* app = Instance()) app->StartCoroutine(std::move(*holder));
          },
          "CoreApplication.ExecuteCoroutine");
      return;
    }
  }
  Foundation::AsyncCoroutine::RecursivelyMoveNext(routine);
}

// Version 1.2 of "My Game" on kernel 6.1.0 gives "MyGame/1.2 Android/Unix-6.1.0 Ostrel/" followed
// by the engine version.
std::string CoreApplication::GetUserAgent() {
  // " Android/" stays whatever the platform: the backend reads it.
  // The operating system's platform identifier is the one the .NET runtime
  // reports on every POSIX system ("Unix"), with the kernel's version number.
  return WithoutBlanks(ostrel::Application::productName()) + "/" + ostrel::Application::version() +
         " Android/Unix-" + OsVersionNumber() + " Ostrel/" + ostrel::Application::engineVersion();
}

std::string CoreApplication::GetUserAgentLite() { return Utils::UniqueId::DefaultUserAgentLite(); }

Foundation::CoreApplicationDelegate* CoreApplication::CoreApplicationDelegate() const {
  return _coreApplicationDelegate.get();
}
Foundation::SceneTransitionManager* CoreApplication::SceneTransitionManager() const {
  return _sceneTransitionManager.get();
}
Foundation::EventManager* CoreApplication::EventManager() const { return _eventManager.get(); }

// Null when there is no launcher, and also when the launcher has no hub to give, so callers must
// check the result.
ICommunityHub* CoreApplication::CommunityHub() const {
  ICommunityHubLauncher* launcher = CommunityHubLauncher();
  return launcher ? launcher->CommunityHub() : nullptr;
}

// The first shell to wake registers and initializes. A later one, for example from a reloaded
// scene, destroys its own game object and leaves the first one's store and services untouched.
void CoreApplication::Awake() {
  ostrel::Object::DontDestroyOnLoad(gameObject());
  CoreApplication* registered = s_instance.load();
  if (registered == nullptr) {
    _Initialize();
  } else if (registered != this) {
    ostrel::Object::Destroy(gameObject());
  }
}

void CoreApplication::_Initialize() {
  KelvLogger::Info(_kModuleName, "Initialization", VersionExtras());
  // Registered before the lookups below, so code called during initialization can already reach
  // the shell through Instance.
  s_instance = this;
  s_isQuitting = false;
  ostrel::GameObject* go = gameObject();

  // A missing sibling is logged but does not stop initialization; its accessor then returns null.
  _coreApplicationDelegate = go->GetComponent<Foundation::CoreApplicationDelegate>();
  if (!_coreApplicationDelegate) KelvLogger::Error(_kModuleName, "Missing CoreApplicationDelegate component");
  _sceneTransitionManager = go->GetComponent<Foundation::SceneTransitionManager>();
  if (!_sceneTransitionManager) KelvLogger::Error(_kModuleName, "Missing SceneTransitionManager component");
  _eventManager = go->GetComponent<Foundation::EventManager>();
  if (!_eventManager) KelvLogger::Error(_kModuleName, "Missing EventManager component");

  // A gate already on the object wins. Only when there is none are the interface services asked to
  // add one, and without those services the reference stays empty.
  IInteractionGate* navigation = go->GetComponent<IInteractionGate>();
  if (navigation == nullptr)
    if (IInterfaceServices* ui = SdkServices::InterfaceServices()) navigation = ui->AddNavigationManager(go);
  _uiNavigationManager = CompanionRef<IInteractionGate>(navigation);
  if (go->GetComponent<IFocusableLayer>() == nullptr)
    if (IInterfaceServices* ui = SdkServices::InterfaceServices()) ui->AddFocusableLayer(go);

  _avatarManager = CompanionRef<IAvatarManager>(go->GetComponent<IAvatarManager>());
  if (!_avatarManager) KelvLogger::Error(_kModuleName, "Missing AvatarManager component");
  _communityHubLauncher = CompanionRef<ICommunityHubLauncher>(go->GetComponent<ICommunityHubLauncher>());
  if (!_communityHubLauncher) KelvLogger::Error(_kModuleName, "Missing CommunityHubLauncher component");

  // Replaces any store installed earlier, so code that wants its own must install it after this
  // has run.
  KeyValueStore::SetInstance(std::make_unique<PlayerPrefsKeyValueStore>());

  // The one missing input that stops initialization. The throw skips the gate, skin, localization
  // and preferences below while the shell stays registered, which is why Start and Update test
  // those members for null.
  if (!NetworkParameters) {
    constexpr std::string_view kMessage = "NetworkParameters must be set for CoreApplication to work";
    KelvLogger::Error(_kModuleName, kMessage);
    throw MOSK::Common::ArgumentNullException(std::string(kMessage));
  }

  if (IOnlineServices* online = SdkServices::OnlineServices()) _oauthGate = online->CreateOAuthGate(NetworkParameters);

  if (!InterfaceSkin) {
    KelvLogger::Warning(_kModuleName, "Interface Skin not provided -> Fall back to default");
    // Initialization can run again in the same process once an earlier shell was destroyed; the
    // asset type is registered only the first time.
    static std::once_flag once;
    std::call_once(once, [] { ostrel::DataAssetRegistry::Register<Foundation::InterfaceSkin>(); });
    // The shell holds an instance made from the loaded skin, not the loaded asset itself. If the
    // load finds nothing, the skin stays null.
    if (auto skin = ostrel::Resources::Load<Foundation::InterfaceSkin>("InterfaceDefaultSkin"))
      InterfaceSkin = ostrel::Instantiate(*skin);
  }

  // Receives the address of the shell's own language list, so that list has to stay in place as
  // long as the manager uses it.
  _localizationManager = std::make_unique<Localization::LocalizationManager>(&supportedLanguages);
  _preferences = std::make_unique<Foundation::Preferences>();

  KelvLogger::Debug(_kModuleName, "Initialized", VersionExtras());
}

void CoreApplication::Start() {
  // The constructor noted the thread that built the object; the thread that runs Start replaces it
  // as the main thread.
  _mainThread = std::this_thread::get_id();
  // After a stopped initialisation there is no localization to start.
  if (_localizationManager) _localizationManager->Init();
}

// Preferences are updated each frame, but the session timer advances only while a cloud
// configuration exists.
void CoreApplication::Update() {
  if (_preferences) _preferences->Update();
  if (!_awsConfiguration) return;
  _sessionTokenTimer += ostrel::Time::deltaTime();
  // The timer is not reset here. If cloud save is not yet initialized and synced, the test passes
  // again on the next frames, so the refresh happens as soon as the sync is done.
  if (_sessionTokenTimer > SESSION_TOKEN_EXPIRATION_TIME) {
    IOnlineServices* online = SdkServices::OnlineServices();
    if (online != nullptr && online->IsCloudSaveInitialized() && online->IsCloudSaveSynced()) RefreshAWS();
  }
}

// The old session is disposed before a new one is made. Without online services, none remains and
// Update stops counting until this is called again.
void CoreApplication::InitAWS(int userId) {
  if (_awsConfiguration) _awsConfiguration->Dispose();
  _awsConfiguration.reset();
  IOnlineServices* online = SdkServices::OnlineServices();
  if (online == nullptr) return;
  _awsConfiguration = online->CreateAWSConfiguration();
  if (_awsConfiguration) _awsConfiguration->Init(userId);
  _sessionTokenTimer = 0.0f;
}

// Replaces the session with a new one for the user the gate holds at this moment. The old one is
// dropped and the timer reset before the checks, so an early return below leaves no session and
// Update goes idle.
void CoreApplication::RefreshAWS() {
  if (!_awsConfiguration) {
    MOSK::Common::MOSKDebug::LogError(
        "AWS Configuration is not initialized! Could not refresh AWS Cognito session token.");
    return;
  }
  _awsConfiguration->Dispose();
  _awsConfiguration.reset();
  _sessionTokenTimer = 0.0f;
  // Without a gate or a user the session is dropped: a retry every frame
  // would only log the same error again.
  if (!_oauthGate) {
    MOSK::Common::MOSKDebug::LogError("OauthGate is not initialized! Could not refresh AWS Cognito session token.");
    return;
  }
  std::optional<int> userId = _oauthGate->UserId();
  if (!userId) {
    MOSK::Common::MOSKDebug::LogError(
        "No 'UserDetails' set in OauthGate! Could not refresh AWS Cognito session token.");
    return;
  }
  IOnlineServices* online = SdkServices::OnlineServices();
  if (online == nullptr) return;
  _awsConfiguration = online->CreateAWSConfiguration();
  if (_awsConfiguration) _awsConfiguration->Init(*userId);
}

// Also fine to call without a session; it then only resets the timer.
void CoreApplication::DisposeAWS() {
  if (_awsConfiguration) _awsConfiguration->Dispose();
  _awsConfiguration.reset();
  _sessionTokenTimer = 0.0f;
}

// Acts only on the return from a pause, not on entering one.
void CoreApplication::OnApplicationPause(bool paused) {
  if (!paused)
    if (IAvatarManager* avatars = AvatarManager()) avatars->ClearCache();
}

void CoreApplication::OnApplicationQuit() {
  s_isQuitting = true;
  // From here on the key-value store has no instance, so code that runs later in the shutdown must
  // cope without one.
  KeyValueStore::ResetInstance();
}

void CoreApplication::OnDestroy() {
  // On failure the exchange writes the registered pointer into this variable, so it needs a copy
  // of this. A duplicate shell fails the exchange, and its destruction therefore leaves the first
  // shell registered.
  CoreApplication* self = this;
  if (s_instance.compare_exchange_strong(self, nullptr)) {
    if (_awsConfiguration) _awsConfiguration->Dispose();
    _awsConfiguration.reset();
  }
}

// --- CoreApplicationDelegate ------------------------------------------------------------

CoreApplicationDelegate::CoreApplicationDelegate() : _debugToolsFirstClickStartTime(ostrel::Clock::UtcNowTicks()) {}
CoreApplicationDelegate::~CoreApplicationDelegate() {
  if (_console) _console->StopListening();
}

// The parameters are read here to decide on the console and its size, so they must be set before
// the object wakes. Enabling the console later does not create one.
void CoreApplicationDelegate::Awake() {
  if (debugToolsParameters && debugToolsParameters->enableConsole) {
    _console = std::make_unique<Foundation::Console>(debugToolsParameters->consoleSize);
    _console->StartListening();
  }
}

void CoreApplicationDelegate::Start() { SetIsApplicationActive(true); }

// The console drain runs here, on the frame loop, so the console's callbacks may touch the
// interface.
void CoreApplicationDelegate::Update() {
  if (_console) _console->HandleThreadedLogMessages();
  CheckDebugGesture();
}

void CoreApplicationDelegate::OnApplicationFocus(bool hasFocus) {
  KelvLogger::Info(_kModuleName, std::string("OnApplicationFocus: ") + (hasFocus ? "True" : "False"));
  SetIsApplicationActive(hasFocus);
}

void CoreApplicationDelegate::OnApplicationPause(bool paused) {
  KelvLogger::Info(_kModuleName, std::string("OnApplicationPause: ") + (paused ? "True" : "False"));
  SetIsApplicationActive(!paused);
}

// Stops new lines from arriving but keeps the console and its items. The destructor's call then
// finds no registration and does nothing.
void CoreApplicationDelegate::OnApplicationQuit() {
  if (_console) _console->StopListening();
}

// Focus and pause events both end here and can report the same change; the early return keeps the
// second from being logged again. The first activation logs booted as False, later ones as True.
void CoreApplicationDelegate::SetIsApplicationActive(bool active) {
  if (active == _isApplicationActive) return;
  if (active) {
    KelvLogger::Info(_kModuleName, std::string("Set IsApplicationActive booted:") + (_booted ? "True" : "False"));
    _booted = true;
  }
  _isApplicationActive = active;
}

// Five presses in one corner of the screen, within a second of the first, toggle the debug pages.
void CoreApplicationDelegate::CheckDebugGesture() {
  if (!debugToolsParameters || !debugToolsParameters->useStandardActivation) return;
  ostrel::Vector2 position;
  // The mouse is tested first and the touch only otherwise, so a touch that is also reported as a
  // mouse press counts once per frame.
  if (ostrel::Input::GetMouseButtonDown(0)) {
    ostrel::Vector3 p = ostrel::Input::mousePosition();
    position = {p.x, p.y};
  } else if (ostrel::Input::touchCount() > 0 && ostrel::Input::GetTouch(0).phase == ostrel::TouchPhase::Began) {
    position = ostrel::Input::GetTouch(0).position;
  } else {
    return;
  }
  const float width = static_cast<float>(ostrel::Screen::width());
  const float height = static_cast<float>(ostrel::Screen::height());
  // Avoids dividing by zero while the screen has no size.
  if (width <= 0.0f || height <= 0.0f) return;
  // Both coordinates must lie in the last fifth: on a 1000 by 500 screen, x above 800 and y above
  // 400. Presses elsewhere neither count nor reset the count.
  if (!(position.x / width > 0.8f && position.y / height > 0.8f)) return;

  const int64_t now = ostrel::Clock::UtcNowTicks();
  // The second is measured from the first press of the series, not from the previous one. With
  // presses at 0, 300, 600, 900 and 1200 ms, the fifth comes too late and becomes the first of a
  // new series.
  if (now - _debugToolsFirstClickStartTime > 1000 * ostrel::kTicksPerMillisecond) _debugToolsClickCount = 0;
  if (_debugToolsClickCount == 0) _debugToolsFirstClickStartTime = now;
  if (++_debugToolsClickCount == 5) {
    // Starting over at zero means that five more presses are needed to toggle again.
    _debugToolsClickCount = 0;
    ToggleCommunityHubDebugContent();
  }
}

void CoreApplicationDelegate::ToggleCommunityHubDebugContent() {
  if (IsCommunityHubDebugContentDisplayed()) HideCommunityHubDebugContent();
  else DisplayCommunityHubDebugContent();
}

// The console page is also kept in a member, so that the routine that opens the console can select
// its tab later. It comes first; pages from the hook below follow it.
std::vector<std::shared_ptr<CommunityHubContent>> CoreApplicationDelegate::CreateCommunityHubDebugContents() {
  std::vector<std::shared_ptr<CommunityHubContent>> contents;
  if (debugToolsParameters && debugToolsParameters->enableConsole) {
    if (IInterfaceServices* ui = SdkServices::InterfaceServices()) _consoleContent = ui->CreateConsoleContent();
    if (_consoleContent) contents.push_back(_consoleContent);
  }
  AddCommunityHubDebugContents(contents);
  return contents;
}

void CoreApplicationDelegate::AddCommunityHubDebugContents(std::vector<std::shared_ptr<CommunityHubContent>>&) {}

void CoreApplicationDelegate::DisplayCommunityHubDebugContent() {
  if (IsCommunityHubDebugContentDisplayed()) return;
  CoreApplication* app = CoreApplication::Instance();
  ICommunityHubLauncher* launcher = app ? app->CommunityHubLauncher() : nullptr;
  if (launcher == nullptr) {
    // Once only: the console shows its page on every Error line, and this
    // line would otherwise ask for the page again within the same drain.
    if (!_reportedMissingLauncher) KelvLogger::Error(_kModuleName, "No CommunityHubLauncher to show the debug pages");
    _reportedMissingLauncher = true;
    return;
  }
  // The list is stored so that hiding can remove exactly the pages that were added here.
  _communityHubDebugContents =
      std::make_unique<std::vector<std::shared_ptr<CommunityHubContent>>>(CreateCommunityHubDebugContents());
  // The launch comes before the hub is requested; a hub that is already open is reused.
  if (!launcher->IsCommunityHubLaunched()) launcher->LaunchCommunityHub();
  if (ICommunityHub* hub = launcher->CommunityHub())
    for (const auto& content : *_communityHubDebugContents) hub->AddContent(content);
}

void CoreApplicationDelegate::HideCommunityHubDebugContent() {
  if (!IsCommunityHubDebugContentDisplayed()) return;
  // Asks HasInstance first so that hiding during shutdown logs no missing instance. The pages are
  // released below even when the hub is already gone.
  CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
  if (ICommunityHub* hub = app ? app->CommunityHub() : nullptr)
    for (const auto& content : *_communityHubDebugContents) hub->RemoveContent(content);
  _consoleContent.reset();
  _communityHubDebugContents.reset();
}

// Shows the debug pages, then selects the console's tab one frame later. If the pages are already
// up, the display call returns at once and only the tab changes.
ostrel::Routine CoreApplicationDelegate::DisplayConsoleContentRoutine() {
  if (!debugToolsParameters || !debugToolsParameters->enableConsole) co_return;
  DisplayCommunityHubDebugContent();
  co_await ostrel::NextFrame{};
  // Fetched after the wait, because the shell or the hub may have gone away during that frame.
  CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
  if (ICommunityHub* hub = app ? app->CommunityHub() : nullptr)
    if (_consoleContent) hub->SelectTabContent(_consoleContent);
}

void CoreApplicationDelegate::DisplayConsoleContent() {
  CoreApplication* app = CoreApplication::Instance();
  if (app == nullptr) return;
  app->StartCoroutine(DisplayConsoleContentRoutine());
}

void CoreApplicationDelegate::RevealInFinder(std::string_view) {}

// --- Builder ----------------------------------------------------------------------------

CoreApplication* BuildCoreApplication(const CoreApplicationOptions& options) {
  ostrel::GameObject* go = ostrel::GameObject::Create(options.name);
  // Kept inactive while it is assembled, so that no component wakes before its siblings and
  // parameters are set.
  go->SetActive(false);
  if (options.addDelegate) {
    auto* delegate = go->AddComponent<Foundation::CoreApplicationDelegate>();
    delegate->debugToolsParameters = options.debugToolsParameters;
  }
  // Leaving out this or the next component is allowed, but initialization then logs an Error and
  // the matching accessor returns null.
  if (options.addSceneTransitionManager) go->AddComponent<Foundation::SceneTransitionManager>();
  if (options.addEventManager) go->AddComponent<Foundation::EventManager>();
  // Must happen before activation: initialization looks on this object for the avatar manager, the
  // hub launcher and the interaction gate.
  if (options.addCompanions) options.addCompanions(go);
  auto* shell = go->AddComponent<CoreApplication>();
  shell->NetworkParameters = options.networkParameters;
  shell->InterfaceSkin = options.interfaceSkin;
  shell->supportedLanguages = options.supportedLanguages;
  // Activation lets the components wake, which runs the shell's initialization with everything
  // above in place.
  go->SetActive(true);
  return shell;
}

std::shared_ptr<DebugToolsParameters> LoadDebugToolsParameters() {
  // The type has to be registered before the load, which builds the object from its data asset.
  DebugToolsParameters::RegisterDataAsset();
  return ostrel::Resources::Load<DebugToolsParameters>("DebugToolsParameters");
}

}  // namespace KelvaneNet::Foundation
