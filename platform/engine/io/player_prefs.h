#pragma once
// The preference store: int, float and text values under text keys, kept in
// one JSON file ("prefs.json" in the persistent-data folder unless SetFile
// chose another). Every change is written through at once with an atomic
// replace, so Save only retries a write that failed. The file is owner-only
// (0600): it holds the stored refresh token.
//
// Keys and texts are byte-exact. They may hold WTF-8 (lone UTF-16 surrogates
// as 3-byte sequences) or any other bytes; such values are stored base64
// encoded in the file so that the file stays valid JSON and nothing is lost.
//
// Reading a key with another type than it was stored with gives the default.
// A file that cannot be read is kept aside as "<file>.corrupt" and the store
// starts empty. Meant for the main thread, but guarded by a lock.

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class PlayerPrefs {
 public:
  static void SetInt(std::string_view key, int value);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes the store when an earlier write failed; otherwise does nothing.
  // False when the file could not be written.
  static bool Save();

  // Points the store at a file and loads it (setting the same file again
  // reloads it). An empty path returns to the default file.
  static void SetFile(const std::string& path);
  static std::string CurrentFile();

  // All keys, sorted by byte order.
  static std::vector<std::string> Keys();
};

}  // namespace ostrel
