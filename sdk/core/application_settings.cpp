/*
 * Loads the settings asset and keeps its six core settings in one list, so that clearing and
 * printing can treat them alike. Enabling the asset fills that list; until then Clear does nothing
 * and ToString gives an empty string.
 */
#include "sdk/core/application_settings.h"

#include <mutex>

#include "platform/engine/io/resources.h"

namespace KelvaneNet::Foundation {

namespace {
template <typename S>
void Populate(std::shared_ptr<S>& field, const char* name, std::vector<std::shared_ptr<IBaseSetting>>& list) {
  // An authored setting keeps its own name and default; a missing one gets the standard name and a
  // zero or false default. The list shares the object with the field.
  if (!field) field = std::make_shared<S>(name);
  list.push_back(field);
}
}  // namespace

void ApplicationSettings::RegisterDataAsset() {
  static std::once_flag once;
  std::call_once(once, [] { ostrel::DataAssetRegistry::Register<ApplicationSettings>(); });
}

std::shared_ptr<ApplicationSettings> ApplicationSettings::Load(std::string_view path) {
  RegisterDataAsset();
  return ostrel::Resources::Load<ApplicationSettings>(path);
}

void ApplicationSettings::OnEnable() {
  // Emptied first, since enabling again would otherwise list each setting twice.
  _baseSettings.clear();
  _PopulateCoreSettingsList();
}

void ApplicationSettings::_PopulateCoreSettingsList() {
  Populate(_music, "Core.Music", _baseSettings);
  Populate(_musicState, "Core.MusicState", _baseSettings);
  Populate(_sfx, "Core.Sfx", _baseSettings);
  Populate(_sfxState, "Core.SfxState", _baseSettings);
  Populate(_animationLevel, "Core.AnimationLevel", _baseSettings);
  Populate(_fullScreen, "Core.FullScreen", _baseSettings);
}

void ApplicationSettings::Clear() {
  for (const auto& setting : _baseSettings) setting->Clear();
}

std::string ApplicationSettings::ToString() const {
  std::string out;
  for (const auto& setting : _baseSettings) {
    out += '[';
    out += setting->ToString();
    out += "] ";
  }
  return out;
}

}  // namespace KelvaneNet::Foundation
