// Start-up from a fresh home to the title menu, as the application starts
// headless: the shipped data, its scenes and the audio configuration (the
// sound system running into a null sink), the shipped bundles cached through
// file requests, the string tables, logo and language support read from them.
// The "peak_MiB" counter is the process's peak resident size over the run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <stdlib.h>

#include "actions/registration.h"
#include "app/scenes.h"
#include "content/owns_products.h"
#include "foundation/graphs/graph_actions.h"
#include "game_ui/audio_controller.h"
#include "game_ui/game_audio_cues.h"
#include "game_ui/interface_scene.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/world/texture.h"
#include "scenario/adventure.h"
#include "startup/persistent_game_object.h"

namespace {

using namespace ostrel;

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

void BM_FreshStartToTitleMenu(benchmark::State& state) {
  Debug::SetConsoleOutput(false);
  // What the application registers before its first frame.
  RegisterTextureResourceLoader();
  audio::RegisterAudioResourceLoader();
  MOSK::VARN::RegisterAdventureComponent();
  MOSK::VARN::GameAudioCues::Install();
  MOSK::Common::Actions::RegisterGraphActions();
  MOSK::VARN::Actions::RegisterActions();
  MOSK::VARN::RegisterContentActions();
  varn::RegisterScenes();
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
      audio::AudioSystem audioSystem(/*headlessOutput=*/true);
      if (!audioSystem.manager().LoadConfiguration("audio/audio_config")) {
        state.SkipWithError("the audio configuration did not load");
        break;
      }
      GameObject* audioObject = GameObject::Create("AudioController");
      audioObject->AddComponent<MOSK::Common::AudioController>();
      Object::DontDestroyOnLoad(audioObject);
      SceneManager::LoadSceneAsync(varn::kStartScene);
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
  state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_FreshStartToTitleMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
