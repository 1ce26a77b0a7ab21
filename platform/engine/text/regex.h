#pragma once
// Regular expressions over PCRE2 in UTF-8 mode with Unicode properties: \w,
// \d, \b and case folding know every script. Look-around, conditionals,
// named groups and atomic groups are available. A conditional on an
// expression, "(?(\")...|...)", reads as a look-ahead, as on the platform.
//
// Offsets and lengths are in bytes of the UTF-8 text. Every match runs under
// a match limit, so a pattern that backtracks without end (or a hostile
// input) stops with RegexStatus::LimitExceeded instead of hanging the frame.
// A compiled Regex may be used from several threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

enum class RegexOptions : unsigned {
  None = 0,
  IgnoreCase = 1,
  // ^ and $ at line breaks.
  Multiline = 2,
  // . matches a line break too.
  Singleline = 4,
  // Blanks and # comments in the pattern are ignored.
  IgnorePatternWhitespace = 8,
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) {
  return static_cast<RegexOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

enum class RegexStatus {
  Ok,              // ran to the end (a match or none)
  InvalidPattern,  // the pattern did not compile
  LimitExceeded,   // stopped by the match limit
  Error,           // another failure of the engine
};

struct RegexGroup {
  bool success = false;
  size_t index = 0;
  size_t length = 0;
  std::string value;
  std::string name;  // "" for unnamed groups
};

struct RegexMatch {
  bool success = false;
  RegexStatus status = RegexStatus::Ok;
  size_t index = 0;
  size_t length = 0;
  std::string value;
  // groups[0] is the whole match, then every group of the pattern.
  std::vector<RegexGroup> groups;

  // Nullptr when the pattern has no group of that name.
  const RegexGroup* Group(std::string_view name) const;
};

class Regex {
 public:
  // Steps of the matcher per call; well above what ordinary patterns need.
  static constexpr uint32_t kDefaultMatchLimit = 1'000'000;

  // Never throws: check ok() and error().
  explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::None,
                 uint32_t matchLimit = kDefaultMatchLimit);

  bool ok() const { return code_ != nullptr; }
  // "<reason> at offset N" for a pattern that did not compile.
  const std::string& error() const { return error_; }
  const std::string& pattern() const { return pattern_; }
  // Number of groups, not counting the whole match.
  int GroupCount() const;

  // False for no match, a bad pattern or a stopped match (the last two are logged).
  bool IsMatch(std::string_view text) const;
  RegexMatch Match(std::string_view text, size_t start = 0) const;
  // Every match, left to right; an empty match moves on by one character.
  // A status other than Ok ends the list (its entry last, with success false).
  std::vector<RegexMatch> Matches(std::string_view text) const;

  // The replacement may use $1, ${name}, $$, $& (the match), $` and $'
  // (the text before and after) and $_ (the whole input). `count` < 0
  // replaces all. On a failure the text comes back unchanged.
  std::string Replace(std::string_view text, std::string_view replacement, int count = -1,
                      RegexStatus* status = nullptr) const;
  // The pieces between matches, with the text of captured groups put
  // between them. On a failure: the whole text as one piece.
  std::vector<std::string> Split(std::string_view text, RegexStatus* status = nullptr) const;

  // Backslashes before every character that has a meaning in a pattern.
  static std::string Escape(std::string_view text);

 private:
  struct Code;
  std::string pattern_;
  std::string error_;
  std::shared_ptr<Code> code_;
  uint32_t matchLimit_;
};

}  // namespace ostrel
