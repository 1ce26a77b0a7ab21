#pragma once
// The compressed message line that stores one localized message in the log
// file and in the save game:
//   "[" adventure "|" round "|" key "|" n ( "|" filter "|" int "|" text "|" extra ){n} "]" "\n"
// Keys and texts are escaped: "\|", "\]", "\\" and "\n" stand for a vertical
// bar, a closing bracket, a backslash and a line feed. Lines written before
// escaping existed hold no backslash and read exactly as before; a backslash
// before any other character is kept as it is.
//
// Reading is strict and bounded: numbers must read whole (the extra data as
// 0..255), the insert count must match the segments, and nothing but a line
// end may follow the closing bracket.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MOSK::VARN {

struct CompressedInsert {
  int FilterType = 0;
  int IntData = 0;
  std::string TextData;
  uint8_t ExtraData = 0;
};

struct CompressedMessage {
  int AdventureId = -1;
  int Round = -1;
  std::string Key;
  std::vector<CompressedInsert> Inserts;
};

class MessageLine {
 public:
  // More inserts than any key takes; a line claiming more is malformed.
  static constexpr int kMaxInserts = 16;

  // The line with its closing line feed.
  static std::string Format(const CompressedMessage& message);
  static std::optional<CompressedMessage> Parse(std::string_view line);

  static std::string Escape(std::string_view text);
};

}  // namespace MOSK::VARN
