/*
 * Drives the start-up sequence through a test engine, from loading the "Start" scene to the title
 * menu, and checks the texts, logos, scenes, log lines and service calls it leaves behind. The
 * fixture registers the scenes and four campaigns; a test that needs bundles or preferences sets
 * them up before Boot, because loading "Start" sets the sequence going. While frames run, Watch
 * notes what the screen shows and accepts the download popup, so that a sequence that asks for a
 * download can go on. Localization, the preferences and the scene registry are shared state that
 * outlives one boot. The start-up screen and Connect are also tested on their own, without the
 * fixture.
 */
#include "startup/persistent_game_object.h"

#include <gtest/gtest.h>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/time.h"
#include "platform/engine/web/web_request.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "startup/assets_downloader.h"
#include "startup/connect.h"
#include "startup/start_scene.h"
#include "startup/startup_testing.h"
#include "startup/ui_startup_process.h"

namespace MOSK::VARN {
namespace {

using Common::MOSKPlayerPrefs;
using ostrel::LogType;
using ostrel::SceneManager;
using ostrel::ui::Localization;
using testing::BundleServer;
using testing::RecordingServices;
using testing::RunFrames;
using testing::StartupEnvironment;
using testing::TestBundle;
using testing::TextEntries;

// The height is fixed, so the width is what tells one logo from another once it is loaded: 4 for
// English, 6 for French.
std::vector<uint8_t> Png(int width) {
  ostrel::Texture2D texture(width, 2);
  return texture.EncodeToPNG();
}

// The argument is pasted unescaped between the braces, so it has to be empty or a list of "Name":
// true pairs. The keys are language names such as French, not codes such as fr.
std::string Support(const std::string& languages) {
  return R"({"type": "MOSK.VARN.LanguageSupportModel", "fields": {"LanguagesSupported": {)" + languages + "}}}";
}

// Campaigns DEMO (French too), FOUR (its table bundle is missing), TWO
// (English only) and THREE (no language-support asset), and the bundles of
// the main texts in English and French.
std::vector<TestBundle> ShippedSet() {
  // The logo bundles are filled by hand because their assets are PNG bytes, while the tables below
  // go through TextEntries.
  TestBundle logoEn{"textures/logo/en", {}, {}};
  logoEn.assets["Textures/Logos/Varn Localized Logos/VRN01_Logo_EN.png"] = Png(4);
  TestBundle logoFr{"textures/logo/fr", {}, {}};
  logoFr.assets["Textures/Logos/Varn Localized Logos/VRN01_Logo_FR.png"] = Png(6);
  // The language-support bundle has to stay first in this list: one test removes it with
  // erase(set.begin()).
  return {
      {"localization/languagesupports",
       TextEntries({{"Localization/Main/LanguageSupport.asset", Support(R"("French": true)")},
                    {"Localization/DEMO/LanguageSupport.asset", Support(R"("French": true)")},
                    {"Localization/FOUR/LanguageSupport.asset", Support("")},
                    {"Localization/TWO/LanguageSupport.asset", Support("")}}),
       {}},
      {"localization/main/en", TextEntries({{"Localization/Main/Main_en.bytes", "KEY,English\nHELLO,Hello\nMAIN_ONLY,main\n"}}), {}},
      {"localization/main/fr", TextEntries({{"Localization/Main/Main_fr.bytes", "KEY,French\nHELLO,Bonjour\n"}}), {}},
      {"localization/demo/en", TextEntries({{"Localization/DEMO/DEMO_en.bytes", "KEY,English\nDEMO_TITLE,Demo\n"}}), {}},
      {"localization/demo/fr", TextEntries({{"Localization/DEMO/DEMO_fr.bytes", "KEY,French\nDEMO_TITLE,Démo\n"}}), {}},
      {"localization/two/en", TextEntries({{"Localization/TWO/TWO_en.bytes", "KEY,English\nTWO_TITLE,Two\n"}}), {}},
      {"localization/three/en", TextEntries({{"Localization/THREE/THREE_en.bytes", "KEY,English\nTHREE_TITLE,Three\n"}}), {}},
      logoEn,
      logoFr,
  };
}

// Each test gets its own engine, environment and database, and reads the outcome through app(),
// the lists Watch fills and the calls the services recorded.
class StartupSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::RegisterTextureResourceLoader();
    RegisterContentTypes();
    Localization::Reset();
    database = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    // FOUR stands before TWO on purpose of the checks: its missing table bundle is met first, so
    // TWO_TITLE shows that loading went on. Tests also index the campaigns by this order: 0 is
    // DEMO, 2 is TWO and 3 is THREE, which are not the ids.
    for (auto [id, code] : std::vector<std::pair<int, std::string>>{{1, "DEMO"}, {4, "FOUR"}, {2, "TWO"}, {3, "THREE"}}) {
      auto campaign = ostrel::ScriptableObject::CreateInstance<CampaignModel>();
      campaign->_id = id;
      campaign->AssetBundleCode = code;
      database->Campaigns.push_back(Common::ContentRef<CampaignModel>(campaign.get()));
      // The fixture keeps an owner of each model for as long as the test runs; the database entry
      // above is made from the raw pointer.
      campaigns.push_back(campaign);
    }
    // The callback captures the fixture, so TearDown has to unregister it before the fixture goes.
    // It runs when "Start" is loaded, so a later Boot builds a new screen and application object
    // from the same database.
    ostrel::SceneRegistry::Register("Start", [this](ostrel::Scene& scene) {
      UIStartupProcess::Create(&scene);
      CreatePersistentGameObject(database.get(), &scene);
    });
    for (const char* name : {"UI", "MapRoom", "Titlescreen"})
      ostrel::SceneRegistry::Register(name, [](ostrel::Scene&) {});
  }

  void TearDown() override {
    // The names registered in SetUp, and only those; a test that registers another scene has to
    // remove it itself.
    for (const char* name : {"Start", "UI", "MapRoom", "Titlescreen"}) ostrel::SceneRegistry::Unregister(name);
    UserCollectionManager::Clear();
    Localization::Reset();
  }

  // Loads "Start" and runs frames until the sequence has finished (or stopped).
  bool Boot(double seconds = 30) {
    // A true result says only that the wait ended in time. A sequence that stopped early ends it
    // too, so callers check IsLoaded separately. Until the scene has built the application object,
    // app() is null and the wait goes on.
    SceneManager::LoadSceneAsync("Start", ostrel::LoadSceneMode::Single);
    return RunFrames(
        engine, [&] { return app() && (app()->IsLoaded() || stopped()); }, seconds, [&] { Watch(); });
  }

  // Samples the screen while frames run. A status that stays for many frames gives one entry, and
  // the same text is entered again only after a different one came between.
  void Watch() {
    // Early frames can come before the screen exists, and Instance() is not asked for until it
    // does.
    if (!UIStartupProcess::IsInitialized()) return;
    UIStartupProcess* screen = UIStartupProcess::Instance();
    const std::string& status = screen->LoadingStatusText->text();
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
    // Each sample that finds the popup open adds an entry, without a check for duplicates. A test
    // that expects one entry therefore also shows that the click closed the popup before the next
    // sample.
    if (screen->AdditionalDownloadPopup->activeSelf()) {
      popups.push_back(screen->AdditionalDownloadText->text());
      screen->AdditionalDownloadProceedClicked();
    }
    if (screen->ProblemNotice->activeSelf() &&
        (notices.empty() || notices.back() != screen->ProblemNoticeText->text()))
      notices.push_back(screen->ProblemNoticeText->text());
  }

  // The application object goes, as when the program ends; Boot starts anew.
  void Restart() {
    // The frame after Destroy lets the removal take effect before the check. Preferences and
    // localized texts are left as they are, so a test that needs them fresh resets them itself. A
    // failing ASSERT leaves only this function; the calling test goes on.
    if (app()) ostrel::Object::Destroy(app()->gameObject());
    engine.Tick(1.0f / 60.0f);
    ASSERT_FALSE(app());
    statuses.clear();
    popups.clear();
    notices.clear();
  }

  // Null before the first boot and after Restart, so callers test the result before using it.
  PersistentGameObject* app() {
    return PersistentGameObject::IsInitialized() ? PersistentGameObject::Instance() : nullptr;
  }
  // Stopped means that no routine is left in the whole engine although loading did not finish. A
  // routine started by another object would also keep this false.
  bool stopped() { return app() && engine.routineCount() == 0 && !app()->IsLoaded(); }

  bool SawStatus(const std::string& s) const { return std::find(statuses.begin(), statuses.end(), s) != statuses.end(); }

  // Declared before the other members, so it is constructed first and destroyed last, after the
  // services, the database and the campaigns.
  ostrel::Engine engine;
  StartupEnvironment env;
  RecordingServices services;
  std::shared_ptr<VARN_Database> database;
  std::vector<std::shared_ptr<CampaignModel>> campaigns;
  std::vector<std::string> statuses;
  std::vector<std::string> popups;
  std::vector<std::string> notices;
};

TEST_F(StartupSequenceTest, FirstStartInEnglishReachesTheTitleMenu) {
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  ostrel::LogCapture log;
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(app()->IsLoaded());
  EXPECT_TRUE(SawStatus("Caching Provided Assets..."));
  EXPECT_TRUE(MOSKPlayerPrefs::HasKey(AssetsDownloader::CachedManifestKey()));

  EXPECT_EQ(Localization::Get("HELLO"), "Hello");
  EXPECT_EQ(Localization::Get("DEMO_TITLE"), "Demo");
  // A campaign whose table bundle is missing does not keep the next one out.
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to load fallback asset: Localization/FOUR/FOUR_en.bytes"));
  EXPECT_EQ(Localization::Get("TWO_TITLE"), "Two");
  // A campaign without a language-support asset is skipped with a log.
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to load fallback asset: Localization/THREE/LanguageSupport.asset"));
  // A key without a text reads back as the key itself. The table bundle of THREE is in the shipped
  // set, so this shows that the missing language-support asset kept it from being loaded.
  EXPECT_EQ(Localization::Get("THREE_TITLE"), "THREE_TITLE");
  // The French tables are in the folder too, but with English as the language they are not loaded.
  EXPECT_EQ(Localization::knownLanguages(), std::vector<std::string>{"English"});
  ASSERT_EQ(app()->TitlescreenLogos.size(), 1u);
  EXPECT_EQ(app()->TitlescreenLogos.at("en")->width(), 4);
  EXPECT_TRUE(app()->LoadedLocalizedFiles().empty());  // released at step 5

  // The first scenes and the title menu, in order.
  EXPECT_TRUE(SceneManager::IsSceneLoaded("UI"));
  EXPECT_TRUE(SceneManager::IsSceneLoaded("MapRoom"));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Titlescreen");
  EXPECT_FALSE(SceneManager::IsSceneLoaded("Start"));
  // The list is compared as a whole, so an added, dropped or moved call fails the test. The map
  // visuals and the blur are switched off before the menu is shown, and the audio is relocalized
  // after it.
  const std::vector<std::string> expected = {
      "GetSystemLanguage(en)",  "InitializeServices",   "UpgradeAllSaveFiles",        "SetMessageFontSize(Default)",
      "SetSceneTransitionerValue(1)", "MapVisual(false)", "SetBlur(false)",             "ShowTitleMenu",
      "GetSystemLanguage(en)",  "Relocalize(English,English)"};
  EXPECT_EQ(services.calls, expected);
  EXPECT_TRUE(log.Contains(LogType::Log, "Showing the title menu"));
  EXPECT_FALSE(app()->ForceDynamicFont);
}

TEST_F(StartupSequenceTest, FrenchLoadsEnglishThenFrenchAndBothLogos) {
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  // The preference holds the language code, while Localization works with the name "French". It
  // has to be set before Boot, which reads it on the way.
  MOSKPlayerPrefs::SetString("PREF_LANGUAGE", "fr");
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(app()->IsLoaded());
  EXPECT_EQ(Localization::knownLanguages(), (std::vector<std::string>{"English", "French"}));
  // The player's choice is the interface's language at once.
  EXPECT_EQ(Localization::language(), "French");
  EXPECT_EQ(Localization::Get("HELLO"), "Bonjour");
  // The French main table has no such key, so the English text shows through. This is why English
  // has to be loaded as well when another language is chosen.
  EXPECT_EQ(Localization::Get("MAIN_ONLY"), "main");
  EXPECT_EQ(Localization::Get("DEMO_TITLE"), "Démo");
  EXPECT_EQ(Localization::Get("TWO_TITLE"), "Two");  // no French table for TWO
  EXPECT_EQ(app()->TitlescreenLogos.size(), 2u);
  // The width of 6 proves that the French picture was loaded, not the English one under a second
  // key.
  EXPECT_EQ(app()->TitlescreenLogos.at("fr")->width(), 6);
  // The English boot records no such call; it appears here because the chosen language differs
  // from the audio language at the start.
  EXPECT_TRUE(services.Called("SetAudioLanguage(French)"));
  EXPECT_TRUE(services.Called("Relocalize(English,French)"));
}

TEST_F(StartupSequenceTest, MissingLanguageSupportBundleLoadsNoTablesButStillStarts) {
  std::vector<TestBundle> set = ShippedSet();
  set.erase(set.begin());  // the language-support bundle
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), set);
  ostrel::LogCapture log;
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(app()->IsLoaded());
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to load fallback assetbundle: localization/languagesupports"));
  // The main table bundle is still in the folder, yet its text is absent: without the
  // language-support assets the tables are not loaded. The logo does not depend on them, so one is
  // still there.
  EXPECT_EQ(Localization::Get("HELLO"), "HELLO");
  EXPECT_EQ(app()->TitlescreenLogos.size(), 1u);
  EXPECT_TRUE(services.Called("ShowTitleMenu"));
}

TEST_F(StartupSequenceTest, SecondStartSkipsTheCacheClearAndTheShippedPass) {
  const auto manifest = ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  // With the shipped manifest stored under this key, the boot takes the shipped set as already
  // cached, as on a second start.
  MOSKPlayerPrefs::SetString(AssetsDownloader::CachedManifestKey(), manifest.ToJson());
  // Something in the cache that a clear would remove.
  const std::string marker = ostrel::Path::Combine(ostrel::bundles::BundleSettings::CacheFolder(), "marker");
  ostrel::Directory::CreateDirectory(ostrel::bundles::BundleSettings::CacheFolder());
  // The marker belongs to no bundle, so its survival shows that the folder was left alone, beyond
  // the status text not having appeared.
  ostrel::File::WriteAllText(marker, "x");
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(app()->IsLoaded());
  EXPECT_FALSE(SawStatus("Caching Provided Assets..."));
  EXPECT_TRUE(ostrel::File::Exists(marker));
  // Served from the shipped folder by the fallback loader.
  EXPECT_EQ(Localization::Get("HELLO"), "Hello");
}

TEST_F(StartupSequenceTest, LocalizationIsSkippedWhileListedAndReloadedAfterUnload) {
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  ASSERT_TRUE(Boot());
  auto* host = app();
  auto load = [&] {
    bool done = false;
    // The lambda has no captures and takes what it needs as parameters. A coroutine keeps its
    // parameters in its own frame, whereas captures would live in the temporary lambda, which is
    // gone while the routine is still waiting.
    host->StartCoroutine([](PersistentGameObject* p, bool* d) -> ostrel::Routine {
      auto l = p->CoroutineLoadLocalization("en", true);
      co_await std::move(l);
      *d = true;
    }(host, &done));
    ASSERT_TRUE(RunFrames(engine, [&] { return done; }));
  };
  // The boot ended with an empty list of loaded files, so with the texts cleared as well the first
  // load has to read the tables again.
  Localization::Reset();
  load();
  EXPECT_EQ(Localization::Get("HELLO"), "Hello");
  EXPECT_FALSE(host->LoadedLocalizedFiles().empty());
  // This clears the texts but not the list, which the application object holds. The key coming
  // back as HELLO below shows that the second load read nothing.
  Localization::Reset();
  load();  // listed: ends at once
  EXPECT_EQ(Localization::Get("HELLO"), "HELLO");
  // Emptying the list is what allows the same language to be loaded again.
  host->UnloadAssets();
  EXPECT_TRUE(host->LoadedLocalizedFiles().empty());
  load();
  EXPECT_EQ(Localization::Get("HELLO"), "Hello");
  EXPECT_EQ(Localization::Get("TWO_TITLE"), "Two");
}

TEST_F(StartupSequenceTest, WholeSequenceAgainstTheServerMergesTheNewTable) {
  auto shipped = ShippedSet();
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), shipped);
  BundleServer server;
  // The server offers a copy of the shipped set in which only the English DEMO table differs, so
  // exactly one bundle is out of date.
  auto served = shipped;
  for (TestBundle& b : served)
    if (b.name == "localization/demo/en") b.assets = TextEntries({{"Localization/DEMO/DEMO_en.bytes", "KEY,English\nDEMO_TITLE,Demo from the server\n"}});
  server.Offer(served);
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(app()->IsLoaded());
  EXPECT_TRUE(SawStatus("Downloading New Assets..."));
  // Watch accepted this popup; without that click the routine would go on waiting and Boot would
  // run out of time.
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(Localization::Get("DEMO_TITLE"), "Demo from the server");
  EXPECT_EQ(Localization::Get("HELLO"), "Hello");
  EXPECT_TRUE(services.Called("ShowTitleMenu"));
  // Only the changed bundle came from the server.
  size_t bundleRequests = 0;
  // Only paths that contain ".bundle" are counted, so requests for other files do not change the
  // number.
  for (const auto& request : server.server().Requests())
    if (request.path.find(".bundle") != std::string::npos) ++bundleRequests;
  EXPECT_EQ(bundleRequests, 1u);
}

TEST_F(StartupSequenceTest, NoManifestAnywhereStopsAndRetryLeavesOneApplicationObject) {
  // No bundle folder has been written and the network is off, so neither source can give a
  // manifest.
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  // Boot returns true here because the sequence stopped; the next line tells this apart from a
  // finished start.
  ASSERT_TRUE(Boot());
  ASSERT_FALSE(app()->IsLoaded());
  UIStartupProcess* screen = UIStartupProcess::Instance();
  ASSERT_TRUE(screen->NoInternetPopup->activeSelf());
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_FALSE(services.Called("ShowTitleMenu"));
  // Taken before the retry, so that it turns false once the first application object has been
  // destroyed.
  ostrel::Ref<PersistentGameObject> first(app());

  // Retry with the shipped bundles in place now.
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  screen->NoInternetRetryClicked();
  // Boot's own condition would not do here. Right after the click the old object can still be
  // there with no routine running, which counts as stopped, so the wait is for a loaded object
  // only.
  ASSERT_TRUE(RunFrames(engine, [&] { return app() && app()->IsLoaded(); }, 30, [&] { Watch(); }));
  EXPECT_FALSE(first);
  EXPECT_EQ(ostrel::FindObjectsOfType<PersistentGameObject>(true).size(), 1u);
  EXPECT_EQ(ostrel::FindObjectsOfType<AssetsDownloader>(true).size(), 1u);
  // Two loaders belong to one application object; a higher count would mean that parts of the
  // first one were left over.
  EXPECT_EQ(ostrel::FindObjectsOfType<AssetLoader>(true).size(), 2u);
  // The screen may already be gone with the "Start" scene, so none is as good as one.
  EXPECT_LE(ostrel::FindObjectsOfType<UIStartupProcess>(true).size(), 1u);
  EXPECT_TRUE(services.Called("ShowTitleMenu"));
}

// A remembered manifest that does not parse is logged and counts as none:
// the shipped pass runs again and the value is replaced by a good one.
TEST_F(StartupSequenceTest, AnUnusableRememberedManifestRunsTheShippedPassAgain) {
  const auto manifest = ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  const std::string key = AssetsDownloader::CachedManifestKey();
  // The values fail at different depths: text that is not JSON, a bundles member that is a number,
  // and a list entry that has a name and nothing else.
  for (const char* value : {"not json", "", R"({"bundles": 3})", R"({"bundles": [{"name": "x"}]})"}) {
    SCOPED_TRACE(value);
    Restart();
    MOSKPlayerPrefs::SetString(key, value);
    // A new capture for each value, so a line logged for an earlier one cannot satisfy the check.
    ostrel::LogCapture log;
    ASSERT_TRUE(Boot());
    ASSERT_TRUE(app()->IsLoaded());
    EXPECT_TRUE(log.Contains(LogType::Error, "The cached manifest of this version is unusable"));
    EXPECT_TRUE(SawStatus("Caching Provided Assets..."));
    EXPECT_EQ(MOSKPlayerPrefs::GetString(key), manifest.ToJson());
    EXPECT_EQ(Localization::Get("HELLO"), "Hello");
    // An unusable remembered manifest is dealt with in the log alone; the player sees no problem
    // notice.
    EXPECT_TRUE(notices.empty());
  }
}

// One damaged shipped bundle: the start goes on without it and says so, and
// nothing is remembered, so that the next start caches the shipped set again.
TEST_F(StartupSequenceTest, ADamagedShippedBundleDoesNotStopTheStartAndTheNextStartRepairs) {
  const auto manifest = ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  const std::string damaged = ostrel::Path::Combine(env.shipped(), manifest.Find("localization/main/en")->file);
  auto bytes = *ostrel::File::ReadAllBytes(damaged);
  // Flipping one bit in the middle always changes the content but keeps the file length, so a
  // comparison of sizes alone could not notice the damage.
  bytes[bytes.size() / 2] ^= 1;
  ostrel::File::WriteAllBytes(damaged, bytes);
  const std::string key = AssetsDownloader::CachedManifestKey();

  ostrel::LogCapture log;
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(app()->IsLoaded());
  EXPECT_TRUE(services.Called("ShowTitleMenu"));
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back(), StartupProblemText(StartupProblem::DamagedInstallation));
  EXPECT_TRUE(log.Contains(LogType::Error, "was not installed (damaged installation)"));
  EXPECT_FALSE(MOSKPlayerPrefs::HasKey(key));
  EXPECT_EQ(Localization::Get("HELLO"), "HELLO");  // its table is the damaged one
  EXPECT_EQ(Localization::Get("DEMO_TITLE"), "Demo");

  // Repaired (reinstalled): the next start caches the shipped set again.
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  Restart();
  // Restart keeps the localized texts, so without this the checks below could pass on what the
  // first boot loaded.
  Localization::Reset();
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(app()->IsLoaded());
  EXPECT_TRUE(SawStatus("Caching Provided Assets..."));
  EXPECT_TRUE(notices.empty());
  // Writing the same set again gives the same manifest, so the one from the first write still
  // serves for the comparison.
  EXPECT_EQ(MOSKPlayerPrefs::GetString(key), manifest.ToJson());
  EXPECT_EQ(Localization::Get("HELLO"), "Hello");
}

TEST_F(StartupSequenceTest, InputDelayAndJustStarted) {
  // Without any bundles the sequence stops at once; the frames go on.
  ostrel::LogCapture quiet;
  // Created directly, without the "Start" scene and its screen. The local name hides the fixture's
  // app() for the rest of this test.
  auto* app = CreatePersistentGameObject(database.get());
  struct Case {
    float set;
    float reads;
  };
  // The delay is held between 0 and 2: 5 is cut to 2, -1 is raised to 0, and 1.25 stays.
  for (const Case& c : std::vector<Case>{{5, 2}, {-1, 0}, {1.25f, 1.25f}}) {
    app->SetInputDelay(c.set);
    EXPECT_FLOAT_EQ(app->InputDelay(), c.reads) << c.set;
  }
  app->SetInputDelay(2);
  // Five ticks of 0.1 take 0.5 off the 2 set above, which leaves 1.5.
  for (int i = 0; i < 5; ++i) engine.Tick(0.1f);
  EXPECT_NEAR(app->InputDelay(), 1.5f, 1e-4);
  // Thirty more ticks would take off 3, twice what is left. The delay stops at exactly 0 instead
  // of going negative, so the check needs no tolerance.
  for (int i = 0; i < 30; ++i) engine.Tick(0.1f);
  EXPECT_EQ(app->InputDelay(), 0.0f);

  EXPECT_FALSE(app->JustStarted());  // no launch scene
  services.launchScene = 0;          // launched into the title screen
  EXPECT_FALSE(app->JustStarted());
  services.launchScene = 2;
  // States the condition the next check rests on. Only 35 ticks of 0.1 have run, about 3.5
  // seconds.
  EXPECT_TRUE(ostrel::Time::realtimeSinceStartup() < 20);
  EXPECT_TRUE(app->JustStarted());
  // Seventy ticks of 0.3 add 21 seconds, which passes the 20 seconds whatever time had run before.
  // The launch scene is still 2, so time alone changes the answer.
  for (int i = 0; i < 70; ++i) engine.Tick(0.3f);
  EXPECT_FALSE(app->JustStarted());
}

}  // namespace
}  // namespace MOSK::VARN

namespace narration_test {
// A minimal clip type whose name carries the asset path it was loaded from, so a test can see
// which file was picked.
class TestClip : public ostrel::Object {
 public:
  explicit TestClip(std::string name) : Object(std::move(name)) {}
};
}  // namespace narration_test
// The macro is used at global scope, so the clip type sits in a named namespace that can be
// spelled out here.
OSTREL_TYPE_NAME(narration_test::TestClip, "NarrationTest.TestClip");

namespace MOSK::VARN {
namespace {

// Runs a routine of the application object to its end.
bool RunRoutine(ostrel::Engine& engine, PersistentGameObject* app, std::function<ostrel::Routine()> make) {
  bool done = false;
  app->StartCoroutine([](std::function<ostrel::Routine()> m, bool* d) -> ostrel::Routine {
    auto r = m();
    co_await std::move(r);
    *d = true;
  }(std::move(make), &done));
  return RunFrames(engine, [&] { return done; });
}

TEST_F(StartupSequenceTest, NarrationAndCampaignLanguageSupport) {
  ostrel::Resources::RegisterLoader<narration_test::TestClip>(
      {".mp3"}, [](const std::string& path, const std::vector<uint8_t>&) {
        return std::make_shared<narration_test::TestClip>(path);
      });
  auto set = ShippedSet();
  set.push_back({"narration/Demo/en", TextEntries({{"Audio/Narration/Demo/en/intro.mp3", "ID3"}}), {}});
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), set);
  ASSERT_TRUE(Boot());
  auto* a = app();
  using Clip = narration_test::TestClip;
  // Getting a clip never starts a load; it gives null until the coroutine for that clip has run.
  EXPECT_EQ(a->GetNarrationClip<Clip>("Demo", "en", "intro"), nullptr);  // not loaded yet
  ASSERT_TRUE(RunRoutine(engine, a, [a] { return a->CoroutineLoadNarrationClip("Demo", "en", "intro"); }));
  auto clip = a->GetNarrationClip<Clip>("Demo", "en", "intro");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Audio/Narration/Demo/en/intro.mp3");
  // The bundle is there but holds no such clip: the routine still ends, and the clip stays null.
  ASSERT_TRUE(RunRoutine(engine, a, [a] { return a->CoroutineLoadNarrationClip("Demo", "en", "other"); }));
  EXPECT_EQ(a->GetNarrationClip<Clip>("Demo", "en", "other"), nullptr);
  // Opened only now, so that it holds just the messages of the French request, for which no bundle
  // was written.
  ostrel::LogCapture log;
  ASSERT_TRUE(RunRoutine(engine, a, [a] { return a->CoroutineLoadNarrationClip("Demo", "fr", "intro"); }));
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to load fallback asset: Audio/Narration/Demo/fr/intro.mp3"));

  // The language-support bundle stays open after the start.
  EXPECT_TRUE(a->IsCurrentLanguageSupportedForCampaign(campaigns[0].get()));   // DEMO, English
  EXPECT_FALSE(a->IsCurrentLanguageSupportedForCampaign(campaigns[3].get()));  // THREE: no asset
  EXPECT_FALSE(a->IsCurrentLanguageSupportedForCampaign(nullptr));
  // Changes the active language without another boot; the answers below follow it at once.
  Localization::SetLanguage("French");
  EXPECT_TRUE(a->IsCurrentLanguageSupportedForCampaign(campaigns[0].get()));
  EXPECT_FALSE(a->IsCurrentLanguageSupportedForCampaign(campaigns[2].get()));  // TWO: English only

  // The boot's calls are dropped first, so an empty list means that asking for the current audio
  // language made no call at all.
  services.calls.clear();
  a->ChangeAudioManagerLanguage(ostrel::SystemLanguage::English);  // already English
  EXPECT_TRUE(services.calls.empty());
}

// The options page asks about the language being picked, not the active one.
TEST_F(StartupSequenceTest, LanguageSupportOfAGivenLanguage) {
  ostrel::bundles::testing::WriteBundleFolder(env.shipped(), ShippedSet());
  ASSERT_TRUE(Boot());
  auto* a = app();
  ASSERT_EQ(Localization::language(), "English");
  // These questions take a language code, while the support assets list names such as French.
  EXPECT_TRUE(a->IsLanguageSupportedForCampaign(campaigns[0].get(), "fr"));   // DEMO
  EXPECT_FALSE(a->IsLanguageSupportedForCampaign(campaigns[2].get(), "fr"));  // TWO
  EXPECT_FALSE(a->IsLanguageSupportedForCampaign(nullptr, "fr"));
  EXPECT_TRUE(a->IsLanguageSupportedForMainTexts("en"));
  EXPECT_TRUE(a->IsLanguageSupportedForMainTexts("fr"));
  EXPECT_FALSE(a->IsLanguageSupportedForMainTexts("de"));
  // TWO, FOUR and THREE lack French; every campaign lacks German; none lacks English.
  EXPECT_TRUE(a->IsAnyCampaignUnsupported("fr"));
  EXPECT_TRUE(a->IsAnyCampaignUnsupported("de"));
  // THREE has no support asset and yet does not make English count as lacking, although with
  // English active the question about THREE alone is answered with no. The overall answer is
  // therefore not just the single answers added up.
  EXPECT_FALSE(a->IsAnyCampaignUnsupported("en"));
}

TEST_F(StartupSequenceTest, StartingScenesFromTheTitleScreenAndFromOtherScenes) {
  ostrel::LogCapture quiet;
  auto* a = CreatePersistentGameObject(database.get());
  // Lets the sequence that started with the object run out, so that its routines and calls do not
  // mix with those tested below.
  engine.TickFrames(3, 0.016f);  // no bundles anywhere: the sequence stops at once
  services.calls.clear();
  SceneManager::LoadSceneAsync("Titlescreen", ostrel::LoadSceneMode::Single);
  engine.TickFrames(3, 0.016f);
  ASSERT_EQ(SceneManager::GetActiveScene()->name(), "Titlescreen");
  ASSERT_TRUE(RunRoutine(engine, a, [a] { return a->CoroutineLoadStartingScenes(); }));
  EXPECT_TRUE(SceneManager::IsSceneLoaded("UI"));
  EXPECT_TRUE(SceneManager::IsSceneLoaded("MapRoom"));
  // From the title screen the scenes are added beside it. The camera's post effect goes off and
  // comes back on before the menu is shown, and the order is part of the check.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"SetSceneTransitionerPanelAlpha(1)", "MapVisual(false)",
                                                      "SetBlur(false)", "PostEffect(false)", "PostEffect(true)",
                                                      "ShowTitleMenu"}));

  ostrel::SceneRegistry::Register("Game", [](ostrel::Scene&) {});
  // Loading in Single mode replaces the scenes from the first half, so the interface scene found
  // below was loaded anew.
  SceneManager::LoadSceneAsync("Game", ostrel::LoadSceneMode::Single);
  engine.TickFrames(3, 0.016f);
  services.calls.clear();
  // From a scene other than the title screen only the interface scene is added: no map room, no
  // menu and no service call.
  ASSERT_TRUE(RunRoutine(engine, a, [a] { return a->CoroutineLoadStartingScenes(); }));
  EXPECT_TRUE(SceneManager::IsSceneLoaded("UI"));
  EXPECT_FALSE(SceneManager::IsSceneLoaded("MapRoom"));
  EXPECT_TRUE(services.calls.empty());
  ostrel::SceneRegistry::Unregister("Game");
}

TEST(UIStartupProcessTest, PercentagesAndTheDownloadPopup) {
  ostrel::Engine engine;
  struct Case {
    double completed, total;
    const char* text;
  };
  // Halves go to the even neighbour: 2.5 shows as 2 and 3.5 as 4. The percentage comes from the
  // unrounded values, so 2.5 of 10 is 25%. A total of 0 gives 0% instead of a division by zero.
  for (const Case& c : std::vector<Case>{{2.5, 10, "2 MB/10 MB (25%)"},
                                         {3.5, 10, "4 MB/10 MB (35%)"},
                                         {0, 0, "0 MB/0 MB (0%)"},
                                         {1, 0, "1 MB/0 MB (0%)"},
                                         {10, 10, "10 MB/10 MB (100%)"}})
    EXPECT_EQ(UIStartupProcess::FormatPercentage(c.completed, c.total), c.text);

  auto* screen = UIStartupProcess::Create();
  engine.Tick(0.016f);
  EXPECT_EQ(screen->LoadingStatusText->text(), "Loading Assets...");
  EXPECT_FALSE(screen->LoadingPercentageText->gameObject()->activeSelf());
  EXPECT_FALSE(screen->NoInternetPopup->activeSelf());
  EXPECT_TRUE(screen->NoInternetRetryAndQuitButtonGroup->activeSelf());
  EXPECT_FALSE(screen->NoInternetRetryOnlyButtonGroup->activeSelf());
  // The percentage starts hidden, and the first update shows it even when both numbers are 0.
  screen->UpdateLoadingPercentageText(0, 0);
  EXPECT_TRUE(screen->LoadingPercentageText->gameObject()->activeSelf());
  EXPECT_EQ(screen->LoadingPercentageText->text(), "0 MB/0 MB (0%)");

  bool finished = false;
  auto show = [&](const std::string& size) {
    finished = false;
    // The size is taken by value because the routine outlives this call, while the string behind
    // the reference may be a temporary. The flag and the screen are passed as pointers to objects
    // that outlast it.
    screen->StartCoroutine([](UIStartupProcess* s, std::string sz, bool* f) -> ostrel::Routine {
      auto popup = s->ShowAdditionalDownloadPopup(sz);
      co_await std::move(popup);
      *f = true;
    }(screen, size, &finished));
    engine.TickFrames(3, 0.016f);
  };
  show("2");
  EXPECT_TRUE(screen->AdditionalDownloadPopup->activeSelf());
  EXPECT_EQ(screen->AdditionalDownloadText->text(), "New content is available (2 MB). Download it now?");
  // The routine stays suspended until a button is clicked; the frames alone do not end it.
  EXPECT_FALSE(finished);
  screen->AdditionalDownloadProceedClicked();
  engine.TickFrames(2, 0.016f);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(screen->AdditionalDownloadPopup->activeSelf());
  show("7");  // a second showing has the new size
  EXPECT_EQ(screen->AdditionalDownloadText->text(), "New content is available (7 MB). Download it now?");

  // The quit request is global, so it is cleared before the click to make the check meaningful,
  // and afterwards for the tests that follow.
  ostrel::Application::ResetQuit();
  screen->PopupQuitClicked();
  EXPECT_TRUE(ostrel::Application::quitRequested());
  ostrel::Application::ResetQuit();
}

TEST(ConnectTest, SuccessFailureAndNoSdk) {
  ostrel::Engine engine;
  auto* connect = ostrel::GameObject::Create("Connect")->AddComponent<Connect>();
  std::vector<std::string> events;
  connect->m_OnConnectionSucceeded.Add([&] { events.push_back("succeeded"); });
  connect->m_OnConnectionFailed.Add([&] { events.push_back("failed"); });
  {
    // The services are registered only while this object lives; the block ends so that the part
    // after it runs with none.
    RecordingServices sdk;
    connect->AutoConnect();
    EXPECT_EQ(sdk.calls, std::vector<std::string>{"RequireOnlineStatus(loud)"});
    sdk.onlineSucceeds = false;
    connect->OnConnect(true);
    EXPECT_EQ(sdk.calls.back(), "RequireOnlineStatus(silent)");
    sdk.hasCoreApplication = false;
    ostrel::LogCapture log;
    connect->AutoConnect();
    EXPECT_TRUE(log.Contains(LogType::Error, "Missing CoreApplication Instance"));
  }
  ostrel::LogCapture log;
  connect->AutoConnect();  // nothing registered at all
  EXPECT_TRUE(log.Contains(LogType::Error, "Missing CoreApplication Instance"));
  // One event for each attempt, in order: the first AutoConnect succeeds, OnConnect fails once the
  // request is set to fail, and the last two fail without a core application.
  EXPECT_EQ(events, (std::vector<std::string>{"succeeded", "failed", "failed", "failed"}));
  // Unset events are fine.
  auto* bare = ostrel::GameObject::Create("Bare")->AddComponent<Connect>();
  bare->AutoConnect();
}

}  // namespace
}  // namespace MOSK::VARN
