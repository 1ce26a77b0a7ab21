#pragma once
// Action classes that graph data can name, keyed by their namespace-qualified
// type name ("MOSK.Common.Actions.WaitForFSM"), with their reflected fields
// and authoring metadata. Register each class once:
//   FsmActionRegistry::Register<WaitForFSM>(ActionMeta::In("MOSK Common").Required({"FsmToYieldOn"}));
// or at namespace scope in the class's .cpp:
//   OSTREL_REGISTER_FSM_ACTION(WaitForFSM, ActionMeta::In("MOSK Common"));
// (a static library drops such a file unless something references it or the
// program links the library whole; tools do, and tests call the library's
// registration function).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm.h"

namespace ostrel::graphs {

// Marks of one authored field.
struct ActionFieldMeta {
  std::string name;
  bool required = false;
  // Must reference a graph variable (a literal is an authoring error).
  bool variableOnly = false;
};

// What a registration may give besides the class:
//   ActionMeta::In("MOSK Common").Required({"FsmToYieldOn"}).VariableOnly({"storeID"})
struct ActionMeta {
  std::string category;
  std::vector<std::string> required;
  std::vector<std::string> variableOnly;
  // Fields edited with a slider from 0 to 1 (kept for tools).
  std::vector<std::string> unitSliders;
  // Fields whose object must carry a component of the dotted type name.
  std::vector<std::pair<std::string, std::string>> mustCarry;

  static ActionMeta In(std::string category) {
    ActionMeta meta;
    meta.category = std::move(category);
    return meta;
  }
  ActionMeta& Required(std::vector<std::string> names) {
    required = std::move(names);
    return *this;
  }
  ActionMeta& VariableOnly(std::vector<std::string> names) {
    variableOnly = std::move(names);
    return *this;
  }
  ActionMeta& UnitSliders(std::vector<std::string> names) {
    unitSliders = std::move(names);
    return *this;
  }
  // MustCarry({{"Node", "MOSK.VARN.GameNode"}}): the validator reports a
  // template object named there that lacks the component.
  ActionMeta& MustCarry(std::vector<std::pair<std::string, std::string>> fieldTypes) {
    for (auto& f : fieldTypes) mustCarry.push_back(std::move(f));
    return *this;
  }
};

struct ActionTypeInfo {
  std::string name;
  std::string category;
  const std::type_info* type = nullptr;
  const TypeInfo* fields = nullptr;
  std::function<std::unique_ptr<FsmStateAction>()> create;
  // The action as the object its fields are reflected on.
  void* (*owner)(FsmStateAction* action) = nullptr;
  std::vector<ActionFieldMeta> fieldMeta;
  std::vector<std::string> unitSliders;
  std::vector<std::pair<std::string, std::string>> mustCarry;

  const ActionFieldMeta* FindMeta(std::string_view field) const;
};

class FsmActionRegistry {
 public:
  template <class T>
  static void Register(ActionMeta meta = {}) {
    Register<T>(TypeName<T>(), std::move(meta));
  }
  template <class T>
  static void Register(std::string name, ActionMeta meta) {
    static_assert(std::is_base_of_v<FsmStateAction, T>, "only graph actions can be registered");
    static_assert(std::is_default_constructible_v<T>, "registered actions are default-constructible");
    ActionTypeInfo info;
    info.name = std::move(name);
    info.type = &typeid(T);
    info.fields = &Reflect<T>();
    info.create = [] { return std::unique_ptr<FsmStateAction>(new T()); };
    info.owner = [](FsmStateAction* a) -> void* { return static_cast<void*>(static_cast<T*>(a)); };
    Add(std::move(info), std::move(meta));
  }

  static void Unregister(std::string_view name);
  static const ActionTypeInfo* Find(std::string_view name);
  static const ActionTypeInfo* FindByType(const std::type_info& type);
  static const ActionTypeInfo* FindFor(const FsmStateAction& action) { return FindByType(typeid(action)); }
  // Registered names, sorted.
  static std::vector<std::string> Names();

  // A new action of the named type with the constructor's defaults and then
  // Reset's; null for an unknown name.
  static std::unique_ptr<FsmStateAction> Create(std::string_view name);

  // The action's fields as one JSON object. Object references go through the
  // current ReferenceContext (null outside object templates).
  static Json FieldsToJson(const FsmStateAction& action);
  // Reads the fields the object names onto the action; an unknown field or a
  // wrong value throws JsonError with the path. Unregistered actions accept
  // only an empty object.
  static void FieldsFromJson(FsmStateAction& action, const Json& fields, const std::string& path = {});
  // A new action of the same type with the same field data; null (logged)
  // when the type is not registered.
  static std::unique_ptr<FsmStateAction> Clone(const FsmStateAction& action);
  // Reads the action's fields again in place with `scope` watching, so that
  // the scope sees (and may bind) every variable and event field, nested ones
  // included. Objects the fields refer to are kept. Custom codecs must
  // therefore read their own output back without losing state.
  static void VisitFields(FsmStateAction& action, FieldScope* scope);

  // The stock actions of the runtime; called by the registry itself on first use.
  static void EnsureStockActions();

 private:
  static void Add(ActionTypeInfo info, ActionMeta meta);
};

}  // namespace ostrel::graphs

#define OSTREL_REGISTER_FSM_ACTION_CONCAT2(a, b) a##b
#define OSTREL_REGISTER_FSM_ACTION_CONCAT(a, b) OSTREL_REGISTER_FSM_ACTION_CONCAT2(a, b)
// Registers an action class when the program starts.
#define OSTREL_REGISTER_FSM_ACTION(Type, ...)                                                       \
  [[maybe_unused]] static const bool OSTREL_REGISTER_FSM_ACTION_CONCAT(ostrel_fsm_action_, __LINE__) = \
      (::ostrel::graphs::FsmActionRegistry::Register<Type>(__VA_ARGS__), true)
