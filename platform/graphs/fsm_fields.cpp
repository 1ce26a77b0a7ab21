/*
 * Holds the parts of action fields that do not depend on the value type: the current scope, late
 * binding of globals, and the JSON forms of references, events and owner targets. A variable
 * field's reader tries ReadReference first, parses a literal itself if that returns false, and
 * then calls Notify. The scope therefore sees a field only after its mode and name are set, and it
 * may be absent.
 */
#include "platform/graphs/fsm_fields.h"

namespace ostrel::graphs {

namespace {
thread_local FieldScope* g_scope = nullptr;

constexpr std::string_view kSystemEvents[] = {
    "FINISHED",        "TRIGGER ENTER",  "TRIGGER STAY",   "TRIGGER EXIT",
    "COLLISION ENTER", "COLLISION STAY", "COLLISION EXIT", "CONTROLLER COLLIDER HIT",
};

std::string ReadName(const Json& json, const std::string& path) {
  if (!json.is_string()) ThrowJsonTypeError(path, "variable name", json);
  std::string name = json.get<std::string>();
  if (name.empty()) throw JsonError(path, "empty variable name");
  return name;
}
}  // namespace

FieldScope* FieldScope::Current() { return g_scope; }

// Scopes nest: each Use remembers the one it replaced, so they must end in reverse order on the
// thread that made them.
FieldScope::Use::Use(FieldScope* scope) : previous_(g_scope) { g_scope = scope; }
FieldScope::Use::~Use() { g_scope = previous_; }

// Called from the const Value(), hence the cast; Bind changes only the mutable variable_. If the
// global is missing or has another type, the field stays unbound and the lookup runs again at the
// next access.
void FsmFieldBase::BindGlobalLate() const {
  std::shared_ptr<NamedVariable> found = FsmVariables::GlobalVariables().FindShared(name_);
  if (found && found->type() == variableType()) const_cast<FsmFieldBase*>(this)->Bind(std::move(found));
}

bool FsmEvent::IsSystemEventName(std::string_view name) {
  for (std::string_view e : kSystemEvents)
    if (e == name) return true;
  return false;
}

namespace detail {

// False means an object with none of the reference keys, even an empty one, so the caller still
// has to check its shape. setMode is passed in because SetMode belongs to the typed field, not to
// the base.
bool VariableFieldJson::ReadReference(const Json& json, FsmFieldBase& field, const std::string& path,
                                      void (*setMode)(FsmFieldBase&, FieldMode, std::string)) {
  if (json.is_null()) {
    setMode(field, FieldMode::Absent, {});
    return true;
  }
  if (!json.is_object()) ThrowShape(path, json);
  if (auto it = json.find("none"); it != json.end()) {
    if (json.size() != 1) ThrowShape(path, json);
    if (!it->is_boolean() || !it->get<bool>()) throw JsonError(JsonPathField(path, "none"), "expected true");
    setMode(field, FieldMode::None, {});
    return true;
  }
  if (auto it = json.find("var"); it != json.end()) {
    // A reference key must stand alone: {"var": "Speed", "value": 3} is an error, so neither half
    // is silently dropped.
    if (json.size() != 1) ThrowShape(path, json);
    setMode(field, FieldMode::Local, ReadName(*it, JsonPathField(path, "var")));
    return true;
  }
  if (auto it = json.find("global"); it != json.end()) {
    if (json.size() != 1) ThrowShape(path, json);
    setMode(field, FieldMode::Global, ReadName(*it, JsonPathField(path, "global")));
    return true;
  }
  return false;
}

void VariableFieldJson::ThrowShape(const std::string& path, const Json& json) {
  throw JsonError(path, std::string("expected a variable field (null, {\"none\": true}, {\"value\": ...}, "
                                    "{\"var\": \"Name\"} or {\"global\": \"Name\"}), got ") +
                            (json.is_object() ? json.dump() : std::string(JsonTypeName(json))));
}

void VariableFieldJson::Notify(FsmFieldBase& field, const std::string& path) {
  if (FieldScope* scope = FieldScope::Current()) scope->OnVariableField(field, path);
}

Json VariableFieldJson::WriteReference(const FsmFieldBase& field) {
  Json out = Json::object();
  switch (field.mode()) {
    case FieldMode::None: out["none"] = true; break;
    case FieldMode::Local: out["var"] = field.variableName(); break;
    case FieldMode::Global: out["global"] = field.variableName(); break;
    // Absent fields end here. A literal would also become null, so callers must write literals
    // themselves.
    default: return Json(nullptr);
  }
  return out;
}

}  // namespace detail
}  // namespace ostrel::graphs

namespace ostrel {

// An empty name counts as no event, so a field read from "" is written back as null.
Json JsonCodec<graphs::FsmEvent>::Write(const graphs::FsmEvent& event) {
  if (event.IsNone()) return Json(nullptr);
  return Json(event.name());
}

void JsonCodec<graphs::FsmEvent>::Read(const Json& json, graphs::FsmEvent& event, const std::string& path) {
  if (json.is_null()) {
    event = graphs::FsmEvent();
  } else if (json.is_string()) {
    event = graphs::FsmEvent(json.get<std::string>());
  } else {
    ThrowJsonTypeError(path, "event name (string or null)", json);
  }
  // Reported for null too, so a scope must expect events that are none.
  if (graphs::FieldScope* scope = graphs::FieldScope::Current()) scope->OnEventField(event, path);
}

Json JsonCodec<graphs::FsmOwnerDefault>::Write(const graphs::FsmOwnerDefault& value) {
  if (value.ownerOption == graphs::FsmOwnerDefault::Option::UseOwner) return Json{{"owner", true}};
  return JsonCodec<graphs::FsmGameObject>::Write(value.gameObject);
}

void JsonCodec<graphs::FsmOwnerDefault>::Read(const Json& json, graphs::FsmOwnerDefault& value,
                                              const std::string& path) {
  if (json.is_null()) {
    value.ownerOption = graphs::FsmOwnerDefault::Option::UseOwner;
    // Clears any object left from an earlier read, so a reused value keeps no old reference.
    value.gameObject = graphs::FsmGameObject();
    return;
  }
  if (json.is_object() && json.contains("owner")) {
    if (json.size() != 1 || !json["owner"].is_boolean() || !json["owner"].get<bool>()) {
      throw JsonError(JsonPathField(path, "owner"), "expected {\"owner\": true}");
    }
    value.ownerOption = graphs::FsmOwnerDefault::Option::UseOwner;
    value.gameObject = graphs::FsmGameObject();
    return;
  }
  // Everything else is parsed as an object field, whose reader also notifies the scope; the owner
  // forms above return without notifying it.
  value.ownerOption = graphs::FsmOwnerDefault::Option::SpecifyGameObject;
  JsonCodec<graphs::FsmGameObject>::Read(json, value.gameObject, path);
}

}  // namespace ostrel
