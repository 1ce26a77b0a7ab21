#pragma once
// Reflected fields of the render and physics components, so that object
// templates can carry meshes, materials, colliders, clips and particle
// systems. Register them with RegisterRenderComponents (safe to call again).
//
//   MeshFilter      "sharedMesh"        {"asset": "Meshes/Hex"}
//   MeshRenderer    "sharedMaterials"   [{"asset": "Materials/Tile"}, ...]
//   BoxCollider     "center", "size", "isTrigger"
//   SphereCollider  "center", "radius", "isTrigger"
//   Animation       "clips" (each added under its name), "playAutomatically"
//   ParticleSystem  "playOnAwake", "loop", "duration", "startLifetime"
//
// The code-built mesh "Meshes/Hex" is a pointy-top hex of circumradius 1 in
// the x-y plane, corner i at 30 + 60*i degrees.

#include <memory>

#include "platform/engine/world/animation.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"

namespace ostrel {

inline constexpr const char* kHexMeshPath = "Meshes/Hex";
std::shared_ptr<Mesh> BuildHexMesh(float circumradius = 1.0f);

void RegisterRenderComponents();

const TypeInfo& OstrelTypeInfo(detail::Tag<MeshFilter>);
const TypeInfo& OstrelTypeInfo(detail::Tag<MeshRenderer>);
const TypeInfo& OstrelTypeInfo(detail::Tag<BoxCollider>);
const TypeInfo& OstrelTypeInfo(detail::Tag<SphereCollider>);
const TypeInfo& OstrelTypeInfo(detail::Tag<Animation>);
const TypeInfo& OstrelTypeInfo(detail::Tag<ParticleSystem>);

// A field read and written through functions of the owner instead of a
// member: Get(const C&) -> V and Set(C&, const V&).
template <class C, class V, V (*Get)(const C&), void (*Set)(C&, const V&)>
FieldInfo PropertyField(std::string name) {
  static const ValueInfo info = [] {
    ValueInfo v{};
    v.kind = FieldKind::Custom;
    v.type = &typeid(V);
    v.write = [](const void* owner) -> Json { return JsonCodec<V>::Write(Get(*static_cast<const C*>(owner))); };
    v.read = [](const Json& json, void* owner, const std::string& path) {
      V value = Get(*static_cast<C*>(owner));
      JsonCodec<V>::Read(json, value, path);
      Set(*static_cast<C*>(owner), value);
    };
    v.record = nullptr;
    v.element = nullptr;
    v.fixed_size = 0;
    v.type_name = [] { return TypeName<V>(); };
    return v;
  }();
  return FieldInfo(std::move(name), &info, [](void* owner) { return owner; });
}

}  // namespace ostrel
