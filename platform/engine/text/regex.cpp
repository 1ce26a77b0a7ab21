/*
 * Compiles patterns with PCRE2 and runs them over UTF-8 text to find, list, replace and split. The
 * constructor rewrites expression conditionals, compiles the result and stores it with the group
 * names in a shared Code object, which the other methods just read. Match and Matches run through
 * RunOnce, which turns PCRE2's return code and offsets into a RegexMatch whose status separates a
 * failure from a plain lack of matches. Replace and Split work on the list from Matches and give
 * the text back unchanged, as one piece for Split, when matching failed. A pattern that does not
 * compile leaves code_ empty and error_ filled, and later calls report InvalidPattern.
 */
#include "platform/engine/text/regex.h"

// Must come before the include: it maps the unsuffixed PCRE2 names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

#include "platform/engine/core/debug.h"

namespace ostrel {

// Owns the compiled pattern and frees it with the last shared_ptr. Keep it behind that pointer: a
// copy of the struct would free the same pattern twice.
struct Regex::Code {
  pcre2_code* code = nullptr;
  std::vector<std::string> names;  // by group number
  ~Code() { pcre2_code_free(code); }
};

namespace {

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  // A negative result means an unknown code or a message longer than the buffer; the bare number
  // is used then.
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

// Ties the two PCRE2 allocations of one match attempt to a scope, so the early returns in RunOnce
// release them. Copying is deleted because two owners would free the same pointers.
struct MatchData {
  pcre2_match_data* data;
  pcre2_match_context* context;
  MatchData(const pcre2_code* code, uint32_t limit)
      : data(pcre2_match_data_create_from_pattern(code, nullptr)), context(pcre2_match_context_create(nullptr)) {
    // The same number bounds the amount of backtracking and its nesting depth. Hitting either ends
    // the attempt with its own error code, which RunOnce turns into LimitExceeded.
    pcre2_set_match_limit(context, limit);
    pcre2_set_depth_limit(context, limit);
    // 64 * 1024 kibibytes is 64 MiB.
    pcre2_set_heap_limit(context, 64 * 1024);  // kibibytes
  }
  ~MatchData() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
  }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
};

// The length of the UTF-8 character at `pos` (1 for a stray byte).
size_t CharLength(std::string_view text, size_t pos) {
  // The position must be inside the text; Matches checks for the end before it calls.
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
  // 0xE, so three; 0xF0 >> 3 is 0x1E, so four. A continuation byte fits none of these and counts
  // as one.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A character cut off by the end of the text counts as one byte, so a step never passes the end.
  if (pos + n > text.size()) n = 1;
  return n;
}


// Conditionals whose condition is an expression rather than a group, written
// "(?(expr)yes|no)" as the platform's patterns do, become "(?(?=expr)...)",
// the look-ahead they stand for.
std::string TranslateConditionals(std::string_view pattern, std::vector<size_t>* insertedAt) {
  // Names are gathered from the whole pattern before anything is rewritten, because a condition
  // may refer to a group defined further on.
  std::vector<std::string> names;
  // Returns the index just after the escape at i, taking a \Q...\E run as one unit: for "\Q(\E)"
  // at 0 it returns 5. A backslash at the very end gives one past the size, so callers that slice
  // the pattern clamp the result.
  auto skipEscape = [&](size_t i) {
    if (i + 1 < pattern.size() && pattern[i + 1] == 'Q') {
      const size_t end = pattern.find("\\E", i + 2);
      return end == std::string_view::npos ? pattern.size() : end + 2;
    }
    return i + 2;
  };
  // Group names first: "(?<name>", "(?'name'", "(?P<name>".
  for (size_t i = 0; i + 2 < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      // One less, because the loop's own increment follows.
      i = skipEscape(i) - 1;
      continue;
    }
    if (pattern.compare(i, 2, "(?") != 0) continue;
    size_t at = i + 2;
    if (at < pattern.size() && pattern[at] == 'P') ++at;
    if (at >= pattern.size() || (pattern[at] != '<' && pattern[at] != '\'')) continue;
    const char close = pattern[at] == '<' ? '>' : '\'';
    const size_t end = pattern.find(close, at + 1);
    if (end == std::string_view::npos || end == at + 1) continue;
    const std::string_view name = pattern.substr(at + 1, end - at - 1);
    // In "(?<=a)(?<n>b)" the search for ">" runs on into the next group and yields "=a)(?<n",
    // which is dropped here; the loop then still reaches the real name n.
    if (name.find_first_of("=!") == 0) continue;  // look-behind
    names.emplace_back(name);
  }
  // True leaves the condition as written; false makes the caller insert the look-ahead.
  auto isGroupCondition = [&](std::string_view c) {
    if (c.empty()) return true;
    // These first characters already belong to PCRE2's own condition syntax, such as "?=" for a
    // look-ahead or "<" for a delimited name.
    if (c[0] == '?' || c[0] == '*' || c[0] == '<' || c[0] == '\'') return true;
    std::string_view digits = c;
    // A sign before the digits makes the group number relative, as in "(?(-1)a|b)".
    if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) return true;
    if (c == "DEFINE" || c[0] == 'R') return c == "R" || c.substr(1, 1) == "&" ||
                                              c.find_first_not_of("0123456789", 1) == std::string_view::npos;
    // A bare word is ambiguous: "(?(a)x|y)" tests the group a when the pattern defines one, and
    // otherwise becomes "(?(?=a)x|y)".
    for (const std::string& name : names) {
      if (c == name) return true;
    }
    return false;
  };
  std::string out;
  bool inClass = false;
  for (size_t i = 0; i < pattern.size();) {
    const char ch = pattern[i];
    // Checked before the class handling, so that "\]" does not close a class and "\(" or quoted
    // text is never read as syntax.
    if (ch == '\\') {
      const size_t next = std::min(skipEscape(i), pattern.size());
      out.append(pattern.substr(i, next - i));
      i = next;
      continue;
    }
    // Inside a class "(?(" is ordinary characters and must be copied without rewriting.
    if (inClass) {
      if (ch == ']') inClass = false;
      out += ch;
      ++i;
      continue;
    }
    if (ch == '[') {
      inClass = true;
      out += ch;
      ++i;
      // A ']' right after '[' or '[^' is a member.
      if (i < pattern.size() && pattern[i] == '^') out += pattern[i++];
      if (i < pattern.size() && pattern[i] == ']') out += pattern[i++];
      continue;
    }
    if (pattern.compare(i, 3, "(?(") == 0) {
      // The condition runs to its matching parenthesis.
      size_t j = i + 3;
      // Counts the condition's own opening parenthesis. Escapes and classes are stepped over, so
      // the ")" in "[)]" does not end the condition.
      int depth = 1;
      bool cls = false;
      for (; j < pattern.size(); ++j) {
        const char c = pattern[j];
        if (c == '\\') {
          j = std::min(skipEscape(j), pattern.size()) - 1;
          continue;
        }
        if (cls) {
          if (c == ']') cls = false;
        } else if (c == '[') {
          cls = true;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')' && --depth == 0) {
          break;
        }
      }
      out += "(?(";
      // Reaching the end means the condition is never closed; it is left alone so that PCRE2
      // reports the error.
      if (j < pattern.size() && !isGroupCondition(pattern.substr(i + 3, j - i - 3))) {
        // The position is taken in the output, before the two characters go in, since PCRE2's
        // error offsets refer to the translated pattern. For "(?(a)b|c)" it is 3.
        insertedAt->push_back(out.size());
        out += "?=";
      }
      // Steps over the opening "(?(" alone, so the condition and its branches pass through this
      // same loop and nested conditionals are rewritten too.
      i += 3;
      continue;
    }
    out += ch;
    ++i;
  }
  return out;
}

}  // namespace

// Returns the group even when it took no part in the match, so check its success field; null means
// there is no such name. The pointer refers into this match's groups and lives no longer than they
// do.
const RegexGroup* RegexMatch::Group(std::string_view name) const {
  for (const RegexGroup& group : groups) {
    if (!group.name.empty() && group.name == name) return &group;
  }
  return nullptr;
}

Regex::Regex(std::string_view pattern, RegexOptions options, uint32_t matchLimit)
    : pattern_(pattern), matchLimit_(matchLimit == 0 ? kDefaultMatchLimit : matchLimit) {
  // Pattern and text are read as UTF-8, and classes such as \w use Unicode properties. Invalid
  // bytes in the text do not fail the call; they simply cannot be matched.
  uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  const unsigned bits = static_cast<unsigned>(options);
  if (bits & static_cast<unsigned>(RegexOptions::IgnoreCase)) flags |= PCRE2_CASELESS;
  // Not the opposite of Singleline: this one lets ^ and $ match at line breaks, the other lets the
  // dot match a newline, and both may be set.
  if (bits & static_cast<unsigned>(RegexOptions::Multiline)) flags |= PCRE2_MULTILINE;
  if (bits & static_cast<unsigned>(RegexOptions::Singleline)) flags |= PCRE2_DOTALL;
  if (bits & static_cast<unsigned>(RegexOptions::IgnorePatternWhitespace)) flags |= PCRE2_EXTENDED;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  std::vector<size_t> insertedAt;
  const std::string translated = TranslateConditionals(pattern_, &insertedAt);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), flags,
                                   &errorCode, &errorOffset, nullptr);
  if (code == nullptr) {
    // The offset in the caller's pattern, before the look-aheads went in.
    size_t offset = errorOffset;
    // Takes back the two characters of each insertion before the error. With an insertion at 3, an
    // error at 8 maps to 6; one at 4, in the middle of the inserted text, maps to 3.
    for (size_t at : insertedAt) {
      if (at < errorOffset) offset -= std::min<size_t>(2, errorOffset - at);
    }
    error_ = ErrorText(errorCode) + " at offset " + std::to_string(offset);
    return;
  }
  auto compiled = std::make_shared<Code>();
  compiled->code = code;
  uint32_t captures = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  // Slot 0 stands for the whole match, and groups without a name keep an empty string. RunOnce
  // sizes its result by this vector, so it always has at least one entry.
  compiled->names.resize(captures + 1);
  uint32_t nameCount = 0;
  uint32_t entrySize = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &nameCount);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  for (uint32_t i = 0; i < nameCount; ++i) {
    const PCRE2_SPTR entry = table + i * entrySize;
    // A table entry holds the group number in two bytes, high byte first, followed by the
    // zero-terminated name: bytes 1 and 4 mean group 260.
    const uint32_t number = (static_cast<uint32_t>(entry[0]) << 8) | entry[1];
    if (number < compiled->names.size()) compiled->names[number] = reinterpret_cast<const char*>(entry + 2);
  }
  code_ = std::move(compiled);
}

// Leaves out slot 0; an invalid pattern also gives 0, so the count alone does not prove a valid
// one.
int Regex::GroupCount() const { return code_ ? static_cast<int>(code_->names.size()) - 1 : 0; }

namespace {

// One match attempt at `start` with the given extra options.
RegexMatch RunOnce(const pcre2_code* code, const std::vector<std::string>& names, uint32_t limit,
                   std::string_view text, size_t start, uint32_t options) {
  RegexMatch out;
  MatchData match(code, limit);
  if (!match.data || !match.context) {
    out.status = RegexStatus::Error;
    return out;
  }
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, options,
                             match.data, match.context);
  // Finding nothing is not a failure, so the status stays as constructed.
  if (rc == PCRE2_ERROR_NOMATCH) return out;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) {
    out.status = RegexStatus::LimitExceeded;
    return out;
  }
  if (rc < 0) {
    out.status = RegexStatus::Error;
    return out;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
  out.groups.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    RegexGroup& group = out.groups[i];
    group.name = names[i];
    // The return code is one more than the highest group that was set. For "(a)|(b)" on "a" it is
    // 2, so group 2 is skipped by the first test; on "b" it is 3 and group 1 is skipped as unset.
    // Skipped groups keep their name without success.
    if (static_cast<int>(i) >= rc || ovector[2 * i] == PCRE2_UNSET) continue;
    group.success = true;
    group.index = ovector[2 * i];
    // \K can put the start after the end; read such a match as empty.
    group.length = ovector[2 * i + 1] > ovector[2 * i] ? ovector[2 * i + 1] - ovector[2 * i] : 0;
    group.value = std::string(text.substr(group.index, group.length));
  }
  out.success = true;
  out.index = out.groups[0].index;
  out.length = out.groups[0].length;
  out.value = out.groups[0].value;
  return out;
}

// Called where a result could hide the failure: IsMatch returns a bare bool, and Replace and Split
// go on with the original text. Match and Matches do not log and leave the status to their caller.
void Report(const Regex& regex, RegexStatus status) {
  if (status == RegexStatus::LimitExceeded) {
    Debug::LogWarning("Regex: the match limit stopped \"" + regex.pattern() + "\"");
  } else if (status == RegexStatus::InvalidPattern) {
    Debug::LogError("Regex: invalid pattern \"" + regex.pattern() + "\": " + regex.error());
  } else if (status == RegexStatus::Error) {
    Debug::LogError("Regex: matching \"" + regex.pattern() + "\" failed");
  }
}

}  // namespace

RegexMatch Regex::Match(std::string_view text, size_t start) const {
  if (!code_) {
    RegexMatch out;
    out.status = RegexStatus::InvalidPattern;
    return out;
  }
  // A start equal to the size is still tried, because an empty match or "$" can succeed there.
  if (start > text.size()) return {};
  // The whole text goes in with an offset instead of a substring, so look-behinds and ^ see what
  // precedes the start and indexes count from the beginning of the text.
  return RunOnce(code_->code, code_->names, matchLimit_, text, start, 0);
}

bool Regex::IsMatch(std::string_view text) const {
  const RegexMatch m = Match(text);
  Report(*this, m.status);
  return m.success;
}

std::vector<RegexMatch> Regex::Matches(std::string_view text) const {
  std::vector<RegexMatch> out;
  if (!code_) {
    // The list holds one entry that carries InvalidPattern, so a failure sits in the last entry
    // here as it does after the loop.
    out.push_back(Match(text));
    return out;
  }
  // For "a*" on "baac" the loop yields an empty match at 0, "aa" at 1, and empty matches at 3 and
  // 4. Without the retry after an empty match the search would find the same one again for ever.
  size_t start = 0;
  bool lastWasEmpty = false;
  while (start <= text.size()) {
    RegexMatch m;
    if (lastWasEmpty) {
      // After an empty match, first try a non-empty one at the same place.
      m = RunOnce(code_->code, code_->names, matchLimit_, text, start, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
      if (m.status == RegexStatus::Ok && !m.success) {
        if (start >= text.size()) break;
        // Moves by a whole character so that the next search does not begin inside a multi-byte
        // one.
        start += CharLength(text, start);
        lastWasEmpty = false;
        continue;
      }
    } else {
      m = RunOnce(code_->code, code_->names, matchLimit_, text, start, 0);
    }
    if (m.status != RegexStatus::Ok) {
      // Matches found before the failure stay in the list; the failed entry ends it.
      out.push_back(std::move(m));
      break;
    }
    if (!m.success) break;
    start = m.index + m.length;
    lastWasEmpty = m.length == 0;
    out.push_back(std::move(m));
  }
  return out;
}

namespace {
// Every match of the text into `out`. On a failure (the last entry of Matches
// carries it) the failure is logged and false comes back.
bool AllMatches(const Regex& regex, std::string_view text, RegexStatus* status, std::vector<RegexMatch>& out) {
  out = regex.Matches(text);
  // An empty list means that nothing matched, which counts as success.
  const RegexStatus result = out.empty() ? RegexStatus::Ok : out.back().status;
  if (status) *status = result;
  if (result == RegexStatus::Ok) return true;
  Report(regex, result);
  return false;
}
}  // namespace

std::string Regex::Replace(std::string_view text, std::string_view replacement, int count,
                           RegexStatus* status) const {
  std::vector<RegexMatch> matches;
  if (!AllMatches(*this, text, status, matches)) return std::string(text);
  std::string out;
  size_t copied = 0;
  int done = 0;
  for (const RegexMatch& m : matches) {
    // A negative count replaces without limit, and 0 replaces nothing.
    if (count >= 0 && done >= count) break;
    ++done;
    out.append(text.substr(copied, m.index - copied));
    for (size_t i = 0; i < replacement.size(); ++i) {
      const char c = replacement[i];
      if (c != '$' || i + 1 >= replacement.size()) {
        out += c;
        continue;
      }
      const char next = replacement[i + 1];
      if (next == '$') {
        out += '$';
        ++i;
      } else if (next == '&') {
        out += m.value;
        ++i;
      } else if (next == '`') {
        out.append(text.substr(0, m.index));
        ++i;
      } else if (next == '\'') {
        out.append(text.substr(m.index + m.length));
        ++i;
      } else if (next == '_') {
        out.append(text);
        ++i;
      } else if (next >= '0' && next <= '9') {
        // The longest run of digits that names a group.
        size_t end = i + 1;
        size_t best = 0;
        size_t number = 0;
        size_t value = 0;
        while (end < replacement.size() && replacement[end] >= '0' && replacement[end] <= '9' && value < 100000) {
          value = value * 10 + static_cast<size_t>(replacement[end] - '0');
          ++end;
          // With two groups, "$12" takes 1 as the best number, since 12 is out of range, and the
          // "2" stays literal text. The bound on the value stops long digit runs from overflowing.
          if (value < m.groups.size()) {
            best = end;
            number = value;
          }
        }
        // No prefix of the digits names a group, so the dollar is copied and the digits follow as
        // ordinary characters.
        if (best == 0) {
          out += c;
          continue;
        }
        out += m.groups[number].value;
        i = best - 1;
      } else if (next == '{') {
        const size_t close = replacement.find('}', i + 2);
        if (close == std::string_view::npos) {
          out += c;
          continue;
        }
        const std::string_view name = replacement.substr(i + 2, close - i - 2);
        // A name is tried before a number. Limiting numbers to five digits keeps stoul within
        // range, and a reference that fits neither is copied as written.
        const RegexGroup* group = m.Group(name);
        bool numeric = !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos &&
                       name.size() < 6;
        if (group) {
          out += group->value;
        } else if (numeric && std::stoul(std::string(name)) < m.groups.size()) {
          out += m.groups[std::stoul(std::string(name))].value;
        } else {
          out.append(replacement.substr(i, close - i + 1));
        }
        i = close;
      } else {
        out += c;
      }
    }
    copied = m.index + m.length;
  }
  // Also carries over the matches beyond the count, unreplaced.
  out.append(text.substr(copied));
  return out;
}

std::vector<std::string> Regex::Split(std::string_view text, RegexStatus* status) const {
  std::vector<RegexMatch> matches;
  if (!AllMatches(*this, text, status, matches)) return {std::string(text)};
  std::vector<std::string> out;
  size_t from = 0;
  for (const RegexMatch& m : matches) {
    // Neighbouring matches give an empty piece: splitting "a,,b" at "," yields "a", "" and "b".
    out.emplace_back(text.substr(from, m.index - from));
    // Captured text goes between the pieces: "(-)" on "a-b" gives "a", "-", "b". Groups that took
    // no part add nothing.
    for (size_t g = 1; g < m.groups.size(); ++g) {
      if (m.groups[g].success) out.push_back(m.groups[g].value);
    }
    from = m.index + m.length;
  }
  out.emplace_back(text.substr(from));
  return out;
}

std::string Regex::Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}#/- ").find(c) != std::string_view::npos) out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\t') {
      out += "\\t";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace ostrel
