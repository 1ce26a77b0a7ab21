#pragma once
// The root of the SDK inside the application: one persistent component whose
// scene object carries its companions. The first shell created registers,
// initialises the SDK's services and hands them out through static access;
// later copies destroy their own object.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/io/scriptable_object.h"
#include "sdk/core/localization.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Foundation {

class CoreApplicationDelegate;
class SceneTransitionManager;
class EventManager;
class Preferences;
class Console;
namespace Localization {
class LocalizationManager;
}

// A companion found by interface on the shell's object: empty once the
// component is gone.
template <typename I>
class CompanionRef {
 public:
  CompanionRef() = default;
  explicit CompanionRef(I* companion)
      : component_(dynamic_cast<ostrel::Component*>(companion)), companion_(companion) {}
  I* get() const { return component_ ? companion_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  ostrel::Ref<ostrel::Component> component_;
  I* companion_ = nullptr;
};

class SDKVersionManager {
 public:
  static std::string Version();
};

// Settings of a service-status monitor that this application never runs.
class CoreApplicationData : public ostrel::ScriptableObject {
 public:
  std::vector<std::string> InfrastructureStatusComponentIdsToMonitor{"kelvane-api"};
  float InfrastructureStatusMonitoringRefreshInterval = 15.0f;
  bool CheckInfrastructureStatusAtLaunchTime = true;
  std::shared_ptr<ostrel::ScriptableObject> InfrastructureStatusController;
};

class CoreApplication : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _documentation =
      "Root of the SDK: place it with its companions on one object of the first scene.";
  static constexpr std::string_view _kModuleName = "CoreApplication";
  static constexpr float SESSION_TOKEN_EXPIRATION_TIME = 3300.0f;

  CoreApplication();
  ~CoreApplication() override;

  // --- Static access (any thread for the flags) --------------------------------------
  // None, logged ("Missing CoreApplication Instance"), when there is no shell.
  static CoreApplication* Instance();
  static bool HasInstance();
  static bool IsMainThreadWithInstance();
  static bool IsQuitting() { return s_isQuitting.load(); }
  static void SetIsQuittingForTests(bool value) { s_isQuitting = value; }

  // On the main thread: a frame routine of the shell. On another thread with
  // the flag: queued, started as a frame routine in the next update. Otherwise
  // (no shell, or another thread without the flag): stepped to its end here.
  static void ExecuteCoroutine(ostrel::Routine routine, bool preferablyOnMainThread = false);

  static std::string GetUserAgent();
  // Only an input of the device pass phrase: must never change its text.
  static std::string GetUserAgentLite();

  // --- Instance ----------------------------------------------------------------------
  bool IsMainThread() const { return std::this_thread::get_id() == _mainThread.load(); }

  Foundation::CoreApplicationDelegate* CoreApplicationDelegate() const;
  Foundation::SceneTransitionManager* SceneTransitionManager() const;
  Foundation::EventManager* EventManager() const;
  IInteractionGate* UINavigationManager() const { return _uiNavigationManager.get(); }
  ICommunityHubLauncher* CommunityHubLauncher() const { return _communityHubLauncher.get(); }
  ICommunityHub* CommunityHub() const;
  IOAuthGate* OAuthGate() const { return _oauthGate.get(); }
  IAvatarManager* AvatarManager() const { return _avatarManager.get(); }
  Foundation::Preferences* Preferences() const { return _preferences.get(); }
  Localization::LocalizationManager* LocalizationManager() const { return _localizationManager.get(); }
  IAWSConfiguration* AWSConfiguration() const { return _awsConfiguration.get(); }
  float sessionTokenTimer() const { return _sessionTokenTimer; }

  // The OAuth gate calls this once a sign-in has succeeded; the configuration
  // it replaces is disposed.
  void InitAWS(int userId);
  void RefreshAWS();
  // Sign-out: disposes and drops the session, so that no refresh follows.
  void DisposeAWS();

  // --- Authored ------------------------------------------------------------------------
  OnlineFeature ApplicationBaseOnlineFeature;
  std::shared_ptr<Foundation::NetworkParameters> NetworkParameters;
  std::shared_ptr<Foundation::InterfaceSkin> InterfaceSkin;
  std::vector<Localization::Language> supportedLanguages{Localization::Language::en_US};

  // --- Callbacks -----------------------------------------------------------------------
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void _Initialize();

  static inline std::atomic<CoreApplication*> s_instance{nullptr};
  static inline std::atomic<bool> s_isQuitting{false};

  std::atomic<std::thread::id> _mainThread;
  float _sessionTokenTimer = 0.0f;
  ostrel::Ref<Foundation::CoreApplicationDelegate> _coreApplicationDelegate;
  ostrel::Ref<Foundation::SceneTransitionManager> _sceneTransitionManager;
  ostrel::Ref<Foundation::EventManager> _eventManager;
  CompanionRef<IInteractionGate> _uiNavigationManager;
  CompanionRef<ICommunityHubLauncher> _communityHubLauncher;
  std::unique_ptr<IOAuthGate> _oauthGate;
  CompanionRef<IAvatarManager> _avatarManager;
  std::unique_ptr<Foundation::Preferences> _preferences;
  std::unique_ptr<Localization::LocalizationManager> _localizationManager;
  std::unique_ptr<IAWSConfiguration> _awsConfiguration;
};

class CoreApplicationDelegate : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _documentation =
      "Debug console, the corner gesture that opens the debug pages, focus and pause logs.";
  static constexpr std::string_view _kModuleName = "CoreApplicationDelegate";

  CoreApplicationDelegate();
  ~CoreApplicationDelegate() override;

  std::shared_ptr<DebugToolsParameters> debugToolsParameters;

  Foundation::Console* Console() const { return _console.get(); }
  bool IsApplicationActive() const { return _isApplicationActive; }
  bool booted() const { return _booted; }
  int debugToolsClickCount() const { return _debugToolsClickCount; }

  bool IsCommunityHubDebugContentDisplayed() const { return _communityHubDebugContents != nullptr; }
  void ToggleCommunityHubDebugContent();
  void DisplayCommunityHubDebugContent();
  void HideCommunityHubDebugContent();
  std::vector<std::shared_ptr<CommunityHubContent>> CreateCommunityHubDebugContents();
  virtual void AddCommunityHubDebugContents(std::vector<std::shared_ptr<CommunityHubContent>>& contents);
  void DisplayConsoleContent();
  // Would show the file in the desktop's file browser; nothing here.
  static void RevealInFinder(std::string_view path);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void SetIsApplicationActive(bool active);
  void CheckDebugGesture();
  ostrel::Routine DisplayConsoleContentRoutine();

  std::unique_ptr<Foundation::Console> _console;
  bool _booted = false;
  bool _isApplicationActive = false;
  int64_t _debugToolsFirstClickStartTime = 0;  // clock ticks
  int _debugToolsClickCount = 0;
  std::unique_ptr<std::vector<std::shared_ptr<CommunityHubContent>>> _communityHubDebugContents;
  std::shared_ptr<CommunityHubContent> _consoleContent;
  bool _reportedMissingLauncher = false;
};

// What the shell's builder puts on the object besides the three own
// companions: the online and interface layers add theirs through this hook.
struct CoreApplicationOptions {
  std::string name = "CoreApplication";
  std::shared_ptr<Foundation::NetworkParameters> networkParameters;
  std::shared_ptr<Foundation::InterfaceSkin> interfaceSkin;
  std::shared_ptr<DebugToolsParameters> debugToolsParameters;
  std::vector<Localization::Language> supportedLanguages{Localization::Language::en_US};
  bool addDelegate = true;
  bool addSceneTransitionManager = true;
  bool addEventManager = true;
  // Adds further companions (avatar manager, hub launcher, ...) before the
  // object wakes.
  std::function<void(ostrel::GameObject*)> addCompanions;
};

// Makes the shell's object in the active scene: companions first, then the
// shell, then wakes it. Returns the shell (destroyed at once when a shell
// exists already).
CoreApplication* BuildCoreApplication(const CoreApplicationOptions& options = {});

// Loads the shipped debug switches ("DebugToolsParameters"); none when missing.
std::shared_ptr<DebugToolsParameters> LoadDebugToolsParameters();

}  // namespace KelvaneNet::Foundation
