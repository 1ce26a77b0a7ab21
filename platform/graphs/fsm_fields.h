#pragma once
// Authored fields of graph actions. A variable field (FsmInt, FsmFloat, FsmBool,
// FsmString, FsmVector3, FsmGameObject, FsmObject, FsmArray) holds one of:
//   nothing at all   (absent; data: null or the key left out of "fields")
//   unset            (data: {"none": true})
//   a literal        (data: {"value": ...}; object fields also {"object": "<local id>"}
//                     or {"component": "Type", "object": "<local id>"} inside object templates)
//   a local variable (data: {"var": "Name"})
//   a global variable (data: {"global": "Threat"})
// Reading gives the variable's current value, writing sets it. The graph binds
// references to its variables when it initialises.
//
// An event field (FsmEvent) names a graph event: data "CONFIRM", or null for none.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"
#include "platform/graphs/fsm_variables.h"

namespace ostrel::graphs {

enum class FieldMode : uint8_t { Absent, None, Literal, Local, Global };

class FsmFieldBase;
class FsmEvent;

// Watches the variable and event fields read from JSON while it is current on
// this thread: the graph binds references through it, the validator collects
// what actions refer to.
class FieldScope {
 public:
  virtual ~FieldScope() = default;
  virtual void OnVariableField(FsmFieldBase& /*field*/, const std::string& /*path*/) {}
  virtual void OnEventField(FsmEvent& /*event*/, const std::string& /*path*/) {}

  static FieldScope* Current();

  class Use {
   public:
    explicit Use(FieldScope* scope);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    FieldScope* previous_;
  };
};

class FsmFieldBase {
 public:
  virtual ~FsmFieldBase() = default;

  FieldMode mode() const { return mode_; }
  // The field object does not exist (nothing was authored).
  bool IsAbsent() const { return mode_ == FieldMode::Absent; }
  // No value: absent or explicitly unset.
  bool IsNone() const { return mode_ == FieldMode::Absent || mode_ == FieldMode::None; }
  bool UsesVariable() const { return mode_ == FieldMode::Local || mode_ == FieldMode::Global; }
  bool IsGlobal() const { return mode_ == FieldMode::Global; }
  // The referenced variable's name (empty for literals).
  const std::string& variableName() const { return name_; }
  // The field's own type.
  virtual VariableType variableType() const = 0;
  // The bound variable, when the reference has been resolved.
  NamedVariable* variable() const { return variable_.get(); }
  const std::shared_ptr<NamedVariable>& sharedVariable() const { return variable_; }
  bool IsBound() const { return static_cast<bool>(variable_); }
  // Points the reference at `variable`. False (and unbound) for a variable of another type.
  virtual bool Bind(std::shared_ptr<NamedVariable> variable) = 0;
  void Unbind() { variable_.reset(); }

 protected:
  // A global that did not exist when the graph initialised binds on first use.
  void BindGlobalLate() const;

  FieldMode mode_ = FieldMode::Absent;
  std::string name_;
  mutable std::shared_ptr<NamedVariable> variable_;
};

template <class T>
class FsmField : public FsmFieldBase {
 public:
  using value_type = T;
  static constexpr VariableType kType = VariableTypeOf<T>::value;

  // Absent.
  FsmField() = default;
  // A literal.
  FsmField(T value) : literal_(std::move(value)) { mode_ = FieldMode::Literal; }  // NOLINT: implicit like the value

  static FsmField None() {
    FsmField f;
    f.mode_ = FieldMode::None;
    return f;
  }
  static FsmField Var(std::string name) {
    FsmField f;
    f.mode_ = FieldMode::Local;
    f.name_ = std::move(name);
    return f;
  }
  static FsmField Global(std::string name) {
    FsmField f;
    f.mode_ = FieldMode::Global;
    f.name_ = std::move(name);
    return f;
  }
  // A reference to a variable that exists already (a free-standing one made by code, say).
  static FsmField Bound(std::shared_ptr<FsmVariable<T>> variable, bool global = false) {
    FsmField f;
    if (!variable) return None();
    f.mode_ = global ? FieldMode::Global : FieldMode::Local;
    f.name_ = variable->name();
    f.variable_ = std::move(variable);
    return f;
  }

  VariableType variableType() const override { return kType; }

  // The current value: the variable's when bound, the literal otherwise (the
  // type's default for unset and absent fields and unresolved references).
  const T& Value() const {
    if (!variable_ && mode_ == FieldMode::Global) BindGlobalLate();
    if (variable_) return static_cast<const FsmVariable<T>*>(variable_.get())->Value();
    return literal_;
  }
  // Writes the bound variable, or the literal of a literal field. Unset,
  // absent and unresolved fields ignore the write.
  void SetValue(T value) {
    if (!variable_ && mode_ == FieldMode::Global) BindGlobalLate();
    if (variable_) {
      static_cast<FsmVariable<T>*>(variable_.get())->SetValue(std::move(value));
    } else if (mode_ == FieldMode::Literal) {
      literal_ = std::move(value);
    }
  }
  const T& literal() const { return literal_; }
  T& mutableLiteral() { return literal_; }

  bool Bind(std::shared_ptr<NamedVariable> variable) override {
    auto* typed = dynamic_cast<FsmVariable<T>*>(variable.get());
    if (typed == nullptr) {
      variable_.reset();
      return false;
    }
    if constexpr (std::is_same_v<T, FsmArrayData>) {
      if (typed->Value().elementType != literal_.elementType) {
        variable_.reset();
        return false;
      }
    }
    variable_ = std::move(variable);
    return true;
  }

  // Used by the JSON form. A binding survives when the reference stays the same.
  void SetMode(FieldMode mode, std::string name = {}) {
    if (mode != mode_ || name != name_) variable_.reset();
    mode_ = mode;
    name_ = std::move(name);
  }

 private:
  T literal_{};
};

using FsmInt = FsmField<int>;
using FsmFloat = FsmField<float>;
using FsmBool = FsmField<bool>;
using FsmString = FsmField<std::string>;
using FsmVector3 = FsmField<Vector3>;
using FsmGameObject = FsmField<Ref<GameObject>>;
using FsmObject = FsmField<Ref<Object>>;

// An array field; the action fixes the element type (literals are read as that type).
class FsmArray : public FsmField<FsmArrayData> {
 public:
  FsmArray() = default;
  FsmArray(FsmField<FsmArrayData> other) : FsmField<FsmArrayData>(std::move(other)) {}  // NOLINT
  // An absent field whose literals and variables hold `elementType`.
  static FsmArray Of(VariableType elementType) {
    FsmArray a;
    a.mutableLiteral().elementType = elementType;
    return a;
  }
  VariableType elementType() const { return literal().elementType; }
};

// A graph event by name, and the event field of actions. An empty name is no event.
class FsmEvent {
 public:
  FsmEvent() = default;
  FsmEvent(std::string name) : name_(std::move(name)) {}  // NOLINT: implicit like a name
  FsmEvent(const char* name) : name_(name != nullptr ? name : "") {}  // NOLINT

  const std::string& name() const { return name_; }
  bool IsNone() const { return name_.empty(); }
  // FINISHED and the contact events.
  bool IsSystemEvent() const { return IsSystemEventName(name_); }
  static bool IsSystemEventName(std::string_view name);

  static constexpr std::string_view kFinished = "FINISHED";
  static FsmEvent Finished() { return FsmEvent(std::string(kFinished)); }

  friend bool operator==(const FsmEvent& a, const FsmEvent& b) { return a.name_ == b.name_; }

 private:
  std::string name_;
};

// The owner-or-object target: the graph's owner unless a scene object is given.
struct FsmOwnerDefault {
  enum class Option { UseOwner = 0, SpecifyGameObject = 1 };
  Option ownerOption = Option::UseOwner;
  FsmGameObject gameObject;

  FsmOwnerDefault() = default;
  static FsmOwnerDefault Owner() { return {}; }
  static FsmOwnerDefault Specify(FsmGameObject object) {
    FsmOwnerDefault o;
    o.ownerOption = Option::SpecifyGameObject;
    o.gameObject = std::move(object);
    return o;
  }
};

// Where an event goes.
struct FsmEventTarget {
  enum class EventTarget {
    Self = 0,           // this graph
    GameObject = 1,     // every graph on an object
    GameObjectFsm = 2,  // the graph of a name on an object
    BroadcastAll = 3,   // every graph
  };
  EventTarget target = EventTarget::Self;
  bool excludeSelf = false;
  FsmOwnerDefault gameObject;
  FsmString fsmName;

  static FsmEventTarget Self() { return {}; }
  static FsmEventTarget AllOn(FsmOwnerDefault object) {
    FsmEventTarget t;
    t.target = EventTarget::GameObject;
    t.gameObject = std::move(object);
    return t;
  }
  static FsmEventTarget Named(FsmOwnerDefault object, std::string name) {
    FsmEventTarget t;
    t.target = EventTarget::GameObjectFsm;
    t.gameObject = std::move(object);
    t.fsmName = FsmString(std::move(name));
    return t;
  }
  static FsmEventTarget Broadcast(bool excludeSelf = false) {
    FsmEventTarget t;
    t.target = EventTarget::BroadcastAll;
    t.excludeSelf = excludeSelf;
    return t;
  }
};

namespace detail {
// Shared parts of the variable-field JSON form.
struct VariableFieldJson {
  // Parses the reference forms; returns true when `json` was one of them
  // (none, var, global), leaving the value forms to the caller.
  static bool ReadReference(const Json& json, FsmFieldBase& field, const std::string& path,
                            void (*setMode)(FsmFieldBase&, FieldMode, std::string));
  [[noreturn]] static void ThrowShape(const std::string& path, const Json& json);
  static void Notify(FsmFieldBase& field, const std::string& path);
  static Json WriteReference(const FsmFieldBase& field);
};
}  // namespace detail

}  // namespace ostrel::graphs

namespace ostrel {

template <class T>
struct JsonCodec<graphs::FsmField<T>> {
  static constexpr FieldKind kind = FieldKind::Custom;
  using Field = graphs::FsmField<T>;
  static constexpr bool kIsRef = std::is_same_v<T, Ref<GameObject>> || std::is_same_v<T, Ref<Object>>;

  static Json Write(const Field& field) {
    switch (field.mode()) {
      case graphs::FieldMode::Absent: return Json(nullptr);
      case graphs::FieldMode::Literal: {
        Json out = Json::object();
        if constexpr (std::is_same_v<T, graphs::FsmArrayData>) {
          out["value"] = graphs::ArrayToJson(field.literal());
        } else if constexpr (kIsRef) {
          Json ref = JsonCodec<T>::Write(field.literal());
          if (ref.is_object()) return ref;  // {"object": ...}
          out["value"] = nullptr;
        } else {
          out["value"] = JsonCodec<T>::Write(field.literal());
        }
        return out;
      }
      default: return graphs::detail::VariableFieldJson::WriteReference(field);
    }
  }

  static void Read(const Json& json, Field& field, const std::string& path) {
    auto setMode = [](graphs::FsmFieldBase& f, graphs::FieldMode mode, std::string name) {
      static_cast<Field&>(f).SetMode(mode, std::move(name));
    };
    if (!graphs::detail::VariableFieldJson::ReadReference(json, field, path, setMode)) {
      // A literal.
      if constexpr (kIsRef) {
        if (json.contains("object")) {
          field.SetMode(graphs::FieldMode::Literal);
          field.mutableLiteral() = T();
          // Resolved in place later by the reference context.
          JsonCodec<T>::Read(json, field.mutableLiteral(), path);
          graphs::detail::VariableFieldJson::Notify(field, path);
          return;
        }
      }
      if (json.size() != 1 || !json.contains("value")) graphs::detail::VariableFieldJson::ThrowShape(path, json);
      const std::string value_path = JsonPathField(path, "value");
      if constexpr (std::is_same_v<T, graphs::FsmArrayData>) {
        graphs::FsmArrayData data(field.literal().elementType);
        graphs::ArrayFromJson(json["value"], data, value_path);
        field.SetMode(graphs::FieldMode::Literal);
        field.mutableLiteral() = std::move(data);
      } else if constexpr (kIsRef) {
        field.SetMode(graphs::FieldMode::Literal);
        field.mutableLiteral() = T();
        JsonCodec<T>::Read(json["value"], field.mutableLiteral(), value_path);
      } else {
        T value{};
        JsonCodec<T>::Read(json["value"], value, value_path);
        field.SetMode(graphs::FieldMode::Literal);
        field.mutableLiteral() = std::move(value);
      }
    }
    graphs::detail::VariableFieldJson::Notify(field, path);
  }
};

template <>
struct JsonCodec<graphs::FsmArray> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const graphs::FsmArray& field) {
    return JsonCodec<graphs::FsmField<graphs::FsmArrayData>>::Write(field);
  }
  static void Read(const Json& json, graphs::FsmArray& field, const std::string& path) {
    JsonCodec<graphs::FsmField<graphs::FsmArrayData>>::Read(json, field, path);
  }
};

template <>
struct JsonCodec<graphs::FsmEvent> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const graphs::FsmEvent& event);
  static void Read(const Json& json, graphs::FsmEvent& event, const std::string& path);
};

// null or {"owner": true}: the owner; otherwise an FsmGameObject form.
template <>
struct JsonCodec<graphs::FsmOwnerDefault> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const graphs::FsmOwnerDefault& value);
  static void Read(const Json& json, graphs::FsmOwnerDefault& value, const std::string& path);
};

}  // namespace ostrel

namespace ostrel::graphs {
OSTREL_FIELDS(FsmEventTarget, target, excludeSelf, gameObject, fsmName)
}  // namespace ostrel::graphs
