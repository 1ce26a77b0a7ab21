/*
 * Makes graph templates from JSON files or from graphs built in code, and gives graph runners
 * their own copies to run. A control finds its template by path or takes one set by code, caches
 * it, clones its graph in InstantiateFsm and then writes override values into the clone with
 * ApplyOverrides. Those overrides can be applied again later to the same clone. The JSON codec at
 * the end stores a control as path and overrides, and carries the template object itself only
 * while a copy is made in memory.
 */
#include "platform/graphs/fsm_template.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "platform/engine/core/debug.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/resources.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/object_keeping_context.h"

namespace ostrel::graphs {

namespace {
// Shared by all controls, so two of them don't hand out the same id. Counting starts at 1 because
// a control reports 0 before its first graph.
std::atomic<int> g_next_control_id{1};

// Checks the shape alone: an object with exactly one member, which is value, var or global.
// {"var": "Enemy"} passes, {"var": ""} throws with the path of the var field. Whether a literal
// fits the variable's type is not known here and comes out in ApplyOverrides.
void CheckOverrideValue(const Json& value, const std::string& path) {
  if (!value.is_object() || value.size() != 1 ||
      !(value.contains("value") || value.contains("var") || value.contains("global"))) {
    throw JsonError(path, "expected {\"value\": ...}, {\"var\": \"Name\"} or {\"global\": \"Name\"}");
  }
  if (value.contains("var") || value.contains("global")) {
    const Json& name = value.contains("var") ? value["var"] : value["global"];
    if (!name.is_string() || name.get<std::string>().empty()) {
      throw JsonError(JsonPathField(path, value.contains("var") ? "var" : "global"), "expected a variable name");
    }
  }
}
}  // namespace

// Begins with an empty graph, so fsm() can dereference the pointer without a null check.
FsmTemplate::FsmTemplate(std::string name) : Object(std::move(name)), fsm_(std::make_unique<Fsm>()) {}

std::shared_ptr<FsmTemplate> FsmTemplate::FromJson(std::string name, const Json& json, std::string source) {
  auto out = std::make_shared<FsmTemplate>(std::move(name));
  out->fsm_ = LoadFsm(json, source);
  // Moved only now, because LoadFsm needed the text above.
  out->source_ = std::move(source);
  return out;
}

std::shared_ptr<FsmTemplate> FsmTemplate::FromFsm(std::string name, std::unique_ptr<Fsm> fsm) {
  auto out = std::make_shared<FsmTemplate>(std::move(name));
  // A null graph leaves the empty one from the constructor in place.
  if (fsm) out->fsm_ = std::move(fsm);
  return out;
}

// Turns both kinds of data error into a logged message and a null template, so a broken file
// doesn't throw through Resources::Load. Other exceptions pass through.
void FsmTemplate::RegisterResourceLoader() {
  Resources::RegisterLoader<FsmTemplate>(
      {".json"}, [](const std::string& fullPath, const std::vector<uint8_t>& bytes) -> std::shared_ptr<FsmTemplate> {
        try {
          Json json = JsonUtility::Parse(TextAsset::DecodeText(bytes));
          // The template is named after the file without folder and extension:
          // data/graphs/Patrol.json gives "Patrol". The full path is kept as the source for error
          // messages.
          return FromJson(std::filesystem::path(fullPath).stem().string(), json, fullPath);
        } catch (const FsmDataError& e) {
          Debug::LogError(e.what());
        } catch (const JsonError& e) {
          // The parser was given the text alone, so the path is put in front here.
          Debug::LogError(fullPath + ": " + e.what());
        }
        return nullptr;
      });
}

std::shared_ptr<FsmTemplate> FsmTemplate::Load(std::string_view path) {
  static std::once_flag registered;
  // The first Load registers the loader, and calls from other threads wait until that is done. A
  // direct call of RegisterResourceLoader is not counted by this flag.
  std::call_once(registered, [] { RegisterResourceLoader(); });
  return Resources::Load<FsmTemplate>(path);
}

// Leaves the path alone. Passing null therefore drops the cached template, and the next
// GetTemplate loads from the path again if there is one.
void FsmTemplateControl::SetTemplate(std::shared_ptr<FsmTemplate> fsmTemplateAsset) {
  template_ = std::move(fsmTemplateAsset);
}

// The cached template wins over the path, so code that changes fsmTemplate must also call
// SetTemplate(nullptr), as Read does. A failed load caches nothing and is tried again on the next
// call.
std::shared_ptr<FsmTemplate> FsmTemplateControl::GetTemplate() const {
  if (!template_ && !fsmTemplate.empty()) template_ = FsmTemplate::Load(fsmTemplate);
  return template_;
}

std::unique_ptr<Fsm> FsmTemplateControl::InstantiateFsm() {
  std::shared_ptr<FsmTemplate> source = GetTemplate();
  if (!source) return nullptr;
  std::unique_ptr<Fsm> made = source->fsm().Clone();
  // Taken after the clone has been made, so a control without a template keeps its former id.
  id_ = g_next_control_id++;
  return made;
}

// Handles the overrides in list order. A bad one is logged and skipped without stopping the rest,
// and of two with the same name the later one wins. The values must have the shape
// CheckOverrideValue demands; Read enforces it, but code that fills fsmVarOverrides itself has to
// keep to it.
void FsmTemplateControl::ApplyOverrides(Fsm& target, const Fsm* source) const {
  for (const FsmVarOverride& o : fsmVarOverrides) {
    NamedVariable* variable = target.variables().Find(o.name);
    if (variable == nullptr) {
      Debug::LogError(target.Describe() + ": no variable \"" + o.name + "\" to override");
      continue;
    }
    try {
      if (o.value.contains("value")) {
        variable->ValueFromJson(o.value["value"], o.name);
        continue;
      }
      const bool global = o.value.contains("global");
      const std::string name = (global ? o.value["global"] : o.value["var"]).get<std::string>();
      // Without a source graph there is no store for a var override, so it ends in the same logged
      // error as an unknown name.
      const FsmVariables* store = global ? &FsmVariables::GlobalVariables() : (source ? &source->variables() : nullptr);
      const NamedVariable* from = store != nullptr ? store->Find(name) : nullptr;
      if (from == nullptr) {
        Debug::LogError(target.Describe() + ": no " + std::string(global ? "global " : "") + "variable \"" + name +
                        "\" for the override of \"" + o.name + "\"");
        continue;
      }
      if (!variable->CopyValueFrom(*from)) {
        Debug::LogError(target.Describe() + ": the override of \"" + o.name + "\" has type " +
                        std::string(VariableTypeName(from->type())) + ", the variable has type " +
                        std::string(VariableTypeName(variable->type())));
      }
    } catch (const JsonError& e) {
      Debug::LogError(target.Describe() + ": the override of \"" + o.name + "\": " + e.what());
    }
  }
}

}  // namespace ostrel::graphs

namespace ostrel {

Json JsonCodec<graphs::FsmTemplateControl>::Write(const graphs::FsmTemplateControl& control) {
  // GetTemplate is reached only when the path is empty, so writing a control never loads a file.
  if (control.fsmTemplate.empty() && control.fsmVarOverrides.empty() && !control.GetTemplate()) return Json(nullptr);
  Json out = Json::object();
  out["template"] = control.fsmTemplate.empty() ? Json(nullptr) : Json(control.fsmTemplate);
  // A template given by code survives copies made in memory.
  auto* keeping = dynamic_cast<graphs::detail::ObjectKeepingContext*>(ReferenceContext::Current());
  // A template with a path can be found again and needs no reference. One given by code is lost
  // outside an in-memory copy: the output is then {"template": null, "overrides": []}.
  if (keeping != nullptr && control.fsmTemplate.empty()) {
    if (std::shared_ptr<graphs::FsmTemplate> asset = control.GetTemplate()) out["asset"] = keeping->WriteReference(asset.get());
  }
  Json overrides = Json::array();
  for (const auto& o : control.fsmVarOverrides) overrides.push_back(Json{{"name", o.name}, {"value", o.value}});
  out["overrides"] = std::move(overrides);
  return out;
}

// Parses into a local control first and touches the real one only at the end, so an error thrown
// on the way leaves it as it was. Null json clears the path and the overrides.
void JsonCodec<graphs::FsmTemplateControl>::Read(const Json& json, graphs::FsmTemplateControl& control,
                                                 const std::string& path) {
  graphs::FsmTemplateControl read;
  if (!json.is_null()) {
    json_detail::ExpectObject(json, path);
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.key() != "template" && it.key() != "overrides" && it.key() != "asset") {
        throw JsonError(JsonPathField(path, it.key()), "unknown key");
      }
    }
    if (auto it = json.find("template"); it != json.end() && !it->is_null()) {
      ReadJsonValue(*it, read.fsmTemplate, JsonPathField(path, "template"));
    }
    if (auto it = json.find("overrides"); it != json.end()) {
      const std::string list_path = JsonPathField(path, "overrides");
      const Json& list = json_detail::ExpectArray(*it, list_path);
      for (size_t i = 0; i < list.size(); ++i) {
        const std::string item_path = JsonPathIndex(list_path, i);
        json_detail::ExpectObject(list[i], item_path);
        graphs::FsmVarOverride o;
        for (auto key = list[i].begin(); key != list[i].end(); ++key) {
          if (key.key() != "name" && key.key() != "value") {
            throw JsonError(JsonPathField(item_path, key.key()), "unknown key");
          }
        }
        ReadJsonValue(list[i].contains("name") ? list[i]["name"] : Json(nullptr), o.name, JsonPathField(item_path, "name"));
        if (o.name.empty()) throw JsonError(JsonPathField(item_path, "name"), "an override needs a variable name");
        if (!list[i].contains("value")) throw JsonError(item_path, "an override needs \"value\"");
        graphs::CheckOverrideValue(list[i]["value"], JsonPathField(item_path, "value"));
        o.value = list[i]["value"];
        read.fsmVarOverrides.push_back(std::move(o));
      }
    }
  }
  std::shared_ptr<graphs::FsmTemplate> asset;
  if (auto it = json.is_object() ? json.find("asset") : json.end(); json.is_object() && it != json.end()) {
    // Only copies made in memory carry the template itself (resolved at once).
    auto* keeping = dynamic_cast<graphs::detail::ObjectKeepingContext*>(ReferenceContext::Current());
    // The key check above lets asset through; it is refused here when no in-memory copy is under
    // way.
    if (keeping == nullptr) throw JsonError(JsonPathField(path, "asset"), "unknown key");
    Ref<graphs::FsmTemplate> ref;
    JsonCodec<Ref<graphs::FsmTemplate>>::Read(*it, ref, JsonPathField(path, "asset"));
    // Needs a template that is owned by a shared_ptr, as those from FromJson and FromFsm are.
    if (ref) asset = ref->shared_from_this();
  }
  // Fields are read again in place when a graph binds them: a template given
  // by code stays while the path is the same.
  if (control.fsmTemplate != read.fsmTemplate) {
    control.fsmTemplate = read.fsmTemplate;
    control.SetTemplate(nullptr);
  }
  // Must follow the reset above, which would otherwise throw this template away again.
  if (asset) control.SetTemplate(std::move(asset));
  control.fsmVarOverrides = std::move(read.fsmVarOverrides);
}

}  // namespace ostrel
