// The application itself, headless, plays the mini adventure from a new
// campaign to the rest scene's save, driven by a script.

#include <gtest/gtest.h>
#include "varn/source_root.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/world/texture.h"

#include "app/end_to_end_testing.h"
#include "app/run_application.h"
#include "app/scenes.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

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
      "[Error][CoreApplication] Missing CommunityHubLauncher component",
      // The title menu's account connector, until the SDK's hub is there.
      "[Error] Missing CoreApplication Instance",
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

TEST(EndToEndTest, ALostCampaignPlaysItsDefeatCutsceneAndEndsOnTheTitle) {
  const std::filesystem::path data = std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure";
  std::string error;
  auto script = ParseEndToEndScript(ReadText(data / "defeat_script.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;
  char pattern[] = "/tmp/varn-e2e-defeat-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  ostrel::Application::ResetQuit();
  ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());
  ApplicationOptions options;
  options.headless = true;
  options.dataDir = data.string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
  EndToEndDriver driver(std::move(*script));
  const int code = RunApplication(options, driver.Hooks(0.1f, 20000));
  ostrel::Application::ResetQuit();

  std::string trace;
  for (const auto& t : driver.Trace()) trace += "  " + t + "\n";
  std::string shown;
  for (const auto& s : driver.Shown()) shown += "  " + s + "\n";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(driver.Failed()) << driver.Failures().front() << "\ncommands:\n" << trace << "dialogs:\n" << shown;
  EXPECT_EQ(driver.CommandsLeft(), 0) << trace;
  // The defeat cutscene played and its continue was clicked.
  EXPECT_NE(std::find(driver.Shown().begin(), driver.Shown().end(), "Cutscene: CUTSCENE_91_TEXT"), driver.Shown().end())
      << shown;
  // The campaign's end writes nothing: the slot is the round's autosave.
  ASSERT_EQ(driver.Summaries().size(), 2u);
  EXPECT_EQ(driver.Summaries()[1], driver.Summaries()[0]);
  const std::string log = ReadText(home / "Player.log");
  for (const auto& e : ErrorLines(log)) ADD_FAILURE() << "error in Player.log: " << e;
  if (!HasFailure()) std::filesystem::remove_all(home);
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
  // A first start: the preferences of this run's home.
  ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());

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
  // Every message and question was answered by a click, none within the half second its layout holds input back.
  EXPECT_FALSE(driver.Answers().empty()) << shown;
  for (const AnswerTiming& a : driver.Answers()) {
    EXPECT_GE(a.answeredAt - a.shownAt, 0.5 - 1e-6) << a.what;
    EXPECT_GE(a.answeredFrame - a.shownFrame, 5) << a.what;  // 0.1 s a frame
  }

  const std::string log = ReadText(home / "Player.log");
  EXPECT_NE(log.find("Start scene loaded"), std::string::npos);
  const std::vector<std::string> errors = ErrorLines(log);
  for (const auto& e : errors) ADD_FAILURE() << "error in Player.log: " << e;

  // The slot after each quit to the title: round 2's save, then the rest
  // scene's, which resuming and quitting again leaves as it was.
  const std::string expected = ReadText(data / "expected.txt");
  ASSERT_EQ(driver.Summaries().size(), 2u);
  EXPECT_EQ(driver.Summaries()[0], ReadText(data / "expected_autosave.txt"));
  EXPECT_EQ(driver.Summaries()[1], expected);

  const std::string summary = SlotSummary(0);
  EXPECT_EQ(summary, expected) << "commands:\n" << trace << "dialogs:\n" << shown;

  if (!HasFailure())
    std::filesystem::remove_all(home);
  else
    std::cerr << "the run's home is kept in " << home << "\n";
}

#ifdef VARN_HAS_WINDOW_BACKEND
// The same script in a real window (under Xvfb in the test run): the screens
// it captures show their controls.
TEST(EndToEndTest, TheScriptInAWindowShowsTheTitleScreens) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    GTEST_SKIP() << "No display: this run opens a real window (scripts/test runs it under xvfb-run)";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::filesystem::path data = std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure";
  std::string error;
  auto script = ParseEndToEndScript(ReadText(data / "script.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;
  char pattern[] = "/tmp/varn-e2e-window-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  ostrel::Application::ResetQuit();
  // A first start of its own: the preferences of this run's home.
  ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());
  ApplicationOptions options;
  options.headless = false;
  options.dataDir = data.string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
  EndToEndDriver driver(std::move(*script));
  const int code = RunApplication(options, driver.Hooks(0.1f, 20000, true));
  ostrel::Application::ResetQuit();
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(driver.Failed()) << driver.Failures().front();
  EXPECT_EQ(driver.Summaries().size(), 2u);
  ASSERT_EQ(driver.Screenshots().size(), 4u);
  std::map<std::string, int> rights;  // the right edge of each checked rectangle
  for (const char* name : {"title_companion", "title_menu", "saved_games", "saved_games_selected"}) {
    SCOPED_TRACE(name);
    const auto png = ostrel::File::ReadAllBytes((home / "screens" / (std::string(name) + ".png")).string());
    ASSERT_TRUE(png.has_value());
    ostrel::Texture2D image(1, 1);
    ASSERT_TRUE(image.LoadImage(*png));
    const int w = image.width(), h = image.height();
    const std::vector<ostrel::Color32> px = image.GetPixels32();
    auto at = [&](int x, int y) { return px[static_cast<size_t>(h - 1 - std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; };
    auto near = [](ostrel::Color32 a, int r, int g, int b, int tolerance) {
      return std::abs(a.r - r) + std::abs(a.g - g) + std::abs(a.b - b) <= tolerance;
    };
    const nlohmann::json checks = nlohmann::json::parse(ReadText(home / "screens" / (std::string(name) + ".json")));
    ASSERT_FALSE(checks.empty());
    for (const auto& check : checks) {
      const std::string path = check["path"];
      const int x0 = check["rect"][0], y0 = check["rect"][1], rw = check["rect"][2], rh = check["rect"][3];
      const ostrel::Color32 background = at(x0 - 4, y0 - 4);
      std::set<uint32_t> colours;
      int off = 0, label = 0, total = 0;
      for (int y = y0 + 1; y < y0 + rh - 1; ++y)
        for (int x = x0 + 1; x < x0 + rw - 1; ++x) {
          const ostrel::Color32 c = at(x, y);
          colours.insert(static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b);
          off += !near(c, background.r, background.g, background.b, 30);
          label += near(c, check["label"][0], check["label"][1], check["label"][2], 60);
          ++total;
        }
      EXPECT_GE(colours.size(), 2u) << path;
      EXPECT_GE(off, total / 10) << path;
      EXPECT_GE(label, 20) << path << " (its label's colour)";
      rights[path] = x0 + rw;
    }
  }
  // Selected, the tabs stand out to the right of the slot they were hidden under (a mid-game save has
  // no backup, so no restart tab).
  for (const char* tab : {"TabResume", "TabDelete"})
    EXPECT_GT(rights["Title/SavedGames/Slot_0/" + std::string(tab)], rights["Title/SavedGames/Slot_0"] + 60) << tab;
  // VARN_KEEP_SCREENS keeps the captures for a look.
  if (!HasFailure() && std::getenv("VARN_KEEP_SCREENS") == nullptr) std::filesystem::remove_all(home);
  else std::cerr << "the windowed run's home is kept in " << home << "\n";
}
#endif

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

// The start-up upgrades the slots: a save without a GUID gains one, and the
// temporary file a killed process left in a slot is removed.
TEST(EndToEndTest, StartUpUpgradesTheSaveSlots) {
  char pattern[] = "/tmp/varn-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  const std::filesystem::path slot = home / "SavedGames" / "3";
  std::filesystem::create_directories(slot);
  std::ofstream(slot / "SavedGameA") << R"({"CampaignId": 90, "CurrentAdventureId": 90, "CurrentScene": 10})";
  // A process that is no longer running.
  const pid_t dead = ::fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::filesystem::path stale = slot / ("SavedGameA.tmp-" + std::to_string(dead) + "-1");
  std::ofstream(stale) << "{\"Campaign";

  ostrel::Application::ResetQuit();
  ApplicationOptions options;
  options.headless = true;
  options.frames = 200;
  options.dataDir = (std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure").string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
  RunHooks hooks;
  hooks.fixedFrameSeconds = 0.1f;
  EXPECT_EQ(RunApplication(options, hooks), 0);
  ostrel::Application::ResetQuit();

  const std::string text = ReadText(slot / "SavedGameA");
  const size_t key = text.find("\"SlotGUID\": \"");
  ASSERT_NE(key, std::string::npos) << text;
  EXPECT_EQ(text.find("\"SlotGUID\": \"\""), std::string::npos) << "an empty GUID";
  EXPECT_NE(text.find("\"CampaignId\": 90"), std::string::npos) << "the record changed beyond its GUID";
  EXPECT_FALSE(std::filesystem::exists(stale));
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
      {"no quit", start, "the run took more than 1200 frames"},
      {"a button that never shows", "click Title/SavedGames/Slot_3/TabResume\nquit\n",
       "line 1 (click): Title/SavedGames/Slot_3/TabResume cannot be clicked: not found"},
      {"a button that stays disabled", "click Title/Menu/ButtonNewCampaign\nquit\n",
       "line 1 (click): Title/Menu/ButtonNewCampaign cannot be clicked: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun run = RunScript(c.script, 1200);
    EXPECT_EQ(run.code, 3);
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_NE(run.failures[0].find(c.failure), std::string::npos) << run.failures[0];
  }
}

// The click helper clicks only what a player could: drawn, opaque, enabled and not covered.
TEST(EndToEndTest, TheClickHelperSaysWhyAControlCannotBeClicked) {
  ostrel::Engine engine;
  MOSK::VARN::BuildUIScene(*ostrel::SceneManager::GetActiveScene());
  MOSK::VARN::MessagePopup* popup = MOSK::VARN::InterfacePopups::Current()->MessageDialog.get();
  engine.Tick(0.02f);
  ostrel::GameObject* confirm = popup->transform()->Find("Buttons/ButtonConfirm")->gameObject();
  ostrel::Vector2 at;
  EXPECT_EQ(WhyNotClickable(confirm, &at), "inactive");
  ASSERT_TRUE(popup->ShowConfirmCancelMessage("Go?", "Yes", "No", {}, [](bool) {}));
  engine.Tick(0.02f);
  EXPECT_EQ(WhyNotClickable(confirm, &at).rfind("alpha ", 0), 0u);  // still fading in
  engine.TickFrames(20, 0.02f);
  EXPECT_EQ(WhyNotClickable(confirm, &at), "");
  EXPECT_GT(at.x, 0.0f);
  // A full-screen blocker above everything takes the click.
  ostrel::GameObject* blocker = ostrel::ui::UITools::AddChild(popup->transform()->parent()->gameObject(), "Blocker");
  blocker->AddComponent<ostrel::ui::UIPanel>()->SetDepth(100);
  auto* cover = blocker->AddComponent<ostrel::ui::UIWidget>();
  cover->SetDimensions(4000, 4000);
  ostrel::ui::UITools::AddWidgetCollider(blocker);
  engine.Tick(0.02f);
  EXPECT_EQ(WhyNotClickable(confirm, &at), "covered by Blocker");
  ostrel::Object::DestroyImmediate(blocker);
  confirm->GetComponent<ostrel::ui::UIButton>()->SetIsEnabled(false);
  EXPECT_EQ(WhyNotClickable(confirm, &at), "button disabled");
  ostrel::Object::DestroyImmediate(popup->transform()->parent()->gameObject());
}

TEST(EndToEndTest, ScriptsWithUnknownCommandsOrMissingArgumentsDoNotParse) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"fly away", "line 1: unknown command \"fly\""},
      {"# comment\nnew_campaign campaign=X heroes=A party=P", "line 2: new_campaign needs difficulty="},
      {"new_campaign campaign=X heroes=A party=P difficulty=Easy seed=1", "line 1: unknown difficulty"},
      {"answer maybe", "line 1: answer needs one of confirm, cancel, choice:N"},
      {"answer", "line 1: answer needs one of confirm, cancel, choice:N"},
      {"spawn_group enemy=E size=4", "line 1: size must be 1 to 3"},
      {"end_adventure outcome=draw", "line 1: outcome must be victory or defeat"},
      {"summary slot=100", "line 1: slot must be 0 to 99"},
      {"summary slot=x", "line 1: slot must be 0 to 99"},
      {"seed value=many", "line 1: seed is not a number"},
      {"click", "line 1: click needs one object path"},
      {"type Title/Name", "line 1: type needs text="},
      {"wait", "line 1: wait needs seconds="},
      {"wait seconds=soon", "line 1: seconds must be a number from 0 to 600"},
      {"wait seconds=-1", "line 1: seconds must be a number from 0 to 600"},
      {"wait seconds=601", "line 1: seconds must be a number from 0 to 600"},
      {"pan dx=10", "line 1: pan needs dy="},
      {"pan dx=10 dy=far", "line 1: dx and dy must be -400 to 400 pixels"},
      {"pan dx=-401 dy=0", "line 1: dx and dy must be -400 to 400 pixels"},
      {"camera slot=-1", "line 1: slot must be 0 to 99"},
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
