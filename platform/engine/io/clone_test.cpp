// Instantiate of live objects: the copied tree, its fields and references,
// its pose and when its callbacks run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"

namespace ostrel::clonetest {

// Null except between SetUp and TearDown, which is why Awake tests it before writing.
std::vector<std::string>* g_calls = nullptr;

class Health : public Behaviour {
 public:
  int Value = 100;
  float Regen = 0.5f;
  std::vector<int> Levels;
  std::string Label;
  // What Awake saw: the copied fields and the copied neighbours.
  int valueInAwake = -1;
  // Becomes true only if the target is set and already has its Health when Awake runs, so an Awake
  // that came too early in the copy would leave it false.
  bool targetReadyInAwake = false;
  Ref<GameObject> Target;
  void Awake() override {
    valueInAwake = Value;
    targetReadyInAwake = Target && Target->GetComponent<Health>() != nullptr;
    if (g_calls) g_calls->push_back(gameObject()->name() + ".Awake");
  }
};
// valueInAwake and targetReadyInAwake are left out of the list, so their values in a copy come
// from the copy's own Awake and not from the original.
OSTREL_FIELDS(Health, Value, Regen, Levels, Label, Target)

class Links : public Behaviour {
 public:
  Ref<Health> Inner;        // points into the copied tree
  Ref<GameObject> Outside;  // points elsewhere
  Ref<Transform> Self;
  std::vector<Ref<Health>> All;
  Ref<Component> Skipped;   // a component that is not copied
};
OSTREL_FIELDS(Links, Inner, Outside, Self, All, Skipped)

// Not registered: copies leave it out.
class Cosmetic : public Behaviour {};
// A second unregistered type, added late in a test to show that a type which has not yet warned
// still does so.
class Cosmetic2 : public Behaviour {};

}  // namespace ostrel::clonetest

namespace ostrel {
namespace {

using namespace clonetest;
using V = std::vector<std::string>;

class CloneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ComponentRegistry::Register<Health>();
    ComponentRegistry::Register<Links>();
  }
  void SetUp() override { g_calls = &calls; }
  // Runs before the members are destroyed. Since calls goes before engine, the pointer must be
  // null by then or a late Awake could write to a dead vector.
  void TearDown() override { g_calls = nullptr; }
  Engine engine;
  V calls;
};

TEST_F(CloneTest, CopiesTheTreeFieldsAndReferences) {
  GameObject* outside = GameObject::Create("outside");
  GameObject* root = GameObject::Create("Enemy");
  root->SetTag("Foe");
  root->SetLayer(8);
  GameObject* body = GameObject::Create("Body");
  GameObject* hidden = GameObject::Create("Hidden");
  body->transform()->SetParent(root->transform());
  hidden->transform()->SetParent(root->transform());
  hidden->SetActive(false);
  body->transform()->SetLocalPosition(Vector3(1, 2, 3));
  body->transform()->SetLocalScale(Vector3(2, 2, 2));
  auto* health = body->AddComponent<Health>();
  health->Value = 7;
  health->Levels = {1, 2, 3};
  health->Label = "body";
  // Body refers up to the root and the root refers down to Body, so no single order of copying
  // could bind both references without a later pass or a lookup.
  health->Target = root;
  auto* hiddenHealth = hidden->AddComponent<Health>();
  hiddenHealth->SetEnabled(false);
  root->AddComponent<Health>()->Target = body;
  auto* links = root->AddComponent<Links>();
  auto* cosmetic = root->AddComponent<Cosmetic>();
  links->Inner = health;
  links->Outside = outside;
  links->Self = root->transform();
  links->All = {health, hiddenHealth};
  links->Skipped = cosmetic;
  // Drops entries logged by the originals, so the comparison below sees only the Awake calls of
  // the copy.
  calls.clear();

  LogCapture capture;
  GameObject* copy = Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Enemy(Clone)");
  EXPECT_EQ(copy->tag(), "Foe");
  EXPECT_EQ(copy->layer(), 8);
  // Asserted rather than expected, because the GetChild calls below rely on both children being
  // there.
  ASSERT_EQ(copy->transform()->childCount(), 2);
  GameObject* copyBody = copy->transform()->GetChild(0)->gameObject();
  GameObject* copyHidden = copy->transform()->GetChild(1)->gameObject();
  EXPECT_EQ(copyBody->name(), "Body");
  EXPECT_FALSE(copyHidden->activeSelf());
  EXPECT_TRUE(copyBody->transform()->localPosition() == Vector3(1, 2, 3));
  EXPECT_TRUE(copyBody->transform()->localScale() == Vector3(2, 2, 2));

  auto* h = copyBody->GetComponent<Health>();
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h, health);
  EXPECT_EQ(h->Value, 7);
  EXPECT_EQ(h->Levels, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(h->Label, "body");
  EXPECT_EQ(h->Target.get(), copy);  // re-bound to the copy
  EXPECT_FALSE(copyHidden->GetComponent<Health>()->enabled());

  auto* l = copy->GetComponent<Links>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Inner.get(), h);
  EXPECT_EQ(l->Outside.get(), outside);  // kept
  EXPECT_EQ(l->Self.get(), copy->transform());
  ASSERT_EQ(l->All.size(), 2u);
  EXPECT_EQ(l->All[0].get(), h);
  // References inside a vector are re-bound one by one, even to a disabled component on an
  // inactive child.
  EXPECT_EQ(l->All[1].get(), copyHidden->GetComponent<Health>());
  EXPECT_FALSE(l->Skipped);
  EXPECT_EQ(copy->GetComponent<Cosmetic>(), nullptr);
  EXPECT_EQ(capture.Count(LogType::Warning), 1u);
  EXPECT_TRUE(capture.Contains(LogType::Warning, "Cosmetic"));

  // Awake ran once the whole copy was built: fields and references were in place.
  EXPECT_EQ(calls, (V{"Enemy(Clone).Awake", "Body.Awake"}));  // the inactive child waits
  EXPECT_EQ(h->valueInAwake, 7);
  EXPECT_TRUE(h->targetReadyInAwake);
  // The root wakes before Body, yet its Target, the copied Body, already has a Health. This fails
  // if each object is woken as soon as it is built.
  EXPECT_TRUE(copy->GetComponent<Health>()->targetReadyInAwake);

  // One warning per type for the run.
  root->AddComponent<Cosmetic2>();
  // The root still carries Cosmetic, which has already warned, so only Cosmetic2 adds a warning,
  // and only in the first of these two calls: 1 + 1 = 2.
  Instantiate(root);
  Instantiate(root);
  EXPECT_EQ(capture.Count(LogType::Warning), 2u);
  // The original is untouched.
  EXPECT_EQ(health->Target.get(), root);
  EXPECT_EQ(links->Inner.get(), health);
}

TEST_F(CloneTest, PoseOfTheCopy) {
  GameObject* holder = GameObject::Create("holder");
  // The holder is moved and turned so that the piece's world pose differs from its local one;
  // otherwise the checks below could not tell which of the two was copied.
  holder->transform()->SetPosition(Vector3(10, 0, 0));
  holder->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  GameObject* original = GameObject::Create("piece");
  original->transform()->SetParent(holder->transform(), false);
  original->transform()->SetLocalPosition(Vector3(1, 0, 0));
  original->transform()->SetLocalScale(Vector3(3, 3, 3));

  // Without a parent: a root at the original's world pose.
  GameObject* loose = Instantiate(original);
  EXPECT_EQ(loose->transform()->parent(), nullptr);
  EXPECT_TRUE(loose->transform()->position() == original->transform()->position());
  EXPECT_TRUE(loose->transform()->rotation() == original->transform()->rotation());
  EXPECT_TRUE(loose->transform()->localScale() == Vector3(3, 3, 3));

  // With a parent: the original's local pose under it.
  GameObject* other = GameObject::Create("other");
  other->transform()->SetPosition(Vector3(0, 5, 0));
  GameObject* under = Instantiate(original, other->transform());
  EXPECT_EQ(under->transform()->parent(), other->transform());
  EXPECT_TRUE(under->transform()->localPosition() == Vector3(1, 0, 0));
  // The new parent is not rotated, so the world position is its own plus the local one: (0, 5, 0)
  // + (1, 0, 0).
  EXPECT_TRUE(under->transform()->position() == Vector3(1, 5, 0));

  // At a given world pose.
  GameObject* placed = Instantiate(original, Vector3(0, 0, 7), Quaternion::Euler(0, 0, 45), other->transform());
  // The parent sits at (0, 5, 0), so a position wrongly taken as local would end up at (0, 5, 7).
  EXPECT_TRUE(placed->transform()->position() == Vector3(0, 0, 7));
  EXPECT_TRUE(placed->transform()->rotation() == Quaternion::Euler(0, 0, 45));

  // Under the original itself: a copy of the original as it was.
  GameObject* inside = Instantiate(original, original->transform());
  // The original gains just the new child, and that child has none: a copy made after attaching it
  // would have contained itself.
  EXPECT_EQ(original->transform()->childCount(), 1);
  EXPECT_EQ(inside->transform()->childCount(), 0);
}

TEST_F(CloneTest, InactiveCopiesComponentsAndBadOriginals) {
  GameObject* original = GameObject::Create("sleeper");
  auto* health = original->AddComponent<Health>();
  health->Value = 3;
  original->SetActive(false);
  calls.clear();
  GameObject* copy = Instantiate(original);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(calls.empty());  // no Awake before the copy is activated
  // Activation is what triggers the delayed Awake, and the log then holds exactly one entry.
  copy->SetActive(true);
  EXPECT_EQ(calls, (V{"sleeper(Clone).Awake"}));

  // A component copies its whole object and gives its counterpart.
  original->SetActive(true);
  // Passing a component returns the Health on the new object, not the object itself, so the result
  // is used to reach the copied GameObject.
  Health* counterpart = Instantiate(health);
  ASSERT_NE(counterpart, nullptr);
  EXPECT_NE(counterpart, health);
  EXPECT_EQ(counterpart->Value, 3);
  EXPECT_EQ(counterpart->gameObject()->name(), "sleeper(Clone)");

  LogCapture capture;
  Ref<GameObject> gone(GameObject::Create("gone"));
  // The Ref outlives its object here, so the first call below covers a destroyed original and the
  // second a plain null component.
  Object::DestroyImmediate(gone.get());
  EXPECT_EQ(Instantiate(gone.get()), nullptr);
  EXPECT_EQ(Instantiate(static_cast<Health*>(nullptr)), nullptr);
  // Each of the two failed calls logs one error as well as returning null.
  EXPECT_EQ(capture.Count(LogType::Error), 2u);
}

}  // namespace
}  // namespace ostrel
