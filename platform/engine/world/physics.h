#pragma once
// Colliders and ray casts. There is no dynamics: colliders are shapes that
// rays hit, for taps on the board and on widgets.
//
// Only enabled colliders on objects active in the hierarchy take part; they
// are kept in a registry as they are enabled and disabled, so a cast never
// walks the scene. A ray that starts inside a solid shape does not hit it
// (as in the engine). Casts report hits in order of increasing distance;
// equal distances are ordered by the collider's instance id (the older
// collider first), so the order never depends on the registry.
//
// Layers are numbered 0..31 and masks have bit n for layer n: layer 8 is
// mask 256.

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/core/component.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

class Mesh;
class Collider;
class Transform;
class GameObject;

// ---------------------------------------------------------------- layers

struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}  // NOLINT: converts like the engine's
  constexpr operator int() const { return value; }  // NOLINT

  // Names 0 Default, 1 TransparentFX, 2 Ignore Raycast, 4 Water, 5 UI; 8..31
  // can be named by the project. -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  // "" for a layer without a name or outside 0..31.
  static std::string LayerToName(int layer);
  // Names one of the project's layers (8..31); false, with a logged error,
  // for a built-in or out-of-range layer. An empty name clears it.
  static bool SetLayerName(int layer, std::string_view name);
  // The mask of the named layers; unknown names are skipped.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(const std::vector<std::string>& names);
  template <typename... Names>
  static int GetMask(std::string_view first, Names... rest) {
    return GetMask({first, std::string_view(rest)...});
  }
  // Project layer names back to none (tests).
  static void ResetForTests();
};

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// ---------------------------------------------------------------- hits

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  // Barycentric coordinates and triangle for mesh colliders; -1 otherwise.
  int triangleIndex = -1;
  Vector3 barycentricCoordinate;

  // Null when no hit was stored or its collider has been destroyed since.
  Collider* collider() const { return collider_.get(); }
  Transform* transform() const;
  GameObject* gameObject() const;

  Ref<Collider> collider_;
};

// ---------------------------------------------------------------- colliders

class Collider : public Behaviour {
 public:
  ~Collider() override;

  bool isTrigger() const { return is_trigger_; }
  void SetIsTrigger(bool value) { is_trigger_ = value; }
  // World-space axis-aligned box around the shape.
  virtual Bounds bounds() const = 0;
  // This collider alone (its layer and enabled state are not looked at).
  bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const;

  // Registry upkeep; subclasses that override these must call them.
  void OnEnable() override;
  void OnDisable() override;

  // Intersection in world space: the distance along the (unit) ray, with the
  // point, normal and triangle filled in. False when missed or started inside.
  virtual bool Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const = 0;

 private:
  friend class Physics;
  bool is_trigger_ = false;
  size_t registry_index_ = static_cast<size_t>(-1);
};

class BoxCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& c) { center_ = c; }
  Vector3 size() const { return size_; }
  // Negative components are taken as their absolute value.
  void SetSize(const Vector3& s) { size_ = s; }
  Bounds bounds() const override;
  bool Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const override;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one;
};

class SphereCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& c) { center_ = c; }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; }
  Bounds bounds() const override;
  bool Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& c) { center_ = c; }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; }
  // Full height including the caps; never less than two radii.
  float height() const { return height_; }
  void SetHeight(float h) { height_ = h; }
  // Axis: 0 x, 1 y, 2 z.
  int direction() const { return direction_; }
  void SetDirection(int axis) { direction_ = axis < 0 || axis > 2 ? 1 : axis; }
  Bounds bounds() const override;
  bool Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const override;

 private:
  void Segment(Vector3* a, Vector3* b, float* radius) const;
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// Triangles of a mesh (front faces only unless Physics::queriesHitBackfaces).
// Without a mesh of its own it uses the MeshFilter's on the same object.
class MeshCollider : public Collider {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
  // Convex colliders are tested as the box around the mesh.
  bool convex() const { return convex_; }
  void SetConvex(bool value) { convex_ = value; }
  Bounds bounds() const override;
  bool Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const override;
  void Awake() override;

 private:
  std::shared_ptr<Mesh> EffectiveMesh() const;
  std::shared_ptr<Mesh> mesh_;
  bool convex_ = false;
};

// A flat rectangle in its object's xy plane (z of the object's position),
// hit from either side.
class BoxCollider2D : public Collider {
 public:
  Vector2 offset() const { return offset_; }
  void SetOffset(const Vector2& o) { offset_ = o; }
  Vector2 size() const { return size_; }
  void SetSize(const Vector2& s) { size_ = s; }
  Bounds bounds() const override;
  bool Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const override;
  // Whether the point of the object's plane lies inside (edges included).
  bool OverlapPoint(const Vector2& point) const;

 private:
  Vector2 offset_;
  Vector2 size_ = Vector2::one;
};

// A flat disc in its object's xy plane.
class CircleCollider2D : public Collider {
 public:
  Vector2 offset() const { return offset_; }
  void SetOffset(const Vector2& o) { offset_ = o; }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; }
  Bounds bounds() const override;
  bool Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const override;
  bool OverlapPoint(const Vector2& point) const;

 private:
  Vector2 offset_;
  float radius_ = 0.5f;
};

// ---------------------------------------------------------------- queries

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = -1;

  // Whether casts with UseGlobal hit triggers (true by default).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool value);
  // Whether mesh colliders are hit from behind (false by default).
  static bool queriesHitBackfaces();
  static void SetQueriesHitBackfaces(bool value);

  // Whether anything is hit; the nearest hit goes to *hit when given.
  static bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Raycast(ray, &hit, maxDistance, layerMask, triggers);
  }
  static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Raycast(ray, static_cast<RaycastHit*>(nullptr), maxDistance, layerMask, triggers);
  }
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                      float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
  }

  // Fills at most capacity hits, the nearest first (see the order above),
  // and returns how many were written. Entries past the count are left as
  // they were.
  static int RaycastNonAlloc(const Ray& ray, RaycastHit* results, int capacity,
                             float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = Mathf::Infinity,
                             int layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return RaycastNonAlloc(ray, results.data(), static_cast<int>(results.size()), maxDistance, layerMask, triggers);
  }
  // Every hit, in the same order.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Colliders in the registry (enabled, on active objects).
  static int colliderCount();
  static void ResetForTests();
};

// Point queries on the flat colliders, for pointer hit tests.
class Physics2D {
 public:
  static constexpr int DefaultRaycastLayers = Physics::DefaultRaycastLayers;
  // The first flat collider containing the point (by instance id), or null.
  static Collider* OverlapPoint(const Vector2& point, int layerMask = DefaultRaycastLayers);
  // Every flat collider containing the point, by instance id.
  static std::vector<Collider*> OverlapPointAll(const Vector2& point, int layerMask = DefaultRaycastLayers);
};

}  // namespace ostrel
