#include "sdk/core/email_format_validator.h"

#include "platform/engine/text/regex.h"

namespace KelvaneNet::Utils {
namespace {

// A word character as the platform's matcher knows it: letters, non-spacing
// marks, decimal digits and connector punctuation of any script. PCRE2's own
// \w takes every number (superscripts, roman numerals) and leaves marks out.
#define VARN_EMAIL_WORD "\\p{L}\\p{Mn}\\p{Nd}\\p{Pc}"

// Local part: quoted, or an ASCII letter or digit, then dots (never two in a
// row), the allowed symbols and word characters, ending on an ASCII letter or
// digit. Domain: a bracketed four-number address, or labels of one or more
// characters and a final part of 2 to 63 letters (a one-letter label such as
// "a@x.com" and the long new top-level names are real addresses). \z, not $:
// a trailing line feed is not part of an address.
constexpr std::string_view kPattern =
    "^(?(\")(\"[^\"]+?\"@)|(([0-9a-zA-Z]((\\.(?!\\.))|[-!#\\$%&'\\*\\+/=\\?\\^`\\{\\}\\|~" VARN_EMAIL_WORD
    "])*)(?<=[0-9a-zA-Z])@))"
    "(?(\\[)(\\[(\\d{1,3}\\.){3}\\d{1,3}\\])|(([0-9a-zA-Z]([-" VARN_EMAIL_WORD
    "]*[0-9a-zA-Z])?\\.)+[a-zA-Z]{2,63}))\\z";

#undef VARN_EMAIL_WORD

const ostrel::Regex& Rule() {
  static const ostrel::Regex rule(kPattern);
  return rule;
}

}  // namespace

bool EmailFormatValidator::IsValidEmail(std::string_view candidate) { return Rule().IsMatch(candidate); }

std::string_view EmailFormatValidator::Pattern() { return kPattern; }

void ModifyInputFieldOnEndEditBehaviour::ModifyBehaviour(ostrel::canvas::InputField*) {}

}  // namespace KelvaneNet::Utils
