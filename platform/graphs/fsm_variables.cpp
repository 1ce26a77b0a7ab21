/*
 * Implements the typed values behind graph variables: type names, defaults, array elements, their
 * JSON form and the named store. DefaultValue anchors the element code, because it picks the
 * variant alternative for a type, which Coerce compares against and the JSON readers fill in. The
 * store is a vector searched by name, which keeps the order of adding, and AddShared looks a name
 * up before it appends.
 */
#include "platform/graphs/fsm_variables.h"

#include "platform/engine/core/debug.h"

namespace ostrel::graphs {

namespace {
constexpr std::pair<VariableType, std::string_view> kTypeNames[] = {
    {VariableType::Int, "int"},         {VariableType::Float, "float"},
    {VariableType::Bool, "bool"},       {VariableType::String, "string"},
    {VariableType::Vector3, "vector3"}, {VariableType::GameObject, "gameObject"},
    {VariableType::Object, "object"},   {VariableType::Array, "array"},
};

// Converts a value to the element type, or gives the type's default.
FsmValue Coerce(VariableType type, FsmValue value) {
  // The variant index stands for the type, so numbers are not converted: a float 2.5 added to an
  // int array becomes 0.
  const FsmValue fallback = DefaultValue(type);
  if (value.index() == fallback.index()) return value;
  // An object variable may hold a scene object.
  if (type == VariableType::Object) {
    // Rewraps the same scene object as the Object alternative, which would otherwise be replaced
    // by an empty reference.
    if (auto* go = std::get_if<Ref<GameObject>>(&value)) return Ref<Object>(go->get());
  }
  return fallback;
}
}  // namespace

std::string_view VariableTypeName(VariableType type) {
  for (const auto& [t, name] : kTypeNames)
    if (t == type) return name;
  return "unknown";
}

std::optional<VariableType> ParseVariableType(std::string_view name) {
  for (const auto& [t, n] : kTypeNames)
    if (n == name) return t;
  return std::nullopt;
}

FsmValue DefaultValue(VariableType type) {
  switch (type) {
    case VariableType::Int: return 0;
    case VariableType::Float: return 0.0f;
    case VariableType::Bool: return false;
    case VariableType::String: return std::string();
    case VariableType::Vector3: return Vector3();
    case VariableType::GameObject: return Ref<GameObject>();
    case VariableType::Object:
    // FsmValue has no array alternative, so Array shares the empty object reference.
    case VariableType::Array: return Ref<Object>();
  }
  return 0;
}

void FsmArrayData::Add(FsmValue value) { values.push_back(Coerce(elementType, std::move(value))); }

// Growing fills the new places with the element type's default; shrinking drops elements from the
// end.
void FsmArrayData::Resize(size_t size) { values.resize(size, DefaultValue(elementType)); }

void FsmArrayData::Set(size_t index, FsmValue value) {
  // An index past the end is ignored, so Set never grows the array.
  if (index < values.size()) values[index] = Coerce(elementType, std::move(value));
}

bool operator==(const FsmArrayData& a, const FsmArrayData& b) {
  return a.elementType == b.elementType && a.values == b.values;
}

Json ElementToJson(const FsmValue& value) {
  // The alternative held picks the codec. No type tag is added here, which is why ElementFromJson
  // has to be told the type.
  return std::visit([](const auto& v) -> Json { return JsonCodec<std::decay_t<decltype(v)>>::Write(v); }, value);
}

FsmValue ElementFromJson(VariableType type, const Json& json, const std::string& path) {
  // Starting from the default makes the variant hold the right alternative, and the visit then
  // reads the JSON as that type.
  FsmValue out = DefaultValue(type);
  std::visit([&](auto& v) { JsonCodec<std::decay_t<decltype(v)>>::Read(json, v, path); }, out);
  return out;
}

Json ArrayToJson(const FsmArrayData& data) {
  Json out = Json::array();
  for (const FsmValue& v : data.values) out.push_back(ElementToJson(v));
  return out;
}

void ArrayFromJson(const Json& json, FsmArrayData& data, const std::string& path) {
  if (data.elementType == VariableType::Array) throw JsonError(path, "arrays of arrays are not supported");
  const Json& array = json_detail::ExpectArray(json, path);
  // Elements are read in their final place (moving the vector keeps its
  // buffer): an object reference resolves later through its address.
  std::vector<FsmValue> values(array.size(), DefaultValue(data.elementType));
  for (size_t i = 0; i < array.size(); ++i) {
    std::visit([&](auto& v) { JsonCodec<std::decay_t<decltype(v)>>::Read(array[i], v, JsonPathIndex(path, i)); },
               values[i]);
  }
  // Assigned only after the whole loop, so an exception from a bad element leaves the old values
  // in place.
  data.values = std::move(values);
}

FsmVariables& FsmVariables::GlobalVariables() {
  // Allocated once and never deleted, so the store stays usable while other statics are destroyed
  // at exit.
  static FsmVariables* globals = new FsmVariables();
  return *globals;
}

bool FsmVariables::AddShared(std::shared_ptr<NamedVariable> variable) {
  // Null and unnamed variables are refused just like duplicates, and nothing is logged, unlike in
  // Add.
  if (!variable || variable->name().empty() || Find(variable->name()) != nullptr) return false;
  variables_.push_back(std::move(variable));
  return true;
}

bool FsmVariables::Remove(std::string_view name) {
  for (auto it = variables_.begin(); it != variables_.end(); ++it) {
    if ((*it)->name() == name) {
      // This drops only the store's share; whoever else holds the shared pointer keeps the
      // variable alive.
      variables_.erase(it);
      return true;
    }
  }
  return false;
}

NamedVariable* FsmVariables::Find(std::string_view name) const {
  for (const auto& v : variables_)
    if (v->name() == name) return v.get();
  return nullptr;
}

std::shared_ptr<NamedVariable> FsmVariables::FindShared(std::string_view name) const {
  for (const auto& v : variables_)
    if (v->name() == name) return v;
  return nullptr;
}

void FsmVariables::CopyFrom(const FsmVariables& other) {
  // Without this, a self-copy would swap every variable for a clone and cut off holders of the old
  // objects.
  if (&other == this) return;
  std::vector<std::shared_ptr<NamedVariable>> copies;
  copies.reserve(other.variables_.size());
  for (const auto& v : other.variables_) copies.push_back(v->Clone());
  // The clones are complete before the old set goes. Raw pointers from an earlier Find may dangle
  // after this, unless the variable is also shared elsewhere.
  variables_ = std::move(copies);
}

void FsmVariables::ReportTypeClash(const std::string& name, VariableType have, VariableType want) {
  Debug::LogError("Graph variable \"" + name + "\" has type " + std::string(VariableTypeName(have)) + ", not " +
                  std::string(VariableTypeName(want)));
}

void FsmVariables::ReportEmptyName() { Debug::LogError("A graph variable needs a name"); }

}  // namespace ostrel::graphs
