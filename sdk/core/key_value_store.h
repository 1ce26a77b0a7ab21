#pragma once
// The SDK's small settings store: ints, floats and texts under text keys.
// The static operations forward to the one installed store; keys are made
// unique per platform by the platform's name as prefix ("Android" +
// "RefreshToken"). Setters do not save: callers that need the value on disk
// call Save.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace KelvaneNet::Foundation {

class KeyValueStore {
 public:
  enum class ValueType { Int, Float, String };

  static constexpr std::string_view _kModuleName = "KeyValueStore";

  virtual ~KeyValueStore() = default;

  // --- Facade -------------------------------------------------------------
  // Without an installed store: a Trace-level report, then getters return the
  // default, HasKey false, and writes do nothing.
  static bool HasKey(std::string_view key);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();

  static KeyValueStore* Instance();
  // Installs a store (nullptr removes it).
  static void SetInstance(std::unique_ptr<KeyValueStore> store);
  static void ResetInstance();
  // Platform name followed directly by the key.
  static std::string NormalizeKey(std::string_view key);
  // A key whose value must never be shown or logged: the refresh token, the
  // device seed ("key"), and any key naming a token, secret, password or
  // credential in any case. Views of the store show only its type.
  static bool IsSecretKey(std::string_view key);

  // --- Usage record (for the debug console) ---------------------------------
  // Keys as callers gave them, with the type of their last read or write.
  // Empty while tracking is off.
  const std::map<std::string, ValueType, std::less<>>& Keys() const { return _keys; }
  // Decided on first use from the debug tools' switch and kept for the store's life.
  bool TrackKeyValueStoreUsage();

 protected:
  virtual void _DeleteAll() = 0;
  virtual void _DeleteKey(const std::string& key) = 0;
  virtual bool _HasKey(const std::string& key) = 0;
  virtual void _Save() = 0;
  virtual int _GetInt(const std::string& key, int defaultValue) = 0;
  virtual float _GetFloat(const std::string& key, float defaultValue) = 0;
  virtual std::string _GetString(const std::string& key, std::string_view defaultValue) = 0;
  virtual void _SetInt(const std::string& key, int value) = 0;
  virtual void _SetFloat(const std::string& key, float value) = 0;
  virtual void _SetString(const std::string& key, std::string_view value) = 0;

 private:
  static KeyValueStore* Checked();
  void Record(std::string_view key, ValueType type);

  std::map<std::string, ValueType, std::less<>> _keys;
  std::optional<bool> _trackKeyValueStoreUsage;
};

// Over the engine's preference store, one to one. _DeleteAll empties the whole
// preference store, the game's own preferences included.
class PlayerPrefsKeyValueStore : public KeyValueStore {
 protected:
  void _DeleteAll() override;
  void _DeleteKey(const std::string& key) override;
  bool _HasKey(const std::string& key) override;
  void _Save() override;
  int _GetInt(const std::string& key, int defaultValue) override;
  float _GetFloat(const std::string& key, float defaultValue) override;
  std::string _GetString(const std::string& key, std::string_view defaultValue) override;
  void _SetInt(const std::string& key, int value) override;
  void _SetFloat(const std::string& key, float value) override;
  void _SetString(const std::string& key, std::string_view value) override;
};

// In memory only. A key holds one value of one type at a time. Texts are kept
// byte for byte, lone surrogates (WTF-8) included.
class NonPersistentKeyValueStore : public KeyValueStore {
 protected:
  void _DeleteAll() override;
  void _DeleteKey(const std::string& key) override;
  bool _HasKey(const std::string& key) override;
  void _Save() override {}
  int _GetInt(const std::string& key, int defaultValue) override;
  float _GetFloat(const std::string& key, float defaultValue) override;
  std::string _GetString(const std::string& key, std::string_view defaultValue) override;
  void _SetInt(const std::string& key, int value) override;
  void _SetFloat(const std::string& key, float value) override;
  void _SetString(const std::string& key, std::string_view value) override;

 private:
  std::unordered_map<std::string, int> _ints;
  std::unordered_map<std::string, float> _floats;
  std::unordered_map<std::string, std::string> _strings;
};

}  // namespace KelvaneNet::Foundation
