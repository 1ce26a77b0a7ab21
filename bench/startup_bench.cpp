// Start-up from a fresh home to the title menu: the shipped bundles cached
// through file requests, the string tables, logo and language support read
// from them, and the first scenes loaded (headless, no front end).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>

#include "content/models.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/web/web_request.h"
#include "startup/persistent_game_object.h"
#include "startup/start_scene.h"

namespace {

using namespace ostrel;

void BM_FreshStartToTitleMenu(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  RegisterTextureResourceLoader();
  SceneRegistry::Register("Start", [](Scene& scene) { MOSK::VARN::BuildStartScene(&scene); });
  for (const char* name : {"UI", "MapRoom", "Titlescreen"}) SceneRegistry::Register(name, [](Scene&) {});
  MOSK::VARN::StartContent();  // read once per run, as in the application
  for (auto _ : state) {
    state.PauseTiming();
    std::string home = (std::filesystem::temp_directory_path() / "varn-bench-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr) {
      state.SkipWithError("mkdtemp failed");
      break;
    }
    Application::SetTemporaryCachePath(home + "/cache");
    PlayerPrefs::SetFile(home + "/prefs.json");
    state.ResumeTiming();
    {
      Engine engine;
      SceneManager::LoadSceneAsync("Start");
      int frames = 0;
      while (!(MOSK::VARN::PersistentGameObject::IsInitialized() &&
               MOSK::VARN::PersistentGameObject::Instance()->IsLoaded()) &&
             frames < 10000) {
        engine.Tick(1.0f / 60.0f);
        WebRequestScheduler::PollWait(0);
        ++frames;
      }
      if (frames >= 10000) state.SkipWithError("the title menu was not reached");
      state.PauseTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FreshStartToTitleMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
