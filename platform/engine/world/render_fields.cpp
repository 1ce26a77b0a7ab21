/*
 * Gives six component types a table of named fields that templates can read and write as JSON.
 * Each field goes through a getter and setter pair defined here: PropertyField reads the current
 * value, lets the JSON codec change it, then passes the result to the setter, so setter side
 * effects and clamps apply to loaded data too. The OstrelTypeInfo overloads hold these tables.
 * RegisterRenderComponents must run before templates name these types or the built-in hex mesh.
 */
#include "platform/engine/world/render_fields.h"

#include <mutex>

#include "platform/engine/io/component_registry.h"

namespace ostrel {
namespace {

// Joins the name and typeid of C to its field list, so both come from the same template argument
// and cannot disagree.
template <class C>
TypeInfo MakeInfo(std::vector<FieldInfo> fields) {
  return TypeInfo(TypeName<C>(), &typeid(C), nullptr, std::move(fields));
}

// Uses sharedMesh() and not mesh(), which would give the filter its own copy on first access.
// Saving a field must not change the component or break sharing between objects.
std::shared_ptr<Mesh> GetMesh(const MeshFilter& f) { return f.sharedMesh(); }
void SetMesh(MeshFilter& f, const std::shared_ptr<Mesh>& m) { f.SetSharedMesh(m); }

using Materials = std::vector<std::shared_ptr<Material>>;
// Returns the shared materials by value. Going through materials() would create per-renderer
// instances, which are different objects from the loaded assets.
Materials GetMaterials(const MeshRenderer& r) { return r.sharedMaterials(); }
void SetMaterials(MeshRenderer& r, const Materials& m) { r.SetSharedMaterials(m); }

// One template serves both collider types. Setters take even a bool by const reference because
// PropertyField accepts function pointers of exactly that shape.
template <class C>
bool GetTrigger(const C& c) { return c.isTrigger(); }
template <class C>
void SetTrigger(C& c, const bool& v) { c.SetIsTrigger(v); }
template <class C>
Vector3 GetCenter(const C& c) { return c.center(); }
template <class C>
void SetCenter(C& c, const Vector3& v) { c.SetCenter(v); }
Vector3 GetSize(const BoxCollider& c) { return c.size(); }
void SetSize(BoxCollider& c, const Vector3& v) { c.SetSize(v); }
float GetRadius(const SphereCollider& c) { return c.radius(); }
void SetRadius(SphereCollider& c, const float& v) { c.SetRadius(v); }

using Clips = std::vector<std::shared_ptr<AnimationClip>>;
// Collects the clips in the order states() gives them. A state without a clip is skipped, so the
// result can be shorter than the state list.
Clips GetClips(const Animation& a) {
  Clips out;
  // The getter has to take a const owner to fit PropertyField, while states() is called on a
  // mutable one; the loop itself changes nothing.
  for (AnimationState* s : const_cast<Animation&>(a).states())
    if (s->clip()) out.push_back(s->clip());
  return out;
}
// Replaces the whole clip list: existing states are removed first, then every non-null clip is
// added under its own name.
void SetClips(Animation& a, const Clips& clips) {
  for (AnimationState* s : a.states()) a.RemoveClip(s->name());
  for (const auto& clip : clips) {
    if (!clip) continue;
    a.AddClip(clip, clip->name());
    // The first clip added becomes the default when there is none. With clips A and B and no
    // default, A is set and B leaves it alone.
    if (!a.clip()) a.SetClip(clip);
  }
}
bool GetAuto(const Animation& a) { return a.playAutomatically(); }
void SetAuto(Animation& a, const bool& v) { a.SetPlayAutomatically(v); }

bool GetPlayOnAwake(const ParticleSystem& p) { return p.main().playOnAwake; }
void SetPlayOnAwake(ParticleSystem& p, const bool& v) { p.main().playOnAwake = v; }
bool GetLoop(const ParticleSystem& p) { return p.main().loop; }
void SetLoop(ParticleSystem& p, const bool& v) { p.main().loop = v; }
float GetDuration(const ParticleSystem& p) { return p.main().duration; }
// Durations under 0.05 are raised to it, so 0.01 loads as 0.05. The clamp lives in this setter;
// code that writes main().duration directly bypasses it.
void SetDuration(ParticleSystem& p, const float& v) { p.main().duration = v < 0.05f ? 0.05f : v; }
float GetLifetime(const ParticleSystem& p) { return p.main().startLifetime; }
void SetLifetime(ParticleSystem& p, const float& v) { p.main().startLifetime = v < 0.0f ? 0.0f : v; }

}  // namespace

// Builds a fan of six triangles around a centre vertex, giving 7 vertices and 18 indices. With
// circumradius 2, corner 0 lies at about (1.732, 1, 0) and the bounds reach 2 up and down from the
// centre.
std::shared_ptr<Mesh> BuildHexMesh(float circumradius) {
  auto mesh = std::make_shared<Mesh>("Hex");
  std::vector<Vector3> vertices{Vector3::zero};
  std::vector<Vector2> uv{Vector2(0.5f, 0.5f)};
  static constexpr float kCos[6] = {0.8660254f, 0.0f, -0.8660254f, -0.8660254f, 0.0f, 0.8660254f};
  static constexpr float kSin[6] = {0.5f, 1.0f, 0.5f, -0.5f, -1.0f, -0.5f};
  for (int i = 0; i < 6; ++i) {
    vertices.emplace_back(kCos[i] * circumradius, kSin[i] * circumradius, 0.0f);
    // Texture coordinates ignore circumradius, so a hex of any size shows the same part of the
    // texture. Corner 0 maps to about (0.933, 0.75), corner 1 to (0.5, 1).
    uv.emplace_back(0.5f + 0.5f * kCos[i], 0.5f + 0.5f * kSin[i]);
  }
  std::vector<int> triangles;
  // Clockwise seen from -z, the side the board camera looks at.
  for (int i = 0; i < 6; ++i) {
    triangles.push_back(0);
    triangles.push_back(1 + i);
    // Corners start at index 1 because the centre is 0. The modulo closes the fan: for i = 5 the
    // triangle is 0, 6, 1.
    triangles.push_back(1 + (i + 1) % 6);
  }
  // Vertices go in before triangles, since SetTriangles refuses indices outside the current
  // vertices. Normals come last because they are computed from both.
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  mesh->SetUV(std::move(uv));
  mesh->RecalculateNormals();
  return mesh;
}

// The tag argument just selects the overload. The table is a function-local static, built once on
// first call, so it does not depend on initialisation order between source files and the returned
// reference stays valid.
const TypeInfo& OstrelTypeInfo(detail::Tag<MeshFilter>) {
  static const TypeInfo info =
      MakeInfo<MeshFilter>({PropertyField<MeshFilter, std::shared_ptr<Mesh>, GetMesh, SetMesh>("sharedMesh")});
  return info;
}
const TypeInfo& OstrelTypeInfo(detail::Tag<MeshRenderer>) {
  static const TypeInfo info =
      MakeInfo<MeshRenderer>({PropertyField<MeshRenderer, Materials, GetMaterials, SetMaterials>("sharedMaterials")});
  return info;
}
const TypeInfo& OstrelTypeInfo(detail::Tag<BoxCollider>) {
  static const TypeInfo info = MakeInfo<BoxCollider>({
      PropertyField<BoxCollider, Vector3, GetCenter<BoxCollider>, SetCenter<BoxCollider>>("center"),
      PropertyField<BoxCollider, Vector3, GetSize, SetSize>("size"),
      PropertyField<BoxCollider, bool, GetTrigger<BoxCollider>, SetTrigger<BoxCollider>>("isTrigger"),
  });
  return info;
}
const TypeInfo& OstrelTypeInfo(detail::Tag<SphereCollider>) {
  static const TypeInfo info = MakeInfo<SphereCollider>({
      PropertyField<SphereCollider, Vector3, GetCenter<SphereCollider>, SetCenter<SphereCollider>>("center"),
      PropertyField<SphereCollider, float, GetRadius, SetRadius>("radius"),
      PropertyField<SphereCollider, bool, GetTrigger<SphereCollider>, SetTrigger<SphereCollider>>("isTrigger"),
  });
  return info;
}
const TypeInfo& OstrelTypeInfo(detail::Tag<Animation>) {
  static const TypeInfo info = MakeInfo<Animation>({
      PropertyField<Animation, Clips, GetClips, SetClips>("clips"),
      PropertyField<Animation, bool, GetAuto, SetAuto>("playAutomatically"),
  });
  return info;
}
const TypeInfo& OstrelTypeInfo(detail::Tag<ParticleSystem>) {
  static const TypeInfo info = MakeInfo<ParticleSystem>({
      PropertyField<ParticleSystem, bool, GetPlayOnAwake, SetPlayOnAwake>("playOnAwake"),
      PropertyField<ParticleSystem, bool, GetLoop, SetLoop>("loop"),
      PropertyField<ParticleSystem, float, GetDuration, SetDuration>("duration"),
      PropertyField<ParticleSystem, float, GetLifetime, SetLifetime>("startLifetime"),
  });
  return info;
}

void RegisterRenderComponents() {
  static std::once_flag once;
  // Repeated or concurrent calls run the body once. If it throws, the flag stays unset and the
  // next call tries again.
  std::call_once(once, [] {
    asset_fields::RegisterLoaders();
    // The asset path stands for the hex of circumradius 1; other sizes come from calling
    // BuildHexMesh directly.
    asset_fields::RegisterMesh(kHexMeshPath, [] { return BuildHexMesh(1.0f); });
    ComponentRegistry::Register<MeshFilter>();
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<Animation>();
    ComponentRegistry::Register<ParticleSystem>();
  });
}

}  // namespace ostrel
