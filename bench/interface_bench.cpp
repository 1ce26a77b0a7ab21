// The interface's message popup in the "UI" scene: showing a long message
// (placement, layout and the font clamp) and an idle frame with it open.
// Targets: a 600-character message shows in 1 ms or less; an idle frame of
// the interface with a popup open takes 100 microseconds or less.

#include <benchmark/benchmark.h>

#include <string>

#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/world/input.h"

namespace {

using namespace MOSK::VARN;

std::string LongMessage() {
  std::string text;
  while (text.size() < 600) text += "The wind howls across the broken tower and the wolves gather. ";
  return text.substr(0, 600);
}

struct Interface {
  ostrel::Engine engine;
  MessagePopup* popup = nullptr;
  Interface() {
    ostrel::Debug::SetConsoleOutput(false);
    ostrel::Input::ResetForTests();
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    popup = InterfacePopups::Current()->MessageDialog.get();
    engine.TickFrames(2, 1.0f / 60.0f);
  }
};

void BM_ShowLongMessage(benchmark::State& state) {
  Interface ui;
  const std::string text = LongMessage();
  for (auto _ : state) {
    ui.popup->ShowNormalMessage(text, PopupOptions{}, true, nullptr);
    state.PauseTiming();
    ui.popup->Close(false, nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowLongMessage)->Unit(benchmark::kMicrosecond);

void BM_IdleFrameWithPopupOpen(benchmark::State& state) {
  Interface ui;
  ui.popup->ShowConfirmCancelMessage(LongMessage(), "Yes", "No", PopupOptions{}, [](bool) {});
  ui.engine.TickFrames(60, 1.0f / 60.0f);  // past the fade
  for (auto _ : state) ui.engine.Tick(1.0f / 60.0f);
}
BENCHMARK(BM_IdleFrameWithPopupOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
