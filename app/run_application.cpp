#include "app/run_application.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "app/input_script.h"
#include "app/scenes.h"
#include "game_ui/audio_controller.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/application.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/file.h"
#include "platform/engine/input.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/object_template.h"
#include "platform/engine/scene.h"
#include "platform/engine/texture.h"

namespace varn {

namespace {
std::atomic<bool> g_signal_quit{false};
constexpr float kMaxFrameDelta = 1.0f / 3.0f;  // a stall does not turn into one huge step
}  // namespace

void RequestQuitFromSignal() { g_signal_quit.store(true); }

int RunApplication(const ApplicationOptions& options) {
  using namespace ostrel;
  MainThread::Set();
  if (options.homeDir) Application::SetPersistentDataPath(*options.homeDir);
  if (options.dataDir) Application::SetDataPath(*options.dataDir);
  Application::SetProductName("Varn");
  Application::SetCompanyName("Ostrel");

  // Information lines are many and their stacks say little; warnings and errors keep theirs.
  Debug::SetStackTraceLogType(LogType::Log, StackTraceLogType::None);
  const std::string home = Application::persistentDataPath();
  if (!Debug::SetLogFile(Path::Combine(home, "Player.log")))
    Debug::LogWarning("Cannot write the log file in " + home);
  Debug::Log("Varn starting (" + std::string(options.headless ? "headless" : "windowed") +
             "), data: " + Application::dataPath() + ", home: " + home);
  if (!options.headless)
    Debug::Log("This build has no window backend yet; running without a window.");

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
  ObjectTemplate::RegisterResourceLoader();
  RegisterScenes();
  Engine engine;
  // No sound device yet: the mixer is pulled frame by frame into a null sink.
  audio::AudioSystem audioSystem(/*headlessOutput=*/true);
  audioSystem.manager().LoadConfiguration("audio/audio_config");
  {
    GameObject* audioObject = GameObject::Create("AudioController");
    audioObject->AddComponent<MOSK::Common::AudioController>();
    Object::DontDestroyOnLoad(audioObject);
  }
  engine.SetRealtimeClock([start = std::chrono::steady_clock::now()] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  if (!SceneManager::LoadSceneAsync(kStartScene)) return 1;

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int frames = 0;
  while (!Application::quitRequested() && !g_signal_quit.load()) {
    if (options.frames && frames >= *options.frames) break;
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    engine.Tick(dt > kMaxFrameDelta ? kMaxFrameDelta : dt);
    ++frames;
    int target = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
    auto frameEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
    // Headless runs with a frame limit go as fast as they can.
    if (!(options.headless && options.frames)) std::this_thread::sleep_until(frameEnd);
  }
  engine.Shutdown();
  int code = Application::quitRequested() ? Application::exitCode() : 0;
  Debug::Log("Varn stopped after " + std::to_string(frames) + " frames with exit code " + std::to_string(code));
  Debug::SetLogFile("");
  return code;
}

}  // namespace varn
