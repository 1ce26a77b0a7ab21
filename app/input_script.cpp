/*
 * Turns a JSON list of events into a ScriptedInputSource with its input already scheduled.
 * ParseInputScript walks the list and AddEntry schedules one entry at a time, reading its values
 * through helpers that check type and range before any cast. A helper reports a bad value by
 * throwing ScriptError, and the loop turns that into an error text with the entry's index. The
 * result is all or nothing: one bad entry discards the whole source.
 */
#include "app/input_script.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace varn {

namespace {
using Json = nlohmann::json;
using ostrel::InputEvent;
using ostrel::KeyCode;
using ostrel::ScriptedInputSource;
using ostrel::Vector2;

// Not derived from std::exception, so it needs its own catch. It carries the reason alone; the
// loop in ParseInputScript adds the entry's index.
struct ScriptError {
  std::string message;
};

// Bounds of a script: every number is checked before it is cast or added to.
constexpr int kMaxFrame = 1'000'000;         // about four and a half hours at 60 frames a second
constexpr double kMaxTime = 100'000.0;       // seconds
constexpr int kMaxDragFrames = 3'600;        // a minute of dragging
constexpr size_t kMaxScriptEvents = 100'000;  // scheduled events of one script
// Small enough for Coordinate's cast: a float holds every whole number up to 16,777,216 exactly.
constexpr double kMaxCoordinate = 1'000'000.0;
constexpr int kMaxFinger = 255;

// The fallback covers a missing key only; a key that is present with null or a string is an error.
double Number(const Json& entry, const char* key, double fallback) {
  if (!entry.contains(key)) return fallback;
  const Json& v = entry[key];
  if (!v.is_number()) throw ScriptError{std::string("\"") + key + "\" must be a number"};
  const double d = v.get<double>();
  // NaN compares false with everything, so Coordinate's bound would let it through.
  if (!std::isfinite(d)) throw ScriptError{std::string("\"") + key + "\" is out of range"};
  return d;
}

int Whole(const Json& entry, const char* key, int fallback, int min, int max) {
  const double v = Number(entry, key, fallback);
  // The range is tested before the cast because converting a double that does not fit an int is
  // undefined. With 0 to 6 allowed, 3.0 gives 3, while 2.5 passes here and fails the whole-number
  // test.
  if (v < min || v > max)
    throw ScriptError{std::string("\"") + key + "\" must be within " + std::to_string(min) + " and " +
                      std::to_string(max)};
  if (v != std::floor(v)) throw ScriptError{std::string("\"") + key + "\" must be a whole number"};
  return static_cast<int>(v);
}

float Coordinate(double v, const char* key) {
  if (std::fabs(v) > kMaxCoordinate) throw ScriptError{std::string("\"") + key + "\" is out of range"};
  return static_cast<float>(v);
}

Vector2 Point(const Json& entry, const char* key) {
  // Without the key, the entry's own x and y serve, each 0 by default. A drag with x 5, y 6 and
  // "to" [50, 60] but no "from" therefore starts at (5, 6).
  if (!entry.contains(key)) return Vector2(Coordinate(Number(entry, "x", 0), "x"), Coordinate(Number(entry, "y", 0), "y"));
  const Json& v = entry[key];
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    throw ScriptError{std::string("\"") + key + "\" must be [x, y]"};
  return Vector2(Coordinate(v[0].get<double>(), key), Coordinate(v[1].get<double>(), key));
}

KeyCode Key(const Json& entry) {
  if (!entry.contains("key")) throw ScriptError{"\"key\" is missing"};
  const Json& v = entry["key"];
  if (v.is_number()) return static_cast<KeyCode>(Whole(entry, "key", 0, 1, ostrel::kKeyCodeCount - 1));
  if (v.is_string()) {
    KeyCode code = ostrel::KeyCodeFromName(v.get<std::string>());
    if (code == KeyCode::None) throw ScriptError{"unknown key \"" + v.get<std::string>() + "\""};
    return code;
  }
  throw ScriptError{"\"key\" must be a key name or code"};
}

void AddEntry(ScriptedInputSource& source, const Json& entry) {
  if (!entry.is_object()) throw ScriptError{"an entry must be an object"};
  if (!entry.contains("event") || !entry["event"].is_string()) throw ScriptError{"\"event\" is missing"};
  const std::string kind = entry["event"].get<std::string>();
  // When an entry has both, the time decides; the frame is still checked but not used.
  const bool byTime = entry.contains("time");
  if (!byTime && !entry.contains("frame")) throw ScriptError{"an entry needs \"frame\" or \"time\""};
  // The upper bound on time below would not catch a negative one, so both signs are tested here.
  if (Number(entry, "frame", 0) < 0 || Number(entry, "time", 0) < 0)
    throw ScriptError{"frames and times cannot be negative"};
  const int frame = Whole(entry, "frame", 0, 0, kMaxFrame);
  const double time = Number(entry, "time", 0);
  if (time > kMaxTime) throw ScriptError{"\"time\" must be within 0 and " + std::to_string(int(kMaxTime))};

  auto at = [&](InputEvent e) {
    if (byTime)
      source.AtTime(time, std::move(e));
    else
      source.AtFrame(frame, std::move(e));
  };
  if (kind == "key_down") {
    at(InputEvent::KeyDownEvent(Key(entry)));
  } else if (kind == "key_up") {
    at(InputEvent::KeyUpEvent(Key(entry)));
  } else if (kind == "mouse_down") {
    at(InputEvent::MouseDown(Whole(entry, "button", 0, 0, 6), Point(entry, "at")));
  } else if (kind == "mouse_up") {
    at(InputEvent::MouseUp(Whole(entry, "button", 0, 0, 6), Point(entry, "at")));
  } else if (kind == "mouse_move") {
    at(InputEvent::MouseMoveTo(Point(entry, "at")));
  } else if (kind == "wheel") {
    at(InputEvent::Wheel(Vector2(Coordinate(Number(entry, "dx", 0), "dx"), Coordinate(Number(entry, "dy", 0), "dy"))));
  } else if (kind == "text") {
    if (!entry.contains("text") || !entry["text"].is_string()) throw ScriptError{"\"text\" is missing"};
    at(InputEvent::TextTyped(entry["text"].get<std::string>()));
  } else if (kind == "tap" || kind == "click" || kind == "drag") {
    // These gestures spread over several frames and are scheduled by frame number, so a time
    // cannot place them.
    if (byTime) throw ScriptError{"\"" + kind + "\" is placed by \"frame\""};
    // A tap or click at frame 120 is given 120 and 121 as its two frames; a drag gets its start
    // and a length, 10 frames by default.
    if (kind == "tap")
      source.Tap(frame, frame + 1, Whole(entry, "finger", 0, 0, kMaxFinger), Point(entry, "at"));
    else if (kind == "click")
      source.Click(frame, frame + 1, Whole(entry, "button", 0, 0, 6), Point(entry, "at"));
    else
      source.Drag(frame, Whole(entry, "frames", 10, 1, kMaxDragFrames), Whole(entry, "finger", 0, 0, kMaxFinger), Point(entry, "from"),
                  Point(entry, "to"));
  } else {
    throw ScriptError{"unknown event \"" + kind + "\""};
  }
}
}  // namespace

std::shared_ptr<ScriptedInputSource> ParseInputScript(std::string_view json, std::string* error) {
  // The false turns parse exceptions off: malformed text comes back as a discarded value, tested
  // next. An empty list passes and yields a source without events.
  Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    if (error) *error = "an input script is a JSON list of events";
    return nullptr;
  }
  auto source = std::make_shared<ScriptedInputSource>();
  for (size_t i = 0; i < doc.size(); ++i) {
    try {
      AddEntry(*source, doc[i]);
      // Counted after the entry is added, so a single gesture can pass the limit before it is
      // refused.
      if (source->pending() > kMaxScriptEvents)
        throw ScriptError{"the script schedules more than " + std::to_string(kMaxScriptEvents) + " events"};
    } catch (const ScriptError& e) {
      // The index counts from 0, so a fault in the second entry reads "entry 1: ...". On success
      // the error text is left untouched.
      if (error) *error = "entry " + std::to_string(i) + ": " + e.message;
      return nullptr;
    } catch (const nlohmann::json::exception& e) {
      if (error) *error = "entry " + std::to_string(i) + ": " + e.what();
      return nullptr;
    }
  }
  return source;
}

}  // namespace varn
