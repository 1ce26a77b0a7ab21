/*
 * Gives start-up tests a controlled world: reset global settings, a local bundle server, a frame
 * loop with a time limit and fakes that log their calls. The server's handler answers from maps
 * that a test may replace while requests run, so a mutex guards them and atomics hold the counters
 * and the delay. The environment and the fakes change process-wide state in their constructors and
 * reset the seams in their destructors, so their lifetimes should enclose the code under test.
 */
#include "startup/startup_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/version.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/web/web_request.h"
#include "startup/assets_downloader.h"
#include "startup/download_progress.h"

namespace MOSK::VARN::testing {

StartupEnvironment::StartupEnvironment() {
  // The file is redirected before DeleteAll, so the clearing applies to the temporary preferences
  // and not to those in use before.
  ostrel::PlayerPrefs::SetFile(ostrel::Path::Combine(prefs_.path(), "prefs.json"));
  ostrel::PlayerPrefs::DeleteAll();
  ostrel::bundles::BundleSettings::SetAttemptTimeouts({1, 1});
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork);
  // Clears what an earlier test may have registered, so a RecordingServices must be created after
  // the environment.
  StartupServices::Reset();
  AssetsDownloader::SetAssetBundlesURL("");
  DownloadProgress::SetClock(nullptr);
}

StartupEnvironment::~StartupEnvironment() {
  ostrel::PlayerPrefs::DeleteAll();
  ostrel::NetworkStatus::SetOverride(std::nullopt);
  StartupServices::Reset();
  AssetsDownloader::SetAssetBundlesURL("");
}

BundleServer::BundleServer() {
  server_.On("GET", folderPath() + "*", [this](const ostrel::TestRequest& request, ostrel::TestResponse& response) {
    // Raises the recorded maximum without a lock. If now is 3 and the maximum 2, the exchange
    // stores 3; if another request has stored 4 meanwhile, the failed exchange reloads seen as 4
    // and the loop ends.
    const int now = ++inFlight_;
    int seen = maxInFlight_.load();
    while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
    }
    // The wait happens before the mutex is taken, so delayed requests overlap and show up in
    // maxInFlight.
    const double delay = delay_.load();
    if (delay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    const std::string file = request.path.substr(folderPath().size());
    // Copied under the lock but called after it is released, so a slow handler holds up no other
    // request and may itself call Override.
    ostrel::TestHandler handler;
    {
      std::lock_guard lock(mutex_);
      // An override wins over an offered file of the same name, and can also answer for a file
      // that was never offered.
      auto o = overrides_.find(file);
      if (o != overrides_.end()) {
        handler = o->second;
      } else if (auto f = files_.find(file); f != files_.end()) {
        response.status = 200;
        response.body = f->second;
        response.contentType = "application/octet-stream";
      } else {
        response.status = 404;
        response.body = "Not Found";
      }
    }
    if (handler) handler(request, response);
    --inFlight_;
  });
  AssetsDownloader::SetAssetBundlesURL(server_.baseUrl());
}

// The handler uses the mutex and the maps, which are declared after server_ and so destroyed
// before it. The server is therefore stopped here, while they still exist.
BundleServer::~BundleServer() { server_.Stop(); }

std::string BundleServer::folderPath() const {
  return "/varn/prod/Android/" + Common::Version::RawVersion() + "/";
}

// Packs the bundles and builds the manifest without the lock, then swaps the whole set in at once,
// so a request sees either the old files or the new ones. Overrides stay in force across offers.
std::string BundleServer::Offer(const std::vector<TestBundle>& bundles) {
  std::vector<ostrel::bundles::BundleInfo> infos;
  std::map<std::string, std::string> files;
  for (const TestBundle& b : bundles) {
    ostrel::bundles::BundleInfo info;
    auto bytes = ostrel::bundles::testing::PackTestBundle(b, &info);
    files[info.file] = std::string(bytes.begin(), bytes.end());
    infos.push_back(info);
  }
  auto manifest = ostrel::bundles::Manifest::FromBundles(infos);
  EXPECT_TRUE(manifest);
  // If no manifest could be built, the expectation above has failed the test and an empty text is
  // served.
  const std::string text = manifest ? manifest->ToJson() : "";
  files["manifest.json"] = text;
  std::lock_guard lock(mutex_);
  files_ = std::move(files);
  return text;
}

void BundleServer::Override(const std::string& file, ostrel::TestHandler handler) {
  std::lock_guard lock(mutex_);
  overrides_[file] = std::move(handler);
}

bool RunFrames(ostrel::Engine& engine, const std::function<bool()>& done, double seconds,
               const std::function<void()>& eachFrame) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so one that already holds returns true without a
  // tick. The deadline follows the real clock, while each tick advances the engine by a fixed 1/60
  // s however long the frame took.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.Tick(1.0f / 60.0f);
    ostrel::WebRequestScheduler::PollWait(2);
    if (eachFrame) eachFrame();
  }
  return true;
}

// ---------------------------------------------------------------------------

RecordingServices::RecordingServices() {
  StartupServices::SetFrontEnd(this);
  StartupServices::SetInterface(this);
  StartupServices::SetSdk(this);
  StartupServices::SetScenario(this);
  StartupServices::SetAudio(this);
  StartupServices::SetEngine(this);
}

RecordingServices::~RecordingServices() { StartupServices::Reset(); }

// Matches the whole recorded text, arguments included: "MapVisual(true)" is found, "MapVisual"
// alone is not.
bool RecordingServices::Called(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Accepts a code or an English name; any other language, the empty string included, gives English.
ostrel::SystemLanguage RecordingServices::GetSystemLanguage(const std::string& language) {
  calls.push_back("GetSystemLanguage(" + language + ")");
  if (language == "fr" || language == "French") return ostrel::SystemLanguage::French;
  if (language == "de" || language == "German") return ostrel::SystemLanguage::German;
  return ostrel::SystemLanguage::English;
}
void RecordingServices::ShowTitleMenu() { calls.push_back("ShowTitleMenu"); }
void RecordingServices::MapVisual(bool show) { calls.push_back(std::string("MapVisual(") + (show ? "true" : "false") + ")"); }
void RecordingServices::SetBlur(bool enabled) { calls.push_back(std::string("SetBlur(") + (enabled ? "true" : "false") + ")"); }
void RecordingServices::SetMessageFontSize(const std::string& fontSize) {
  calls.push_back("SetMessageFontSize(" + fontSize + ")");
}
void RecordingServices::SetSceneTransitionerValue(float value) {
  // The cast drops the fraction: 1.0 is recorded as 1, but 0.5 as 0.
  calls.push_back("SetSceneTransitionerValue(" + std::to_string(static_cast<int>(value)) + ")");
}
void RecordingServices::SetSceneTransitionerPanelAlpha(float alpha) {
  calls.push_back("SetSceneTransitionerPanelAlpha(" + std::to_string(static_cast<int>(alpha)) + ")");
}
bool RecordingServices::SetMainCameraPostEffectEnabled(bool enabled) {
  calls.push_back(std::string("PostEffect(") + (enabled ? "true" : "false") + ")");
  return true;
}
// Plain queries such as this one, LaunchScene and CurrentLanguage answer from the fields and leave
// no entry in calls.
bool RecordingServices::HasCoreApplication() { return hasCoreApplication; }
void RecordingServices::RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure,
                                            bool silentFailure) {
  calls.push_back(std::string("RequireOnlineStatus(") + (silentFailure ? "silent" : "loud") + ")");
  // The callback runs before this method returns, so the caller must be ready for it during the
  // call.
  if (onlineSucceeds) {
    if (onSuccess) onSuccess();
  } else if (onFailure) {
    onFailure();
  }
}
std::optional<int> RecordingServices::LaunchScene() { return launchScene; }
void RecordingServices::UpgradeAllSaveFiles() { calls.push_back("UpgradeAllSaveFiles"); }
ostrel::SystemLanguage RecordingServices::CurrentLanguage() { return audioLanguage; }
void RecordingServices::SetCurrentLanguage(ostrel::SystemLanguage language) {
  // Stored as well as recorded, so a later CurrentLanguage returns the new value.
  audioLanguage = language;
  calls.push_back(std::string("SetAudioLanguage(") + ostrel::SystemLanguageName(language) + ")");
}
void RecordingServices::Relocalize(const std::string& fromLanguage, const std::string& toLanguage) {
  calls.push_back("Relocalize(" + fromLanguage + "," + toLanguage + ")");
}
std::shared_ptr<ostrel::AsyncOperation> RecordingServices::InitializeServices() {
  calls.push_back("InitializeServices");
  // There is no operation to wait for; the caller has to accept null.
  return nullptr;
}

}  // namespace MOSK::VARN::testing
