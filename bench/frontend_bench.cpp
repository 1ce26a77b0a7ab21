// The title screen's costs: one headless frame of the shown title menu
// (target 1 ms or less) and the saved-games page's LoadPage over ten slots
// (target 20 ms or less).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "foundation/moskplayerprefs.h"
#include "foundation/version.h"
#include "frontend/frontend_ui.h"
#include "frontend/game_setup_controller.h"
#include "frontend/menu_transitioner.h"
#include "frontend/saved_game_controller.h"
#include "frontend/start_up_menu_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/io/temp_files.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services_testing.h"

namespace {

using namespace MOSK::VARN;

struct Title {
  Title() {
    ostrel::Debug::SetLogFile("");
    ostrel::Application::SetPersistentDataPath(home.path());
    MOSK::Common::MOSKPlayerPrefs::SetBool(StartUpMenuController::PREF_IS_FIRST_STARTUP, false);
    MOSK::Common::MOSKPlayerPrefs::SetString(StartUpMenuController::PREF_LAST_VERSION, MOSK::Common::Version::AppVersion());
    MOSK::Common::MOSKPlayerPrefs::SetBool(StartUpMenuController::PREF_KELVANE_NET_INTRO_REMINDER, false);
    ui = ostrel::GameObject::Create("UI_Game")->AddComponent<testing::FakeUIGame>();
    ScenarioServices::SetUIGame(ui);
    ostrel::GameObject* root = ostrel::GameObject::Create("UI Root");
    root->AddComponent<ostrel::ui::UIRoot>();
    root->AddComponent<ostrel::ui::UIPanel>();
    ostrel::GameObject::Create("UICamera")->AddComponent<ostrel::ui::UICamera>();
    panel = FrontEndUI::BuildTitlescreenPanel(root);
  }
  ~Title() { ScenarioServices::SetUIGame(nullptr); }
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::ScopedTemporaryFolder home;
  testing::FakeUIGame* ui = nullptr;
  TitlescreenPanel panel;
};

void BM_TitleMenuFrame(benchmark::State& state) {
  Title t;
  t.panel.title->Show();
  for (int i = 0; i < 400; ++i) t.engine.Tick(0.02f);  // past the entrance
  for (auto _ : state) t.engine.Tick(0.016f);
}
BENCHMARK(BM_TitleMenuFrame)->Unit(benchmark::kMicrosecond);

void BM_LoadPageOfTenSlots(benchmark::State& state) {
  Title t;
  SerializedGame g;
  g.PartyName = "Wayfarers";
  for (int h = 0; h < 5; ++h) g.HeroInfo.emplace_back(900 + h);
  const std::string text = WriteSavedGame(g);
  for (int i = 0; i < 10; ++i) {
    std::filesystem::create_directories(SaveLoadUtility::GetSlotIndexDir(i));
    ostrel::File::WriteAllText(SaveLoadUtility::GetFilePath(i, false), text);
    ostrel::File::WriteAllText(SaveLoadUtility::GetFilePath(i, true), text);
  }
  t.panel.wizard->gameObject()->SetActive(true);
  t.panel.savedGames->gameObject()->SetActive(true);
  for (auto _ : state) t.panel.savedGames->LoadPage();
}
BENCHMARK(BM_LoadPageOfTenSlots)->Unit(benchmark::kMillisecond);

}  // namespace
