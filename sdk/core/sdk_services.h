#pragma once
// Seams to the SDK's later layers. The SDK core calls these interfaces; the
// online services and the SDK's user interface implement them and install
// their implementations at start-up. With nothing installed a caller logs one
// Error and takes the neutral path (tests install fakes).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/io/reflection.h"
#include "platform/engine/io/scriptable_object.h"

namespace ostrel {
class GameObject;
}

namespace KelvaneNet::Foundation {

// Screen anchors of the toast stacks.
enum class ToasterAnchor {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  MiddleLeft = 3,
  MiddleRight = 4,
  BottomLeft = 5,
  BottomCenter = 6,
  BottomRight = 7,
};

// ToasterController.InstantiateToaster of the SDK interface.
class IToaster {
 public:
  virtual ~IToaster() = default;
  virtual void InstantiateToaster(std::string_view title, std::string_view message, bool showCloseButton,
                                  bool fitToContent, ToasterAnchor anchor) = 0;
};

// --- Authored data the shell holds ---------------------------------------------------

// The REST host, client credentials and other network settings. The shell
// only checks that they are set and hands them to the OAuth gate.
class NetworkParameters : public ostrel::ScriptableObject {};

// The SDK interface's look; the built-in "InterfaceDefaultSkin" is one. Each
// field is the resource path of an object template (the interface registers
// them, so the core reads the skin without resolving them); an empty path
// leaves that pop-up out.
class InterfaceSkin : public ostrel::ScriptableObject {
 public:
  std::string alertControllerPrefab;
  std::string toasterPrefab;
  std::string ssoPrefab;
  std::string updateEmailPopUpPrefab;
  std::string validatedAccountPopUpPrefab;
};

// The online feature the OAuth gate grants to a signed-in user who lacks it.
struct OnlineFeature {
  std::string tag;
  std::string webcard;
};

// Debug switches of the shell's delegate. Shipped data keeps them off: the
// console lists every stored key, the device seed and the token among them.
class DebugToolsParameters : public ostrel::ScriptableObject {
 public:
  bool useStandardActivation = false;
  bool enableConsole = false;
  int consoleSize = 1000;
  bool showConsoleOnError = false;
  bool trackKeyValueStoreUsage = false;

  // Registers the data asset type (once).
  static void RegisterDataAsset();
};

// --- Online services -----------------------------------------------------------------

// The OAuth gate: the shell reads the signed-in user's id.
class IOAuthGate {
 public:
  virtual ~IOAuthGate() = default;
  // The user details' `userId`; none before a sign-in.
  virtual std::optional<int> UserId() const = 0;
};

// The cloud-storage session of the signed-in user.
class IAWSConfiguration {
 public:
  virtual ~IAWSConfiguration() = default;
  virtual void Init(int userId) = 0;
  virtual void Dispose() = 0;
};

class IOnlineServices {
 public:
  virtual ~IOnlineServices() = default;
  // Fails (throws) when the parameters are none.
  virtual std::unique_ptr<IOAuthGate> CreateOAuthGate(const std::shared_ptr<NetworkParameters>& parameters) = 0;
  virtual std::unique_ptr<IAWSConfiguration> CreateAWSConfiguration() = 0;
  // The cloud save controller's singleton is initialised, and it is synced.
  virtual bool IsCloudSaveInitialized() const = 0;
  virtual bool IsCloudSaveSynced() const = 0;
};

// --- Companions of the shell (components on its scene object) ------------------------

class IAvatarManager {
 public:
  virtual ~IAvatarManager() = default;
  virtual void ClearCache() = 0;
};

// The navigation manager's counted switch of user interaction.
class IInteractionGate {
 public:
  virtual ~IInteractionGate() = default;
  virtual void BeginIgnoringInteractionEvents(std::string_view requester) = 0;
  virtual void EndIgnoringInteractionEvents(std::string_view requester) = 0;
};

// The navigation layer component.
class IFocusableLayer {
 public:
  virtual ~IFocusableLayer() = default;
};

// A page of the community hub (the console page is one).
class CommunityHubContent {
 public:
  virtual ~CommunityHubContent() = default;
};

class ICommunityHub {
 public:
  virtual ~ICommunityHub() = default;
  virtual void AddContent(const std::shared_ptr<CommunityHubContent>& content) = 0;
  virtual void RemoveContent(const std::shared_ptr<CommunityHubContent>& content) = 0;
  // Brings the page's tab to the front (the hub layout's SelectTabContent).
  virtual void SelectTabContent(const std::shared_ptr<CommunityHubContent>& content) = 0;
  // The hub's cached reachability of the network.
  virtual bool IsNetworkReachable() const = 0;
};

class ICommunityHubLauncher {
 public:
  virtual ~ICommunityHubLauncher() = default;
  virtual bool IsCommunityHubLaunched() const = 0;
  virtual void LaunchCommunityHub() = 0;
  // None until launched.
  virtual ICommunityHub* CommunityHub() = 0;
};

// --- SDK user interface ----------------------------------------------------------------

class IInterfaceServices {
 public:
  virtual ~IInterfaceServices() = default;
  // Adds a navigation manager component to the object and returns it.
  virtual IInteractionGate* AddNavigationManager(ostrel::GameObject* object) = 0;
  // Adds a focusable layer component to the object.
  virtual void AddFocusableLayer(ostrel::GameObject* object) = 0;
  // A new console page (constructed without arguments).
  virtual std::shared_ptr<CommunityHubContent> CreateConsoleContent() = 0;
};

// The installed implementations (not owned; the installer keeps them alive
// and removes them before it goes). Main thread only.
class SdkServices {
 public:
  static IToaster* Toaster();
  static void SetToaster(IToaster* toaster);

  // The getters log one Error (once per installation state) when nothing is
  // installed and return none.
  static IOnlineServices* OnlineServices();
  static void SetOnlineServices(IOnlineServices* services);
  static IInterfaceServices* InterfaceServices();
  static void SetInterfaceServices(IInterfaceServices* services);
};

OSTREL_FIELDS(InterfaceSkin, alertControllerPrefab, toasterPrefab, ssoPrefab, updateEmailPopUpPrefab,
              validatedAccountPopUpPrefab)
OSTREL_FIELDS(DebugToolsParameters, useStandardActivation, enableConsole, consoleSize, showConsoleOnError,
              trackKeyValueStoreUsage)

}  // namespace KelvaneNet::Foundation
