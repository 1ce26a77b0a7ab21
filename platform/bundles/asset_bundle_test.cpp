/*
 * Tests asset bundles from three sides: assets decoded from a bundle held in memory, bundles
 * opened by ResourceService from folders with a manifest, and files entering and leaving
 * BundleCache. The tests build small bundles with the testing helpers, write them to the shipped
 * folder or stage and install them in the cache, then open them through a service made for one
 * folder. LoadBundles only queues work that engine.Tick finishes, while the result of
 * LoadBundlesNow is read at once. The damage tests change bytes at a chosen point, before or after
 * Install, so that one particular check has to catch it.
 */
#include "platform/bundles/asset_bundle.h"

#include <gtest/gtest.h>

#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/bundles/bundles_testing.h"
#include "platform/bundles/resource_service.h"
#include "platform/crypto/digest.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/world/texture.h"

namespace bundle_test {

// A data asset read from JSON in the first test: the "type" entry there must equal the name given
// by OSTREL_TYPE_NAME below, and the key under "fields" must equal the member name listed in
// OSTREL_FIELDS.
class SupportAsset : public ostrel::ScriptableObject {
 public:
  // Starts at 0, so the 5 that the test reads can only come from the decoded file.
  int Languages = 0;
};
OSTREL_FIELDS(SupportAsset, Languages)

// Stands in for a sound type a later layer registers.
class TestClip : public ostrel::Object {
 public:
  explicit TestClip(std::string name, size_t samples) : Object(std::move(name)), samples(samples) {}
  size_t samples;
};

}  // namespace bundle_test

// These macros stand outside the namespaces and name the types in full. The first string is also
// what the JSON of the first test carries, so changing one means changing the other.
OSTREL_TYPE_NAME(bundle_test::SupportAsset, "BundleTest.SupportAsset");
OSTREL_TYPE_NAME(bundle_test::TestClip, "BundleTest.TestClip");

namespace ostrel::bundles {
namespace {

using bundle_test::SupportAsset;
using bundle_test::TestClip;
using testing::BundleTestScope;
using testing::TestBundle;
using testing::TextEntries;

// The engine is declared before the scope, so it is built first and destroyed last, after the
// scope has ended.
class AssetBundleTest : public ::testing::Test {
 protected:
  // Runs once, before the first test's fixture and its Engine are built, so the loaders registered
  // here have to work with an Engine made later.
  static void SetUpTestSuite() {
    RegisterTextureResourceLoader();
    DataAssetRegistry::Register<SupportAsset>();
    // The clip keeps the file's byte count as its sample count, which lets a test tell that the
    // right bytes arrived without decoding any sound.
    Resources::RegisterLoader<TestClip>({".mp3", ".wav"}, [](const std::string& path, const std::vector<uint8_t>& bytes) {
      return std::make_shared<TestClip>(path, bytes.size());
    });
  }

  // The width differs from the height, so a decoder that swapped them would report 2 where the
  // test expects 4. The one pixel set explicitly checks that colours survive encoding and
  // decoding.
  static std::vector<uint8_t> Png() {
    Texture2D texture(4, 2);
    texture.SetPixel(1, 1, Color(1, 0, 0, 1));
    return texture.EncodeToPNG();
  }

  Engine engine;
  BundleTestScope scope;
};

// Builds the bundle straight from entries, with no archive, manifest or service involved, so a
// failure here points to name lookup, decoding or the asset map.
TEST_F(AssetBundleTest, GetAssetOfEachKindAndUnload) {
  ArchiveEntries entries = TextEntries({
      {"Localization/Main/Main_en.bytes", "KEY,English\nA,a\n"},
      {"Localization/Main/LanguageSupport.asset", R"({"type": "BundleTest.SupportAsset", "fields": {"Languages": 5}})"},
      {"Audio/Narration/Demo/en/intro.mp3", std::string(300, 'm')},
  });
  entries["Textures/Logos/Varn Localized Logos/VRN01_Logo_EN.png"] = Png();
  auto bundle = std::make_shared<AssetBundle>("mixed", entries);

  auto text = bundle->GetAsset<TextAsset>("Localization/Main/Main_en.bytes");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "KEY,English\nA,a\n");
  auto texture = bundle->GetAsset<Texture2D>("Textures/Logos/Varn Localized Logos/VRN01_Logo_EN.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 4);
  EXPECT_EQ(texture->GetPixel(1, 1), Color(1, 0, 0, 1));
  // The same PNG as above under another type. Assets are kept by type and name together, so the
  // sprite is made beside the texture and does not replace it.
  auto sprite = bundle->GetAsset<Sprite>("textures/logos/varn localized logos/vrn01_logo_en.png");  // any case
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect().width, 4);
  auto support = bundle->GetAsset<SupportAsset>("Localization/Main/LanguageSupport.asset");
  ASSERT_TRUE(support);
  EXPECT_EQ(support->Languages, 5);
  auto clip = bundle->GetAsset<TestClip>("Audio/Narration/Demo/en/intro.mp3");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples, 300u);

  // Made once per type and name.
  EXPECT_EQ(bundle->GetAsset<TextAsset>("Localization/Main/Main_en.bytes"), text);
  EXPECT_EQ(bundle->GetAsset<TextAsset>("Nothing.bytes"), nullptr);
  {
    // The file exists but its bytes are text, so the null comes from the decoder. That is why an
    // error is expected in the log here.
    LogCapture log;
    EXPECT_EQ(bundle->GetAsset<Texture2D>("Localization/Main/Main_en.bytes"), nullptr);  // not an image
    EXPECT_GT(log.Count(LogType::Error), 0u);
  }

  // The variable text still shares ownership of its asset. The bundle must give null even for this
  // name, which it served before, while the asset itself stays readable.
  bundle->Unload();
  EXPECT_FALSE(bundle->isLoaded());
  EXPECT_EQ(bundle->GetAsset<TextAsset>("Localization/Main/Main_en.bytes"), nullptr);
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
  EXPECT_EQ(text->text(), "KEY,English\nA,a\n");  // holders keep their copy
}

TEST_F(AssetBundleTest, ServiceLoadsDependenciesFirstOnALaterFrame) {
  // Listed with the dependents first, so the order base, mid, top expected below cannot come from
  // the order of this list.
  testing::WriteBundleFolder(scope.shipped(), {
                                                  {"top", TextEntries({{"top.txt", "top"}}), {"mid"}},
                                                  {"mid", TextEntries({{"mid.txt", "mid"}}), {"base"}},
                                                  {"base", TextEntries({{"base.txt", "base"}}), {}},
                                              });
  std::string error;
  auto service = ResourceService::Create(scope.shipped(), false, &error);
  ASSERT_TRUE(service) << error;
  // Asked before any load: finding the bundle of an asset does not need that bundle to be open.
  EXPECT_EQ(service->BundleOfAsset("mid.txt")->name, "mid");

  auto op = service->LoadBundles({"top"});
  EXPECT_FALSE(op->isDone());
  // A single tick has to finish the whole chain of three bundles, not one bundle per frame.
  engine.Tick(0.016f);
  ASSERT_TRUE(op->isDone());
  ASSERT_TRUE(op->ok()) << op->error();
  std::vector<std::string> names;
  for (auto& b : op->bundles()) names.push_back(b->name());
  EXPECT_EQ(names, (std::vector<std::string>{"base", "mid", "top"}));
  // Dependencies come first in bundles(), so the bundle asked for is the last one, here index 2.
  EXPECT_EQ(op->bundles()[2]->GetAsset<TextAsset>("top.txt")->text(), "top");

  // Still-open bundles are reused; an unloaded one is opened again.
  auto again = service->LoadBundlesNow({"mid"});
  ASSERT_TRUE(again->ok());
  // Loading mid gives base at 0 and mid at 1, the same places as in the first load. Comparing the
  // pointers shows that the open bundle was shared and not read a second time.
  EXPECT_EQ(again->bundles()[1], op->bundles()[1]);
  // This closes the shared object itself, so the service meets a bundle it knows that is no longer
  // loaded. It must make a new object, as the old one stays closed for those who hold it.
  op->bundles()[1]->Unload();
  auto reopened = service->LoadBundlesNow({"mid"});
  ASSERT_TRUE(reopened->ok());
  EXPECT_NE(reopened->bundles()[1], op->bundles()[1]);
  EXPECT_TRUE(reopened->bundles()[1]->isLoaded());

  auto unknown = service->LoadBundlesNow({"nothing"});
  EXPECT_FALSE(unknown->ok());
  EXPECT_NE(unknown->error().find("nothing"), std::string::npos);

  // Loads queued in one frame run by priority, equal priorities in the order asked.
  std::vector<std::string> finished;
  // Base is asked for first but has the lowest priority, and mid and top tie at 5. The higher
  // number runs first, which gives mid, top, base.
  const std::pair<const char*, int> queued[] = {{"base", 0}, {"mid", 5}, {"top", 5}};
  for (const auto& entry : queued) {
    const std::string name = entry.first;
    // The callback runs in the Tick below, after this pass of the loop has ended, so it owns a
    // copy of name. The vector outlives the tick and can be captured by reference.
    service->LoadBundles({name}, entry.second)->AddCompleted([&finished, name](AsyncOperation&) {
      finished.push_back(name);
    });
  }
  // A load whose service went before its frame fails.
  auto orphan = ResourceService::Create(scope.shipped(), false)->LoadBundles({"base"});
  engine.Tick(0.016f);
  EXPECT_EQ(finished, (std::vector<std::string>{"mid", "top", "base"}));
  // The temporary service died at the end of the statement that queued the load. The operation
  // still completes, with an error, so a caller waiting for it is not left hanging.
  ASSERT_TRUE(orphan->isDone());
  EXPECT_EQ(orphan->error(), "the resource service is gone");
}

// Goes from no manifest, through one that lacks a field, to a valid one whose files are spoiled
// afterwards. The first two fail in Create, the others only when a bundle is loaded.
TEST_F(AssetBundleTest, ServiceFailures) {
  std::string error;
  EXPECT_FALSE(ResourceService::Create(scope.shipped(), false, &error));  // no manifest
  EXPECT_NE(error.find("no manifest"), std::string::npos);

  Directory::CreateDirectory(scope.shipped());
  File::WriteAllText(Path::Combine(scope.shipped(), "manifest.json"), R"({"bundles": [{"name": "a"}]})");
  EXPECT_FALSE(ResourceService::Create(scope.shipped(), false, &error));
  // The error gives the path of the field with its index, so a bad entry can be found in a long
  // manifest.
  EXPECT_NE(error.find("bundles[0].file"), std::string::npos);

  auto manifest = testing::WriteBundleFolder(scope.shipped(), {{"a", TextEntries({{"a.txt", "a"}}), {}},
                                                               {"b", TextEntries({{"b.txt", "b"}}), {"a"}}});
  // Created while both files are intact and used for both loads below, so the damage has to be
  // noticed at load time.
  auto service = ResourceService::Create(scope.shipped(), false, &error);
  ASSERT_TRUE(service) << error;
  // A tampered dependency fails the whole load.
  File::WriteAllText(Path::Combine(scope.shipped(), manifest.Find("a")->file), "tampered");
  auto op = service->LoadBundlesNow({"b"});
  EXPECT_FALSE(op->ok());
  // Bundle b is intact, but the error names a, the dependency that failed, and no bundles are
  // handed out at all.
  EXPECT_NE(op->error().find("bundle a"), std::string::npos) << op->error();
  EXPECT_TRUE(op->bundles().empty());
  // A missing file too.
  File::Delete(Path::Combine(scope.shipped(), manifest.Find("a")->file));
  EXPECT_NE(service->LoadBundlesNow({"a"})->error().find("neither"), std::string::npos);
}

// Two bundles share a name but differ in content and so in hash. Each service must serve the one
// that its own manifest describes.
TEST_F(AssetBundleTest, CachedCopyIsPreferredAndRegistryFindsByName) {
  TestBundle oldB{"localization/main/en", TextEntries({{"t.bytes", "old"}}), {}};
  TestBundle newB{"localization/main/en", TextEntries({{"t.bytes", "new"}}), {}};
  testing::WriteBundleFolder(scope.shipped(), {oldB});
  BundleInfo info;
  // Packing fills info and returns the bytes without putting them in a folder. The new bundle can
  // therefore be found only through the cache.
  auto bytes = testing::PackTestBundle(newB, &info);
  // The writable manifest names the new bundle, which sits only in the cache.
  Directory::CreateDirectory(scope.writable());
  File::WriteAllText(Path::Combine(scope.writable(), "manifest.json"), Manifest::FromBundles({info})->ToJson());
  const std::string staged = BundleCache::NewStagingPath(info);
  File::WriteAllBytes(staged, bytes);
  ASSERT_TRUE(BundleCache::Install(info, staged));
  EXPECT_FALSE(File::Exists(staged));
  EXPECT_TRUE(BundleCache::IsCached(info));

  // The second argument is true for the service expected to open the cached copy and false for the
  // one expected to open the shipped file.
  auto storable = ResourceService::Create(scope.writable(), true);
  auto shipped = ResourceService::Create(scope.shipped(), false);
  ASSERT_TRUE(storable && shipped);
  ServiceRegistry::Register("StorableDir", storable);
  ServiceRegistry::Register("ReadOnlyDir", shipped);
  EXPECT_EQ(ServiceRegistry::Find("StorableDir"), storable);
  EXPECT_EQ(ServiceRegistry::Find("Other"), nullptr);
  EXPECT_EQ(storable->LoadBundlesNow({"localization/main/en"})->bundles()[0]->GetAsset<TextAsset>("t.bytes")->text(), "new");
  EXPECT_EQ(shipped->LoadBundlesNow({"localization/main/en"})->bundles()[0]->GetAsset<TextAsset>("t.bytes")->text(), "old");

  ASSERT_TRUE(BundleCache::Clear());
  // Both services have loaded their bundles by now; the answer still changes, because IsCached
  // looks at the disk.
  EXPECT_FALSE(BundleCache::IsCached(info));
}

TEST_F(AssetBundleTest, InstallRefusesWrongSizeOrHash) {
  BundleInfo info;
  auto bytes = testing::PackTestBundle({"b", TextEntries({{"x", "x"}}), {}}, &info);
  struct Case {
    const char* what;
    std::vector<uint8_t> staged;
    const char* expected;
  };
  std::vector<uint8_t> flipped = bytes;
  // Flipping one bit keeps the length, so the size check passes and the hash has to refuse the
  // file. The other case is ten bytes short and is stopped by the size, before any hashing.
  flipped[flipped.size() / 2] ^= 1;
  std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 10);
  const std::vector<Case> cases = {{"hash", flipped, "SHA-256"}, {"size", truncated, "size"}};
  for (const Case& c : cases) {
    // A refused file is deleted by Install, so each case needs a staging file of its own.
    const std::string staged = BundleCache::NewStagingPath(info);
    File::WriteAllBytes(staged, c.staged);
    std::string error;
    EXPECT_FALSE(BundleCache::Install(info, staged, &error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_FALSE(File::Exists(staged));
    EXPECT_FALSE(BundleCache::IsCached(info));
  }
}

// Bytes of the right size and hash that are no archive never reach the cache.
TEST_F(AssetBundleTest, InstallRefusesAnArchiveThatDoesNotRead) {
  // 1536 is three tar blocks of 512 bytes, a length that an archive could have, filled with the
  // letter 'A'.
  const std::vector<uint8_t> garbage(1536, 0x41);
  BundleInfo info;
  info.name = "b";
  info.file = "b.bundle";
  info.size = static_cast<std::int64_t>(garbage.size());
  const std::string probe = BundleCache::NewStagingPath(info);
  File::WriteAllBytes(probe, garbage);
  // The hash is taken from the garbage itself, so size and hash both agree with info and only the
  // reading of the archive is left to refuse it.
  info.sha256 = *crypto::Sha256FileHex(probe);
  std::string error;
  EXPECT_FALSE(BundleCache::Install(info, probe, &error));
  EXPECT_NE(error.find("archive"), std::string::npos) << error;
  EXPECT_FALSE(BundleCache::IsCached(info));
}

// A cached copy whose bytes changed but not their size is evicted when it is
// opened; a good copy in the folders then serves.
TEST_F(AssetBundleTest, ADamagedCachedCopyIsEvictedWhenOpened) {
  TestBundle bundle{"localization/main/en", TextEntries({{"t.bytes", "cached"}}), {}};
  struct Case {
    const char* name;
    bool shippedCopy;
  };
  // Both cases share the scope's folders. The second starts from an empty cache entry only because
  // the first one ends with the damaged copy evicted.
  for (const Case& c : {Case{"alone", false}, Case{"with a shipped copy", true}}) {
    SCOPED_TRACE(c.name);
    BundleInfo info;
    auto bytes = testing::PackTestBundle(bundle, &info);
    if (c.shippedCopy) testing::WriteBundleFolder(scope.shipped(), {bundle});
    Directory::CreateDirectory(scope.writable());
    File::WriteAllText(Path::Combine(scope.writable(), "manifest.json"), Manifest::FromBundles({info})->ToJson());
    const std::string staged = BundleCache::NewStagingPath(info);
    File::WriteAllBytes(staged, bytes);
    ASSERT_TRUE(BundleCache::Install(info, staged));
    // The damage is done after Install, directly in the cached file. The length stays the same, so
    // IsCached still says yes, and only the hashing at opening can notice it.
    bytes[bytes.size() / 2] ^= 0x10;
    File::WriteAllBytes(BundleCache::PathFor(info), bytes);
    ASSERT_TRUE(BundleCache::IsCached(info));

    LogCapture log;
    auto service = ResourceService::Create(scope.writable(), true);
    ASSERT_TRUE(service);
    auto op = service->LoadBundlesNow({info.name});
    EXPECT_TRUE(log.Contains(LogType::Warning, "the cached copy is evicted"));
    EXPECT_FALSE(BundleCache::IsCached(info));
    EXPECT_FALSE(File::Exists(BundleCache::PathFor(info)));
    // Without a shipped copy nothing is left to open and the load fails; with one, the same call
    // succeeds in spite of the eviction.
    EXPECT_EQ(op->ok(), c.shippedCopy) << op->error();
    if (c.shippedCopy) {
      EXPECT_EQ(op->bundles()[0]->GetAsset<TextAsset>("t.bytes")->text(), "cached");
    }
  }
}

TEST_F(AssetBundleTest, ClearStagingRemovesLeftovers) {
  BundleInfo info;
  testing::PackTestBundle({"b", TextEntries({{"x", "x"}}), {}}, &info);
  // NewStagingPath also creates the folder, which the write below needs. The added suffix shows
  // that clearing does not depend on how a leftover is named.
  const std::string leftover = BundleCache::NewStagingPath(info) + ".part-123456";
  File::WriteAllText(leftover, std::string(4096, 'p'));
  BundleCache::ClearStaging();
  EXPECT_FALSE(File::Exists(leftover));
  BundleCache::ClearStaging();  // nothing there: no harm
  EXPECT_FALSE(Directory::Exists(BundleCache::StagingFolder()));
}

}  // namespace
}  // namespace ostrel::bundles
