// Cost of the save slot's two heavy paths: a save made in the middle of an
// adventure (record to JSON, atomic writes, the log's flush), and reopening a
// long campaign's log, which re-reads and re-resolves every line. Targets:
// 5 ms or less per save, 50 ms or less to reopen a 10 000-line log.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/application.h"
#include "platform/engine/debug.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/json_utility.h"
#include "scenario/game_data.h"
#include "scenario/save_load_utility.h"

namespace {

using namespace MOSK::VARN;  // NOLINT

std::string TempHome() {
  char tmpl[] = "/tmp/varn-bench-XXXXXX";
  return mkdtemp(tmpl) != nullptr ? std::string(tmpl) : std::string("/tmp");
}

// A four-hero record well into an adventure: map, encounters, groups, graphs.
std::shared_ptr<SerializedGame> MidAdventure() {
  auto g = std::make_shared<SerializedGame>();
  g->CampaignId = 1;
  g->CurrentAdventureId = 3;
  g->PartyName = "The Lanterns";
  for (int h = 0; h < 4; ++h) {
    SerializedHero hero(h + 1);
    hero.HeroItemIds = {1, 2, 3, 4};
    hero.EquippedSkillIds = {5, 6, 7, 8, 9, 10};
    hero.AvailableXP = {SerializedRole(1, 3), SerializedRole(2, 5)};
    g->HeroInfo.push_back(hero);
  }
  for (int i = 0; i < 40; ++i) g->ItemIds.push_back(i);
  SerializedAdventure& a = g->AdventureData;
  for (int s = 0; s < 4; ++s) a.Sections.emplace_back(s);
  for (int t = 0; t < 30; ++t) a.Tiles.emplace_back(1000 + t, t % 4);
  for (int e = 0; e < 30; ++e) {
    SerializedEncounter enc(e, 1000 + e, 0);
    MOSK::Common::SavedFsm fsm;
    fsm.Name = "FSM";
    fsm.IntVars = {MOSK::Common::SavedFsmInt("Stage", e)};
    fsm.BoolVars = {MOSK::Common::SavedFsmBool("Done", false)};
    enc.Fsm = ostrel::JsonUtility::ToJsonValue(fsm);
    a.Encounters.push_back(enc);
  }
  for (int e = 0; e < 8; ++e) {
    SerializedEnemyGroup group;
    group.Id = e;
    group.StartingUnitCount = 3;
    group.UnitHealth = {3, 3, 3};
    group.UnitArmor = {1, 1, 1};
    group.UnitSorcery = {0, 0, 0};
    a.EnemiesInPlay.push_back(group);
  }
  for (int f = 0; f < 40; ++f) {
    MOSK::Common::SavedFsm fsm;
    fsm.Name = "FSM";
    fsm.GameObjectPath = "Adventure/Node" + std::to_string(f);
    fsm.ActiveStateName = "Idle";
    fsm.IntVars = {MOSK::Common::SavedFsmInt("Count", f)};
    fsm.StringVars = {MOSK::Common::SavedFsmString("Label", "text")};
    a.SceneData.FSMSaveData.push_back(fsm);
    a.SceneData.TransformSaveData.push_back({fsm.GameObjectPath, {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}});
  }
  return g;
}

void BM_MidAdventureSaveWithLogFlush(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  const std::string home = TempHome();
  ostrel::Application::SetPersistentDataPath(home);
  {
    ostrel::Engine engine;
    auto* go = ostrel::GameObject::Create("GameData");
    GameData* data = go->AddComponent<GameData>();
    data->SetCurrentSaveIndex(0);
    GameData::Initialize(MidAdventure());
    int round = 0;
    for (auto _ : state) {
      ++round;
      for (int m = 0; m < 8; ++m) data->MessageCache->AddMessage("UI_PHASE_HERO", 3, round, 0);
      ostrel::Routine save = data->CoroutineSave(true, false);
      while (save.MoveNext()) {
      }
      if (!data->LastSaveSucceeded()) state.SkipWithError("save failed");
    }
    ostrel::Object::DestroyImmediate(go);
  }
  ostrel::Application::SetPersistentDataPath("");
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_MidAdventureSaveWithLogFlush)->Unit(benchmark::kMillisecond);

void BM_ReopenTenThousandLineLog(benchmark::State& state) {
  ostrel::Debug::SetConsoleOutput(false);
  const std::string home = TempHome();
  const std::string path = home + "/LogA.txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 10000; ++i) {
      const int adventure = 1 + (i / 1000);
      out << "[" << adventure << "|" << (i / 50) % 20 + 1 << "|UI_THREAT_UP|1|1|" << i << "||0]\n";
    }
  }
  SerializedGame game;
  MasterMessageCache cache;
  cache.SetSaveGameSource([&] { return &game; });
  for (auto _ : state) {
    cache.OpenLogStream(path, true);
    benchmark::DoNotOptimize(cache.PageCount());
    cache.CloseLogStream(false);
  }
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_ReopenTenThousandLineLog)->Unit(benchmark::kMillisecond);

}  // namespace
