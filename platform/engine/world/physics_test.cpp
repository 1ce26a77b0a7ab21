/*
 * Builds small scenes of colliders, mostly strung along the z axis, then casts rays through them
 * and compares hits with distances, normals and orders worked out by hand. The fixture supplies an
 * engine, a helper that puts one collider on a new object, and a ray from the origin along +z.
 * Scenes are changed between casts by moving, disabling, destroying or reshaping colliders, so
 * later expectations in a test depend on the steps before them. Layer names and query settings are
 * changed through static calls, which is why the fixture resets state after each test.
 */
#include "platform/engine/world/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

// gtest constructs a new fixture for each test, so the engine and its objects are not shared
// between tests. TearDown runs before the members are destroyed, which means the resets happen
// while the engine is still alive.
class PhysicsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Physics::ResetForTests();
    // Names given to layers are static and would outlive the fixture. LayerNamesAndMasks expects
    // "Board" to be unknown when it starts, which fails if a name is left over from an earlier
    // run.
    LayerMask::ResetForTests();
  }

  // Returns the collider; its object is reached through gameObject(). Shape values keep their
  // defaults, so a BoxCollider made at z 5 is a unit cube whose near face is at 4.5.
  template <typename T>
  T* Make(const std::string& name, Vector3 position, int layer = 0, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    // Parenting comes before positioning because the position is a world one: under a parent with
    // z scale 2 the object still ends up at world z 10 when 10 is asked for.
    if (parent) go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetPosition(position);
    go->SetLayer(layer);
    return go->AddComponent<T>();
  }

  // Keeps the order of the hits, so comparing the result checks both which colliders were hit and
  // how they were sorted. A hit whose collider has been destroyed gives "<gone>" instead of
  // dereferencing null.
  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.gameObject() ? h.gameObject()->name() : "<gone>");
    return out;
  }

  Engine engine;
  const Ray forward{Vector3::zero, Vector3::forward};
};

// The tolerance is absolute and applies to each component separately. The checks do not abort, so
// one call can report several components that differ.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(PhysicsTest, LayerNamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("TransparentFX"), 1);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  // Must come before the SetLayerName call below, which makes the same lookup return 8.
  EXPECT_EQ(LayerMask::NameToLayer("Board"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");

  EXPECT_TRUE(LayerMask::SetLayerName(8, "Board"));
  {
    LogCapture log;
    EXPECT_FALSE(LayerMask::SetLayerName(2, "Mine"));
    EXPECT_FALSE(LayerMask::SetLayerName(32, "Mine"));
    // One error for built-in layer 2 and one for 32, the first number past the range.
    EXPECT_EQ(log.Count(LogType::Error), 2u);
  }
  EXPECT_EQ(LayerMask::NameToLayer("Board"), 8);
  EXPECT_EQ(LayerMask::GetMask("Board"), 256);
  // Layer 8 gives 256 and layer 5 gives 32; the unknown name adds no bit and does not spoil the
  // others.
  EXPECT_EQ(LayerMask::GetMask("Board", "UI", "Nope"), 256 | 32);
  EXPECT_EQ(LayerMask::GetMask(std::vector<std::string>{"Default", "Water"}), 1 | 16);
  EXPECT_EQ(Physics::DefaultRaycastLayers, ~4);
}

// The near faces are at 4.5, 2.5, 8.5 and 6.5 in order of creation, so results in creation order
// would fail.
TEST_F(PhysicsTest, MaskSelectsLayersAndHitsComeNearestFirst) {
  Make<BoxCollider>("default", Vector3(0, 0, 5), 0);
  Make<BoxCollider>("ignored", Vector3(0, 0, 3), 2);
  Make<BoxCollider>("board", Vector3(0, 0, 9), 8);
  Make<BoxCollider>("other", Vector3(0, 0, 7), 9);
  Make<BoxCollider>("aside", Vector3(5, 0, 6), 8);  // not on the ray

  struct Case {
    int mask;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {Physics::DefaultRaycastLayers, {"default", "other", "board"}},
      {Physics::AllLayers, {"ignored", "default", "other", "board"}},
      {256, {"board"}},
      {256 | 512, {"other", "board"}},
      {0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(Names(Physics::RaycastAll(forward, 100.0f, c.mask)), c.expected);
    RaycastHit hit;
    // The single cast has to agree with the full list: it succeeds exactly when the list is not
    // empty, and its hit is the list's first entry.
    EXPECT_EQ(Physics::Raycast(forward, &hit, 100.0f, c.mask), !c.expected.empty());
    if (!c.expected.empty()) {
      EXPECT_EQ(hit.gameObject()->name(), c.expected.front());
    }
  }

  // The nearest face, its normal and the distance along the ray.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(forward, hit, 100.0f, 256));
  // The board cube is centred at 9 with half depth 0.5.
  EXPECT_FLOAT_EQ(hit.distance, 8.5f);
  ExpectNear(hit.point, Vector3(0, 0, 8.5f));
  ExpectNear(hit.normal, Vector3::back);
  EXPECT_EQ(hit.transform(), hit.collider()->transform());

  // Beyond the maximum distance nothing is hit.
  EXPECT_FALSE(Physics::Raycast(forward, 8.4f, 256));
  // The limit is inclusive: a hit at exactly maxDistance counts.
  EXPECT_TRUE(Physics::Raycast(forward, 8.5f, 256));
  EXPECT_FALSE(Physics::Raycast(forward, -1.0f, Physics::AllLayers));
  // A ray without a direction hits nothing, even with all layers in the mask.
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3::zero, Vector3::zero), 100.0f, Physics::AllLayers));
}

// Covers three ways out of the registry: the collider's own enabled flag, its object's active
// flag, and an inactive parent. The count falls to 0, so such colliders are removed and not merely
// skipped during a cast.
TEST_F(PhysicsTest, DisabledCollidersAndInactiveObjectsAreIgnored) {
  auto* a = Make<BoxCollider>("a", Vector3(0, 0, 2));
  auto* b = Make<BoxCollider>("b", Vector3(0, 0, 4));
  GameObject* parent = GameObject::Create("parent");
  auto* c = Make<SphereCollider>("c", Vector3(0, 0, 6), 0, parent);
  EXPECT_EQ(Physics::colliderCount(), 3);
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"a", "b", "c"}));

  a->SetEnabled(false);
  b->gameObject()->SetActive(false);
  parent->SetActive(false);
  EXPECT_TRUE(Physics::RaycastAll(forward).empty());
  EXPECT_EQ(Physics::colliderCount(), 0);

  a->SetEnabled(true);
  parent->SetActive(true);
  // b stays out because its own object is still inactive, while c returns with its parent without
  // being touched itself.
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"a", "c"}));

  // A hit outlives nothing: its collider reads null once destroyed.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(forward, &hit));
  EXPECT_EQ(hit.collider(), a);
  // Destruction has to be immediate, since the stored hit is read on the next line and must
  // already give null.
  Object::DestroyImmediate(a->gameObject());
  EXPECT_EQ(hit.collider(), nullptr);
  EXPECT_EQ(hit.transform(), nullptr);
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"c"}));

  // A collider added to an inactive object joins when the object wakes.
  GameObject* sleeper = GameObject::Create("sleeper");
  sleeper->SetActive(false);
  sleeper->transform()->SetPosition(Vector3(0, 0, 1));
  sleeper->AddComponent<BoxCollider>();
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"c"}));
  sleeper->SetActive(true);
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"sleeper", "c"}));
  (void)c;
}

TEST_F(PhysicsTest, RotatedAndScaledBoxes) {
  struct Case {
    const char* name;
    Vector3 euler;
    Vector3 scale;
    Vector3 size;
    Ray ray;
    bool hits;
    float distance;
    Vector3 normal;
  };
  // Sine and cosine of 45 degrees, used for both the normal and the distance of the rotated case.
  const float s = 0.70710678f;
  // In "rotated", the half depth 0.5 is crossed at 45 degrees, so the ray enters 0.5 / s = s
  // before the centre, at 10 - s. In "size and scale", depth 0.5 times scale 4 is 2, so the face
  // is at 10 - 1 = 9. In "rotated long", the half length 2 points along z and gives 8.
  const Case cases[] = {
      {"plain", Vector3::zero, Vector3::one, Vector3::one, Ray(Vector3(0, 0, 0), Vector3::forward), true, 9.5f,
       Vector3::back},
      // Stretched along x: an off-centre ray still hits, a wider one misses.
      {"scaled hit", Vector3::zero, Vector3(2, 1, 1), Vector3::one, Ray(Vector3(0.9f, 0, 0), Vector3::forward), true,
       9.5f, Vector3::back},
      {"scaled miss", Vector3::zero, Vector3(2, 1, 1), Vector3::one, Ray(Vector3(1.1f, 0, 0), Vector3::forward),
       false, 0, Vector3::zero},
      {"size and scale", Vector3::zero, Vector3(1, 1, 4), Vector3(1, 1, 0.5f),
       Ray(Vector3(0, 0, 0), Vector3::forward), true, 9.0f, Vector3::back},
      // Turned 45 degrees about y: the ray meets the corner region's face.
      {"rotated", Vector3(0, 45, 0), Vector3(2, 1, 1), Vector3::one, Ray(Vector3(0, 0, 0), Vector3::forward), true,
       10.0f - s, Vector3(-s, 0, -s)},
      // Turned 90 degrees: the long side now lies along z.
      {"rotated long", Vector3(0, 90, 0), Vector3(4, 1, 1), Vector3::one, Ray(Vector3(0, 0, 0), Vector3::forward),
       true, 8.0f, Vector3::back},
      {"rotated miss", Vector3(0, 90, 0), Vector3(4, 1, 1), Vector3::one, Ray(Vector3(0.6f, 0, 0), Vector3::forward),
       false, 0, Vector3::zero},
      // From inside the box: no hit.
      {"inside", Vector3::zero, Vector3::one, Vector3(3, 3, 3), Ray(Vector3(0, 0, 10), Vector3::forward), false, 0,
       Vector3::zero},
      // Behind the origin: no hit.
      {"behind", Vector3::zero, Vector3::one, Vector3::one, Ray(Vector3(0, 0, 20), Vector3::forward), false, 0,
       Vector3::zero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* box = Make<BoxCollider>(c.name, Vector3(0, 0, 10));
    // The pose and size are set after the collider is already registered, so the cast must use the
    // current values and not those from when it was enabled.
    box->transform()->SetEulerAngles(c.euler);
    box->transform()->SetLocalScale(c.scale);
    box->SetSize(c.size);
    RaycastHit hit;
    ASSERT_EQ(Physics::Raycast(c.ray, &hit), c.hits);
    if (c.hits) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
      ExpectNear(hit.normal, c.normal);
      ExpectNear(hit.point, c.ray.GetPoint(c.distance));
    }
    // All cases put their box at z 10; one left behind could be hit by the next case's ray and
    // turn an expected miss into a hit.
    Object::DestroyImmediate(box->gameObject());
  }
}

TEST_F(PhysicsTest, ParentScaleAndCentreOffset) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->SetLocalScale(Vector3(1, 1, 2));
  auto* box = Make<BoxCollider>("box", Vector3(0, 0, 10), 0, parent);
  box->SetCenter(Vector3(0, 0, 1));  // local units: 2 world units further
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(forward, &hit));
  EXPECT_NEAR(hit.distance, 11.0f, 1e-4f);  // centre 12, half depth 1
  const Bounds b = box->bounds();
  // The parent's z scale of 2 applies to both offset and size: centre 10 + 1 * 2 = 12, depth 1 * 2
  // = 2, with x and y unchanged.
  ExpectNear(b.center, Vector3(0, 0, 12));
  ExpectNear(b.size(), Vector3(1, 1, 2));
}

TEST_F(PhysicsTest, SpheresAndCapsules) {
  auto* sphere = Make<SphereCollider>("sphere", Vector3(0, 0, 10));
  sphere->transform()->SetLocalScale(Vector3(1, 3, 1));  // the largest axis scales the radius
  sphere->SetCenter(Vector3(0, 0, 1));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(forward, &hit));
  // The centre is at 10 + 1 = 11, because the z scale is 1, and the radius is 0.5 * 3 = 1.5.
  EXPECT_NEAR(hit.distance, 11.0f - 1.5f, 1e-4f);
  ExpectNear(hit.normal, Vector3::back);
  // A ray that grazes past and one that starts inside miss.
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(1.6f, 0, 0), Vector3::forward)));
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 0, 11), Vector3::forward)));
  // The sphere reaches 1.5 from its centre, so if it stayed it would be hit by the last ray at
  // height 1, which has to miss the lying capsule.
  Object::DestroyImmediate(sphere->gameObject());

  auto* capsule = Make<CapsuleCollider>("capsule", Vector3(0, 0, 10));
  capsule->SetRadius(0.5f);
  capsule->SetHeight(4.0f);  // y from -2 to 2
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 1, 0), Vector3::forward), &hit));  // the side
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  ExpectNear(hit.normal, Vector3::back);
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 10, 10), Vector3::down), &hit));  // the top cap
  // From y 10 down to the top of the cap at y 2.
  EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
  ExpectNear(hit.normal, Vector3::up);
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 2.4f, 0), Vector3::forward)));  // past the rounded corner
  capsule->SetDirection(0);  // lying along x
  // The capsule now covers x from -2 to 2, and 1.8 lies within its end cap. The next ray, at
  // height 1, is above the radius of 0.5.
  EXPECT_TRUE(Physics::Raycast(Ray(Vector3(1.8f, 0, 0), Vector3::forward)));
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 1, 0), Vector3::forward)));
}

TEST_F(PhysicsTest, FlatCollidersAreHitInTheirPlane) {
  auto* box = Make<BoxCollider2D>("box2d", Vector3(0, 0, 5), 5);
  box->SetSize(Vector2(2, 1));
  box->SetOffset(Vector2(1, 0));  // covers x 0..2
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(1.5f, 0.4f, -5), Vector3::forward), &hit));
  EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
  ExpectNear(hit.point, Vector3(1.5f, 0.4f, 5));
  ExpectNear(hit.normal, Vector3::back);
  // From behind too, facing the ray.
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0.5f, 0, 8), Vector3::back), &hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
  ExpectNear(hit.normal, Vector3::forward);
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(-0.5f, 0, 0), Vector3::forward)));
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(1, 0, 0), Vector3::right)));  // parallel to the plane

  auto* circle = Make<CircleCollider2D>("circle", Vector3(10, 0, 2), 5);
  circle->SetRadius(1.0f);
  EXPECT_TRUE(Physics::Raycast(Ray(Vector3(10.9f, 0, 0), Vector3::forward)));
  // The point is 0.8 off the centre on both axes, about 1.13 away: outside the disc, though inside
  // the square around it.
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(10.8f, 0.8f, 0), Vector3::forward)));

  // This point lies on the top edge and the next one on the circle's rim; both count as inside.
  // The colliders' different z positions play no part in these queries.
  EXPECT_EQ(Physics2D::OverlapPoint(Vector2(1.9f, 0.5f)), box);
  EXPECT_EQ(Physics2D::OverlapPoint(Vector2(10, 1)), circle);
  EXPECT_EQ(Physics2D::OverlapPoint(Vector2(3, 0)), nullptr);
  // The point is inside the box, but the box is on layer 5 and the mask holds layer 8 alone.
  EXPECT_EQ(Physics2D::OverlapPoint(Vector2(1, 0), 1 << 8), nullptr);
  box->transform()->SetEulerAngles(Vector3(0, 0, 90));  // the offset turns with the object
  // Turned by 90 degrees, the offset (1, 0) becomes (0, 1), so the rectangle covers x -0.5 to 0.5
  // and y 0 to 2.
  EXPECT_EQ(Physics2D::OverlapPoint(Vector2(0.2f, 1.8f)), box);
  EXPECT_EQ(Physics2D::OverlapPoint(Vector2(1.5f, 0.2f)), nullptr);
}

// All three fronts are at 4.5, so distance cannot decide and the instance id must. The same
// tie-break is checked for the full list, the fixed array and the single cast.
TEST_F(PhysicsTest, EqualDistancesAreOrderedByInstanceId) {
  auto* first = Make<BoxCollider>("first", Vector3(0, 0, 5));
  auto* second = Make<SphereCollider>("second", Vector3(0, 0, 5));
  auto* third = Make<BoxCollider>("third", Vector3(0, 0, 5));
  second->SetRadius(0.5f);  // front at the same distance as the boxes' faces
  // The expected order rests on ids rising with creation, so that is asserted first.
  ASSERT_LT(first->GetInstanceID(), second->GetInstanceID());
  ASSERT_LT(second->GetInstanceID(), third->GetInstanceID());
  // Re-enabling moves a collider in the registry; the order must not follow it.
  first->SetEnabled(false);
  first->SetEnabled(true);
  second->SetEnabled(false);
  second->SetEnabled(true);
  const std::vector<std::string> expected = {"first", "second", "third"};
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), expected);
  RaycastHit hits[4];
  ASSERT_EQ(Physics::RaycastNonAlloc(forward, hits, 4, 50.0f, 256 | 1), 3);
  EXPECT_EQ(hits[0].collider(), first);
  EXPECT_EQ(hits[1].collider(), second);
  EXPECT_EQ(hits[2].collider(), third);
  RaycastHit nearest;
  ASSERT_TRUE(Physics::Raycast(forward, &nearest));
  EXPECT_EQ(nearest.collider(), first);
}

TEST_F(PhysicsTest, CapacitySmallerThanTheHitsKeepsTheNearest) {
  // Created from far to near: box0 at z 30 down to box5 at z 10, so filling the array in creation
  // order would keep the wrong ones.
  for (int i = 0; i < 6; ++i) Make<BoxCollider>("box" + std::to_string(i), Vector3(0, 0, 30.0f - 4.0f * i), 8);
  RaycastHit hits[4];
  hits[2].distance = -7.0f;  // marks an entry that must stay untouched
  hits[3].distance = -7.0f;
  ASSERT_EQ(Physics::RaycastNonAlloc(forward, hits, 2, 100.0f, 256), 2);
  EXPECT_EQ(hits[0].gameObject()->name(), "box5");
  EXPECT_EQ(hits[1].gameObject()->name(), "box4");
  EXPECT_FLOAT_EQ(hits[2].distance, -7.0f);
  EXPECT_FLOAT_EQ(hits[3].distance, -7.0f);
  EXPECT_EQ(Physics::RaycastNonAlloc(forward, std::span<RaycastHit>(hits, 4), 100.0f, 256), 4);
  EXPECT_EQ(hits[3].gameObject()->name(), "box2");
  // The near faces are at 9.5, 13.5, 17.5 and beyond, so a limit of 14 leaves two hits although
  // four would fit.
  EXPECT_EQ(Physics::RaycastNonAlloc(forward, hits, 4, 14.0f, 256), 2);  // the distance cuts first
  EXPECT_EQ(Physics::RaycastNonAlloc(forward, hits, 0, 100.0f, 256), 0);
  // A null array yields 0 even with a positive capacity.
  EXPECT_EQ(Physics::RaycastNonAlloc(forward, nullptr, 4, 100.0f, 256), 0);
}

// An explicit Ignore or Collide overrides the global setting. Each is tried while the global
// setting says the opposite, so the argument alone can explain the result.
TEST_F(PhysicsTest, TriggersFollowTheQuerySetting) {
  auto* trigger = Make<BoxCollider>("trigger", Vector3(0, 0, 3));
  trigger->SetIsTrigger(true);
  Make<BoxCollider>("solid", Vector3(0, 0, 6));
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"trigger", "solid"}));
  EXPECT_EQ(Names(Physics::RaycastAll(forward, 100.0f, -1, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"solid"}));
  Physics::SetQueriesHitTriggers(false);
  EXPECT_EQ(Names(Physics::RaycastAll(forward)), (std::vector<std::string>{"solid"}));
  EXPECT_EQ(Names(Physics::RaycastAll(forward, 100.0f, -1, QueryTriggerInteraction::Collide)),
            (std::vector<std::string>{"trigger", "solid"}));
}

TEST_F(PhysicsTest, MeshCollidersHitFrontFaces) {
  // A unit quad in the xy plane, front face towards -z (clockwise seen from there).
  auto mesh = std::make_shared<Mesh>("quad");
  mesh->SetVertices({Vector3(-0.5f, -0.5f, 0), Vector3(-0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0), Vector3(0.5f, -0.5f, 0)});
  // Two triangles share the diagonal from vertex 0 to vertex 2; together they fill the quad.
  ASSERT_TRUE(mesh->SetTriangles({0, 1, 2, 0, 2, 3}));
  GameObject* go = GameObject::Create("quad");
  go->transform()->SetPosition(Vector3(0, 0, 4));
  go->transform()->SetLocalScale(Vector3(4, 4, 1));
  // The filter gets its mesh before the collider is added, because the collider is expected to
  // report that mesh right after AddComponent without being given one.
  go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
  auto* collider = go->AddComponent<MeshCollider>();
  EXPECT_EQ(collider->sharedMesh(), mesh);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray(Vector3(1.5f, -1.5f, 0), Vector3::forward), &hit));  // scaled: x up to 2
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
  ExpectNear(hit.normal, Vector3::back);
  EXPECT_GE(hit.triangleIndex, 0);
  EXPECT_FALSE(Physics::Raycast(Ray(Vector3(2.5f, 0, 0), Vector3::forward)));
  // From behind only with back faces on.
  const Ray fromBehind(Vector3(0, 0, 9), Vector3::back);
  EXPECT_FALSE(Physics::Raycast(fromBehind));
  Physics::SetQueriesHitBackfaces(true);
  ASSERT_TRUE(Physics::Raycast(fromBehind, &hit));
  // The normal is turned to face the ray, opposite to the one reported for a front hit.
  ExpectNear(hit.normal, Vector3::forward);
  // Convex: the box around the mesh, turned with the object.
  Physics::SetQueriesHitBackfaces(false);
  // Back faces are off again, so a hit from behind can come only from the box test. The quad's
  // vertices all have z 0, so that box has no depth and must be hit all the same.
  collider->SetConvex(true);
  EXPECT_TRUE(Physics::Raycast(fromBehind));
}

}  // namespace
}  // namespace ostrel
