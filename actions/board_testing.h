#pragma once
// Test content for the board, exploration and party actions: a database with
// one owned core-set product holding the models a test makes, and a runner
// that puts one configured action into a small graph.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/models.h"
#include "platform/engine/core/object.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"

namespace MOSK::VARN::Actions::testing {

// Models made here are published to the collection (all and owned views) by
// Publish(); the collection is cleared again when the content goes.
class TestContent {
 public:
  TestContent();
  ~TestContent();
  TestContent(const TestContent&) = delete;
  TestContent& operator=(const TestContent&) = delete;

  ItemModel* Item(int id, ItemType type = ItemType::Weapon, std::vector<ItemModel*> upgrades = {}, int cost = 0);
  TitleModel* Title(int id, const std::string& nameKey = {});
  SkillModel* Skill(int id);
  HeroModel* Hero(int id);
  EncounterModel* Encounter(int id, EncounterTypes type, const std::string& exploreOverrideKey = {});
  void Publish();

 private:
  std::shared_ptr<VARN_Database> db_;
  std::shared_ptr<ProductModel> product_;
  std::vector<std::shared_ptr<ostrel::ScriptableObject>> keep_;
};

// A graph "Caller" whose start state "Run" holds the action: FINISHED leads
// to "Done", YES and NO to states of those names, LEAVE to "Left"; AGAIN
// goes back to "Run" from every other state. Variables: ints "I0", "I1",
// "I2" and bool "B0". The object is kept in `keep`. With `hold` a second
// action that never finishes keeps "Run" active until an event leaves it.
template <class T>
ostrel::graphs::Fsm* RunAction(std::vector<ostrel::Ref<ostrel::GameObject>>& keep, std::function<void(T&)> configure,
                               const std::string& objectName = "Caller", bool hold = false);

// The graph's one action of state "Run".
template <class T>
T* ActionOf(ostrel::graphs::Fsm* fsm) {
  return static_cast<T*>(fsm->FindState("Run")->actions()[0].get());
}

std::unique_ptr<ostrel::graphs::Fsm> CallerGraph(std::function<void(ostrel::graphs::FsmState*)> addAction,
                                                 bool hold = false);
ostrel::graphs::Fsm* StartCaller(std::vector<ostrel::Ref<ostrel::GameObject>>& keep,
                                 std::unique_ptr<ostrel::graphs::Fsm> fsm, const std::string& objectName);

template <class T>
ostrel::graphs::Fsm* RunAction(std::vector<ostrel::Ref<ostrel::GameObject>>& keep, std::function<void(T&)> configure,
                               const std::string& objectName, bool hold) {
  return StartCaller(keep,
                     CallerGraph(
                         [&](ostrel::graphs::FsmState* run) {
                           T* action = run->AddAction<T>();
                           action->Reset();
                           configure(*action);
                         },
                         hold),
                     objectName);
}

}  // namespace MOSK::VARN::Actions::testing
