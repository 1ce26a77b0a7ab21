#pragma once
// Names and descriptions of enumeration members. C++ cannot list an enum's
// members, so an enumeration that is parsed from text or shown by its
// description declares its table once, after its definition, at global scope
// (outside every namespace):
//
//   namespace MOSK::VARN { enum class Difficulty { Easy = 0, Hard = 1 }; }
//   MOSK_ENUM_MEMBERS(MOSK::VARN::Difficulty,
//                     {MOSK::VARN::Difficulty::Easy, "Easy", "Easy going"},
//                     {MOSK::VARN::Difficulty::Hard, "Hard"})
//
// An empty description means none was declared.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace MOSK::Common {

template <typename E>
struct EnumMember {
  E value;
  const char* name;
  const char* description = "";
};

// Specialised by MOSK_ENUM_MEMBERS.
template <typename E>
struct EnumMembers {
  static constexpr bool kDeclared = false;
};

template <typename E>
constexpr bool HasEnumMembers() {
  return EnumMembers<E>::kDeclared;
}

template <typename E>
std::span<const EnumMember<E>> GetEnumMembers() {
  static_assert(EnumMembers<E>::kDeclared, "declare the members with MOSK_ENUM_MEMBERS");
  return EnumMembers<E>::Get();
}

// The member with exactly this name (case counts).
template <typename E>
std::optional<E> TryParseEnum(std::string_view name) {
  for (const auto& m : GetEnumMembers<E>())
    if (name == m.name) return m.value;
  return std::nullopt;
}

// The member's name, or the number for a value without a member.
template <typename E>
std::string EnumName(E value) {
  for (const auto& m : GetEnumMembers<E>())
    if (m.value == value) return m.name;
  return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
}

class EnumExtension {
 public:
  // The description declared for the member, else its name (the number for a
  // value that is no member).
  template <typename E>
  static std::string GetDescription(E value) {
    for (const auto& m : GetEnumMembers<E>())
      if (m.value == value)
        return (m.description != nullptr && m.description[0] != '\0') ? m.description : m.name;
    return EnumName(value);
  }
};

}  // namespace MOSK::Common

#define MOSK_ENUM_MEMBERS(Enum, ...)                                          \
  template <>                                                                 \
  struct MOSK::Common::EnumMembers<Enum> {                                    \
    static constexpr bool kDeclared = true;                                   \
    static std::span<const MOSK::Common::EnumMember<Enum>> Get() {            \
      static const MOSK::Common::EnumMember<Enum> kMembers[] = {__VA_ARGS__}; \
      return kMembers;                                                        \
    }                                                                         \
  };
