// The application itself, headless, plays the mini adventure from a new
// campaign to the rest scene's save, driven by a script.

#include <gtest/gtest.h>

#include <array>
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
#include "platform/engine/web/web_request.h"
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
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

#ifndef VARN_MINI_ADVENTURE_BUNDLES
#define VARN_MINI_ADVENTURE_BUNDLES ""
#endif
#ifndef VARN_SHIPPED_BUNDLES
#define VARN_SHIPPED_BUNDLES ""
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

// The start-up's known error lines; any other error fails a run. None: the
// runs are offline (below), so the account connector fails at once with its
// Warning instead of asking for a sign-in.
bool KnownShellLine(const std::string& line) {
  static const std::vector<std::string> known = {};
  for (const auto& k : known)
    if (line.size() >= k.size() && line.compare(line.size() - k.size(), k.size(), k) == 0) return true;
  return false;
}

// Every run of this program is offline: the device reports no connection
// before the first scene, so no run depends on the machine's network.
class OfflineRuns : public ::testing::Environment {
 public:
  void SetUp() override { ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable); }
  void TearDown() override { ostrel::NetworkStatus::SetOverride(std::nullopt); }
};
const ::testing::Environment* const kOfflineRuns = ::testing::AddGlobalTestEnvironment(new OfflineRuns);

std::vector<std::string> ErrorLines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if ((line.rfind("[Error]", 0) == 0 || line.rfind("[Exception]", 0) == 0) && !KnownShellLine(line))
      out.push_back(line);
  return out;
}

// Runs the mini adventure with the driver's script in `home`, a first start
// of its own (the preferences of that home): in a real window or headless.
int RunMini(EndToEndDriver& driver, const std::filesystem::path& home, bool windowed, int maxFrames = 20000) {
  ostrel::Application::ResetQuit();
  ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());
  ApplicationOptions options;
  options.headless = !windowed;
  options.dataDir = (std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure").string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
  const int code = RunApplication(options, driver.Hooks(0.1f, maxFrames, windowed));
  ostrel::Application::ResetQuit();
  return code;
}

TEST(EndToEndTest, ALostCampaignPlaysItsDefeatCutsceneAndEndsOnTheTitle) {
  const std::filesystem::path data = std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure";
  std::string error;
  auto script = ParseEndToEndScript(ReadText(data / "defeat_script.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;
  char pattern[] = "/tmp/varn-e2e-defeat-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  EndToEndDriver driver(std::move(*script));
  const int code = RunMini(driver, home, false);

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
  // Its narration ("narration/mini/en") played while it showed.
  EXPECT_NE(std::find(driver.Shown().begin(), driver.Shown().end(), "Narration: defeat"), driver.Shown().end()) << shown;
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
  EndToEndDriver driver(std::move(*script));
  const int code = RunMini(driver, home, false);

  std::string trace;
  for (const auto& t : driver.Trace()) trace += "  " + t + "\n";
  std::string shown;
  for (const auto& s : driver.Shown()) shown += "  " + s + "\n";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(driver.Failed()) << driver.Failures().front() << "\ncommands:\n" << trace << "dialogs:\n" << shown;
  EXPECT_EQ(driver.CommandsLeft(), 0) << trace;
  EXPECT_TRUE(driver.AnswersLeft().empty()) << driver.AnswersLeft().size() << " answers were not used";
  // The hero menu's chronicle showed round 2 (the driver checked its rows against the log).
  EXPECT_TRUE(std::any_of(driver.Shown().begin(), driver.Shown().end(),
                          [](const std::string& s) { return s.rfind("Hero menu chronicle: round 2 of 1 2, rows:", 0) == 0; }))
      << shown;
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
  ASSERT_GE(driver.Summaries().size(), 1u);
  EXPECT_EQ(driver.Summaries()[0], ReadText(data / "expected_autosave.txt"));
  ASSERT_EQ(driver.Summaries().size(), 2u);
  EXPECT_EQ(driver.Summaries()[1], expected);

  const std::string summary = SlotSummary(0);
  EXPECT_EQ(summary, expected) << "commands:\n" << trace << "dialogs:\n" << shown;

  if (!HasFailure())
    std::filesystem::remove_all(home);
  else
    std::cerr << "the run's home is kept in " << home << "\n";
}

#ifdef VARN_HAS_WINDOW_BACKEND
// A captured screen and the rectangles its screenshot command checked.
struct Capture {
  int width = 0, height = 0;
  std::vector<ostrel::Color32> pixels;
  nlohmann::json checks;
  ostrel::Color32 At(int x, int y) const {
    return pixels[static_cast<size_t>(height - 1 - std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
  }
};

Capture ReadCapture(const std::filesystem::path& home, const std::string& name) {
  Capture c;
  const auto png = ostrel::File::ReadAllBytes((home / "screens" / (name + ".png")).string());
  if (!png) return c;
  ostrel::Texture2D image(1, 1);
  if (!image.LoadImage(*png)) return c;
  c.width = image.width();
  c.height = image.height();
  c.pixels = image.GetPixels32();
  c.checks = nlohmann::json::parse(ReadText(home / "screens" / (name + ".json")));
  return c;
}

// Inside a checked rectangle: distinct colours, pixels off the background, pixels of the label's colour.
struct CheckedRect {
  size_t colours = 0;
  int off = 0, label = 0, total = 0;
  std::vector<ostrel::Color32> pixels;
};

CheckedRect Measure(const Capture& c, const nlohmann::json& check) {
  auto near = [](ostrel::Color32 a, int r, int g, int b, int tolerance) {
    return std::abs(a.r - r) + std::abs(a.g - g) + std::abs(a.b - b) <= tolerance;
  };
  CheckedRect out;
  const int x0 = check["rect"][0], y0 = check["rect"][1], rw = check["rect"][2], rh = check["rect"][3];
  const ostrel::Color32 background = c.At(x0 - 4, y0 - 4);
  std::set<uint32_t> colours;
  for (int y = y0 + 1; y < y0 + rh - 1; ++y)
    for (int x = x0 + 1; x < x0 + rw - 1; ++x) {
      const ostrel::Color32 p = c.At(x, y);
      out.pixels.push_back(p);
      colours.insert(static_cast<uint32_t>(p.r) << 16 | p.g << 8 | p.b);
      out.off += !near(p, background.r, background.g, background.b, 30);
      out.label += near(p, check["label"][0], check["label"][1], check["label"][2], 60);
      ++out.total;
    }
  out.colours = colours.size();
  return out;
}

// The same script in a real window (under Xvfb in the test run): the screens
// it captures show their controls.
// The lost campaign in a window: its defeat cutscene is drawn with its picture.
TEST(EndToEndTest, TheDefeatCutsceneInAWindowShowsItsPicture) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    GTEST_SKIP() << "No display: this run opens a real window (scripts/test runs it under xvfb-run)";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::filesystem::path data = std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure";
  std::string error;
  auto script = ParseEndToEndScript(ReadText(data / "defeat_script.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;
  char pattern[] = "/tmp/varn-e2e-defeat-window-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  EndToEndDriver driver(std::move(*script));
  EXPECT_EQ(RunMini(driver, home, true), 0);
  ASSERT_FALSE(driver.Failed()) << driver.Failures().front();
  const auto png = ostrel::File::ReadAllBytes((home / "screens" / "cutscene_CUTSCENE_91_TEXT.png").string());
  ASSERT_TRUE(png.has_value()) << "the cutscene was not captured";
  ostrel::Texture2D image(1, 1);
  ASSERT_TRUE(image.LoadImage(*png));
  const int w = image.width(), h = image.height();
  const std::vector<ostrel::Color32> px = image.GetPixels32();
  auto at = [&](int x, int y) { return px[static_cast<size_t>(h - 1 - y) * w + x]; };
  // The picture's dusk sky between the borders, its dark hill below; the borders black.
  const ostrel::Color32 sky = at(w / 2, h / 6), hill = at(w / 8, h * 4 / 5), border = at(w / 2, 4);
  EXPECT_GT(sky.r + sky.g + sky.b, 60) << "sky " << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
  EXPECT_GT(sky.b, sky.g) << "a dusk blue-violet";
  EXPECT_LT(std::abs(hill.r - 36) + std::abs(hill.g - 30) + std::abs(hill.b - 44), 30)
      << "hill " << int(hill.r) << "," << int(hill.g) << "," << int(hill.b);
  EXPECT_LT(border.r + border.g + border.b, 10);
  if (!HasFailure()) std::filesystem::remove_all(home);
  else std::cerr << "the run's home is kept in " << home << "\n";
}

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
  EndToEndDriver driver(std::move(*script));
  const int code = RunMini(driver, home, true);
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(driver.Failed()) << driver.Failures().front();
  EXPECT_EQ(driver.Summaries().size(), 2u);
  ASSERT_EQ(driver.Screenshots().size(), 18u);
  std::map<std::string, int> rights;  // the right edge of each checked rectangle
  // The title screens, the wolves on the enemy bar, the end-round question and the calculator.
  for (const char* name : {"title_companion", "wolves_on_bar", "end_round_question", "title_menu", "saved_games",
                           "saved_games_selected", "calculator"}) {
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
  // The wizard's pages: each checked control is drawn; the named ones show their texts, the party
  // slots change with the clicks and the typed name is drawn.
  std::map<std::string, std::vector<ostrel::Color32>> wizardPixels;
  for (const char* name : {"wizard_campaign", "wizard_difficulty", "wizard_heroes_empty", "wizard_heroes", "wizard_items",
                           "wizard_party_name"}) {
    SCOPED_TRACE(name);
    const Capture capture = ReadCapture(home, name);
    ASSERT_GT(capture.width, 0);
    for (const auto& check : capture.checks) {
      const std::string path = check["path"];
      const CheckedRect r = Measure(capture, check);
      EXPECT_GE(r.colours, 2u) << path;
      const bool text = path.find("Label") != std::string::npos || path.find("PartyName/Input") != std::string::npos;
      // A control fills its rectangle; a line of text only needs its own pixels.
      if (text) {
        EXPECT_GE(r.label, 20) << path << " (its text)";
      } else {
        EXPECT_GE(r.off, r.total / 20) << path;
      }
      if (path.find("PartySlot_") != std::string::npos) wizardPixels[std::string(name) + " " + path] = r.pixels;
    }
  }
  for (const char* slot : {"Title/Wizard/Heroes/PartySlot_0", "Title/Wizard/Heroes/PartySlot_1"}) {
    const auto& before = wizardPixels[std::string("wizard_heroes_empty ") + slot];
    const auto& after = wizardPixels[std::string("wizard_heroes ") + slot];
    if (std::string(slot).back() == '1') continue;  // only slot 0 is captured before the clicks
    ASSERT_EQ(before.size(), after.size()) << slot;
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
      changed += std::abs(before[i].r - after[i].r) + std::abs(before[i].g - after[i].g) + std::abs(before[i].b - after[i].b) > 30;
    EXPECT_GT(changed, static_cast<int>(before.size()) / 5) << slot << " shows its hero after the click";
  }

  // The campaign map and the rest scene: what each capture must show.
  struct Shot {
    std::vector<ostrel::Color32> px;
    int w = 0, h = 0;
    std::map<std::string, std::array<int, 4>> rects;
    ostrel::Color32 At(int x, int y) const {
      return px[static_cast<size_t>(h - 1 - std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    }
    // The mean of red minus blue over a rectangle.
    int Warmth(std::array<int, 4> in) const {
      long sum = 0, n = 0;
      for (int y = in[1] + 4; y < in[1] + in[3] - 4; ++y)
        for (int x = in[0] + 4; x < in[0] + in[2] - 4; ++x, ++n) sum += At(x, y).r - At(x, y).b;
      return n > 0 ? static_cast<int>(sum / n) : 0;
    }
    // Pixels within the tolerance of a colour, in the whole capture or a rectangle.
    int Count(int r, int g, int b, int tolerance, std::array<int, 4> in = {0, 0, 0, 0}) const {
      if (in[2] == 0) in = {0, 0, w, h};
      int n = 0;
      for (int y = in[1]; y < in[1] + in[3]; ++y)
        for (int x = in[0]; x < in[0] + in[2]; ++x) {
          const ostrel::Color32 c = At(x, y);
          n += std::abs(c.r - r) + std::abs(c.g - g) + std::abs(c.b - b) <= tolerance;
        }
      return n;
    }
  };
  auto capture = [&](const std::string& name) {
    Shot c;
    const auto png = ostrel::File::ReadAllBytes((home / "screens" / (name + ".png")).string());
    ostrel::Texture2D image(1, 1);
    if (!png || !image.LoadImage(*png)) {
      ADD_FAILURE() << name << " was not captured";
      return c;
    }
    c.w = image.width();
    c.h = image.height();
    c.px = image.GetPixels32();
    for (const auto& check : nlohmann::json::parse(ReadText(home / "screens" / (name + ".json"))))
      c.rects[check["path"]] = {check["rect"][0], check["rect"][1], check["rect"][2], check["rect"][3]};
    return c;
  };
  // The location discs (184, 41, 31), larger once the camera has zoomed; the marker's dot over the chosen one.
  const Shot browse = capture("map_browse"), zoomed = capture("map_zoomed");
  const int discBrowse = browse.Count(184, 41, 31, 40), discZoomed = zoomed.Count(184, 41, 31, 40);
  EXPECT_GT(discBrowse, 500);
  EXPECT_GT(discZoomed, 2 * discBrowse);
  // The chapter and the adventure's name on the map, the lore total in the rest scene: their texts are drawn.
  for (const auto& [name, paths] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"map_browse", {"Map/LabelChapter", "Map/LabelAdventureName"}}, {"rest_main", {"Rest/LabelLore"}}}) {
    const Capture shot = ReadCapture(home, name);
    for (const std::string& path : paths) {
      const auto check = std::find_if(shot.checks.begin(), shot.checks.end(), [&](const auto& c) { return c["path"] == path; });
      ASSERT_NE(check, shot.checks.end()) << name << " did not check " << path;
      EXPECT_GE(Measure(shot, *check).label, 20) << name << ": " << path << " (its text)";
    }
  }
  // The upcoming location's disc sits exactly where the map camera projects its centre.
  {
    const auto at = std::find_if(browse.rects.begin(), browse.rects.end(),
                                 [](const auto& r) { return r.first.rfind("location:", 0) == 0; });
    ASSERT_NE(at, browse.rects.end()) << "map_browse recorded no projected location";
    const ostrel::Color32 centre = browse.At(at->second[0], at->second[1]);
    EXPECT_LE(std::abs(centre.r - 184) + std::abs(centre.g - 41) + std::abs(centre.b - 31), 40)
        << at->first << " at " << at->second[0] << "," << at->second[1] << " shows " << int(centre.r) << ","
        << int(centre.g) << "," << int(centre.b);
  }
  EXPECT_EQ(browse.Count(229, 64, 38, 20), 0);
  EXPECT_GT(zoomed.Count(229, 64, 38, 20), 200);
  // The map board fills the map's side of the screen.
  EXPECT_GT(browse.Count(158, 133, 92, 30, {500, 100, 500, 500}), 100000);
  // Embark shows its disabled colour until every hero has a role.
  const Shot main = capture("rest_main"), roles = capture("rest_roles"), done = capture("rest_roles_done");
  ASSERT_TRUE(main.rects.count("Rest/HeroView_0") && roles.rects.count("Rest/ButtonEmbark") &&
              done.rects.count("Rest/ButtonEmbark"));
  // (the disabled tint is a grey, the face's own art a warm brown: red well above blue).
  EXPECT_LT(roles.Warmth(roles.rects.at("Rest/ButtonEmbark")), 30);
  EXPECT_GT(done.Warmth(done.rects.at("Rest/ButtonEmbark")), 50);
  // The forest behind the hero row, its cards drawn over it.
  const ostrel::Color32 ground = main.At(640, 650);
  EXPECT_GT(ground.g, ground.r + 20);
  EXPECT_GT(ground.g, ground.b + 20);
  EXPECT_GT(main.Count(51, 40, 28, 20, main.rects.at("Rest/HeroView_0")), 5000);
  // VARN_KEEP_SCREENS keeps the captures for a look.
  if (!HasFailure() && std::getenv("VARN_KEEP_SCREENS") == nullptr) std::filesystem::remove_all(home);
  else std::cerr << "the windowed run's home is kept in " << home << "\n";
}

// The screens only a window shows, from screens.txt: the collection, the
// options page and the credits, each listed object drawn and each step
// changing what it should.
TEST(EndToEndTest, TheScreensScriptShowsTheCollectionTheOptionsAndTheCredits) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    GTEST_SKIP() << "No display: this run opens a real window (scripts/test runs it under xvfb-run)";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::filesystem::path data = std::filesystem::path(SourceRoot()) / "app/testdata/mini_adventure";
  std::string error;
  auto script = ParseEndToEndScript(ReadText(data / "screens.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;
  char pattern[] = "/tmp/varn-e2e-screens-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  // The prepared save the script resumes in the rest scene.
  std::filesystem::create_directories(home / "SavedGames" / "0");
  for (const auto& file : std::filesystem::directory_iterator(data / "saves" / "rest"))
    std::filesystem::copy_file(file.path(), home / "SavedGames" / "0" / file.path().filename());
  EndToEndDriver driver(std::move(*script));
  const int code = RunMini(driver, home, true);
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(driver.Failed()) << driver.Failures().front();
  ASSERT_EQ(driver.Screenshots().size(), 13u);
  const Capture collection = ReadCapture(home, "collection");
  ASSERT_GT(collection.width, 0);
  for (const auto& check : collection.checks) {
    const std::string path = check["path"];
    const CheckedRect r = Measure(collection, check);
    EXPECT_GE(r.colours, 2u) << path;
    if (path.find("/Item_0") != std::string::npos) {
      // The core set is locked: its glow is white, not the owned green.
      const int x = check["rect"][0].get<int>() + 3, y = check["rect"][1].get<int>() + check["rect"][3].get<int>() / 2;
      const ostrel::Color32 c = collection.At(x, y);
      EXPECT_NEAR(c.r, 255, 10) << path;
      EXPECT_NEAR(c.g, 255, 10) << path;
      EXPECT_NEAR(c.b, 255, 10) << path;
    }
    if (path.find("ButtonToggle") != std::string::npos) {
      EXPECT_EQ(check["label"][0].get<int>(), 127) << "the core set's toggle caption is grey";
      EXPECT_GE(r.label, 20) << path << " (its grey caption)";
    }
  }
  const Capture back = ReadCapture(home, "collection_back");
  ASSERT_GT(back.width, 0);
  for (const auto& check : back.checks) {
    const CheckedRect r = Measure(back, check);
    EXPECT_GE(r.label, 20) << check["path"].get<std::string>() << " (the title menu again)";
  }
  struct Shot {
    int w = 0, h = 0;
    std::vector<ostrel::Color32> px;
    std::map<std::string, std::array<int, 4>> rects;
    ostrel::Color32 At(int x, int y) const {
      return px[static_cast<size_t>(h - 1 - std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    }
  };
  auto load = [&](const std::string& name) {
    Shot shot;
    const auto png = ostrel::File::ReadAllBytes((home / "screens" / (name + ".png")).string());
    EXPECT_TRUE(png.has_value()) << name;
    if (!png) return shot;
    ostrel::Texture2D image(1, 1);
    EXPECT_TRUE(image.LoadImage(*png));
    shot.w = image.width();
    shot.h = image.height();
    shot.px = image.GetPixels32();
    for (const auto& check : nlohmann::json::parse(ReadText(home / "screens" / (name + ".json"))))
      shot.rects[check["path"]] = {check["rect"][0], check["rect"][1], check["rect"][2], check["rect"][3]};
    return shot;
  };
  auto near = [](ostrel::Color32 a, ostrel::Color32 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 30;
  };
  // Pixels of the rectangle that differ between two captures.
  auto changed = [&](const Shot& a, const Shot& b, const std::array<int, 4>& r) {
    int n = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x) n += !near(a.At(x, y), b.At(x, y));
    return n;
  };
  std::map<std::string, Shot> shots;
  for (const char* name : {"options", "options_fx_off", "options_fr", "credits", "credits_scrolled", "store_info"}) {
    SCOPED_TRACE(name);
    Shot shot = load(name);
    ASSERT_FALSE(shot.rects.empty());
    for (const auto& [path, r] : shot.rects) {
      const ostrel::Color32 background = shot.At(r[0] - 4, r[1] - 4);
      std::set<uint32_t> colours;
      int off = 0, total = 0;
      for (int y = r[1] + 1; y < r[1] + r[3] - 1; ++y)
        for (int x = r[0] + 1; x < r[0] + r[2] - 1; ++x) {
          const ostrel::Color32 c = shot.At(x, y);
          colours.insert(static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b);
          off += !near(c, background);
          ++total;
        }
      EXPECT_GE(colours.size(), 2u) << path;
      EXPECT_GE(off, total / 10) << path;
    }
    shots[name] = std::move(shot);
  }
  // Sound effects off greys the narration row; French relabels the rows.
  EXPECT_GT(changed(shots["options"], shots["options_fx_off"], shots["options"].rects["Options/ToggleVoiceover"]), 20);
  const auto& sound = shots["options"].rects["Options/ToggleSoundFX"];
  const std::array<int, 4> soundRow = {sound[0] - 320, sound[1], 300, sound[3]};  // its caption, left of the box
  EXPECT_GT(changed(shots["options"], shots["options_fr"], soundRow), 20);
  // The credits scrolled by themselves; the info dialog shows the product's picture.
  EXPECT_GT(changed(shots["credits"], shots["credits_scrolled"], shots["credits"].rects["Title/Credits/DragArea"]), 100);
  const auto& picture = shots["store_info"].rects["Title/Credits/StoreInfo/Picture"];
  const ostrel::Color32 centre = shots["store_info"].At(picture[0] + picture[2] / 2, picture[1] + picture[3] / 2);
  EXPECT_FALSE(near(centre, shots["store_info"].At(picture[0] - 8, picture[1] - 8)));
  // The rest scene of the prepared save.
  for (const char* name : {"rest_skills", "rest_skills_learned", "rest_inventory", "rest_upgrade"}) {
    shots[name] = load(name);
    ASSERT_FALSE(shots[name].rects.empty()) << name;
  }
  // Pixels of a colour within a rectangle.
  auto count = [](const Shot& shot, const std::array<int, 4>& r, ostrel::Color32 colour, int tolerance) {
    int n = 0;
    for (int y = r[1]; y < r[1] + r[3]; ++y)
      for (int x = r[0]; x < r[0] + r[2]; ++x) {
        const ostrel::Color32 c = shot.At(x, y);
        n += std::abs(c.r - colour.r) + std::abs(c.g - colour.g) + std::abs(c.b - colour.b) <= tolerance;
      }
    return n;
  };
  // Learning the skill spends XP: the role tab's and the hero card's XP labels change, and the skill is marked.
  const Shot& skills = shots["rest_skills"];
  const Shot& learned = shots["rest_skills_learned"];
  EXPECT_GT(changed(skills, learned, skills.rects.at("Rest/Skills/RoleTab_92")), 20);
  EXPECT_GT(changed(skills, learned, skills.rects.at("Rest/Skills/Skill_921")), 200);
  const auto& card = skills.rects.at("Rest/HeroView_0");
  const std::array<int, 4> xpStrip = {card[0], card[1] + card[3] - 80, card[2], 40};
  EXPECT_GT(changed(skills, learned, xpStrip), 20);
  // The lantern's card carries the golden upgrade marker in its corner.
  const ostrel::Color32 gold{255, 209, 89, 255};
  const auto& lantern = shots["rest_inventory"].rects.at("Rest/Inventory/HeroItem_0");
  const std::array<int, 4> corner = {lantern[0] + lantern[2] - 40, lantern[1] - 10, 50, 50};
  EXPECT_GT(count(shots["rest_inventory"], corner, gold, 40), 200);
  // The group tab's notice is drawn, and the hero cards are gone from the page.
  {
    const Capture group = ReadCapture(home, "rest_inventory_group");
    ASSERT_GT(group.width, 0);
    for (const auto& check : group.checks) {
      if (check["path"] == "Rest/Inventory/LabelNoItems") {
        EXPECT_GE(Measure(group, check).label, 20) << "the notice";
      }
    }
    Shot groupShot = load("rest_inventory_group");
    EXPECT_GT(changed(shots["rest_inventory"], groupShot, lantern), lantern[2] * lantern[3] / 3);
  }
  // The replacement effect: its card amid the sparks over a darkened page.
  const Shot& upgrade = shots["rest_upgrade"];
  const auto& fxCard = upgrade.rects.at("Rest/Inventory/FXItem");
  EXPECT_GT(changed(shots["rest_inventory"], upgrade, fxCard), fxCard[2] * fxCard[3] / 3);
  const std::array<int, 4> around = {fxCard[0] - 120, fxCard[1] - 120, fxCard[2] + 240, fxCard[3] + 240};
  EXPECT_GT(count(upgrade, around, ostrel::Color32{255, 242, 178, 255}, 40), 500);
  if (!HasFailure() && std::getenv("VARN_KEEP_SCREENS") == nullptr) std::filesystem::remove_all(home);
  else std::cerr << "the screens run's home is kept in " << home << "\n";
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
  // Each run a first start of its own (the wizard's clicks begin by closing the first-start dialogs).
  EndToEndDriver driver(std::move(*script));
  run.code = RunMini(driver, pattern, false, maxFrames);
  run.failures = driver.Failures();
  run.commandsLeft = driver.CommandsLeft();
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
  // The wizard's clicks up to the heroes, then the rest of the way to the first round.
  const std::string toHeroes =
      "seed value=4242\n"
      "click Title/DialogCompanion/ButtonClose\nclick Title/DialogContentUpdate/ButtonClose\n"
      "click Title/DialogAccountIntro/ButtonClose\nclick Title/Menu/ButtonNewCampaign\n"
      "click Title/Wizard/Campaign/ButtonContinue\nclick Title/Wizard/Difficulty/ToggleNormal\n"
      "click Title/Wizard/Difficulty/ButtonContinue\nclick Title/Wizard/Heroes/Card_901\n";
  const std::string start = toHeroes +
                            "click Title/Wizard/Heroes/Card_902\nclick Title/Wizard/Heroes/ButtonContinue\n"
                            "click Title/Wizard/Items/ButtonContinue\ntype Title/Wizard/PartyName/Input text=P\n"
                            "click Title/Wizard/PartyName/ButtonContinue\n";
  const int startLines = 14;
  auto at = [startLines](int line, const std::string& rest) { return "line " + std::to_string(startLines + line) + rest; };
  struct Case {
    const char* name;
    std::string script;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"no adventure yet", "end_round\nquit\n", "line 1 (end_round): no adventure is running"},
      {"an unknown tile", start + "tap explore=Tile_999Z\nquit\n",
       at(1, " (tap): tap Tile_999Z: no visible explore node on tile Tile_999Z (the board shows")},
      // The mini adventure locks the provoke button for its whole length.
      {"a gated click", start + "click PanelGame/ButtonProvoke\nquit\n",
       at(1, " (click): the element PanelGame/ButtonProvoke is gated off")},
      {"sum: on a question", start + "answer sum:2\nend_round\nquit\n",
       "the answer sum:2 does not fit \"UI_CONFIRM_END_ROUND\" on MessageDialog"},
      {"an embark away from the map", start + "embark\nquit\n",
       at(1, " (embark): an embark starts from the campaign map or the rest scene")},
      {"an answer that does not fit", start + "answer choice:0\nend_round\nquit\n",
       "the answer choice:0 does not fit \"UI_CONFIRM_END_ROUND\" on MessageDialog"},
      {"a question without an answer", start + "end_round\nquit\n",
       "the question \"UI_CONFIRM_END_ROUND\" waits for an answer"},
      {"no quit", start, "the run took more than 1200 frames"},
      {"an attack on a view the bar does not show", start + "player_attack view=1 damage=1\n",
       "(player_attack): the enemy bar shows 1 views, not 2"},
      {"a button that never shows", "click Title/SavedGames/Slot_3/TabResume\nquit\n",
       "line 1 (click): Title/SavedGames/Slot_3/TabResume cannot be clicked: not found"},
      {"a party of one", toHeroes + "click Title/Wizard/Heroes/ButtonContinue\nquit\n",
       "line 10 (click): Title/Wizard/Heroes/ButtonContinue cannot be clicked: button disabled"},
      // The sign-in dialog opens and is typed into; with no account server its login search fails.
      {"a sign-in without an account server",
       "click Title/DialogCompanion/ButtonClose\nclick Title/DialogContentUpdate/ButtonClose\n"
       "click Title/DialogAccountIntro/ButtonClose\nsign_in login=elena password=secret-pw\nquit\n",
       "line 4 (sign_in): the dialog says \"Unable to reach KelvConnect. Check your connection.\""},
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
      {"# comment\nnew_campaign campaign=X heroes=A party=P", "line 2: unknown command \"new_campaign\""},
      {"new_campaign campaign=X heroes=A party=P difficulty=Easy seed=1", "line 1: unknown command \"new_campaign\""},
      {"answer maybe", "line 1: answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip"},
      {"answer", "line 1: answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip"},
      {"answer sum:", "line 1: answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip"},
      {"answer sum:100", "line 1: answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip"},
      {"answer hero:-1", "line 1: answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip"},
      {"answer spot:x", "line 1: answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip"},
      {"answer summit:2", "line 1: answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip"},
      // The retired commands: the scenario graphs spawn and end now.
      {"spawn_group enemy=E size=1", "line 1: unknown command \"spawn_group\""},
      {"end_adventure outcome=victory", "line 1: unknown command \"end_adventure\""},
      {"tap", "line 1: tap needs explore=<tile code> or encounter=<asset>"},
      {"tap explore=Tile_100A encounter=Encounter_X", "line 1: tap needs explore=<tile code> or encounter=<asset>"},
      {"tap node=3", "line 1: tap needs explore=<tile code> or encounter=<asset>"},
      {"embark seed=soon", "line 1: seed is not a number"},
      {"summary slot=100", "line 1: slot must be 0 to 99"},
      {"summary slot=x", "line 1: slot must be 0 to 99"},
      {"seed value=many", "line 1: seed is not a number"},
      {"click", "line 1: click needs one object path"},
      {"type Title/Name", "line 1: type needs text="},
      {"wait", "line 1: wait needs seconds="},
      {"wait seconds=soon", "line 1: seconds must be a number from 0 to 600"},
      {"wait seconds=-1", "line 1: seconds must be a number from 0 to 600"},
      {"wait seconds=601", "line 1: seconds must be a number from 0 to 600"},
      {"player_attack view=0", "line 1: player_attack needs damage="},
      {"player_attack view=-1 damage=1", "line 1: view must be 0 to 31"},
      {"player_attack view=0 damage=100", "line 1: damage must be 0 to 99"},
      {"player_attack view=0 damage=2 abilities=pierce,fly", "line 1: unknown ability fly"},
      {"pan dx=10", "line 1: pan needs dy="},
      {"pan dx=10 dy=far", "line 1: dx and dy must be -400 to 400 pixels"},
      {"pan dx=-401 dy=0", "line 1: dx and dy must be -400 to 400 pixels"},
      {"camera slot=-1", "line 1: slot must be 0 to 99"},
      {"screenshot name=fx during=later", "line 1: during must be hold"},
      {"sign_in login=elena", "line 1: sign_in needs password="},
      {"hero_menu", "line 1: hero_menu needs tab="},
      {"hero_menu tab=log", "line 1: tab must be status, chronicle or inventory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseEndToEndScript(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string error;
  auto ok = ParseEndToEndScript(
      "answer choice:2  # the second\n\nend_round\ntap explore=Tile_101A\nquit\n"
      "answer sum:99\nanswer hero:1\nanswer spot:0\nanswer skip\nembark\nembark adventure=Adventure_X seed=-7\n",
      &error);
  ASSERT_TRUE(ok.has_value()) << error;
  ASSERT_EQ(ok->size(), 10u);
  EXPECT_EQ((*ok)[0].words, std::vector<std::string>{"choice:2"});
  EXPECT_EQ((*ok)[2].Get("explore"), "Tile_101A");
  EXPECT_EQ((*ok)[3].line, 5);
  EXPECT_EQ((*ok)[4].words, std::vector<std::string>{"sum:99"});
  EXPECT_EQ((*ok)[9].Get("adventure"), "Adventure_X");
  EXPECT_EQ((*ok)[9].Get("seed"), "-7");
}

// Runs the shipped data/ with the build's packed bundles, a first start in `home`.
int RunDemo(EndToEndDriver& driver, const std::filesystem::path& home, const std::string& language = {},
            int maxFrames = 40000) {
  ostrel::Application::ResetQuit();
  ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());
  // A player who chose a language on the options page before.
  if (!language.empty()) ostrel::PlayerPrefs::SetString("PREF_LANGUAGE", language);
  ApplicationOptions options;
  options.headless = true;
  options.dataDir = (std::filesystem::path(SourceRoot()) / "data").string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_SHIPPED_BUNDLES;
  const int code = RunApplication(options, driver.Hooks(0.1f, maxFrames, false));
  ostrel::Application::ResetQuit();
  return code;
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "  " + l + "\n";
  return out;
}

// The demo as a player meets it: the tutorial from the title menu, then the
// Reedmoor campaign's first adventure with its save point resumed, its victory
// and the rest-scene save resumed into the second adventure.
TEST(EndToEndTest, TheDemoPlaysTheTutorialAndReedmoorsFirstAdventure) {
  const std::filesystem::path run = std::filesystem::path(SourceRoot()) / "app/testdata/demo_run";
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VARN_SHIPPED_BUNDLES) / "manifest.json"))
      << "the shipped bundles are not packed: " << VARN_SHIPPED_BUNDLES;
  std::string error;
  auto script = ParseEndToEndScript(ReadText(run / "script.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;
  char pattern[] = "/tmp/varn-e2e-demo-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  EndToEndDriver driver(std::move(*script));
  const int code = RunDemo(driver, home);

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(driver.Failed()) << driver.Failures().front() << "\ncommands:\n" << Listed(driver.Trace())
                                << "dialogs:\n" << Listed(driver.Shown());
  EXPECT_EQ(driver.CommandsLeft(), 0);
  EXPECT_TRUE(driver.AnswersLeft().empty()) << driver.AnswersLeft().size() << " answers were not used";
  for (const auto& e : ErrorLines(ReadText(home / "Player.log"))) ADD_FAILURE() << "error in Player.log: " << e;
  const char* files[] = {"expected_tutorial.txt", "expected_save_point.txt", "expected.txt"};
  EXPECT_EQ(driver.Summaries().size(), std::size(files)) << "dialogs:\n" << Listed(driver.Shown());
  for (size_t i = 0; i < std::size(files) && i < driver.Summaries().size(); ++i)
    EXPECT_EQ(driver.Summaries()[i], ReadText(run / files[i])) << files[i];

  if (!HasFailure()) {
    std::filesystem::remove_all(home);
  } else {
    // The summaries beside the run's files, to compare with the expected ones.
    for (size_t i = 0; i < driver.Summaries().size(); ++i)
      std::ofstream(home / ("summary_" + std::to_string(i) + ".txt")) << driver.Summaries()[i];
    std::cerr << "the demo run's home is kept in " << home << "\n";
  }
}

// The demo's start in French: the tutorial speaks its French table.
TEST(EndToEndTest, TheDemoInFrenchShowsTheTutorialsFrenchText) {
  const std::filesystem::path root = SourceRoot();
  // The demo script up to the tutorial's first lesson.
  const std::string demo = ReadText(root / "app/testdata/demo_run/script.txt");
  const size_t lesson = demo.find("# The tutorial:");
  ASSERT_NE(lesson, std::string::npos);
  std::string error;
  auto script = ParseEndToEndScript(demo.substr(0, lesson) + "quit\n", &error);
  ASSERT_TRUE(script.has_value()) << error;
  std::map<std::string, std::string> french;
  for (const auto& row : ostrel::ui::Localization::ParseCSV(ReadText(root / "data/localization/LANTERN/LANTERN_fr.csv")))
    if (row.size() >= 2) french[row[0]] = row[1];
  ASSERT_FALSE(french["LANTERN_TUT_WELCOME"].empty());

  char pattern[] = "/tmp/varn-e2e-demo-fr-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  EndToEndDriver driver(std::move(*script));
  EXPECT_EQ(RunDemo(driver, home, "fr"), 0);
  EXPECT_FALSE(driver.Failed()) << driver.Failures().front();
  ASSERT_FALSE(driver.Shown().empty());
  // The popups' texts that no English table holds are shown as they are.
  EXPECT_EQ(driver.Shown().front(), "MessageDialogTutorialGameScene message: " + french["LANTERN_TUT_WELCOME"])
      << Listed(driver.Shown());
  for (const auto& e : ErrorLines(ReadText(home / "Player.log"))) ADD_FAILURE() << "error in Player.log: " << e;
  if (!HasFailure()) std::filesystem::remove_all(home);
}

// Scripts the shipped campaigns refuse: the tutorial's gate and the campaign map's offer.
TEST(EndToEndTest, DemoScriptsTheCampaignsRefuseFailTheRun) {
  const std::string demo = ReadText(std::filesystem::path(SourceRoot()) / "app/testdata/demo_run/script.txt");
  const size_t lesson = demo.find("# The tutorial:");
  ASSERT_NE(lesson, std::string::npos);
  // The first start and the wizard's clicks, into the tutorial or (its tile swapped) into Reedmoor.
  const std::string tutorial = demo.substr(0, lesson);
  std::string reedmoor = tutorial;
  const size_t tile = reedmoor.find("Title/Wizard/Campaign/Tile_10");
  ASSERT_NE(tile, std::string::npos);
  reedmoor.replace(tile, std::string("Title/Wizard/Campaign/Tile_10").size(), "Title/Wizard/Campaign/Tile_20");
  struct Case {
    const char* name;
    std::string script;
    std::string failure;
  };
  const std::vector<Case> cases = {
      // Until its lesson the tutorial keeps the end-round button locked.
      {"an end of round before its lesson", tutorial + "click PanelGame/Objective\nanswer confirm\nend_round\nquit\n",
       "(end_round): the element ButtonEndRound is gated off"},
      // While the objective's lesson waits for its press, only the objective may be pressed.
      {"a gated click", tutorial + "click PanelGame/ButtonMenu\nquit\n",
       "(click): the element PanelGame/ButtonMenu is gated off"},
      {"an embark not offered", reedmoor + "embark adventure=Adventure_SunkenKiln\nquit\n",
       "(embark): the embark to Adventure_SunkenKiln is not offered (next 21, alternatives 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto script = ParseEndToEndScript(c.script, &error);
    ASSERT_TRUE(script.has_value()) << error;
    char pattern[] = "/tmp/varn-e2e-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    EndToEndDriver driver(std::move(*script));
    EXPECT_EQ(RunDemo(driver, pattern, {}, 6000), 3);
    ASSERT_EQ(driver.Failures().size(), 1u) << Listed(driver.Trace());
    EXPECT_NE(driver.Failures()[0].find(c.failure), std::string::npos) << driver.Failures()[0];
    std::filesystem::remove_all(pattern);
  }
}

}  // namespace
}  // namespace varn::testing
