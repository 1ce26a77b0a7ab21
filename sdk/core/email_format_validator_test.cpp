/*
 * Checks the e-mail rule twice: a table of addresses goes through IsValidEmail, and very long
 * inputs go through a Regex built from the same pattern. The second test needs the Regex itself,
 * because the bool from IsValidEmail cannot tell a plain mismatch from a match that was given up.
 */
#include "sdk/core/email_format_validator.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/text/regex.h"

namespace KelvaneNet::Utils {
namespace {

struct EmailCase {
  // Printed with the address when a case fails, since the table rows share one expectation.
  const char* what;
  std::string address;
  bool valid;
};

TEST(EmailFormatValidatorTest, AddressTable) {
  // The longest final part the rule accepts; one more letter makes the 64 that must fail.
  const std::string letters63(63, 'a');
  // Some literals are split before a b, because a hex escape would otherwise take that letter in
  // as a further digit.
  const EmailCase cases[] = {
      {"plain address", "abc@bb.com", true},
      {"one-letter label", "abc@b.com", true},
      {"one-letter label, one-letter local part", "a@x.com", true},
      {"long final part", "a@bb.technology", true},
      {"final part of 7 letters", "a@bb.abcdefg", true},
      {"final part of 63 letters", "a@bb." + letters63, true},
      {"final part of 64 letters", "a@bb." + letters63 + "a", false},
      {"final part of 1 letter", "a@bb.c", false},
      {"final part with a digit", "a@bb.c0m", false},
      {"no dot in the domain", "a@bb", false},
      {"several labels", "first.last@mail.bb.co", true},
      {"hyphen inside a label", "a@b-c.com", true},
      {"label starting with a hyphen", "a@-bc.com", false},
      {"label ending with a hyphen", "a@bc-.com", false},
      {"two dots in the local part", "ab..c@bb.com", false},
      {"local part ending in a dot", "abc.@bb.com", false},
      {"local part starting with a dot", ".abc@bb.com", false},
      {"symbols inside the local part", "a+tag!#$%&'*/=?^`{}|~-b@bb.com", true},
      {"quoted local part with a blank", "\"a b\"@bb.com", true},
      {"empty quotes", "\"\"@bb.com", false},
      {"bracketed numbers above 255", "a@[999.1.2.3]", true},
      {"bracketed with three numbers", "a@[1.2.3]", false},
      {"bracket not closed", "a@[1.2.3.4", false},
      {"letters outside ASCII inside the local part", "j\xC3\xB6rg@bb.de", true},
      {"local part starting outside ASCII", "\xC3\xB6rg@bb.de", false},
      {"combining mark inside the local part", "a\xCC\x81" "b@bb.de", true},
      {"superscript digit is no word character", "a\xC2\xB2" "b@bb.de", false},
      {"upper case", "ABC@BB.COM", true},
      {"trailing line feed", "abc@bb.com\n", false},
      {"trailing blank", "abc@bb.com ", false},
      {"leading blank", " abc@bb.com", false},
      {"two at signs", "a@b@bb.com", false},
      {"no at sign", "abc.bb.com", false},
      {"empty", "", false},
  };
  for (const EmailCase& c : cases) {
    EXPECT_EQ(EmailFormatValidator::IsValidEmail(c.address), c.valid) << c.what << ": " << c.address;
  }
}

TEST(EmailFormatValidatorTest, LongInputsStayWithinTheMatchLimit) {
  const ostrel::Regex rule(EmailFormatValidator::Pattern());
  // Stops here if the pattern does not compile, as the mismatches expected below would then prove
  // nothing.
  ASSERT_TRUE(rule.ok()) << rule.error();
  // Long runs that cannot complete an address, such as 20000 letters and an @ with no domain, give
  // a backtracking matcher many ways to retry.
  const std::string inputs[] = {
      std::string(20000, 'a') + "@",
      "a@" + std::string(20000, 'a'),
      std::string(5000, 'a') + "@" + std::string(5000, 'b') + "." + std::string(5000, 'c') + "1",
      "\"" + std::string(20000, 'a'),
      std::string(10000, '.') + "@bb.com",
      "a@" + std::string(5000, '-') + "b.com",
  };
  for (const std::string& input : inputs) {
    const ostrel::RegexMatch match = rule.Match(input);
    // Ok means the matcher reached a real answer. Checking success alone would also accept a match
    // that was abandoned.
    EXPECT_EQ(match.status, ostrel::RegexStatus::Ok) << input.substr(0, 40);
    EXPECT_FALSE(match.success);
  }
}

}  // namespace
}  // namespace KelvaneNet::Utils
