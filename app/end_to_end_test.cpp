// The application itself, headless, plays the mini adventure from a new
// campaign to the rest scene's save, driven by a script.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/end_to_end_testing.h"
#include "app/run_application.h"
#include "app/scenes.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/scene.h"

#ifndef VARN_MINI_ADVENTURE_BUNDLES
#define VARN_MINI_ADVENTURE_BUNDLES ""
#endif

namespace varn::testing {
namespace {

std::string SourceRoot() {
  const char* env = std::getenv("VARN_SOURCE_ROOT");
  return env != nullptr ? env : VARN_SOURCE_ROOT;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The SDK shell's start-up without the online services' network parameters
// (not built yet): the shell stops after its key-value store and says so.
// These lines, exactly, are the start-up's known state; any other error fails.
bool KnownShellLine(const std::string& line) {
  static const std::vector<std::string> known = {
      "[Error][SdkServices] No SDK interface services are installed",
      "[Error][CoreApplication] Missing CommunityHubLauncher component",
  };
  for (const auto& k : known)
    if (line.size() >= k.size() && line.compare(line.size() - k.size(), k.size(), k) == 0) return true;
  return false;
}

std::vector<std::string> ErrorLines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if ((line.rfind("[Error]", 0) == 0 || line.rfind("[Exception]", 0) == 0) && !KnownShellLine(line))
      out.push_back(line);
  return out;
}

TEST(EndToEndTest, TheMiniAdventureFromANewCampaignToTheRestSave) {
  const std::filesystem::path data = std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure";
  ASSERT_TRUE(std::filesystem::exists(data / "script.txt"));
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VARN_MINI_ADVENTURE_BUNDLES) / "manifest.json"))
      << "the mini adventure's bundles are not packed: " << VARN_MINI_ADVENTURE_BUNDLES;

  std::string error;
  auto script = ParseEndToEndScript(ReadText(data / "script.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;

  char pattern[] = "/tmp/varn-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;

  ApplicationOptions options;
  options.headless = true;
  options.dataDir = data.string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
  EndToEndDriver driver(std::move(*script));
  const int code = RunApplication(options, driver.Hooks(0.1f, 20000));

  std::string trace;
  for (const auto& t : driver.Trace()) trace += "  " + t + "\n";
  std::string shown;
  for (const auto& s : driver.Shown()) shown += "  " + s + "\n";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(driver.Failed()) << driver.Failures().front() << "\ncommands:\n" << trace << "dialogs:\n" << shown;
  EXPECT_EQ(driver.CommandsLeft(), 0) << trace;
  EXPECT_TRUE(driver.AnswersLeft().empty()) << driver.AnswersLeft().size() << " answers were not used";

  const std::string log = ReadText(home / "Player.log");
  EXPECT_NE(log.find("Start scene loaded"), std::string::npos);
  const std::vector<std::string> errors = ErrorLines(log);
  for (const auto& e : errors) ADD_FAILURE() << "error in Player.log: " << e;

  // The slot as each load_slot found it: round 2's autosave, then the rest
  // scene's save, which resuming it leaves as it was.
  const std::string expected = ReadText(data / "expected.txt");
  ASSERT_EQ(driver.SummariesAtLoad().size(), 2u);
  EXPECT_EQ(driver.SummariesAtLoad()[0], ReadText(data / "expected_autosave.txt"));
  EXPECT_EQ(driver.SummariesAtLoad()[1], expected);

  const std::string summary = SlotSummary(0);
  EXPECT_EQ(summary, expected) << "commands:\n" << trace << "dialogs:\n" << shown;

  if (!HasFailure())
    std::filesystem::remove_all(home);
  else
    std::cerr << "the run's home is kept in " << home << "\n";
}

// Runs the application on the mini adventure with a script; the home is removed afterwards.
struct ScriptRun {
  int code = -1;
  std::vector<std::string> failures;
  int commandsLeft = -1;
};

ScriptRun RunScript(const std::string& text, int maxFrames) {
  ScriptRun run;
  std::string error;
  auto script = ParseEndToEndScript(text, &error);
  EXPECT_TRUE(script.has_value()) << error;
  if (!script) return run;
  char pattern[] = "/tmp/varn-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return run;
  ostrel::Application::ResetQuit();
  ApplicationOptions options;
  options.headless = true;
  options.dataDir = (std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure").string();
  options.homeDir = pattern;
  options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
  EndToEndDriver driver(std::move(*script));
  run.code = RunApplication(options, driver.Hooks(0.1f, maxFrames));
  run.failures = driver.Failures();
  run.commandsLeft = driver.CommandsLeft();
  ostrel::Application::ResetQuit();
  std::filesystem::remove_all(pattern);
  return run;
}

// A script the game cannot follow ends the run with exit code 3 and says why.
TEST(EndToEndTest, AFirstSceneThatCannotLoadEndsTheRunThroughItsShutdown) {
  char pattern[] = "/tmp/varn-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  ApplicationOptions options;
  options.headless = true;
  options.dataDir = (std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure").string();
  options.homeDir = home.string();
  RunHooks hooks;
  hooks.beforeStart = [](ostrel::Engine&) { ostrel::SceneRegistry::Unregister(kStartScene); };
  bool shutDown = false;
  hooks.beforeShutdown = [&](ostrel::Engine&) { shutDown = true; };
  EXPECT_EQ(RunApplication(options, hooks), 1);
  EXPECT_TRUE(shutDown);
  ostrel::Debug::Log("after the run");  // the log file is closed
  const std::string log = ReadText(home / "Player.log");
  EXPECT_NE(log.find("Varn stopped after 0 frames with exit code 1"), std::string::npos) << log;
  EXPECT_EQ(log.find("after the run"), std::string::npos);
  RegisterScenes();
  std::filesystem::remove_all(home);
}

TEST(EndToEndTest, ScriptsTheGameCannotFollowFailTheRun) {
  const std::string start =
      "new_campaign campaign=Campaign_Mini heroes=Hero_Aren,Hero_Bryn party=P difficulty=Normal seed=4242\n";
  struct Case {
    const char* name;
    std::string script;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"no adventure yet", "end_round\nquit\n", "line 1 (end_round): no adventure is running"},
      {"unknown campaign", "new_campaign campaign=Nope heroes=Hero_Aren party=P difficulty=Normal seed=1\n",
       "line 1 (new_campaign): unknown campaign Nope"},
      {"unknown enemy", start + "spawn_group enemy=Enemy_Nope size=1\n",
       "line 2 (spawn_group): unknown enemy Enemy_Nope"},
      {"an answer that does not fit", start + "answer choice:0\nend_round\nquit\n",
       "the answer choice:0 does not fit \"UI_CONFIRM_END_ROUND\" on MessageDialog"},
      {"a question without an answer", start + "end_round\nquit\n",
       "the question \"UI_CONFIRM_END_ROUND\" waits for an answer"},
      {"no quit", start, "the run took more than 600 frames"},
      {"an empty slot", "load_slot slot=3\n", "line 1 (load_slot): slot 3 does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun run = RunScript(c.script, 600);
    EXPECT_EQ(run.code, 3);
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_NE(run.failures[0].find(c.failure), std::string::npos) << run.failures[0];
  }
}

TEST(EndToEndTest, ScriptsWithUnknownCommandsOrMissingArgumentsDoNotParse) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"fly away", "line 1: unknown command \"fly\""},
      {"# comment\nnew_campaign campaign=X heroes=A party=P difficulty=Normal", "line 2: new_campaign needs seed="},
      {"new_campaign campaign=X heroes=A party=P difficulty=Easy seed=1", "line 1: unknown difficulty"},
      {"answer maybe", "line 1: answer needs one of confirm, cancel, choice:N"},
      {"answer", "line 1: answer needs one of confirm, cancel, choice:N"},
      {"spawn_group enemy=E size=4", "line 1: size must be 1 to 3"},
      {"end_adventure outcome=draw", "line 1: outcome must be victory or defeat"},
      {"load_slot slot=12", "line 1: slot must be 0 to 9"},
      {"load_slot slot=x", "line 1: slot must be 0 to 9"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseEndToEndScript(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  auto ok =
      ParseEndToEndScript("answer choice:2  # the second\n\nend_round\nspawn_group enemy=E size=1\nquit\n", &error);
  ASSERT_TRUE(ok.has_value()) << error;
  ASSERT_EQ(ok->size(), 4u);
  EXPECT_EQ((*ok)[0].words, std::vector<std::string>{"choice:2"});
  EXPECT_EQ((*ok)[2].Get("enemy"), "E");
  EXPECT_EQ((*ok)[3].line, 5);
}

}  // namespace
}  // namespace varn::testing
