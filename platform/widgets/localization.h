#pragma once
// The string tables of the game. A table is CSV text: the first row names
// the columns ("KEY", then one language per column), every further row is a
// key and its text in each language. Fields may be quoted ("a, b", doubled
// quotes for a quote, line breaks inside quotes); the two characters "\n" in
// a text stand for a line break. Tables are loaded whole or merged into what
// is loaded; Get answers the current language's text, falling back to the
// first language, and gives the key itself when no text exists.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/event.h"
#include "platform/engine/text/format.h"

namespace ostrel::ui {

class Localization {
 public:
  // Parses and loads a table. Without merge the table replaces everything
  // loaded; with merge its keys and languages are added, its non-empty texts
  // replace older ones. A table without a header or a language column is
  // refused (logged) and nothing changes. Listeners hear of it when notify.
  static bool LoadCSV(std::string_view text, bool merge = false, bool notify = true);
  static bool LoadCSV(const std::vector<uint8_t>& bytes, bool merge = false, bool notify = true);
  // A table from the built-in resources (a text asset by path).
  static bool LoadResource(std::string_view path, bool merge = false);

  // The language used; the first known language until one is chosen.
  static std::string language();
  // Changing it notifies the listeners. A language no table has yet is kept
  // (texts fall back to the first language until a table brings it).
  static void SetLanguage(std::string_view language);
  static std::vector<std::string> knownLanguages();
  static bool localizationHasBeenSet();

  static std::string Get(std::string_view key);
  static bool Exists(std::string_view key);
  // The text with its placeholders filled; a text that does not format is
  // logged and returned as it is.
  static std::string Format(std::string_view key, const std::vector<FormatArg>& args);
  template <typename... A>
  static std::string Format(std::string_view key, const A&... args) {
    return Format(key, std::vector<FormatArg>{FormatArg(args)...});
  }
  // Sets one text of the current language (added when missing).
  static void Set(std::string_view key, std::string_view value);

  // Raised when the language or the loaded texts change.
  static Event<>& onLocalize();
  static void Notify();

  // Stores the chosen language under the preference "Language" and reads it
  // back when none was chosen (off unless the application turns it on).
  static void SetPersistLanguage(bool persist);

  // Forgets every table and the language (tests).
  static void Reset();

  // Splits CSV text into rows of fields.
  static std::vector<std::vector<std::string>> ParseCSV(std::string_view text);
};

}  // namespace ostrel::ui
