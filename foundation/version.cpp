/*
 * Loads the version text on demand and caches its parts in static members. Each getter checks its
 * own cached value and calls ReadVersion while that is unset, empty or negative, so one successful
 * read serves all three.
 */
#include "foundation/version.h"

#include "foundation/moskdebug.h"
#include "platform/engine/text/format.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/text/utf.h"

namespace MOSK::Common {

std::optional<std::string> Version::_version;
int Version::_build = -1;
std::optional<std::string> Version::_versionApp;

std::string Version::RawVersion() {
  if (!_version || _version->empty()) ReadVersion();
  return _version.value_or("");
}

int Version::BuildNumber() {
  if (_build < 0) ReadVersion();
  return _build;
}

std::string Version::AppVersion() {
  if (!_versionApp || _versionApp->empty()) ReadVersion();
  return _versionApp.value_or("");
}

void Version::ReadVersion() {
  std::shared_ptr<ostrel::TextAsset> asset = ostrel::Resources::Load<ostrel::TextAsset>(kFileName);
  if (!asset) {
    // Not empty, so RawVersion does not retry, while the other two getters load again because
    // their values stay unset.
    _version = "err";
    return;
  }
  const std::vector<std::string> parts = ostrel::Split(asset->text(), '#');
  if (parts.size() == 2) {
    _version = std::string(ostrel::Trim(parts[0]));
    int build = -1;
    // Parsed into a local, so a failure leaves _build as it was. "2.0 # 17" gives "2.0" and 17;
    // "2.0#-3" keeps the version but logs and rejects the build.
    if (ostrel::TryParseInt(ostrel::Trim(parts[1]), build) && build >= 0) {
      _build = build;
    } else {
      // Thrown at the first read this would stop the start-up sequence; the
      // version itself is still usable.
      MOSKDebug::LogError("Version: the build number of \"" + std::string(kFileName) + "\" is not a number: \"" +
                          std::string(ostrel::Trim(parts[1])) + "\"");
    }
  } else {
    MOSKDebug::LogError("Version: \"" + std::string(kFileName) + "\" does not read <version>#<build>");
  }
  _versionApp = "v" + _version.value_or("") + "(" + std::to_string(_build) + ")";
  ostrel::Resources::UnloadAsset(asset);
}

void Version::ResetForTests() {
  _version.reset();
  _build = -1;
  _versionApp.reset();
}

}  // namespace MOSK::Common
