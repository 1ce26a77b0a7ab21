#pragma once
// One entry of an adventure's message log as it is rebuilt from a stored
// line: the message key and up to five typed inserts, resolved into the text
// shown to the players.

#include <array>
#include <string>
#include <vector>

namespace MOSK::Common {

class LogEntry {
 public:
  static constexpr int kMaxInserts = 5;

  // An entry without inserts.
  LogEntry() = default;
  // Room for that many inserts. A count outside 0..5 is refused (logged) and
  // the entry keeps no inserts.
  explicit LogEntry(int insertCount);

  int PrimaryIndex = -1;    // the adventure id
  int SecondaryIndex = -1;  // the round
  std::string MessageKey;
  std::vector<int> InsertTypes;
  std::vector<int> IntInsertData;
  std::vector<std::string> StringInsertData;
  std::vector<int> ExtraData;
  std::string LocalizedValue;

  int InsertCount() const { return static_cast<int>(InsertTypes.size()); }

  // The text in the current language. With inserts the key's text is
  // formatted with them (placeholders past the count show empty text) and
  // kept in LocalizedValue; a text that does not format is logged and the key
  // is returned, LocalizedValue keeping its value. Without inserts the key's
  // text is returned as it stands.
  std::string ResolveLocalization();

  static std::array<std::string, kMaxInserts> s_localizedInserts;
};

}  // namespace MOSK::Common
