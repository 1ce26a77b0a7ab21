#pragma once
// Where bundles live and how they may be fetched.
//   read-only folder  the shipped bundles: SetReadOnlyFolder (the --bundles
//                     option), else "bundles" in the data folder, else the
//                     build tree's packed folder
//   writable folder   <temporaryCachePath>/bundles: the manifest in use and
//                     its ".bak", and the cache below it ("cache")
// Fetching: https with the peer verified (redirects to https only), and file
// URLs; plain http only when a test allows it. The attempt time-outs of a bundle default to 10, 15, 20 s.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
class WebRequest;
}

namespace ostrel::bundles {

class BundleSettings {
 public:
  static std::string ManifestFileName();

  static std::string ReadOnlyFolder();
  // "" returns to the default.
  static void SetReadOnlyFolder(std::string folder);
  static std::string WritableFolder();
  static void SetWritableFolder(std::string folder);
  static std::string CacheFolder();

  // https, file, and http when allowed. Case of the scheme is ignored.
  static bool IsAllowedUrl(std::string_view url);
  static bool AllowInsecureHttp();
  static void SetAllowInsecureHttp(bool allow);
  // A PEM file trusted instead of the system bundle ("" for the system's).
  static std::string CACertificateFile();
  static void SetCACertificateFile(std::string path);

  // Time-outs of the successive attempts of one bundle, in whole seconds;
  // the count bounds the attempts.
  static std::vector<int> AttemptTimeouts();
  static void SetAttemptTimeouts(std::vector<int> seconds);

  // A GET request with the settings applied (CA file) and the time-out in
  // whole seconds. The hook, when set, sees every request before it is sent.
  static std::shared_ptr<WebRequest> NewRequest(const std::string& url, int timeoutSeconds);
  static void SetRequestHook(std::function<void(WebRequest&)> hook);

  // Every setting back to its default.
  static void Reset();
};

}  // namespace ostrel::bundles
