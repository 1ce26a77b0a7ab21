/*
 * Drives whole download passes, and the bundle downloader by itself, against local test servers
 * and temporary folders. The pass tests start the routine on a host behaviour, tick the engine
 * until it ends, and then compare the cache, the manifests, the preferences, the log and the
 * loading screen with what the pass should leave. A sentinel routine on the same host shows
 * whether a failed pass stopped the owner's routines. The remaining tests check cause ranking,
 * address rules, retry timeouts, parallel requests and progress arithmetic without a pass.
 */
#include "startup/assets_downloader.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "platform/engine/core/application.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/bundles/resource_service.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/web/web_request.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "startup/startup_testing.h"
#include "startup/ui_startup_process.h"
#include "startup/web_request_bundle_downloader.h"

namespace MOSK::VARN {
namespace {

using ostrel::File;
using ostrel::Path;
using ostrel::TestRequest;
using ostrel::TestResponse;
using ostrel::bundles::BundleCache;
using ostrel::bundles::BundleSettings;
using ostrel::bundles::testing::Snapshot;
using testing::BundleServer;
using testing::RunFrames;
using testing::StartupEnvironment;
using testing::TestBundle;
using testing::TextEntries;

// For "en" this gives a bundle named "localization/main/en" holding one text,
// "Localization/Main/Main_en.bytes". Changing the text changes the bundle's content while its name
// stays.
TestBundle Table(const std::string& lang, const std::string& text) {
  return {"localization/main/" + lang, TextEntries({{"Localization/Main/Main_" + lang + ".bytes", text}}), {}};
}

// The application object's side of a pass: a host whose routines the pass
// runs in (and stops on failure), the downloader, and the loading screen.
class DownloadPassTest : public ::testing::Test {
 protected:
  // The downloader sits beside the host but is told to stop the host's routines, which is where
  // the pass and the sentinel run. The tick comes before any pass so that the screen has been
  // through its start.
  void SetUp() override {
    auto* object = ostrel::GameObject::Create("PersistentGameObject");
    host = object->AddComponent<ostrel::Behaviour>();
    downloader = object->AddComponent<AssetsDownloader>();
    downloader->routineOwner = ostrel::Ref<ostrel::Behaviour>(host);
    screen = UIStartupProcess::Create();
    engine.Tick(1.0f / 60.0f);  // Start of the screen
    // A routine of the application object that must stop with a failed pass.
    host->StartCoroutine(Sentinel(&sentinelFrames));
  }

  // Adds one per frame for as long as it lives. It has no end of its own, so a count that stands
  // still means the routine was stopped from outside.
  static ostrel::Routine Sentinel(int* frames) {
    for (;;) {
      ++*frames;
      co_await ostrel::NextFrame{};
    }
  }

  // Runs a pass to its end, pressing Proceed when the download popup shows.
  bool RunPass(bool isStreamingAssets, double seconds = 30) {
    bool ended = false;
    // The wrapper runs on the host, so a failed pass stops it as well and its flag then stays
    // false.
    host->StartCoroutine(Pass(downloader, isStreamingAssets, &ended));
    // There are two ways to end. A pass that returns sets the flag; a failed one is seen by the
    // cleared downloading state together with a stopped sentinel. The order of the conditions
    // matters, because the sentinel check ticks the engine and should not run while a pass is
    // still downloading.
    return RunFrames(
        engine, [&] { return ended || (!downloader->IsDownloading() && sentinelStopped()); }, seconds, [&] {
          // The text is recorded before the click, so a test can count the popups as well as read
          // them. Without the click a server pass with missing bundles would wait at the popup.
          if (screen->AdditionalDownloadPopup->activeSelf()) {
            popupTexts.push_back(screen->AdditionalDownloadText->text());
            screen->AdditionalDownloadProceedClicked();
          }
        });
  }

  // Takes plain pointers, which are copied into the coroutine frame; what they point to must live
  // until the routine ends or is stopped.
  static ostrel::Routine Pass(AssetsDownloader* d, bool isStreamingAssets, bool* ended) {
    auto pass = d->CoroutineDownloadAssetBundles(isStreamingAssets);
    co_await std::move(pass);
    *ended = true;
  }

  // Not a pure query: it advances the engine by one frame and compares the counter before and
  // after. A live sentinel gives a difference of one.
  bool sentinelStopped() {
    const int before = sentinelFrames;
    engine.Tick(1.0f / 60.0f);
    return sentinelFrames == before;
  }

  std::string percentage() const { return screen->LoadingPercentageText->text(); }

  // Members are built in this order and destroyed in reverse, so the engine is there before the
  // environment and outlives it.
  ostrel::Engine engine;
  StartupEnvironment env;
  ostrel::Behaviour* host = nullptr;
  AssetsDownloader* downloader = nullptr;
  UIStartupProcess* screen = nullptr;
  // The sentinel writes here through a pointer from its first step on.
  int sentinelFrames = 0;
  // Grows over all passes of a test; a test that counts the popups of a later pass clears it
  // first.
  std::vector<std::string> popupTexts;
};

// The full success path: fetch, popup, install, commit and remember. The sentinel must still be
// counting at the end, since a good pass stops nothing.
TEST_F(DownloadPassTest, GoodBundleInstallsAndTheOldManifestIsKeptAsBak) {
  BundleServer server;
  const std::string manifestText = server.Offer({Table("en", "KEY,English\nA,new\n")});
  ostrel::Directory::CreateDirectory(env.writable());
  const std::string writableManifest = Path::Combine(env.writable(), "manifest.json");
  // An earlier manifest has to be present, or the commit would have nothing to move to the ".bak"
  // file.
  File::WriteAllText(writableManifest, R"({"bundles": []})");

  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_FALSE(screen->NoInternetPopup->activeSelf());
  EXPECT_EQ(File::ReadAllText(writableManifest), manifestText);
  EXPECT_EQ(File::ReadAllText(writableManifest + ".bak"), R"({"bundles": []})");
  auto manifest = ostrel::bundles::Manifest::Parse(manifestText);
  EXPECT_TRUE(BundleCache::IsCached(manifest->bundles()[0]));
  ASSERT_EQ(popupTexts.size(), 1u);
  // The bundle is far below half a megabyte, so its size rounds to 0.
  EXPECT_EQ(popupTexts[0], "New content is available (0 MB). Download it now?");
  // The pass writes this closing line itself after a successful download, from the last reported
  // total.
  EXPECT_EQ(percentage(), "0 MB/0 MB (100%)");
  // The first manifest of the version is remembered.
  EXPECT_EQ(Common::MOSKPlayerPrefs::GetString(AssetsDownloader::CachedManifestKey()), manifest->ToJson());
  EXPECT_GT(sentinelFrames, 0);
  EXPECT_FALSE(sentinelStopped());
}

// One way for the server to spoil a bundle's answer, with the cause the pass must derive from it.
// The callback receives the intact bytes, so a case can damage them or ignore them.
struct FailureCase {
  const char* name;
  std::function<void(TestResponse&, const std::string& body)> answer;
  StartupProblem cause;
};

// Joins the pass fixture with the parameter, so each case runs as a test of its own with a fresh
// environment.
class DownloadFailureTest : public DownloadPassTest, public ::testing::WithParamInterface<FailureCase> {};

// A bundle that does not install counts as done: the start goes on with the
// cache as it was, the old writable manifest and nothing remembered, and the
// loading screen names the cause.
TEST_P(DownloadFailureTest, LeavesCacheAndManifestAndGoesOnNamingTheCause) {
  BundleServer server;
  const TestBundle bundle = Table("en", "KEY,English\nA," + std::string(20000, 'x') + "\n");
  // Two bundles are offered and one is spoiled, which shows that a failure does not keep the other
  // from being installed.
  server.Offer({bundle, Table("fr", "KEY,French\nA,b\n")});
  ostrel::bundles::BundleInfo info;
  // Packed again to learn the file name to override and the correct bytes. This relies on equal
  // content packing to the same file that the server offers.
  const auto bytes = ostrel::bundles::testing::PackTestBundle(bundle, &info);
  const std::string body(bytes.begin(), bytes.end());
  auto answer = GetParam().answer;
  // The handler holds its own copies of the callback and the body, so it does not depend on the
  // test's locals.
  server.Override(info.file, [answer, body](const TestRequest&, TestResponse& r) { answer(r, body); });
  // A previous state: an older manifest and an unrelated cached bundle.
  ostrel::bundles::BundleInfo older;
  auto olderBytes = ostrel::bundles::testing::PackTestBundle(Table("de", "KEY,German\n"), &older);
  // The older bundle enters the cache through staging and installation, as a downloaded one would,
  // so the starting state is a real one.
  const std::string staged = BundleCache::NewStagingPath(older);
  File::WriteAllBytes(staged, olderBytes);
  ASSERT_TRUE(BundleCache::Install(older, staged));
  File::WriteAllText(Path::Combine(env.writable(), "manifest.json"), ostrel::bundles::Manifest::FromBundles({older})->ToJson());
  // Taken after the old state is complete and right before the pass, as the baseline for the
  // comparison below.
  const auto before = Snapshot(env.writable());

  ostrel::LogCapture log;
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_EQ(downloader->Problem(), GetParam().cause);
  // The French bundle came in; the rest is as it was.
  ostrel::bundles::BundleInfo french;
  ostrel::bundles::testing::PackTestBundle(Table("fr", "KEY,French\nA,b\n"), &french);
  EXPECT_TRUE(BundleCache::IsCached(french));
  // The French bundle is the one permitted change. With it evicted, the folder must match the
  // baseline exactly, which also shows that no staging file or new manifest stayed behind.
  BundleCache::Evict(french);
  EXPECT_EQ(Snapshot(env.writable()), before);
  // Remembering happens after a complete download, so one failed bundle is enough to prevent it.
  EXPECT_FALSE(Common::MOSKPlayerPrefs::HasKey(AssetsDownloader::CachedManifestKey()));
  EXPECT_FALSE(screen->NoInternetPopup->activeSelf());
  ASSERT_TRUE(screen->ProblemNotice->activeSelf());
  EXPECT_EQ(screen->ProblemNoticeText->text(), StartupProblemText(GetParam().cause));
  EXPECT_FALSE(sentinelStopped());
  // The closing 100% line belongs to the success path; a failed download must not look finished.
  EXPECT_EQ(percentage().find("(100%)"), std::string::npos) << percentage();
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Asset bundle " + info.file + " was not installed (" +
                                                       StartupProblemName(GetParam().cause) + ")"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFailureTest,
    ::testing::Values(
        FailureCase{"WrongHash",
                    [](TestResponse& r, const std::string& body) {
                      r.body = body;
                      // Flipping one bit keeps the length, so a size check would pass and the hash
                      // has to reveal the damage.
                      r.body[r.body.size() / 2] ^= 1;
                    },
                    StartupProblem::ServerError},
        FailureCase{"TruncatedBody", [](TestResponse& r, const std::string& body) { r.body = body.substr(0, 1000); },
                    StartupProblem::ServerError},
        FailureCase{"EndlessBody", [](TestResponse& r, const std::string&) { r.endless = true; },
                    StartupProblem::ServerError},
        FailureCase{"NotFound", [](TestResponse& r, const std::string&) { r.status = 404; }, StartupProblem::ServerError},
        FailureCase{"ServerError", [](TestResponse& r, const std::string&) { r.status = 500; },
                    StartupProblem::ServerError},
        FailureCase{"DroppedConnection",
                    [](TestResponse& r, const std::string& body) {
                      r.body = body;
                      // The body is the right one, so the broken connection alone makes the case
                      // fail, and that counts as being offline rather than as a server error.
                      r.dropConnection = true;
                    },
                    StartupProblem::Offline},
        FailureCase{"TimeOut",
                    [](TestResponse& r, const std::string& body) {
                      r.body = body;
                      // The wait has to be longer than the attempt timeouts in force here, or the
                      // intact body would arrive and be installed.
                      r.delaySeconds = 3;
                    },
                    StartupProblem::Offline}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Endless answers are cut off near their bound: the manifest at 16 MB, a
// bundle at its declared size; neither memory nor the disk takes more.
TEST_F(DownloadPassTest, EndlessManifestIsCutOffAtItsBound) {
  BundleServer server;
  server.Offer({Table("en", "KEY,English\n")});
  // Only the manifest is overridden. With no remembered, writable or shipped manifest to fall back
  // on, the pass has to fail.
  server.Override("manifest.json", [](const TestRequest&, TestResponse& r) { r.endless = true; });
  ostrel::LogCapture log;
  ASSERT_TRUE(RunPass(false));
  EXPECT_TRUE(downloader->Failed());  // nothing else to go by on a first start
  EXPECT_EQ(downloader->Problem(), StartupProblem::ServerError);
  // The bound is 16 * 1024 * 1024 = 16777216 bytes.
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "limit of 16777216 bytes"));
  // 64u << 20 is 67108864, four times the bound. That leaves room for bytes sent before the cut
  // takes effect, yet a reader without a limit would pass it.
  EXPECT_LT(server.server().EndlessBytesSent(), 64u << 20);
  EXPECT_TRUE(screen->NoInternetPopup->activeSelf());
  // The popup keeps the cause of the failed fetch and does not fall back to the offline text.
  EXPECT_EQ(screen->NoInternetText->text(), StartupProblemText(StartupProblem::ServerError));
}

TEST_F(DownloadPassTest, ARedirectToHttpIsRefused) {
  ostrel::TestWebServer plain;
  // The target would answer with a valid empty manifest, so following the redirect would turn the
  // pass into a success and the test would notice.
  plain.On("GET", "*", ostrel::TestWebServer::Respond(200, R"({"bundles": []})"));
  BundleServer server;
  server.Offer({Table("en", "KEY,English\n")});
  const std::string away = plain.baseUrl() + "/manifest.json";
  server.Override("manifest.json", [away](const TestRequest&, TestResponse& r) {
    r.status = 302;
    r.SetHeader("Location", away);
  });
  ostrel::LogCapture log;
  ASSERT_TRUE(RunPass(false));
  // No request at the target means that the redirect was refused before the other server was
  // contacted, not after its answer.
  EXPECT_EQ(plain.RequestCount(), 0u);
  EXPECT_TRUE(downloader->Failed());
  EXPECT_EQ(downloader->Problem(), StartupProblem::ServerError);
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "not https was refused"));
}

TEST_F(DownloadPassTest, AStagingFileOfAnInterruptedPassIsRemoved) {
  BundleServer server;
  server.Offer({Table("en", "KEY,English\n")});
  ostrel::Directory::CreateDirectory(BundleCache::StagingFolder());
  const std::string planted = Path::Combine(BundleCache::StagingFolder(), "0123-99-1.part-abcdef");
  // Planted before the pass starts, because the staging folder is cleared at the beginning of a
  // pass and not at its end.
  File::WriteAllText(planted, std::string(100000, 'p'));
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_FALSE(File::Exists(planted));
}

// A same-size damaged copy in the cache is found when it is opened, evicted,
// and fetched again by the next pass.
TEST_F(DownloadPassTest, ADamagedCachedBundleIsEvictedAndFetchedAgain) {
  BundleServer server;
  const std::string manifestText = server.Offer({Table("en", "KEY,English\nA,a\n")});
  ASSERT_TRUE(RunPass(false));
  const auto info = ostrel::bundles::Manifest::Parse(manifestText)->bundles()[0];
  ASSERT_TRUE(BundleCache::IsCached(info));
  auto bytes = *File::ReadAllBytes(BundleCache::PathFor(info));
  // One flipped bit leaves the length as it was, so the cache's quick check still accepts the file
  // and the damage shows when the bundle is opened.
  bytes[bytes.size() / 3] ^= 0x20;
  File::WriteAllBytes(BundleCache::PathFor(info), bytes);
  ASSERT_TRUE(BundleCache::IsCached(info));  // same size

  ostrel::LogCapture log;
  auto service = ostrel::bundles::ResourceService::Create(env.writable(), true);
  ASSERT_TRUE(service);
  // Loading is what finds the damage: it must fail, and it must also evict the copy, or the next
  // pass would see nothing missing.
  EXPECT_FALSE(service->LoadBundlesNow({info.name})->ok());
  EXPECT_TRUE(log.Contains(ostrel::LogType::Warning, "the cached copy is evicted"));
  EXPECT_FALSE(BundleCache::IsCached(info));

  // Counts requests for this bundle's file alone, so the manifest request of the second pass does
  // not disturb the numbers.
  auto bundleRequests = [&] {
    size_t n = 0;
    for (const auto& request : server.server().Requests())
      if (request.path.find(info.file) != std::string::npos) ++n;
    return n;
  };
  const size_t before = bundleRequests();
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  // Exactly one more request: the evicted bundle is fetched again, once and without retries.
  EXPECT_EQ(bundleRequests(), before + 1);
  // The same service instance is used again, which shows that its earlier failure does not stick
  // to the bundle.
  auto reopened = service->LoadBundlesNow({info.name});
  ASSERT_TRUE(reopened->ok()) << reopened->error();
  EXPECT_EQ(reopened->bundles()[0]->GetAsset<ostrel::TextAsset>("Localization/Main/Main_en.bytes")->text(),
            "KEY,English\nA,a\n");
}

TEST_F(DownloadPassTest, PlainHttpIsRefusedWithoutTheTestSetting) {
  ostrel::TestWebServer plain;
  // A usable manifest waits behind the plain address, so a pass that accepted http would succeed
  // here.
  plain.On("GET", "*", ostrel::TestWebServer::Respond(200, R"({"bundles": []})"));
  AssetsDownloader::SetAssetBundlesURL(plain.baseUrl());
  ostrel::LogCapture log;
  ASSERT_TRUE(RunPass(false));
  EXPECT_EQ(plain.RequestCount(), 0u);
  // This is the text of the exception thrown when the downloader is built. The pass logs it and
  // goes on without a downloader, which on a first start ends in the popup.
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Invalid uri:http://127.0.0.1"));
  EXPECT_TRUE(downloader->Failed());  // no manifest anywhere
  EXPECT_TRUE(screen->NoInternetPopup->activeSelf());
}

TEST_F(DownloadPassTest, OfflineWithEverythingCachedNeedsNoNetwork) {
  BundleServer server;
  server.Offer({Table("en", "KEY,English\n")});
  ASSERT_TRUE(RunPass(false));  // online: installs and remembers the manifest
  // Baseline for the offline pass, which must add nothing to it.
  const size_t requests = server.server().RequestCount();
  // From here on the pass has to take the remembered manifest. All its bundles are cached, so the
  // list of missing ones is empty and neither popup nor download follows.
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  popupTexts.clear();
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_EQ(server.server().RequestCount(), requests);
  EXPECT_TRUE(popupTexts.empty());
  EXPECT_FALSE(screen->NoInternetPopup->activeSelf());
}

TEST_F(DownloadPassTest, OfflineFirstStartServesTheShippedManifest) {
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), {Table("en", "KEY,English\nA,shipped\n")});
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  // Works with the network off because the shipped folder is read through a file URL.
  ASSERT_TRUE(RunPass(true));
  EXPECT_FALSE(downloader->Failed());
  const std::string key = AssetsDownloader::CachedManifestKey();
  ASSERT_TRUE(Common::MOSKPlayerPrefs::HasKey(key));
  const std::string shippedManifest = Common::MOSKPlayerPrefs::GetString(key);
  // The shipped bundles are cached and their manifest is the writable one.
  EXPECT_EQ(File::ReadAllText(Path::Combine(env.writable(), "manifest.json")),
            File::ReadAllText(Path::Combine(env.shipped(), "manifest.json")));
  // The server pass finds the manifest remembered by the shipped pass, and its bundles are cached
  // already, so the player sees no popup.
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_FALSE(screen->NoInternetPopup->activeSelf());
  EXPECT_TRUE(popupTexts.empty());

  // Online later: a new server manifest is installed but the remembered one stays.
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork);
  BundleServer server;
  // The same bundle name with other content counts as a missing bundle, so this pass asks for a
  // download once.
  server.Offer({Table("en", "KEY,English\nA,server\n")});
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_EQ(popupTexts.size(), 1u);
  // The remembered manifest is written once per version, so the server's newer one replaces the
  // writable file but not this value.
  EXPECT_EQ(Common::MOSKPlayerPrefs::GetString(key), shippedManifest);
}

TEST_F(DownloadPassTest, ShippedFolderWithSpacesAndHashSigns) {
  // Unescaped, the '#' would start a URL fragment and cut the path short, and the manifest would
  // not be found.
  const std::string folder = Path::Combine(env.bundles().root(), "my shipped #1");
  BundleSettings::SetReadOnlyFolder(folder);
  const auto manifest = ostrel::bundles::testing::WriteBundleFolder(folder, {Table("en", "KEY,English\n")});
  ASSERT_TRUE(RunPass(true));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_TRUE(BundleCache::IsCached(manifest.bundles()[0]));
}

TEST_F(DownloadPassTest, NoManifestAnywhereShowsThePopup) {
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  ostrel::LogCapture log;
  // A missing shipped manifest is logged but is not treated as a problem, so the pass returns
  // normally and the host's routines keep running.
  ASSERT_TRUE(RunPass(true));  // nothing shipped: the pass ends quietly
  EXPECT_FALSE(downloader->Failed());
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "No Assetbundles found in StreamingAssets folder"));
  ASSERT_TRUE(RunPass(false));
  EXPECT_TRUE(downloader->Failed());
  EXPECT_TRUE(screen->NoInternetPopup->activeSelf());
  // The failed pass stops the routines of its owner, and the sentinel is one of them.
  EXPECT_TRUE(sentinelStopped());
}

TEST_F(DownloadPassTest, MissingServerManifestFallsBackToTheCachedOne) {
  BundleServer server;
  server.Offer({Table("en", "KEY,English\n")});
  ASSERT_TRUE(RunPass(false));
  // The first pass has left a remembered manifest and a filled cache. The 404 now forces the
  // fallback, and as no bundle is missing the pass ends well.
  server.Override("manifest.json", [](const TestRequest&, TestResponse& r) { r.status = 404; });
  ostrel::LogCapture log;
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Assetbundles are missing from the server!"));
}

TEST_F(DownloadPassTest, AnUnusableVersionGetsNoServerPassAndNoCachedManifest) {
  BundleServer server;
  server.Offer({Table("en", "KEY,English\n")});
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), {Table("en", "KEY,English\nA,shipped\n")});
  ostrel::bundles::testing::TempFolder data;  // no "_version" in it
  // The data path and the version are shared by the whole process, so the old path is saved here
  // and both are put back at the end for the tests that follow.
  const std::string previous = ostrel::Application::dataPath();
  ostrel::Application::SetDataPath(data.path());
  // Drops the version read earlier, so that the next query looks in the new folder.
  Common::Version::ResetForTests();
  ASSERT_EQ(Common::Version::RawVersion(), "err");
  ostrel::LogCapture log;
  ASSERT_TRUE(RunPass(true));  // the shipped bundles still serve
  ASSERT_TRUE(RunPass(false));
  EXPECT_FALSE(downloader->Failed());
  // The server pass returns before it builds a location, although a server is configured and
  // reachable.
  EXPECT_EQ(server.server().RequestCount(), 0u);
  EXPECT_EQ(AssetsDownloader::CachedManifestKey(), "");
  EXPECT_FALSE(Common::MOSKPlayerPrefs::HasKey("CACHED_MANIFEST_err"));
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "The application version \"err\" is unusable"));
  // The shipped pass installed and committed its manifest, since that needs no version; only the
  // remembering is skipped.
  EXPECT_TRUE(File::Exists(Path::Combine(env.writable(), "manifest.json")));
  ostrel::Application::SetDataPath(previous);
  Common::Version::ResetForTests();
}

// The cause a message names: a full disk before everything, a shipped file is
// the installation's, a connection error is being offline, the rest the server's.
TEST(StartupProblemTest, CausesAndTheOneNamed) {
  // One failure as the downloader would report it: whether the source was the shipped folder,
  // whether the connection failed, and the error text.
  struct Case {
    bool shipped;
    bool connection;
    const char* error;
    StartupProblem cause;
  };
  // Rows that meet two conditions show the precedence. A shipped file with a connection error
  // counts as damage, and "File too large" counts as lack of space even with the connection flag
  // set.
  const Case cases[] = {
      {false, false, "HTTP 500", StartupProblem::ServerError},
      {false, true, "Request timeout", StartupProblem::Offline},
      {true, false, "SHA-256 ab where the manifest says cd", StartupProblem::DamagedInstallation},
      {true, true, "Cannot read the file", StartupProblem::DamagedInstallation},
      {false, false, "Cannot write the download file: No space left on device", StartupProblem::OutOfSpace},
      {true, false, "Cannot store: Disk quota exceeded", StartupProblem::OutOfSpace},
      {false, true, "Cannot write the download file: File too large", StartupProblem::OutOfSpace},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyFetchFailure(c.shipped, c.connection, c.error), c.cause) << c.error;
  // The order of the arguments must not decide: the worse cause stands second in this pair and
  // first in the next. None gives way to a real cause.
  EXPECT_EQ(Worse(StartupProblem::Offline, StartupProblem::DamagedInstallation), StartupProblem::DamagedInstallation);
  EXPECT_EQ(Worse(StartupProblem::OutOfSpace, StartupProblem::ServerError), StartupProblem::OutOfSpace);
  EXPECT_EQ(Worse(StartupProblem::None, StartupProblem::Offline), StartupProblem::Offline);
  // Every cause has its key and a text; the English one stands in before the tables load.
  for (StartupProblem p : {StartupProblem::Offline, StartupProblem::ServerError, StartupProblem::DamagedInstallation,
                           StartupProblem::OutOfSpace}) {
    EXPECT_NE(std::string(StartupProblemKey(p)), "");
    EXPECT_NE(StartupProblemText(p), "");
  }
  // A localised text replaces the built-in English one as soon as its key is set. The table is
  // shared, so it is reset afterwards.
  ostrel::ui::Localization::Set("STARTUP_PROBLEM_SERVER", "translated");
  EXPECT_EQ(StartupProblemText(StartupProblem::ServerError), "translated");
  ostrel::ui::Localization::Reset();
}

// ---------------------------------------------------------------------------
// The downloader on its own.

class BundleDownloaderTest : public ::testing::Test {
 protected:
  // No loading screen and no pass component here; the tests start the downloader's routine on a
  // host of their own.
  ostrel::Engine engine;
  StartupEnvironment env;
};

TEST_F(BundleDownloaderTest, NeverMoreThanMaxTaskCountInFlight) {
  BundleServer server;
  std::vector<TestBundle> bundles;
  // Ten bundles with different names and texts, so that ten separate files have to be requested.
  for (int i = 0; i < 10; ++i) bundles.push_back(Table("l" + std::to_string(i), "KEY,X\nA," + std::to_string(i) + "\n"));
  const auto manifest = ostrel::bundles::Manifest::Parse(server.Offer(bundles));
  // Each answer is held back long enough for requests to overlap. With instant answers the limit
  // of 3 might not be reached and the check would prove little.
  server.SetDelay(0.15);
  WebRequestBundleDownloader downloader(AssetsDownloader::GetServerAssetBundlesPath(false), 3);
  auto* host = ostrel::GameObject::Create("host")->AddComponent<ostrel::Behaviour>();
  auto result = std::make_shared<BundleOperationResult<bool>>();
  std::vector<float> values;
  host->StartCoroutine(downloader.DownloadBundles(
      manifest->bundles(), [&](const DownloadProgress& p) { values.push_back(p.Value()); }, result));
  ASSERT_TRUE(RunFrames(engine, [&] { return result->done; }));
  EXPECT_TRUE(result->ok()) << result->error;
  // Equality checks both sides: the limit is not exceeded, and it is also used to the full.
  EXPECT_EQ(server.maxInFlight(), 3);
  // One request per bundle, so nothing was fetched twice.
  EXPECT_EQ(server.server().RequestCount(), 10u);
  ASSERT_FALSE(values.empty());
  EXPECT_FLOAT_EQ(values.back(), 1.0f);
  // Progress adds up several parallel downloads and must still not step back at any report.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST_F(BundleDownloaderTest, DefaultScheduleTimesOutAfter10Then15Then20Seconds) {
  // Sets the 10, 15 and 20 second schedule explicitly, so the environment's own values do not
  // apply.
  BundleSettings::SetAttemptTimeouts({10, 15, 20});
  BundleServer server;
  const auto manifest = ostrel::bundles::Manifest::Parse(server.Offer({Table("en", "KEY,English\n")}));
  server.Override(manifest->bundles()[0].file, [](const TestRequest&, TestResponse& r) {
    r.body = std::string(100, 'x');
    // Dropping the connection makes an attempt fail at once, so the test need not sit through 10 +
    // 15 + 20 = 45 seconds.
    r.dropConnection = true;
  });
  std::vector<int> timeouts;
  // The hook sees each request with its timeout already set, so the schedule can be read without
  // waiting for it to expire.
  BundleSettings::SetRequestHook([&](ostrel::WebRequest& request) { timeouts.push_back(request.timeout); });
  WebRequestBundleDownloader downloader(AssetsDownloader::GetServerAssetBundlesPath(false), 1);
  auto* host = ostrel::GameObject::Create("host")->AddComponent<ostrel::Behaviour>();
  auto result = std::make_shared<BundleOperationResult<bool>>();
  ostrel::LogCapture log;
  // A null progress callback is accepted, so a caller that shows no progress need not supply one.
  host->StartCoroutine(downloader.DownloadBundles(manifest->bundles(), nullptr, result));
  ASSERT_TRUE(RunFrames(engine, [&] { return result->done; }));
  EXPECT_FALSE(result->ok());
  EXPECT_EQ(timeouts, (std::vector<int>{10, 15, 20}));
  // One warning for each of the three attempts; the final error then sums them up.
  EXPECT_EQ(log.Count(ostrel::LogType::Warning), 3u);
  EXPECT_TRUE(log.Contains(ostrel::LogType::Warning, "AssetBundleLoader: AssetBundle " + manifest->bundles()[0].file +
                                                         " failed to download from https://127.0.0.1"));
  EXPECT_NE(result->error.find("after 3 attempts"), std::string::npos) << result->error;
}

TEST(BundleDownloaderRulesTest, UrisTaskCountsAndSizes) {
  StartupEnvironment env;
  struct Uri {
    const char* uri;
    bool allowed;
  };
  // The rows cover the allowed schemes, those that are refused, and text without a scheme.
  // "jar:file" is refused even inside a file URL's path.
  for (const Uri& u : std::vector<Uri>{{"https://cdn.example/varn/prod/", true},
                                       {"file:///opt/varn/bundles/", true},
                                       {"file:///a/jar:file/x", false},
                                       {"http://cdn.example/", false},
                                       {"ftp://cdn.example/", false},
                                       {"jar:file:///a.apk!/assets", false},
                                       {"varn/prod", false},
                                       {"", false}})
    EXPECT_EQ(WebRequestBundleDownloader::IsAllowedAbsoluteUri(u.uri), u.allowed) << u.uri;
  // Plain http passes only with this setting, which the local test servers can use.
  BundleSettings::SetAllowInsecureHttp(true);
  EXPECT_TRUE(WebRequestBundleDownloader::IsAllowedAbsoluteUri("http://127.0.0.1:8080/"));

  try {
    // The constructor must throw, so the next line is reached only if a bad address was accepted.
    WebRequestBundleDownloader bad("ftp://x/", 1);
    ADD_FAILURE() << "ftp accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Invalid uri:ftp://x/");
  }
  try {
    WebRequestBundleDownloader bad("", 1);
    ADD_FAILURE() << "empty accepted";
  } catch (const std::exception& e) {
    // An empty address appears as "null" in the message, so that the log line does not simply end
    // after the colon.
    EXPECT_STREQ(e.what(), "Invalid uri:null");
  }

  WebRequestBundleDownloader d("https://cdn.example/varn", 0);
  // A count of 0 means twice the hardware threads, for example 16 with 8 threads. The standard
  // allows hardware_concurrency to return 0, hence the lower bound of 1.
  EXPECT_EQ(d.MaxTaskCount(), std::max(1, 2 * static_cast<int>(std::thread::hardware_concurrency())));
  d.SetMaxTaskCount(1);
  EXPECT_EQ(d.MaxTaskCount(), 1);
  // A negative count must not leave the downloader without a task, as it could then start no
  // request.
  d.SetMaxTaskCount(-5);
  EXPECT_GE(d.MaxTaskCount(), 1);
  EXPECT_EQ(d.GetAbsoluteUri("manifest.json"), "https://cdn.example/varn/manifest.json");
  WebRequestBundleDownloader slash("https://cdn.example/varn/", 1);
  // A base with or without a trailing slash gives the same address, with one slash before the file
  // name.
  EXPECT_EQ(slash.GetAbsoluteUri("manifest.json"), "https://cdn.example/varn/manifest.json");
  WebRequestBundleDownloader file("file:///opt/my%20bundles", 1);
  // The path for file access is unescaped, while the URI of the same file keeps or gains its %20.
  EXPECT_EQ(file.GetAbsolutePath("x y.bundle"), "/opt/my bundles/x y.bundle");
  EXPECT_EQ(file.GetAbsoluteUri("x y.bundle"), "file:///opt/my%20bundles/x%20y.bundle");

  // The popup's size: whole megabytes, halves to even.
  const std::int64_t MB = 1 << 20;
  // 1.5 rounds up to 2 and 2.5 rounds down to 2, as halves go to the even neighbour. Rounding
  // halves up would give 3 for the second.
  EXPECT_EQ(AssetsDownloader::DownloadSizeText(MB + MB / 2), "2");
  EXPECT_EQ(AssetsDownloader::DownloadSizeText(2 * MB + MB / 2), "2");
  EXPECT_EQ(AssetsDownloader::DownloadSizeText(MB * 4 / 10), "0");
  EXPECT_EQ(AssetsDownloader::DownloadSizeText(0), "0");

  // No server is configured yet, so the location is empty; the next step sets one.
  EXPECT_EQ(AssetsDownloader::GetServerAssetBundlesPath(false), "");
  AssetsDownloader::SetAssetBundlesURL("https://cdn.example/bucket/");
  // The slash at the end of the configured address does not show up twice in front of "varn".
  EXPECT_EQ(AssetsDownloader::GetServerAssetBundlesPath(false), "https://cdn.example/bucket/varn/prod/Android/0.1.0/");
  EXPECT_EQ(AssetsDownloader::CachedManifestKey(), "CACHED_MANIFEST_0.1.0");
}

TEST(DownloadProgressTest, ValueUnitsAndSpeed) {
  // The test's own clock in milliseconds, moved by hand so that the speeds come out exact.
  std::int64_t now = 5000;
  DownloadProgress::SetClock([&] { return now; });
  DownloadProgress empty;
  // A total of 0 must give 0 and not the result of a division by zero.
  EXPECT_EQ(empty.Value(), 0.0f);
  DownloadProgress p(4 << 20, 0);
  EXPECT_DOUBLE_EQ(p.GetTotalSize(UNIT::MB), 4.0);
  EXPECT_DOUBLE_EQ(p.GetTotalSize(UNIT::KB), 4096.0);
  EXPECT_DOUBLE_EQ(p.GetTotalSize(UNIT::GB), 4.0 / 1024);
  // A unit outside the enumeration is answered in bytes.
  EXPECT_DOUBLE_EQ(p.GetTotalSize(static_cast<UNIT>(7)), static_cast<double>(4 << 20));
  // No time has passed since the samples were taken: the speed keeps its value.
  p.SetCompletedSize(1000);
  // The clock has not moved since construction, so a rate would divide by zero; the speed stays at
  // its initial 0.
  EXPECT_EQ(p.GetSpeed(UNIT::BYTE), 0.0);
  EXPECT_FALSE(std::isnan(p.GetSpeed(UNIT::BYTE)));
  now += 500;  // samples stay; speed over 0.5 s
  p.SetCompletedSize(2000);
  // 2000 bytes since the first sample in 0.5 s make 4000 bytes per second.
  EXPECT_DOUBLE_EQ(p.GetSpeed(UNIT::BYTE), 4000.0);
  now += 600;  // 1.1 s after the first sample: the samples move on
  p.SetCompletedSize(3100);
  // 3100 bytes over the 1.1 s since the first sample are about 2818 bytes per second, so the speed
  // is worked out before the samples move on.
  EXPECT_NEAR(p.GetSpeed(UNIT::BYTE), 3100.0 / 1.1, 0.5);
  EXPECT_FLOAT_EQ(p.Value(), 3100.0f / (4 << 20));
  // The clock is shared and refers to a local of this test, so it has to be removed before that
  // variable goes out of scope.
  DownloadProgress::SetClock(nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
