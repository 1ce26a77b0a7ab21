#pragma once
// Typed access to the engine's preference store for the user settings (keys
// beginning with PREF_) and the per-product collection flags. An empty key is
// refused with "Key cannot be null/empty" and a neutral result. Booleans are
// stored as the integers 1 and 0 and read as true only for 1.
//
// The store writes every change through by itself, so nothing here flushes.

#include <string>
#include <string_view>

namespace MOSK::Common {

class MOSKPlayerPrefs {
 public:
  static constexpr const char* kErrorNullKey = "Key cannot be null/empty";

  static bool SetInt(std::string_view key, int value);
  // An empty key gives 0, not the default.
  static int GetInt(std::string_view key, int defaultValue = 0);
  static bool SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static bool SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static bool SetBool(std::string_view key, bool value);
  static bool GetBool(std::string_view key, bool defaultValue = false);
  // Silent for an empty key.
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
};

}  // namespace MOSK::Common
