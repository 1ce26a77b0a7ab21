/*
 * Moves values between C++ objects and JSON by way of field tables, and reports bad input as a
 * JsonError that names the path to the value. TypeInfo walks its fields, finds the JSON member for
 * each and passes it to FieldInfo with the path extended by the field's name. The json_detail
 * functions convert single values, check type and range, and define the text forms of NaN and the
 * infinities. A ReferenceContext for object references is kept per thread and is in force while a
 * Scope lives.
 */
#include "platform/engine/io/reflection.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

namespace ostrel {

namespace {

std::string NumberText(const Json& json) { return json.dump(); }

// Smallest magnitude that rounds to infinity as a float (half way past FLT_MAX).
constexpr double kFloatOverflow = 0x1.ffffffp127;

// Null outside any Scope. Each thread has its own, so a context set on one thread is not seen on
// another.
thread_local ReferenceContext* g_current_context = nullptr;

}  // namespace

// The base class is built first, so path and message are copied into the full text before they are
// moved into the members. Path "unit.hp" with "unknown key" reads "unit.hp: unknown key"; an empty
// path adds no prefix.
JsonError::JsonError(std::string path, std::string message)
    : std::runtime_error(path.empty() ? message : path + ": " + message),
      path_(std::move(path)),
      detail_(std::move(message)) {}

std::string_view FieldKindName(FieldKind kind) {
  // There is no default case, so compilers can warn when a new kind lacks a name; a value outside
  // the enum falls through to "unknown".
  switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int8: return "int8";
    case FieldKind::Int16: return "int16";
    case FieldKind::Int32: return "int32";
    case FieldKind::Int64: return "int64";
    case FieldKind::UInt8: return "uint8";
    case FieldKind::UInt16: return "uint16";
    case FieldKind::UInt32: return "uint32";
    case FieldKind::UInt64: return "uint64";
    case FieldKind::Float: return "float";
    case FieldKind::Double: return "double";
    case FieldKind::String: return "string";
    case FieldKind::Enum: return "enum";
    case FieldKind::Vector2: return "Vector2";
    case FieldKind::Vector2Int: return "Vector2Int";
    case FieldKind::Vector3: return "Vector3";
    case FieldKind::Vector3Int: return "Vector3Int";
    case FieldKind::Vector4: return "Vector4";
    case FieldKind::Quaternion: return "Quaternion";
    case FieldKind::Color: return "Color";
    case FieldKind::Color32: return "Color32";
    case FieldKind::Rect: return "Rect";
    case FieldKind::RectInt: return "RectInt";
    case FieldKind::Record: return "record";
    case FieldKind::List: return "list";
    case FieldKind::Array: return "array";
    case FieldKind::Map: return "map";
    case FieldKind::Optional: return "optional";
    case FieldKind::Json: return "json";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::Custom: return "custom";
  }
  return "unknown";
}

std::string_view JsonTypeName(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "number";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    case Json::value_t::binary: return "binary";
    case Json::value_t::discarded: return "discarded";
  }
  return "unknown";
}

std::string JsonPathField(const std::string& path, std::string_view name) {
  // An empty path means the root, so "hp" stays "hp" with no leading dot, while "unit" and "hp"
  // give "unit.hp".
  if (path.empty()) return std::string(name);
  std::string out;
  out.reserve(path.size() + 1 + name.size());
  out += path;
  out += '.';
  out += name;
  return out;
}

std::string JsonPathIndex(const std::string& path, size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// Does not return. Callers such as ReadDouble rely on this and have no return statement after the
// call.
void ThrowJsonTypeError(const std::string& path, std::string_view expected, const Json& got) {
  throw JsonError(path, "expected " + std::string(expected) + ", got " + std::string(JsonTypeName(got)));
}

namespace json_detail {

int64_t ReadSigned(const Json& json, const std::string& path, int64_t min, int64_t max, std::string_view type) {
  int64_t value = 0;
  // Must be tested before is_number_integer, which is true for unsigned values too. The comparison
  // with max comes before the cast, since a value past INT64_MAX would turn negative. It needs a
  // max that is not negative.
  if (json.is_number_unsigned()) {
    const uint64_t u = json.get<uint64_t>();
    if (u > static_cast<uint64_t>(max)) {
      throw JsonError(path, NumberText(json) + " is out of range for " + std::string(type));
    }
    value = static_cast<int64_t>(u);
  } else if (json.is_number_integer()) {
    value = json.get<int64_t>();
  } else if (json.is_number_float()) {
    const double d = json.get<double>();
    // Whole numbers written as floats are accepted: 3.0 reads as 3, while 3.5 is refused.
    if (!std::isfinite(d) || std::trunc(d) != d) {
      throw JsonError(path, "expected integer, got " + NumberText(json));
    }
    // 2^63 is exact as a double; anything at or past it does not fit.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
      throw JsonError(path, NumberText(json) + " is out of range for " + std::string(type));
    }
    // Casting a double that does not fit is undefined behaviour, so the checks above have to come
    // first.
    value = static_cast<int64_t>(d);
  } else {
    ThrowJsonTypeError(path, "integer", json);
  }
  // Narrows to the caller's type. With int8 limits, -129 passes every step above and is refused
  // here.
  if (value < min || value > max) {
    throw JsonError(path, NumberText(json) + " is out of range for " + std::string(type));
  }
  return value;
}

uint64_t ReadUnsigned(const Json& json, const std::string& path, uint64_t max, std::string_view type) {
  uint64_t value = 0;
  if (json.is_number_unsigned()) {
    value = json.get<uint64_t>();
  } else if (json.is_number_integer()) {
    const int64_t v = json.get<int64_t>();
    // Without this check the cast would wrap: -1 would become 18446744073709551615.
    if (v < 0) throw JsonError(path, NumberText(json) + " is out of range for " + std::string(type));
    value = static_cast<uint64_t>(v);
  } else if (json.is_number_float()) {
    const double d = json.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) {
      throw JsonError(path, "expected integer, got " + NumberText(json));
    }
    // The upper bound is 2^64, which a double holds exactly. -0.0 is not below 0.0, so it passes
    // and gives 0.
    if (d < 0.0 || d >= 18446744073709551616.0) {
      throw JsonError(path, NumberText(json) + " is out of range for " + std::string(type));
    }
    value = static_cast<uint64_t>(d);
  } else {
    ThrowJsonTypeError(path, "integer", json);
  }
  if (value > max) throw JsonError(path, NumberText(json) + " is out of range for " + std::string(type));
  return value;
}

Json WriteFloat(float value) {
  // JSON has no number for NaN or the infinities, so they are written as the three texts that
  // ReadDouble accepts.
  if (std::isnan(value)) return Json("NaN");
  if (std::isinf(value)) return Json(value > 0 ? "Infinity" : "-Infinity");
  // The shortest text that reads back to this float, carried as the double of
  // that text so that 0.1f is written "0.1" and not "0.10000000149011612".
  char buffer[64];
  // Without a format or precision, to_chars picks the shortest text that reads back to the same
  // float.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  // Widening a float to a double is exact, so this fallback loses no value; only the written text
  // gets longer.
  if (ec != std::errc()) return Json(static_cast<double>(value));
  double wide = 0.0;
  auto parsed = std::from_chars(buffer, end, wide);
  if (parsed.ec != std::errc()) return Json(static_cast<double>(value));
  return Json(wide);
}

Json WriteDouble(double value) {
  if (std::isnan(value)) return Json("NaN");
  if (std::isinf(value)) return Json(value > 0 ? "Infinity" : "-Infinity");
  return Json(value);
}

double ReadDouble(const Json& json, const std::string& path) {
  if (json.is_number()) {
    const double d = json.get<double>();
    // A Json built in code can hold an infinite number. Non-finite values are accepted only in
    // their text form.
    if (!std::isfinite(d)) throw JsonError(path, "number out of range");
    return d;
  }
  // Null counts as zero, much as ReadString takes it as an empty text; ReadBool refuses it.
  if (json.is_null()) return 0.0;
  if (json.is_string()) {
    const auto& text = json.get_ref<const std::string&>();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  ThrowJsonTypeError(path, "number", json);
}

float ReadFloat(const Json& json, const std::string& path) {
  const double d = ReadDouble(json, path);
  // Infinities that came from text skip this block and pass through the cast unchanged.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
    // Text such as "3.4028235e38" lies a little past FLT_MAX yet names it.
    if (std::fabs(d) >= kFloatOverflow) throw JsonError(path, NumberText(json) + " is out of range for float");
    // Reached only between FLT_MAX and the half-way point above it, where rounding to nearest
    // gives FLT_MAX. So 3.4028235e38 becomes FLT_MAX, while 3.5e38 has already thrown.
    return d > 0 ? FLT_MAX : -FLT_MAX;
  }
  return static_cast<float>(d);
}

bool ReadBool(const Json& json, const std::string& path) {
  // The numbers 0 and 1 are not taken as booleans.
  if (!json.is_boolean()) ThrowJsonTypeError(path, "boolean", json);
  return json.get<bool>();
}

void ReadString(const Json& json, std::string& out, const std::string& path) {
  if (json.is_string()) {
    out = json.get_ref<const std::string&>();
  } else if (json.is_null()) {
    // Null empties the target; a value of another type throws and leaves it as it was.
    out.clear();
  } else {
    ThrowJsonTypeError(path, "string", json);
  }
}

// Throws at the first member that is not in known, with that member's path. The argument must be
// an object, because iterators over other JSON values have no key. TypeInfo::FromJson does not
// call this and ignores unknown members.
void CheckKeys(const Json& object, std::span<const std::string_view> known, const std::string& path) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool found = false;
    for (std::string_view k : known) found = found || k == it.key();
    if (!found) throw JsonError(JsonPathField(path, it.key()), "unknown key");
  }
}

// Returns its own argument so that the check can be used inside an expression; the result lives
// only as long as the caller's Json.
const Json& ExpectObject(const Json& json, const std::string& path) {
  if (!json.is_object()) ThrowJsonTypeError(path, "object", json);
  return json;
}

const Json& ExpectArray(const Json& json, const std::string& path) {
  if (!json.is_array()) ThrowJsonTypeError(path, "array", json);
  return json;
}

}  // namespace json_detail

TypeInfo::TypeInfo(std::string name, const std::type_info* type, const TypeInfo* base, std::vector<FieldInfo> fields)
    : name_(std::move(name)), type_(type), base_(base), fields_(std::move(fields)) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // emplace refuses a name that is already there. A duplicate is a mistake in the type's
    // description and not in the input, hence logic_error rather than JsonError. The map stores
    // positions in fields_.
    if (!by_name_.emplace(fields_[i].name(), i).second) {
      throw std::logic_error("field \"" + fields_[i].name() + "\" listed twice in " + name_);
    }
  }
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  auto it = by_name_.find(std::string(name));
  // The pointer leads into fields_, so it is valid only while this TypeInfo lives.
  return it == by_name_.end() ? nullptr : &fields_[it->second];
}

Json TypeInfo::ToJson(const void* object) const {
  Json out = Json::object();
  // Writes exactly the fields in the list; base_ is not consulted here. The object must be of the
  // described type, as void* carries no check.
  for (const FieldInfo& field : fields_) out.emplace(field.name(), field.ToJson(object));
  return out;
}

void TypeInfo::FromJson(const Json& json, void* object, const std::string& path) const {
  json_detail::ExpectObject(json, path);
  for (const FieldInfo& field : fields_) {
    auto it = json.find(field.name());
    // A member missing from the JSON leaves the field at its current value, so partial input works
    // as an update. If a field throws, those listed before it keep their new values.
    if (it != json.end()) field.FromJson(*it, object, JsonPathField(path, field.name()));
  }
}

void TypeInfo::SetField(void* object, std::string_view field, const Json& value, const std::string& path) const {
  const FieldInfo* info = FindField(field);
  // Here an unknown name is an error, unlike in FromJson: the caller asked for this one field.
  if (info == nullptr) throw JsonError(JsonPathField(path, field), "unknown field of " + name_);
  info->FromJson(value, object, JsonPathField(path, field));
}

// This version writes null for every target, so the reference itself is not kept.
Json ReferenceContext::WriteReference(const Object* /*target*/) const { return Json(nullptr); }

ReferenceContext* ReferenceContext::Current() { return g_current_context; }

// Remembers the context in force so that scopes can nest. They must end in reverse order on the
// thread that made them, and a null context hides the outer one for a while.
ReferenceContext::Scope::Scope(ReferenceContext* context) : previous_(g_current_context) {
  g_current_context = context;
}

ReferenceContext::Scope::~Scope() { g_current_context = previous_; }

}  // namespace ostrel
