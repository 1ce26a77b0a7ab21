// Resource references of content models and the bundle loaders.
#include "content/asset_loader.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/runtime_asset.h"
#include "platform/audio/audio_clip.h"
#include "platform/bundles/bundles_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/world/texture.h"

namespace MOSK::VARN {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;
using ostrel::bundles::testing::BundleTestScope;
using ostrel::bundles::testing::TextEntries;
using ostrel::bundles::testing::WriteBundleFolder;

// Runs the references against the source tree's own data folder. The data path is
// application-wide, so the old one is saved and put back after each test, even one that changes it
// again.
class RuntimeAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ostrel::Application::dataPath();
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
    ostrel::RegisterTextureResourceLoader();
  }
  void TearDown() override { ostrel::Application::SetDataPath(previous_); }
  std::string previous_;
  LogCapture log;
};

TEST_F(RuntimeAssetTest, LoadsOnceAndAgainAfterUnload) {
  RuntimeTexture texture("Assets/Resources/textures/tiles/100A.png");
  EXPECT_TRUE(texture.HasPath());
  EXPECT_FALSE(texture.IsLoaded());
  std::shared_ptr<ostrel::Texture2D> first = texture.Asset();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width(), 8);
  EXPECT_TRUE(texture.IsLoaded());
  EXPECT_EQ(texture.Asset(), first);  // cached
  // Unload drops the cached texture but not the path, so the next Asset call can load again. The
  // first texture is still held here, so the new object cannot reuse its address.
  texture.Unload();
  EXPECT_FALSE(texture.IsLoaded());
  std::shared_ptr<ostrel::Texture2D> second = texture.Asset();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);  // read again
  texture.Dispose();
  EXPECT_FALSE(texture.IsLoaded());
  EXPECT_EQ(log.Count(LogType::Error), 0u);
}

TEST_F(RuntimeAssetTest, MissingAndEmptyPaths) {
  RuntimeSprite none;
  EXPECT_EQ(none.Asset(), nullptr);
  EXPECT_EQ(log.size(), 0u);  // silent without a path

  RuntimeSprite missing("Assets/Resources/textures/none.png");
  EXPECT_EQ(missing.Asset(), nullptr);
  // The message names the trimmed path: the leading Assets/Resources/ and the extension are gone.
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to load resource at path: textures/none"));
  // Without the clear, the first message would satisfy the second check.
  log.Clear();
  EXPECT_EQ(missing.Asset(), nullptr);  // tried again
  EXPECT_TRUE(log.Contains(LogType::Error, "Unable to load resource at path: textures/none"));
  EXPECT_FALSE(missing.IsLoaded());
}

TEST_F(RuntimeAssetTest, LoadAsync) {
  ostrel::Engine engine;
  RuntimeTexture texture("Assets/Resources/textures/tiles/100B.png");
  texture.Asset();
  ostrel::Routine loaded = texture.LoadAsync();
  EXPECT_FALSE(loaded.MoveNext());  // a loaded reference finishes at once
  EXPECT_TRUE(loaded.done());

  RuntimeTexture later("Assets/Resources/textures/tiles/101A.png");
  ostrel::GameObject* go = ostrel::GameObject::Create("Loader");
  auto* host = go->AddComponent<ostrel::Behaviour>();
  host->StartCoroutine(later.LoadAsync());
  // Starting the coroutine does not finish the load; it takes engine ticks.
  EXPECT_FALSE(later.IsLoaded());
  engine.TickFrames(3, 0.02f);
  EXPECT_TRUE(later.IsLoaded());

  RuntimeTexture absent("textures/absent.png");
  host->StartCoroutine(absent.LoadAsync());
  // Cleared after the start, so the check below sees only what the ticks log.
  log.Clear();
  engine.TickFrames(3, 0.02f);
  EXPECT_FALSE(absent.IsLoaded());
  EXPECT_FALSE(log.Contains(LogType::Error, "Unable to load resource"));  // no message on failure
}

TEST_F(RuntimeAssetTest, AudioClipsLoadFromTheirFiles) {
  ostrel::audio::RegisterAudioResourceLoader();
  ostrel::bundles::testing::TempFolder folder;
  // 2205 samples of one channel at 22050 per second last 2205 / 22050 = 0.1 seconds, the length
  // expected after the round trip through the file.
  auto source = ostrel::audio::AudioClip::Create("Click", 1, 22050, std::vector<float>(2205, 0.25f));
  ASSERT_NE(source, nullptr);
  const std::vector<uint8_t> wav = ostrel::audio::EncodeClip(*source, ostrel::audio::AudioFileFormat::Wav);
  std::filesystem::create_directories(folder.path() + "/Audio");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(folder.path() + "/Audio/Click.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  ostrel::Application::SetDataPath(folder.path());
  RuntimeAudioClip clip("Assets/Resources/Audio/Click.wav");
  std::shared_ptr<ostrel::audio::AudioClip> loaded = clip.Asset();
  ASSERT_NE(loaded, nullptr);
  EXPECT_NEAR(loaded->length(), 0.1, 0.01);
  RuntimeAudioClip notSound("Assets/Resources/Audio/Missing.ogg");
  EXPECT_EQ(notSound.Asset(), nullptr);
}

// Runs loaders on a live engine. Members are destroyed in reverse order, so the log capture and
// the bundle scope go before the engine.
class AssetLoaderTest : public ::testing::Test {
 protected:
  AssetLoader* MakeLoader(AssetLoader::AssetBundleLoadLocation location) {
    ostrel::GameObject* go = ostrel::GameObject::Create("Loader");
    auto* loader = go->AddComponent<AssetLoader>();
    // Must be set before the first load, which picks the folder from it and then keeps that
    // folder's service.
    loader->LoadLocation = location;
    return loader;
  }
  // Starts the load and ticks three frames, within which these tests expect it to finish, so a
  // caller can check the result straight after.
  void Load(AssetLoader* loader, std::vector<std::string> names) {
    loader->StartCoroutine(loader->CoroutineLoadAssetBundles(0, std::move(names)));
    engine.TickFrames(3, 0.02f);
  }
  ostrel::Engine engine;
  BundleTestScope scope;
  LogCapture log;
};

TEST_F(AssetLoaderTest, OpensBundlesOfItsOwnFolder) {
  // The logo bundle lists the localization bundle as its dependency, so asking for the logo alone
  // must open both.
  WriteBundleFolder(scope.shipped(), {{"localization/main/en", TextEntries({{"Localization/Main/Main_en.bytes", "KEY,English\n"}}), {}},
                                      {"textures/logo/en", TextEntries({{"logo.txt", "logo"}}), {"localization/main/en"}}});
  AssetLoader* shipped = MakeLoader(AssetLoader::AssetBundleLoadLocation::ReadOnlyDir);
  AssetLoader* remote = MakeLoader(AssetLoader::AssetBundleLoadLocation::StorableDir);
  EXPECT_FALSE(shipped->IsInitialized());

  shipped->UnloadAll();  // never loaded: nothing happens
  Load(shipped, {"textures/logo/en"});
  EXPECT_FALSE(shipped->ErrorOccurred());
  auto text = shipped->GetAsset<ostrel::TextAsset>("localization/main/en", "Localization/Main/Main_en.bytes");
  ASSERT_NE(text, nullptr);  // opened as a dependency
  EXPECT_EQ(text->text(), "KEY,English\n");
  EXPECT_NE(ostrel::bundles::ServiceRegistry::Find("ReadOnlyDir"), nullptr);
  EXPECT_EQ(shipped->GetAsset<ostrel::TextAsset>("textures/logo/en", "missing.txt"), nullptr);

  // The writable folder has no manifest yet: every load fails there, and the
  // bundle the other loader opened is not found through this one.
  Load(remote, {"textures/logo/en"});
  EXPECT_TRUE(remote->ErrorOccurred());
  EXPECT_EQ(remote->GetAsset<ostrel::TextAsset>("localization/main/en", "Localization/Main/Main_en.bytes"), nullptr);
  // A second try reports the error again, because the failed creation left no service to reuse.
  Load(remote, {"textures/logo/en"});
  EXPECT_TRUE(remote->ErrorOccurred());

  // The loader forgets its bundles here, so the lookup that worked above now gives null.
  shipped->UnloadAll();
  EXPECT_EQ(shipped->GetAsset<ostrel::TextAsset>("localization/main/en", "Localization/Main/Main_en.bytes"), nullptr);
}

TEST_F(AssetLoaderTest, AFailedLoadIsReported) {
  WriteBundleFolder(scope.shipped(), {{"a", TextEntries({{"a.txt", "a"}}), {}}});
  AssetLoader* shipped = MakeLoader(AssetLoader::AssetBundleLoadLocation::ReadOnlyDir);
  // The folder has a manifest, so the service is created and the failure comes from the load
  // itself, which logs its own message.
  Load(shipped, {"no/such/bundle"});
  EXPECT_TRUE(shipped->ErrorOccurred());
  EXPECT_TRUE(log.Contains(LogType::Error, "Load failure. Error:"));
  Load(shipped, {"a"});
  EXPECT_FALSE(shipped->ErrorOccurred());  // cleared by the next load
  ASSERT_NE(shipped->GetAsset<ostrel::TextAsset>("a", "a.txt"), nullptr);
  // An empty list returns before the flag is touched, so the false from the previous load remains.
  Load(shipped, {});
  EXPECT_FALSE(shipped->ErrorOccurred());

  // This extra reference keeps the bundle object alive past its loader, so the last check shows an
  // explicit unload and not just a dropped pointer.
  std::shared_ptr<ostrel::bundles::AssetBundle> bundle = shipped->GetBundle("a");
  ASSERT_NE(bundle, nullptr);
  ostrel::Object::DestroyImmediate(shipped->gameObject());
  EXPECT_FALSE(bundle->isLoaded());  // released on destruction
}

}  // namespace
}  // namespace MOSK::VARN
