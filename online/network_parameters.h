#pragma once
// The network settings of the online services: the data asset
// "settings/NetworkParameters" (data/settings/NetworkParameters.json).
// Deployment data: hosts, pinned keys and the application's client
// credentials. The shipped file has an empty REST host, which keeps the
// application offline.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/io/reflection.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Network {

// The engine's platform enumeration, by name ("LinuxPlayer", ...).
struct RestAPIClientCredentials {
  std::string runtimePlatform;
  std::string ClientId;
  std::string ClientSecret;
};

class NetworkParameters : public Foundation::NetworkParameters {
 public:
  static constexpr const char* _kModuleName = "NetworkParameters";
  static constexpr const char* kAssetPath = "settings/NetworkParameters";
  static constexpr const char* kDefaultIdentityEndpoint = "https://cognito-identity.{region}.amazonaws.com/";

  std::string RestAPIHostName;
  std::vector<std::string> RestAPIPinPublicKeys{std::string()};
  std::string _restAPIClientId;
  std::string _restAPIClientSecret;
  std::vector<RestAPIClientCredentials> _restAPIClientCredentials;

  // Open deployment settings.
  // The Cognito Identity endpoint; "{region}" becomes the identity pool's region.
  std::string IdentityEndpoint = kDefaultIdentityEndpoint;
  // Empty: S3's regional virtual-hosted addresses; else a path-style base address.
  std::string S3Endpoint;
  std::string AccountSiteHost;  // the account web site (profile, sign-up)
  std::string AvatarHost;       // the upload server of the neutral avatar
  std::string StatusHost;       // the hosted service-status page
  // A PEM file of CA certificates trusted instead of the system's (test
  // deployments); relative paths are below the data folder.
  std::string CAFile;

  // RestAPIHostName when it begins with "http", else "https://" + it.
  std::string RestAPIBaseUrl() const;
  // The entry of the running platform, else the plain fields.
  std::string RestAPIClientId() const;
  std::string RestAPIClientSecret() const;
  // The identity endpoint of a region.
  std::string IdentityEndpointFor(const std::string& region) const;
  // The CA file resolved against the data folder; empty when none is set.
  std::string ResolvedCAFile() const;

  // Whether a transfer to this address may carry secrets: https, or plain
  // http to a loopback host (127.0.0.0/8, ::1, localhost). Logs an Error
  // naming the host otherwise.
  static bool IsAllowedAddress(const std::string& url);
  // Sets up a transfer to the REST or token host: refuses addresses that
  // IsAllowedAddress refuses (false), installs the CA file and the pin check
  // (the CA check stays on; empty pins are ignored).
  bool ConfigureTransfer(ostrel::WebRequest& request) const;

  // Registers the data asset type (once).
  static void RegisterDataAsset();
  // Loads the shipped asset; none (one Error) when missing or malformed.
  static std::shared_ptr<NetworkParameters> Load();
};

OSTREL_FIELDS(RestAPIClientCredentials, runtimePlatform, ClientId, ClientSecret)
OSTREL_FIELDS(NetworkParameters, RestAPIHostName, RestAPIPinPublicKeys, _restAPIClientId, _restAPIClientSecret,
              _restAPIClientCredentials, IdentityEndpoint, S3Endpoint, AccountSiteHost, AvatarHost, StatusHost, CAFile)

}  // namespace KelvaneNet::Network
