#include "app/input_script.h"

#include <nlohmann/json.hpp>

namespace varn {

namespace {
using Json = nlohmann::json;
using ostrel::InputEvent;
using ostrel::KeyCode;
using ostrel::ScriptedInputSource;
using ostrel::Vector2;

struct ScriptError {
  std::string message;
};

double Number(const Json& entry, const char* key, double fallback) {
  if (!entry.contains(key)) return fallback;
  const Json& v = entry[key];
  if (!v.is_number()) throw ScriptError{std::string("\"") + key + "\" must be a number"};
  return v.get<double>();
}

int Whole(const Json& entry, const char* key, int fallback) {
  double v = Number(entry, key, fallback);
  if (v != static_cast<int>(v)) throw ScriptError{std::string("\"") + key + "\" must be a whole number"};
  return static_cast<int>(v);
}

Vector2 Point(const Json& entry, const char* key) {
  if (!entry.contains(key)) return Vector2(static_cast<float>(Number(entry, "x", 0)), static_cast<float>(Number(entry, "y", 0)));
  const Json& v = entry[key];
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    throw ScriptError{std::string("\"") + key + "\" must be [x, y]"};
  return Vector2(v[0].get<float>(), v[1].get<float>());
}

KeyCode Key(const Json& entry) {
  if (!entry.contains("key")) throw ScriptError{"\"key\" is missing"};
  const Json& v = entry["key"];
  if (v.is_number_integer()) return static_cast<KeyCode>(v.get<int>());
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
  const bool byTime = entry.contains("time");
  if (!byTime && !entry.contains("frame")) throw ScriptError{"an entry needs \"frame\" or \"time\""};
  const int frame = Whole(entry, "frame", 0);
  const double time = Number(entry, "time", 0);
  if (frame < 0 || time < 0) throw ScriptError{"frames and times cannot be negative"};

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
    at(InputEvent::MouseDown(Whole(entry, "button", 0), Point(entry, "at")));
  } else if (kind == "mouse_up") {
    at(InputEvent::MouseUp(Whole(entry, "button", 0), Point(entry, "at")));
  } else if (kind == "mouse_move") {
    at(InputEvent::MouseMoveTo(Point(entry, "at")));
  } else if (kind == "wheel") {
    at(InputEvent::Wheel(Vector2(static_cast<float>(Number(entry, "dx", 0)), static_cast<float>(Number(entry, "dy", 0)))));
  } else if (kind == "text") {
    if (!entry.contains("text") || !entry["text"].is_string()) throw ScriptError{"\"text\" is missing"};
    at(InputEvent::TextTyped(entry["text"].get<std::string>()));
  } else if (kind == "tap" || kind == "click" || kind == "drag") {
    if (byTime) throw ScriptError{"\"" + kind + "\" is placed by \"frame\""};
    if (kind == "tap")
      source.Tap(frame, frame + 1, Whole(entry, "finger", 0), Point(entry, "at"));
    else if (kind == "click")
      source.Click(frame, frame + 1, Whole(entry, "button", 0), Point(entry, "at"));
    else
      source.Drag(frame, std::max(1, Whole(entry, "frames", 10)), Whole(entry, "finger", 0), Point(entry, "from"),
                  Point(entry, "to"));
  } else {
    throw ScriptError{"unknown event \"" + kind + "\""};
  }
}
}  // namespace

std::shared_ptr<ScriptedInputSource> ParseInputScript(std::string_view json, std::string* error) {
  Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    if (error) *error = "an input script is a JSON list of events";
    return nullptr;
  }
  auto source = std::make_shared<ScriptedInputSource>();
  for (size_t i = 0; i < doc.size(); ++i) {
    try {
      AddEntry(*source, doc[i]);
    } catch (const ScriptError& e) {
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
