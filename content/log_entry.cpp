/*
 * Turns a stored message entry into display text in two steps: the constructor sizes the four
 * parallel insert arrays, and ResolveLocalization decompresses them into text and formats the
 * key's text with the result. The decompressed texts live in one static array shared by all
 * entries, so it holds those of the last entry resolved with inserts.
 */
#include "content/log_entry.h"

#include "content/localization_packet.h"
#include "foundation/moskdebug.h"
#include "platform/engine/text/format.h"
#include "platform/widgets/localization.h"

namespace MOSK::Common {

std::array<std::string, LogEntry::kMaxInserts> LogEntry::s_localizedInserts;

LogEntry::LogEntry(int insertCount) {
  // The range is tested before the conversion to size_t, where -1 would become a huge length.
  if (insertCount < 0 || insertCount > kMaxInserts) {
    MOSKDebug::LogError("LogEntry: an insert count of " + std::to_string(insertCount) +
                        " is outside 0.." + std::to_string(kMaxInserts) + "; the entry keeps no inserts");
    return;
  }
  if (insertCount == 0) return;
  const size_t n = static_cast<size_t>(insertCount);
  // Index i in all four arrays describes the same insert.
  InsertTypes.assign(n, 0);
  IntInsertData.assign(n, 0);
  StringInsertData.assign(n, std::string());
  ExtraData.assign(n, 0);
}

std::string LogEntry::ResolveLocalization() {
  const std::string text = ostrel::ui::Localization::Get(MessageKey);
  if (InsertTypes.empty()) return text;
  // The four arrays are filled by the message log; a shorter one reads as empty data.
  const size_t count = std::min<size_t>(InsertTypes.size(), kMaxInserts);
  // Runs over all five slots, not just the used ones: an entry with two inserts fills slots 0 and
  // 1 and clears 2 to 4.
  for (size_t i = 0; i < s_localizedInserts.size(); ++i) {
    if (i >= count) {
      s_localizedInserts[i].clear();  // no text of an earlier entry shows through
      continue;
    }
    s_localizedInserts[i] = MOSK::VARN::IA_LocalizationPacket::DecompressInsert(
        InsertTypes[i], i < IntInsertData.size() ? IntInsertData[i] : 0,
        i < StringInsertData.size() ? StringInsertData[i] : std::string(), i < ExtraData.size() ? ExtraData[i] : 0);
  }
  try {
    std::vector<ostrel::FormatArg> args;
    for (const std::string& slot : s_localizedInserts) args.emplace_back(slot);
    LocalizedValue = ostrel::Format(text, args);
    return LocalizedValue;
  } catch (const ostrel::FormatError& e) {
    MOSKDebug::LogException(e);
    return MessageKey;
  }
}

}  // namespace MOSK::Common
