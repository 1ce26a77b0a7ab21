// S3 replies: listings, error bodies and the dates a skew refusal carries.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/cloud/s3_client.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

// The same bytes go to the listing, error body and date parsers, whether or not the listing was
// accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = varn::fuzz::Text(data, size);
  if (auto page = ostrel::cloud::S3Client::ParseListPage(text, 1024)) {
    // An accepted page keeps to S3's own limits: at most 1000 objects, with keys of 1 to 1024
    // bytes.
    if (page->objects.size() > 1000) __builtin_trap();
    for (const auto& object : page->objects)
      if (object.key.empty() || object.key.size() > 1024) __builtin_trap();
  }
  (void)ostrel::cloud::S3Client::ParseErrorBody(text);
  (void)ostrel::cloud::S3Client::ParseServerTime(text);
  (void)ostrel::cloud::S3Client::ParseHttpDate(text);
  return 0;
}
