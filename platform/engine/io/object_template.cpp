/*
 * Makes templates from JSON or from builder callbacks, and builds trees of game objects from them.
 * JSON passes through a parser that fills a node tree and then a validator that tries the tree out
 * on throwaway components; an error in either is rethrown as TemplateError with the source added.
 * Instantiation walks the nodes, creates the objects and collects the references in their fields,
 * then resolves these once the whole tree exists, because a reference may name an object that
 * comes later. Load looks among the registered builders first and turns to the resource system
 * only when none matches; a mutex guards that registry.
 */
#include "platform/engine/io/object_template.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

namespace {

// ParseNode hands this list to CheckKeys before reading any member, so keep it in step with the
// keys read there.
constexpr std::string_view kNodeKeys[] = {"id",    "name",  "tag",        "layer",   "active", "position",
                                          "rotation", "euler", "scale", "components", "children"};
constexpr std::string_view kComponentKeys[] = {"type", "enabled", "fields"};

// A reference as the data writes it.
struct RefSpec {
  // The local id of a node in the same template; never empty once ParseRef has returned.
  std::string object;
  std::string component;  // empty: the object itself or its first component of the wanted type
};

// Reads a reference such as {"object": "door"}, with an optional "component". It runs when a field
// is read and again when the reference is checked or resolved, so both stages apply the same
// rules. Going through the keys one by one lets a misspelled key be reported at its own path.
RefSpec ParseRef(const Json& json, const std::string& path) {
  if (!json.is_object()) ThrowJsonTypeError(path, "object reference", json);
  RefSpec target;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string key_path = JsonPathField(path, it.key());
    if (it.key() == "object") {
      ReadJsonValue(it.value(), target.object, key_path);
    } else if (it.key() == "component") {
      ReadJsonValue(it.value(), target.component, key_path);
      // An empty string stands for "not given" in RefSpec, so one written out in the data would
      // silently change the meaning.
      if (target.component.empty()) throw JsonError(key_path, "empty component type");
    } else {
      throw JsonError(key_path, "unknown key in an object reference");
    }
  }
  // Catches both a missing "object" key and an empty id.
  if (target.object.empty()) throw JsonError(path, "an object reference needs \"object\" with a local id");
  return target;
}

// Compares exact types; a class derived from one in the list does not match.
bool IsOneOf(const std::type_info& wanted, std::initializer_list<const std::type_info*> types) {
  for (const std::type_info* t : types)
    if (wanted == *t) return true;
  return false;
}

// Collects references while fields are read, for resolution after the tree exists.
class CollectingContext : public ReferenceContext {
 public:
  // Only stores the request and leaves assign uncalled, since the target may not exist yet. The
  // parsed result is dropped and worked out again later from the stored JSON.
  void ReadReference(Request request) override {
    ParseRef(request.json, request.path);  // shape errors surface at the field
    requests.push_back(std::move(request));
  }
  std::vector<Request> requests;
};

// ---------------------------------------------------------------- loading

class TemplateParser {
 public:
  // Fills the node in place and calls itself for the children, depth first. The root has depth 0,
  // so kMaxDepth levels of children are allowed below it. The path grows with each step and is
  // stored in the node for messages.
  void ParseNode(const Json& json, ObjectTemplate::Node& node, const std::string& path, int depth,
                 const std::string& defaultName) {
    // Tested before anything else in the node is read, which bounds the recursion here and in the
    // later walks over the tree.
    if (depth > ObjectTemplate::kMaxDepth) {
      throw JsonError(path, "children nested deeper than " + std::to_string(ObjectTemplate::kMaxDepth) + " levels");
    }
    json_detail::ExpectObject(json, path);
    json_detail::CheckKeys(json, kNodeKeys, path);
    node.path = path;
    // Set before the read, so a node without "name" still has one: the template's name for the
    // root and "GameObject" for children.
    node.name = defaultName;
    json_detail::ReadMember(json, "name", node.name, path);
    if (auto it = json.find("id"); it != json.end()) {
      const std::string id_path = JsonPathField(path, "id");
      ReadJsonValue(*it, node.id, id_path);
      // An empty id is what a node without an id has, so it cannot also be a valid id.
      if (node.id.empty()) throw JsonError(id_path, "empty local id");
      // The set belongs to the parser and spans the whole tree, so the same id in two separate
      // branches is refused too.
      if (!ids_.insert(node.id).second) throw JsonError(id_path, "local id \"" + node.id + "\" is used twice");
    }
    if (auto it = json.find("tag"); it != json.end()) {
      // Stays unset when the key is missing, and Build then leaves the new object's tag alone.
      std::string tag;
      ReadJsonValue(*it, tag, JsonPathField(path, "tag"));
      node.tag = std::move(tag);
    }
    if (auto it = json.find("layer"); it != json.end()) {
      const std::string layer_path = JsonPathField(path, "layer");
      ReadJsonValue(*it, node.layer, layer_path);
      if (node.layer < 0 || node.layer > 31) throw JsonError(layer_path, "a layer is 0 to 31");
    }
    json_detail::ReadMember(json, "active", node.active, path);
    json_detail::ReadMember(json, "position", node.position, path);
    json_detail::ReadMember(json, "scale", node.scale, path);
    // Both keys end up in node.rotation, so one of them would be lost if both were allowed.
    const bool has_rotation = json.contains("rotation");
    if (has_rotation && json.contains("euler")) {
      throw JsonError(JsonPathField(path, "euler"), "give \"rotation\" or \"euler\", not both");
    }
    if (has_rotation) {
      const std::string rotation_path = JsonPathField(path, "rotation");
      ReadJsonValue(json["rotation"], node.rotation, rotation_path);
      const Quaternion& q = node.rotation;
      const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
      // The finite test is needed besides the length test, because NaN compares false with 1e-6,
      // and an infinite length would divide the components down to zero or NaN.
      if (!std::isfinite(norm) || norm < 1e-6f) throw JsonError(rotation_path, "not a rotation (zero length)");
      // Scales to unit length: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
      node.rotation = Quaternion(q.x / norm, q.y / norm, q.z / norm, q.w / norm);
    } else if (auto it = json.find("euler"); it != json.end()) {
      Vector3 euler;
      ReadJsonValue(*it, euler, JsonPathField(path, "euler"));
      node.rotation = Quaternion::Euler(euler);
    }
    if (auto it = json.find("components"); it != json.end()) {
      const std::string list_path = JsonPathField(path, "components");
      const Json& list = json_detail::ExpectArray(*it, list_path);
      for (size_t i = 0; i < list.size(); ++i) {
        node.components.push_back(ParseComponent(list[i], JsonPathIndex(list_path, i)));
      }
    }
    if (auto it = json.find("children"); it != json.end()) {
      const std::string list_path = JsonPathField(path, "children");
      const Json& list = json_detail::ExpectArray(*it, list_path);
      // Sized once up front, so each child has its slot and the recursive call writes straight
      // into it.
      node.children.resize(list.size());
      for (size_t i = 0; i < list.size(); ++i) {
        ParseNode(list[i], node.children[i], JsonPathIndex(list_path, i), depth + 1, "GameObject");
      }
    }
  }

 private:
  // Checks the shape of one component entry and that its type is registered. The content of
  // "fields" is kept as JSON and not looked into until the validator applies it to a real
  // component.
  ObjectTemplate::ComponentData ParseComponent(const Json& json, const std::string& path) {
    json_detail::ExpectObject(json, path);
    json_detail::CheckKeys(json, kComponentKeys, path);
    ObjectTemplate::ComponentData data;
    data.path = path;
    auto type = json.find("type");
    if (type == json.end()) throw JsonError(path, "a component needs \"type\"");
    ReadJsonValue(*type, data.type, JsonPathField(path, "type"));
    // The validator uses what Create returns without a null test, so unknown types have to be
    // stopped here.
    if (!ComponentRegistry::Contains(data.type)) {
      throw JsonError(JsonPathField(path, "type"), "unknown component type \"" + data.type + "\"");
    }
    json_detail::ReadMember(json, "enabled", data.enabled, path);
    // Without "fields" an empty object is kept, so later readers find an object in either case.
    data.fields = Json::object();
    if (auto fields = json.find("fields"); fields != json.end()) {
      data.fields = json_detail::ExpectObject(*fields, JsonPathField(path, "fields"));
    }
    return data;
  }

  // Never cleared, so a parser serves one document.
  std::unordered_set<std::string> ids_;
};

// Reads every field into stand-in components and checks every reference
// against them, so that instantiation meets no error.
class TemplateValidator {
 public:
  // Visits the whole tree before checking a single reference, so that ids further down are known.
  // The scope ends with the visit, as the context is only needed while fields are read.
  void Validate(const ObjectTemplate::Node& root) {
    CollectingContext context;
    {
      ReferenceContext::Scope scope(&context);
      Visit(root);
    }
    for (auto& request : context.requests) Check(request);
  }

 private:
  // A node with trial components, each kept with its type name so that references can look it up
  // by name.
  struct Stand {
    const ObjectTemplate::Node* node;
    std::vector<std::pair<std::string, std::unique_ptr<Component>>> components;
  };

  // Creates the node's components, applies their fields and records the node under its id. Faults
  // in fields therefore appear at load time, with a full path.
  void Visit(const ObjectTemplate::Node& node) {
    auto stand = std::make_unique<Stand>();
    stand->node = &node;
    for (const auto& data : node.components) {
      std::unique_ptr<Component> component = ComponentRegistry::Create(data.type);
      // Only a Behaviour can be switched off, so "enabled": false on another type is an error
      // here; Build would simply skip it.
      if (!data.enabled && dynamic_cast<Behaviour*>(component.get()) == nullptr) {
        throw JsonError(JsonPathField(data.path, "enabled"), data.type + " cannot be disabled");
      }
      ComponentRegistry::FieldsFromJson(*component, data.fields, JsonPathField(data.path, "fields"));
      stand->components.emplace_back(data.type, std::move(component));
    }
    // The raw pointer stays valid when stands_ grows, because the vector moves the owning pointers
    // and not the Stand itself.
    if (!node.id.empty()) by_id_[node.id] = stand.get();
    stands_.push_back(std::move(stand));
    for (const auto& child : node.children) Visit(child);
  }

  // Follows the same choice as ResolveOne, so a reference that passes here finds its target later.
  // A named component means the first one of that type; otherwise the first component that assign
  // accepts is taken.
  void Check(ReferenceContext::Request& request) {
    const RefSpec target = ParseRef(request.json, request.path);
    auto it = by_id_.find(target.object);
    if (it == by_id_.end()) {
      throw JsonError(JsonPathField(request.path, "object"), "unknown local id \"" + target.object + "\"");
    }
    Stand& stand = *it->second;
    const std::type_info& wanted = *request.wanted;
    if (!target.component.empty()) {
      if (!ComponentRegistry::Contains(target.component)) {
        throw JsonError(JsonPathField(request.path, "component"), "unknown component type \"" + target.component + "\"");
      }
      for (auto& [type, component] : stand.components) {
        if (type != target.component) continue;
        // A false result means the component is not of the type the field wants. The search ends
        // here even if another component of the same name follows.
        if (!request.assign(component.get())) {
          throw JsonError(request.path, target.component + " is not a " + request.wanted_name);
        }
        return;
      }
      throw JsonError(request.path, "object \"" + target.object + "\" has no " + target.component);
    }
    // A Stand has no GameObject or Transform to offer, but each built node gets both, so for these
    // types a known id is enough.
    if (IsOneOf(wanted, {&typeid(GameObject), &typeid(Object), &typeid(Transform), &typeid(Component)})) return;
    for (auto& [type, component] : stand.components) {
      if (request.assign(component.get())) return;
    }
    throw JsonError(request.path, "object \"" + target.object + "\" has no " + request.wanted_name);
  }

  std::vector<std::unique_ptr<Stand>> stands_;
  // Points into stands_, which owns the entries; nodes without an id are left out.
  std::unordered_map<std::string, Stand*> by_id_;
};

// ---------------------------------------------------------------- instantiation

class Instantiation {
 public:
  // Keeps a reference to the template, which has to outlive this object.
  explicit Instantiation(const ObjectTemplate& original) : original_(original) {}

  // Builds one object and then its children, so a parent always exists before they attach to it.
  // Without a parent the scene passed on is null. Problems with a component are logged and the
  // rest of the tree is still built.
  GameObject* Build(const ObjectTemplate::Node& node, Transform* parent) {
    Scene* scene = parent != nullptr ? parent->gameObject()->scene() : nullptr;
    GameObject* go = GameObject::Create(node.name, scene);
    Transform* transform = go->transform();
    // Attached before the local position, rotation and scale are written, so these values from the
    // template are the ones that remain.
    if (parent != nullptr) transform->SetParent(parent, false);
    if (node.tag) go->SetTag(*node.tag);
    go->SetLayer(node.layer);
    transform->SetLocalPositionAndRotation(node.position, node.rotation);
    transform->SetLocalScale(node.scale);
    // Lets Resolve find this copy's object by its local id. Each Instantiation has its own map, so
    // copies never refer to each other.
    if (!node.id.empty()) objects_[node.id] = go;
    for (const auto& data : node.components) {
      std::unique_ptr<Component> created = ComponentRegistry::Create(data.type);
      // The type was registered when the template was loaded, but may have been removed since.
      if (!created) {
        Debug::LogError(Where(data.path) + "component type \"" + data.type + "\" is no longer registered");
        continue;
      }
      Component* component = go->AddComponent(std::move(created));
      if (!data.enabled) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(component)) behaviour->SetEnabled(false);
      }
      try {
        // Covers just this read, so that references in the fields land in context_ rather than
        // being resolved at once.
        ReferenceContext::Scope scope(&context_);
        ComponentRegistry::FieldsFromJson(*component, data.fields, JsonPathField(data.path, "fields"));
      } catch (const JsonError& e) {
        Debug::LogError(Where({}) + e.what(), component);
      }
    }
    for (const auto& child : node.children) Build(child, transform);
    // Comes after the components and children, so they are all in place when the object is
    // switched off.
    if (!node.active) go->SetActive(false);
    return go;
  }

  // Points every collected reference at its object in this copy.
  void Resolve() {
    for (auto& request : context_.requests) {
      // Caught for each request, so one reference that fails does not stop the others from being
      // set.
      try {
        ResolveOne(request);
      } catch (const JsonError& e) {
        Debug::LogError(Where({}) + e.what());
      }
    }
  }

 private:
  // Builds the start of a log message from the source, or from the template's name if there is no
  // source: "a.json: children[0]: ", or just "a.json: " for an empty path.
  std::string Where(const std::string& path) const {
    std::string out = original_.source().empty() ? original_.name() : original_.source();
    out += ": ";
    if (!path.empty()) out += path + ": ";
    return out;
  }

  void ResolveOne(ReferenceContext::Request& request) {
    const RefSpec target = ParseRef(request.json, request.path);
    auto it = objects_.find(target.object);
    if (it == objects_.end()) throw JsonError(request.path, "unknown local id \"" + target.object + "\"");
    GameObject* go = it->second;
    if (!target.component.empty()) {
      for (Component* c : go->GetAllComponents()) {
        // Live components carry no type name from the data, so the registry entry is looked up to
        // compare names.
        const ComponentRegistry::Entry* entry = ComponentRegistry::FindFor(*c);
        if (entry == nullptr || entry->name != target.component) continue;
        if (request.assign(c)) return;
        throw JsonError(request.path, target.component + " is not a " + request.wanted_name);
      }
      throw JsonError(request.path, "object \"" + target.object + "\" has no " + target.component);
    }
    // The object itself is offered first, then its components in order; assign decides by the
    // field's type which one fits.
    if (request.assign(go)) return;
    for (Component* c : go->GetAllComponents()) {
      if (request.assign(c)) return;
    }
    throw JsonError(request.path, "object \"" + target.object + "\" has no " + request.wanted_name);
  }

  const ObjectTemplate& original_;
  CollectingContext context_;
  // Filled by Build and read by Resolve, so Resolve must come after the root's Build has returned.
  std::unordered_map<std::string, GameObject*> objects_;
};

struct BuilderRegistry {
  std::mutex mutex;
  // std::less<> allows lookup by string_view without making a string.
  std::map<std::string, std::shared_ptr<ObjectTemplate>, std::less<>> templates;
};

BuilderRegistry& Builders() {
  // Never deleted, so it can still be used while other static objects are being destroyed. The
  // static local also makes the first call thread-safe.
  static BuilderRegistry* registry = new BuilderRegistry();
  return *registry;
}

}  // namespace

TemplateError::TemplateError(std::string source, const JsonError& error)
    : JsonError(error.path(), error.detail()), source_(std::move(source)) {
  // Reads source_ because the parameter has already been moved from. The base class keeps the path
  // and detail, while the full message gains the source in front.
  message_ = source_.empty() ? std::string(error.what()) : source_ + ": " + error.what();
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromBuilder(std::string name, Builder builder) {
  auto out = std::make_shared<ObjectTemplate>(std::move(name));
  out->builder_ = std::move(builder);
  // A non-empty builder_ is what marks a builder template, so a missing callback is replaced by
  // one that does nothing.
  if (!out->builder_) out->builder_ = [](GameObject&) {};
  return out;
}

// Starts the path empty, so errors are located relative to the document's root. The source is
// copied first and moved only on failure, where it is not needed again.
std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(std::string name, const Json& json, std::string source) {
  auto out = std::make_shared<ObjectTemplate>(name);
  out->source_ = source;
  try {
    TemplateParser parser;
    parser.ParseNode(json, out->root_, {}, 0, name);
    TemplateValidator().Validate(out->root_);
  } catch (const JsonError& e) {
    throw TemplateError(std::move(source), e);
  }
  // Kept only after parsing and validation have both succeeded.
  out->data_ = json;
  return out;
}

// Text that is not JSON and JSON that is not a template both end in a TemplateError, so callers
// handle one type.
std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJsonText(std::string name, std::string_view text,
                                                             std::string source) {
  Json json;
  try {
    json = JsonUtility::Parse(text);
  } catch (const JsonError& e) {
    throw TemplateError(std::move(source), e);
  }
  return FromJson(std::move(name), json, std::move(source));
}

void ObjectTemplate::Register(std::string path, Builder builder) {
  // The name is the last part of the path, so "props/crate" gives "crate". The template is made
  // before the lock is taken, which keeps the locked section short.
  auto made = FromBuilder(std::filesystem::path(path).filename().string(), std::move(builder));
  BuilderRegistry& r = Builders();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Registering a path again replaces the template, while those already holding the old one keep
  // it alive through their shared_ptr.
  r.templates.insert_or_assign(std::move(path), std::move(made));
}

void ObjectTemplate::Unregister(std::string_view path) {
  BuilderRegistry& r = Builders();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (auto it = r.templates.find(path); it != r.templates.end()) r.templates.erase(it);
}

// Names the template after the file without its extension, so "crate.json" gives "crate". Errors
// must not leave the loader: they are logged, and null is returned.
void ObjectTemplate::RegisterResourceLoader() {
  Resources::RegisterLoader<ObjectTemplate>(
      {".json"}, [](const std::string& fullPath, const std::vector<uint8_t>& bytes) -> std::shared_ptr<ObjectTemplate> {
        try {
          return FromJsonText(std::filesystem::path(fullPath).stem().string(), TextAsset::DecodeText(bytes),
                              fullPath);
        } catch (const JsonError& e) {
          Debug::LogError(e.what());
          return nullptr;
        }
      });
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::Load(std::string_view path) {
  {
    BuilderRegistry& r = Builders();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A builder wins over a resource with the same path. Returning a shared_ptr keeps the template
    // alive even if it is unregistered right after.
    if (auto it = r.templates.find(path); it != r.templates.end()) return it->second;
  }
  static std::once_flag registered;
  // Happens once, on the first lookup that no builder answers. The registry lock is already
  // released here, so loading does not block other lookups.
  std::call_once(registered, [] { RegisterResourceLoader(); });
  return Resources::Load<ObjectTemplate>(path);
}

// Position and rotation are given together or not at all: only position is tested, and rotation is
// then dereferenced.
GameObject* InstantiateTemplate(const ObjectTemplate& original, Transform* parent, const Vector3* position,
                                const Quaternion* rotation) {
  // Lives until the function returns, so it spans building, resolving references, renaming and
  // placing the root.
  DeferredAwakeScope defer;
  GameObject* root = nullptr;
  if (original.builder_) {
    Scene* scene = parent != nullptr ? parent->gameObject()->scene() : nullptr;
    root = GameObject::Create(original.name(), scene);
    if (parent != nullptr) root->transform()->SetParent(parent, false);
    // A builder can throw after adding some of its parts, so the unfinished root is destroyed and
    // the caller gets null.
    try {
      original.builder_(*root);
    } catch (const std::exception& e) {
      Debug::LogError("Instantiate " + original.name() + ": the builder failed: " + e.what());
      Object::DestroyImmediate(root);
      return nullptr;
    } catch (...) {
      Debug::LogError("Instantiate " + original.name() + ": the builder failed");
      Object::DestroyImmediate(root);
      return nullptr;
    }
  } else {
    Instantiation build(original);
    root = build.Build(original.root_, parent);
    build.Resolve();
  }
  root->SetName(root->name() + "(Clone)");
  // Replaces the root's pose from the template, and comes last so that neither a builder nor the
  // node data can override it.
  if (position != nullptr) root->transform()->SetPositionAndRotation(*position, *rotation);
  return root;
}

GameObject* Instantiate(const ObjectTemplate& original, Transform* parent) {
  // With null for both, the root keeps the pose from its template or builder.
  return InstantiateTemplate(original, parent, nullptr, nullptr);
}

GameObject* Instantiate(const ObjectTemplate& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  return InstantiateTemplate(original, parent, &position, &rotation);
}

GameObject* Instantiate(const std::shared_ptr<ObjectTemplate>& original, Transform* parent) {
  // A failed Load gives a null pointer, so the result can be passed straight in: it is logged and
  // null is returned.
  if (!original) {
    Debug::LogError("Instantiate: the template is null");
    return nullptr;
  }
  return Instantiate(*original, parent);
}

GameObject* Instantiate(const std::shared_ptr<ObjectTemplate>& original, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
  if (!original) {
    Debug::LogError("Instantiate: the template is null");
    return nullptr;
  }
  return Instantiate(*original, position, rotation, parent);
}

}  // namespace ostrel
