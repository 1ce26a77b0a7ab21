/*
 * Turns a message into one bracketed line and back. Format writes the fields in a fixed order and
 * passes keys and texts through Escape, so a separator inside them cannot be taken for a real one.
 * Parse reads the fields in that same order through a Reader, which splits and unescapes in a
 * single pass, and it gives up at the first field that does not fit, so a caller gets a whole
 * message or none. A change to the field order has to be made in both.
 */
#include "scenario/message_line.h"

#include <charconv>

namespace MOSK::VARN {

// Turns "a|b]" into "a\|b\]". The backslash itself must be doubled: otherwise a text holding a
// backslash followed by the letter n would read back as a line feed.
std::string MessageLine::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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

// An insert with filter 1, integer 4, empty text and extra 0 adds "|1|4||0". Parse accepts at most
// kMaxInserts inserts, so a message must not hold more if it is to be read again.
std::string MessageLine::Format(const CompressedMessage& m) {
  std::string out;
  out.reserve(32 + m.Key.size());
  out += '[';
  out += std::to_string(m.AdventureId);
  out += '|';
  out += std::to_string(m.Round);
  out += '|';
  out += Escape(m.Key);
  out += '|';
  out += std::to_string(m.Inserts.size());
  for (const CompressedInsert& i : m.Inserts) {
    out += '|';
    out += std::to_string(i.FilterType);
    out += '|';
    out += std::to_string(i.IntData);
    out += '|';
    out += Escape(i.TextData);
    out += '|';
    out += std::to_string(static_cast<int>(i.ExtraData));
  }
  out += "]\n";
  return out;
}

namespace {

// Reads the line segment by segment.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next segment up to an unescaped '|' (or ']' when allowed), unescaped.
  // Nullopt when the text ends first. `end` tells which separator ended it.
  std::optional<std::string> Segment(bool bracketEnds, char* end) {
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      // A backslash that is the very last character has nothing to escape; it falls through as
      // plain text, and the segment then fails for want of a separator.
      if (c == '\\' && pos_ < text_.size()) {
        const char n = text_[pos_];
        if (n == '|' || n == ']' || n == '\\') {
          out += n;
          ++pos_;
          continue;
        }
        if (n == 'n') {
          out += '\n';
          ++pos_;
          continue;
        }
        // The next character is not consumed, so the following pass still treats it by the usual
        // rules.
        out += c;  // an old line's literal backslash
        continue;
      }
      // Where a bracket may not end the segment, an unescaped one is kept as text.
      if (c == '|' || (bracketEnds && c == ']')) {
        *end = c;
        return out;
      }
      // A raw line feed means that the line stopped before this segment was closed.
      if (c == '\n') return std::nullopt;
      out += c;
    }
    return std::nullopt;
  }

  bool AtLineEnd() const {
    std::string_view rest = text_.substr(pos_);
    return rest.empty() || rest == "\n" || rest == "\r\n" || rest == "\r";
  }

 private:
  std::string_view text_;
  // Relies on Parse having checked the opening bracket before it builds the Reader.
  size_t pos_ = 1;  // after '['
};

// Refuses a number with anything left over ("12x"), a leading space or plus sign, and a value that
// does not fit T.
template <class T>
bool ReadWhole(const std::string& text, T& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<CompressedMessage> MessageLine::Parse(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  Reader reader(line);
  CompressedMessage m;
  char end = 0;
  auto adventure = reader.Segment(false, &end);
  if (!adventure || !ReadWhole(*adventure, m.AdventureId)) return std::nullopt;
  auto round = reader.Segment(false, &end);
  if (!round || !ReadWhole(*round, m.Round)) return std::nullopt;
  auto key = reader.Segment(false, &end);
  if (!key) return std::nullopt;
  m.Key = std::move(*key);
  auto count = reader.Segment(true, &end);
  int n = 0;
  // The bound is checked before the resize below, so a damaged count cannot cause a huge
  // allocation.
  if (!count || !ReadWhole(*count, n) || n < 0 || n > kMaxInserts) return std::nullopt;
  // No inserts means that the bracket follows at once, and any inserts mean a bar: "0|" and "2]"
  // are both refused.
  if ((n == 0) != (end == ']')) return std::nullopt;
  m.Inserts.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    CompressedInsert& insert = m.Inserts[static_cast<size_t>(i)];
    auto filter = reader.Segment(false, &end);
    if (!filter || !ReadWhole(*filter, insert.FilterType)) return std::nullopt;
    auto integer = reader.Segment(false, &end);
    if (!integer || !ReadWhole(*integer, insert.IntData)) return std::nullopt;
    auto text = reader.Segment(false, &end);
    if (!text) return std::nullopt;
    insert.TextData = std::move(*text);
    auto extra = reader.Segment(true, &end);
    // Read wider than the field, so that 256 is refused instead of wrapping to 0; a minus sign
    // already fails for an unsigned type.
    unsigned value = 0;
    if (!extra || !ReadWhole(*extra, value) || value > 255) return std::nullopt;
    insert.ExtraData = static_cast<uint8_t>(value);
    // The last insert ends at the bracket, the others at a bar.
    if ((i == n - 1) != (end == ']')) return std::nullopt;
  }
  if (!reader.AtLineEnd()) return std::nullopt;
  return m;
}

}  // namespace MOSK::VARN
