#include "app/run_application.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "app/input_script.h"
#include "app/scenes.h"
#include "content/owns_products.h"
#include "actions/registration.h"
#include "foundation/graphs/graph_actions.h"
#include "game_ui/game_audio_cues.h"
#include "foundation/version.h"
#include "game_ui/audio_controller.h"
#include "game_ui/interface_scene.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/world/input.h"
#include "platform/engine/core/main_thread.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/world/texture.h"
#include "scenario/adventure.h"
#include "startup/assets_downloader.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include "foundation/mosktools.h"
#include "platform/render/window_backend.h"
#endif

namespace varn {

namespace {
std::atomic<bool> g_signal_quit{false};
constexpr float kMaxFrameDelta = 1.0f / 3.0f;  // a stall does not turn into one huge step
}  // namespace

void RequestQuitFromSignal() { g_signal_quit.store(true); }

int RunApplication(const ApplicationOptions& options) { return RunApplication(options, RunHooks{}); }

int RunApplication(const ApplicationOptions& options, const RunHooks& hooks) {
  using namespace ostrel;
  MainThread::Set();
  if (options.homeDir) {
    Application::SetPersistentDataPath(*options.homeDir);
    // A fresh home is a fresh start: the bundle cache lives in it too.
    Application::SetTemporaryCachePath(Path::Combine(*options.homeDir, "cache"));
  }
  if (options.dataDir) Application::SetDataPath(*options.dataDir);
  Application::SetProductName("Varn");
  Application::SetCompanyName("Ostrel");
  Application::SetVersion(MOSK::Common::Version::RawVersion());
  if (options.bundlesDir) ostrel::bundles::BundleSettings::SetReadOnlyFolder(*options.bundlesDir);
  if (options.bundleServer) MOSK::VARN::AssetsDownloader::SetAssetBundlesURL(*options.bundleServer);

  // Information lines are many and their stacks say little; warnings and errors keep theirs.
  Debug::SetStackTraceLogType(LogType::Log, StackTraceLogType::None);
  const std::string home = Application::persistentDataPath();
  if (!Debug::SetLogFile(Path::Combine(home, "Player.log")))
    Debug::LogWarning("Cannot write the log file in " + home);
  Debug::Log("Varn starting (" + std::string(options.headless ? "headless" : "windowed") +
             "), data: " + Application::dataPath() + ", home: " + home);
#ifdef VARN_HAS_WINDOW_BACKEND
  std::unique_ptr<render::WindowBackend> window;
  if (!options.headless) {
    if (!render::WindowBackend::DisplayAvailable()) {
      Debug::Log("No display found; running without a window.");
    } else {
      window = std::make_unique<render::WindowBackend>();
      render::WindowOptions windowOptions;
      windowOptions.title = Application::productName();
      std::string error;
      if (!window->Open(windowOptions, &error)) {
        Debug::Log("Cannot open a window (" + error + "); running without a window.");
        window.reset();
      } else {
        MOSK::Common::MOSKTools::SetScreenCaptureHandler(
            [w = window.get()](const std::string& path) { return w->CaptureToPng(path); });
      }
    }
  }
#else
  if (!options.headless) Debug::Log("This build has no window backend; running without a window.");
#endif

  if (options.inputScript) {
    auto text = File::ReadAllText(*options.inputScript);
    std::string error = text ? "" : "cannot read the file";
    auto source = text ? ParseInputScript(*text, &error) : nullptr;
    if (!source) {
      Debug::LogError("Input script " + *options.inputScript + ": " + error);
      Debug::SetLogFile("");
      return 2;
    }
    Input::SetSource(source);
  }

  RegisterTextureResourceLoader();
  audio::RegisterAudioResourceLoader();
  // Adventure templates name the adventure component and the game's graph
  // actions; a static library drops the files that would register them alone.
  MOSK::VARN::RegisterAdventureComponent();
  // The scenario's, the board's and the graph actions' cues play through the audio controller.
  MOSK::VARN::GameAudioCues::Install();
  MOSK::Common::Actions::RegisterGraphActions();
  MOSK::VARN::Actions::RegisterActions();
  MOSK::VARN::RegisterContentActions();
  RegisterScenes();
  Engine engine;
  // The window's sound device pulls the mixer from its own thread; without
  // one the mixer is pulled frame by frame into a null sink.
  bool soundDevice = false;
#ifdef VARN_HAS_WINDOW_BACKEND
  soundDevice = window && window->audio().isOpen();
#endif
  audio::AudioSystem audioSystem(/*headlessOutput=*/!soundDevice);
#ifdef VARN_HAS_WINDOW_BACKEND
  if (soundDevice)
    window->audio().SetSource([mixer = &audioSystem.mixer()](float* out, int frames) { mixer->Render(out, frames); });
#endif
  audioSystem.manager().LoadConfiguration("audio/audio_config");
  {
    GameObject* audioObject = GameObject::Create("AudioController");
    audioObject->AddComponent<MOSK::Common::AudioController>();
    Object::DontDestroyOnLoad(audioObject);
  }
  // With a fixed step the engine's own clock advances by the ticked steps, so runs repeat.
  if (!hooks.fixedFrameSeconds) {
    engine.SetRealtimeClock([start = std::chrono::steady_clock::now()] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  }
  if (hooks.beforeStart) hooks.beforeStart(engine);
  // Without its first scene the run ends at once, but through the shutdown
  // below: the window's sound thread must let go of the mixer first.
  const bool started = static_cast<bool>(SceneManager::LoadSceneAsync(kStartScene));

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int frames = 0;
  while (started && !Application::quitRequested() && !g_signal_quit.load()) {
    if (options.frames && frames >= *options.frames) break;
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (hooks.fixedFrameSeconds) dt = *hooks.fixedFrameSeconds;
#ifdef VARN_HAS_WINDOW_BACKEND
    if (window) window->PumpEvents(engine);
#endif
    engine.Tick(dt > kMaxFrameDelta ? kMaxFrameDelta : dt);
#ifdef VARN_HAS_WINDOW_BACKEND
    if (window) window->Present();
#endif
    ++frames;
    if (hooks.afterFrame) hooks.afterFrame(engine, frames);
    if (hooks.fixedFrameSeconds) continue;
    int target = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
    auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
    // Headless runs with a frame limit go as fast as they can.
    if (!(options.headless && options.frames)) std::this_thread::sleep_until(frameEnd);
  }
  if (hooks.beforeShutdown) hooks.beforeShutdown(engine);
  engine.Shutdown();
#ifdef VARN_HAS_WINDOW_BACKEND
  if (window) window->audio().SetSource(nullptr);  // the mixer goes with this function
  if (window) {
    MOSK::Common::MOSKTools::SetScreenCaptureHandler(nullptr);
    window->Close();
  }
#endif
  int code = !started ? 1 : Application::quitRequested() ? Application::exitCode() : 0;
  Debug::Log("Varn stopped after " + std::to_string(frames) + " frames with exit code " + std::to_string(code));
  Debug::SetLogFile("");
  return code;
}

}  // namespace varn
