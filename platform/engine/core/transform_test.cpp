// Transforms: world pose across reparenting with rotation and non-uniform
// scale, path lookups and sibling order.
#include "platform/engine/core/transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"

namespace ostrel {
namespace {

// Compares each axis on its own with an absolute tolerance, so the default 1e-4 suits the small
// coordinates used here but would be tight for positions in the thousands.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
// q and -q describe the same rotation, hence the absolute value of the dot product. The dot is the
// cosine of half the angle between the two, so 1 - 1e-5 lets through a difference of about half a
// degree.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
  EXPECT_GT(std::fabs(Quaternion::Dot(a, b)), 1.0f - 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

// Each test gets its own Engine, which makes itself current when constructed. Objects from Make
// land in that engine's active scene and go away with it, so tests share no scene state.
class TransformTest : public ::testing::Test {
 protected:
  // Passing false to SetParent keeps the fresh object's local pose, so a child starts exactly on
  // its parent rather than at the world origin.
  Transform* Make(const char* name, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent != nullptr) go->transform()->SetParent(parent, false);
    return go->transform();
  }
  Engine engine;
};

// Moves one posed object under differently shaped parents and out again, checking position and
// rotation after both moves. Scale is left unchecked here: a turned child under a non-uniform
// parent would need shear, which a per-axis local scale cannot express.
TEST_F(TransformTest, SetParentKeepsTheWorldPoseUnderRotationAndNonUniformScale) {
  struct Case {
    const char* name;
    Vector3 parentPos, parentEuler, parentScale;
    Vector3 grandScale;
  };
  const Case cases[] = {
      {"plain", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}},
      {"turned", {10, -2, 3}, {0, 90, 0}, {1, 1, 1}, {1, 1, 1}},
      {"stretched", {1, 2, 3}, {0, 0, 0}, {2, 3, 0.5f}, {1, 1, 1}},
      {"turned and stretched", {-4, 5, 6}, {30, 45, 60}, {2, 0.5f, 4}, {1, 1, 1}},
      {"under a stretched grandparent", {1, 1, 1}, {0, 0, 90}, {1, 2, 1}, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform* grand = Make("grand");
    grand->SetLocalScale(c.grandScale);
    // The grandparent is tilted in every case, so even "plain" goes through a rotated chain and
    // not just identities.
    grand->SetLocalEulerAngles(Vector3(10, 0, 0));
    Transform* parent = Make("parent", grand);
    parent->SetLocalPosition(c.parentPos);
    parent->SetLocalEulerAngles(c.parentEuler);
    parent->SetLocalScale(c.parentScale);
    Transform* t = Make("t");
    // The pose is set while t is still a root, so the expected values do not depend on the
    // hierarchy code under test.
    t->SetPosition(Vector3(7, -3, 2));
    t->SetRotation(Quaternion::Euler(15, 25, 35));
    const Vector3 pos = t->position();
    const Quaternion rot = t->rotation();
    t->SetParent(parent, true);
    ExpectNear(t->position(), pos);
    ExpectSameRotation(t->rotation(), rot);
    // The matrix agrees with the point transform.
    ExpectNear(t->localToWorldMatrix().MultiplyPoint3x4(Vector3(1, 2, 3)), t->TransformPoint(Vector3(1, 2, 3)));
    // A round trip through world space has to give the point back, which proves the inverse undoes
    // rotation and scale in the reverse order.
    ExpectNear(t->InverseTransformPoint(t->TransformPoint(Vector3(-1, 0.5f, 4))), Vector3(-1, 0.5f, 4));
    // And back out again.
    t->SetParent(nullptr, true);
    ExpectNear(t->position(), pos);
    ExpectSameRotation(t->rotation(), rot);
    // With no parent, local and world space are the same, so the local position must equal the
    // saved world one.
    ExpectNear(t->localPosition(), pos);
    // Destroying the grandparent takes the parent with it. By now t is a root again, so it needs
    // its own call.
    Object::DestroyImmediate(grand->gameObject());
    Object::DestroyImmediate(t->gameObject());
  }
}

// With no rotation involved the scale can be kept exactly: the new local scale is the world scale
// divided by the parent's, axis by axis.
TEST_F(TransformTest, SetParentKeepsScaleWhereAxesLineUp) {
  Transform* parent = Make("parent");
  parent->SetLocalScale(Vector3(2, 4, 0.5f));
  Transform* t = Make("t");
  t->SetLocalScale(Vector3(3, 3, 3));
  t->SetParent(parent, true);
  ExpectNear(t->lossyScale(), Vector3(3, 3, 3));
  // 3 / 2 = 1.5, 3 / 4 = 0.75 and 3 / 0.5 = 6.
  ExpectNear(t->localScale(), Vector3(1.5f, 0.75f, 6));
  // A parent with a zero axis cannot hold the scale; the axis reads 0, not a NaN.
  Transform* flat = Make("flat");
  flat->SetLocalScale(Vector3(1, 0, 1));
  t->SetParent(flat, true);
  EXPECT_EQ(t->localScale().y, 0.0f);
  EXPECT_TRUE(std::isfinite(t->localPosition().y));
}

TEST_F(TransformTest, SetParentWithoutKeepingTheWorldPoseKeepsTheLocalOne) {
  Transform* parent = Make("parent");
  parent->SetPosition(Vector3(1, 2, 3));
  parent->SetRotation(Quaternion::Euler(0, 0, 90));
  parent->SetLocalScale(Vector3(2, 1, 1));
  Transform* t = Make("t");
  t->SetLocalPosition(Vector3(1, 0, 0));
  t->SetLocalEulerAngles(Vector3(0, 0, 10));
  t->SetLocalScale(Vector3(1, 2, 3));
  t->SetParent(parent, false);
  ExpectNear(t->localPosition(), Vector3(1, 0, 0));
  ExpectNear(t->localScale(), Vector3(1, 2, 3));
  ExpectNear(t->position(), Vector3(1, 4, 3));  // (2, 0, 0) turned 90 degrees about z, moved by the parent
  // Both turns are about z, so they add up: 90 from the parent plus 10 local.
  EXPECT_NEAR(t->eulerAngles().z, 100.0f, 1e-3f);
}

// Builds a/b/"c d" and a second a/b/e, so the two siblings named "b" differ only in their
// children. A lookup that stopped at the first "b" would miss e.
TEST_F(TransformTest, FindByNameAndPath) {
  Transform* a = Make("a");
  Transform* b = Make("b", a);
  Transform* c = Make("c d", b);
  Transform* b2 = Make("b", a);
  Transform* e = Make("e", b2);
  struct Case {
    const char* path;
    Transform* want;
  };
  const Case cases[] = {
      {"b", b},          {"b/c d", c},     {"b//c d", c},   {"b/c d/", c}, {"b/e", e},  // the second "b" has it
      {"missing", nullptr}, {"", nullptr}, {"b/../b", b}, {"..", nullptr},
  };
  // From "b", ".." leads back to a, so "b/../b" finds the first b again. Plain ".." gives null
  // because a is a root.
  for (const Case& k : cases) EXPECT_EQ(a->Find(k.path), k.want) << '"' << k.path << '"';
  EXPECT_EQ(b->Find(".."), a);
  EXPECT_EQ(b2->Find("e"), e);
  // Object paths: rooted, unrooted, and only through active objects.
  EXPECT_EQ(GameObject::Find("/a/b/c d"), c->gameObject());
  EXPECT_EQ(GameObject::Find("b/c d"), c->gameObject());
  // A leading slash pins the first part to a root object, and b is not one.
  EXPECT_EQ(GameObject::Find("/b/c d"), nullptr);
  EXPECT_EQ(GameObject::Find("c d"), c->gameObject());
  // Switching off b also makes "c d" inactive in the hierarchy, although its own flag is
  // untouched.
  b->gameObject()->SetActive(false);
  EXPECT_EQ(GameObject::Find("a/b/c d"), nullptr);
  EXPECT_EQ(GameObject::Find("c d"), nullptr);
  EXPECT_EQ(GameObject::Find("a/b/e"), e->gameObject());  // the active "b"
  // GetPath looks only at names and parents, so it still works for an inactive object, and it adds
  // no leading slash.
  EXPECT_EQ(c->gameObject()->GetPath(), "a/b/c d");
}

// The kids vector stays in creation order, so kids[i] is still "ki" after the siblings have been
// shuffled.
TEST_F(TransformTest, SiblingIndexEdgeCases) {
  Transform* p = Make("p");
  std::vector<Transform*> kids;
  for (const char* n : {"k0", "k1", "k2", "k3"}) kids.push_back(Make(n, p));
  auto order = [p] {
    std::string s;
    for (Transform* t : p->children()) s += t->gameObject()->name() + " ";
    return s;
  };
  // Out-of-range indices clamp: -5 means first and 100 means last.
  kids[2]->SetSiblingIndex(-5);
  EXPECT_EQ(order(), "k2 k0 k1 k3 ");
  kids[2]->SetSiblingIndex(100);
  EXPECT_EQ(order(), "k0 k1 k3 k2 ");
  kids[1]->SetSiblingIndex(kids[1]->GetSiblingIndex());
  EXPECT_EQ(order(), "k0 k1 k3 k2 ");
  // The first call gives k3 k0 k1 k2, then moving k0 to the end gives k3 k1 k2 k0.
  kids[3]->SetAsFirstSibling();
  kids[0]->SetAsLastSibling();
  EXPECT_EQ(order(), "k3 k1 k2 k0 ");
  EXPECT_EQ(kids[2]->GetSiblingIndex(), 2);
  // Declared after the moves above, and each of the two bad lookups below must log one error.
  LogCapture capture;
  EXPECT_EQ(p->GetChild(4), nullptr);
  EXPECT_EQ(p->GetChild(-1), nullptr);
  EXPECT_EQ(capture.Count(LogType::Error), 2u);
  // Reparenting appends at the end; DetachChildren keeps the world pose.
  p->SetPosition(Vector3(5, 0, 0));
  kids[1]->SetParent(kids[3]);
  EXPECT_EQ(order(), "k3 k2 k0 ");
  p->DetachChildren();
  EXPECT_EQ(p->childCount(), 0);
  // k0 sat at local zero under a parent at x = 5, so it has to stay at x = 5 once detached.
  ExpectNear(kids[0]->position(), Vector3(5, 0, 0));
}

TEST_F(TransformTest, RootSiblingOrderSurvivesManyRemovals) {
  // Enough roots and removals to leave holes in the root list and compact it.
  std::vector<GameObject*> roots;
  for (int i = 0; i < 200; ++i) roots.push_back(GameObject::Create("r" + std::to_string(i)));
  std::vector<GameObject*> kept;
  // Keeps indices 0, 3, ..., 198, which is 67 of the 200 roots, and destroys the other 133 in
  // between.
  for (int i = 0; i < 200; ++i) {
    if (i % 3 == 0) kept.push_back(roots[i]);
    else Object::DestroyImmediate(roots[i]);
  }
  Scene* scene = SceneManager::GetActiveScene();
  EXPECT_EQ(scene->GetRootGameObjects(), kept);
  EXPECT_EQ(scene->rootCount(), static_cast<int>(kept.size()));
  for (size_t i = 0; i < kept.size(); i += 17) EXPECT_EQ(kept[i]->transform()->GetSiblingIndex(), static_cast<int>(i));
  // Moving r198 to the front shifts the others by one, so r0 goes from index 0 to 1.
  kept.back()->transform()->SetAsFirstSibling();
  EXPECT_EQ(scene->GetRootGameObjects().front(), kept.back());
  EXPECT_EQ(kept[0]->transform()->GetSiblingIndex(), 1);
  // A root made a child and back again goes to the end of the roots.
  kept[0]->transform()->SetParent(kept[1]->transform());
  kept[0]->transform()->SetParent(nullptr);
  EXPECT_EQ(scene->GetRootGameObjects().back(), kept[0]);
}

}  // namespace
}  // namespace ostrel
