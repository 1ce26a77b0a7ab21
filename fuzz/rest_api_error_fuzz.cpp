// The API's error bodies, plain and with per-partner details.
#include <string>

#include "fuzz/fuzz_support.h"
#include "online/account_endpoints.h"
#include "online/api_errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

// One text is read as three error shapes in turn. They share one try block, so a JsonError from an
// earlier shape skips the later ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace KelvaneNet::Network::RestApi;
  const std::string_view text = varn::fuzz::Text(data, size);
  try {
    (void)ErrorTable(ApiResponseError::FromJson(text));
    // Kept in a variable because both partner extractors below take its address.
    const auto link = ApiResponseLinkUnlinkMultipleError::FromJson(text);
    (void)ErrorTable(link);
    (void)PartnerError::ExtractAddPartnerError(&link);
    (void)PartnerError::ExtractRemovePartnerError(&link);
    (void)ErrorTable(ApiResponseRemoveAwardError::FromJson(text));
  } catch (const ostrel::JsonError&) {
  }
  return 0;
}
