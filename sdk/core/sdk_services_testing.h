/*
 * Declares fakes that stand in for the SDK's services and companions in tests. FakeSdk owns the
 * shared log and the two service fakes, which pass that log on to the configurations they create;
 * the launcher receives it when the companions are added and hands it to its hub. Public fields
 * set what a fake answers or show what it has counted. A test typically creates a FakeSdk, builds
 * a shell from its Options, then reads the log and the companion pointers.
 */
#pragma once
// Recording fakes of the SDK's seams, and a shell built from them.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "sdk/core/core_application.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Foundation::Testing {

// Every call of every fake, in order ("AWS#1.Init(42)", "Hub.AddContent(Console)", ...).
using CallLog = std::shared_ptr<std::vector<std::string>>;

class FakeOAuthGate : public IOAuthGate {
 public:
  // Empty by default, which matches a gate before sign-in; a test can set it at any time, as
  // UserId() reads it on each call.
  std::optional<int> userId;
  std::optional<int> UserId() const override { return userId; }
};

class FakeAWSConfiguration : public IAWSConfiguration {
 public:
  FakeAWSConfiguration(CallLog log, int number) : log_(std::move(log)), number_(number) {}
  void Init(int userId) override;
  void Dispose() override;

 private:
  CallLog log_;
  int number_;
};

class FakeOnlineServices : public IOnlineServices {
 public:
  explicit FakeOnlineServices(CallLog log) : log(std::move(log)) {}
  std::unique_ptr<IOAuthGate> CreateOAuthGate(const std::shared_ptr<NetworkParameters>& parameters) override;
  std::unique_ptr<IAWSConfiguration> CreateAWSConfiguration() override;
  bool IsCloudSaveInitialized() const override { return cloudSaveInitialized; }
  bool IsCloudSaveSynced() const override { return cloudSaveSynced; }

  CallLog log;
  // Both cloud save answers start out true, so a test must clear one to imitate storage that isn't
  // ready.
  bool cloudSaveInitialized = true;
  bool cloudSaveSynced = true;
  std::optional<int> gateUserId;  // given to each gate made
  // Not owned: it points at the newest gate, whose owner is the caller of CreateOAuthGate, and
  // dangles once that caller destroys it.
  FakeOAuthGate* lastGate = nullptr;
  int configurations = 0;
};

class FakeNavigationManager : public ostrel::Behaviour, public IInteractionGate {
 public:
  void BeginIgnoringInteractionEvents(std::string_view requester) override;
  void EndIgnoringInteractionEvents(std::string_view requester) override;
  int ignoreCount = 0;
  // Kept on the component and not in the shared log, so the order of these calls relative to other
  // fakes' entries can't be read from either.
  std::vector<std::string> calls;
};

class FakeFocusableLayer : public ostrel::Behaviour, public IFocusableLayer {};

class FakeContent : public CommunityHubContent {
 public:
  explicit FakeContent(std::string name) : name(std::move(name)) {}
  // This is the text the hub fake writes in its log entries, for example "Hub.AddContent(Console)"
  // for the page from CreateConsoleContent.
  std::string name;
};

class FakeInterfaceServices : public IInterfaceServices {
 public:
  explicit FakeInterfaceServices(CallLog log) : log(std::move(log)) {}
  IInteractionGate* AddNavigationManager(ostrel::GameObject* object) override;
  void AddFocusableLayer(ostrel::GameObject* object) override;
  std::shared_ptr<CommunityHubContent> CreateConsoleContent() override;
  CallLog log;
};

class FakeAvatarManager : public ostrel::Behaviour, public IAvatarManager {
 public:
  void ClearCache() override { ++cleared; }
  // The only record of ClearCache, which writes nothing to the shared log.
  int cleared = 0;
};

class FakeCommunityHub : public ICommunityHub {
 public:
  explicit FakeCommunityHub(CallLog log) : log(std::move(log)) {}
  void AddContent(const std::shared_ptr<CommunityHubContent>& content) override;
  void RemoveContent(const std::shared_ptr<CommunityHubContent>& content) override;
  void SelectTabContent(const std::shared_ptr<CommunityHubContent>& content) override;
  bool IsNetworkReachable() const override { return reachable; }
  CallLog log;
  bool reachable = true;
  // Holds shared ownership, so a page stays alive here until RemoveContent or the end of the hub.
  std::vector<std::shared_ptr<CommunityHubContent>> contents;
};

class FakeCommunityHubLauncher : public ostrel::Behaviour, public ICommunityHubLauncher {
 public:
  bool IsCommunityHubLaunched() const override { return hub != nullptr; }
  void LaunchCommunityHub() override;
  ICommunityHub* CommunityHub() override { return hub.get(); }
  CallLog log;
  // Its presence is the launched state: while empty, IsCommunityHubLaunched() is false and
  // CommunityHub() returns null.
  std::unique_ptr<FakeCommunityHub> hub;
};

// Keeps each toast as "title: message" and drops the close button, fit and anchor arguments, so
// tests can't check those here. FakeSdk doesn't install it; a test passes it to
// SdkServices::SetToaster and removes it afterwards.
class RecordingToaster : public IToaster {
 public:
  void InstantiateToaster(std::string_view title, std::string_view message, bool, bool, ToasterAnchor) override {
    toasts.push_back(std::string(title) + ": " + std::string(message));
  }
  std::vector<std::string> toasts;
};

// Installs the online and interface fakes for its life.
class FakeSdk {
 public:
  FakeSdk();
  ~FakeSdk();
  // SdkServices holds the addresses of this object's own members, so a copy would not be the
  // installed one, and its destructor would uninstall the original's fakes.
  FakeSdk(const FakeSdk&) = delete;
  FakeSdk& operator=(const FakeSdk&) = delete;

  // Options for a shell with every companion (drop some with the flags).
  CoreApplicationOptions Options(bool avatarManager = true, bool hubLauncher = true) const;
  // The shell's companions, after a build.
  FakeAvatarManager* avatars = nullptr;
  // Null until the addCompanions callback runs. Each run overwrites both companion pointers, with
  // null for a companion that its flag left out.
  FakeCommunityHubLauncher* launcher = nullptr;

  // Must stay declared above online and ui: members are initialised in declaration order, and both
  // of those copy this pointer.
  CallLog log = std::make_shared<std::vector<std::string>>();
  FakeOnlineServices online{log};
  FakeInterfaceServices ui{log};
  std::shared_ptr<NetworkParameters> networkParameters;
};

}  // namespace KelvaneNet::Foundation::Testing

namespace KelvaneNet::Foundation::Testing {

// Takes over the SDK logger's output for its life (every severity) and keeps
// each line as "Severity [Module] message".
class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  // The logger's sink captures this object's address, so the recorder can't be copied.
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;
  std::vector<std::string> Lines() const;
  // The lines of one module, as "Severity message".
  std::vector<std::string> Module(std::string_view module) const;
  bool Contains(std::string_view text) const;
  void Clear();

 private:
  // Guards both vectors below; it is mutable so that the const readers can lock it. Those readers
  // return copies, which stay valid after later lines arrive or Clear() runs.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  // Pairs of module and "Severity message", in arrival order; the same entries as lines_, split so
  // that Module() can compare the module exactly.
  std::vector<std::pair<std::string, std::string>> byModule_;
};

}  // namespace KelvaneNet::Foundation::Testing
