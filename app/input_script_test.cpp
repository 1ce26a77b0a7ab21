#include "app/input_script.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace varn {
namespace {

TEST(InputScript, DrivesTheInputSnapshot) {
  std::string error;
  auto source = ParseInputScript(R"([
      {"frame": 2, "event": "key_down", "key": "escape"},
      {"frame": 4, "event": "key_up", "key": 27},
      {"frame": 3, "event": "click", "button": 1, "x": 10, "y": 20},
      {"frame": 5, "event": "text", "text": "Elena"}])",
                                 &error);
  ASSERT_NE(source, nullptr) << error;
  ostrel::Engine engine;
  ostrel::Input::ResetForTests();
  ostrel::Input::SetSource(source);
  std::vector<std::string> seen;
  for (int frame = 1; frame <= 5; ++frame) {
    engine.Tick(0.016f);
    using ostrel::Input;
    using ostrel::KeyCode;
    if (Input::GetKeyDown(KeyCode::Escape)) seen.push_back("esc-down@" + std::to_string(frame));
    if (Input::GetKeyUp(KeyCode::Escape)) seen.push_back("esc-up@" + std::to_string(frame));
    if (Input::GetMouseButtonDown(1)) seen.push_back("right@" + std::to_string(frame));
    if (!Input::inputString().empty()) seen.push_back(Input::inputString());
  }
  ostrel::Input::SetSource(nullptr);
  ostrel::Input::ResetForTests();
  EXPECT_EQ(seen, (std::vector<std::string>{"esc-down@2", "right@3", "esc-up@4", "Elena"}));
}

TEST(InputScript, RejectsBadEntriesWithTheirIndex) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "JSON list"},
      {"[1]", "entry 0: an entry must be an object"},
      {R"([{"frame": 1, "event": "key_down", "key": "nokey"}])", "entry 0: unknown key"},
      {R"([{"frame": 1, "event": "fly"}])", "unknown event"},
      {R"([{"event": "text", "text": "a"}])", "needs \"frame\" or \"time\""},
      {R"([{"frame": 1, "event": "tap"}, {"frame": -1, "event": "tap"}])", "entry 1: frames and times cannot be negative"},
      {R"([{"time": 1, "event": "drag"}])", "placed by \"frame\""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ParseInputScript(c.json, &error), nullptr) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
  }
}

}  // namespace
}  // namespace varn
