/*
 * Builds a game scene for a test from fakes and a fresh session, then makes the enemies, groups,
 * graphs and adventures that the test puts into it. The constructor sets up a private data
 * directory, the interface and its services, the session record with its variables, and last the
 * controller with its cameras. The makers put models into models_, which keeps the returned raw
 * pointers valid for the fixture's lifetime, and game objects into objects_, which the destructor
 * destroys while the services are still registered. Process-wide state such as the trace, the
 * paths and the current scene is reset at both ends, so tests do not leak into each other.
 */
#include "scenario/game_scene_testing.h"

#include <stdlib.h>

#include <filesystem>

#include "foundation/graphs/graph_actions.h"
#include "foundation/graphs/yieldable.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_testing.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN::testing {

namespace fs = std::filesystem;

GameSceneFixture::GameSceneFixture(int heroes) {
  Common::Actions::RegisterGraphActions();
  ostrel::graphs::testing::RegisterTestActions();
  // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
  // rather than a pointer to a literal. When it fails, dir_ stays empty and the destructor removes
  // no directory.
  char tmpl[] = "/tmp/varn-adventure-XXXXXX";
  if (mkdtemp(tmpl) != nullptr) dir_ = tmpl;
  ostrel::Application::SetPersistentDataPath(dir_);
  ostrel::PlayerPrefs::SetFile(dir_ + "/prefs.json");
  LevelLoaderScenes::SetCurrent(Scene::Game);
  TakeTrace();

  ostrel::GameObject* uiObject = ostrel::GameObject::Create("UI_Game");
  objects_.push_back(uiObject);
  ui = uiObject->AddComponent<FakeUIGame>();
  cloud.canSync = false;
  services = std::make_unique<ScopedServices>(ui, &audio, &cloud);

  ostrel::GameObject* dataObject = ostrel::GameObject::Create("GameData");
  objects_.push_back(dataObject);
  data = dataObject->AddComponent<GameData>();
  data->SetCurrentSaveIndex(0);
  record = std::make_shared<SerializedGame>();
  record->CampaignId = 1;
  // Heroes are numbered from 1: a party of two gets SerializedHero(1) and SerializedHero(2).
  for (int i = 0; i < heroes; ++i) record->HeroInfo.push_back(SerializedHero(i + 1));
  GameData::Initialize(record);
  vars = GameData::GlobalVariables();
  if (vars != nullptr) vars->ResetGameSceneVariables(heroes);

  ostrel::GameObject* gcObject = ostrel::GameObject::Create("GameController");
  objects_.push_back(gcObject);
  controller = gcObject->AddComponent<GameController>();
  ostrel::GameObject* w = ostrel::GameObject::Create("CameraWorld");
  ostrel::GameObject* b = ostrel::GameObject::Create("CameraBattleboard");
  objects_.push_back(w);
  objects_.push_back(b);
  world = w->AddComponent<FakeCamera>();
  world->label = "world";
  battleboard = b->AddComponent<FakeCamera>();
  battleboard->label = "battleboard";
  controller->CameraWorld = world;
  controller->CameraBattleboard = battleboard;
  // One short frame runs before the test gets control. The next line drops whatever it and the
  // setup traced, so the first Calls() starts with the test's own actions.
  engine.Tick(0.01f);
  TakeTrace();
}

GameSceneFixture::~GameSceneFixture() {
  // Objects go in reverse order of creation, and an entry whose object the test has already
  // destroyed is skipped. This has to come before services.reset(), so that code running during
  // destruction still finds the registered fakes.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
    if (*it) ostrel::Object::DestroyImmediate(it->get());
  // Reset by hand, because member destruction would happen only after this whole body, behind the
  // global resets below.
  services.reset();
  LevelLoaderScenes::ResetState();
  ostrel::Application::SetPersistentDataPath("");
  ostrel::PlayerPrefs::SetFile("");
  if (!dir_.empty()) fs::remove_all(dir_);
  TakeTrace();
}

// Empties the shared trace, so a second call returns only newer lines. The rfind calls with
// position 0 are prefix tests. The last threat line is remembered across calls: "threat.set 3",
// "threat.set 3", "threat.set 4" yields the first and the third, and a "threat.set 4" in the next
// call is dropped too.
std::vector<std::string> GameSceneFixture::Calls() {
  std::vector<std::string> out;
  for (std::string& line : TakeTrace()) {
    if (line.rfind("threat.darkness", 0) == 0) continue;
    if (line.rfind("threat.set ", 0) == 0) {
      if (line == lastThreat_) continue;
      lastThreat_ = line;
    }
    out.push_back(std::move(line));
  }
  return out;
}

int GameSceneFixture::Logged(std::string_view text) const {
  int n = 0;
  for (const auto& e : log.entries())
    if (e.message.find(text) != std::string::npos) ++n;
  return n;
}

void GameSceneFixture::Frames(int n, float dt) { engine.TickFrames(n, dt); }

// The condition is tested before each tick, so one that already holds returns 0 without running a
// frame. A result equal to the limit does not tell success on the last frame from giving up; test
// the condition again in that case.
int GameSceneFixture::RunUntil(const std::function<bool()>& done, int limit, float dt) {
  int n = 0;
  while (!done() && n < limit) {
    engine.Tick(dt);
    ++n;
  }
  return n;
}

EnemyModel* GameSceneFixture::MakeEnemy(const std::string& name, int health, int maxUnitsInPlay) {
  auto m = ostrel::ScriptableObject::CreateInstance<EnemyModel>();
  m->SetName(name);
  // Ids count models of all kinds made so far, from 100: the first model gets 100, but an enemy
  // made after one activation gets 101.
  m->_id = static_cast<int>(models_.size()) + 100;
  m->Health = health;
  m->MaxUnitCount = 3;
  m->MaxUnitsInPlay = maxUnitsInPlay;
  m->KeySingular = name;
  m->KeyPlural = name + "s";
  models_.push_back(m);
  return m.get();
}

EnemyActivationModel* GameSceneFixture::MakeActivation(int id, int minSize, int maxSize,
                                                       std::vector<EnemyActivationModel::DamageBySize> damage) {
  auto a = ostrel::ScriptableObject::CreateInstance<EnemyActivationModel>();
  a->_id = id;
  a->MinGroupSize = minSize;
  a->MaxGroupSize = maxSize;
  a->Damage = std::move(damage);
  // The text keys follow from the id: 5 gives "ACT5", "ACT5_ATTACK", "ACT5_ALT" and
  // "ACT5_INTERRUPT".
  const std::string k = "ACT" + std::to_string(id);
  a->KeyActivation = k;
  a->KeyAttackFlavor = k + "_ATTACK";
  a->KeyAltActivation = k + "_ALT";
  a->KeyInterruptActivation = k + "_INTERRUPT";
  models_.push_back(a);
  return a.get();
}

EnemyBonusModel* GameSceneFixture::MakeBonus(int id, int32_t traits, std::vector<CostPerNumber> costs, int health) {
  auto b = ostrel::ScriptableObject::CreateInstance<EnemyBonusModel>();
  b->_id = id;
  b->Traits = traits;
  b->Costs = std::move(costs);
  b->Health = health;
  models_.push_back(b);
  return b.get();
}

AdventureModel* GameSceneFixture::MakeAdventureModel(AdventureTypes type, int threatLimit) {
  auto m = ostrel::ScriptableObject::CreateInstance<AdventureModel>();
  m->_id = 7;
  m->Type = type;
  m->ThreatLimit = threatLimit;
  models_.push_back(m);
  return m.get();
}

// Spawns through the controller's current adventure when there is one, so the group takes the same
// path as in play. Without an adventure, or when the spawn returns null, the group is assembled by
// hand with each unit at the model's health.
EnemyGroup* GameSceneFixture::MakeGroup(EnemyModel* model, int units, const std::string& name) {
  Adventure* a = controller->CurrentAdventure();
  EnemyGroup* g = a != nullptr ? a->SpawnGroup(model, units) : nullptr;
  if (g == nullptr) {
    ostrel::GameObject* go = ostrel::GameObject::Create("SpawnedGroup_" + model->name());
    g = go->AddComponent<EnemyGroup>();
    g->Model = model;
    g->WasGenerated = true;
    g->SetUnitStartCount(units);
    for (int i = 0; i < units; ++i) g->SetUnitHealth(i, model->Health);
  }
  if (!name.empty()) g->gameObject()->SetName(name);
  objects_.push_back(g->gameObject());
  return g;
}

std::unique_ptr<ostrel::graphs::Fsm> GameSceneFixture::MakeGraph(const std::string& label,
                                                                 const std::vector<std::string>& events,
                                                                 const std::vector<std::string>& declaredOnly,
                                                                 const std::string& script) {
  auto fsm = std::make_unique<ostrel::graphs::Fsm>();
  fsm->AddState("Idle");
  fsm->SetStartState("Idle");
  for (const std::string& e : events) {
    ostrel::graphs::FsmState* s = fsm->AddState(e);
    ostrel::graphs::testing::AddRecorder(s, label + "." + e, script)->logUpdates = false;
    // With the script "hold" the finishing action is left out, so the graph itself does not report
    // the event as done and a test can look at the time in between.
    if (script != "hold") s->AddAction<Common::Actions::FinishProcessingEvent>();
    fsm->DeclareEvent(e, true);
    fsm->AddGlobalTransition(e, e);
  }
  for (const std::string& e : declaredOnly) fsm->DeclareEvent(e, true);
  return fsm;
}

ostrel::graphs::FsmComponent* GameSceneFixture::GiveLogic(EnemyGroup* group, std::unique_ptr<ostrel::graphs::Fsm> graph,
                                                          bool yieldable) {
  auto* fsm = group->gameObject()->AddComponent<ostrel::graphs::FsmComponent>();
  fsm->SetFsm(std::move(graph));
  if (yieldable) group->gameObject()->AddComponent<Common::IYieldableComponent>();
  auto* logic = group->gameObject()->AddComponent<EnemyLogic>();
  // The link is set in both directions, since the logic reaches its group through Enemy and the
  // group its logic through Logic.
  logic->Enemy = group;
  group->Logic = logic;
  return fsm;
}

Adventure* GameSceneFixture::MakeAdventure(AdventureModel* model, std::unique_ptr<ostrel::graphs::Fsm> graph,
                                           bool yieldable) {
  ostrel::GameObject* go = ostrel::GameObject::Create("Adventure");
  objects_.push_back(go);
  if (graph) {
    auto* fsm = go->AddComponent<ostrel::graphs::FsmComponent>();
    fsm->SetFsm(std::move(graph));
    if (yieldable) go->AddComponent<Common::IYieldableComponent>();
  }
  auto* adventure = go->AddComponent<Adventure>();
  adventure->Model = model;
  // From here on MakeGroup spawns through this adventure, so make the adventure first when a test
  // needs its groups to belong to it.
  controller->SetCurrentAdventure(adventure);
  return adventure;
}

}  // namespace MOSK::VARN::testing
