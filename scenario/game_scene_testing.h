#pragma once
// A game scene for tests: the engine, the recording fakes of the interface
// and the game scene's seams, a GameController with two fake cameras, a
// session (GameData) bound to a party of N heroes, and makers of enemy
// models, groups, graphs and adventures. Trace() keeps the ordered calls.

#include <memory>
#include <string>
#include <vector>

#include "content/models.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/graphs/fsm.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/game_services_testing.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN::testing {

class GameSceneFixture {
 public:
  explicit GameSceneFixture(int heroes = 2);
  ~GameSceneFixture();
  GameSceneFixture(const GameSceneFixture&) = delete;
  GameSceneFixture& operator=(const GameSceneFixture&) = delete;

  // The trace taken so far, without the per-frame meter calls that change
  // nothing (darkness, and a threat the meter shows already).
  std::vector<std::string> Calls();
  // Log entries whose message contains the text.
  int Logged(std::string_view text) const;
  // Frames of dt seconds.
  void Frames(int n, float dt = 0.25f);
  // Frames until the routine's coroutine ends (at most `limit`); the number run.
  int RunUntil(const std::function<bool()>& done, int limit = 2000, float dt = 0.25f);

  EnemyModel* MakeEnemy(const std::string& name, int health = 2, int maxUnitsInPlay = 3);
  EnemyActivationModel* MakeActivation(int id, int minSize, int maxSize, std::vector<EnemyActivationModel::DamageBySize> damage);
  EnemyBonusModel* MakeBonus(int id, int32_t traits, std::vector<CostPerNumber> costs, int health = 0);
  AdventureModel* MakeAdventureModel(AdventureTypes type = AdventureTypes::Normal, int threatLimit = 20);
  // A generated group of `units` units of the model's health.
  EnemyGroup* MakeGroup(EnemyModel* model, int units, const std::string& name = {});
  // A graph over states "Idle" and one state per event, each bound by a
  // global transition; the event's state runs `script` (RecordingAction) and
  // then FinishProcessingEvent. `declaredOnly` events are declared, unbound.
  static std::unique_ptr<ostrel::graphs::Fsm> MakeGraph(const std::string& label, const std::vector<std::string>& events,
                                                        const std::vector<std::string>& declaredOnly = {},
                                                        const std::string& script = {});
  // Gives the group a behaviour graph object (EnemyLogic, graph, optional IYieldableComponent).
  ostrel::graphs::FsmComponent* GiveLogic(EnemyGroup* group, std::unique_ptr<ostrel::graphs::Fsm> graph, bool yieldable = true);
  // An adventure object with an optional graph; made current on the controller.
  Adventure* MakeAdventure(AdventureModel* model, std::unique_ptr<ostrel::graphs::Fsm> graph, bool yieldable = true);

  ostrel::Engine engine;
  ostrel::LogCapture log;
  FakeUIGame* ui = nullptr;
  FakeAudio audio;
  FakeCloudSave cloud;
  ScopedInputDelay delay;
  std::unique_ptr<ScopedServices> services;
  ScopedGameSceneServices scene;
  GameController* controller = nullptr;
  FakeCamera* world = nullptr;
  FakeCamera* battleboard = nullptr;
  GameData* data = nullptr;
  std::shared_ptr<SerializedGame> record;
  GameFsmVariables* vars = nullptr;

 private:
  std::string dir_;
  std::string lastThreat_;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> models_;
  std::vector<ostrel::Ref<ostrel::GameObject>> objects_;
};

}  // namespace MOSK::VARN::testing
