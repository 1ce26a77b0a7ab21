// State-graph files (scenario data, downloaded bundles).
#include "actions/registration.h"
#include "fuzz/fuzz_support.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_json.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  // The game's actions, so that their fields are read too.
  MOSK::VARN::Actions::RegisterActions();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    std::unique_ptr<ostrel::graphs::Fsm> fsm = ostrel::graphs::LoadFsmText(varn::fuzz::Text(data, size), "fuzz.json");
    if (fsm) (void)ostrel::graphs::FsmToJsonValue(*fsm).dump();
  } catch (const ostrel::JsonError&) {
    // A refused file is the expected answer to most inputs.
  }
  return 0;
}
