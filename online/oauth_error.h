#pragma once
// A token failure: the token endpoint's error reply or one the gate makes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "online/web_error.h"

namespace KelvaneNet::Network {

class OAuthError : public WebError {
 public:
  static constexpr const char* kNoPrivateTokenError = "no_private_token";
  static constexpr const char* kAbortError = "aborted_by_user";

  OAuthError() = default;
  OAuthError(std::string error, std::string errorDescription, int status)
      : WebError(std::move(error), status), error_description(std::move(errorDescription)) {}

  std::string error_description;

  static std::shared_ptr<OAuthError> MakeNoResponseError();
  static std::shared_ptr<OAuthError> MakeTimeoutError();
  static std::shared_ptr<OAuthError> MakePublicKeyPinningError();
  static std::shared_ptr<OAuthError> MakeSilentAuthError();
  static std::shared_ptr<OAuthError> MakeAbortedError();

  // Reads "error", "status" and "error_description" of a reply body. None
  // when the body is not a JSON object; an object without them gives an
  // error whose `error` is empty.
  static std::optional<OAuthError> FromJson(std::string_view body);
};

using OAuthErrorPtr = std::shared_ptr<OAuthError>;

}  // namespace KelvaneNet::Network
