#pragma once
// Asset fields of components in object templates: a std::shared_ptr to a
// mesh, material, animation clip, texture or object template, written
// {"asset": "<resource path>"} and resolved when the template loads, so that
// an unknown path fails the load with a TemplateError naming it.
//
// Data assets (content models) load through Resources by their own type.
// Other paths resolve, in order, through the code-built assets registered here
// (the hex mesh), then the typed loaders of Resources: meshes, materials and
// clips from JSON files (formats below), textures from images, templates
// through ObjectTemplate::Load.
//
//   mesh      {"vertices": [[x,y,z], ...], "triangles": [i, ...], "uv": [[u,v], ...]}
//   material  {"shader": "Varn/Tile", "renderQueue": -1, "floats": {"_Alpha": 1},
//              "colors": {"_Color": {"r":1,"g":1,"b":1,"a":1}}, "textures": {"_MainTex": "<path>"}}
//   clip      {"length": 1.0, "events": [{"time": 1.0, "functionName": "..."}]}
//
// An asset that came from no path (made in code) is written as a handle to
// the live asset, so copying an object keeps it; such a handle means nothing
// in a file.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/io/scriptable_object.h"

namespace ostrel {

class Mesh;

namespace asset_fields {

// Limits for asset files (outside input).
inline constexpr size_t kMaxMeshVertices = 65536;
inline constexpr size_t kMaxMeshIndices = 3 * 65536;
inline constexpr size_t kMaxClipEvents = 256;

// A mesh built in code under a resource path; Find gives the same mesh each time.
void RegisterMesh(std::string path, std::function<std::shared_ptr<Mesh>()> build);

// Makes Resources load meshes, materials and clips from JSON. Safe to call again.
void RegisterLoaders();

// The asset of type `type` at `path`, or null (logged by the loader).
std::shared_ptr<Object> Load(const std::type_info& type, std::string_view path);

// The path an asset was resolved from ("" when none).
std::string PathOf(const Object* asset);
// Remembers where an asset came from, so that it is written back the same way.
void RememberPath(const std::shared_ptr<Object>& asset, std::string path);

Json Write(const std::shared_ptr<Object>& asset);
using TypedLoader = std::shared_ptr<Object> (*)(std::string_view path);
// Throws JsonError for a malformed value or an unknown path. `load` (when
// given) loads the path instead of the built-in table.
std::shared_ptr<Object> Read(const Json& json, const std::type_info& type, const std::string& path,
                             TypedLoader load = nullptr);

}  // namespace asset_fields

template <class T>
  requires std::is_base_of_v<Object, T>
struct JsonCodec<std::shared_ptr<T>> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const std::shared_ptr<T>& asset) {
    return asset_fields::Write(std::static_pointer_cast<Object>(std::const_pointer_cast<std::remove_const_t<T>>(asset)));
  }
  static void Read(const Json& json, std::shared_ptr<T>& asset, const std::string& path) {
    asset_fields::TypedLoader load = nullptr;
    // Data assets (content models) load through their own type.
    if constexpr (std::is_base_of_v<ScriptableObject, T>)
      load = [](std::string_view p) { return std::static_pointer_cast<Object>(Resources::Load<T>(p)); };
    std::shared_ptr<Object> loaded = asset_fields::Read(json, typeid(T), path, load);
    if (!loaded) {
      asset.reset();
      return;
    }
    auto typed = std::dynamic_pointer_cast<T>(loaded);
    if (!typed) throw JsonError(path, "asset \"" + asset_fields::PathOf(loaded.get()) + "\" is not a " + TypeName<T>());
    asset = std::move(typed);
  }
};

}  // namespace ostrel
