/*
 * Converts state-machine graphs from JSON to Fsm objects and back. Text is parsed into Json, then
 * LoadFsm fills a new Fsm through ReadFsmJson; the readers pass along the JSON path of the value
 * at hand, so a JsonError can name the exact spot, and the two load functions wrap it in an
 * FsmDataError that adds the source. Reading follows dependency order: states are created before
 * anything that names one, so transitions and the start state come after them. The writer emits
 * the same keys and leaves out optional settings that a reload would restore by itself.
 */
#include "platform/graphs/fsm_json.h"

#include <unordered_set>

#include "platform/engine/io/json_utility.h"
#include "platform/graphs/action_registry.h"

namespace ostrel::graphs {

namespace {

// These lists are what CheckKeys accepts, so a key missing here is refused before any reader looks
// for it. Adding a setting means changing the list, ReadFsmJson and FsmToJsonValue together, or
// saved graphs stop loading. For example {"stats": []} fails with "stats: unknown key".
constexpr std::string_view kGraphKeys[] = {"name",          "description", "watermark",        "showStateLabel",
                                           "enableDebugFlow", "restartOnEnable", "startState",    "variables",
                                           "events",        "exposedEvents", "globalTransitions", "states"};
constexpr std::string_view kVariableKeys[] = {"name", "type", "elementType", "value"};
constexpr std::string_view kEventKeys[] = {"name", "global"};
constexpr std::string_view kTransitionKeys[] = {"event", "to"};
constexpr std::string_view kStateKeys[] = {"name", "description", "actions", "transitions"};
// Covers only the wrapper around an action; the names inside "fields" are checked later, by
// FsmActionRegistry::FieldsFromJson.
constexpr std::string_view kActionKeys[] = {"type", "fields"};

// Expects `object` to have passed ExpectObject already. A missing key is reported at the object's
// own path, since there is no value to point to, while an empty string is reported at the key:
// "states[0]" in the first case, "states[0].name" in the second.
std::string RequiredName(const Json& object, std::string_view key, const std::string& path) {
  auto it = object.find(key);
  if (it == object.end()) throw JsonError(path, "missing \"" + std::string(key) + "\"");
  std::string value;
  ReadJsonValue(*it, value, JsonPathField(path, key));
  if (value.empty()) throw JsonError(JsonPathField(path, key), "empty " + std::string(key));
  return value;
}

// Picked by the explicit type argument, as in MakeVariable<int>(name), which keeps it apart from
// the overload below that takes the type at run time. The value stays as the constructor left it
// until ValueFromJson is called.
template <class T>
std::shared_ptr<NamedVariable> MakeVariable(const std::string& name) {
  return std::make_shared<FsmVariable<T>>(name);
}

// Turns the run-time type into a C++ type. There is no default label, so compilers that check enum
// switches can warn when a new VariableType lacks a case. The Array case must go on building the
// class that VariableFromJson casts to.
std::shared_ptr<NamedVariable> MakeVariable(VariableType type, const std::string& name) {
  switch (type) {
    case VariableType::Int: return MakeVariable<int>(name);
    case VariableType::Float: return MakeVariable<float>(name);
    case VariableType::Bool: return MakeVariable<bool>(name);
    case VariableType::String: return MakeVariable<std::string>(name);
    case VariableType::Vector3: return MakeVariable<Vector3>(name);
    case VariableType::GameObject: return MakeVariable<Ref<GameObject>>(name);
    case VariableType::Object: return MakeVariable<Ref<Object>>(name);
    case VariableType::Array: return MakeVariable<FsmArrayData>(name);
  }
  // Reached only for a value outside the cases above. VariableFromJson uses the result without a
  // null check, so each type that ParseVariableType can return needs its own case.
  return nullptr;
}

// Serves both "type" and "elementType"; the caller passes the path of the key it is reading, so
// the error names the right one. A value that is not a string fails in ReadJsonValue, before the
// name is looked up.
VariableType ReadType(const Json& json, const std::string& path) {
  std::string text;
  ReadJsonValue(json, text, path);
  std::optional<VariableType> type = ParseVariableType(text);
  if (!type) throw JsonError(path, "unknown variable type \"" + text + "\"");
  return *type;
}

// Checks shape only. Whether the target exists and whether the event is already taken is left to
// ReadFsmJson, which knows the other states and transitions. Braced initialisers run left to
// right, so when both keys are missing "event" is the one reported.
FsmTransition ReadTransition(const Json& json, const std::string& path) {
  json_detail::ExpectObject(json, path);
  json_detail::CheckKeys(json, kTransitionKeys, path);
  return {RequiredName(json, "event", path), RequiredName(json, "to", path)};
}

Json TransitionToJson(const FsmTransition& t) { return Json{{"event", t.eventName}, {"to", t.toState}}; }

}  // namespace

// The base receives the bare path and detail, so path() and detail() stay usable on their own. The
// full text is built here once because what() is noexcept and hands out a pointer into message_,
// which must live as long as the exception.
FsmDataError::FsmDataError(std::string source, const JsonError& error)
    : JsonError(error.path(), error.detail()), source_(std::move(source)) {
  // Uses source_ because the parameter has been moved from by now. With source "graphs/bad.json"
  // the text becomes "graphs/bad.json: stats: unknown key"; with an empty source the prefix and
  // its colon are dropped.
  message_ = source_.empty() ? std::string(error.what()) : source_ + ": " + error.what();
}

std::shared_ptr<NamedVariable> VariableFromJson(const Json& json, const std::string& path) {
  json_detail::ExpectObject(json, path);
  json_detail::CheckKeys(json, kVariableKeys, path);
  const std::string name = RequiredName(json, "name", path);
  auto type_it = json.find("type");
  if (type_it == json.end()) throw JsonError(path, "missing \"type\"");
  const VariableType type = ReadType(*type_it, JsonPathField(path, "type"));
  std::shared_ptr<NamedVariable> variable = MakeVariable(type, name);
  // The element type is stored before ValueFromJson runs below, so the array already has it when
  // its items are read.
  if (type == VariableType::Array) {
    auto element = json.find("elementType");
    if (element == json.end()) throw JsonError(path, "an array variable needs \"elementType\"");
    const VariableType element_type = ReadType(*element, JsonPathField(path, "elementType"));
    if (element_type == VariableType::Array) {
      throw JsonError(JsonPathField(path, "elementType"), "arrays of arrays are not supported");
    }
    // The cast is unchecked and holds because MakeVariable builds an array variable for exactly
    // this type.
    static_cast<FsmArrayVariable*>(variable.get())->MutableValue().elementType = element_type;
  } else if (json.contains("elementType")) {
    // A stray "elementType" is an error rather than ignored, so a variable meant to be an array
    // but typed "int" is noticed at load.
    throw JsonError(JsonPathField(path, "elementType"), "only array variables have an element type");
  }
  // "value" is optional: without it the variable keeps its constructed value. An explicit null
  // counts as present and goes to ValueFromJson.
  if (auto value = json.find("value"); value != json.end()) {
    variable->ValueFromJson(*value, JsonPathField(path, "value"));
  }
  return variable;
}

// Writes "elementType" for arrays only, because VariableFromJson refuses it on other types. The
// value is written even when it equals the default.
Json VariableToJson(const NamedVariable& variable) {
  Json out = Json::object();
  out["name"] = variable.name();
  out["type"] = std::string(VariableTypeName(variable.type()));
  if (variable.type() == VariableType::Array) {
    out["elementType"] =
        std::string(VariableTypeName(static_cast<const FsmArrayVariable&>(variable).Value().elementType));
  }
  out["value"] = variable.ValueToJson();
  return out;
}

// Writes into `fsm` while reading, so a throw leaves it partly filled; LoadFsm drops such a graph.
// Keys that are absent leave the matching Fsm setting untouched.
void ReadFsmJson(const Json& json, Fsm& fsm, const std::string& path) {
  json_detail::ExpectObject(json, path);
  json_detail::CheckKeys(json, kGraphKeys, path);
  // Scratch values shared by the reads below; each is filled just before it goes to a setter.
  std::string text;
  bool flag = false;
  // `json` is const, so operator[] cannot add a missing key and needs the contains test in front
  // of it. The name is the one text setting here that may not be empty.
  if (json.contains("name")) {
    ReadJsonValue(json["name"], text, JsonPathField(path, "name"));
    if (text.empty()) throw JsonError(JsonPathField(path, "name"), "empty graph name");
    fsm.SetName(text);
  }
  if (json.contains("description")) {
    ReadJsonValue(json["description"], text, JsonPathField(path, "description"));
    fsm.SetDescription(text);
  }
  if (json.contains("watermark")) {
    ReadJsonValue(json["watermark"], text, JsonPathField(path, "watermark"));
    fsm.SetWatermark(text);
  }
  if (json.contains("showStateLabel")) {
    ReadJsonValue(json["showStateLabel"], flag, JsonPathField(path, "showStateLabel"));
    fsm.SetShowStateLabel(flag);
  }
  if (json.contains("enableDebugFlow")) {
    ReadJsonValue(json["enableDebugFlow"], flag, JsonPathField(path, "enableDebugFlow"));
    fsm.SetEnableDebugFlow(flag);
  }
  if (json.contains("restartOnEnable")) {
    ReadJsonValue(json["restartOnEnable"], flag, JsonPathField(path, "restartOnEnable"));
    fsm.SetRestartOnEnable(flag);
  }

  if (auto it = json.find("variables"); it != json.end()) {
    const std::string list_path = JsonPathField(path, "variables");
    const Json& list = json_detail::ExpectArray(*it, list_path);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string item_path = JsonPathIndex(list_path, i);
      std::shared_ptr<NamedVariable> variable = VariableFromJson(list[i], item_path);
      // AddShared returns false when the name is taken. The error points at the later entry: two
      // variables called "X" give "variables[1].name".
      if (!fsm.variables().AddShared(variable)) {
        throw JsonError(JsonPathField(item_path, "name"), "variable \"" + variable->name() + "\" is declared twice");
      }
    }
  }

  if (auto it = json.find("events"); it != json.end()) {
    const std::string list_path = JsonPathField(path, "events");
    const Json& list = json_detail::ExpectArray(*it, list_path);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string item_path = JsonPathIndex(list_path, i);
      json_detail::ExpectObject(list[i], item_path);
      json_detail::CheckKeys(list[i], kEventKeys, item_path);
      const std::string name = RequiredName(list[i], "name", item_path);
      // Reset for each item, so an event without "global" is local. The writer relies on this and
      // emits the key only for global events.
      bool global = false;
      json_detail::ReadMember(list[i], "global", global, item_path);
      // Looked up before DeclareEvent, whose call gives no result to test here.
      if (fsm.FindEvent(name) != nullptr) {
        throw JsonError(JsonPathField(item_path, "name"), "event \"" + name + "\" is declared twice");
      }
      fsm.DeclareEvent(name, global);
    }
  }

  // The list is handed over as a whole, and its names are not compared with the declared events
  // here.
  if (auto it = json.find("exposedEvents"); it != json.end()) {
    std::vector<std::string> names;
    ReadJsonValue(*it, names, JsonPathField(path, "exposedEvents"));
    fsm.SetExposedEvents(std::move(names));
  }

  // States: shapes first, so that transitions can be checked against every name.
  std::vector<std::pair<std::string, std::vector<FsmTransition>>> pending;  // path, transitions per state
  if (auto it = json.find("states"); it != json.end()) {
    const std::string list_path = JsonPathField(path, "states");
    const Json& list = json_detail::ExpectArray(*it, list_path);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string state_path = JsonPathIndex(list_path, i);
      const Json& data = list[i];
      json_detail::ExpectObject(data, state_path);
      json_detail::CheckKeys(data, kStateKeys, state_path);
      const std::string name = RequiredName(data, "name", state_path);
      // Must come before AddState, or the lookup would find the state just added.
      if (fsm.FindState(name) != nullptr) {
        throw JsonError(JsonPathField(state_path, "name"), "state \"" + name + "\" is declared twice");
      }
      FsmState* state = fsm.AddState(name);
      if (data.contains("description")) {
        ReadJsonValue(data["description"], text, JsonPathField(state_path, "description"));
        state->SetDescription(text);
      }
      if (auto actions = data.find("actions"); actions != data.end()) {
        const std::string actions_path = JsonPathField(state_path, "actions");
        const Json& array = json_detail::ExpectArray(*actions, actions_path);
        for (size_t a = 0; a < array.size(); ++a) {
          const std::string action_path = JsonPathIndex(actions_path, a);
          json_detail::ExpectObject(array[a], action_path);
          json_detail::CheckKeys(array[a], kActionKeys, action_path);
          const std::string type = RequiredName(array[a], "type", action_path);
          // Create gives a null pointer for a type it does not know, which becomes an error at the
          // action's "type".
          std::unique_ptr<FsmStateAction> action = FsmActionRegistry::Create(type);
          if (!action) throw JsonError(JsonPathField(action_path, "type"), "unknown action type \"" + type + "\"");
          // Added first: fields are read where the action lives, so that object
          // references inside them resolve through their final address.
          FsmStateAction* placed = state->AddAction(std::move(action));
          // From here on only `placed` may be used, since the move left `action` empty. Without
          // "fields" the action keeps its defaults.
          if (auto fields = array[a].find("fields"); fields != array[a].end()) {
            FsmActionRegistry::FieldsFromJson(*placed, *fields, JsonPathField(action_path, "fields"));
          }
        }
      }
      std::vector<FsmTransition> transitions;
      if (auto list_it = data.find("transitions"); list_it != data.end()) {
        const std::string transitions_path = JsonPathField(state_path, "transitions");
        const Json& array = json_detail::ExpectArray(*list_it, transitions_path);
        for (size_t t = 0; t < array.size(); ++t) {
          FsmTransition transition = ReadTransition(array[t], JsonPathIndex(transitions_path, t));
          // An event may leave a given state once, so each new transition is compared with the
          // earlier ones of this state. The same event on two different states is fine.
          for (const FsmTransition& other : transitions) {
            if (other.eventName == transition.eventName) {
              throw JsonError(JsonPathField(JsonPathIndex(transitions_path, t), "event"),
                              "a second transition on \"" + transition.eventName + "\"");
            }
          }
          transitions.push_back(std::move(transition));
        }
      }
      // Added even when the state has no transitions, which keeps pending[i] in step with the i-th
      // state.
      pending.emplace_back(JsonPathField(state_path, "transitions"), std::move(transitions));
    }
  }
  // Second pass, run once all names are known, so a state may point to one listed after it.
  // Indexing states() by i works only because the graph began without states and each round above
  // added one state and one pending entry.
  for (size_t i = 0; i < pending.size(); ++i) {
    FsmState* state = fsm.states()[i].get();
    const auto& [transitions_path, transitions] = pending[i];
    for (size_t t = 0; t < transitions.size(); ++t) {
      // If A is the only state and goes to "B", this reports "states[0].transitions[0].to: no
      // state "B"". The event name is not checked against the declared events.
      if (fsm.FindState(transitions[t].toState) == nullptr) {
        throw JsonError(JsonPathField(JsonPathIndex(transitions_path, t), "to"),
                        "no state \"" + transitions[t].toState + "\"");
      }
      state->AddTransition(transitions[t].eventName, transitions[t].toState);
    }
  }

  // Needs the states in place. Each transition is added at once, so the graph itself can answer
  // the duplicate check and no pending list is needed.
  if (auto it = json.find("globalTransitions"); it != json.end()) {
    const std::string list_path = JsonPathField(path, "globalTransitions");
    const Json& list = json_detail::ExpectArray(*it, list_path);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string item_path = JsonPathIndex(list_path, i);
      FsmTransition transition = ReadTransition(list[i], item_path);
      if (fsm.FindState(transition.toState) == nullptr) {
        throw JsonError(JsonPathField(item_path, "to"), "no state \"" + transition.toState + "\"");
      }
      if (fsm.FindGlobalTransition(transition.eventName) != nullptr) {
        throw JsonError(JsonPathField(item_path, "event"),
                        "a second global transition on \"" + transition.eventName + "\"");
      }
      fsm.AddGlobalTransition(transition.eventName, transition.toState);
    }
  }

  // Comes after the states because SetStartState returns false for a name it cannot find. Without
  // the key the first listed state is used, and a graph with no states gets no start state.
  if (auto it = json.find("startState"); it != json.end()) {
    const std::string start_path = JsonPathField(path, "startState");
    ReadJsonValue(*it, text, start_path);
    if (!fsm.SetStartState(text)) throw JsonError(start_path, "no state \"" + text + "\"");
  } else if (!fsm.states().empty()) {
    fsm.SetStartState(fsm.states().front()->name());
  }
}

// A setting is skipped when it has the value an absent key stands for, so these tests must agree
// with the defaults in Fsm. For example "showStateLabel" is written only when false; if the
// default became false, a saved true would be lost on reload.
Json FsmToJsonValue(const Fsm& fsm) {
  Json out = Json::object();
  out["name"] = fsm.name();
  if (!fsm.description().empty()) out["description"] = fsm.description();
  if (!fsm.watermark().empty()) out["watermark"] = fsm.watermark();
  if (!fsm.showStateLabel()) out["showStateLabel"] = false;
  if (fsm.enableDebugFlow()) out["enableDebugFlow"] = true;
  if (!fsm.restartOnEnable()) out["restartOnEnable"] = false;
  // Written even when it is the first state, so the choice survives a reordering of "states" in
  // the file.
  if (!fsm.startState().empty()) out["startState"] = fsm.startState();
  Json variables = Json::array();
  for (const auto& v : fsm.variables().all()) variables.push_back(VariableToJson(*v));
  out["variables"] = std::move(variables);
  Json events = Json::array();
  for (const auto& e : fsm.events()) {
    Json item{{"name", e.name}};
    if (e.isGlobal) item["global"] = true;
    events.push_back(std::move(item));
  }
  out["events"] = std::move(events);
  if (!fsm.exposedEvents().empty()) out["exposedEvents"] = fsm.exposedEvents();
  Json globals = Json::array();
  for (const auto& t : fsm.globalTransitions()) globals.push_back(TransitionToJson(t));
  out["globalTransitions"] = std::move(globals);
  Json states = Json::array();
  // States keep their list order, which matters because the loader falls back to the first one.
  for (const auto& s : fsm.states()) {
    Json state = Json::object();
    state["name"] = s->name();
    if (!s->description().empty()) state["description"] = s->description();
    Json actions = Json::array();
    for (const auto& a : s->actions()) {
      // The type written is a->name(), so it has to be the name under which
      // FsmActionRegistry::Create finds the class, or the graph cannot be loaded again.
      actions.push_back(Json{{"type", a->name()}, {"fields", FsmActionRegistry::FieldsToJson(*a)}});
    }
    state["actions"] = std::move(actions);
    Json transitions = Json::array();
    for (const auto& t : s->transitions()) transitions.push_back(TransitionToJson(t));
    state["transitions"] = std::move(transitions);
    states.push_back(std::move(state));
  }
  out["states"] = std::move(states);
  return out;
}

std::unique_ptr<Fsm> LoadFsm(const Json& json, const std::string& source) {
  auto fsm = std::make_unique<Fsm>();
  try {
    // The empty root path makes error paths start at the key itself, such as "states[0]". If this
    // throws, the unique_ptr frees the partly filled graph.
    ReadFsmJson(json, *fsm, {});
  } catch (const JsonError& e) {
    throw FsmDataError(source, e);
  }
  return fsm;
}

std::unique_ptr<Fsm> LoadFsmText(std::string_view text, const std::string& source) {
  Json json;
  try {
    json = JsonUtility::Parse(text);
  } catch (const JsonError& e) {
    throw FsmDataError(source, e);
  }
  // Kept outside the try block: LoadFsm already throws FsmDataError, which is itself a JsonError,
  // and catching it here would put the source in front of the message twice.
  return LoadFsm(json, source);
}

}  // namespace ostrel::graphs
