// The account's per-game data reply.
#include <string>

#include "fuzz/fuzz_support.h"
#include "online/account_endpoints.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A JsonError counts as a refusal and ends the input normally; an exception of another type
  // would escape and stop the run.
  try {
    (void)KelvaneNet::Network::RestApi::ReadGameData(varn::fuzz::Text(data, size), "varn");
  } catch (const ostrel::JsonError&) {
  }
  return 0;
}
