#pragma once
// Field reflection: a type lists its fields once, next to its definition, and
// gets a JSON form (save records, authored action fields, component fields in
// object templates) and a runtime view (fields by name, type-erased get/set).
//
//   struct SerializedRole { int RoleId = -1; int XP = 0; };
//   OSTREL_FIELDS(SerializedRole, RoleId, XP)            // namespace scope, same namespace
//
//   struct Hero : Unit { int Corruption = 0; };
//   OSTREL_FIELDS_DERIVED(Hero, Unit, Corruption)         // Unit's fields first
//
//   class Tile : public Behaviour { ... int Id_ = 0;
//     OSTREL_MEMBER_FIELDS(Tile, Id_)                    // inside the class: private fields too
//   };
//
// JSON form of the built-in kinds:
//   bool, integers        JSON booleans and integers (64-bit exact); enums as their integers.
//                         A read accepts any number with an integral value that fits
//                         (3, 3.0, 3e0); 3.5 or a value past the field's range is an error
//   float, double         shortest text that reads back to the same value; NaN and the
//                         infinities are written as the strings "NaN", "Infinity", "-Infinity"
//                         (JSON has no literal for them) and read back from those strings;
//                         a null reads as 0
//   std::string           a string; null reads as ""
//   Vector2/3/4, Quaternion {"x","y"[,"z"[,"w"]]}; Color {"r","g","b","a"} (floats);
//                         Color32 {"r","g","b","a"} (0..255); Rect and RectInt
//                         {"x","y","width","height"}; Vector2Int/Vector3Int with integers
//   records               an object, field by field in declaration order
//   std::vector, std::array  an array (a read replaces the whole vector; a std::array
//                         takes at most N elements, the rest reset to their defaults)
//   std::map<std::string,T>  an object (a read replaces the whole map)
//   std::optional<T>      null when empty
//   Json                  stored as it stands
//   Ref<T>                {"object": "<local id>"} or {"component": "Type", "object": "<id>"},
//                         resolved through the current ReferenceContext (object templates)
// Reading never crashes: a value of the wrong JSON type, an integer that does not
// fit its field or a malformed reference throws JsonError naming the JSON path.
// Other layers add kinds by specializing JsonCodec<T>.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math/color.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/core/type_name.h"
#include "platform/engine/math/vector.h"

// Preprocessor iteration for the field-list macros.
#define OSTREL_REFLECT_PARENS ()
#define OSTREL_REFLECT_EXPAND(...) \
  OSTREL_REFLECT_EXPAND3(OSTREL_REFLECT_EXPAND3(OSTREL_REFLECT_EXPAND3(OSTREL_REFLECT_EXPAND3(__VA_ARGS__))))
#define OSTREL_REFLECT_EXPAND3(...) \
  OSTREL_REFLECT_EXPAND2(OSTREL_REFLECT_EXPAND2(OSTREL_REFLECT_EXPAND2(OSTREL_REFLECT_EXPAND2(__VA_ARGS__))))
#define OSTREL_REFLECT_EXPAND2(...) \
  OSTREL_REFLECT_EXPAND1(OSTREL_REFLECT_EXPAND1(OSTREL_REFLECT_EXPAND1(OSTREL_REFLECT_EXPAND1(__VA_ARGS__))))
#define OSTREL_REFLECT_EXPAND1(...) __VA_ARGS__
// Calls macro(ctx, x) for each x (up to 256 arguments).
#define OSTREL_REFLECT_FOR_EACH(macro, ctx, ...) \
  __VA_OPT__(OSTREL_REFLECT_EXPAND(OSTREL_REFLECT_FOR_EACH_HELPER(macro, ctx, __VA_ARGS__)))
#define OSTREL_REFLECT_FOR_EACH_HELPER(macro, ctx, a1, ...) \
  macro(ctx, a1) __VA_OPT__(OSTREL_REFLECT_FOR_EACH_AGAIN OSTREL_REFLECT_PARENS(macro, ctx, __VA_ARGS__))
#define OSTREL_REFLECT_FOR_EACH_AGAIN() OSTREL_REFLECT_FOR_EACH_HELPER

namespace ostrel {

using Json = nlohmann::ordered_json;

// A value that does not fit its declared field, or text that is not JSON.
class JsonError : public std::runtime_error {
 public:
  JsonError(std::string path, std::string message);
  // Where in the document ("Heroes[2].Status"); empty for the whole document.
  const std::string& path() const { return path_; }
  // The message without the path.
  const std::string& detail() const { return detail_; }

 private:
  std::string path_;
  std::string detail_;
};

enum class FieldKind {
  Bool,
  Int8,
  Int16,
  Int32,
  Int64,
  UInt8,
  UInt16,
  UInt32,
  UInt64,
  Float,
  Double,
  String,
  Enum,
  Vector2,
  Vector2Int,
  Vector3,
  Vector3Int,
  Vector4,
  Quaternion,
  Color,
  Color32,
  Rect,
  RectInt,
  Record,
  List,      // std::vector
  Array,     // std::array
  Map,       // std::map<std::string, T>
  Optional,  // std::optional
  Json,      // a raw JSON value
  ObjectRef, // Ref<T>
  Custom,    // a JsonCodec specialized elsewhere
};

std::string_view FieldKindName(FieldKind kind);

// "integer", "number", "string", "boolean", "array", "object", "null".
std::string_view JsonTypeName(const Json& json);
// Path helpers: JsonPathField("Heroes[2]", "Status") -> "Heroes[2].Status".
std::string JsonPathField(const std::string& path, std::string_view name);
std::string JsonPathIndex(const std::string& path, size_t index);
// Throws "<path>: expected <expected>, got <type of json>".
[[noreturn]] void ThrowJsonTypeError(const std::string& path, std::string_view expected, const Json& got);

// Conversions shared by the codecs (defined in reflection.cpp).
namespace json_detail {
int64_t ReadSigned(const Json& json, const std::string& path, int64_t min, int64_t max, std::string_view type);
uint64_t ReadUnsigned(const Json& json, const std::string& path, uint64_t max, std::string_view type);
Json WriteFloat(float value);
Json WriteDouble(double value);
float ReadFloat(const Json& json, const std::string& path);
double ReadDouble(const Json& json, const std::string& path);
bool ReadBool(const Json& json, const std::string& path);
void ReadString(const Json& json, std::string& out, const std::string& path);
const Json& ExpectObject(const Json& json, const std::string& path);
const Json& ExpectArray(const Json& json, const std::string& path);
// Throws "<path>.<key>: unknown key" for the first member of `object` not in `known`.
void CheckKeys(const Json& object, std::span<const std::string_view> known, const std::string& path);
// Reads member `key` of an object onto `value` when present.
template <class T>
void ReadMember(const Json& object, std::string_view key, T& value, const std::string& path);
}  // namespace json_detail

// The JSON form of a type. Specialize for kinds the built-in list lacks; a
// specialization may declare `static constexpr FieldKind kind`.
template <class T>
struct JsonCodec;

template <class T>
Json WriteJsonValue(const T& value) {
  return JsonCodec<T>::Write(value);
}
template <class T>
void ReadJsonValue(const Json& json, T& value, const std::string& path) {
  JsonCodec<T>::Read(json, value, path);
}

class TypeInfo;

// A value type as the runtime view sees it.
struct ValueInfo {
  FieldKind kind;
  const std::type_info* type;
  Json (*write)(const void* value);
  void (*read)(const Json& json, void* value, const std::string& path);
  // The record's fields when kind is Record.
  const TypeInfo* (*record)();
  // Element (or value) type for List, Array, Map and Optional.
  const ValueInfo* (*element)();
  size_t fixed_size;  // N for std::array
  std::string (*type_name)();
  // The elements in place, for List, Array, Map (the values, in key order) and
  // Optional (none or one); null for other kinds.
  size_t (*element_count)(const void* value);
  const void* (*element_at)(const void* value, size_t index);
};

template <class T>
const ValueInfo& ValueInfoOf();

// One reflected field of a record.
class FieldInfo {
 public:
  FieldInfo(std::string name, const ValueInfo* value, std::function<void*(void*)> address)
      : name_(std::move(name)), value_(value), address_(std::move(address)) {}

  const std::string& name() const { return name_; }
  FieldKind kind() const { return value_->kind; }
  const ValueInfo& value() const { return *value_; }
  const std::type_info& type() const { return *value_->type; }
  // Fields of a nested record, else null.
  const TypeInfo* record() const { return value_->record ? value_->record() : nullptr; }

  // Address of the member inside `owner` (an object of the reflected type).
  void* Address(void* owner) const { return address_(owner); }
  const void* Address(const void* owner) const { return address_(const_cast<void*>(owner)); }

  Json ToJson(const void* owner) const { return value_->write(Address(owner)); }
  // Reads onto the current value; throws JsonError (with `path`) on a wrong type.
  void FromJson(const Json& json, void* owner, const std::string& path = {}) const {
    value_->read(json, Address(owner), path.empty() ? name_ : path);
  }

  // Typed access: null when the field is not exactly an M.
  template <class M>
  M* Get(void* owner) const {
    return *value_->type == typeid(M) ? static_cast<M*>(Address(owner)) : nullptr;
  }
  template <class M>
  const M* Get(const void* owner) const {
    return *value_->type == typeid(M) ? static_cast<const M*>(Address(owner)) : nullptr;
  }

 private:
  std::string name_;
  const ValueInfo* value_;
  std::function<void*(void*)> address_;
};

// The reflected fields of a record type, base fields first.
class TypeInfo {
 public:
  TypeInfo(std::string name, const std::type_info* type, const TypeInfo* base, std::vector<FieldInfo> fields);

  // Dotted, namespace-qualified name ("MOSK.VARN.SerializedHero").
  const std::string& name() const { return name_; }
  const std::type_info& type() const { return *type_; }
  const TypeInfo* base() const { return base_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  const FieldInfo* FindField(std::string_view name) const;

  // Every field, in declaration order.
  Json ToJson(const void* object) const;
  // Reads the fields the object holds onto their current values; unknown keys
  // are ignored. Throws JsonError for a non-object or a field of the wrong type.
  void FromJson(const Json& json, void* object, const std::string& path = {}) const;
  // Sets one field by name; throws JsonError for an unknown field or a wrong type.
  void SetField(void* object, std::string_view field, const Json& value, const std::string& path = {}) const;

 private:
  std::string name_;
  const std::type_info* type_;
  const TypeInfo* base_;
  std::vector<FieldInfo> fields_;
  std::unordered_map<std::string, size_t> by_name_;
};

namespace detail {

template <class T>
struct Tag {};

// Never chosen: gives the ADL hook a declaration to find.
struct NotReflectedTag {};
void OstrelTypeInfo(NotReflectedTag) = delete;

template <class T>
concept HasFieldList = requires { { OstrelTypeInfo(Tag<T>{}) } -> std::same_as<const TypeInfo&>; };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
inline constexpr bool kDependentFalse = false;

// Math types: their headers specialize this with a kind and a codec.
template <class T>
struct MathCodec {
  static constexpr bool kSupported = false;
};

template <class T>
constexpr FieldKind IntegerKind() {
  if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) == 1) return FieldKind::Int8;
    else if constexpr (sizeof(T) == 2) return FieldKind::Int16;
    else if constexpr (sizeof(T) == 4) return FieldKind::Int32;
    else return FieldKind::Int64;
  } else {
    if constexpr (sizeof(T) == 1) return FieldKind::UInt8;
    else if constexpr (sizeof(T) == 2) return FieldKind::UInt16;
    else if constexpr (sizeof(T) == 4) return FieldKind::UInt32;
    else return FieldKind::UInt64;
  }
}

template <class T>
constexpr std::string_view IntegerTypeName() {
  switch (IntegerKind<T>()) {
    case FieldKind::Int8: return "int8";
    case FieldKind::Int16: return "int16";
    case FieldKind::Int32: return "int32";
    case FieldKind::Int64: return "int64";
    case FieldKind::UInt8: return "uint8";
    case FieldKind::UInt16: return "uint16";
    case FieldKind::UInt32: return "uint32";
    default: return "uint64";
  }
}

template <class T>
constexpr FieldKind BuiltinKind() {
  if constexpr (std::is_same_v<T, bool>) return FieldKind::Bool;
  else if constexpr (std::is_integral_v<T>) return IntegerKind<T>();
  else if constexpr (std::is_same_v<T, float>) return FieldKind::Float;
  else if constexpr (std::is_same_v<T, double>) return FieldKind::Double;
  else if constexpr (std::is_same_v<T, std::string>) return FieldKind::String;
  else if constexpr (std::is_enum_v<T>) return FieldKind::Enum;
  else if constexpr (std::is_same_v<T, Json>) return FieldKind::Json;
  else if constexpr (MathCodec<T>::kSupported) return MathCodec<T>::kind;
  else if constexpr (IsVector<T>::value) return FieldKind::List;
  else if constexpr (IsStdArray<T>::value) return FieldKind::Array;
  else if constexpr (IsStringMap<T>::value) return FieldKind::Map;
  else if constexpr (IsOptional<T>::value) return FieldKind::Optional;
  else if constexpr (HasFieldList<T>) return FieldKind::Record;
  else return FieldKind::Custom;
}

template <class T>
constexpr FieldKind KindOf() {
  if constexpr (requires { JsonCodec<T>::kind; }) return JsonCodec<T>::kind;
  else if constexpr (requires { JsonCodec<T>::kBuiltin; }) return BuiltinKind<T>();
  else return FieldKind::Custom;
}

}  // namespace detail

// Whether T lists its fields with OSTREL_FIELDS (or the member form).
template <class T>
concept Reflected = detail::HasFieldList<T>;

// The fields of T. A type without a field list has none.
template <class T>
const TypeInfo& Reflect() {
  if constexpr (detail::HasFieldList<T>) {
    return OstrelTypeInfo(detail::Tag<T>{});
  } else {
    static const TypeInfo empty(TypeName<T>(), &typeid(T), nullptr, {});
    return empty;
  }
}

// The built-in codec.
template <class T>
struct JsonCodec {
  static constexpr bool kBuiltin = true;

  static Json Write(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      return Json(value);
    } else if constexpr (std::is_integral_v<T>) {
      if constexpr (std::is_signed_v<T>) return Json(static_cast<int64_t>(value));
      else return Json(static_cast<uint64_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
      return json_detail::WriteFloat(value);
    } else if constexpr (std::is_same_v<T, double>) {
      return json_detail::WriteDouble(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return Json(value);
    } else if constexpr (std::is_enum_v<T>) {
      return JsonCodec<std::underlying_type_t<T>>::Write(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, Json>) {
      return value;
    } else if constexpr (detail::MathCodec<T>::kSupported) {
      return detail::MathCodec<T>::Write(value);
    } else if constexpr (detail::IsVector<T>::value || detail::IsStdArray<T>::value) {
      Json out = Json::array();
      for (const auto& element : value) {
        using E = typename T::value_type;
        out.push_back(JsonCodec<E>::Write(static_cast<const E&>(element)));
      }
      return out;
    } else if constexpr (detail::IsStringMap<T>::value) {
      Json out = Json::object();
      for (const auto& [key, element] : value) out.emplace(key, JsonCodec<typename T::mapped_type>::Write(element));
      return out;
    } else if constexpr (detail::IsOptional<T>::value) {
      if (!value) return Json(nullptr);
      return JsonCodec<typename T::value_type>::Write(*value);
    } else if constexpr (detail::HasFieldList<T>) {
      return Reflect<T>().ToJson(&value);
    } else {
      static_assert(detail::kDependentFalse<T>,
                    "no JSON form for this type: list its fields with OSTREL_FIELDS or specialize JsonCodec");
    }
  }

  static void Read(const Json& json, T& value, const std::string& path) {
    if constexpr (std::is_same_v<T, bool>) {
      value = json_detail::ReadBool(json, path);
    } else if constexpr (std::is_integral_v<T>) {
      if constexpr (std::is_signed_v<T>) {
        value = static_cast<T>(json_detail::ReadSigned(json, path, std::numeric_limits<T>::min(),
                                                       std::numeric_limits<T>::max(), detail::IntegerTypeName<T>()));
      } else {
        value = static_cast<T>(
            json_detail::ReadUnsigned(json, path, std::numeric_limits<T>::max(), detail::IntegerTypeName<T>()));
      }
    } else if constexpr (std::is_same_v<T, float>) {
      value = json_detail::ReadFloat(json, path);
    } else if constexpr (std::is_same_v<T, double>) {
      value = json_detail::ReadDouble(json, path);
    } else if constexpr (std::is_same_v<T, std::string>) {
      json_detail::ReadString(json, value, path);
    } else if constexpr (std::is_enum_v<T>) {
      std::underlying_type_t<T> raw{};
      JsonCodec<std::underlying_type_t<T>>::Read(json, raw, path);
      value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, Json>) {
      value = json;
    } else if constexpr (detail::MathCodec<T>::kSupported) {
      detail::MathCodec<T>::Read(json, value, path);
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename T::value_type;
      const Json& array = json_detail::ExpectArray(json, path);
      // Elements are read in their final place: a reference field inside one
      // is resolved later through its address.
      T out(array.size());
      for (size_t i = 0; i < array.size(); ++i) {
        if constexpr (std::is_same_v<E, bool>) {
          bool element = false;
          JsonCodec<bool>::Read(array[i], element, JsonPathIndex(path, i));
          out[i] = element;
        } else {
          JsonCodec<E>::Read(array[i], out[i], JsonPathIndex(path, i));
        }
      }
      value = std::move(out);
    } else if constexpr (detail::IsStdArray<T>::value) {
      using E = typename T::value_type;
      const Json& array = json_detail::ExpectArray(json, path);
      if (array.size() > value.size()) {
        throw JsonError(path, "expected at most " + std::to_string(value.size()) + " elements, got " +
                                  std::to_string(array.size()));
      }
      for (size_t i = 0; i < value.size(); ++i) {
        value[i] = E{};
        if (i < array.size()) JsonCodec<E>::Read(array[i], value[i], JsonPathIndex(path, i));
      }
    } else if constexpr (detail::IsStringMap<T>::value) {
      using E = typename T::mapped_type;
      const Json& object = json_detail::ExpectObject(json, path);
      T out;
      for (auto it = object.begin(); it != object.end(); ++it) {
        E& element = out[it.key()];
        element = E{};
        JsonCodec<E>::Read(it.value(), element, JsonPathField(path, it.key()));
      }
      value = std::move(out);
    } else if constexpr (detail::IsOptional<T>::value) {
      if (json.is_null()) {
        value.reset();
        return;
      }
      if (!value) value.emplace();
      JsonCodec<typename T::value_type>::Read(json, *value, path);
    } else if constexpr (detail::HasFieldList<T>) {
      Reflect<T>().FromJson(json, &value, path);
    } else {
      static_assert(detail::kDependentFalse<T>,
                    "no JSON form for this type: list its fields with OSTREL_FIELDS or specialize JsonCodec");
    }
  }
};

template <class T>
const ValueInfo& ValueInfoOf() {
  static const ValueInfo info = [] {
    ValueInfo v{};
    v.kind = detail::KindOf<T>();
    v.type = &typeid(T);
    v.write = [](const void* value) -> Json { return JsonCodec<T>::Write(*static_cast<const T*>(value)); };
    v.read = [](const Json& json, void* value, const std::string& path) {
      JsonCodec<T>::Read(json, *static_cast<T*>(value), path);
    };
    v.record = nullptr;
    v.element = nullptr;
    v.fixed_size = 0;
    v.type_name = [] { return TypeName<T>(); };
    if constexpr (detail::KindOf<T>() == FieldKind::Record) {
      v.record = [] { return &Reflect<T>(); };
    }
    v.element_count = nullptr;
    v.element_at = nullptr;
    if constexpr (detail::IsVector<T>::value || detail::IsOptional<T>::value) {
      v.element = [] { return &ValueInfoOf<typename T::value_type>(); };
    } else if constexpr (detail::IsStdArray<T>::value) {
      v.element = [] { return &ValueInfoOf<typename T::value_type>(); };
      v.fixed_size = std::tuple_size_v<T>;
    } else if constexpr (detail::IsStringMap<T>::value) {
      v.element = [] { return &ValueInfoOf<typename T::mapped_type>(); };
    }
    if constexpr (detail::IsOptional<T>::value) {
      v.element_count = [](const void* value) -> size_t { return static_cast<const T*>(value)->has_value() ? 1 : 0; };
      v.element_at = [](const void* value, size_t) -> const void* { return &**static_cast<const T*>(value); };
    } else if constexpr (detail::IsStringMap<T>::value) {
      v.element_count = [](const void* value) -> size_t { return static_cast<const T*>(value)->size(); };
      v.element_at = [](const void* value, size_t index) -> const void* {
        return &std::next(static_cast<const T*>(value)->begin(), static_cast<std::ptrdiff_t>(index))->second;
      };
    } else if constexpr (detail::IsVector<T>::value) {
      if constexpr (!std::is_same_v<typename T::value_type, bool>) {  // no addressable bits
        v.element_count = [](const void* value) -> size_t { return static_cast<const T*>(value)->size(); };
        v.element_at = [](const void* value, size_t index) -> const void* {
          return &(*static_cast<const T*>(value))[index];
        };
      }
    } else if constexpr (detail::IsStdArray<T>::value) {
      v.element_count = [](const void* value) -> size_t { return static_cast<const T*>(value)->size(); };
      v.element_at = [](const void* value, size_t index) -> const void* { return &(*static_cast<const T*>(value))[index]; };
    }
    return v;
  }();
  return info;
}

// Builds the field table of T (what OSTREL_FIELDS expands to; usable by hand).
template <class T>
class TypeInfoBuilder {
 public:
  // Starts with the fields of `Base`, adjusted to T.
  template <class Base>
  TypeInfoBuilder& Inherit() {
    static_assert(std::is_base_of_v<Base, T>, "not a base of the reflected type");
    base_ = &Reflect<Base>();
    for (const FieldInfo& field : base_->fields()) {
      const FieldInfo* inner = &field;  // base infos are static and live forever
      fields_.emplace_back(field.name(), &field.value(), [inner](void* owner) -> void* {
        return inner->Address(static_cast<void*>(static_cast<Base*>(static_cast<T*>(owner))));
      });
    }
    return *this;
  }

  // A member of T (or of one of its bases) under `name`.
  template <class M, class C>
  TypeInfoBuilder& Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "member of another type");
    static_assert(!std::is_const_v<M>, "const members cannot be read from JSON");
    fields_.emplace_back(std::move(name), &ValueInfoOf<M>(), [member](void* owner) -> void* {
      return &(static_cast<C&>(*static_cast<T*>(owner)).*member);
    });
    return *this;
  }

  TypeInfo Build() { return TypeInfo(TypeName<T>(), &typeid(T), base_, std::move(fields_)); }

 private:
  const TypeInfo* base_ = nullptr;
  std::vector<FieldInfo> fields_;
};

// While alive, Ref<T> fields read and write through `context` on this thread.
// Object templates install one so that references inside a template resolve
// once its whole tree is built. A reference is resolved through the address of
// the handle that was read, so read such records in place (FromJsonOverwrite),
// not through a copy (TryFromJsonOverwrite) that is moved away afterwards.
class ReferenceContext {
 public:
  struct Request {
    Json json;         // {"object": id} or {"component": "Type", "object": id}
    std::string path;  // JSON path, for messages
    const std::type_info* wanted;
    std::string wanted_name;  // dotted name of the handle's type
    // Stores `target` when it is of the handle's type; false when it is not.
    std::function<bool(Object* target)> assign;
  };

  virtual ~ReferenceContext() = default;
  // Takes a reference to resolve later. Throws JsonError for a malformed one.
  virtual void ReadReference(Request request) = 0;
  // JSON for a reference to `target`; null when the context does not know it.
  virtual Json WriteReference(const Object* target) const;

  static ReferenceContext* Current();

  class Scope {
   public:
    explicit Scope(ReferenceContext* context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReferenceContext* previous_;
  };
};

template <class T>
struct JsonCodec<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;

  static Json Write(const Ref<T>& ref) {
    ReferenceContext* context = ReferenceContext::Current();
    if (!ref || !context) return Json(nullptr);
    return context->WriteReference(ref.get());
  }

  static void Read(const Json& json, Ref<T>& ref, const std::string& path) {
    if (json.is_null()) {
      ref.Reset();
      return;
    }
    if (!json.is_object()) ThrowJsonTypeError(path, "object reference", json);
    ReferenceContext* context = ReferenceContext::Current();
    if (!context) throw JsonError(path, "object reference outside an object template");
    Ref<T>* target = &ref;
    ReferenceContext::Request request;
    request.json = json;
    request.path = path;
    request.wanted = &typeid(T);
    request.wanted_name = TypeName<T>();
    request.assign = [target](Object* object) {
      T* typed = dynamic_cast<T*>(object);
      if (typed == nullptr) return false;
      *target = Ref<T>(typed);
      return true;
    };
    context->ReadReference(std::move(request));
  }
};

// Value types written as objects of their components.
#define OSTREL_REFLECT_WRITE_MEMBER(value, member) out.emplace(#member, JsonCodec<decltype(value.member)>::Write(value.member));
#define OSTREL_REFLECT_READ_MEMBER(value, member) json_detail::ReadMember(json, #member, value.member, path);
#define OSTREL_MEMBERWISE_CODEC(Type, Kind, ...)                                   \
  template <>                                                                      \
  struct detail::MathCodec<Type> {                                                 \
    static constexpr bool kSupported = true;                                       \
    static constexpr FieldKind kind = Kind;                                        \
    static Json Write(const Type& v) {                                             \
      Json out = Json::object();                                                   \
      OSTREL_REFLECT_FOR_EACH(OSTREL_REFLECT_WRITE_MEMBER, v, __VA_ARGS__)         \
      return out;                                                                  \
    }                                                                              \
    static void Read(const Json& json, Type& v, const std::string& path) {         \
      json_detail::ExpectObject(json, path);                                       \
      OSTREL_REFLECT_FOR_EACH(OSTREL_REFLECT_READ_MEMBER, v, __VA_ARGS__)          \
    }                                                                              \
  };

OSTREL_MEMBERWISE_CODEC(Vector2, FieldKind::Vector2, x, y)
OSTREL_MEMBERWISE_CODEC(Vector3, FieldKind::Vector3, x, y, z)
OSTREL_MEMBERWISE_CODEC(Vector4, FieldKind::Vector4, x, y, z, w)
OSTREL_MEMBERWISE_CODEC(Vector2Int, FieldKind::Vector2Int, x, y)
OSTREL_MEMBERWISE_CODEC(Vector3Int, FieldKind::Vector3Int, x, y, z)
OSTREL_MEMBERWISE_CODEC(Quaternion, FieldKind::Quaternion, x, y, z, w)
OSTREL_MEMBERWISE_CODEC(Color, FieldKind::Color, r, g, b, a)
OSTREL_MEMBERWISE_CODEC(Color32, FieldKind::Color32, r, g, b, a)
OSTREL_MEMBERWISE_CODEC(Rect, FieldKind::Rect, x, y, width, height)
OSTREL_MEMBERWISE_CODEC(RectInt, FieldKind::RectInt, x, y, width, height)

namespace json_detail {
template <class T>
void ReadMember(const Json& object, std::string_view key, T& value, const std::string& path) {
  auto it = object.find(key);
  if (it != object.end()) JsonCodec<T>::Read(*it, value, JsonPathField(path, key));
}
}  // namespace json_detail

}  // namespace ostrel

// ---- Field-list macros -------------------------------------------------------


#define OSTREL_REFLECT_FIELD(Type, field) .Field(#field, &Type::field)

#define OSTREL_REFLECT_BODY(Type, BaseStep, ...)                                               \
  static const ::ostrel::TypeInfo info = ::ostrel::TypeInfoBuilder<Type>() BaseStep            \
      OSTREL_REFLECT_FOR_EACH(OSTREL_REFLECT_FIELD, Type, __VA_ARGS__).Build();                 \
  return info;

// Lists the fields of Type. Use at namespace scope, in Type's namespace.
#define OSTREL_FIELDS(Type, ...)                                                             \
  [[maybe_unused]] inline const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<Type>) { \
    OSTREL_REFLECT_BODY(Type, , __VA_ARGS__)                                                 \
  }

// Type's fields after those of its reflected base Base.
#define OSTREL_FIELDS_DERIVED(Type, Base, ...)                                               \
  [[maybe_unused]] inline const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<Type>) { \
    OSTREL_REFLECT_BODY(Type, .template Inherit<Base>(), __VA_ARGS__)                        \
  }

// The same, written inside the class body (reaches private fields).
#define OSTREL_MEMBER_FIELDS(Type, ...)                                                          \
  friend const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<Type>) {               \
    OSTREL_REFLECT_BODY(Type, , __VA_ARGS__)                                                     \
  }
#define OSTREL_MEMBER_FIELDS_DERIVED(Type, Base, ...)                                            \
  friend const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<Type>) {               \
    OSTREL_REFLECT_BODY(Type, .template Inherit<Base>(), __VA_ARGS__)                            \
  }
