/*
 * Checks the life cycle of SingletonBehaviour: registration, removal of a second copy, lookup
 * before and after creation, and clearing on destruction. Probe types write their Initialize and
 * Shutdown calls to a global journal, and the tests compare what Take returns after each step.
 * Object destruction is deferred, so the tests tick the engine before they expect its effects.
 */
#include "foundation/singleton_behaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"

namespace MOSK::VARN {

// Each test type keeps a journal of its hooks: "<object>.Initialize" etc.
std::vector<std::string> g_journal;

// Self is passed on to SingletonBehaviour, so every concrete probe type gets its own static
// registration.
template <typename Self>
class Probe : public Common::SingletonBehaviour<Self> {
 public:
  void Initialize() override { g_journal.push_back(this->gameObject()->name() + ".Initialize"); }
  void Shutdown() override {
    // The suffix tells a removed second copy, which never ran Initialize, from the copy that
    // registered.
    g_journal.push_back(this->gameObject()->name() + ".Shutdown" +
                        (this->IsRegisteredCopy() ? "" : "(unregistered)"));
  }
};

// The tests use separate types because a registration is static and could otherwise carry over
// from one test to another.
class TwoCopies : public Probe<TwoCopies> {};
class EarlyLookup : public Probe<EarlyLookup> {};
class AfterDestroy : public Probe<AfterDestroy> {};
class NeverCreated : public Probe<NeverCreated> {};
class SceneUnload : public Probe<SceneUnload> {};

namespace {

using ostrel::Engine;
using ostrel::GameObject;
using ostrel::LogCapture;
using ostrel::LogType;
using V = std::vector<std::string>;

class SingletonBehaviourTest : public ::testing::Test {
 protected:
  // Objects still alive when a test's engine goes away can journal their Shutdown after the test
  // body, so the journal is emptied before the next test.
  void SetUp() override { g_journal.clear(); }
  // Reading also empties the journal, so each expectation covers only the hooks run since the
  // previous call.
  V Take() {
    V out = g_journal;
    g_journal.clear();
    return out;
  }
  Engine engine;
};

TEST_F(SingletonBehaviourTest, SecondCopyRemovesOnlyItsComponentAtEndOfFrame) {
  GameObject* first = GameObject::Create("first");
  auto* a = first->AddComponent<TwoCopies>();
  GameObject* second = GameObject::Create("second");
  auto* keeper = second->AddComponent<ostrel::Behaviour>();
  auto* b = second->AddComponent<TwoCopies>();
  // A Ref can be asked whether the component still lives; the raw pointer b would dangle after the
  // tick.
  ostrel::Ref<TwoCopies> bRef(b);

  EXPECT_EQ(Take(), V{"first.Initialize"});
  EXPECT_EQ(TwoCopies::Instance(), a);
  EXPECT_TRUE(bRef) << "removal waits for the end of the frame";

  engine.Tick(0.01f);
  EXPECT_FALSE(bRef);
  EXPECT_TRUE(second->IsAlive()) << "only the component goes, not its object";
  EXPECT_EQ(second->GetComponent<ostrel::Behaviour>(), keeper);
  // Shutdown runs for the removed copy too, but OnDestroy clears the registration only if it
  // points to that copy, so first stays registered.
  EXPECT_EQ(Take(), V{"second.Shutdown(unregistered)"});
  EXPECT_EQ(TwoCopies::Instance(), a);

  ostrel::Object::Destroy(first);
  engine.Tick(0.01f);
  EXPECT_EQ(Take(), V{"first.Shutdown"});
  EXPECT_FALSE(TwoCopies::IsInitialized());
}

TEST_F(SingletonBehaviourTest, LookupBeforeCreationCallbackRegistersAndInitializesOnce) {
  EarlyLookup* made = nullptr;
  {
    ostrel::DeferredAwakeScope hold;  // Awake held back, as while a template is built
    made = GameObject::Create("early")->AddComponent<EarlyLookup>();
    EXPECT_FALSE(EarlyLookup::IsInitialized());
    // The search stores the copy in the registration before its Awake has run.
    EXPECT_EQ(EarlyLookup::Instance(), made);
    EXPECT_TRUE(EarlyLookup::IsInitialized());
    EXPECT_TRUE(Take().empty()) << "the lookup itself does not initialise";
  }
  // Leaving the scope releases the held Awake. It finds itself already registered, so it does not
  // take itself for a second copy and goes on to Initialize.
  EXPECT_EQ(Take(), V{"early.Initialize"});
  EXPECT_EQ(EarlyLookup::Instance(), made);
  engine.Tick(0.01f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(SingletonBehaviourTest, LookupAfterDestructionSearchesAfresh) {
  auto* old = GameObject::Create("old")->AddComponent<AfterDestroy>();
  EXPECT_EQ(AfterDestroy::Instance(), old);
  ostrel::Object::Destroy(old->gameObject());
  engine.Tick(0.01f);
  // Discards the journal entries of old, which are not the subject here.
  Take();

  {
    LogCapture log;
    EXPECT_EQ(AfterDestroy::Instance(), nullptr);
    // A failed search leaves the registration empty, so the second read searches and logs again,
    // giving two errors.
    EXPECT_EQ(AfterDestroy::Instance(), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 2u) << "every read that finds nothing logs";
    EXPECT_TRUE(log.Contains(LogType::Error,
                             "Unable to find SingletonBehaviour of type MOSK.VARN.AfterDestroy"));
  }

  // A copy that exists but was never registered is found by the search.
  AfterDestroy* fresh = nullptr;
  {
    ostrel::DeferredAwakeScope hold;
    fresh = GameObject::Create("fresh")->AddComponent<AfterDestroy>();
    // Awake is still held back, so only the search can have found this copy.
    EXPECT_EQ(AfterDestroy::Instance(), fresh);
  }
  EXPECT_EQ(Take(), V{"fresh.Initialize"});

  // And a copy created later registers normally.
  ostrel::Object::Destroy(fresh->gameObject());
  engine.Tick(0.01f);
  auto* later = GameObject::Create("later")->AddComponent<AfterDestroy>();
  EXPECT_EQ(AfterDestroy::Instance(), later);
  // The tick destroyed fresh and cleared its registration, so later registers instead of removing
  // itself as a second copy.
  EXPECT_EQ(Take(), (V{"fresh.Shutdown", "later.Initialize"}));
}

TEST_F(SingletonBehaviourTest, IsInitializedIsSilentAndNeverSearches) {
  LogCapture log;
  EXPECT_FALSE(NeverCreated::IsInitialized());
  EXPECT_EQ(log.size(), 0u);

  // An inactive copy is not found by the search either (it has not woken).
  GameObject* sleeping = GameObject::Create("sleeping");
  sleeping->SetActive(false);
  sleeping->AddComponent<NeverCreated>();
  EXPECT_FALSE(NeverCreated::IsInitialized());
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(NeverCreated::Instance(), nullptr);
  // The count is one in total: neither IsInitialized call added an error, only the Instance read
  // did.
  EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(SingletonBehaviourTest, SceneTeardownClearsTheRegistration) {
  {
    // A nested engine whose destruction at the end of the block tears down its scene, so no
    // explicit Destroy or tick is needed.
    Engine other;
    GameObject::Create("scene")->AddComponent<SceneUnload>();
    EXPECT_TRUE(SceneUnload::IsInitialized());
  }
  EXPECT_EQ(Take(), (V{"scene.Initialize", "scene.Shutdown"}));
  EXPECT_FALSE(SceneUnload::IsInitialized());
}

}  // namespace
}  // namespace MOSK::VARN
