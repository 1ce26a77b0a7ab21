// The interface's message popup in the "UI" scene: showing a long message
// (placement, layout and the font clamp) and an idle frame with it open.
// Targets: a 600-character message shows in 1 ms or less; an idle frame of
// the interface with a popup open takes 100 microseconds or less; a game-scene
// frame with the whole heads-up display (12 enemy views, 8 threat markers, the
// meter running and the enemy dialog open) takes 0.5 ms or less.

#include <benchmark/benchmark.h>

#include <string>

#include "game_ui/enemy_info_dialog.h"
#include "game_ui/enemy_menu.h"
#include "game_ui/interface_scene.h"
#include "game_ui/ui_game.h"
#include "game_ui/ui_threat_meter.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"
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


void BM_GameSceneFrameWithFullHud(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  ostrel::Input::ResetForTests();
  LevelLoaderScenes::SetCurrent(Scene::Game);
  {
    testing::GameSceneFixture game;
    game.MakeAdventure(game.MakeAdventureModel(), nullptr);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    game.engine.Tick(1.0f / 60.0f);
    UI_Game* hud = UI_Game::Instance();
    hud->ResetForScene(Scene::Game);
    EnemyModel* wolf = game.MakeEnemy("Wolf", 4);
    EnemyGroup* first = nullptr;
    for (int i = 0; i < 12; ++i) {
      EnemyGroup* g = game.MakeGroup(wolf, 3, "G" + std::to_string(i));
      g->SetUniqueTokenId(i % 12);
      g->AddToTracker(false, false);
      if (first == nullptr) first = g;
    }
    UIThreatMeter* meter = hud->ThreatMeterWidget.get();
    meter->SetMaxThreat(40);
    for (int i = 1; i <= 8; ++i) meter->AddMarker(i * 4);
    hud->EnemyBar->ClickView(hud->EnemyBar->GetMiniView(first));
    hud->EnemyBar->InfoDialog->OnButtonCombatClicked();
    game.engine.TickFrames(30, 1.0f / 60.0f);
    int threat = 0;
    for (auto _ : state) {
      // The meter keeps running: a new target before it catches up.
      threat = (threat + 7) % 40;
      game.vars->SetAdventureThreat(threat);
      game.engine.Tick(1.0f / 60.0f);
    }
  }
  LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
}
BENCHMARK(BM_GameSceneFrameWithFullHud)->Unit(benchmark::kMicrosecond);

}  // namespace
