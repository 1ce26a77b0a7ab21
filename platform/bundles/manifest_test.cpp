/*
 * Checks that the manifest parser accepts good input, refuses bad input with a message naming the
 * spot, and orders dependencies correctly. Entry builds the JSON of one valid bundle; the tests
 * join such entries into whole manifests or spell out broken ones by hand. The input is text in
 * memory, so no files or folders are needed.
 */
#include "platform/bundles/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::bundles {
namespace {

// The parentheses matter: braces would pick the initializer-list constructor and give two
// characters instead of 64. The letter 'a' makes it a valid lower-case hash.
const std::string kHash(64, 'a');

// deps is raw JSON, so a caller passes a whole list such as ["base"]. The file name takes the
// first letter of the name: "base" gives "b.bundle".
std::string Entry(const std::string& name, const std::string& deps = "[]", const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "file": ")" + name.substr(0, 1) + R"(.bundle", "size": 10, "sha256": ")" +
         kHash + R"(", "dependencies": )" + deps + R"(, "assets": ["A.txt"])" + extra + "}";
}

TEST(ManifestTest, ReadsWhatItWrites) {
  std::string error;
  auto m = Manifest::Parse(R"({"bundles": [)" + Entry("base") + "," + Entry("top", R"(["base"])") + "]}", &error);
  ASSERT_TRUE(m) << error;
  ASSERT_EQ(m->bundles().size(), 2u);
  EXPECT_EQ(m->bundles()[1].dependencies, std::vector<std::string>{"base"});
  EXPECT_EQ(m->bundles()[0].size, 10);
  auto again = Manifest::Parse(m->ToJson(), &error);
  ASSERT_TRUE(again) << error;
  // Compares field by field through BundleInfo's defaulted operator==, so a member lost by ToJson
  // or Parse shows up here.
  EXPECT_EQ(again->bundles(), m->bundles());
}

TEST(ManifestTest, StrictErrorsNameTheMember) {
  struct Case {
    const char* what;
    std::string json;
    std::string expected;  // part of the error
  };
  const std::string ok = Entry("base");
  // Each input breaks one rule, so the expected text shows which check fired. Missing and mistyped
  // members are caught while Parse reads them. The negative size, bad hashes, file name,
  // duplicate, unknown dependency and cycles get past that stage and are refused by Validate.
  const std::vector<Case> cases = {
      {"not json", "{", "not JSON"},
      {"no list", "{}", "missing member bundles"},
      {"list mistyped", R"({"bundles": 3})", "bundles is not a list"},
      {"missing file", R"({"bundles": [{"name": "a", "size": 1, "sha256": ")" + kHash + R"(", "dependencies": [], "assets": []}]})",
       "missing member bundles[0].file"},
      {"size mistyped", R"({"bundles": [{"name": "a", "file": "a", "size": "1", "sha256": ")" + kHash +
                            R"(", "dependencies": [], "assets": []}]})",
       "bundles[0].size is not a whole number"},
      {"size fractional", R"({"bundles": [{"name": "a", "file": "a", "size": 1.5, "sha256": ")" + kHash +
                              R"(", "dependencies": [], "assets": []}]})",
       "bundles[0].size is not a whole number"},
      {"negative size", R"({"bundles": [{"name": "a", "file": "a", "size": -1, "sha256": ")" + kHash +
                            R"(", "dependencies": [], "assets": []}]})",
       "bundles[0].size is negative"},
      {"short hash", R"({"bundles": [{"name": "a", "file": "a", "size": 1, "sha256": "abc", "dependencies": [], "assets": []}]})",
       "bundles[0].sha256"},
      {"upper-case hash", R"({"bundles": [{"name": "a", "file": "a", "size": 1, "sha256": ")" + std::string(64, 'A') +
                              R"(", "dependencies": [], "assets": []}]})",
       "bundles[0].sha256"},
      {"file with folder", R"({"bundles": [{"name": "a", "file": "../a", "size": 1, "sha256": ")" + kHash +
                               R"(", "dependencies": [], "assets": []}]})",
       "bundles[0].file"},
      {"dependency mistyped", R"({"bundles": [{"name": "a", "file": "a", "size": 1, "sha256": ")" + kHash +
                                  R"(", "dependencies": [1], "assets": []}]})",
       "bundles[0].dependencies[0] is not a text"},
      {"duplicate", R"({"bundles": [)" + ok + "," + ok + "]}", "bundles[1].name \"base\" is a duplicate"},
      {"unknown dependency", R"({"bundles": [)" + Entry("top", R"(["nothing"])") + "]}", "unknown bundle \"nothing\""},
      {"cycle", R"({"bundles": [)" + Entry("x", R"(["y"])") + "," + Entry("y", R"(["z"])") + "," + Entry("z", R"(["x"])") + "]}",
       "cycle"},
      {"self cycle", R"({"bundles": [)" + Entry("x", R"(["x"])") + "]}", "cycle"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that the message of one case cannot satisfy the next.
    std::string error;
    // EXPECT lets the remaining cases run after a failure, and c.what tells which one failed.
    EXPECT_FALSE(Manifest::Parse(c.json, &error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ManifestTest, DependenciesComeFirstAndOnce) {
  std::string error;
  // top is listed before the bundles it needs, so list order alone cannot give the expected
  // result.
  auto m = Manifest::Parse(R"({"bundles": [)" + Entry("top", R"(["mid", "base"])") + "," + Entry("mid", R"(["base"])") +
                               "," + Entry("base") + "," + Entry("other") + "]}",
                           &error);
  ASSERT_TRUE(m) << error;
  // other has no dependencies and goes first; top pulls in mid, which pulls in base, so base, mid,
  // top follow. The later request for mid adds nothing.
  auto order = m->WithDependencies({"other", "top", "mid"});
  ASSERT_TRUE(order);
  std::vector<std::string> names;
  for (const BundleInfo* b : *order) names.push_back(b->name);
  EXPECT_EQ(names, (std::vector<std::string>{"other", "base", "mid", "top"}));
  EXPECT_FALSE(m->WithDependencies({"missing"}, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::bundles
