/*
 * Runs the lifecycle callbacks of data assets, keeps the registry of their types and converts
 * assets to and from JSON. Loading and copying follow one path: the registry entry creates an
 * unstarted asset, reflection fills its fields, and only then is it started, so Awake sees the
 * final values. If filling fails, the asset is released without callbacks, because destruction
 * calls back only what was started. Three flags on the asset keep callbacks from running twice.
 */
#include "platform/engine/io/scriptable_object.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/named_type_registry.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/json_utility.h"

namespace ostrel {

// ---------------------------------------------------------------- lifecycle

namespace {

// Callbacks can run inside a shared_ptr deleter, where an escaping exception would pass through a
// noexcept destructor and end the program. The second handler covers thrown values not derived
// from std::exception.
template <typename F>
void GuardAsset(ScriptableObject* asset, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogException(e, asset);
  } catch (...) {
    Debug::LogException(std::current_exception(), asset);
  }
}

}  // namespace

namespace detail {

void StartScriptableObject(ScriptableObject* asset) {
  if (asset == nullptr || asset->destroyed_) return;
  if (!asset->awoken_) {
    // Set before the call, so an Awake that leads back here is not run again, and one that throws
    // still counts as run.
    asset->awoken_ = true;
    GuardAsset(asset, [asset] { asset->Awake(); });
  }
  // destroyed_ is tested again because Awake may have destroyed the asset, which must then not be
  // enabled.
  if (!asset->enabled_ && !asset->destroyed_) {
    asset->enabled_ = true;
    GuardAsset(asset, [asset] { asset->OnEnable(); });
  }
}

void DestroyScriptableObject(ScriptableObject* asset) {
  if (asset == nullptr || asset->destroyed_) return;
  // Set before the callbacks, so destroying the asset again from OnDisable or OnDestroy returns at
  // once.
  asset->destroyed_ = true;
  if (asset->enabled_) {
    asset->enabled_ = false;
    GuardAsset(asset, [asset] { asset->OnDisable(); });
  }
  // An asset dropped before it was started, such as one whose fields failed to read, gets no
  // callbacks.
  if (asset->awoken_) GuardAsset(asset, [asset] { asset->OnDestroy(); });
  asset->MarkDead();
}

void DeleteScriptableObject(ScriptableObject* asset) {
  // The callbacks must run before delete: from the base destructor, virtual calls would no longer
  // reach the derived class. For an asset already destroyed this call does nothing and only the
  // memory is freed.
  DestroyScriptableObject(asset);
  delete asset;
}

}  // namespace detail

// ---------------------------------------------------------------- registry

namespace {

NamedTypeRegistry<DataAssetRegistry::Entry>& GetRegistry() {
  // Never destroyed: used from static destructors.
  static auto* registry = new NamedTypeRegistry<DataAssetRegistry::Entry>();
  return *registry;
}

constexpr std::string_view kAssetKeys[] = {"type", "fields"};

// Reference fields of a copy keep the original's targets.
class KeepingContext : public ReferenceContext {
 public:
  // Each call takes a new slot, even for a repeated or null target, and writes its index as text:
  // the first reference becomes {"object": "0"}, the next {"object": "1"}.
  Json WriteReference(const Object* target) const override {
    targets_.emplace_back(const_cast<Object*>(target));
    return Json{{"object", std::to_string(targets_.size() - 1)}};
  }
  void ReadReference(Request request) override {
    const Json* index = request.json.is_object() ? &request.json["object"] : nullptr;
    if (index == nullptr || !index->is_string()) throw JsonError(request.path, "malformed reference");
    const size_t i = std::stoul(index->get<std::string>());
    // An index past the end or a target that is null leaves the new asset's field as it was
    // created.
    if (i < targets_.size())
      if (Object* target = targets_[i].get()) request.assign(target);
  }

 private:
  // Mutable because WriteReference is const yet has to record the target that ReadReference later
  // looks up.
  mutable std::vector<Ref<Object>> targets_;
};

// Reads `fields` onto the asset; an unknown field is an error, since authored
// data names its fields and a typo must not pass silently.
void ReadFields(const DataAssetRegistry::Entry& entry, ScriptableObject& asset, const Json& fields,
                const std::string& path) {
  if (!fields.is_object()) ThrowJsonTypeError(path, "object", fields);
  // The fields are reflected on the concrete type, whose address may differ from its
  // ScriptableObject base, so the entry converts the pointer before it becomes void*.
  void* owner = entry.owner(&asset);
  // The loop goes over the keys in the data, so a field that is absent there keeps its default.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const std::string field_path = JsonPathField(path, it.key());
    const FieldInfo* info = entry.fields->FindField(it.key());
    if (info == nullptr) throw JsonError(field_path, "unknown field of " + entry.name);
    info->FromJson(it.value(), owner, field_path);
  }
}

}  // namespace

void DataAssetRegistry::Add(Entry entry) {
  static std::once_flag any_loader;
  GetRegistry().Add(std::move(entry));
  // The first registration also installs the loader for the common base, which lets
  // Load<ScriptableObject> work without a registration of its own. RegisterLoader does not call
  // Add, so this does not recurse.
  std::call_once(any_loader, [] { RegisterLoader<ScriptableObject>(); });
}

void DataAssetRegistry::Unregister(std::string_view name) { GetRegistry().Unregister(name); }

bool DataAssetRegistry::Contains(std::string_view name) { return Find(name) != nullptr; }

const DataAssetRegistry::Entry* DataAssetRegistry::Find(std::string_view name) { return GetRegistry().Find(name); }

const DataAssetRegistry::Entry* DataAssetRegistry::FindByType(const std::type_info& type) {
  return GetRegistry().FindByType(type);
}

std::vector<std::string> DataAssetRegistry::Names() { return GetRegistry().Names(); }

std::shared_ptr<ScriptableObject> DataAssetRegistry::FromJson(const Json& json) {
  const Json& object = json_detail::ExpectObject(json, {});
  // All keys are checked before "type" is looked up, so a stray key is the error reported even
  // when "type" is missing as well.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(std::begin(kAssetKeys), std::end(kAssetKeys), it.key()) == std::end(kAssetKeys))
      throw JsonError(it.key(), "unknown key of a data asset (a data asset has \"type\" and \"fields\")");
  }
  auto type = object.find("type");
  if (type == object.end()) throw JsonError({}, "not a data asset: \"type\" is missing");
  std::string typeName;
  ReadJsonValue(*type, typeName, "type");
  const Entry* entry = Find(typeName);
  if (entry == nullptr) throw JsonError("type", "unknown data asset type \"" + typeName + "\"");
  std::shared_ptr<ScriptableObject> asset = entry->create();
  // A throw from here releases the asset before it has been started.
  if (auto fields = object.find("fields"); fields != object.end()) ReadFields(*entry, *asset, *fields, "fields");
  detail::StartScriptableObject(asset.get());
  return asset;
}

Json DataAssetRegistry::ToJson(const ScriptableObject& asset) {
  // typeid on a reference gives the dynamic type, so an asset passed as its base is written under
  // its own type name.
  const Entry* entry = FindByType(typeid(asset));
  if (entry == nullptr) throw JsonError({}, "data asset type " + asset.GetTypeName() + " is not registered");
  Json out = Json::object();
  out["type"] = entry->name;
  out["fields"] = entry->fields->ToJson(entry->owner(const_cast<ScriptableObject*>(&asset)));
  return out;
}

std::shared_ptr<ScriptableObject> DataAssetRegistry::LoadFile(const std::string& fullPath,
                                                              const std::vector<uint8_t>& bytes,
                                                              const std::string& wantedName, IsWanted isWanted) {
  std::shared_ptr<ScriptableObject> asset;
  try {
    // Only JsonError is turned into a log entry below; other exceptions pass on to the caller.
    asset = FromJson(JsonUtility::Parse(TextAsset::DecodeText(bytes)));
  } catch (const JsonError& e) {
    Debug::LogError("Resources: data asset \"" + fullPath + "\": " + e.what());
    return nullptr;
  }
  // The asset has already been started here, so rejecting it runs OnDisable and OnDestroy as the
  // last pointer goes.
  if (!isWanted(*asset)) {
    Debug::LogError("Resources: data asset \"" + fullPath + "\" is a " + asset->GetTypeName() + ", not a " +
                    wantedName);
    return nullptr;
  }
  // The name is set after the start, so Awake and OnEnable of a loaded asset run before it has its
  // file's name.
  asset->SetName(Path::GetFileNameWithoutExtension(fullPath));
  return asset;
}

std::shared_ptr<ScriptableObject> ScriptableObject::CreateInstance(std::string_view typeName) {
  const DataAssetRegistry::Entry* entry = DataAssetRegistry::Find(typeName);
  if (entry == nullptr) {
    Debug::LogError("ScriptableObject::CreateInstance: unknown data asset type \"" + std::string(typeName) + "\"");
    return nullptr;
  }
  std::shared_ptr<ScriptableObject> asset = entry->create();
  detail::StartScriptableObject(asset.get());
  return asset;
}

namespace detail {

std::shared_ptr<ScriptableObject> CloneScriptableObject(const ScriptableObject& original,
                                                        const DataAssetRegistry::Entry* fallback) {
  const DataAssetRegistry::Entry* entry = DataAssetRegistry::FindByType(typeid(original));
  // The fallback describes the caller's static type. It is used only on an exact match, since
  // otherwise a derived object would be copied as its base and lose fields.
  if (entry == nullptr && fallback != nullptr && *fallback->type == typeid(original)) entry = fallback;
  if (entry == nullptr) {
    Debug::LogError("Instantiate: data asset type " + original.GetTypeName() +
                        " is not registered, so '" + original.name() + "' cannot be copied",
                    &original);
    return nullptr;
  }
  std::shared_ptr<ScriptableObject> copy = entry->create();
  try {
    // One context has to span both the write and the read, because the indices written refer to
    // its own list of targets.
    KeepingContext context;
    ReferenceContext::Scope scope(&context);
    const Json fields = entry->fields->ToJson(entry->owner(const_cast<ScriptableObject*>(&original)));
    entry->fields->FromJson(fields, entry->owner(copy.get()));
  } catch (const JsonError& e) {
    Debug::LogError("Instantiate: copying '" + original.name() + "' failed: " + e.what(), &original);
    return nullptr;
  }
  // Unlike in LoadFile, the name is set before the start, so the copy's Awake already sees it.
  copy->SetName(original.name() + "(Clone)");
  StartScriptableObject(copy.get());
  return copy;
}

}  // namespace detail

}  // namespace ostrel
