#pragma once
// A set of language flags. English has no flag: it is always supported and
// never unsupported. The same set marks the languages a campaign's texts
// exist in and the languages in which an encounter or an enemy bonus is not
// offered. Languages are named by their English name or their code, compared
// exactly ("cz" is the Czech code).

#include <string>
#include <string_view>

#include "content/runtime_asset.h"
#include "platform/engine/io/reflection.h"

namespace MOSK::VARN {

struct LanguageSupport {
  bool Spanish = false;
  bool French = false;
  bool German = false;
  bool Italian = false;
  bool Portuguese = false;
  bool Polish = false;
  bool Hungarian = false;
  bool Chinese = false;
  bool Czech = false;
  bool Russian = false;
  bool Korean = false;
  bool Ukrainian = false;

  bool IsLanguageSupported(std::string_view language) const;
  bool IsLanguageUnsupported(std::string_view language) const;

  // The flag of a language name or code; null for English and unknown texts.
  const bool* FlagOf(std::string_view language) const;

  friend bool operator==(const LanguageSupport&, const LanguageSupport&) = default;
};

// The collation locale of a language name or code of the string tables
// ("French" and "fr" give "fr"; Czech gives "cs"); other texts pass as they are.
std::string CollationLocale(std::string_view language);

OSTREL_FIELDS(LanguageSupport, Spanish, French, German, Italian, Portuguese, Polish, Hungarian, Chinese, Czech,
              Russian, Korean, Ukrainian)

// A narration reference; every language uses the English clip.
struct LocalizedNarrations {
  RuntimeAudioClip EnglishNarration;

  RuntimeAudioClip& GetNarration(std::string_view /*langCode*/) { return EnglishNarration; }
};

OSTREL_FIELDS(LocalizedNarrations, EnglishNarration)

}  // namespace MOSK::VARN
