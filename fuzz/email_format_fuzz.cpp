// The e-mail rule runs on whatever the user types into the sign-in and
// sign-up fields. No input may crash it or stop the matcher at its limit.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/engine/text/regex.h"
#include "sdk/core/email_format_validator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ostrel::Regex rule(KelvaneNet::Utils::EmailFormatValidator::Pattern());
  const std::string_view text = varn::fuzz::Text(data, size);
  const ostrel::RegexMatch match = rule.Match(text);
  if (match.status != ostrel::RegexStatus::Ok) __builtin_trap();
  if (match.success != KelvaneNet::Utils::EmailFormatValidator::IsValidEmail(text)) __builtin_trap();
  return 0;
}
