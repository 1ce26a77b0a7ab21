// State-graph files checked against the game's own actions (scenario data and
// downloaded bundles): loading and the authoring checks of every action.
#include "fuzz/fuzz_support.h"
#include "platform/engine/io/json_utility.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/graph_validator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const std::string_view text = varn::fuzz::Text(data, size);
    std::unique_ptr<ostrel::graphs::Fsm> fsm = ostrel::graphs::LoadFsmText(text, "fuzz.json");
    if (!fsm) return 0;
    const auto json = ostrel::JsonUtility::Parse(text);
    (void)ostrel::graphs::GraphValidator().CheckFsm(*fsm, &json, "fuzz.json");
  } catch (const ostrel::JsonError&) {
    // A refused file is the expected answer to most inputs.
  }
  return 0;
}
