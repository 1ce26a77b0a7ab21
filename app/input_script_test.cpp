/*
 * Takes JSON text through ParseInputScript to both of its outcomes: a source whose events can be
 * played or counted, or null with a message. The first test plays a script through Input and
 * engine ticks; the others check the parser or a source alone, without an engine. Input is static
 * state shared by the whole process, so the test that installs a source resets it on the way in
 * and again on the way out.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/core/engine.h"
#include "platform/engine/world/input.h"

namespace varn {
namespace {

TEST(InputScript, DrivesTheInputSnapshot) {
  std::string error;
  // The entries are not in frame order, and the expected list shows them taking effect by frame.
  // The key is given once by name and once by its number, 27.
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
  // The first tick counts as frame 1, so the event scripted for frame 2 shows up on the second
  // pass.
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
  // Each error is a fragment that may stand anywhere in the message. In the pair of taps the first
  // entry is valid, so the message has to name index 1.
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

TEST(InputScript, RejectsNumbersOutOfRangeBeforeUsingThem) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Converting before checking would lose some of these values: 4294967296 is 2^32 and would
  // become finger 0 in 32 bits, and 1e39 is above the largest float, about 3.4e38.
  const Case cases[] = {
      {R"([{"frame": 2147483647, "event": "tap"}])", "entry 0: \"frame\" must be within 0 and 1000000"},
      {R"([{"frame": 1e300, "event": "click"}])", "\"frame\" must be within"},
      {R"([{"frame": 1.5, "event": "tap"}])", "\"frame\" must be a whole number"},
      {R"([{"time": 1e12, "event": "text", "text": "a"}])", "\"time\" must be within"},
      {R"([{"frame": 0, "event": "drag", "frames": 30000000}])", "\"frames\" must be within 1 and 3600"},
      {R"([{"frame": 0, "event": "drag", "frames": 0}])", "\"frames\" must be within 1 and 3600"},
      {R"([{"frame": 0, "event": "tap", "finger": 4294967296}])", "\"finger\" must be within"},
      {R"([{"frame": 0, "event": "click", "button": -1}])", "\"button\" must be within 0 and 6"},
      {R"([{"frame": 0, "event": "mouse_down", "button": 1e10}])", "\"button\" must be within"},
      {R"([{"frame": 0, "event": "key_down", "key": 100000}])", "\"key\" must be within"},
      {R"([{"frame": 0, "event": "tap", "x": 1e39}])", "\"x\" is out of range"},
      {R"([{"frame": 0, "event": "drag", "from": [0, 0], "to": [-1e300, 0]}])", "\"to\" is out of range"},
      {R"([{"frame": 0, "event": "wheel", "dy": 1e200}])", "\"dy\" is out of range"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ParseInputScript(c.json, &error), nullptr) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
  }
  // The largest values that are allowed still schedule every event, without overflow.
  std::string error;
  auto source = ParseInputScript(
      R"([{"frame": 1000000, "event": "drag", "frames": 3600, "finger": 255, "from": [-1e6, 0], "to": [1e6, 1]}])",
      &error);
  ASSERT_NE(source, nullptr) << error;
  // A drag schedules two events more than its frames, so 3600 frames give 3602.
  EXPECT_EQ(source->pending(), 3600u + 2u);
}

TEST(InputScript, BoundsTheEventsOfAWholeScript) {
  std::string json = "[";
  // Each drag counts 3602 events. Entries 0 to 26 add up to 97254, and entry 27 brings the sum to
  // 100856, which is past the limit, so the error names 27 although more entries follow.
  for (int i = 0; i < 30; ++i) json += std::string(i ? "," : "") + R"({"frame": 1, "event": "drag", "frames": 3600})";
  json += "]";
  std::string error;
  EXPECT_EQ(ParseInputScript(json, &error), nullptr);
  EXPECT_NE(error.find("entry 27: the script schedules more than 100000 events"), std::string::npos) << error;
}

TEST(InputScript, ScriptedSourcesDoNotOverflowNearTheLastFrame) {
  ostrel::ScriptedInputSource source;
  const int last = std::numeric_limits<int>::max();
  source.Tap(last, last, 0, ostrel::Vector2(0, 0));
  // Five frames counted from last - 1 would pass the largest int. The tap's 2 events and the
  // drag's 5 + 2 must still all come out of one poll at the last frame.
  source.Drag(last - 1, 5, 0, ostrel::Vector2(0, 0), ostrel::Vector2(5, 0));
  std::vector<ostrel::InputEvent> out;
  source.Poll(last, 0.0, out);
  EXPECT_EQ(out.size(), 2u + 7u);
  EXPECT_EQ(source.pending(), 0u);
}

}  // namespace
}  // namespace varn
