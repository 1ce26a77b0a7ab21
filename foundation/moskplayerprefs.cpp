/*
 * Forwards typed reads and writes to ostrel::PlayerPrefs once the key has been checked for
 * emptiness. Getters and setters go through Usable, which logs the refusal, and then return their
 * own fallback without reaching the store. HasKey and DeleteKey test the key themselves and stay
 * silent. No state is kept here.
 */
#include "foundation/moskplayerprefs.h"

#include "foundation/moskdebug.h"
#include "platform/engine/io/player_prefs.h"

namespace MOSK::Common {

namespace {
// Callers check once per call, so a refused call logs exactly one error.
bool Usable(std::string_view key) {
  if (!key.empty()) return true;
  MOSKDebug::LogError(MOSKPlayerPrefs::kErrorNullKey);
  return false;
}
}  // namespace

bool MOSKPlayerPrefs::SetInt(std::string_view key, int value) {
  if (!Usable(key)) return false;
  ostrel::PlayerPrefs::SetInt(key, value);
  return true;
}

int MOSKPlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  if (!Usable(key)) return 0;
  return ostrel::PlayerPrefs::GetInt(key, defaultValue);
}

bool MOSKPlayerPrefs::SetFloat(std::string_view key, float value) {
  if (!Usable(key)) return false;
  ostrel::PlayerPrefs::SetFloat(key, value);
  return true;
}

float MOSKPlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  if (!Usable(key)) return 0.0f;
  return ostrel::PlayerPrefs::GetFloat(key, defaultValue);
}

bool MOSKPlayerPrefs::SetString(std::string_view key, std::string_view value) {
  if (!Usable(key)) return false;
  ostrel::PlayerPrefs::SetString(key, value);
  return true;
}

std::string MOSKPlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  if (!Usable(key)) return {};
  return ostrel::PlayerPrefs::GetString(key, defaultValue);
}

bool MOSKPlayerPrefs::SetBool(std::string_view key, bool value) {
  if (!Usable(key)) return false;
  // Shares the integer slot with SetInt, so GetInt on this key reads 1 or 0.
  ostrel::PlayerPrefs::SetInt(key, value ? 1 : 0);
  return true;
}

bool MOSKPlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
  if (!Usable(key)) return false;
  // The default passes through the same comparison as 1 or 0, so a missing key gives back
  // defaultValue.
  return ostrel::PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

bool MOSKPlayerPrefs::HasKey(std::string_view key) {
  return !key.empty() && ostrel::PlayerPrefs::HasKey(key);
}

void MOSKPlayerPrefs::DeleteKey(std::string_view key) {
  if (!key.empty()) ostrel::PlayerPrefs::DeleteKey(key);
}

}  // namespace MOSK::Common
