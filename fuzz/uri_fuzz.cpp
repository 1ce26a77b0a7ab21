// URIs from settings, server replies and redirects.
#include "fuzz/fuzz_support.h"
#include "platform/engine/web/uri.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  // The input is a base and a reference, split at the first line feed.
  const size_t split = text.find('\n');
  const std::string_view base = text.substr(0, split);
  const std::string_view reference = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  auto uri = ostrel::Uri::Parse(base);
  if (uri) {
    (void)ostrel::Uri::Parse(uri->ToString());
    (void)uri->EffectivePort();
    (void)uri->Origin();
    (void)uri->QueryParameters();
    if (uri->IsAbsolute()) (void)ostrel::Uri::Resolve(base, reference);
  }
  (void)ostrel::Uri::PercentDecode(reference, true);
  return 0;
}
