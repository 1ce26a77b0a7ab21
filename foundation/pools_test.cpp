/*
 * Runs two kinds of pool and the object factory inside a live engine. PrefabPool queues inactive
 * copies: Spawn takes from the front, Return adds to the back, and growth or refusal follows when
 * the queue is empty. The ring pool keeps no such record and simply steps an index, so a copy can
 * be handed out again while still in use. PrefabPool is ready as soon as it wakes, whereas a ring
 * pool is filled by Start, so those tests set its fields and tick once before spawning.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/object_factory.h"
#include "foundation/pool.h"
#include "foundation/prefab_pool.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {

// Component type for the ring pool and the factory; its qualified name also ends up in the names
// of the objects they create.
class Token : public ostrel::Behaviour {
 public:
  int started = 0;
};

// Records the calls that Pool makes to its overridable hooks, so tests can check their order and
// arguments.
class TokenPool : public Common::Pool<Token> {
 public:
  // One entry per handout, so a copy that comes round again is listed again.
  std::vector<Token*> startedCopies;
  // Stays null unless Start gets past its template and size checks, since InitializePool is called
  // last.
  ostrel::GameObject* initializedWith = nullptr;
  void StartNewObject(Token* copy) override { startedCopies.push_back(copy); }
  void InitializePool(ostrel::GameObject* parent) override { initializedWith = parent; }
};

namespace {

using Common::PrefabPool;
using ostrel::GameObject;
using ostrel::LogCapture;
using ostrel::LogType;
using ostrel::Quaternion;
using ostrel::Vector3;

// The position and scale differ from the defaults, so a copy holding the template pose can be told
// from one that was merely reset to zero and one.
std::shared_ptr<ostrel::ObjectTemplate> TokenTemplate() {
  return ostrel::ObjectTemplate::FromJsonText(
      "Token", R"({"name": "Token", "position": {"x": 0, "y": 1, "z": 0}, "scale": {"x": 2, "y": 2, "z": 2}})");
}

class PoolsTest : public ::testing::Test {
 protected:
  // The scope object is destroyed on return, so the caller receives a pool that has already woken
  // with these fields and needs no tick.
  PrefabPool* MakePool(int size, bool grow) {
    ostrel::DeferredAwakeScope hold;  // fields are set before the pool wakes, as in a scene
    GameObject* go = GameObject::Create("pool");
    // Away from the origin, so a template position applied in world space would show up as a wrong
    // local position in the copies.
    go->transform()->SetPosition(Vector3(100, 0, 0));
    auto* pool = go->AddComponent<PrefabPool>();
    pool->Prefab = TokenTemplate();
    pool->Size = size;
    pool->GrowIfEmpty = grow;
    return pool;
  }
  // The test framework builds a new fixture for each test, so no scene objects carry over through
  // this member.
  ostrel::Engine engine;
};

TEST_F(PoolsTest, CopiesAreInactiveChildrenWithTheTemplatePose) {
  PrefabPool* pool = MakePool(3, false);
  ASSERT_TRUE(pool->IsInitialized());
  ASSERT_EQ(pool->AvailableCount(), 3);
  for (GameObject* copy : pool->AvailableItems()) {
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->transform()->parent(), pool->transform());
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(copy->transform()->localScale(), Vector3(2, 2, 2));
  }
}

TEST_F(PoolsTest, GrowthTable) {
  PrefabPool* pool = MakePool(2, true);
  struct Step {
    int spawn;
    int size;
    int count;
    int available;
  };
  // Size equals count plus available in every row. Spawns 3 and 5 find the queue empty and double
  // the size first: 2 becomes 4, one is taken and 1 is left; 4 becomes 8, leaving 3.
  const Step steps[] = {{1, 2, 1, 1}, {2, 2, 2, 0}, {3, 4, 3, 1}, {4, 4, 4, 0}, {5, 8, 5, 3}};
  for (const Step& s : steps) {
    GameObject* copy = pool->Spawn(Vector3(1, 2, 3), Quaternion::identity);
    ASSERT_NE(copy, nullptr) << "spawn " << s.spawn;
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(pool->Size, s.size) << "spawn " << s.spawn;
    EXPECT_EQ(pool->Count(), s.count) << "spawn " << s.spawn;
    EXPECT_EQ(pool->AvailableCount(), s.available) << "spawn " << s.spawn;
  }
}

TEST_F(PoolsTest, NoGrowthTable) {
  PrefabPool* pool = MakePool(2, false);
  GameObject* a = pool->Spawn();
  GameObject* b = pool->Spawn();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  {
    LogCapture log;
    EXPECT_EQ(pool->Spawn(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Warning, "Unable to spawn obj. Insufficient available"));
  }
  EXPECT_EQ(pool->Size, 2);
  pool->Return(a);
  // The returned copy is the only one available, so it must be the one handed out.
  EXPECT_EQ(pool->Spawn(), a);
  // The refused spawn is not counted, and the return and respawn cancel out.
  EXPECT_EQ(pool->Count(), 2);
}

TEST_F(PoolsTest, ReuseOrderIsFirstInFirstOut) {
  PrefabPool* pool = MakePool(3, false);
  // Taken before any spawn, because spawning removes entries from the queue.
  const std::vector<GameObject*> initial = pool->AvailableItems();
  GameObject* a = pool->Spawn();
  GameObject* b = pool->Spawn();
  GameObject* c = pool->Spawn();
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ((std::vector<GameObject*>{a, b, c}), initial) << "handed out from the front";
  // Returned in an order unlike the spawn order, so the queue must follow the returns: last in,
  // first out would give c next, and the original order would give a.
  pool->Return(b);
  pool->Return(a);
  pool->Return(c);
  EXPECT_EQ(pool->AvailableItems(), (std::vector<GameObject*>{b, a, c})) << "returned to the back";
  EXPECT_EQ(pool->Spawn(), b) << "the copy available longest goes first";
}

TEST_F(PoolsTest, ReturnAllRestoresEveryCopy) {
  PrefabPool* pool = MakePool(3, false);
  for (int i = 0; i < 3; ++i) {
    GameObject* copy = pool->Spawn(Vector3(9, 9, 9), Quaternion::Euler(0, 90, 0));
    // Moved, turned and detached, so ReturnAll has to find copies that are no longer children of
    // the pool and restore parent and pose.
    copy->transform()->SetParent(nullptr);
  }
  pool->ReturnAll();
  EXPECT_EQ(pool->Count(), 0);
  ASSERT_EQ(pool->AvailableCount(), 3);
  for (GameObject* copy : pool->AvailableItems()) {
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->transform()->parent(), pool->transform());
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(copy->transform()->localRotation(), Quaternion::identity);
  }
}

TEST_F(PoolsTest, SecondReturnAndForeignObjectsAreRefused) {
  PrefabPool* pool = MakePool(2, false);
  GameObject* a = pool->Spawn();
  pool->Return(a);
  LogCapture log;
  pool->Return(a);
  EXPECT_TRUE(log.Contains(LogType::Warning, "returned twice"));
  GameObject* stranger = GameObject::Create("stranger");
  pool->Return(stranger);
  EXPECT_TRUE(log.Contains(LogType::Warning, "does not come from this pool"));
  // A refused object is left where it was instead of being moved under the pool.
  EXPECT_EQ(stranger->transform()->parent(), nullptr);
  EXPECT_EQ(pool->AvailableCount(), 2) << "each copy is listed once";
  pool->Return(nullptr);
  // Both copies still go to two different owners.
  GameObject* x = pool->Spawn();
  GameObject* y = pool->Spawn();
  EXPECT_NE(x, y);
}

TEST_F(PoolsTest, PoolWithoutTemplateStaysUninitialised) {
  auto* pool = GameObject::Create("empty")->AddComponent<PrefabPool>();
  EXPECT_FALSE(pool->IsInitialized());
  LogCapture log;
  EXPECT_EQ(pool->Spawn(), nullptr);
}

TEST_F(PoolsTest, RingPoolHandsOutInTurn) {
  // Start looks for a Token on each clone, so this template adds one in code; the JSON in
  // TokenTemplate lists no components.
  auto tmpl = ostrel::ObjectTemplate::FromBuilder("Token", [](GameObject& root) { root.AddComponent<Token>(); });
  GameObject* go = GameObject::Create("ring");
  auto* pool = go->AddComponent<TokenPool>();
  // Setting fields after AddComponent is early enough here, because the ring reads them in Start,
  // on the next tick.
  pool->_prefab = tmpl;
  pool->_poolSize = 3;
  engine.Tick(0.01f);  // Start fills the ring
  ASSERT_EQ(pool->size(), 3);
  ASSERT_NE(pool->poolParent(), nullptr);
  EXPECT_EQ(pool->poolParent()->name(), "Pool Parent: MOSK.VARN.Token");
  EXPECT_EQ(pool->poolParent()->transform()->parent(), go->transform());
  EXPECT_EQ(pool->initializedWith, pool->poolParent());
  // Clones are placed under the pool parent by ResetObject while Start fills the ring.
  EXPECT_EQ(pool->At(0)->transform()->parent(), pool->poolParent()->transform());

  std::vector<Token*> order;
  for (int i = 0; i < 4; ++i) order.push_back(pool->SpawnObject(Vector3(i, 0, 0), Quaternion::identity));
  // The index starts at 0 and advances before each use, so four spawns from three copies give 1,
  // 2, 0, 1.
  EXPECT_EQ(order, (std::vector<Token*>{pool->At(1), pool->At(2), pool->At(0), pool->At(1)}));
  EXPECT_EQ(pool->startedCopies, order);
  // The fourth handout is the same copy as the first, so it now holds the latest position, not the
  // x of 0 it was first given.
  EXPECT_EQ(order[3]->transform()->position(), Vector3(3, 0, 0));

  auto* single = GameObject::Create("single")->AddComponent<TokenPool>();
  single->_prefab = tmpl;
  single->_poolSize = 1;
  engine.Tick(0.01f);
  // With one copy the index is (0 + 1) % 1 = 0, so every spawn gives that copy.
  EXPECT_EQ(single->SpawnObject(Vector3(), Quaternion::identity), single->At(0));
  EXPECT_EQ(single->SpawnObject(Vector3(), Quaternion::identity), single->At(0));
}

TEST_F(PoolsTest, RingPoolWarnsAndGivesNothingWhenBadlySet) {
  LogCapture log;
  auto* noPrefab = GameObject::Create("a")->AddComponent<TokenPool>();
  auto* badSize = GameObject::Create("b")->AddComponent<TokenPool>();
  // The template is set so that Start passes its first check and reaches the size check.
  badSize->_prefab = TokenTemplate();
  badSize->_poolSize = 0;
  engine.Tick(0.01f);
  EXPECT_TRUE(log.Contains(LogType::Warning, "No prefab for pool"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "Invalid Pool Size given"));
  // Start returned before sizing the ring, and the empty check in SpawnObjectFromPool returns null
  // before the modulo could divide by zero.
  EXPECT_EQ(noPrefab->SpawnObject(Vector3(), Quaternion::identity), nullptr);
  EXPECT_EQ(badSize->SpawnObject(Vector3(), Quaternion::identity), nullptr);
}

TEST_F(PoolsTest, ObjectFactoryMakesANamedChild) {
  GameObject* parent = GameObject::Create("parent");
  // The offset separates local from world placement: a world position of 1 under this parent would
  // read as a local x of -9.
  parent->transform()->SetPosition(Vector3(10, 0, 0));
  Token* t = MOSK::Tools::ObjectFactory::CreateObject<Token>(parent->transform(), Vector3(1, 0, 0),
                                                              Quaternion::identity, Vector3(3, 3, 3));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->gameObject()->name(), "MOSK.VARN.Token");
  EXPECT_EQ(t->transform()->parent(), parent->transform());
  EXPECT_EQ(t->transform()->localPosition(), Vector3(1, 0, 0));
  EXPECT_EQ(t->transform()->localScale(), Vector3(3, 3, 3));
}

}  // namespace
}  // namespace MOSK::VARN
