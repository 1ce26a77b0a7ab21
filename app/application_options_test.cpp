/*
 * Passes literal argument lists to ParseCommandLine and checks the resulting fields and error
 * texts. No fixture is needed, because the result depends on the arguments alone.
 */
#include "app/application_options.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(ApplicationOptions, ParsesEveryFlagInBothForms) {
  auto o = ParseCommandLine({"varn", "--headless", "--frames", "12", "--data=/d", "--home", "/h", "--input", "s.json"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_TRUE(o.headless);
  // Comparing an optional with a plain value also fails when the optional is empty, so no separate
  // presence check is needed.
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.dataDir, "/d");
  EXPECT_EQ(o.homeDir, "/h");
  EXPECT_EQ(o.inputScript, "s.json");
}

TEST(ApplicationOptions, BundleFolderAndServer) {
  auto o = ParseCommandLine({"varn", "--bundles", "/b", "--bundle-server=https://cdn.example/bucket"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(o.bundlesDir, "/b");
  EXPECT_EQ(o.bundleServer, "https://cdn.example/bucket");
  EXPECT_FALSE(ParseCommandLine({"varn"}).bundleServer);
  EXPECT_EQ(ParseCommandLine({"varn", "--bundle-server"}).errors.size(), 1u);
}

TEST(ApplicationOptions, ReportsBadArguments) {
  // Each list holds one mistake. Requiring exactly one error also shows that the rejected "x" was
  // consumed as the value of --frames and not reported again as an unknown argument.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"varn", "--frames", "x"}, "--frames takes a whole number"},
      {{"varn", "--frames", "-3"}, "--frames takes a whole number"},
      {{"varn", "--frames"}, "--frames needs a value"},
      {{"varn", "--what"}, "unknown argument '--what'"},
  };
  for (const auto& c : cases) {
    auto o = ParseCommandLine(c.args);
    ASSERT_EQ(o.errors.size(), 1u) << c.args.back();
    EXPECT_NE(o.errors[0].find(c.error), std::string::npos) << o.errors[0];
  }
}

}  // namespace
}  // namespace varn
