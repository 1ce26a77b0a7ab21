/*
 * Turns a localization key and its typed inserts into display text, and keeps enough plain data to
 * rebuild that text later. ResolveArguments counts the placeholders, resolves one insert per
 * counted placeholder into the shared scratch slots, formats the key's text with them and then
 * builds the compressed line. Each insert first stores its value as numbers and a string and then
 * reads it back through DecompressInsert, so fresh and rebuilt messages go through the same code.
 * Validation works on the argument count left by the last CalculateArguments.
 */
#include "content/localization_packet.h"

#include "content/message_line.h"
#include "content/models.h"
#include "content/services.h"
#include "content/text_hash.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "platform/engine/text/format.h"
#include "platform/engine/text/text_compare.h"
#include "platform/widgets/localization.h"

using ostrel::ui::Localization;

// Only the key counts: two packets with the same key but different inserts are equal.
bool LocalizationPacket::Equals(const LocalizationPacket* obj) const {
  return obj != nullptr && obj->Key.str() == Key.str();
}

// Built from the key alone, as Equals is, so equal packets have equal hashes.
int LocalizationPacket::GetHashCode() const { return MOSK::VARN::TextHash(std::string_view(Key)); }

std::string LocalizationPacket::ToString() const { return "[LocalizationPacket]: Key: " + Key.str(); }

// Any packet sorts after null. Two different keys with the same text compare as 0, so a result of
// 0 doesn't mean that Equals holds.
int LocalizationPacket::CompareTo(const LocalizationPacket* otherPacket) const {
  if (otherPacket == nullptr) return 1;
  return ostrel::CompareCulture(Localization::Get(Key), Localization::Get(otherPacket->Key),
                                MOSK::VARN::CollationLocale(Localization::language()));
}

bool LocalizationPacket::IsValid(bool allowNull, std::string& errorMessage) const {
  errorMessage.clear();
  if (Key.empty()) {
    // allowNull excuses an empty key only; an unknown key fails either way.
    if (!allowNull) errorMessage = "Empty Key detected!";
  } else if (!Localization::Exists(Key)) {
    errorMessage = "Unknown Key detected!";
  }
  return errorMessage.empty();
}

namespace MOSK::VARN {

// Overwritten by each resolution that has arguments, so a slot's text is good only until the next
// packet is resolved.
std::array<std::string, IA_LocalizationPacket::MAX_INSERT_COUNT> IA_LocalizationPacket::s_localizedInserts;

namespace {

std::string PlayerFieldName(int value) {
  switch (value) {
    case 0: return "HeroName";
    case 1: return "Class";
    // An unknown field shows its number: 7 ends up as "(Hero 7)".
    default: return std::to_string(value);
  }
}

std::string HeroPlaceholder(int playerField) { return "(Hero " + PlayerFieldName(playerField) + ")"; }

// int + int, wrapping like the data's own integers.
int WrappingAdd(int a, int b) {
  // Signed overflow is undefined in C++, so the sum is made unsigned: the largest int plus 1
  // becomes the smallest int.
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int WrappingMul(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

std::string EnemyGroupName(const ostrel::Component* group, const IA_LocalizationPacket::PacketInsert& insert) {
  // The empty name makes ResolveInsert show its fallback text.
  if (group == nullptr) return {};
  const bool plural = !insert.IsEnemyPlural.IsNone() && insert.IsEnemyPlural.Value();
  return ContentServices::GetEnemyName(group, plural, insert.ShowColor, false);
}

}  // namespace

IA_LocalizationPacket::IA_LocalizationPacket(std::string key, LocalizationFilterType defaultFilterType)
    : LocalizationPacket(std::move(key)) {
  // Counts against the string tables as loaded now. After a change of Key or tables the count is
  // out of date until CalculateArguments or ResolveArguments runs again.
  CalculateArguments();
  for (PacketInsert& insert : Inserts) insert.Filter = defaultFilterType;
}

void IA_LocalizationPacket::CalculateArguments() {
  _argCount = 0;
  if (Key.empty() || !Localization::Exists(Key)) return;
  const std::string text = Localization::Get(Key);
  // Looks past the five allowed inserts so that too many can be noticed: a text with {0} to {5}
  // counts 6 and is refused.
  for (int i = 0; i < 8; ++i) {
    const std::string placeholder = "{" + std::to_string(i) + "}";
    // Adds one per distinct placeholder, however often it occurs. The count isn't the highest
    // index: a text with only {3} counts 1.
    if (text.find(placeholder) != std::string::npos) ++_argCount;
  }
}

void IA_LocalizationPacket::ResolveArguments() {
  CalculateArguments();
  if (_argCount > MAX_INSERT_COUNT) return;
  if (_argCount == 0) {
    LocalizedValue = Localization::Get(Key);
    // With no inserts there is nothing to format; both indices are -1 here, and a message that
    // gives no line leaves an empty string.
    CompressedValue = MessageLine::CompressMessage(this, -1, -1).value_or(std::string());
    return;
  }
  for (int i = 0; i < MAX_INSERT_COUNT; ++i) {
    // Clears unused slots too; otherwise a placeholder beyond the count would show text from the
    // packet resolved before.
    s_localizedInserts[i].clear();
    PacketInsert& insert = Inserts[i];
    // Inserts are used by position, not by placeholder number. For a text with only {3}, insert 0
    // is resolved and {3} shows the empty slot 3.
    insert.IsUsed = i < _argCount;
    if (insert.IsUsed) s_localizedInserts[i] = ResolveInsert(insert);
  }
  try {
    std::vector<ostrel::FormatArg> args;
    // Passes all five slots whatever the count, so {3} formats even when the count is 1.
    for (const std::string& slot : s_localizedInserts) args.emplace_back(slot);
    // Formats into a local first: if this throws, LocalizedValue and CompressedValue still hold
    // their earlier texts.
    std::string value = ostrel::Format(Localization::Get(Key), args);
    LocalizedValue = std::move(value);
    CompressedValue = MessageLine::CompressMessage(this, -1, -1).value_or(std::string());
  } catch (const ostrel::FormatError& e) {
    Common::MOSKDebug::LogException(e);
  }
}

// Changes the insert: the Compressed fields it writes are what DecompressInsert then turns into
// text.
std::string IA_LocalizationPacket::ResolveInsert(PacketInsert& insert) {
  if (!insert.IsUsed) return {};
  auto orFallback = [](std::string text, const char* fallback) {
    return text.empty() ? std::string(fallback) : text;
  };
  switch (insert.Filter) {
    case LocalizationFilterType::Variable_Bool:
      insert.CompressedIntData = (!insert.VariableBool.IsNone() && insert.VariableBool.Value()) ? 1 : 0;
      return DecompressInsert(insert);
    case LocalizationFilterType::Variable_Int:
      // An unset variable stores 0 rather than a value left from an earlier message.
      insert.CompressedIntData =
          insert.VariableInt.IsNone() ? 0 : WrappingAdd(insert.VariableInt.Value(), insert.Delta);
      return DecompressInsert(insert);
    case LocalizationFilterType::Variable_String:
      // The fallback is stored as the data itself, so it's also what a rebuilt message shows.
      insert.CompressedStringData = insert.VariableString.IsNone() ? "(String Variable)" : insert.VariableString.Value();
      return DecompressInsert(insert);
    case LocalizationFilterType::RandomHero:
      insert.CompressedIntData = ContentServices::GetRandomPlayerIndex(true);
      return orFallback(DecompressInsert(insert), "(Random Hero)");
    case LocalizationFilterType::EnemyGroup: {
      const ostrel::Component* group = insert.EnemyGroup.get();
      // A group set directly wins; the spawn point is asked only without one.
      if (group == nullptr) group = ContentServices::GetSpawnPointGroup(insert.EnemySpawnPoint.get());
      insert.CompressedStringData = EnemyGroupName(group, insert);
      return orFallback(DecompressInsert(insert), "(Enemy Group)");
    }
    case LocalizationFilterType::PlayerIndex:
      if (insert.PlayerIndex.IsNone()) return HeroPlaceholder(static_cast<int>(insert.PlayerField));
      insert.CompressedIntData = insert.PlayerIndex.Value();
      insert.CompressedExtraData = static_cast<int>(insert.PlayerField);
      return DecompressInsert(insert);
    case LocalizationFilterType::GoldAmount: {
      int amount = insert.GoldAmount.IsNone() ? 0 : insert.GoldAmount.Value();
      if (insert.MultiplyByPlayerCount) {
        // An amount of 2 with 3 players gives 6; with no known player count it stays 2. GoldAmount
        // itself is unchanged, so resolving again doesn't multiply twice.
        if (std::optional<int> players = ContentServices::GetPlayerCount()) amount = WrappingMul(amount, *players);
      }
      insert.CompressedIntData = amount;
      return orFallback(DecompressInsert(insert), "(Gold Amount)");
    }
    case LocalizationFilterType::LocalizationKey:
      if (!insert.LocalizationKey.Key.empty()) insert.CompressedStringData = insert.LocalizationKey.Key;
      return orFallback(DecompressInsert(insert), "(Localization Key)");
    case LocalizationFilterType::CurrentObjective:
      // No source field is read here; the text is whatever CompressedStringData already holds.
      return orFallback(DecompressInsert(insert), "(Current Objective)");
    case LocalizationFilterType::RawText:
      insert.CompressedStringData = insert.RawText;
      return DecompressInsert(insert);
    case LocalizationFilterType::TileCode: {
      // A value of -1 means no tile, just as an unset variable does.
      if (insert.VariableInt.IsNone() || insert.VariableInt.Value() == -1) return "(Unknown Tile)";
      const TileModel* tile = UserCollectionManager::GetTile(insert.VariableInt.Value(), false);
      insert.CompressedStringData = tile != nullptr ? tile->name() : std::string();
      return orFallback(DecompressInsert(insert), "(Unknown Tile)");
    }
    case LocalizationFilterType::Variable_EnemyGroup: {
      // An unset variable, or an object that isn't a Component, gives null and so the fallback.
      const auto* group = dynamic_cast<const ostrel::Component*>(
          insert.VariableEnemyGroup.IsNone() ? nullptr : insert.VariableEnemyGroup.Value().get());
      insert.CompressedStringData = EnemyGroupName(group, insert);
      return orFallback(DecompressInsert(insert), "(Variable Enemy Group)");
    }
  }
  return {};
}

std::string IA_LocalizationPacket::DecompressInsert(const PacketInsert& insert) {
  return DecompressInsert(static_cast<int>(insert.Filter), insert.CompressedIntData, insert.CompressedStringData,
                          insert.CompressedExtraData);
}

// Takes plain numbers because they may come from a stored line; a type without a case, such as 7,
// gives empty text.
std::string IA_LocalizationPacket::DecompressInsert(int insertType, int intData, const std::string& stringData,
                                                    int extraData) {
  auto heroName = [](int index) -> std::string {
    if (index < 0 || index >= ContentServices::GetPartySize()) return {};
    const HeroModel* hero = ContentServices::GetPartyHero(index);
    return hero != nullptr ? Localization::Get(hero->NameKey) : std::string();
  };
  switch (insertType) {
    // Only 1 is true; 2 shows "false".
    case 0: return intData == 1 ? "true" : "false";
    case 1:
    case 6: return std::to_string(intData);
    case 2:
    // The string is looked up as a key; one that the tables lack comes back as its own text.
    case 8: return Localization::Get(stringData);
    case 3: return heroName(intData);
    case 5: {
      const bool inParty = intData >= 0 && intData < ContentServices::GetPartySize();
      if (extraData == static_cast<int>(PlayerFieldType::HeroName) && inParty) return heroName(intData);
      // The class is the hero's role, when the party knows it.
      if (extraData == static_cast<int>(PlayerFieldType::Class) && inParty) {
        if (const RoleModel* role = ContentServices::GetPartyHeroRole(intData)) return Localization::Get(role->NameKey);
      }
      // Reached for an index outside the party, an unknown role or an unknown field: index 9 with
      // field 0 gives "(Hero HeroName)".
      return HeroPlaceholder(extraData);
    }
    case 4:
    case 9:
    case 10:
    case 11:
    case 12: return stringData;
    default: return {};
  }
}

bool IA_LocalizationPacket::IsValid(bool allowNull, std::string& errorMessage) const {
  errorMessage.clear();
  if (_argCount > MAX_INSERT_COUNT) {
    errorMessage = "Cannot have more than " + std::to_string(MAX_INSERT_COUNT) + " unique arguments!";
    return false;
  }
  for (int i = 0; i < _argCount; ++i) {
    const PacketInsert& insert = Inserts[i];
    if (insert.Filter != LocalizationFilterType::LocalizationKey) continue;
    // Keys of used inserts may not be empty, even when allowNull lets the packet's own key be.
    if (!insert.LocalizationKey.IsValid(false, errorMessage)) return false;
  }
  return LocalizationPacket::IsValid(allowNull, errorMessage);
}

}  // namespace MOSK::VARN
