/*
 * Turns the loaded network settings into usable addresses and credentials, and decides which
 * addresses may be contacted. ConfigureTransfer first puts a request through IsAllowedAddress,
 * then adds the CA file and the public-key pins where they are set. Load registers the asset type
 * before it reads the asset.
 */
#include "online/network_parameters.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "online/certificate_verifier.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/resources.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Network {

using Utils::KelvLogger;

std::string NetworkParameters::RestAPIBaseUrl() const {
  if (RestAPIHostName.rfind("http", 0) == 0) return RestAPIHostName;
  return "https://" + RestAPIHostName;
}

namespace {
// The first matching entry wins. The pointer leads into the given vector, so it must not outlive a
// change to it; null sends the caller to the general credentials.
const RestAPIClientCredentials* ForRunningPlatform(const std::vector<RestAPIClientCredentials>& entries) {
  const std::string platform = ostrel::RuntimePlatformName(ostrel::Application::platform());
  for (const auto& entry : entries)
    if (entry.runtimePlatform == platform) return &entry;
  return nullptr;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

std::string NetworkParameters::RestAPIClientId() const {
  if (const auto* entry = ForRunningPlatform(_restAPIClientCredentials)) return entry->ClientId;
  return _restAPIClientId;
}

std::string NetworkParameters::RestAPIClientSecret() const {
  if (const auto* entry = ForRunningPlatform(_restAPIClientCredentials)) return entry->ClientSecret;
  return _restAPIClientSecret;
}

std::string NetworkParameters::IdentityEndpointFor(const std::string& region) const {
  std::string url = IdentityEndpoint.empty() ? std::string(kDefaultIdentityEndpoint) : IdentityEndpoint;
  // The 8 is the length of "{region}". The search resumes behind the inserted text, so a region
  // that itself contains the placeholder cannot cause an endless loop.
  for (size_t at = url.find("{region}"); at != std::string::npos; at = url.find("{region}", at + region.size()))
    url.replace(at, 8, region);
  return url;
}

std::string NetworkParameters::ResolvedCAFile() const {
  if (CAFile.empty()) return {};
  std::filesystem::path path(CAFile);
  // A relative path is taken from the application's data folder, not from the working directory.
  if (path.is_relative()) path = std::filesystem::path(ostrel::Application::dataPath()) / path;
  return path.string();
}

// https passes for any host, plain http only for loopback; other schemes and addresses without one
// are refused and logged.
bool NetworkParameters::IsAllowedAddress(const std::string& url) {
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) {
    KelvLogger::Error(_kModuleName, "Refused an address without a scheme");
    return false;
  }
  const std::string scheme = Lower(url.substr(0, schemeEnd));
  if (scheme == "https") return true;
  if (scheme != "http") {
    KelvLogger::Error(_kModuleName, "Refused an address of scheme '" + scheme + "'");
    return false;
  }
  std::string authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // User information is cut off at the last '@', so "localhost@host:80" is judged as "host" and
  // not as "localhost".
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  std::string host;
  if (!authority.empty() && authority.front() == '[') {
    // "[::1]:8080" has its ']' at 4, so five characters remain: "[::1]". With no ']' npos + 1
    // wraps to 0, and the empty host is refused.
    host = authority.substr(0, authority.find(']') + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  host = Lower(host);
  // The digits-and-dots test keeps out names that merely begin with "127.", such as "127.example".
  const bool loopback = host == "localhost" || host == "[::1]" ||
                        (host.rfind("127.", 0) == 0 &&
                         std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }));
  if (!loopback) {
    KelvLogger::Error(_kModuleName, "Refused plain http to '" + host + "': only loopback hosts may be reached without TLS");
    return false;
  }
  return true;
}

// False means the request was left unconfigured and must not be sent.
bool NetworkParameters::ConfigureTransfer(ostrel::WebRequest& request) const {
  if (!IsAllowedAddress(request.url())) return false;
  const std::string ca = ResolvedCAFile();
  if (!ca.empty()) request.SetCACertificateFile(ca);
  auto verifier = std::make_shared<CertificateVerifier>(RestAPIPinPublicKeys);
  if (verifier->HasPins()) request.SetCertificateHandler(CertificateVerifier::Handler(verifier));
  return true;
}

void NetworkParameters::RegisterDataAsset() {
  // Load calls this each time; the flag limits registration to one run, even across threads.
  static std::once_flag once;
  std::call_once(once, [] { ostrel::DataAssetRegistry::Register<NetworkParameters>(); });
}

// Returns null after logging when the asset cannot be loaded, so callers must check.
std::shared_ptr<NetworkParameters> NetworkParameters::Load() {
  RegisterDataAsset();
  auto parameters = ostrel::Resources::Load<NetworkParameters>(kAssetPath);
  if (!parameters) KelvLogger::Error(_kModuleName, std::string("Cannot load the network settings '") + kAssetPath + "'");
  return parameters;
}

}  // namespace KelvaneNet::Network
