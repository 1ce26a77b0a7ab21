#pragma once
// The application's version and build number, read once from the built-in
// text "_version" ("<version>#<build>", blanks around either part ignored).
// The raw version names the asset-bundle folder on the server; the display
// form is "v<version>(<build>)".

#include <optional>
#include <string>

namespace MOSK::Common {

class Version {
 public:
  static constexpr const char* kFileName = "_version";

  // "err" when the resource is missing; "" (read again at each access) when
  // its text does not split into exactly two parts at "#".
  static std::string RawVersion();
  // -1 until read, and when the text has no usable build number.
  static int BuildNumber();
  // "v2.0(17)"; "" while the resource is missing; "v(-1)" for a text
  // without exactly one "#".
  static std::string AppVersion();

  // Forgets what was read (tests, and after the data folder changes).
  static void ResetForTests();

 private:
  static void ReadVersion();
  static std::optional<std::string> _version;
  static int _build;
  static std::optional<std::string> _versionApp;
};

}  // namespace MOSK::Common
