#pragma once
// Fills an image of the canvas from a web address or a local file.
//
// Downloads go over https only (plain http only while the test setting
// allows it). Local files are read only inside the data folder and the
// persistent-data folder; paths that leave them are refused. Every failure
// (a refused address or path, a connection error or an error reply, bytes
// that do not decode, a target that is neither an Image nor a RawImage) is
// logged as an Error and reported to the callback as false.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"

namespace KelvaneNet::Utils {

class TextureLoader {
 public:
  using AfterLoading = std::function<void(bool success, const std::vector<uint8_t>& bytes)>;

  // A frame routine for the caller to start.
  static ostrel::Routine LoadTexture(std::string url, ostrel::Ref<ostrel::canvas::Graphic> image,
                                     AfterLoading afterLoading = {});

  // The part after "Resources" and its separator, without the extension,
  // backslashes turned into slashes ("…/Resources/Avatars/default.png" gives
  // "Avatars/default"). A path without that folder gives an empty string.
  static std::string GetResourcePath(std::string_view path);
  // More than 4 bytes, starting FF D8 and ending FF D9.
  static bool StartWithJPEGHeader(const std::vector<uint8_t>* data);
  // The eight-byte PNG signature.
  static bool StartWithPNGHeader(const std::vector<uint8_t>* data);

  // Whether a local path lies inside the data or persistent-data folder.
  static bool IsReadablePath(const std::string& path);

  static constexpr std::string_view _debugModuleName = "TextureLoader";

  // Test settings: accept plain http, and trust this CA file for https.
  struct TestSettings {
    bool allowPlainHttp = false;
    std::string caCertificateFile;
  };
  static TestSettings& testSettings();
};

}  // namespace KelvaneNet::Utils
