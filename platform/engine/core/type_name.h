#pragma once
// Namespace-qualified type names in the dotted form that logs and graph data
// use ("MOSK.VARN.GameData"). Derived from the compiler, so no type has to
// declare its name; a type may still override it with OSTREL_TYPE_NAME.

#include <string>
#include <string_view>
#include <typeinfo>

namespace ostrel {

// "A::B::C<D::E>" -> "A.B.C<D.E>"
std::string DottedName(std::string_view qualified);

// Dotted name of a dynamic type (from typeid), demangled.
std::string TypeNameOf(const std::type_info& info);

template <typename T>
struct TypeNameTrait {
  static std::string Get() { return TypeNameOf(typeid(T)); }
};

template <typename T>
std::string TypeName() {
  return TypeNameTrait<T>::Get();
}

}  // namespace ostrel

// Gives a type an explicit name, for example when the C++ namespace differs
// from the name stored in data. Use at global scope.
#define OSTREL_TYPE_NAME(Type, Name)                    \
  template <>                                           \
  struct ostrel::TypeNameTrait<Type> {                  \
    static std::string Get() { return Name; }           \
  }
