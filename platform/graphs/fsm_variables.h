#pragma once
// Graph variables: named, typed values local to one graph or held in the one
// shared global store. Variables live in shared pointers so that action fields
// (and code that made a free-standing variable) can point at them directly.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"

namespace ostrel::graphs {

enum class VariableType { Int, Float, Bool, String, Vector3, GameObject, Object, Array };

// "int", "float", "bool", "string", "vector3", "gameObject", "object", "array"
// (the names graph data uses).
std::string_view VariableTypeName(VariableType type);
std::optional<VariableType> ParseVariableType(std::string_view name);

// One element of an array variable.
using FsmValue = std::variant<int, float, bool, std::string, Vector3, Ref<GameObject>, Ref<Object>>;

// The value of an array variable: elements of one type.
struct FsmArrayData {
  VariableType elementType = VariableType::Int;
  std::vector<FsmValue> values;

  FsmArrayData() = default;
  explicit FsmArrayData(VariableType type) : elementType(type) {}

  size_t size() const { return values.size(); }
  // The element as a T; T{} when the index is outside the array or of another type.
  template <class T>
  T Get(size_t index) const {
    if (index >= values.size()) return T{};
    if (const T* v = std::get_if<T>(&values[index])) return *v;
    return T{};
  }
  // Appends; a value of the wrong type is converted to the element type's default.
  void Add(FsmValue value);
  void Resize(size_t size);
  void Set(size_t index, FsmValue value);

  friend bool operator==(const FsmArrayData& a, const FsmArrayData& b);
};

// The element value with the default for the type.
FsmValue DefaultValue(VariableType type);
// JSON of one element ({"object": ...} forms go through the current ReferenceContext).
Json ElementToJson(const FsmValue& value);
FsmValue ElementFromJson(VariableType type, const Json& json, const std::string& path);
Json ArrayToJson(const FsmArrayData& data);
// Reads the values into `data` keeping its element type.
void ArrayFromJson(const Json& json, FsmArrayData& data, const std::string& path);

template <class T>
struct VariableTypeOf;
template <> struct VariableTypeOf<int> { static constexpr VariableType value = VariableType::Int; };
template <> struct VariableTypeOf<float> { static constexpr VariableType value = VariableType::Float; };
template <> struct VariableTypeOf<bool> { static constexpr VariableType value = VariableType::Bool; };
template <> struct VariableTypeOf<std::string> { static constexpr VariableType value = VariableType::String; };
template <> struct VariableTypeOf<Vector3> { static constexpr VariableType value = VariableType::Vector3; };
template <> struct VariableTypeOf<Ref<GameObject>> { static constexpr VariableType value = VariableType::GameObject; };
template <> struct VariableTypeOf<Ref<Object>> { static constexpr VariableType value = VariableType::Object; };
template <> struct VariableTypeOf<FsmArrayData> { static constexpr VariableType value = VariableType::Array; };

class NamedVariable {
 public:
  NamedVariable(std::string name, VariableType type) : name_(std::move(name)), type_(type) {}
  virtual ~NamedVariable() = default;
  NamedVariable(const NamedVariable&) = delete;
  NamedVariable& operator=(const NamedVariable&) = delete;

  const std::string& name() const { return name_; }
  VariableType type() const { return type_; }

  // The value in the data form of "value" in a graph's variable list.
  virtual Json ValueToJson() const = 0;
  virtual void ValueFromJson(const Json& json, const std::string& path) = 0;
  // A new variable with the same name, type and value.
  virtual std::shared_ptr<NamedVariable> Clone() const = 0;
  // Takes the value of a variable of the same type; false (nothing changed) otherwise.
  virtual bool CopyValueFrom(const NamedVariable& other) = 0;

 private:
  std::string name_;
  VariableType type_;
};

template <class T>
class FsmVariable final : public NamedVariable {
 public:
  static constexpr VariableType kType = VariableTypeOf<T>::value;

  explicit FsmVariable(std::string name, T value = T{}) : NamedVariable(std::move(name), kType), value_(std::move(value)) {}

  const T& Value() const { return value_; }
  void SetValue(T value) { value_ = std::move(value); }
  T& MutableValue() { return value_; }

  Json ValueToJson() const override {
    if constexpr (std::is_same_v<T, FsmArrayData>) {
      return ArrayToJson(value_);
    } else {
      return JsonCodec<T>::Write(value_);
    }
  }
  void ValueFromJson(const Json& json, const std::string& path) override {
    if constexpr (std::is_same_v<T, FsmArrayData>) {
      ArrayFromJson(json, value_, path);
    } else {
      // In place: an object reference resolves later through its address.
      JsonCodec<T>::Read(json, value_, path);
    }
  }
  std::shared_ptr<NamedVariable> Clone() const override { return std::make_shared<FsmVariable<T>>(name(), value_); }
  bool CopyValueFrom(const NamedVariable& other) override {
    auto* typed = dynamic_cast<const FsmVariable<T>*>(&other);
    if (typed == nullptr) return false;
    if constexpr (std::is_same_v<T, FsmArrayData>) {
      if (typed->value_.elementType != value_.elementType) return false;
    }
    value_ = typed->value_;
    return true;
  }

 private:
  T value_;
};

using FsmIntVariable = FsmVariable<int>;
using FsmFloatVariable = FsmVariable<float>;
using FsmBoolVariable = FsmVariable<bool>;
using FsmStringVariable = FsmVariable<std::string>;
using FsmVector3Variable = FsmVariable<Vector3>;
using FsmGameObjectVariable = FsmVariable<Ref<GameObject>>;
using FsmObjectVariable = FsmVariable<Ref<Object>>;
using FsmArrayVariable = FsmVariable<FsmArrayData>;

// An ordered set of variables with unique names.
class FsmVariables {
 public:
  FsmVariables() = default;
  FsmVariables(const FsmVariables&) = delete;
  FsmVariables& operator=(const FsmVariables&) = delete;

  // The one store of global variables.
  static FsmVariables& GlobalVariables();

  // Adds a variable, or returns the one of that name when it has the same
  // type (its value is then left as it is). Null, with an error logged, when
  // the name is taken by a variable of another type or is empty.
  template <class T>
  std::shared_ptr<FsmVariable<T>> Add(std::string name, T value = T{}) {
    if (NamedVariable* existing = Find(name)) {
      auto typed = std::dynamic_pointer_cast<FsmVariable<T>>(FindShared(name));
      if (!typed) ReportTypeClash(name, existing->type(), FsmVariable<T>::kType);
      return typed;
    }
    if (name.empty()) {
      ReportEmptyName();
      return nullptr;
    }
    auto made = std::make_shared<FsmVariable<T>>(std::move(name), std::move(value));
    variables_.push_back(made);
    return made;
  }
  // Adds an existing variable object (shared with whoever made it). False
  // when the name is taken.
  bool AddShared(std::shared_ptr<NamedVariable> variable);
  bool Remove(std::string_view name);
  void Clear() { variables_.clear(); }

  NamedVariable* Find(std::string_view name) const;
  std::shared_ptr<NamedVariable> FindShared(std::string_view name) const;
  // The variable when it exists with type T.
  template <class T>
  FsmVariable<T>* Find(std::string_view name) const {
    return dynamic_cast<FsmVariable<T>*>(Find(name));
  }
  template <class T>
  std::shared_ptr<FsmVariable<T>> FindShared(std::string_view name) const {
    return std::dynamic_pointer_cast<FsmVariable<T>>(FindShared(name));
  }
  FsmIntVariable* FindInt(std::string_view name) const { return Find<int>(name); }
  FsmFloatVariable* FindFloat(std::string_view name) const { return Find<float>(name); }
  FsmBoolVariable* FindBool(std::string_view name) const { return Find<bool>(name); }
  FsmStringVariable* FindString(std::string_view name) const { return Find<std::string>(name); }
  FsmVector3Variable* FindVector3(std::string_view name) const { return Find<Vector3>(name); }
  FsmGameObjectVariable* FindGameObject(std::string_view name) const { return Find<Ref<GameObject>>(name); }
  FsmObjectVariable* FindObject(std::string_view name) const { return Find<Ref<Object>>(name); }
  FsmArrayVariable* FindArray(std::string_view name) const { return Find<FsmArrayData>(name); }

  // Every variable of type T, in declaration order.
  template <class T>
  std::vector<FsmVariable<T>*> GetVariables() const {
    std::vector<FsmVariable<T>*> out;
    for (const auto& v : variables_)
      if (auto* typed = dynamic_cast<FsmVariable<T>*>(v.get())) out.push_back(typed);
    return out;
  }
  const std::vector<std::shared_ptr<NamedVariable>>& all() const { return variables_; }
  size_t size() const { return variables_.size(); }
  bool empty() const { return variables_.empty(); }

  // Replaces this set with copies of `other`'s variables (new objects, same values).
  void CopyFrom(const FsmVariables& other);

 private:
  static void ReportTypeClash(const std::string& name, VariableType have, VariableType want);
  static void ReportEmptyName();
  std::vector<std::shared_ptr<NamedVariable>> variables_;
};

}  // namespace ostrel::graphs
