/*
 * Checks how Resources turns a path without extension into a typed, cached asset, using real files
 * in a test data folder. Each test writes its files through the fixture, loads them, then compares
 * decoded content, pointer identity and captured log entries. Pointer equality stands for a cache
 * hit, and inequality for a separate load or a separate type. Work that finishes on a later frame
 * is driven by running the EarlyUpdate hooks by hand, so the order of those calls is part of what
 * is checked.
 */
#include "platform/engine/io/resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/core/application.h"
#include "platform/engine/io/data_folder_testing.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/log_capture.h"

namespace ostrel {
namespace {

// gtest builds a new fixture object for each test, so folder_ is constructed before each test body
// and destroyed after it.
class ResourcesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a folder that could
  // not be set up.
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }
  void Write(const std::string& relative, const std::string& bytes) { folder_.Write(relative, bytes); }
  testing::TestDataFolder folder_;
};

TEST_F(ResourcesTest, LoadsTextByPathWithoutExtension) {
  Write("texts/hello.txt", "Hello\nworld");
  Write("_version", "1.2.3#45");
  Write("texts/bom.txt", "\xEF\xBB\xBFwith mark");
  // The explicit length keeps the embedded zero bytes: two bytes of UTF-16 little-endian mark,
  // then two bytes for each of the two letters, 6 in all.
  Write("texts/wide.txt", std::string("\xFF\xFEh\0i\0", 6));
  // The literal is split because "b" is a hex digit and would otherwise be taken into the \xFF
  // escape.
  Write("texts/broken.txt", "a\xFF" "b");

  auto hello = Resources::Load<TextAsset>("texts/hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->text(), "Hello\nworld");
  EXPECT_EQ(hello->bytes().size(), 11u);
  EXPECT_EQ(hello->name(), "hello");
  EXPECT_EQ(Resources::Load<TextAsset>("_version")->text(), "1.2.3#45");
  EXPECT_EQ(Resources::Load<TextAsset>("texts/bom")->text(), "with mark");
  // bytes() keeps the 3-byte mark in front of the 9 characters, giving 12, while text() drops it.
  EXPECT_EQ(Resources::Load<TextAsset>("texts/bom")->bytes().size(), 12u);
  EXPECT_EQ(Resources::Load<TextAsset>("texts/wide")->text(), "hi");
  // The invalid byte is replaced by U+FFFD, which is EF BF BD in UTF-8, and the letters around it
  // survive.
  EXPECT_EQ(Resources::Load<TextAsset>("texts/broken")->text(), "a\xEF\xBF\xBD" "b");
  // Equal pointers show that "." and doubled slashes are resolved before the cache lookup.
  EXPECT_EQ(Resources::Load<TextAsset>("./texts//hello"), hello);
}

TEST_F(ResourcesTest, CachesByTypeAndFileUntilUnloaded) {
  Write("content/hero.json", R"({"b": 1, "a": [2, 3]})");
  auto first = Resources::Load<JsonAsset>("content/hero");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->json().dump(), R"({"b":1,"a":[2,3]})");  // key order kept
  // dump() writes the parsed value without spaces, whereas text() returns the file's own spacing.
  EXPECT_EQ(first->text(), R"({"b": 1, "a": [2, 3]})");
  EXPECT_EQ(Resources::Load<JsonAsset>("content/hero"), first);
  auto asText = Resources::Load<TextAsset>("content/hero");
  ASSERT_NE(asText, nullptr);
  EXPECT_NE(static_cast<const Object*>(asText.get()), static_cast<const Object*>(first.get()));

  Resources::UnloadAsset(first);
  auto again = Resources::Load<JsonAsset>("content/hero");
  ASSERT_NE(again, nullptr);
  // The old asset is still held by first, so its address cannot be reused and differing pointers
  // do prove a new load.
  EXPECT_NE(again, first);
  EXPECT_EQ(first->json()["b"], 1) << "a holder keeps its copy";
}

TEST_F(ResourcesTest, FindsFilesWithoutRegardToCase) {
  Write("Texts/Greeting.TXT", "hi");
  auto asset = Resources::Load<TextAsset>("texts/greeting");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->text(), "hi");
  // A different spelling must reach the same cache entry, not create a second asset for one file.
  EXPECT_EQ(Resources::Load<TextAsset>("TEXTS/GREETING"), asset);
  EXPECT_TRUE(Resources::Exists("texts/GREETING"));
}

TEST_F(ResourcesTest, FilePathNamesTheFileALoadWouldReadWithoutReadingIt) {
  Write("Texts/Greeting.TXT", "hi");
  Write("content/hero.json", "{}");
  struct Case {
    const char* path;
    const char* file;  // relative to the data folder; empty: none
  };
  const Case cases[] = {
      {"content/hero", "content/hero.json"},   {"TEXTS/greeting", "Texts/Greeting.TXT"},
      {"content/villain", ""},                 {"../content/hero", ""},
      {"/content/hero", ""},                   {"", ""},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto file = Resources::FilePath<TextAsset>(c.path);
    if (*c.file == '\0') {
      // The streamed *file is evaluated only when the expectation fails, which is when file has a
      // value.
      EXPECT_FALSE(file.has_value()) << *file;
    } else {
      ASSERT_TRUE(file.has_value());
      // The result carries the case found on disk: "TEXTS/greeting" gives "Texts/Greeting.TXT".
      EXPECT_EQ(*file, Application::dataPath() + "/" + c.file);
    }
  }
  // The count is absolute, so this also relies on the cache being empty when the test begins.
  EXPECT_EQ(Resources::cachedCount(), 0u);  // nothing was loaded
}

TEST_F(ResourcesTest, MissingAndRejectedPaths) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // loads below.
  std::ofstream(folder_.root() + "/secret.txt") << "outside";
  Write("inside.txt", "in");
  LogCapture log;
  EXPECT_EQ(Resources::Load<TextAsset>("nothing/here"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Warning, "nothing/here"));
  log.Clear();
  EXPECT_FALSE(Resources::Exists("nothing/here"));
  // The name exists only as .txt, so whether a path exists depends on the extensions of the
  // requested type.
  EXPECT_FALSE(Resources::Exists<JsonAsset>("inside"));
  EXPECT_TRUE(Resources::Exists<TextAsset>("inside"));
  EXPECT_EQ(log.size(), 0u) << "Exists does not log";

  // The string with a zero byte needs its length of 11 (6 + 1 + 4); built from the bare literal it
  // would stop at "inside", which is a valid path here.
  const std::string rejected[] = {"../secret", "/etc/passwd", "a/../../secret", "a/..",
                                  std::string("inside\0.txt", 11), "", "/"};
  for (const auto& path : rejected) {
    log.Clear();
    EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr) << path;
    // Rejected paths log an error, unlike a missing file, which logs a warning. Clearing the log
    // on each pass makes the count apply to one path.
    EXPECT_EQ(log.Count(LogType::Error), 1u) << path;
    EXPECT_FALSE(Resources::Exists(path)) << path;
  }
  EXPECT_TRUE(Resources::LoadAll<TextAsset>("../").empty());
}

TEST_F(ResourcesTest, JsonParseErrorIsLoggedWithThePath) {
  Write("content/broken.json", R"({"a": )");
  LogCapture log;
  EXPECT_EQ(Resources::Load<JsonAsset>("content/broken"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "content/broken.json"));
  // The same file still reads as text.
  EXPECT_NE(Resources::Load<TextAsset>("content/broken"), nullptr);
}

TEST_F(ResourcesTest, UnloadUnusedAssetsDropsWhatNobodyHolds) {
  Write("a.txt", "a");
  Write("b.txt", "b");
  auto a = Resources::Load<TextAsset>("a");
  // The temporary pointer dies with this statement, leaving the cache as the only holder. bAddress
  // may dangle after the unload, so it is compared with null only before that.
  const Object* bAddress = Resources::Load<TextAsset>("b").get();
  ASSERT_NE(bAddress, nullptr);
  const size_t before = Resources::cachedCount();

  auto op = Resources::UnloadUnusedAssets();
  // The asset is dropped during the call itself; only the operation's completion waits for
  // EarlyUpdate.
  EXPECT_EQ(Resources::cachedCount(), before - 1);
  EXPECT_EQ(Resources::Load<TextAsset>("a"), a);
  EXPECT_FALSE(op->isDone());
  FrameHooks::Run(FramePhase::EarlyUpdate);
  EXPECT_TRUE(op->isDone());
}

TEST_F(ResourcesTest, LoadAsyncCompletesOnTheNextEarlyUpdate) {
  Write("texts/async.txt", "later");
  auto request = Resources::LoadAsync<TextAsset>("texts/async");
  int completed = 0;
  // The outer callback adds 1 and the nested one 10, so the total tells them apart: 1 after the
  // first frame, 11 after the second. Had the nested request finished in the same pass, the first
  // check would see 11.
  request->AddCompleted([&](AsyncOperation&) {
    ++completed;
    // A request made while completing waits for the following frame.
    auto nested = Resources::LoadAsync<TextAsset>("texts/async");
    nested->AddCompleted([&](AsyncOperation&) { completed += 10; });
  });
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(request->progress(), 0.0f);
  FrameHooks::Run(FramePhase::EarlyUpdate);
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(completed, 1);
  ASSERT_NE(request->asset(), nullptr);
  EXPECT_EQ(request->asset()->text(), "later");
  EXPECT_EQ(request->asset(), Resources::Load<TextAsset>("texts/async"));
  FrameHooks::Run(FramePhase::EarlyUpdate);
  EXPECT_EQ(completed, 11);

  // Reading the asset early loads it at once.
  auto early = Resources::LoadAsync<TextAsset>("texts/async");
  EXPECT_EQ(early->asset()->text(), "later");
  EXPECT_TRUE(early->isDone());

  LogCapture log;
  auto missing = Resources::LoadAsync<TextAsset>("texts/none");
  FrameHooks::Run(FramePhase::EarlyUpdate);
  // A failed request still completes, so isDone() does not mean success; asset() has to be
  // checked.
  EXPECT_TRUE(missing->isDone());
  EXPECT_EQ(missing->asset(), nullptr);
}

TEST_F(ResourcesTest, LoadAllIsSortedAndRecursive) {
  Write("tables/b.csv", "b");
  Write("tables/a.txt", "a");
  Write("tables/sub/c.txt", "c");
  Write("tables/.hidden.txt", "h");
  Write("tables/.git/x.txt", "x");
  Write("tables/skip.png", "p");
  Write("other/d.txt", "d");
  std::vector<std::string> texts;
  for (const auto& asset : Resources::LoadAll<TextAsset>("tables")) texts.push_back(asset->text());
  // Order follows the paths, not the order of writing. Dot files, dot folders and the .png are
  // left out.
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(Resources::LoadAll<TextAsset>("absent").empty());
  // For LoadAll an empty path means the whole data folder, which adds other/d.txt; Load rejects
  // the same path.
  EXPECT_EQ(Resources::LoadAll<TextAsset>("").size(), 4u);
}

class Shouting : public Object {
 public:
  // Inside the initializer's parentheses, text is the parameter, which hides the member of the
  // same name.
  explicit Shouting(std::string text) : text(std::move(text)) {}
  std::string text;
};

TEST_F(ResourcesTest, LaterLayersRegisterTheirOwnTypes) {
  Resources::RegisterLoader<Shouting>(
      {".shout"}, [](const std::string&, const std::vector<uint8_t>& bytes) -> std::shared_ptr<Shouting> {
        // A loader reports bad content by throwing; the caller gets nullptr and the message lands
        // in the error log.
        if (bytes.empty()) throw std::runtime_error("empty shout");
        std::string text(bytes.begin(), bytes.end());
        // toupper is undefined for negative values other than EOF, so a possibly signed char goes
        // through unsigned char first.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return std::make_shared<Shouting>(text);
      });
  Write("voices/hey.shout", "hey");
  Write("voices/quiet.shout", "");
  auto hey = Resources::Load<Shouting>("voices/hey");
  ASSERT_NE(hey, nullptr);
  EXPECT_EQ(hey->text, "HEY");
  // The loader above sets no name; it comes from the file name.
  EXPECT_EQ(hey->name(), "hey");
  EXPECT_TRUE(Resources::Exists("voices/hey"));

  LogCapture log;
  EXPECT_EQ(Resources::Load<Shouting>("voices/quiet"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "empty shout"));
  // The file whose loader throws is left out of the result instead of appearing as a null entry.
  EXPECT_EQ(Resources::LoadAll<Shouting>("voices").size(), 1u);

  struct Unregistered : Object {};
  log.Clear();
  EXPECT_EQ(Resources::Load<Unregistered>("voices/hey"), nullptr);
  EXPECT_EQ(log.Count(LogType::Error), 1u);
  EXPECT_TRUE(log.Contains(LogType::Error, "no loader for type"));
  log.Clear();
  EXPECT_TRUE(Resources::LoadAll<Unregistered>("voices").empty());
  EXPECT_EQ(Resources::Decode<Unregistered>("hey.shout", {'h'}), nullptr);
  // One error comes from LoadAll and one from Decode, as the log was cleared just before them.
  EXPECT_EQ(log.Count(LogType::Error), 2u);

  // Decoding goes through the same loader, without the data folder.
  EXPECT_EQ(Resources::Decode<Shouting>("x.shout", {'h', 'o'})->text, "HO");
  log.Clear();
  EXPECT_EQ(Resources::Decode<Shouting>("x.shout", {}), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "empty shout"));
}

}  // namespace
}  // namespace ostrel
