/*
 * Runs the start-up sequence as one coroutine and answers later questions about languages, logos
 * and narration. Bundles are opened through LoadFromEither(), which tries the remote loader before
 * the shipped one, and GetFromEither() then reads assets from bundles that are already open. Paths
 * that were loaded go into _loadedLocalizedFiles, which the load routines check to avoid repeating
 * work and UnloadAssets() empties. The language checks need the language support bundle open, so
 * the sequence opens it again after releasing everything else.
 */
#include "startup/persistent_game_object.h"

#include <algorithm>

#include "content/language_support.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/engine/text/format.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/time.h"
#include "platform/engine/text/utf.h"
#include "platform/widgets/localization.h"
#include "platform/engine/world/screen.h"
#include "startup/assets_downloader.h"
#include "startup/services.h"

namespace MOSK::VARN {

using Common::MOSKDebug;
using Common::MOSKPlayerPrefs;
using ostrel::LoadSceneMode;
using ostrel::SceneManager;

namespace {

constexpr const char* kLanguageSupports = "localization/languagesupports";
constexpr const char* kPrefLanguage = "PREF_LANGUAGE";

// Finished from construction on, for callers that expect an operation when there is nothing to
// wait for.
class CompletedOperation : public ostrel::AsyncOperation {
 public:
  CompletedOperation() { Complete(); }
};

std::string LanguageSupportsFailure() {
  return std::string("Unable to load fallback assetbundle: ") + kLanguageSupports;
}

std::string PreferredLanguage() { return MOSKPlayerPrefs::GetString(kPrefLanguage, "en"); }

}  // namespace

std::shared_ptr<ostrel::AsyncOperation> MOSKAnalytics::Initialize() { return std::make_shared<CompletedOperation>(); }

// ---------------------------------------------------------------------------
// Creation and frames.

void PersistentGameObject::Initialize() {
  ostrel::Object::DontDestroyOnLoad(gameObject());
  MOSKAnalytics::Initialize();
  UserCollectionManager::Initialize(_database);
  const std::string language = PreferredLanguage();
  // The comparison is exact: a stored code such as "zh-TW" leaves the flag false.
  ForceDynamicFont = language == "zh" || language == "ko";
}

void PersistentGameObject::Shutdown() {
  // A copy that is not the registered one must leave its object alone here, and must not run the
  // start-up sequence a second time in Start().
  if (!IsRegisteredCopy()) return;
  if (gameObject() && gameObject()->IsAlive()) ostrel::Object::Destroy(gameObject());
}

void PersistentGameObject::Start() {
  if (!IsRegisteredCopy()) return;
  StartCoroutine(CoroutineStart());
}

void PersistentGameObject::Update() {
  // Stops at zero: 0.01 s left and a 0.016 s frame give 0, not a negative delay.
  if (_curInputDelay > 0) _curInputDelay = std::max(0.0f, _curInputDelay - ostrel::Time::deltaTime());
}

// Replaces the running delay instead of adding to it; 5 becomes 2 and -1 becomes 0.
void PersistentGameObject::SetInputDelay(float seconds) {
  _curInputDelay = std::clamp(seconds, 0.0f, MAX_INPUT_DELAY_SECONDS);
}

bool PersistentGameObject::JustStarted() const {
  const auto launch = StartupServices::LaunchScene();
  // The launch scene can be absent, so it is tested before it is compared.
  return launch && *launch == 2 && ostrel::Time::realtimeSinceStartup() < 20.0f;
}

bool PersistentGameObject::IsListed(const std::string& path) const {
  return std::find(_loadedLocalizedFiles.begin(), _loadedLocalizedFiles.end(), path) != _loadedLocalizedFiles.end();
}

// Clearing the list along with the bundles lets the load routines fetch the same paths again. It
// also makes GetNarrationClip() return null until its clip has been listed anew. TitlescreenLogos
// keeps its entries.
void PersistentGameObject::UnloadAssets() {
  if (AssetLoaderRemote) AssetLoaderRemote->UnloadAll();
  if (AssetLoaderStreamingAssets) AssetLoaderStreamingAssets->UnloadAll();
  // Set before either download pass is started below.
  _loadedLocalizedFiles.clear();
}

// The strings are taken by value because the routine can suspend while it still needs them. The
// caller's pointer must stay valid until the routine ends; the callers here pass a local of the
// coroutine that awaits it.
ostrel::Routine PersistentGameObject::LoadFromEither(std::string bundleName, AssetLoader** succeeded,
                                                     std::string failure) {
  *succeeded = nullptr;
  if (AssetLoaderRemote) {
    auto load = AssetLoaderRemote->CoroutineLoadAssetBundles(0, {bundleName});
    co_await std::move(load);
    if (!AssetLoaderRemote->ErrorOccurred()) {
      *succeeded = AssetLoaderRemote;
      // A remote success ends the search, so the shipped loader is opened only when the remote one
      // is missing or failed.
      co_return;
    }
  }
  if (AssetLoaderStreamingAssets) {
    auto load = AssetLoaderStreamingAssets->CoroutineLoadAssetBundles(0, {bundleName});
    co_await std::move(load);
    if (!AssetLoaderStreamingAssets->ErrorOccurred()) *succeeded = AssetLoaderStreamingAssets;
  }
  // Reached with null when both loaders failed or neither is set. The error is logged here, so
  // callers just return or skip.
  if (!*succeeded) MOSKDebug::LogError(failure);
}

// ---------------------------------------------------------------------------
// Localized assets.

ostrel::Routine PersistentGameObject::CoroutineLoadLocalization(std::string languageCode, bool merge) {
  // One string table to load: the asset that says which languages exist, the table's path, and the
  // bundle holding the table.
  struct Entry {
    std::string support;
    std::string table;
    std::string bundle;
  };
  std::vector<Entry> entries;
  entries.push_back({"Localization/Main/LanguageSupport.asset", "Localization/Main/Main_" + languageCode + ".bytes",
                     "localization/main/" + languageCode});
  for (const auto& campaign : UserCollectionManager::GetCampaigns(false, true)) {
    // Campaigns with an id of 0 or below get no table entry.
    if (!campaign || campaign->Id() <= 0) continue;
    const std::string& code = campaign->AssetBundleCode;
    // Code "AbC" with "fr" gives the table "Localization/AbC/AbC_fr.bytes" and the bundle
    // "localization/abc/fr". Only the bundle name lowers the code's case.
    entries.push_back({ostrel::Format("Localization/{0}/LanguageSupport.asset", code),
                       ostrel::Format("Localization/{0}/{0}_{1}.bytes", code, languageCode),
                       ostrel::Format("localization/{0}/{1}", ostrel::ToLowerInvariant(code), languageCode)});
  }

  // The support bundle has to be open before the loop, which reads each entry's support asset from
  // it; without it no table is loaded.
  AssetLoader* supports = nullptr;
  auto loadSupports = LoadFromEither(kLanguageSupports, &supports, LanguageSupportsFailure());
  co_await std::move(loadSupports);
  if (!supports) co_return;

  for (const Entry& entry : entries) {
    // Ends the whole run instead of skipping one entry. The main table comes first, so a second
    // call for a language whose main table is listed merges nothing until UnloadAssets() clears
    // the list.
    if (IsListed(entry.table)) co_return;  // the language is loaded already
    auto support = GetFromEither<LanguageSupportModel>(kLanguageSupports, entry.support);
    if (!support) {
      MOSKDebug::LogError("Unable to load fallback asset: " + entry.support);
      continue;
    }
    // A text that does not exist in this language is a normal case and is passed over without an
    // error.
    if (!support->LanguagesSupported.IsLanguageSupported(languageCode)) continue;

    AssetLoader* loader = nullptr;
    auto loadTable = LoadFromEither(entry.bundle, &loader, "Unable to load fallback asset: " + entry.table);
    co_await std::move(loadTable);
    if (!loader) continue;  // one missing table must not keep the later campaigns' tables out
    // Read from the loader that opened the bundle, so there is no need to ask both.
    auto table = loader->GetAsset<ostrel::TextAsset>(entry.bundle, entry.table);
    if (table) {
      ostrel::ui::Localization::LoadCSV(table->bytes(), merge, true);
      // Listed only after the table was found and handed over, so a missing asset is not recorded
      // as loaded.
      _loadedLocalizedFiles.push_back(entry.table);
    }
  }
}

std::string PersistentGameObject::LogoAssetPath(const std::string& languageCode) {
  // Only the file name takes the code in upper case: "fr" ends in "_Logo_FR.png", while the bundle
  // name keeps the code as given.
  return "Textures/Logos/Varn Localized Logos/VRN01_Logo_" + ostrel::ToUpperInvariant(languageCode) + ".png";
}

ostrel::Routine PersistentGameObject::CoroutineLoadLocalizedLogo(std::string languageCode) {
  const std::string path = LogoAssetPath(languageCode);
  if (IsListed(path)) co_return;
  const std::string bundle = "textures/logo/" + languageCode;
  AssetLoader* loader = nullptr;
  auto load = LoadFromEither(bundle, &loader, "Unable to load fallback asset: " + path);
  co_await std::move(load);
  if (!loader) co_return;
  if (auto texture = loader->GetAsset<ostrel::Texture2D>(bundle, path)) {
    TitlescreenLogos.emplace(languageCode, texture);  // an existing entry is kept
    // Listed even when the map kept an earlier texture, so the next call returns before opening
    // the bundle.
    _loadedLocalizedFiles.push_back(path);
  }
}

// Which loader succeeded does not matter here: the purpose is to leave the bundle open for the
// language checks, which go through GetFromEither() and open nothing themselves.
ostrel::Routine PersistentGameObject::CoroutineLoadLanguageSupportAsset() {
  AssetLoader* loader = nullptr;
  auto load = LoadFromEither(kLanguageSupports, &loader, LanguageSupportsFailure());
  co_await std::move(load);
}

bool PersistentGameObject::IsCurrentLanguageSupportedForCampaign(const CampaignModel* campaign) const {
  return IsLanguageSupportedForCampaign(campaign, ostrel::ui::Localization::language());
}

bool PersistentGameObject::IsLanguageSupportedForCampaign(const CampaignModel* campaign,
                                                          const std::string& language) const {
  // No campaign, or no support asset in an open bundle, counts as unsupported. A false result can
  // therefore also mean that the support bundle is not open.
  if (!campaign) return false;
  const std::string path = ostrel::Format("Localization/{0}/LanguageSupport.asset", campaign->AssetBundleCode);
  auto support = GetFromEither<LanguageSupportModel>(kLanguageSupports, path);
  if (!support) return false;
  return support->LanguagesSupported.IsLanguageSupported(language);
}

bool PersistentGameObject::IsLanguageSupportedForMainTexts(const std::string& language) const {
  // Answered before the asset is looked up, so English holds even while the support bundle is
  // closed. Both the code and the name are accepted.
  if (language == "en" || language == "English") return true;
  auto support = GetFromEither<LanguageSupportModel>(kLanguageSupports, "Localization/Main/LanguageSupport.asset");
  return support && support->LanguagesSupported.IsLanguageSupported(language);
}

bool PersistentGameObject::IsAnyCampaignUnsupported(const std::string& language) const {
  if (language == "en" || language == "English") return false;  // every campaign is written in English
  for (const auto& campaign : UserCollectionManager::GetCampaigns(false, true)) {
    if (!campaign || campaign->Id() < 0) continue;  // the quest launcher
    // One campaign is enough to settle the answer. A campaign whose support asset cannot be read
    // also counts as lacking the language.
    if (!IsLanguageSupportedForCampaign(campaign.get(), language)) return true;
  }
  return false;
}

std::string PersistentGameObject::NarrationAssetPath(const std::string& campaignName, const std::string& languageCode,
                                                     const std::string& clipname) {
  // Campaign "Ab", language "fr" and clip "c1" give "Audio/Narration/Ab/fr/c1.mp3", and the bundle
  // is "narration/Ab/fr". Unlike the string table bundles, the campaign's case is kept.
  return ostrel::Format("Audio/Narration/{0}/{1}/{2}.mp3", campaignName, languageCode, clipname);
}

std::string PersistentGameObject::NarrationBundleName(const std::string& campaignName, const std::string& languageCode) {
  return ostrel::Format("narration/{0}/{1}", campaignName, languageCode);
}

// Opens the bundle and records the path, but does not fetch the clip. GetNarrationClip() does
// that, and returns null for a path that is not listed, so this routine has to finish first.
ostrel::Routine PersistentGameObject::CoroutineLoadNarrationClip(std::string campaignName, std::string languageCode,
                                                                 std::string clipname) {
  const std::string path = NarrationAssetPath(campaignName, languageCode, clipname);
  if (IsListed(path)) co_return;
  const std::string bundle = NarrationBundleName(campaignName, languageCode);
  AssetLoader* loader = nullptr;
  auto load = LoadFromEither(bundle, &loader, "Unable to load fallback asset: " + path);
  co_await std::move(load);
  if (!loader) co_return;
  auto opened = loader->GetBundle(bundle);
  // A clip the bundle does not contain stays unlisted, with no error logged.
  if (opened && opened->Contains(path)) _loadedLocalizedFiles.push_back(path);
}

// ---------------------------------------------------------------------------
// Scenes and audio.

ostrel::Routine PersistentGameObject::CoroutineLoadStartingScenes() {
  ostrel::Scene* active = SceneManager::GetActiveScene();
  // The name is copied now because the single-mode load below replaces the active scene. Without
  // an active scene it is empty, and only the UI scene gets loaded.
  const std::string starting = active ? active->name() : "";
  if (starting == "Start") {
    if (!SceneManager::IsSceneLoaded("UI")) {
      // Single mode drops the "Start" scene. This object survives because Initialize() marked it
      // to outlive scene loads.
      auto ui = SceneManager::LoadSceneAsync("UI", LoadSceneMode::Single);
      co_await ui;
    }
    StartupServices::SetMessageFontSize(MOSKPlayerPrefs::GetString("PREF_TEXTSIZE", "Default"));
    StartupServices::SetSceneTransitionerValue(1.0f);
    // Additive from here on, so that the UI scene stays loaded beneath the map and the title.
    auto mapRoom = SceneManager::LoadSceneAsync("MapRoom", LoadSceneMode::Additive);
    co_await mapRoom;
    StartupServices::MapVisual(false);
    StartupServices::SetBlur(false);
    auto title = SceneManager::LoadSceneAsync("Titlescreen", LoadSceneMode::Additive);
    co_await title;
    // The title scene was added beside the others, so it is made active explicitly, and before the
    // menu is shown.
    if (ostrel::Scene* scene = SceneManager::GetSceneByName("Titlescreen")) SceneManager::SetActiveScene(scene);
    ostrel::Debug::Log("Showing the title menu");
    StartupServices::ShowTitleMenu();
    co_return;
  }
  if (!SceneManager::IsSceneLoaded("UI")) {
    // Additive here, unlike the "Start" case, to keep the scene the run began in.
    auto ui = SceneManager::LoadSceneAsync("UI", LoadSceneMode::Additive);
    co_await ui;
  }
  // Runs begun in another scene stop with the UI scene loaded and no title menu.
  if (starting != "Titlescreen") co_return;
  StartupServices::SetSceneTransitionerPanelAlpha(1.0f);
  auto mapRoom = SceneManager::LoadSceneAsync("MapRoom", LoadSceneMode::Additive);
  co_await mapRoom;
  StartupServices::MapVisual(false);
  StartupServices::SetBlur(false);
  // When the call that switches the effect off returns true, the effect stays off for one frame
  // before it is switched on again.
  if (StartupServices::SetMainCameraPostEffectEnabled(false)) {
    co_await ostrel::NextFrame{};
    StartupServices::SetMainCameraPostEffectEnabled(true);
  }
  ostrel::Debug::Log("Showing the title menu");
  StartupServices::ShowTitleMenu();
}

void PersistentGameObject::ChangeAudioManagerLanguage(ostrel::SystemLanguage language) {
  // Read before the change, since relocalizing needs the old language's name as well as the new
  // one.
  const ostrel::SystemLanguage current = StartupServices::AudioLanguage();
  if (current == language) return;
  StartupServices::SetAudioLanguage(language);
  StartupServices::RelocalizeAudio(ostrel::SystemLanguageName(current), ostrel::SystemLanguageName(language));
}

// ---------------------------------------------------------------------------
// The start-up sequence.

ostrel::Routine PersistentGameObject::CoroutineStart() {
  // 1. Bundles up to date.
  auto* downloader = GetComponent<AssetsDownloader>();
  // A missing downloader is logged and the sequence goes on; a failed download pass, by contrast,
  // ends it.
  if (!downloader) {
    MOSKDebug::LogError("The application object has no AssetsDownloader");
  } else {
    downloader->routineOwner = ostrel::Ref<ostrel::Behaviour>(this);
    // A remembered manifest that does not parse counts as none: the shipped
    // pass runs again and replaces it.
    if (!AssetsDownloader::CachedManifest()) {
      ostrel::Debug::Log("First start of this version: caching the shipped asset bundles");
      // A failed clear is only logged, and the shipped pass still runs.
      if (!ostrel::bundles::BundleCache::Clear()) MOSKDebug::LogError("Cache could not be cleared properly.");
      auto shipped = downloader->CoroutineDownloadAssetBundles(true);
      co_await std::move(shipped);
      // Leaving here or after the server pass means no scenes are loaded and IsLoaded() stays
      // false.
      if (downloader->Failed()) co_return;
    } else {
      ostrel::Debug::Log("The shipped asset bundles of this version are cached");
    }
    // The second pass runs on every start, whether or not the shipped bundles were cached already.
    auto server = downloader->CoroutineDownloadAssetBundles(false);
    co_await std::move(server);
    if (downloader->Failed()) co_return;
  }

  // 2-4. String tables and logos, English first.
  const std::string preferred = PreferredLanguage();
  ChangeAudioManagerLanguage(StartupServices::GetSystemLanguage(preferred));
  // English is loaded first and the chosen language merged after it, both with merge on. The order
  // matters because the later table is applied on top of the earlier one.
  auto english = CoroutineLoadLocalization("en", true);
  co_await std::move(english);
  if (preferred != "en") {
    auto chosen = CoroutineLoadLocalization(preferred, true);
    co_await std::move(chosen);
  }
  // The interface speaks what the player chose on the options page, from the first screen on.
  ostrel::ui::Localization::SetLanguage(ostrel::SystemLanguageName(ostrel::SystemInfoLanguage::FromLocale(preferred)));
  auto logo = CoroutineLoadLocalizedLogo("en");
  co_await std::move(logo);
  // With "en" as the preference the first load already did the work.
  if (preferred != "en") {
    auto chosenLogo = CoroutineLoadLocalizedLogo(preferred);
    co_await std::move(chosenLogo);
  }

  // 5. Release the bundles; keep the language support open.
  UnloadAssets();
  // UnloadAssets() has just closed this bundle too, and the campaign language checks read from it
  // once the menus are up.
  auto supports = CoroutineLoadLanguageSupportAsset();
  co_await std::move(supports);

  // 6. The engine's services, whatever their outcome.
  if (auto services = StartupServices::InitializeEngineServices()) co_await services;

  // 7. Collection, saves, first scenes.
  UserCollectionManager::LoadUserCollection();
  // The collection and the saves are dealt with before the scenes, so the title menu appears only
  // after both calls.
  StartupServices::UpgradeAllSaveFiles();
  auto scenes = CoroutineLoadStartingScenes();
  co_await std::move(scenes);

  // 8. Audio clips back to English from the engine's language.
  const std::string engineLanguage = ostrel::PlayerPrefs::GetString("Language", "en");
  StartupServices::RelocalizeAudio(ostrel::SystemLanguageName(StartupServices::GetSystemLanguage(engineLanguage)),
                                   "English");
  // Set last, so IsLoaded() turns true only after the scenes were loaded and the audio
  // relocalized.
  _isLoaded = true;
}

}  // namespace MOSK::VARN
