/*
 * Builds the token errors the gate reports by itself, with status -1 because no HTTP status
 * belongs to them, and turns a reply body into an error. FromJson takes each field on its own, so
 * one of the wrong type keeps its default without voiding the rest.
 */
#include "online/oauth_error.h"

#include <nlohmann/json.hpp>

namespace KelvaneNet::Network {

std::shared_ptr<OAuthError> OAuthError::MakeNoResponseError() {
  return std::make_shared<OAuthError>(kNoResponseError, "There was no response", -1);
}
std::shared_ptr<OAuthError> OAuthError::MakeTimeoutError() {
  return std::make_shared<OAuthError>(kTimeoutError, "The request timed out", -1);
}
std::shared_ptr<OAuthError> OAuthError::MakePublicKeyPinningError() {
  return std::make_shared<OAuthError>(
      kPublicKeyPinningError, "The signature of the server's SSL certificate doesn't match expectations", -1);
}
std::shared_ptr<OAuthError> OAuthError::MakeSilentAuthError() {
  return std::make_shared<OAuthError>(kNoPrivateTokenError,
                                      "The OAuthGate required a private token but silently failed.", -1);
}
std::shared_ptr<OAuthError> OAuthError::MakeAbortedError() {
  return std::make_shared<OAuthError>(kAbortError, "User didn't complete the SSO", -1);
}

std::optional<OAuthError> OAuthError::FromJson(std::string_view body) {
  // Bodies of up to 1,048,576 bytes are parsed; a larger one is treated like an empty one.
  if (body.empty() || body.size() > (1u << 20)) return std::nullopt;
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  OAuthError out;
  if (auto it = json.find("error"); it != json.end() && it->is_string()) out.error = it->get<std::string>();
  if (auto it = json.find("error_description"); it != json.end() && it->is_string())
    out.error_description = it->get<std::string>();
  if (auto it = json.find("status"); it != json.end()) {
    if (it->is_number_integer()) {
      const auto value = it->get<int64_t>();
      // A number outside the int range is ignored, so the cast cannot alter the value.
      if (value >= INT32_MIN && value <= INT32_MAX) out.status = static_cast<int>(value);
    } else if (it->is_string()) {
      try {
        // stoi throws on text without a leading number, and the status then stays as it was: "503"
        // gives 503, "n/a" changes nothing.
        out.status = std::stoi(it->get<std::string>());
      } catch (...) {
      }
    }
  }
  return out;
}

}  // namespace KelvaneNet::Network
