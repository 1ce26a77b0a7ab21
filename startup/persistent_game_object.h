#pragma once
// The application object: one per run, on a scene object of the first scene
// ("Start") that survives every scene change. It holds the content database,
// the two bundle loaders, the title logos and the localized files loaded so
// far, and the global input delay, and runs the start-up sequence: bundles up
// to date, string tables, logos, language support, engine services, the
// user's collection, save upgrades, then the first scenes and the title menu.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton_behaviour.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "content/asset_loader.h"

namespace MOSK::VARN {

class CampaignModel;
class VARN_Database;

class PersistentGameObject : public Common::SingletonBehaviour<PersistentGameObject> {
 public:
  static constexpr float MAX_INPUT_DELAY_SECONDS = 2.0f;

  // Set before the object becomes active.
  VARN_Database* _database = nullptr;
  bool ForceDynamicFont = false;
  std::map<int, std::shared_ptr<ostrel::Object>> BitmapToDynamic;
  std::map<int, std::shared_ptr<ostrel::Object>> DynamicToBitmap;
  AssetLoader* AssetLoaderRemote = nullptr;
  AssetLoader* AssetLoaderStreamingAssets = nullptr;
  std::map<std::string, std::shared_ptr<ostrel::Texture2D>> TitlescreenLogos;

  bool IsLoaded() const { return _isLoaded; }
  VARN_Database* Database() const { return _database; }
  float InputDelay() const { return _curInputDelay; }
  void SetInputDelay(float seconds);
  bool JustStarted() const;
  const std::vector<std::string>& LoadedLocalizedFiles() const { return _loadedLocalizedFiles; }

  void UnloadAssets();
  ostrel::Routine CoroutineLoadLocalization(std::string languageCode, bool merge);
  ostrel::Routine CoroutineLoadLocalizedLogo(std::string languageCode);
  ostrel::Routine CoroutineLoadLanguageSupportAsset();
  bool IsCurrentLanguageSupportedForCampaign(const CampaignModel* campaign) const;
  // The same test for a given language code or name.
  bool IsLanguageSupportedForCampaign(const CampaignModel* campaign, const std::string& language) const;
  // Whether the main texts exist in the language (English always).
  bool IsLanguageSupportedForMainTexts(const std::string& language) const;
  // Whether some campaign of the catalogue (the quest launcher aside) lacks the language.
  bool IsAnyCampaignUnsupported(const std::string& language) const;
  ostrel::Routine CoroutineLoadNarrationClip(std::string campaignName, std::string languageCode, std::string clipname);
  // The loaded clip, or null.
  template <class Clip = ostrel::audio::AudioClip>
  std::shared_ptr<Clip> GetNarrationClip(const std::string& campaignName, const std::string& languageCode,
                                         const std::string& clipname) const {
    const std::string path = NarrationAssetPath(campaignName, languageCode, clipname);
    if (!IsListed(path)) return nullptr;
    return GetFromEither<Clip>(NarrationBundleName(campaignName, languageCode), path);
  }
  ostrel::Routine CoroutineLoadStartingScenes();
  void ChangeAudioManagerLanguage(ostrel::SystemLanguage language);
  ostrel::Routine CoroutineStart();

  static std::string NarrationAssetPath(const std::string& campaignName, const std::string& languageCode,
                                        const std::string& clipname);
  static std::string NarrationBundleName(const std::string& campaignName, const std::string& languageCode);
  static std::string LogoAssetPath(const std::string& languageCode);

  void Initialize() override;
  void Shutdown() override;
  void Start() override;
  void Update() override;

 private:
  // Opens a bundle through the remote loader, else the shipped one; the one
  // that succeeded, or null with the failure logged.
  ostrel::Routine LoadFromEither(std::string bundleName, AssetLoader** succeeded, std::string failure);
  // The asset from the remote loader's open bundle, else the shipped one's, or null.
  template <class T>
  std::shared_ptr<T> GetFromEither(const std::string& bundle, const std::string& path) const {
    std::shared_ptr<T> asset = AssetLoaderRemote ? AssetLoaderRemote->GetAsset<T>(bundle, path) : nullptr;
    if (!asset && AssetLoaderStreamingAssets) asset = AssetLoaderStreamingAssets->GetAsset<T>(bundle, path);
    return asset;
  }
  bool IsListed(const std::string& path) const;

  bool _isLoaded = false;
  float _curInputDelay = 0.0f;
  std::vector<std::string> _loadedLocalizedFiles;
};

// The analytics start hook; it does nothing else.
class MOSKAnalytics {
 public:
  static std::shared_ptr<ostrel::AsyncOperation> Initialize();
};

}  // namespace MOSK::VARN
