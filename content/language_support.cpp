/*
 * Turns a language's English name or code into its flag and into the locale by which texts are
 * ordered. Both support queries look up the same flag, so the caller decides whether a set lists
 * languages offered or languages withheld. Nothing here changes state.
 */
#include "content/language_support.h"

namespace MOSK::VARN {

// The result points into this object, so it must not outlive the set it was read from.
const bool* LanguageSupport::FlagOf(std::string_view language) const {
  struct Row {
    const char* name;
    const char* code;
    bool LanguageSupport::*flag;
  };
  static constexpr Row kRows[] = {
      {"Spanish", "es", &LanguageSupport::Spanish},       {"French", "fr", &LanguageSupport::French},
      {"German", "de", &LanguageSupport::German},         {"Italian", "it", &LanguageSupport::Italian},
      {"Portuguese", "pt", &LanguageSupport::Portuguese}, {"Polish", "pl", &LanguageSupport::Polish},
      {"Hungarian", "hu", &LanguageSupport::Hungarian},   {"Chinese", "zh", &LanguageSupport::Chinese},
      {"Czech", "cz", &LanguageSupport::Czech},           {"Russian", "ru", &LanguageSupport::Russian},
      {"Korean", "ko", &LanguageSupport::Korean},         {"Ukrainian", "uk", &LanguageSupport::Ukrainian},
  };
  for (const Row& row : kRows)
    if (language == row.name || language == row.code) return &(this->*row.flag);
  return nullptr;
}

std::string CollationLocale(std::string_view language) {
  // "cz" needs its own row because its locale differs from the code; a code such as "fr" matches
  // no row and falls through unchanged.
  static constexpr std::pair<const char*, const char*> kLocales[] = {
      {"English", "en"},   {"Spanish", "es"}, {"French", "fr"},    {"German", "de"},   {"Italian", "it"},
      {"Portuguese", "pt"}, {"Polish", "pl"}, {"Hungarian", "hu"}, {"Chinese", "zh"},  {"Czech", "cs"},
      {"cz", "cs"},        {"Russian", "ru"}, {"Korean", "ko"},    {"Ukrainian", "uk"},
  };
  for (const auto& [name, locale] : kLocales)
    if (language == name) return locale;
  return std::string(language);
}

bool LanguageSupport::IsLanguageSupported(std::string_view language) const {
  if (language == "English" || language == "en") return true;
  const bool* flag = FlagOf(language);
  return flag != nullptr && *flag;
}

// Not the negation of IsLanguageSupported: a set flag makes both true, an unknown language makes
// both false.
bool LanguageSupport::IsLanguageUnsupported(std::string_view language) const {
  if (language == "English" || language == "en") return false;
  const bool* flag = FlagOf(language);
  return flag != nullptr && *flag;
}

}  // namespace MOSK::VARN
