/*
 * Converts asset pointers to JSON references and back, and loads the assets that the references
 * name. Load picks a loader by the requested type and records the path under the asset's instance
 * id; Write looks that path up and stores it as the reference. An asset without a recorded path is
 * written as an instance handle, which Read can resolve only in the same process and while the
 * asset is alive. The JSON parsers for meshes, materials and clips are registered on the first
 * Load. One registry with one mutex holds the mesh builders, built meshes, paths and handles.
 */
#include "platform/engine/world/asset_fields.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/engine/world/animation.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/render.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/world/texture.h"

namespace ostrel::asset_fields {
namespace {

// The mutex guards all four maps and is not recursive, so no function here may call another one
// that locks it while holding it. Built meshes are kept alive by this table; handles are weak and
// do not extend an asset's life.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::function<std::shared_ptr<Mesh>()>, std::less<>> builders;
  std::map<std::string, std::shared_ptr<Mesh>, std::less<>> built;
  // Paths by instance id; handles of path-less assets by instance id.
  std::unordered_map<int64_t, std::string> paths;
  std::unordered_map<int64_t, std::weak_ptr<Object>> handles;
};

// Allocated once and not deleted, so the registry can still be used while other static objects are
// destroyed at exit. Initialization of the local static is thread-safe.
Registry& Reg() {
  static Registry* registry = new Registry();
  return *registry;
}

// Marks a reference as a live instance instead of a resource path. Write and Read must agree on
// it, and a resource path that starts with it would be taken for a handle.
constexpr std::string_view kHandlePrefix = "#instance:";

// Assets are named after their file: "props/rock.json" gives "rock". Only the last extension is
// removed.
std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Returns a null Json as the failure signal, which the loaders test before reading. Parsing runs
// with exceptions off, so malformed text comes back as a discarded value and is logged like any
// valid JSON that is not an object.
Json ParseBytes(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
  Json json = Json::parse(TextAsset::DecodeText(bytes), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    Debug::LogError(fullPath + ": not a JSON object");
    return Json();
  }
  return json;
}

// Accepts integers as well as fractions; where is the JSON path shown in the error.
float Number(const Json& j, const std::string& where) {
  if (!j.is_number()) throw JsonError(where, "expected a number");
  return j.get<float>();
}

std::vector<Vector3> ReadPoints3(const Json& array, const std::string& where) {
  if (!array.is_array()) throw JsonError(where, "expected an array");
  // Checked before the reserve, so an oversized array is refused before memory is set aside for
  // it.
  if (array.size() > kMaxMeshVertices) throw JsonError(where, "too many vertices");
  std::vector<Vector3> out;
  out.reserve(array.size());
  for (size_t i = 0; i < array.size(); ++i) {
    const Json& p = array[i];
    // Built per point, so an error in any of the three components names the entry it is in.
    const std::string at = JsonPathIndex(where, i);
    if (!p.is_array() || p.size() != 3) throw JsonError(at, "expected [x, y, z]");
    out.emplace_back(Number(p[0], at), Number(p[1], at), Number(p[2], at));
  }
  return out;
}

// Builds a mesh from "vertices" and the optional "triangles" and "uv". Helpers report bad data by
// throwing; the catch below logs it with the file name and returns null, so a partly filled mesh
// does not reach the caller.
std::shared_ptr<Mesh> LoadMesh(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
  const Json json = ParseBytes(fullPath, bytes);
  if (json.is_null()) return nullptr;
  try {
    if (!json.contains("vertices")) throw JsonError("vertices", "a mesh needs vertices");
    auto mesh = std::make_shared<Mesh>(Stem(fullPath));
    mesh->SetVertices(ReadPoints3(json["vertices"], "vertices"));
    // Reading a missing key through a const Json is not allowed, hence the contains test. Without
    // the key the list is empty; the reference keeps the temporary alive.
    const Json& triangles = json.contains("triangles") ? json["triangles"] : Json::array();
    if (!triangles.is_array() || triangles.size() > kMaxMeshIndices) throw JsonError("triangles", "expected at most 196608 indices");
    std::vector<int> indices;
    indices.reserve(triangles.size());
    for (const Json& t : triangles) {
      if (!t.is_number_integer()) throw JsonError("triangles", "expected integers");
      indices.push_back(t.get<int>());
    }
    // Has to follow SetVertices, because the indices are checked against the vertices already in
    // the mesh.
    if (!mesh->SetTriangles(std::move(indices))) throw JsonError("triangles", "indices do not fit the vertices");
    if (json.contains("uv")) {
      const Json& uv = json["uv"];
      // The entries pair up with vertices by index, so a shorter or longer list is refused.
      if (!uv.is_array() || uv.size() != mesh->vertices().size()) throw JsonError("uv", "expected one entry per vertex");
      std::vector<Vector2> uvs;
      for (size_t i = 0; i < uv.size(); ++i) {
        const std::string at = JsonPathIndex("uv", i);
        if (!uv[i].is_array() || uv[i].size() != 2) throw JsonError(at, "expected [u, v]");
        uvs.emplace_back(Number(uv[i][0], at), Number(uv[i][1], at));
      }
      mesh->SetUV(std::move(uvs));
    }
    return mesh;
  } catch (const std::exception& e) {
    Debug::LogError(fullPath + ": " + e.what());
    return nullptr;
  }
}

// Builds a material from optional members, with the "Standard" shader when none is named. One bad
// member fails the whole material: the error is logged and null is returned.
std::shared_ptr<Material> LoadMaterial(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
  const Json json = ParseBytes(fullPath, bytes);
  if (json.is_null()) return nullptr;
  try {
    const Json& shader = json.contains("shader") ? json["shader"] : Json("Standard");
    if (!shader.is_string()) throw JsonError("shader", "expected a string");
    auto material = std::make_shared<Material>(shader.get<std::string>());
    material->SetName(Stem(fullPath));
    if (json.contains("renderQueue")) {
      if (!json["renderQueue"].is_number_integer()) throw JsonError("renderQueue", "expected an integer");
      const int64_t queue = json["renderQueue"].get<int64_t>();
      // Limited to -1..5000 while still 64 bits wide, then narrowed to int: 9000 becomes 5000 and
      // -7 becomes -1.
      material->SetRenderQueue(queue < -1 ? -1 : (queue > 5000 ? 5000 : static_cast<int>(queue)));
    }
    if (json.contains("floats")) {
      const Json& floats = json_detail::ExpectObject(json["floats"], "floats");
      for (auto it = floats.begin(); it != floats.end(); ++it)
        material->SetFloat(it.key(), json_detail::ReadFloat(it.value(), JsonPathField("floats", it.key())));
    }
    if (json.contains("colors")) {
      const Json& colors = json_detail::ExpectObject(json["colors"], "colors");
      for (auto it = colors.begin(); it != colors.end(); ++it) {
        Color c;
        ReadJsonValue(it.value(), c, JsonPathField("colors", it.key()));
        material->SetColor(it.key(), c);
      }
    }
    if (json.contains("textures")) {
      const Json& textures = json_detail::ExpectObject(json["textures"], "textures");
      for (auto it = textures.begin(); it != textures.end(); ++it) {
        if (!it.value().is_string()) throw JsonError(JsonPathField("textures", it.key()), "expected a path");
        std::shared_ptr<Texture> texture = Resources::Load<Texture>(it.value().get<std::string>());
        // A texture that cannot be loaded is an error for the material instead of an empty slot.
        if (!texture) throw JsonError(JsonPathField("textures", it.key()), "unknown texture \"" + it.value().get<std::string>() + "\"");
        material->SetTexture(it.key(), texture);
      }
    }
    return material;
  } catch (const std::exception& e) {
    Debug::LogError(fullPath + ": " + e.what());
    return nullptr;
  }
}

// Reads only a length and events, so a clip loaded here has no curves: playing it fires events but
// moves nothing.
std::shared_ptr<AnimationClip> LoadClip(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
  const Json json = ParseBytes(fullPath, bytes);
  if (json.is_null()) return nullptr;
  try {
    auto clip = std::make_shared<AnimationClip>(Stem(fullPath), 0.0f);
    // Set before the events are added, because adding an event can lengthen the clip: a length of
    // 1 with an event at 1.5 ends up as 1.5. Setting it afterwards would cut that back.
    if (json.contains("length")) clip->SetLength(json_detail::ReadFloat(json["length"], "length"));
    if (json.contains("events")) {
      const Json& events = json_detail::ExpectArray(json["events"], "events");
      if (events.size() > kMaxClipEvents) throw JsonError("events", "too many events");
      for (size_t i = 0; i < events.size(); ++i) {
        const std::string at = JsonPathIndex("events", i);
        const Json& e = json_detail::ExpectObject(events[i], at);
        AnimationEvent event;
        json_detail::ReadMember(e, "time", event.time, at);
        json_detail::ReadMember(e, "functionName", event.functionName, at);
        json_detail::ReadMember(e, "stringParameter", event.stringParameter, at);
        clip->AddEvent(std::move(event));
      }
    }
    return clip;
  } catch (const std::exception& e) {
    Debug::LogError(fullPath + ": " + e.what());
    return nullptr;
  }
}

// Chooses the loader by exact type, so a derived type that is not listed gives null. For meshes
// the order is: one already built, then a registered builder, then a resource file.
std::shared_ptr<Object> LoadUncached(const std::type_info& type, std::string_view path) {
  if (type == typeid(Mesh)) {
    Registry& r = Reg();
    std::function<std::shared_ptr<Mesh>()> build;
    {
      // The lock covers only the lookup, and the builder is copied out. It then runs unlocked, so
      // a builder may itself load or register assets without deadlocking on the mutex.
      std::lock_guard<std::mutex> lock(r.mutex);
      if (auto it = r.built.find(path); it != r.built.end()) return it->second;
      if (auto it = r.builders.find(path); it != r.builders.end()) build = it->second;
    }
    if (build) {
      std::shared_ptr<Mesh> mesh = build();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.built.emplace(std::string(path), mesh);
      return mesh;
    }
    return Resources::Load<Mesh>(path);
  }
  if (type == typeid(Material)) return Resources::Load<Material>(path);
  if (type == typeid(AnimationClip)) return Resources::Load<AnimationClip>(path);
  if (type == typeid(Texture)) return Resources::Load<Texture>(path);
  if (type == typeid(Texture2D)) return Resources::Load<Texture2D>(path);
  if (type == typeid(Sprite)) return Resources::Load<Sprite>(path);
  if (type == typeid(ObjectTemplate)) return ObjectTemplate::Load(path);
  return nullptr;
}

}  // namespace

// Makes a path load from code instead of a file. Registering a path again replaces its builder;
// meshes already handed out stay with their holders.
void RegisterMesh(std::string path, std::function<std::shared_ptr<Mesh>()> build) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Dropping the built mesh makes the next load run the new builder. This must come first, as the
  // path is moved from on the next line.
  r.built.erase(path);
  r.builders.insert_or_assign(std::move(path), std::move(build));
}

void RegisterLoaders() {
  static std::once_flag once;
  // Runs once per process however often Load is called; a second thread arriving during the first
  // run waits until registration is complete.
  std::call_once(once, [] {
    Resources::RegisterLoader<Mesh>({".json"}, LoadMesh);
    Resources::RegisterLoader<Material>({".json"}, LoadMaterial);
    Resources::RegisterLoader<AnimationClip>({".json"}, LoadClip);
    RegisterTextureResourceLoader();
  });
}

// Records the path only on success, so that Write can later turn the asset back into the same
// reference. Null means an unsupported type or a failed load.
std::shared_ptr<Object> Load(const std::type_info& type, std::string_view path) {
  RegisterLoaders();
  std::shared_ptr<Object> asset = LoadUncached(type, path);
  if (asset) RememberPath(asset, std::string(path));
  return asset;
}

// An empty string means null or no recorded path, which Write takes as the sign to use a handle.
// The path is returned as a copy, since the table may change once the lock is released.
std::string PathOf(const Object* asset) {
  if (asset == nullptr) return {};
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.paths.find(asset->GetInstanceID());
  return it == r.paths.end() ? std::string() : it->second;
}

// The latest path wins when an asset is remembered under more than one.
void RememberPath(const std::shared_ptr<Object>& asset, std::string path) {
  if (!asset) return;
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.paths.insert_or_assign(asset->GetInstanceID(), std::move(path));
}

// Null becomes JSON null, which Read turns back into a null pointer. Otherwise the result is an
// object with one "asset" string, either a path or a handle such as "#instance:42".
Json Write(const std::shared_ptr<Object>& asset) {
  if (!asset) return Json(nullptr);
  // PathOf locks the registry itself and has released it by the time the block below locks it
  // again.
  std::string path = PathOf(asset.get());
  if (path.empty()) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Drop handles of assets that are gone, so the table stays small.
    for (auto it = r.handles.begin(); it != r.handles.end();) it = it->second.expired() ? r.handles.erase(it) : std::next(it);
    r.handles[asset->GetInstanceID()] = asset;
    path = std::string(kHandlePrefix) + std::to_string(asset->GetInstanceID());
  }
  Json out = Json::object();
  out["asset"] = path;
  return out;
}

// Resolves what Write produced. Only JSON null gives a null pointer; a reference that cannot be
// resolved throws with the JSON path of the field, so callers can tell "no asset" from "missing
// asset".
std::shared_ptr<Object> Read(const Json& json, const std::type_info& type, const std::string& path,
                             TypedLoader load) {
  if (json.is_null()) return nullptr;
  if (!json.is_object()) ThrowJsonTypeError(path, "asset reference", json);
  static constexpr std::string_view kKeys[] = {"asset"};
  json_detail::CheckKeys(json, kKeys, path);
  const std::string where = JsonPathField(path, "asset");
  auto it = json.find("asset");
  if (it == json.end() || !it->is_string()) throw JsonError(where, "expected a resource path");
  const std::string name = it->get<std::string>();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (name.rfind(kHandlePrefix, 0) == 0) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    int64_t id = 0;
    try {
      // Throws when no number follows the prefix or when it does not fit; both are reported as an
      // unknown asset at this field.
      id = std::stoll(name.substr(kHandlePrefix.size()));
    } catch (const std::exception&) {
      throw JsonError(where, "unknown asset \"" + name + "\"");
    }
    auto found = r.handles.find(id);
    // Taking a strong reference in one step means the asset cannot vanish between the check and
    // the return.
    std::shared_ptr<Object> live = found == r.handles.end() ? nullptr : found->second.lock();
    if (!live) throw JsonError(where, "unknown asset \"" + name + "\"");
    return live;
  }
  std::shared_ptr<Object> asset;
  if (load != nullptr) {
    asset = load(name);
    // A caller's own loader bypasses Load, so the path has to be recorded here for a later Write.
    if (asset) RememberPath(asset, name);
  } else {
    asset = Load(type, name);
  }
  if (!asset) throw JsonError(where, "unknown asset \"" + name + "\"");
  return asset;
}

}  // namespace ostrel::asset_fields
