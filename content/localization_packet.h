#pragma once
// Localization packets. A LocalizationPacket is a localization key as a value;
// an IA_LocalizationPacket adds up to five typed inserts (graph variables,
// enemy groups, heroes, tiles, other keys) that fill the placeholders {0} to
// {4} of the key's text. Resolving a packet gives its display text and its
// compressed form, one message line (message_line.h) from which the same text
// is rebuilt later without the objects it came from.
//
// Resolution shares one scratch array of five slots: main thread only, and
// never nested.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/content_types.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm_fields.h"

class LocalizationPacket {
 public:
  LocalizationPacket() = default;
  explicit LocalizationPacket(std::string key) : Key(std::move(key)) {}
  virtual ~LocalizationPacket() = default;
  LocalizationPacket(const LocalizationPacket&) = default;
  LocalizationPacket& operator=(const LocalizationPacket&) = default;

  MOSK::Common::LocKey Key;

  // Same key (ordinal); false for no packet.
  virtual bool Equals(const LocalizationPacket* obj) const;
  // The text hash of the key.
  virtual int GetHashCode() const;
  virtual std::string ToString() const;
  // The two localized texts, culture-aware in the current language.
  virtual int CompareTo(const LocalizationPacket* otherPacket) const;
  // Clears errorMessage; an empty key fails ("Empty Key detected!") unless
  // allowNull; a key the string tables lack fails ("Unknown Key detected!").
  virtual bool IsValid(bool allowNull, std::string& errorMessage) const;

  friend bool operator==(const LocalizationPacket& a, const LocalizationPacket& b) { return a.Equals(&b); }

  static const LocalizationPacket DefaultPacket;
  static const LocalizationPacket ConfirmPacket;
  static const LocalizationPacket CancelPacket;
  static const LocalizationPacket DefeatPacket;
  static const LocalizationPacket PassPacket;
  static const LocalizationPacket FailPacket;
  static const LocalizationPacket ZeroWidthSpacePacket;
};

inline const LocalizationPacket LocalizationPacket::DefaultPacket{"UI_TODO"};
inline const LocalizationPacket LocalizationPacket::ConfirmPacket{"UI_CONFIRM"};
inline const LocalizationPacket LocalizationPacket::CancelPacket{"UI_CANCEL"};
inline const LocalizationPacket LocalizationPacket::DefeatPacket{"UI_DEFEAT_BUTTON"};
inline const LocalizationPacket LocalizationPacket::PassPacket{"UI_PASS"};
inline const LocalizationPacket LocalizationPacket::FailPacket{"UI_FAIL"};
inline const LocalizationPacket LocalizationPacket::ZeroWidthSpacePacket{"UI_ZERO_WIDTH_SPACE"};

OSTREL_FIELDS(LocalizationPacket, Key)

namespace MOSK::VARN {

// Where an insert's value comes from (stored as these numbers; there is no 7).
enum class LocalizationFilterType : int32_t {
  Variable_Bool = 0,
  Variable_Int = 1,
  Variable_String = 2,
  RandomHero = 3,
  EnemyGroup = 4,
  PlayerIndex = 5,
  GoldAmount = 6,
  LocalizationKey = 8,
  CurrentObjective = 9,
  RawText = 10,
  TileCode = 11,
  Variable_EnemyGroup = 12,
};

// Which property of a party hero an insert shows.
enum class PlayerFieldType : int32_t { HeroName = 0, Class = 1 };

class IA_LocalizationPacket : public ::LocalizationPacket {
 public:
  static constexpr int MAX_INSERT_COUNT = 5;

  struct WeightedKey {
    float Weight = 0.0f;
    std::string Key;
  };

  struct PacketInsert {
    bool IsUsed = false;
    LocalizationFilterType Filter = LocalizationFilterType::LocalizationKey;
    // A pre-placed enemy group (EnemyLogic); its group is used when EnemyGroup is empty.
    ostrel::Ref<ostrel::Component> EnemySpawnPoint;
    ostrel::Ref<ostrel::Component> EnemyGroup;
    ostrel::graphs::FsmBool IsEnemyPlural;
    bool ShowColor = true;
    bool MultiplyByPlayerCount = false;
    ostrel::graphs::FsmInt VariableInt;
    ostrel::graphs::FsmBool VariableBool;
    ostrel::graphs::FsmString VariableString;
    ostrel::graphs::FsmObject VariableEnemyGroup;
    ostrel::graphs::FsmInt PlayerIndex;
    PlayerFieldType PlayerField = PlayerFieldType::HeroName;
    ostrel::graphs::FsmInt GoldAmount;
    int Delta = 0;
    ::LocalizationPacket LocalizationKey;
    std::string RawText;
    std::vector<WeightedKey> LocalizationOptions = std::vector<WeightedKey>(4);
    int CompressedIntData = 0;
    std::string CompressedStringData;
    int CompressedExtraData = 0;
  };

  IA_LocalizationPacket() : IA_LocalizationPacket(std::string()) {}
  explicit IA_LocalizationPacket(std::string key,
                                 LocalizationFilterType defaultFilterType = LocalizationFilterType::LocalizationKey);

  static std::array<std::string, MAX_INSERT_COUNT> s_localizedInserts;

  std::array<PacketInsert, MAX_INSERT_COUNT> Inserts;
  std::string LocalizedValue;
  std::string CompressedValue;
  int _argCount = 0;

  int UniqueArgCount() const { return _argCount; }
  PacketInsert& GetInsert(int index) { return Inserts.at(static_cast<size_t>(index)); }
  const PacketInsert& GetInsert(int index) const { return Inserts.at(static_cast<size_t>(index)); }

  // The number of distinct placeholders {0} to {7} in the key's text (0 for
  // an empty or unknown key).
  void CalculateArguments();
  // Fills LocalizedValue and CompressedValue from the inserts. More than five
  // placeholders, or a text that does not format (logged), leave both as
  // they were.
  void ResolveArguments();

  // The display text of one insert, storing its compressed data.
  static std::string ResolveInsert(PacketInsert& insert);
  static std::string DecompressInsert(const PacketInsert& insert);
  // The display text of an insert's compressed data (also used for log lines).
  static std::string DecompressInsert(int insertType, int intData, const std::string& stringData, int extraData);

  bool IsValid(bool allowNull, std::string& errorMessage) const override;
};

OSTREL_FIELDS(IA_LocalizationPacket::WeightedKey, Weight, Key)
OSTREL_FIELDS(IA_LocalizationPacket::PacketInsert, IsUsed, Filter, EnemySpawnPoint, EnemyGroup, IsEnemyPlural,
              ShowColor, MultiplyByPlayerCount, VariableInt, VariableBool, VariableString, VariableEnemyGroup,
              PlayerIndex, PlayerField, GoldAmount, Delta, LocalizationKey, RawText, LocalizationOptions,
              CompressedIntData, CompressedStringData, CompressedExtraData)
OSTREL_FIELDS_DERIVED(IA_LocalizationPacket, ::LocalizationPacket, Inserts, LocalizedValue, CompressedValue)

}  // namespace MOSK::VARN
