// The board's input: one engine frame of the game scene's input pieces (the
// input snapshot, the event system with the board's fall-through, the world
// rig with its drag input and the tap dispatcher) while two fingers pinch
// and twist. Target: 20 microseconds or less a frame.
// The chronicle: one frame of a list of 10 000 messages on a pool of 10 rows
// while it scrolls (rows leave the view and are re-labelled). Target: 0.2 ms.

#include <benchmark/benchmark.h>

#include <cmath>

#include "game_ui/board_input.h"
#include "game_ui/camera_controller.h"
#include "game_ui/infinite_list.h"
#include "platform/engine/io/object_template.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_tools.h"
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

void BM_ChronicleScrollFrame(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  ostrel::Engine engine;
  ostrel::GameObject* root = ostrel::GameObject::Create("Chronicle");
  auto* panel = root->AddComponent<ostrel::ui::UIPanel>();
  panel->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  panel->SetBaseClipRegion(ostrel::Vector4(0, 0, 300, 200));
  auto* scroll = root->AddComponent<ostrel::ui::UIScrollView>();
  ostrel::GameObject* tableGo = ostrel::ui::UITools::AddChild(root, "Table");
  auto* table = tableGo->AddComponent<ostrel::ui::UITable>();
  table->columns = 1;
  auto* list = root->AddComponent<InfiniteListPopulator>();
  list->table = table;
  list->draggablePanel = scroll;
  list->itemPrefab = ostrel::ObjectTemplate::FromBuilder("Row", [](ostrel::GameObject& go) {
    auto* item = go.AddComponent<InfiniteItemBehavior>();
    auto* label = ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(&go, 2, "Label");
    label->SetDimensions(280, 36);
    auto* back = go.AddComponent<ostrel::ui::UISprite>();
    back->SetDimensions(280, 40);
    item->label = label;
    item->backgroundSprite = back;
  });
  std::vector<std::string> messages;
  for (int i = 0; i < 10000; ++i) messages.push_back("The wolves gather at the old hall, round " + std::to_string(i));
  list->LoadMessages(&messages);
  engine.TickFrames(2, 1.0f / 60.0f);
  int frame = 0;
  for (auto _ : state) {
    // Down towards the older messages, and back up now and then.
    const float step = (frame++ / 200) % 2 == 0 ? -12.0f : 12.0f;
    scroll->MoveRelative(ostrel::Vector3(0, step, 0));
    scroll->SetCurrentMomentum(ostrel::Vector3(0, step / 12.0f, 0));
    engine.Tick(1.0f / 60.0f);
  }
  ostrel::Object::DestroyImmediate(root);
}
BENCHMARK(BM_ChronicleScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
