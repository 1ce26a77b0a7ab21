#pragma once
// Object templates: trees of scene objects that Instantiate copies, made
// either by a builder function (screens, HUDs) or from JSON data (content).
//
// Data form of one object (every key optional; the root's name defaults to
// the template's name):
//   { "id": "<local id>", "name": "Tile", "tag": "Untagged", "layer": 0, "active": true,
//     "position": {"x":0,"y":0,"z":0}, "rotation": {"x":0,"y":0,"z":0,"w":1} | "euler": {...},
//     "scale": {"x":1,"y":1,"z":1},
//     "components": [{"type": "MOSK.VARN.Tile", "enabled": true, "fields": {...}}],
//     "children": [ <object>, ... ] }
// Pose values are local to the parent. Components are created through the
// ComponentRegistry and their "fields" read through reflection. A Ref<T>
// field names an object of the same template as {"object": "<local id>"}
// (the object, or its first component that is a T) or {"component":
// "<TypeName>", "object": "<local id>"}; references resolve once the whole
// copy is built.
//
// Loading checks everything a copy needs (keys, types, component types,
// field names and values, references), so a template that loads always
// instantiates; a template that fails gives a TemplateError naming the file
// and the JSON path, and no template.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

class Transform;

// A template that does not load: "<source>: <path>: <message>".
class TemplateError : public JsonError {
 public:
  TemplateError(std::string source, const JsonError& error);
  const std::string& source() const { return source_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string source_;
  std::string message_;
};

class ObjectTemplate : public Object {
 public:
  using Builder = std::function<void(GameObject& root)>;

  // Nesting of children beyond this is refused.
  static constexpr int kMaxDepth = 100;

  // A template whose copies `builder` fills in; the root arrives named `name`.
  static std::shared_ptr<ObjectTemplate> FromBuilder(std::string name, Builder builder);
  // A data template. Throws TemplateError (with `source`, usually the file) when it does not load.
  static std::shared_ptr<ObjectTemplate> FromJson(std::string name, const Json& json, std::string source = {});
  static std::shared_ptr<ObjectTemplate> FromJsonText(std::string name, std::string_view text,
                                                      std::string source = {});

  // Builder templates known by path; Load finds them before data files.
  static void Register(std::string path, Builder builder);
  static void Unregister(std::string_view path);
  // Makes Resources::Load<ObjectTemplate>("templates/Tile") read data/templates/Tile.json.
  // A file that does not load logs its error and gives no template. Safe to call again.
  static void RegisterResourceLoader();
  // A registered builder template, else the data template through Resources;
  // nullptr (logged) when neither exists or the file does not load.
  static std::shared_ptr<ObjectTemplate> Load(std::string_view path);

  bool isBuilder() const { return static_cast<bool>(builder_); }
  // The data the template was loaded from (null for builder templates).
  const Json& data() const { return data_; }
  const std::string& source() const { return source_; }

  struct ComponentData {
    std::string type;
    bool enabled = true;
    Json fields;  // an object
    std::string path;
  };
  struct Node {
    std::string id;
    std::string name;
    std::optional<std::string> tag;
    int layer = 0;
    bool active = true;
    Vector3 position;
    Quaternion rotation = Quaternion::identity;
    Vector3 scale = Vector3::one;
    std::vector<ComponentData> components;
    std::vector<Node> children;
    std::string path;
  };
  // The parsed tree of a data template.
  const Node& root() const { return root_; }

  explicit ObjectTemplate(std::string name) : Object(std::move(name)) {}

 private:
  friend GameObject* InstantiateTemplate(const ObjectTemplate&, Transform*, const Vector3*, const Quaternion*);

  Builder builder_;
  Json data_;
  std::string source_;
  Node root_;
};

// A copy of the template under `parent` (a root object when null) with the
// template's local pose. The root's name gets "(Clone)". Awake and OnEnable of
// the copy run once the whole tree is built and every field is set. Returns
// nullptr (logged) when a builder fails.
GameObject* Instantiate(const ObjectTemplate& original, Transform* parent = nullptr);
// The same, with the root placed at a world position and rotation.
GameObject* Instantiate(const ObjectTemplate& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Null templates give nullptr.
GameObject* Instantiate(const std::shared_ptr<ObjectTemplate>& original, Transform* parent = nullptr);
GameObject* Instantiate(const std::shared_ptr<ObjectTemplate>& original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);

}  // namespace ostrel
