#pragma once
// Test support for the start-up code: fresh folders and preferences, a TLS
// bundle server for the running version, recording fakes of the seams, and
// a frame loop that also drives the web requests.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/bundles/bundles_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/web/web_test_server_testing.h"
#include "startup/services.h"

namespace MOSK::VARN::testing {

using ostrel::bundles::testing::TestBundle;
using ostrel::bundles::testing::TextEntries;

// Bundle folders, preferences and the log in temporary folders; attempt
// time-outs of 1 s; the network reachable; no seam registered.
class StartupEnvironment {
 public:
  StartupEnvironment();
  ~StartupEnvironment();
  const ostrel::bundles::testing::BundleTestScope& bundles() const { return bundles_; }
  std::string shipped() const { return bundles_.shipped(); }
  std::string writable() const { return bundles_.writable(); }

 private:
  ostrel::bundles::testing::BundleTestScope bundles_;
  ostrel::bundles::testing::TempFolder prefs_;
};

// Serves bundles and their manifest over TLS at /varn/prod/Android/<raw version>/
// and registers itself as the bundle server. Counts requests in flight.
class BundleServer {
 public:
  BundleServer();
  ~BundleServer();
  // Replaces what is offered; returns the manifest's text.
  std::string Offer(const std::vector<TestBundle>& bundles);
  // Overrides the answer for one file of the version folder.
  void Override(const std::string& file, ostrel::TestHandler handler);
  std::string folderPath() const;
  ostrel::TestWebServer& server() { return server_; }
  int maxInFlight() const { return maxInFlight_.load(); }
  // Every request waits this long before its answer.
  void SetDelay(double seconds) { delay_ = seconds; }

 private:
  ostrel::TestWebServer server_{ostrel::TestWebServer::Mode::Tls};
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, ostrel::TestHandler> overrides_;
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
  std::atomic<double> delay_{0.0};
};

// Ticks frames of 1/60 s (polling the web requests between them) until
// `done` holds or the real time has passed; `eachFrame` runs after each.
bool RunFrames(ostrel::Engine& engine, const std::function<bool()>& done, double seconds = 20,
               const std::function<void()>& eachFrame = {});

// Records every seam call as text and answers with the configured values.
class RecordingServices : public IFrontEndServices,
                          public IInterfaceServices,
                          public ISdkServices,
                          public IScenarioServices,
                          public IAudioLanguageServices,
                          public IEngineServices {
 public:
  // Registers every seam; the destructor unregisters them.
  RecordingServices();
  ~RecordingServices() override;

  std::vector<std::string> calls;
  bool Called(const std::string& call) const;

  // Answers.
  bool hasCoreApplication = true;
  bool onlineSucceeds = true;
  std::optional<int> launchScene;
  ostrel::SystemLanguage audioLanguage = ostrel::SystemLanguage::English;

  ostrel::SystemLanguage GetSystemLanguage(const std::string& language) override;
  void ShowTitleMenu() override;
  void MapVisual(bool show) override;
  void SetBlur(bool enabled) override;
  void SetMessageFontSize(const std::string& fontSize) override;
  void SetSceneTransitionerValue(float value) override;
  void SetSceneTransitionerPanelAlpha(float alpha) override;
  bool SetMainCameraPostEffectEnabled(bool enabled) override;
  bool HasCoreApplication() override;
  void RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure,
                           bool silentFailure) override;
  std::optional<int> LaunchScene() override;
  void UpgradeAllSaveFiles() override;
  ostrel::SystemLanguage CurrentLanguage() override;
  void SetCurrentLanguage(ostrel::SystemLanguage language) override;
  void Relocalize(const std::string& fromLanguage, const std::string& toLanguage) override;
  std::shared_ptr<ostrel::AsyncOperation> InitializeServices() override;
};

}  // namespace MOSK::VARN::testing
