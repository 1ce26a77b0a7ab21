/*
 * Gives static access to one current key-value store and implements two backings for it: the
 * engine's preferences and maps held in memory. A static call fetches the store, prefixes the key
 * with the platform name and passes it to the matching underscored method. With usage tracking on,
 * it also notes the value type under the plain key. When no store is set, getters return the
 * caller's default and writes do nothing.
 */
#include "sdk/core/key_value_store.h"

#include <cctype>

#include "platform/engine/core/application.h"
#include "platform/engine/io/player_prefs.h"
#include "sdk/core/kelv_tester.h"
#include "sdk/core/core_application.h"

namespace KelvaneNet::Foundation {

namespace {
using Utils::KelvLogger;
using Utils::KelvTester;

// Owns the current store. Being local to the function, the pointer is constructed on first use,
// whatever the order of static initialization elsewhere.
std::unique_ptr<KeyValueStore>& Current() {
  static std::unique_ptr<KeyValueStore> store;
  return store;
}
}  // namespace

// Reports a missing store at Trace, which under the default handler is at most a log line, with no
// toast or exception. Callers therefore continue and must test the result for null.
KeyValueStore* KeyValueStore::Checked() {
  KeyValueStore* store = Current().get();
  KelvTester::Test(store != nullptr, KelvLogger::Severity::Trace, _kModuleName, "KeyValueStore is not set");
  return store;
}

// The pointer is non-owning and, unlike with Checked, a missing store is not reported.
KeyValueStore* KeyValueStore::Instance() { return Current().get(); }
// Destroys the previous store, so pointers obtained earlier from Instance become invalid.
void KeyValueStore::SetInstance(std::unique_ptr<KeyValueStore> store) { Current() = std::move(store); }
void KeyValueStore::ResetInstance() { Current().reset(); }

// Matches "key" only as the whole name, but the listed words anywhere and in any case. "AuthTOKEN"
// is secret because its lower-case form contains "token"; "monkey" is not.
bool KeyValueStore::IsSecretKey(std::string_view key) {
  if (key == "RefreshToken" || key == "key") return true;
  std::string lower(key);
  // The cast to unsigned char is required: tolower has undefined behaviour for negative char
  // values, which bytes outside ASCII can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view word : {"token", "secret", "password", "credential"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// The name is joined without a separator, and reads and writes must both use this form. Changing
// it would leave existing entries unreachable under their old keys.
std::string KeyValueStore::NormalizeKey(std::string_view key) {
  std::string out = ostrel::RuntimePlatformName(ostrel::Application::platform());
  out += key;
  return out;
}

bool KeyValueStore::TrackKeyValueStoreUsage() {
  // Worked out on the first call and then kept. If the application, its delegate or the debug
  // parameters are absent at that moment, the kept answer is false.
  if (!_trackKeyValueStoreUsage) {
    // The debug switches live on the shell's delegate.
    CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
    CoreApplicationDelegate* delegate = app ? app->CoreApplicationDelegate() : nullptr;
    _trackKeyValueStoreUsage = delegate != nullptr && delegate->debugToolsParameters != nullptr &&
                               delegate->debugToolsParameters->trackKeyValueStoreUsage;
  }
  return *_trackKeyValueStoreUsage;
}

// Keeps one type per key, the latest used: reading a key as Int and later writing it as String
// leaves String. Keys are stored here without the platform prefix.
void KeyValueStore::Record(std::string_view key, ValueType type) {
  if (!TrackKeyValueStoreUsage()) return;
  auto it = _keys.find(key);
  if (it == _keys.end()) {
    _keys.emplace(std::string(key), type);
  } else {
    it->second = type;
  }
}

bool KeyValueStore::HasKey(std::string_view key) {
  KeyValueStore* store = Checked();
  // Not recorded as usage, since a presence test says nothing about the value type.
  return store != nullptr && store->_HasKey(NormalizeKey(key));
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) {
  KeyValueStore* store = Checked();
  if (!store) return defaultValue;
  // Reads count as usage even when the key does not exist and the default is returned.
  store->Record(key, ValueType::Int);
  return store->_GetInt(NormalizeKey(key), defaultValue);
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) {
  KeyValueStore* store = Checked();
  if (!store) return defaultValue;
  store->Record(key, ValueType::Float);
  return store->_GetFloat(NormalizeKey(key), defaultValue);
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) {
  KeyValueStore* store = Checked();
  // The result is an owned string, so it does not depend on the lifetime of the caller's default.
  if (!store) return std::string(defaultValue);
  store->Record(key, ValueType::String);
  return store->_GetString(NormalizeKey(key), defaultValue);
}

void KeyValueStore::SetInt(std::string_view key, int value) {
  KeyValueStore* store = Checked();
  if (!store) return;
  store->_SetInt(NormalizeKey(key), value);
  store->Record(key, ValueType::Int);
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
  KeyValueStore* store = Checked();
  if (!store) return;
  store->_SetFloat(NormalizeKey(key), value);
  store->Record(key, ValueType::Float);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
  KeyValueStore* store = Checked();
  if (!store) return;
  store->_SetString(NormalizeKey(key), value);
  store->Record(key, ValueType::String);
}

void KeyValueStore::DeleteKey(std::string_view key) {
  KeyValueStore* store = Checked();
  if (!store) return;
  // The two containers use different forms of the key: prefixed in the store, plain in _keys.
  store->_DeleteKey(NormalizeKey(key));
  if (store->TrackKeyValueStoreUsage()) {
    auto it = store->_keys.find(key);
    if (it != store->_keys.end()) store->_keys.erase(it);
  }
}

void KeyValueStore::DeleteAll() {
  KeyValueStore* store = Checked();
  if (!store) return;
  // Takes no key, so the platform prefix does not narrow what is removed.
  store->_DeleteAll();
  if (store->TrackKeyValueStoreUsage()) store->_keys.clear();
}

void KeyValueStore::Save() {
  KeyValueStore* store = Checked();
  if (store) store->_Save();
}

// --- Persistent store ---------------------------------------------------------

void PlayerPrefsKeyValueStore::_DeleteAll() { ostrel::PlayerPrefs::DeleteAll(); }
void PlayerPrefsKeyValueStore::_DeleteKey(const std::string& key) { ostrel::PlayerPrefs::DeleteKey(key); }
bool PlayerPrefsKeyValueStore::_HasKey(const std::string& key) { return ostrel::PlayerPrefs::HasKey(key); }
void PlayerPrefsKeyValueStore::_Save() {
  // A failed write is only logged; the caller of Save gets no result to test.
  if (!ostrel::PlayerPrefs::Save()) {
    KelvLogger::Error(_kModuleName, std::string_view("Could not write the preference store"));
  }
}
int PlayerPrefsKeyValueStore::_GetInt(const std::string& key, int defaultValue) {
  return ostrel::PlayerPrefs::GetInt(key, defaultValue);
}
float PlayerPrefsKeyValueStore::_GetFloat(const std::string& key, float defaultValue) {
  return ostrel::PlayerPrefs::GetFloat(key, defaultValue);
}
std::string PlayerPrefsKeyValueStore::_GetString(const std::string& key, std::string_view defaultValue) {
  return ostrel::PlayerPrefs::GetString(key, defaultValue);
}
void PlayerPrefsKeyValueStore::_SetInt(const std::string& key, int value) { ostrel::PlayerPrefs::SetInt(key, value); }
void PlayerPrefsKeyValueStore::_SetFloat(const std::string& key, float value) {
  ostrel::PlayerPrefs::SetFloat(key, value);
}
void PlayerPrefsKeyValueStore::_SetString(const std::string& key, std::string_view value) {
  ostrel::PlayerPrefs::SetString(key, value);
}

// --- In-memory store ------------------------------------------------------------

void NonPersistentKeyValueStore::_DeleteAll() {
  _ints.clear();
  _floats.clear();
  _strings.clear();
}

// Erasing an absent key has no effect, so all three maps can be cleared of it without knowing its
// type.
void NonPersistentKeyValueStore::_DeleteKey(const std::string& key) {
  _ints.erase(key);
  _floats.erase(key);
  _strings.erase(key);
}

bool NonPersistentKeyValueStore::_HasKey(const std::string& key) {
  // The setters keep a key in at most one map, so at most one of these counts is 1.
  return _ints.count(key) || _floats.count(key) || _strings.count(key);
}

// Looks only among the integers and converts nothing: a key last set to the float 1.5 gives the
// default here.
int NonPersistentKeyValueStore::_GetInt(const std::string& key, int defaultValue) {
  auto it = _ints.find(key);
  return it == _ints.end() ? defaultValue : it->second;
}

float NonPersistentKeyValueStore::_GetFloat(const std::string& key, float defaultValue) {
  auto it = _floats.find(key);
  return it == _floats.end() ? defaultValue : it->second;
}

std::string NonPersistentKeyValueStore::_GetString(const std::string& key, std::string_view defaultValue) {
  auto it = _strings.find(key);
  return it == _strings.end() ? std::string(defaultValue) : it->second;
}

void NonPersistentKeyValueStore::_SetInt(const std::string& key, int value) {
  // Removing the key first keeps it to a single type. Without this, setting a string and then an
  // integer would leave the old string readable through _GetString.
  _DeleteKey(key);
  _ints[key] = value;
}

void NonPersistentKeyValueStore::_SetFloat(const std::string& key, float value) {
  _DeleteKey(key);
  _floats[key] = value;
}

void NonPersistentKeyValueStore::_SetString(const std::string& key, std::string_view value) {
  _DeleteKey(key);
  // Stores its own copy, so the caller's text may go away after the call.
  _strings[key] = std::string(value);
}

}  // namespace KelvaneNet::Foundation
