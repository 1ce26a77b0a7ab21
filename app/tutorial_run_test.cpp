// The application itself, headless, plays the tutorial of data/ from the title
// screen through its lessons to the campaign's end, driven by a script.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/end_to_end_testing.h"
#include "app/run_application.h"
#include "foundation/widgets/widget_variants.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/web/web_request.h"
#include "platform/widgets/localization.h"
#include "scenario/level_loader.h"
#include "varn/source_root.h"

#ifndef VARN_SHIPPED_BUNDLES
#define VARN_SHIPPED_BUNDLES ""
#endif

namespace varn::testing {
namespace {

namespace fs = std::filesystem;
using MOSK::Common::UI_Element;
using MOSK::VARN::InterfacePopups;
using MOSK::VARN::UI_Game;

// Reads in binary mode, so the bytes arrive without newline translation. A file that can't be
// opened gives an empty string, not an error. A missing Player.log therefore shows up later as
// lesson steps that aren't found.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The objective's press while a tutorial message waits for it (the script's
// commands wait while a message shows): the objective's own button, through
// the display's gate.
bool PressTheObjectiveWhenAsked() {
  // Popups, display and dialog may not exist yet on early frames, so each is checked before use
  // and a missing one just means no press on this frame.
  InterfacePopups* popups = InterfacePopups::Current();
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  if (popups == nullptr || hud == nullptr || !popups->MessageDialogTutorialGameScene) return false;
  if (!popups->MessageDialogTutorialGameScene->IsShowingMessage()) return false;
  // The gate tells the wanted message from the others: the objective may be clicked while the
  // options button may not. A message that leaves both open, or closes both, is not answered here.
  if (hud->CanClickElement(UI_Element::OptionsButton) || !hud->CanClickElement(UI_Element::Objective)) return false;
  if (!hud->PanelGame) return false;
  ostrel::Transform* objective = hud->PanelGame->transform()->Find("Objective");
  auto* button = objective != nullptr ? objective->gameObject()->GetComponent<MOSK::Common::MOSK_UIButton>() : nullptr;
  if (button == nullptr) return false;
  // OnClick is called directly, with no pointer event in between, so the gate has to be asked
  // explicitly above.
  button->OnClick();
  return true;
}

// The script driver and the objective press both run inside the application's frame hook.
// RunApplication returns once the run is over, and everything after it judges what the run left
// behind: the driver's records, Player.log in the temporary home and the last scene seen.
TEST(TutorialRunTest, TheTutorialPlaysFromTheTitleToTheCampaignsEnd) {
  const fs::path source(VARN_SOURCE_ROOT);
  ASSERT_TRUE(fs::exists(fs::path(VARN_SHIPPED_BUNDLES) / "manifest.json")) << VARN_SHIPPED_BUNDLES;
  std::string error;
  auto script = ParseEndToEndScript(ReadText(source / "app/testdata/tutorial_run/script.txt"), &error);
  ASSERT_TRUE(script.has_value()) << error;
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/varn-tutorial-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path home = pattern;

  // The network override and the quit state are static and outlast the run. They are set before it
  // and put back after it, so that other tests in the same process don't inherit them.
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  ostrel::Application::ResetQuit();
  ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());
  EndToEndDriver driver(std::move(*script));
  RunHooks hooks = driver.Hooks(0.1f, 20000, false);
  int presses = 0;
  // Starts as a scene other than the expected one, so the title screen check at the end can pass
  // only if the frame hook really saw that scene.
  MOSK::VARN::Scene lastScene = MOSK::VARN::Scene::Game;
  // The driver's own hook is copied out before the member is replaced. Calling hooks.afterFrame
  // from inside the new lambda would make it call itself without end.
  auto afterFrame = hooks.afterFrame;
  hooks.afterFrame = [&](ostrel::Engine& engine, int frame) {
    afterFrame(engine, frame);
    // Counted on every frame where the press goes through. The later check for exactly 1 therefore
    // also proves that the press ended the condition: if the message and gate stayed as they were,
    // the next frame would count 2.
    if (PressTheObjectiveWhenAsked()) ++presses;
    lastScene = MOSK::VARN::LevelLoaderScenes::CurrentScene();
  };
  ApplicationOptions options;
  options.headless = true;
  options.dataDir = (source / "data").string();
  options.homeDir = home.string();
  options.bundlesDir = VARN_SHIPPED_BUNDLES;
  const int code = RunApplication(options, hooks);
  ostrel::Application::ResetQuit();
  ostrel::NetworkStatus::SetOverride(std::nullopt);

  std::string trace;
  for (const auto& t : driver.Trace()) trace += "  " + t + "\n";
  std::string shown;
  for (const auto& s : driver.Shown()) shown += "  " + s + "\n";
  EXPECT_EQ(code, 0);
  // The streamed message is evaluated only when the expectation fails, so front() is reached only
  // when the driver reports a failure.
  EXPECT_FALSE(driver.Failed()) << driver.Failures().front() << "\ncommands:\n" << trace << "dialogs:\n" << shown;
  EXPECT_EQ(driver.CommandsLeft(), 0) << trace;
  EXPECT_EQ(presses, 1) << shown;
  const std::string log = ReadText(home / "Player.log");
  // The lessons in their order, the hound's two activations, the victory and the title again.
  size_t at = 0;
  // Each search starts just past the previous match, which makes this a check of order as well as
  // presence. The answer to ACT_10 is listed twice and so needs two separate entries in the log.
  for (const char* step :
       {"message: LANTERN_TUT_WELCOME", "message: LANTERN_TUT_OBJECTIVE", "answers \"LANTERN_TUT_REMINDER\" with confirm",
        "message: LANTERN_TUT_HOUND", "message: LANTERN_TUT_END_ROUND", "answers \"ACT_10\" with choice:1",
        "message: LANTERN_DARKNESS", "message: LANTERN_TUT_ROUND_END", "message: LANTERN_TUT_HOUND_AGAIN",
        "answers \"ACT_10\" with choice:1", "message: LANTERN_TUT_STRIKE", "message: LANTERN_TUT_WELL_DONE",
        "message: LANTERN_VICTORY"}) {
    const size_t found = log.find(step, at);
    EXPECT_NE(found, std::string::npos) << "\"" << step << "\" after offset " << at;
    // A step that isn't found leaves the offset alone, so the steps after it are still checked
    // from the last match and one gap doesn't fail them all.
    if (found != std::string::npos) at = found + 1;
  }
  // The campaign's end plays its victory cutscene and lands on the title screen.
  EXPECT_NE(std::find(driver.Shown().begin(), driver.Shown().end(), "Cutscene: CUTSCENE_30_TEXT"), driver.Shown().end())
      << shown;
  EXPECT_EQ(lastScene, MOSK::VARN::Scene::Titlescreen);
  // It writes nothing: the slot holds round 2's autosave, its objective and one rule.
  ASSERT_EQ(driver.Summaries().size(), 1u);
  const std::string& summary = driver.Summaries()[0];
  for (const char* line : {"CampaignId: 10", "CurrentAdventureId: 10", "LastUsedSeed: 7", "CompletedAdventureIds: []",
                           "CurrentAdventureRules: 1", "global Round: 2"})
    EXPECT_NE(summary.find(line), std::string::npos) << line << " in\n" << summary;
  // The whole log is read again from its start, and only lines that begin with a marker count. The
  // same word in the middle of a line is ignored.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("[Error]", 0) == 0 || line.rfind("[Exception]", 0) == 0) ADD_FAILURE() << "error in Player.log: " << line;
  if (!HasFailure()) fs::remove_all(home);
  else std::cerr << "the run's home is kept in " << home << "\n";
}

}  // namespace
}  // namespace varn::testing
