// Data assets: lifecycle, copies through reflection and loading from data files.
#include "platform/engine/io/scriptable_object.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/resources.h"

namespace ostrel::testassets {

// Where HeroModel records its callbacks. It is null outside a test, and recording is then skipped.
std::vector<std::string>* g_calls = nullptr;

// The gap in the values makes a stored 3 distinguishable from the enumerator's position, which is
// 1.
enum class Rarity { Common = 0, Rare = 3 };

struct Stat {
  std::string Name;
  int Value = 0;
};
OSTREL_FIELDS(Stat, Name, Value)

class Portrait : public ScriptableObject {
 public:
  std::string File;
};
OSTREL_FIELDS(Portrait, File)

class ContentModel : public ScriptableObject {
 public:
  virtual ~ContentModel() = default;
  std::string Id;
  // Being abstract, this type cannot pass the checks in EntryFor, so the fixture gives it a loader
  // and no registration.
  virtual std::string Kind() const = 0;
};
OSTREL_FIELDS(ContentModel, Id)

class HeroModel : public ContentModel {
 public:
  // Defaults that are not zero or empty let a test tell an omitted field from one that was
  // cleared.
  std::string Name = "Nobody";
  int Health = 10;
  float Speed = 1.5f;
  int64_t Big = 0;
  Rarity Tier = Rarity::Common;
  std::vector<Stat> Stats;
  std::vector<std::string> Tags;
  Ref<Portrait> Picture;
  std::string Kind() const override { return "hero"; }

  // Not in the field list below, so a copy does not inherit it; its value can come only from the
  // copy's own Awake.
  std::string seenInAwake;
  void Awake() override {
    seenInAwake = Name;
    Note("Awake");
  }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* what) {
    // Uses the name at the moment of the call, so an entry also shows whether the fields were
    // already filled: "Nobody.Awake" for defaults, "Elena.Awake" after a copy or load.
    if (g_calls) g_calls->push_back(Name + "." + what);
  }
};
// The derived form names the base type too, so Id is read and copied along with the fields listed
// here.
OSTREL_FIELDS_DERIVED(HeroModel, ContentModel, Name, Health, Speed, Big, Tier, Stats, Tags, Picture)

class ItemModel : public ContentModel {
 public:
  int Cost = 0;
  std::string Kind() const override { return "item"; }
};
OSTREL_FIELDS_DERIVED(ItemModel, ContentModel, Cost)

// Never registered: copies work through its static type.
class LooseAsset : public ScriptableObject {
 public:
  int Count = 0;
};
OSTREL_FIELDS(LooseAsset, Count)

}  // namespace ostrel::testassets


namespace ostrel {
namespace {

using namespace testassets;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

class DataAssetTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share these registrations, while the folder and
  // the call list are new for each test.
  static void SetUpTestSuite() {
    DataAssetRegistry::Register<HeroModel>();
    DataAssetRegistry::Register<ItemModel>();
    DataAssetRegistry::Register<Portrait>();
    DataAssetRegistry::RegisterLoader<ContentModel>();
  }
  void SetUp() override {
    g_calls = &calls;
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ostrel-assets-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    Application::SetDataPath(root_);
  }
  void TearDown() override {
    // Cached assets go first, while g_calls still points to a live vector and the folder is still
    // there.
    Resources::UnloadUnusedAssets();
    FrameHooks::Run(FramePhase::EarlyUpdate);
    Application::SetDataPath("");
    fs::remove_all(root_);
    // Members are destroyed in reverse order, calls before engine, so a callback running during
    // that time must find no pointer to the vector.
    g_calls = nullptr;
  }
  void Write(const std::string& relative, const std::string& text) {
    const fs::path p = fs::path(root_) / relative;
    fs::create_directories(p.parent_path());
    // Binary mode keeps line ends as given, and the temporary stream closes at once, so a load
    // right after sees the whole file.
    std::ofstream(p, std::ios::binary) << text;
  }
  // Empties the list as it returns it, so each expectation covers only the callbacks since the
  // previous Take().
  V Take() {
    V out = calls;
    calls.clear();
    return out;
  }
  Engine engine;
  V calls;
  std::string root_;
};

TEST_F(DataAssetTest, CreateInstanceDestroyAndRelease) {
  auto hero = ScriptableObject::CreateInstance<HeroModel>();
  EXPECT_EQ(Take(), (V{"Nobody.Awake", "Nobody.OnEnable"}));
  EXPECT_EQ(hero->Health, 10);
  Ref<HeroModel> ref(hero.get());
  Object::DestroyImmediate(hero.get());
  EXPECT_EQ(Take(), (V{"Nobody.OnDisable", "Nobody.OnDestroy"}));
  // Destroying marks the object dead, which empties a Ref even though the shared pointer still
  // keeps the memory.
  EXPECT_FALSE(ref);
  EXPECT_EQ(hero->Health, 10);  // holders keep the memory
  // The deleter calls the destroy step again, which returns early because destroyed_ is already
  // set.
  hero.reset();
  EXPECT_TRUE(Take().empty());  // no second round

  // Released without Destroy: the callbacks come with the last holder.
  auto other = ScriptableObject::CreateInstance<HeroModel>();
  other->Name = "Brief";
  Take();
  other.reset();
  EXPECT_EQ(Take(), (V{"Brief.OnDisable", "Brief.OnDestroy"}));

  // Destroy waits for the end of the frame.
  auto late = ScriptableObject::CreateInstance<HeroModel>();
  late->Name = "Late";
  Take();
  Object::Destroy(late.get());
  EXPECT_TRUE(Take().empty());
  engine.Tick(0.01f);
  EXPECT_EQ(Take(), (V{"Late.OnDisable", "Late.OnDestroy"}));

  auto byName = ScriptableObject::CreateInstance("ostrel.testassets.ItemModel");
  ASSERT_NE(byName, nullptr);
  // The lookup by name returns the base type, so reaching Kind() takes a cast.
  EXPECT_EQ(std::dynamic_pointer_cast<ItemModel>(byName)->Kind(), "item");
  LogCapture capture;
  EXPECT_EQ(ScriptableObject::CreateInstance("ostrel.testassets.Nothing"), nullptr);
  EXPECT_EQ(capture.Count(LogType::Error), 1u);
}

TEST_F(DataAssetTest, InstantiateCopiesEveryReflectedField) {
  auto picture = ScriptableObject::CreateInstance<Portrait>();
  auto hero = ScriptableObject::CreateInstance<HeroModel>();
  hero->SetName("Elena");
  hero->Id = "hero-7";
  hero->Name = "Elena";
  hero->Health = 42;
  // 0.1 has no exact binary form, so the equality below needs the float to survive the trip
  // through JSON unchanged.
  hero->Speed = 0.1f;
  // This is 2^53 + 1, which a double cannot hold; passing through one would give a value ending in
  // 992.
  hero->Big = 9007199254740993LL;
  hero->Tier = Rarity::Rare;
  hero->Stats = {{"Might", 3}, {"Wits", 5}};
  hero->Tags = {"a", "b"};
  hero->Picture = picture.get();
  // Discards the start callbacks of the original, so the later check sees the copy's alone.
  Take();

  std::shared_ptr<HeroModel> copy = Instantiate(*hero);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, hero);
  EXPECT_EQ(copy->name(), "Elena(Clone)");
  EXPECT_EQ(copy->Id, "hero-7");
  EXPECT_EQ(copy->Health, 42);
  EXPECT_EQ(copy->Speed, 0.1f);
  EXPECT_EQ(copy->Big, 9007199254740993LL);
  EXPECT_EQ(copy->Tier, Rarity::Rare);
  ASSERT_EQ(copy->Stats.size(), 2u);
  EXPECT_EQ(copy->Stats[1].Name, "Wits");
  EXPECT_EQ(copy->Stats[1].Value, 5);
  EXPECT_EQ(copy->Tags, hero->Tags);
  EXPECT_EQ(copy->Picture.get(), picture.get());  // references keep their target
  EXPECT_EQ(copy->seenInAwake, "Elena");          // Awake sees the copied fields
  EXPECT_EQ(Take(), (V{"Elena.Awake", "Elena.OnEnable"}));
  // Changing the copy's list must not reach the original, which shows that the elements were
  // copied and are not shared.
  copy->Stats[0].Value = 99;
  EXPECT_EQ(hero->Stats[0].Value, 3);

  // Through a base reference the dynamic type is copied.
  const ContentModel& base = *hero;
  // The static type is abstract, so there is no fallback entry here; the copy depends on HeroModel
  // being registered.
  std::shared_ptr<ContentModel> viaBase = Instantiate(base);
  ASSERT_NE(viaBase, nullptr);
  EXPECT_EQ(viaBase->Kind(), "hero");
  EXPECT_EQ(std::dynamic_pointer_cast<HeroModel>(viaBase)->Health, 42);

  // An unregistered type copies through its static type.
  auto loose = ScriptableObject::CreateInstance<LooseAsset>();
  loose->Count = 5;
  EXPECT_EQ(Instantiate(loose)->Count, 5);
}

TEST_F(DataAssetTest, LoadsTypedAssetsFromDataFiles) {
  // Speed is omitted to check that defaults stay, and Tier is given as the enum's number, 3 for
  // Rare.
  Write("content/Heroes/Elena.json", R"({
    "type": "ostrel.testassets.HeroModel",
    "fields": {"Id": "elena", "Name": "Elena", "Health": 12, "Tier": 3,
               "Stats": [{"Name": "Might", "Value": 4}], "Tags": ["scout"]}
  })");
  Write("content/Items/Rope.json", R"({"type": "ostrel.testassets.ItemModel", "fields": {"Cost": 2}})");
  // Has no "fields" at all, which is valid and leaves every field at its default.
  Write("content/Items/Empty.json", R"({"type": "ostrel.testassets.ItemModel"})");

  auto elena = Resources::Load<HeroModel>("content/Heroes/Elena");
  ASSERT_NE(elena, nullptr);
  EXPECT_EQ(elena->name(), "Elena");
  EXPECT_EQ(elena->Health, 12);
  EXPECT_EQ(elena->Speed, 1.5f);  // default kept
  EXPECT_EQ(elena->Tier, Rarity::Rare);
  ASSERT_EQ(elena->Stats.size(), 1u);
  EXPECT_EQ(elena->Stats[0].Value, 4);
  EXPECT_EQ(elena->seenInAwake, "Elena");
  EXPECT_EQ(Resources::Load<HeroModel>("content/Heroes/Elena"), elena);  // cached

  // Unloading releases what nobody holds: the asset gets its callbacks.
  Take();
  // After this only the cache holds the asset, so unloading releases the last pointer and its
  // deleter runs the callbacks.
  elena.reset();
  Resources::UnloadUnusedAssets();
  EXPECT_EQ(Take(), (V{"Elena.OnDisable", "Elena.OnDestroy"}));

  auto rope = Resources::Load<ContentModel>("content/Items/Rope");
  ASSERT_NE(rope, nullptr);
  EXPECT_EQ(rope->Kind(), "item");
  auto any = Resources::Load<ScriptableObject>("content/Items/Empty");
  ASSERT_NE(any, nullptr);
  // The file was read through the base loader, yet the object has the type named in the data.
  EXPECT_EQ(std::dynamic_pointer_cast<ItemModel>(any)->Cost, 0);
  // Counts Elena, Rope and Empty: files in subfolders are included, and both kinds derive from
  // ContentModel.
  EXPECT_EQ(Resources::LoadAll<ContentModel>("content").size(), 3u);
}

TEST_F(DataAssetTest, BadDataFilesAreLoggedWithTheirPath) {
  struct Case {
    const char* file;
    const char* text;
    const char* message;
  };
  // Each case stops at a different check, and message is a part of the text that check must log,
  // so a failure for another reason is noticed.
  const Case cases[] = {
      {"unknown", R"({"type": "ostrel.testassets.Dragon", "fields": {}})", "unknown data asset type"},
      {"no_type", R"({"fields": {"Cost": 1}})", "not a data asset"},
      {"array", R"([1, 2, 3])", "expected object"},
      {"extra_key", R"({"type": "ostrel.testassets.HeroModel", "name": "x"})", "unknown key"},
      {"other_type", R"({"type": "ostrel.testassets.ItemModel", "fields": {"Cost": 1}})", "not a ostrel.testassets.HeroModel"},
      {"bad_value", R"({"type": "ostrel.testassets.HeroModel", "fields": {"Health": "lots"}})", "fields.Health"},
      {"unknown_field", R"({"type": "ostrel.testassets.HeroModel", "fields": {"Mana": 3}})", "unknown field"},
      {"bad_json", R"({"type": )", "data asset"},
      {"bad_type_value", R"({"type": 7})", "type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Write(std::string("bad/") + c.file + ".json", c.text);
    // A new capture on each pass makes the expected single error apply to one file.
    LogCapture capture;
    EXPECT_EQ(Resources::Load<HeroModel>(std::string("bad/") + c.file), nullptr);
    EXPECT_EQ(capture.Count(LogType::Error), 1u);
    EXPECT_TRUE(capture.Contains(LogType::Error, std::string("bad/") + c.file + ".json"));
    EXPECT_TRUE(capture.Contains(LogType::Error, c.message));
  }
  // Only HeroModel records calls. The files with a bad field fail before the start, while the
  // ItemModel in other_type is started and then rejected without leaving an entry here.
  EXPECT_TRUE(Take().empty());  // nothing half-made was started
}

}  // namespace
}  // namespace ostrel
