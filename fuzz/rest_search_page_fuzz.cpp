// One page of a user search, as the search endpoints read it.
#include <string>

#include "fuzz/fuzz_support.h"
#include "online/rest_endpoint.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace KelvaneNet::Network::RestApi;
  try {
    std::string problem;
    (void)ReadSearchPage<UserSearchResult>(varn::fuzz::Text(data, size), &problem);
  } catch (const ostrel::JsonError&) {
  }
  return 0;
}
