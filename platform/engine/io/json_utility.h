#pragma once
// The engine's JSON utility: records (types with OSTREL_FIELDS) to and from
// JSON text. Writing puts every field, in declaration order; the pretty form
// indents by four spaces. Reading starts from the record's current values,
// ignores unknown keys, keeps fields whose keys are missing, replaces whole
// lists and reads nested records field by field. Any fault in the text throws
// JsonError naming the path ("Heroes[2].Status: expected integer, got string").

#include <string>
#include <string_view>

#include "platform/engine/io/reflection.h"

namespace ostrel {

class JsonUtility {
 public:
  // Deeper nesting than this is rejected before anything is read.
  static constexpr int kMaxDepth = 256;

  template <class T>
  static std::string ToJson(const T& record, bool prettyPrint = false) {
    return Dump(ToJsonValue(record), prettyPrint);
  }
  template <class T>
  static Json ToJsonValue(const T& record) {
    return JsonCodec<T>::Write(record);
  }

  // Reads onto `record`. On an error the record may be partly overwritten; use
  // TryFromJsonOverwrite to keep it whole.
  template <class T>
  static void FromJsonOverwrite(std::string_view json, T& record) {
    const Json parsed = Parse(json);
    JsonCodec<T>::Read(parsed, record, {});
  }
  template <class T>
  static void FromJsonValueOverwrite(const Json& json, T& record) {
    JsonCodec<T>::Read(json, record, {});
  }

  // A new record (default-constructed) read from `json`.
  template <class T>
  static T FromJson(std::string_view json) {
    T record{};
    FromJsonOverwrite(json, record);
    return record;
  }

  // Leaves `record` unchanged and returns false (with the message in `error`)
  // when the text does not fit.
  template <class T>
  static bool TryFromJsonOverwrite(std::string_view json, T& record, std::string* error = nullptr) {
    try {
      T copy = record;
      FromJsonOverwrite(json, copy);
      record = std::move(copy);
      return true;
    } catch (const JsonError& e) {
      if (error != nullptr) *error = e.what();
      return false;
    }
  }

  // Text to a JSON value. Throws JsonError for invalid JSON or nesting past kMaxDepth.
  static Json Parse(std::string_view text);
  // True when `text` parses as JSON.
  static bool IsValidJson(std::string_view text);
  // Four-space indentation when pretty. Invalid UTF-8 in strings is replaced
  // with U+FFFD rather than failing the whole write.
  static std::string Dump(const Json& json, bool prettyPrint);
};

}  // namespace ostrel
