#include "platform/engine/io/json_utility.h"

namespace ostrel {

namespace {

// Nesting depth of the text, stopping early past `limit`. Strings are skipped
// so that brackets inside them do not count.
bool NestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace

Json JsonUtility::Parse(std::string_view text) {
  if (!NestingWithin(text, kMaxDepth)) {
    throw JsonError({}, "invalid JSON: nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, ..." -> drop the tag.
    if (auto close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != std::string::npos) {
      what.erase(0, close + 2);
    }
    throw JsonError({}, "invalid JSON: " + what);
  }
}

bool JsonUtility::IsValidJson(std::string_view text) {
  try {
    Parse(text);
    return true;
  } catch (const JsonError&) {
    return false;
  }
}

std::string JsonUtility::Dump(const Json& json, bool prettyPrint) {
  return json.dump(prettyPrint ? 4 : -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ostrel
