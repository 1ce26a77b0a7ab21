#pragma once
// The compressed message line: one localized text with its inserts, stored
// in the message log, the save game and packets:
//   "[" adventure "|" round "|" key "|" n { "|" filter "|" int "|" text "|" extra } "]" "\n"
// Adventure and round are -1 when the text is not tied to them; extra is a
// byte (0..255). Inside the key and the texts a backslash escapes "|", "]",
// "\" and a line feed ("\n"), so user text cannot break a line; a line
// without escapes reads as it always did. The message log forwards here.

#include <optional>
#include <string>
#include <string_view>

#include "content/log_entry.h"

namespace MOSK::VARN {

class IA_LocalizationPacket;

class MessageLine {
 public:
  // The line of a resolved packet: its argument count and the used inserts.
  // Nullopt for no packet.
  static std::optional<std::string> CompressMessage(const IA_LocalizationPacket* packet, int index1, int index2);
  // The line of a key without inserts; nullopt for an empty key.
  static std::optional<std::string> CompressKey(std::string_view messageKey, int index1, int index2);
  // The entry of one line; nullopt (never a throw) for an empty or malformed
  // line, or one with an insert count outside 0..5.
  static std::optional<Common::LogEntry> DecompressMessage(std::string_view compressedMessage);

  static std::string Escape(std::string_view text);
};

}  // namespace MOSK::VARN
