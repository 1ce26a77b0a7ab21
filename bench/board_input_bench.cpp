// The board's input: one engine frame of the game scene's input pieces (the
// input snapshot, the event system with the board's fall-through, the world
// rig with its drag input and the tap dispatcher) while two fingers pinch
// and twist. Target: 20 microseconds or less a frame.

#include <benchmark/benchmark.h>

#include <cmath>

#include "game_ui/board_input.h"
#include "game_ui/camera_controller.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/ui_camera.h"
#include "scenario/level_loader.h"

namespace {

using namespace MOSK::VARN;
using ostrel::InputEvent;
using ostrel::Vector2;

void BM_TwoTouchInputFrame(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  ostrel::Engine engine;
  ostrel::Input::ResetForTests();
  ostrel::Screen::BackendSetWindowSize(1280, 720);
  LevelLoaderScenes::SetCurrent(Scene::Game);
  ostrel::GameObject* ui = ostrel::GameObject::Create("UI Root");
  ui->AddComponent<ostrel::ui::UICamera>();
  engine.Tick(1.0f / 60.0f);
  BuildBoardInput();
  engine.Tick(1.0f / 60.0f);
  ostrel::Input::QueueEvent(InputEvent::TouchBeginAt(0, Vector2(500, 360)));
  ostrel::Input::QueueEvent(InputEvent::TouchBeginAt(1, Vector2(780, 360)));
  engine.Tick(1.0f / 60.0f);
  int i = 0;
  for (auto _ : state) {
    // Spreading and turning a little every frame, back and forth.
    const float t = static_cast<float>(i++ % 120) / 120.0f;
    const float spread = 140.0f + 60.0f * std::sin(t * 6.2831853f);
    const float a = 0.3f * std::sin(t * 6.2831853f);
    const Vector2 mid(640, 360), d(std::cos(a) * spread, std::sin(a) * spread);
    ostrel::Input::QueueEvent(InputEvent::TouchMoveTo(0, mid - d));
    ostrel::Input::QueueEvent(InputEvent::TouchMoveTo(1, mid + d));
    engine.Tick(1.0f / 60.0f);
  }
  benchmark::DoNotOptimize(CurrentBoardCamera());
  LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
}
BENCHMARK(BM_TwoTouchInputFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
