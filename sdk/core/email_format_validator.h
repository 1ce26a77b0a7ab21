#pragma once
// The e-mail address rule every account screen of the SDK shares (sign-in,
// sign-up, the e-mail pop-ups) and the REST search by e-mail address.

#include <string_view>

namespace ostrel::canvas {
class InputField;
}

namespace KelvaneNet::Utils {

class EmailFormatValidator {
 public:
  // True when the whole text is an address: a quoted local part, or one that
  // starts and ends with an ASCII letter or digit, with no two dots in a row;
  // "@"; then a bracketed four-number domain, or dot-separated labels that
  // start and end with an ASCII letter or digit and a final part of 2 to 63
  // ASCII letters. Case-sensitive; nothing may follow, not even a line feed.
  static bool IsValidEmail(std::string_view candidate);

  // The pattern the rule is written in (PCRE2 syntax through ostrel::Regex).
  static std::string_view Pattern();
};

// The sign-up panels call this for each input field they make. Desktop
// input fields already end their edit the way the panels expect, so it
// changes nothing here.
class ModifyInputFieldOnEndEditBehaviour {
 public:
  static void ModifyBehaviour(ostrel::canvas::InputField* inputField);
};

}  // namespace KelvaneNet::Utils
