/*
 * Checks authored graph data and returns problems that name the file, object, graph and state.
 * CheckFolder gathers the .json files and hands each to CheckFile, which tells from the top-level
 * keys whether it holds a graph or an object template. Both routes end in CheckFsm, the template
 * route once for each inline graph that can be read. CheckFsm works on the loaded graph together
 * with its authored JSON, since some marks depend on what was written. A JsonError from parsing or
 * reading becomes a problem in the result.
 */
#include "platform/graphs/graph_validator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_set>

#include "platform/engine/core/application.h"
#include "platform/engine/io/json_utility.h"
#include "platform/engine/core/type_name.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/fsm_template.h"

namespace ostrel::graphs {

namespace {

// What the fields of one action refer to.
class ScanScope : public FieldScope {
 public:
  struct Reference {
    std::string path;
    std::string name;
    // The type the field needs; the type the variable really has is looked up later, in CheckFsm.
    VariableType type;
  };
  void OnVariableField(FsmFieldBase& field, const std::string& path) override {
    // Only local references are kept. A global may be created after loading, so its absence proves
    // nothing here.
    if (field.mode() == FieldMode::Local) locals.push_back({path, field.variableName(), field.variableType()});
  }
  void OnEventField(FsmEvent& event, const std::string&) override {
    if (!event.IsNone()) events.push_back(event.name());
  }
  std::vector<Reference> locals;
  std::vector<std::string> events;
};

// Checks object references of a template's graphs against the template's ids
// without building anything.
class TemplateIdsContext : public ReferenceContext {
 public:
  explicit TemplateIdsContext(std::unordered_set<std::string> ids) : ids_(std::move(ids)) {}
  // Runs for object references while a Scope with this context is active. It only checks: a bad
  // reference throws, which ends the reading of that graph, so CheckFile reports the first bad one
  // per graph.
  void ReadReference(Request request) override {
    const Json& json = request.json;
    // Keys are checked first, so a misspelt "objct" is named as unknown instead of being reported
    // as a missing "object".
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.key() != "object" && it.key() != "component") {
        throw JsonError(JsonPathField(request.path, it.key()), "unknown key in an object reference");
      }
    }
    auto id = json.find("object");
    if (id == json.end() || !id->is_string() || id->get<std::string>().empty()) {
      throw JsonError(request.path, "an object reference needs \"object\" with a local id");
    }
    if (ids_.count(id->get<std::string>()) == 0) {
      throw JsonError(JsonPathField(request.path, "object"), "unknown local id \"" + id->get<std::string>() + "\"");
    }
  }

 private:
  std::unordered_set<std::string> ids_;
};

// Decides whether authored data leaves a field empty. Numbers and booleans count as set, so
// {"value": 0} is set, while {"value": ""} is not.
bool IsUnset(const Json& json) {
  if (json.is_null()) return true;
  if (json.is_string()) return json.get<std::string>().empty();
  if (json.is_array()) return json.empty();
  if (json.is_object()) {
    // The key alone decides; its value is not looked at.
    if (json.contains("none")) return true;
    // A lone "value" wrapper is opened and its content judged by the same rules, so {"value": []}
    // is unset.
    if (json.size() == 1 && json.contains("value")) return IsUnset(json["value"]);
  }
  return false;
}

// {"value": 5} and {"object": "door"} hold something themselves, while {"var": "Count"} only
// points to a variable.
bool IsLiteral(const Json& json) {
  return json.is_object() && (json.contains("value") || json.contains("object") || json.contains("component"));
}

// The local id an authored object field names ({"object": id}, or a component of it).
std::string NamedObject(const Json& value) {
  // An empty result means that no object is named, and CheckFsm then skips the component check.
  if (!value.is_object()) return {};
  auto id = value.find("object");
  return id != value.end() && id->is_string() ? id->get<std::string>() : std::string();
}

void CollectComponents(const Json& node, GraphValidator::TemplateComponents& out, int depth) {
  // Nodes deeper than 100 levels are ignored, which bounds the recursion. CollectIds and Walk use
  // the same limit, so all three cover the same part of the tree.
  if (!node.is_object() || depth > 100) return;
  if (auto id = node.find("id"); id != node.end() && id->is_string()) {
    // The entry is made even when the object lists no components, so a lookup finds an empty list
    // and can report the missing type.
    std::vector<std::string>& types = out[id->get<std::string>()];
    if (auto list = node.find("components"); list != node.end() && list->is_array())
      for (const Json& c : *list)
        if (c.is_object() && c.contains("type") && c["type"].is_string()) types.push_back(c["type"].get<std::string>());
  }
  if (auto children = node.find("children"); children != node.end() && children->is_array()) {
    // Children are visited even when this node has no id of its own.
    for (const Json& child : *children) CollectComponents(child, out, depth + 1);
  }
}

void CollectIds(const Json& node, std::unordered_set<std::string>& ids, int depth) {
  if (!node.is_object() || depth > 100) return;
  if (auto id = node.find("id"); id != node.end() && id->is_string()) ids.insert(id->get<std::string>());
  if (auto children = node.find("children"); children != node.end() && children->is_array()) {
    for (const Json& child : *children) CollectIds(child, ids, depth + 1);
  }
}

}  // namespace

std::string GraphProblem::Line() const {
  // Empty parts are left out. A full line reads like: a.json: Root/Door: FSM "Main": state "Idle":
  // message.
  std::string out = file + ": ";
  if (!object.empty()) out += object + ": ";
  if (!fsm.empty()) out += "FSM \"" + fsm + "\": ";
  if (!state.empty()) out += "state \"" + state + "\": ";
  return out + message;
}

const std::vector<std::string>& GraphValidator::EndEvents() {
  static const std::vector<std::string> events = {"ADVENTURE_END_VICTORY", "ADVENTURE_END_FAILURE"};
  return events;
}

// The data, when given, must be the JSON this graph was loaded from, because states and actions
// are paired with it by index. Without it the field marks are judged by the loaded values. The
// components are given only for templates; null turns off the check of what a named object
// carries.
std::vector<GraphProblem> GraphValidator::CheckFsm(Fsm& fsm, const Json* data, const std::string& file,
                                                   const std::string& object, const TemplateComponents* components) {
  std::vector<GraphProblem> problems;
  auto add = [&](const std::string& state, std::string message) {
    problems.push_back({file, object, fsm.name(), state, std::move(message)});
  };
  // Points into the caller's JSON, so nothing is copied.
  const Json* states_data = (data != nullptr && data->is_object() && data->contains("states")) ? &(*data)["states"] : nullptr;

  for (size_t s = 0; s < fsm.states().size(); ++s) {
    FsmState* state = fsm.states()[s].get();
    std::vector<std::string> sent;
    for (size_t a = 0; a < state->actions().size(); ++a) {
      FsmStateAction* action = state->actions()[a].get();
      // Counted from 1 in messages, so index 0 is shown as "action 1".
      const std::string label = "action " + std::to_string(a + 1) + " (" + action->name() + ")";

      std::string check;
      try {
        // The check is the action's own code, so an exception from it becomes a problem and the
        // remaining actions are still checked.
        check = action->ErrorCheck();
      } catch (const std::exception& e) {
        check = std::string("the authoring check failed: ") + e.what();
      }
      if (!check.empty()) add(state->name(), label + ": " + check);

      ScanScope scan;
      try {
        FsmActionRegistry::VisitFields(*action, &scan);
      } catch (const JsonError& e) {
        // References collected before the error stay in the scan and are checked below.
        add(state->name(), label + ": " + e.what());
      }
      for (const auto& ref : scan.locals) {
        NamedVariable* variable = fsm.variables().Find(ref.name);
        if (variable == nullptr) {
          add(state->name(), label + ": field \"" + ref.path + "\" refers to no variable \"" + ref.name + "\"");
        } else if (variable->type() != ref.type) {
          add(state->name(), label + ": field \"" + ref.path + "\" needs a " + std::string(VariableTypeName(ref.type)) +
                                 " variable, \"" + ref.name + "\" has type " +
                                 std::string(VariableTypeName(variable->type())));
        }
      }
      for (const std::string& e : scan.events) sent.push_back(e);
      // Events an action names outside its fields need a transition just as much.
      for (const std::string& e : action->FixedEventNames()) sent.push_back(e);

      // Field marks, judged by the authored data when there is some, else by the loaded value.
      const ActionTypeInfo* info = FsmActionRegistry::FindFor(*action);
      // Skips only the field marks; the checks above have already run for this action.
      if (info == nullptr) continue;
      const Json* authored = nullptr;
      // Both indexes are tested against the authored lists, and the loaded values serve where no
      // authored entry matches.
      if (states_data != nullptr && s < states_data->size()) {
        const Json& state_data = (*states_data)[s];
        if (state_data.contains("actions") && a < state_data["actions"].size() &&
            state_data["actions"][a].contains("fields")) {
          authored = &state_data["actions"][a]["fields"];
        }
      }
      if (components != nullptr && authored != nullptr) {
        for (const auto& [field, type] : info->mustCarry) {
          // A field that is left out is not a fault here; the required mark covers that case.
          if (!authored->contains(field)) continue;
          const std::string id = NamedObject((*authored)[field]);
          auto found = components->find(id);
          // An id that is not in the template cannot be judged for components. CheckFile reports
          // it earlier, when the reference is read.
          if (id.empty() || found == components->end()) continue;
          if (std::find(found->second.begin(), found->second.end(), type) == found->second.end())
            add(state->name(), label + ": field \"" + field + "\" must hold an object with " + type);
        }
      }
      if (info->fieldMeta.empty()) continue;
      // Kept in a local for the whole loop, since the value pointer below may point into it.
      const Json current = FsmActionRegistry::FieldsToJson(*action);
      for (const ActionFieldMeta& meta : info->fieldMeta) {
        const Json* value = nullptr;
        if (authored != nullptr && authored->contains(meta.name)) {
          // Authored data wins. A key left out of it falls back to the loaded action, where a
          // default may count as set.
          value = &(*authored)[meta.name];
        } else if (current.contains(meta.name)) {
          value = &current[meta.name];
        }
        // A null pointer counts as unset, and that guards the dereference in the variable check
        // below. An unset field therefore never gets the "must refer" message.
        const bool unset = value == nullptr || IsUnset(*value);
        if (meta.required && unset) add(state->name(), label + ": required field \"" + meta.name + "\" is not set");
        if (meta.variableOnly && !unset && IsLiteral(*value)) {
          add(state->name(), label + ": field \"" + meta.name + "\" must refer to a graph variable, not hold a value");
        }
      }
    }
    std::set<std::string> reported;
    for (const std::string& e : sent) {
      // An event sent by several actions of one state is reported once for that state.
      if (!reported.insert(e).second) continue;
      // Either a transition of the state itself or a global one is enough.
      if (state->FindTransition(e) == nullptr && fsm.FindGlobalTransition(e) == nullptr) {
        add(state->name(), "sends \"" + e + "\" but has no transition for it");
      }
    }
  }

  for (const std::string& e : EndEvents()) {
    // An end event counts as received when the graph declares it or some state has a transition
    // for it. A state transition alone does not satisfy the rule: a global one is needed.
    bool received = fsm.FindEvent(e) != nullptr;
    for (const auto& state : fsm.states()) received = received || state->FindTransition(e) != nullptr;
    if (received && fsm.FindGlobalTransition(e) == nullptr) {
      add({}, "receives \"" + e + "\" but has no global transition for it");
    }
  }
  for (const FsmTransition& t : fsm.globalTransitions()) {
    // System events need no declaration, so they are exempt.
    if (fsm.FindEvent(t.eventName) == nullptr && !FsmEvent::IsSystemEventName(t.eventName)) {
      add({}, "global transition on \"" + t.eventName + "\", which the graph does not declare");
    }
  }
  return problems;
}

std::vector<GraphProblem> GraphValidator::CheckFile(const std::string& fullPath, const std::string& displayName) {
  std::vector<GraphProblem> problems;
  auto fail = [&](const std::string& object, const std::string& message) {
    problems.push_back({displayName, object, {}, {}, message});
  };
  // Binary mode hands the parser the file's bytes without newline translation.
  std::ifstream in(fullPath, std::ios::binary);
  if (!in) {
    fail({}, "cannot be read");
    return problems;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json json;
  try {
    json = JsonUtility::Parse(buffer.str());
  } catch (const JsonError& e) {
    fail({}, e.what());
    return problems;
  }
  // An array or a bare value is neither a graph nor a template, so it yields no problems.
  if (!json.is_object()) return problems;

  // Tested before the template keys, so a file with both "states" and "components" is checked as a
  // graph.
  if (json.contains("states")) {
    std::unique_ptr<Fsm> fsm;
    try {
      fsm = LoadFsm(json);
    } catch (const JsonError& e) {
      fail({}, e.what());
      return problems;
    }
    // A graph file has no object tree, so no component list is passed.
    return CheckFsm(*fsm, &json, displayName);
  }
  if (!json.contains("components") && !json.contains("children")) return problems;

  // An object template: check the graph components of every object.
  std::unordered_set<std::string> ids;
  // All ids are gathered before any graph is read, because a graph may name an object that comes
  // later in the tree.
  CollectIds(json, ids, 0);
  TemplateComponents components;
  CollectComponents(json, components, 0);
  TemplateIdsContext context(std::move(ids));
  const std::string component_type = TypeName<FsmComponent>();
  // A local struct cannot use the variables around it, so it gets pointers to them. It must not
  // outlive this call.
  struct Walk {
    GraphValidator* self;
    TemplateIdsContext* context;
    const std::string* type;
    std::vector<GraphProblem>* problems;
    const std::string* file;
    const TemplateComponents* components;
    // Carries two paths down the tree: objectPath is built from object names, such as "Root/Door",
    // and jsonPath gives the place in the file.
    void Node(const Json& node, const std::string& objectPath, const std::string& jsonPath, int depth) {
      if (!node.is_object() || depth > 100) return;
      if (auto list = node.find("components"); list != node.end() && list->is_array()) {
        for (size_t i = 0; i < list->size(); ++i) {
          const Json& component = (*list)[i];
          if (!component.is_object() || component.value("type", std::string()) != *type) continue;
          const std::string fields_path = JsonPathField(JsonPathIndex(JsonPathField(jsonPath, "components"), i), "fields");
          // A component without fields is checked as an empty object and gives no problems. The
          // temporary lives until the call returns.
          Component(component.contains("fields") ? component["fields"] : Json::object(), objectPath, fields_path);
        }
      }
      if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (size_t i = 0; i < children->size(); ++i) {
          const Json& child = (*children)[i];
          // An unnamed child appears as "GameObject" in the path.
          const std::string name = child.is_object() ? child.value("name", std::string("GameObject")) : "GameObject";
          Node(child, objectPath + "/" + name, JsonPathIndex(JsonPathField(jsonPath, "children"), i), depth + 1);
        }
      }
    }
    void Component(const Json& fields, const std::string& objectPath, const std::string& fieldsPath) {
      auto fail = [&](const std::string& message) { problems->push_back({*file, objectPath, {}, {}, message}); };
      if (!fields.is_object()) {
        fail(fieldsPath + ": expected object");
        return;
      }
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != "fsm" && it.key() != "fsmTemplate") {
          fail(JsonPathField(fieldsPath, it.key()) + ": unknown field of " + *type);
          // Stops at the first unknown field, so neither the template nor the inline graph of this
          // component is checked.
          return;
        }
      }
      if (fields.contains("fsmTemplate") && fields["fsmTemplate"].is_string() &&
          !fields["fsmTemplate"].get<std::string>().empty()) {
        const std::string path = fields["fsmTemplate"].get<std::string>();
        // A missing template does not end the check; an inline graph next to it is still read.
        if (!FsmTemplate::Load(path)) fail(JsonPathField(fieldsPath, "fsmTemplate") + ": no graph template \"" + path + "\"");
      }
      if (!fields.contains("fsm") || fields["fsm"].is_null()) return;
      auto fsm = std::make_unique<Fsm>();
      const Json& data = fields["fsm"];
      try {
        // Sends object references to the id check while the graph is read, and ends with the try
        // block.
        ReferenceContext::Scope scope(context);
        ReadFsmJson(data, *fsm, JsonPathField(fieldsPath, "fsm"));
      } catch (const JsonError& e) {
        fail(e.what());
        // A graph that failed halfway is incomplete, so it is not passed on to CheckFsm.
        return;
      }
      for (GraphProblem& p : self->CheckFsm(*fsm, &data, *file, objectPath, components)) problems->push_back(std::move(p));
    }
  };
  // A root without a name takes the file's: "door.json" becomes "door".
  std::string root_name = json.value("name", std::filesystem::path(fullPath).stem().string());
  Walk walk{this, &context, &component_type, &problems, &displayName, &components};
  walk.Node(json, root_name, {}, 0);
  return problems;
}

std::vector<GraphProblem> GraphValidator::CheckFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> files;  // display, full
  std::error_code ec;
  // An error on opening the folder or advancing ends the loop instead of throwing, and the files
  // found so far are still checked.
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    // The display name is relative to the folder and uses forward slashes on every platform, so
    // reports read the same everywhere.
    files.emplace_back(fs::relative(it->path(), folder, ec).generic_string(), it->path().string());
  }
  // Directory order is unspecified; sorting by display name makes the order of the report
  // repeatable.
  std::sort(files.begin(), files.end());
  const std::string previous = Application::dataPath();
  // The data path is shared by the whole application, so it points at the folder only while its
  // files are checked and is then put back.
  Application::SetDataPath(folder);
  std::vector<GraphProblem> problems;
  for (const auto& [display, full] : files) {
    for (GraphProblem& p : CheckFile(full, display)) problems.push_back(std::move(p));
  }
  Application::SetDataPath(previous);
  return problems;
}

}  // namespace ostrel::graphs
