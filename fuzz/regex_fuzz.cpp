// Regular expressions read from data (SDK validators, authored patterns) and
// the texts they are matched against.
#include "fuzz/fuzz_support.h"
#include "platform/engine/text/regex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  // The pattern, a line feed, then the subject.
  const size_t split = text.find('\n');
  const std::string_view pattern = text.substr(0, split);
  const std::string_view subject = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  // A small step limit keeps catastrophic patterns within the time limit.
  ostrel::Regex regex(pattern, ostrel::RegexOptions::None, 100000);
  if (!regex.ok()) return 0;
  (void)regex.IsMatch(subject);
  (void)regex.Matches(subject);
  (void)regex.Replace(subject, "[$1]");
  (void)regex.Split(subject);
  return 0;
}
