/*
 * Writes messages as one-line bracketed records and reads them back into log entries. Both writers
 * pass keys through Escape, and CompressMessage does the same for insert texts; DecompressMessage
 * checks the frame, lets SplitFields cut the line and undo the escapes, then checks counts and
 * numbers before it returns an entry. Escape and SplitFields must stay matched, since a character
 * escaped by one and unknown to the other would not survive the round trip.
 */
#include "content/message_line.h"

#include <algorithm>
#include <vector>

#include "content/localization_packet.h"
#include "platform/engine/text/format.h"

namespace MOSK::VARN {
namespace {

// Splits the inside of a line at unescaped bars, undoing the escapes.
std::vector<std::string> SplitFields(std::string_view inner) {
  // Starts with one empty field, so empty input gives one field and "a||b" gives three, the middle
  // one empty.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '\\' && i + 1 < inner.size()) {
      const char next = inner[i + 1];
      if (next == '|' || next == ']' || next == '\\') {
        fields.back() += next;
        ++i;
        continue;
      }
      if (next == 'n') {
        fields.back() += '\n';
        ++i;
        continue;
      }
      fields.back() += c;  // not an escape: an old line's own backslash
      continue;
    }
    if (c == '|') {
      fields.emplace_back();
      continue;
    }
    fields.back() += c;
  }
  return fields;
}

bool EndsWithUnescapedBracket(std::string_view text) {
  if (text.empty() || text.back() != ']') return false;
  size_t backslashes = 0;
  // An odd run of backslashes means the last one escapes the bracket. One backslash before "]"
  // leaves the line open; two are an escaped backslash followed by a real closing bracket.
  for (size_t i = text.size() - 1; i > 0 && text[i - 1] == '\\'; --i) ++backslashes;
  return backslashes % 2 == 0;
}

bool ParseInt(const std::string& text, int& out) { return ostrel::TryParseInt(text, out); }

}  // namespace

std::string MessageLine::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Works in a single pass, so the backslashes it adds are not escaped again.
  for (char c : text) {
    switch (c) {
      case '|': out += "\\|"; break;
      case ']': out += "\\]"; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> MessageLine::CompressMessage(const IA_LocalizationPacket* packet, int index1, int index2) {
  if (packet == nullptr) return std::nullopt;
  const int count = packet->UniqueArgCount();
  std::string line;
  line.reserve(64);
  line += '[';
  line += std::to_string(index1);
  line += '|';
  line += std::to_string(index2);
  line += '|';
  line += Escape(packet->Key);
  line += '|';
  line += std::to_string(count);
  // Keeps the index within the packet's insert array whatever the argument count says.
  const int inserts = std::clamp(count, 0, IA_LocalizationPacket::MAX_INSERT_COUNT);
  for (int i = 0; i < inserts; ++i) {
    const IA_LocalizationPacket::PacketInsert& insert = packet->Inserts[static_cast<size_t>(i)];
    if (!insert.IsUsed) continue;
    line += '|';
    line += std::to_string(static_cast<int>(insert.Filter));
    line += '|';
    line += std::to_string(insert.CompressedIntData);
    line += '|';
    line += Escape(insert.CompressedStringData);
    line += '|';
    // The cast brings the value into 0..255, the range DecompressMessage accepts; -1 is written as
    // 255.
    line += std::to_string(static_cast<uint8_t>(insert.CompressedExtraData));
  }
  line += "]\n";
  return line;
}

std::optional<std::string> MessageLine::CompressKey(std::string_view messageKey, int index1, int index2) {
  if (messageKey.empty()) return std::nullopt;
  // With both indexes -1 and the key KEY the line reads "[-1|-1|KEY|0]" and a line feed.
  return "[" + std::to_string(index1) + "|" + std::to_string(index2) + "|" + Escape(messageKey) + "|0]\n";
}

std::optional<Common::LogEntry> MessageLine::DecompressMessage(std::string_view line) {
  // The line feed goes first, because in a "\r\n" ending the carriage return is last only after
  // that.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The length test keeps a lone "]" or "[" from reaching the substr below, which removes both
  // brackets.
  if (line.size() < 2 || line.front() != '[' || !EndsWithUnescapedBracket(line)) return std::nullopt;
  const std::vector<std::string> fields = SplitFields(line.substr(1, line.size() - 2));
  if (fields.size() < 4) return std::nullopt;
  int adventure = 0, round = 0, count = 0;
  if (!ParseInt(fields[0], adventure) || !ParseInt(fields[1], round) || !ParseInt(fields[3], count)) return std::nullopt;
  // The count comes from a file: only what the entry can hold.
  if (count < 0 || count > Common::LogEntry::kMaxInserts) return std::nullopt;
  // Each insert takes four fields after the four of the header, so two inserts need exactly 12.
  // This also makes every index in the loop below valid.
  if (fields.size() != 4 + 4 * static_cast<size_t>(count)) return std::nullopt;
  // The constructor sizes the insert arrays to count, which the indexed writes in the loop rely
  // on.
  Common::LogEntry entry(count);
  for (int i = 0; i < count; ++i) {
    // Insert 1 starts at field 8: filter in 8, number in 9, text in 10, extra in 11.
    const size_t at = 4 + 4 * static_cast<size_t>(i);
    int filter = 0, intData = 0, extra = 0;
    if (!ParseInt(fields[at], filter) || !ParseInt(fields[at + 1], intData) || !ParseInt(fields[at + 3], extra))
      return std::nullopt;
    if (extra < 0 || extra > 255) return std::nullopt;
    entry.InsertTypes[i] = filter;
    entry.IntInsertData[i] = intData;
    entry.StringInsertData[i] = fields[at + 2];
    entry.ExtraData[i] = extra;
  }
  entry.PrimaryIndex = adventure;
  entry.SecondaryIndex = round;
  entry.MessageKey = fields[2];
  return entry;
}

}  // namespace MOSK::VARN
