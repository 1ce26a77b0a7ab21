// The signed-in user's details reply, read and built as the gate does.
#include <string>

#include "fuzz/fuzz_support.h"
#include "online/api_records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace KelvaneNet::Network::RestApi;
  try {
    const auto reply = ReadReply<UserUserGetUserDetailsDataJson>(varn::fuzz::Text(data, size));
    // A reply may parse and still lack its data or user, and the builder needs both.
    if (!reply.data || !reply.data->user) return 0;
    User::Builder builder(*reply.data->user);
    (void)builder.Validate();
    // Built whatever Validate returned, so even a user that fails validation must come out here
    // without an error and with a value.
    auto built = builder.Build(false);
    if (built.HasError() || !built.Value()) __builtin_trap();
    (void)built.Value()->ToString();
  } catch (const ostrel::JsonError&) {
  }
  return 0;
}
