/*
 * Answers raycasts and 2D point queries by walking one flat list of the enabled colliders.
 * Colliders enter and leave that list in OnEnable and OnDisable; a query filters it by layer,
 * active state and trigger flag, lets each remaining collider test itself in world space with its
 * current transform, and orders the results by distance and then instance id. The shape maths
 * takes ray.direction as unit length, so that the ray parameter is a world distance. Layer names,
 * settings, the list and a scratch buffer are unsynchronised statics, so calls must not overlap
 * between threads.
 */
#include "platform/engine/world/physics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

// ---------------------------------------------------------------- LayerMask

namespace {

// Layers 0 to 7 are reserved: SetLayerName refuses them and ResetForTests leaves them as they are.
constexpr int kFirstProjectLayer = 8;

// A function-local static is built on first use, so the table is ready even for callers that run
// during static initialisation. Slots without a name hold an empty string.
std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so without this test an empty name would match the first of
  // them, layer 3.
  if (name.empty()) return -1;
  const auto& names = LayerNames();
  // If two layers share a name, the lower index wins; SetLayerName does not prevent duplicates.
  for (int i = 0; i < 32; ++i)
    if (names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer > 31) return {};
  return LayerNames()[static_cast<size_t>(layer)];
}

// An empty name is accepted and makes the layer unnamed again.
bool LayerMask::SetLayerName(int layer, std::string_view name) {
  if (layer < kFirstProjectLayer || layer > 31) {
    Debug::LogError("LayerMask.SetLayerName: layer " + std::to_string(layer) + " cannot be named.");
    return false;
  }
  LayerNames()[static_cast<size_t>(layer)] = std::string(name);
  return true;
}

// Unknown names are skipped without an error, so a list with no known name gives 0, a mask that
// matches nothing. Default and UI give (1 << 0) | (1 << 5) = 33.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view n : names) {
    int layer = NameToLayer(n);
    if (layer >= 0) mask |= 1 << layer;
  }
  return mask;
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  for (const std::string& n : names) {
    int layer = NameToLayer(n);
    if (layer >= 0) mask |= 1 << layer;
  }
  return mask;
}

void LayerMask::ResetForTests() {
  auto& names = LayerNames();
  for (int i = kFirstProjectLayer; i < 32; ++i) names[static_cast<size_t>(i)].clear();
}

// ---------------------------------------------------------------- RaycastHit

Transform* RaycastHit::transform() const {
  // The reference is resolved on each call, since a stored hit may be read long after the query;
  // callers have to expect null.
  Collider* c = collider_.get();
  return c ? c->transform() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
  Collider* c = collider_.get();
  return c ? c->gameObject() : nullptr;
}

// ---------------------------------------------------------------- registry

namespace {

struct PhysicsSettings {
  bool hitTriggers = true;
  bool hitBackfaces = false;
};

PhysicsSettings& Settings() {
  static PhysicsSettings s;
  return s;
}

// The pointers do not own anything: each collider takes itself out before it dies. Removal
// reorders the list, so no query may depend on its order.
std::vector<Collider*>& Registry() {
  static std::vector<Collider*> colliders;
  return colliders;
}

constexpr size_t kNotRegistered = static_cast<size_t>(-1);

}  // namespace

void Collider::OnEnable() {
  // A second enable without a disable in between must not add the collider twice, because only one
  // index is remembered.
  if (registry_index_ != kNotRegistered) return;
  auto& r = Registry();
  registry_index_ = r.size();
  r.push_back(this);
}

void Collider::OnDisable() {
  if (registry_index_ == kNotRegistered) return;
  auto& r = Registry();
  const size_t i = registry_index_;
  if (i < r.size() && r[i] == this) {
    // The last entry fills the gap, which makes removal constant time. Disabling A in [A, B, C]
    // gives [C, B], and C's stored index becomes 0.
    r[i] = r.back();
    r[i]->registry_index_ = i;
    r.pop_back();
  }
  // This has to come after the swap: when this collider is itself the last entry, the swap writes
  // i back into its own index.
  registry_index_ = kNotRegistered;
}

// Covers a collider destroyed while still registered; after a normal disable the call does
// nothing.
Collider::~Collider() { OnDisable(); }

// Tests this one collider only, without looking at layer, trigger flag or enabled state. On a miss
// *hit is left untouched, because the result is built in a local first.
bool Collider::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance) const {
  // Written as a negated comparison so that a NaN distance is refused as well as a negative one.
  if (!(maxDistance >= 0.0f) || ray.direction.sqrMagnitude() == 0.0f) return false;
  if (transform() == nullptr) return false;
  RaycastHit h;
  if (!Intersect(ray, maxDistance, &h)) return false;
  h.collider_ = Ref<Collider>(const_cast<Collider*>(this));
  if (hit) *hit = h;
  return true;
}

// ---------------------------------------------------------------- shape helpers

namespace {

// Used for half sizes, which must stay positive when a size or a scale is negative.
Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
float MaxAbs(const Vector3& v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

// Ray against an oriented box given by its centre, rotation and half size.
// twoSided: a flat box (zero thickness on z) is hit from either side.
bool IntersectOrientedBox(const Ray& ray, const Vector3& center, const Quaternion& rotation, const Vector3& half,
                          float maxDistance, RaycastHit* hit) {
  // Turning the ray into the box's frame reduces the test to three axis-aligned slabs. A rotation
  // keeps lengths, so the ray parameter is still the world distance.
  const Quaternion inv = Quaternion::Inverse(rotation);
  const Vector3 o = inv * (ray.origin - center);
  const Vector3 d = inv * ray.direction;
  double tmin = -INFINITY, tmax = INFINITY;
  int entryAxis = -1;
  double entrySign = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double oa = o[axis], da = d[axis], h = half[axis];
    // A ray parallel to a slab either lies outside it and misses, or is not limited by it at all.
    // This also avoids dividing by zero.
    if (std::fabs(da) < 1e-12) {
      if (oa < -h || oa > h) return false;
      continue;
    }
    // From -5 along +1 with a half size of 1, the slab is entered at (-1 + 5) / 1 = 4 and left at
    // 6.
    double t1 = (-h - oa) / da, t2 = (h - oa) / da;
    if (t1 > t2) std::swap(t1, t2);
    // Moving towards +axis the ray enters through the -h face.
    const double sign = da > 0.0 ? -1.0 : 1.0;
    // The latest entry decides which face is hit. On a tie, as at an exact edge, the earlier axis
    // keeps the normal.
    if (t1 > tmin) {
      tmin = t1;
      entryAxis = axis;
      entrySign = sign;
    }
    if (t2 < tmax) tmax = t2;
    // Equal values must pass: a box with zero thickness on an axis is entered and left at the same
    // distance.
    if (tmin > tmax) return false;
  }
  // Inside (or parallel within every slab): no hit, as in the engine.
  if (entryAxis < 0 || tmin < 0.0) return false;
  if (tmin > maxDistance) return false;
  Vector3 n;
  n[entryAxis] = static_cast<float>(entrySign);
  hit->distance = static_cast<float>(tmin);
  hit->point = ray.GetPoint(hit->distance);
  hit->normal = rotation * n;
  return true;
}

// Solves t * t + 2 * b * t + cc = 0, which holds for a unit direction. From 5 units away towards a
// sphere of radius 1, b = -5, cc = 24 and disc = 1, so t = 5 - 1 = 4. *tOut is written only on a
// hit.
bool IntersectSphere(const Ray& ray, const Vector3& c, float r, double* tOut) {
  const Vector3 oc = ray.origin - c;
  const double b = Vector3::Dot(oc, ray.direction);
  const double cc = static_cast<double>(Vector3::Dot(oc, oc)) - static_cast<double>(r) * r;
  if (cc < 0.0) return false;  // inside
  const double disc = b * b - cc;
  if (disc < 0.0) return false;
  // The smaller root is the entry point. The origin is not inside, so a negative value means that
  // the sphere lies behind it.
  const double t = -b - std::sqrt(disc);
  if (t < 0.0) return false;
  *tOut = t;
  return true;
}

Bounds CornersBounds(const Matrix4x4& m, const Vector3& c, const Vector3& e) {
  // Starts as a point at the transformed centre, so the world origin is not drawn into the box by
  // accident.
  Bounds world(m.MultiplyPoint3x4(c), Vector3::zero);
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the signs: i = 5 is binary 101 and gives +x, -y, +z. Moving
    // real corners keeps the box right under any matrix, skewed ones included.
    Vector3 corner(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
    world.Encapsulate(m.MultiplyPoint3x4(corner));
  }
  return world;
}

Bounds OrientedBounds(const Vector3& center, const Quaternion& rotation, const Vector3& half) {
  // Each rotated half axis adds its absolute reach to every world axis. A square of half size 1
  // turned by 45 degrees about z reaches 0.707 + 0.707 = 1.414 in x.
  const Vector3 ax = rotation * Vector3(half.x, 0, 0), ay = rotation * Vector3(0, half.y, 0),
                az = rotation * Vector3(0, 0, half.z);
  Vector3 ext(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
              std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
  Bounds b;
  b.center = center;
  b.extents = ext;
  return b;
}

}  // namespace

// ---------------------------------------------------------------- BoxCollider

Bounds BoxCollider::bounds() const {
  const Transform* t = transform();
  return OrientedBounds(t->TransformPoint(center_), t->rotation(), Abs(Vector3::Scale(size_, t->lossyScale())) * 0.5f);
}

bool BoxCollider::Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const {
  const Transform* t = transform();
  // The same half size as in bounds(), so the box reported and the box hit agree.
  const Vector3 half = Abs(Vector3::Scale(size_, t->lossyScale())) * 0.5f;
  return IntersectOrientedBox(ray, t->TransformPoint(center_), t->rotation(), half, maxDistance, hit);
}

// ---------------------------------------------------------------- SphereCollider

Bounds SphereCollider::bounds() const {
  const Transform* t = transform();
  // The largest scale component applies in all directions, so the shape stays a sphere: radius 0.5
  // under scale (1, 2, 3) becomes 1.5.
  const float r = std::fabs(radius_) * MaxAbs(t->lossyScale());
  return Bounds(t->TransformPoint(center_), Vector3(2 * r, 2 * r, 2 * r));
}

bool SphereCollider::Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const {
  const Transform* tr = transform();
  const Vector3 c = tr->TransformPoint(center_);
  const float r = std::fabs(radius_) * MaxAbs(tr->lossyScale());
  double t = 0.0;
  if (!IntersectSphere(ray, c, r, &t) || t > maxDistance) return false;
  hit->distance = static_cast<float>(t);
  hit->point = ray.GetPoint(hit->distance);
  // With radius 0 the hit point is the centre itself and gives no direction, so the normal points
  // back along the ray.
  hit->normal = r > 0.0f ? (hit->point - c).normalized() : -ray.direction;
  return true;
}

// ---------------------------------------------------------------- CapsuleCollider

void CapsuleCollider::Segment(Vector3* a, Vector3* b, float* radius) const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  float axisScale = 1.0f, radiusScale = 1.0f;
  Vector3 axis;
  // Scale along the capsule's axis stretches the height, and the larger of the other two scales
  // the radius. Any direction other than 0 or 2 means the y axis.
  switch (direction_) {
    case 0: axisScale = std::fabs(s.x); radiusScale = MaxAbs(s.y, s.z); axis = Vector3::right; break;
    case 2: axisScale = std::fabs(s.z); radiusScale = MaxAbs(s.x, s.y); axis = Vector3::forward; break;
    default: axisScale = std::fabs(s.y); radiusScale = MaxAbs(s.x, s.z); axis = Vector3::up; break;
  }
  const float r = std::fabs(radius_) * radiusScale;
  // The height includes both round ends and is never less than 2r, so half cannot go negative.
  // Height 2 with radius 0.5 leaves half = 0.5; height 0.5 is raised to 1, both ends coincide and
  // the capsule becomes a sphere.
  const float h = std::max(std::fabs(height_) * axisScale, 2.0f * r);
  const Vector3 c = t->TransformPoint(center_);
  const Vector3 dir = t->rotation() * axis;
  const float half = h * 0.5f - r;
  *a = c - dir * half;
  *b = c + dir * half;
  *radius = r;
}

Bounds CapsuleCollider::bounds() const {
  Vector3 a, b;
  float r;
  Segment(&a, &b, &r);
  Bounds box(a, Vector3::zero);
  box.Encapsulate(b);
  box.Expand(2.0f * r);
  return box;
}

bool CapsuleCollider::Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const {
  Vector3 a, b;
  float r;
  Segment(&a, &b, &r);
  const Vector3 o = ray.origin, d = ray.direction;
  const Vector3 ba = b - a, oa = o - a;
  const double baba = Vector3::Dot(ba, ba);
  // Inside: the origin is within r of the segment.
  {
    // Finds the point of the segment nearest to the origin. When both ends coincide baba is 0, and
    // the division must be skipped.
    double s = baba > 0.0 ? std::clamp(Vector3::Dot(oa, ba) / baba, 0.0, 1.0) : 0.0;
    Vector3 closest = a + ba * static_cast<float>(s);
    if ((o - closest).sqrMagnitude() < r * r) return false;
  }
  double best = INFINITY;
  Vector3 bestNormal;
  // Side of the cylinder between the caps.
  const double bard = Vector3::Dot(ba, d), baoa = Vector3::Dot(ba, oa), rdoa = Vector3::Dot(d, oa),
               oaoa = Vector3::Dot(oa, oa);
  // Close to 0 when the ray runs along the capsule's axis; it then cannot enter through the side,
  // and only the end spheres are tested.
  const double k2 = baba - bard * bard;
  if (baba > 0.0 && k2 > 1e-12) {
    const double k1 = baba * rdoa - baoa * bard;
    const double k0 = baba * oaoa - baoa * baoa - static_cast<double>(r) * r * baba;
    const double h = k1 * k1 - k2 * k0;
    if (h >= 0.0) {
      const double t = (-k1 - std::sqrt(h)) / k2;
      // The position along the axis, scaled by baba: between 0 and baba the hit lies between the
      // two ends. Beyond them the infinite cylinder is not part of the capsule and the end spheres
      // decide.
      const double y = baoa + t * bard;
      if (t >= 0.0 && y > 0.0 && y < baba) {
        best = t;
        Vector3 p = ray.GetPoint(static_cast<float>(t));
        Vector3 onAxis = a + ba * static_cast<float>(y / baba);
        bestNormal = (p - onAxis).normalized();
      }
    }
  }
  // Both ends are tested as whole spheres. The origin is outside the capsule by now, so the
  // nearest entry among the side and the two spheres is the first contact.
  for (const Vector3& c : {a, b}) {
    double t = 0.0;
    if (IntersectSphere(ray, c, r, &t) && t < best) {
      best = t;
      bestNormal = (ray.GetPoint(static_cast<float>(t)) - c).normalized();
    }
  }
  if (!std::isfinite(best) || best > maxDistance) return false;
  hit->distance = static_cast<float>(best);
  hit->point = ray.GetPoint(hit->distance);
  hit->normal = bestNormal;
  return true;
}

// ---------------------------------------------------------------- MeshCollider

void MeshCollider::Awake() {
  // Once taken, this mesh has priority in EffectiveMesh, so a later change of the filter's mesh
  // does not reach this collider.
  if (!mesh_)
    if (const MeshFilter* f = GetComponent<MeshFilter>()) mesh_ = f->sharedMesh();
}

// Looks the filter up again on each call while no mesh is set, which covers a filter added after
// Awake. The returned shared_ptr keeps the mesh alive while the caller uses it.
std::shared_ptr<Mesh> MeshCollider::EffectiveMesh() const {
  if (mesh_) return mesh_;
  const MeshFilter* f = GetComponent<MeshFilter>();
  return f ? f->sharedMesh() : nullptr;
}

Bounds MeshCollider::bounds() const {
  std::shared_ptr<Mesh> mesh = EffectiveMesh();
  const Transform* t = transform();
  // Without a mesh the bounds shrink to a point at the object's position.
  if (!mesh) return Bounds(t->position(), Vector3::zero);
  const Bounds local = mesh->bounds();
  return CornersBounds(t->localToWorldMatrix(), local.center, local.extents);
}

bool MeshCollider::Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const {
  std::shared_ptr<Mesh> mesh = EffectiveMesh();
  if (!mesh || mesh->vertexCount() == 0) return false;
  const Transform* t = transform();
  if (convex_ || mesh->triangles().empty()) {
    // The box around the mesh, oriented and scaled with the object.
    const Bounds local = mesh->bounds();
    // Extents are already half sizes, so unlike in BoxCollider there is no factor of 0.5.
    const Vector3 half = Abs(Vector3::Scale(local.extents, t->lossyScale()));
    return IntersectOrientedBox(ray, t->TransformPoint(local.center), t->rotation(), half, maxDistance, hit);
  }
  const Matrix4x4 toWorld = t->localToWorldMatrix();
  const float det = toWorld.determinant();
  // An object scaled flat on some axis has no inverse matrix, so it is treated as a miss before
  // inverse() is called.
  if (std::fabs(det) < 1e-12f) return false;
  const Matrix4x4 toLocal = toWorld.inverse();
  // The local direction is not renormalised, so the ray parameter stays the
  // world distance.
  const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
  const Vector3 d = toLocal.MultiplyVector(ray.direction);
  // A negative determinant means the scale mirrors the mesh, which reverses the winding of its
  // triangles; their normals are turned round below to make up for it.
  const bool mirrored = det < 0.0f;
  const bool backfaces = Physics::queriesHitBackfaces();
  const auto& v = mesh->vertices();
  const auto& tris = mesh->triangles();
  double best = INFINITY;
  int bestTri = -1;
  Vector3 bestBary, bestNormal;
  // Leftover indices that do not fill a triangle are ignored. The others are used as they stand,
  // so the mesh must keep them below its vertex count.
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    const Vector3& v0 = v[static_cast<size_t>(tris[i])];
    const Vector3& v1 = v[static_cast<size_t>(tris[i + 1])];
    const Vector3& v2 = v[static_cast<size_t>(tris[i + 2])];
    const Vector3 e1 = v1 - v0, e2 = v2 - v0;
    Vector3 faceNormal = Vector3::Cross(e1, e2);
    if (mirrored) faceNormal = -faceNormal;
    // A face is seen from the front when the ray runs against its normal: direction (0, 0, 1) with
    // normal (0, 0, -1) gives -1.
    const bool front = Vector3::Dot(d, faceNormal) < 0.0f;
    if (!front && !backfaces) continue;
    // Moller-Trumbore.
    const Vector3 p = Vector3::Cross(d, e2);
    const double detT = Vector3::Dot(e1, p);
    // The ray lies in the triangle's plane, or the triangle has no area; either way there is no
    // single crossing point.
    if (std::fabs(detT) < 1e-12) continue;
    const double invDet = 1.0 / detT;
    const Vector3 s = o - v0;
    // u and w are the weights of v1 and v2. The crossing lies inside the triangle when neither is
    // negative and their sum is at most 1.
    const double u = Vector3::Dot(s, p) * invDet;
    if (u < 0.0 || u > 1.0) continue;
    const Vector3 q = Vector3::Cross(s, e1);
    const double w = Vector3::Dot(d, q) * invDet;
    if (w < 0.0 || u + w > 1.0) continue;
    const double dist = Vector3::Dot(e2, q) * invDet;
    // Rejecting equal distances lets the first triangle in the list win on a shared edge.
    if (dist < 0.0 || dist >= best) continue;
    best = dist;
    bestTri = static_cast<int>(i / 3);
    // The weights are in the order v0, v1, v2 and add up to 1: u = 0.25 and w = 0.25 give (0.5,
    // 0.25, 0.25).
    bestBary = Vector3(static_cast<float>(1.0 - u - w), static_cast<float>(u), static_cast<float>(w));
    // A back face reports its normal turned round, so the normal faces the side the ray came from.
    bestNormal = front ? faceNormal : -faceNormal;
  }
  if (bestTri < 0 || best > maxDistance) return false;
  // Normals go through the inverse transpose.
  const Matrix4x4 normalMatrix = toLocal.transpose();
  hit->distance = static_cast<float>(best);
  hit->point = ray.GetPoint(hit->distance);
  // Under scale (2, 1, 1) a normal (1, 1, 0) becomes (0.5, 1, 0), which stays perpendicular to the
  // stretched face but needs normalising.
  hit->normal = normalMatrix.MultiplyVector(bestNormal).normalized();
  hit->triangleIndex = bestTri;
  hit->barycentricCoordinate = bestBary;
  return true;
}

// ---------------------------------------------------------------- 2D colliders

Bounds BoxCollider2D::bounds() const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  const Vector3 half(std::fabs(size_.x * s.x) * 0.5f, std::fabs(size_.y * s.y) * 0.5f, 0.0f);
  return OrientedBounds(t->TransformPoint(Vector3(offset_.x, offset_.y, 0.0f)), t->rotation(), half);
}

bool BoxCollider2D::Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  // Zero half size on z makes this a flat plate: a ray crossing the plane enters and leaves at the
  // same distance, and can hit it from either side.
  const Vector3 half(std::fabs(size_.x * s.x) * 0.5f, std::fabs(size_.y * s.y) * 0.5f, 0.0f);
  return IntersectOrientedBox(ray, t->TransformPoint(Vector3(offset_.x, offset_.y, 0.0f)), t->rotation(), half,
                              maxDistance, hit);
}

bool BoxCollider2D::OverlapPoint(const Vector2& point) const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  const Vector3 c = t->TransformPoint(Vector3(offset_.x, offset_.y, 0.0f));
  // The point takes the collider's own z, so depth plays no part. With size (2, 1) turned by 90
  // degrees about z, a point 0.9 above the centre becomes local (0.9, 0) and is inside; points on
  // the edge count too.
  const Vector3 local = Quaternion::Inverse(t->rotation()) * (Vector3(point.x, point.y, c.z) - c);
  return std::fabs(local.x) <= std::fabs(size_.x * s.x) * 0.5f && std::fabs(local.y) <= std::fabs(size_.y * s.y) * 0.5f;
}

Bounds CircleCollider2D::bounds() const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  const float r = std::fabs(radius_) * MaxAbs(s.x, s.y);
  // Bounds the square around the circle, so a turn about z makes the box larger than needed: up to
  // 1.414 for radius 1 at 45 degrees.
  return OrientedBounds(t->TransformPoint(Vector3(offset_.x, offset_.y, 0.0f)), t->rotation(), Vector3(r, r, 0.0f));
}

bool CircleCollider2D::Intersect(const Ray& ray, float maxDistance, RaycastHit* hit) const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  const float r = std::fabs(radius_) * MaxAbs(s.x, s.y);
  const Vector3 c = t->TransformPoint(Vector3(offset_.x, offset_.y, 0.0f));
  // The circle is a flat disc whose normal is the object's z axis: find where the ray crosses that
  // plane, then compare the distance from the centre with the radius.
  const Vector3 n = t->rotation() * Vector3::forward;
  const double dn = Vector3::Dot(ray.direction, n);
  // A ray running within or parallel to the plane never hits the disc, even when it would cross
  // the rim.
  if (std::fabs(dn) < 1e-12) return false;
  const double dist = Vector3::Dot(c - ray.origin, n) / dn;
  if (dist < 0.0 || dist > maxDistance) return false;
  const Vector3 p = ray.GetPoint(static_cast<float>(dist));
  if ((p - c).sqrMagnitude() > r * r) return false;
  hit->distance = static_cast<float>(dist);
  hit->point = p;
  // The normal is chosen to face the side the ray came from, so the disc can be hit from both
  // sides.
  hit->normal = dn > 0.0 ? -n : n;
  return true;
}

bool CircleCollider2D::OverlapPoint(const Vector2& point) const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  const float r = std::fabs(radius_) * MaxAbs(s.x, s.y);
  const Vector3 c = t->TransformPoint(Vector3(offset_.x, offset_.y, 0.0f));
  const Vector3 local = Quaternion::Inverse(t->rotation()) * (Vector3(point.x, point.y, c.z) - c);
  return local.x * local.x + local.y * local.y <= r * r;
}

// ---------------------------------------------------------------- Physics

bool Physics::queriesHitTriggers() { return Settings().hitTriggers; }
void Physics::SetQueriesHitTriggers(bool value) { Settings().hitTriggers = value; }
bool Physics::queriesHitBackfaces() { return Settings().hitBackfaces; }
void Physics::SetQueriesHitBackfaces(bool value) { Settings().hitBackfaces = value; }

int Physics::colliderCount() { return static_cast<int>(Registry().size()); }

// Only the settings go back to their defaults. The list of colliders is left alone, because live
// colliders still hold indices into it.
void Physics::ResetForTests() { Settings() = PhysicsSettings(); }

namespace {

struct Candidate {
  RaycastHit hit;
  int64_t id;
};

// Equal distances are decided by instance id, so the result does not depend on the list order,
// which changes as colliders are disabled.
bool Before(const Candidate& a, const Candidate& b) {
  if (a.hit.distance != b.hit.distance) return a.hit.distance < b.hit.distance;
  return a.id < b.id;
}

bool Eligible(const Collider* c, int layerMask, bool hitTriggers) {
  const GameObject* go = c->gameObject();
  if (go == nullptr || !c->isActiveAndEnabled()) return false;
  const int layer = go->layer();
  // The range test comes first because shifting by a negative amount or by 32 and more is
  // undefined. A mask of 33 lets through layers 0 and 5.
  if (layer < 0 || layer > 31 || (layerMask & (1 << layer)) == 0) return false;
  if (c->isTrigger() && !hitTriggers) return false;
  return true;
}

// Every hit of the cast, unsorted, into out (which is cleared first).
void Collect(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers,
             std::vector<Candidate>& out) {
  // Clearing comes before the argument check, so that a refused ray does not return the hits of
  // the previous query.
  out.clear();
  if (!(maxDistance >= 0.0f) || ray.direction.sqrMagnitude() == 0.0f) return;
  const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal ? Settings().hitTriggers
                                                                          : triggers == QueryTriggerInteraction::Collide;
  for (Collider* c : Registry()) {
    if (!Eligible(c, layerMask, hitTriggers)) continue;
    Candidate cand;
    if (!c->Intersect(ray, maxDistance, &cand.hit)) continue;
    // Intersect fills in the geometry only; the collider reference has to be added here, as
    // Collider::Raycast does for its own result.
    cand.hit.collider_ = Ref<Collider>(c);
    cand.id = c->GetInstanceID();
    out.push_back(std::move(cand));
  }
}

// One buffer is reused by the raycasts to save allocations. Each query overwrites it, so results
// are copied out before returning and no query may start while another still reads it.
std::vector<Candidate>& Scratch() {
  static std::vector<Candidate> scratch;
  return scratch;
}

}  // namespace

// hit may be null when only yes or no matters, and it is left untouched on a miss. Finding the
// minimum takes one pass, without a sort.
bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  auto& found = Scratch();
  Collect(ray, maxDistance, layerMask, triggers, found);
  if (found.empty()) return false;
  auto best = std::min_element(found.begin(), found.end(), Before);
  if (hit) *hit = best->hit;
  return true;
}

int Physics::RaycastNonAlloc(const Ray& ray, RaycastHit* results, int capacity, float maxDistance, int layerMask,
                             QueryTriggerInteraction triggers) {
  if (results == nullptr || capacity <= 0) return 0;
  auto& found = Scratch();
  Collect(ray, maxDistance, layerMask, triggers, found);
  const size_t n = std::min(found.size(), static_cast<size_t>(capacity));
  // Sorts only as much as fits: with 5 hits and a capacity of 2, the two nearest are written in
  // order and 2 is returned. Slots past the returned count keep their old contents.
  std::partial_sort(found.begin(), found.begin() + static_cast<ptrdiff_t>(n), found.end(), Before);
  for (size_t i = 0; i < n; ++i) results[i] = found[i].hit;
  return static_cast<int>(n);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
  auto& found = Scratch();
  Collect(ray, maxDistance, layerMask, triggers, found);
  std::sort(found.begin(), found.end(), Before);
  std::vector<RaycastHit> out;
  out.reserve(found.size());
  for (auto& c : found) out.push_back(c.hit);
  return out;
}

// ---------------------------------------------------------------- Physics2D

std::vector<Collider*> Physics2D::OverlapPointAll(const Vector2& point, int layerMask) {
  std::vector<Collider*> out;
  for (Collider* c : Registry()) {
    // There is no trigger parameter here, so the global setting decides.
    if (!Eligible(c, layerMask, Settings().hitTriggers)) continue;
    bool inside = false;
    // The list holds 3D colliders as well; whatever is neither a 2D box nor a circle leaves inside
    // false and is passed over.
    if (auto* box = dynamic_cast<BoxCollider2D*>(c))
      inside = box->OverlapPoint(point);
    else if (auto* circle = dynamic_cast<CircleCollider2D*>(c))
      inside = circle->OverlapPoint(point);
    if (inside) out.push_back(c);
  }
  // There is no distance to sort by, so instance ids give a repeatable order.
  std::sort(out.begin(), out.end(),
            [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  return out;
}

// With several colliders under the point, the one with the lowest instance id is returned,
// whatever its depth.
Collider* Physics2D::OverlapPoint(const Vector2& point, int layerMask) {
  std::vector<Collider*> all = OverlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

}  // namespace ostrel
