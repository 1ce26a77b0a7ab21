#pragma once
// The one value in which online operations report a failure. Callbacks get a
// std::shared_ptr<WebError> (nullptr on success); nothing is raised.

#include <memory>
#include <string>

namespace KelvaneNet::Network {

class OAuthError;

class WebError {
 public:
  static constexpr const char* kError = "error";
  static constexpr const char* kNoResponseError = "no_response";
  static constexpr const char* kTimeoutError = "timeout";
  static constexpr const char* kPublicKeyPinningError = "public_key_pinning_error";

  WebError() = default;
  WebError(std::string error, int status) : error(std::move(error)), status(status) {}
  virtual ~WebError() = default;

  std::string error;
  int status = -1;

  // "[status] error".
  virtual std::string ToString() const;

  // This error as an OAuthError, or none.
  const OAuthError* GetOAuthError() const;
  template <typename T>
  const T* ToChildError() const {
    return dynamic_cast<const T*>(this);
  }

  static std::shared_ptr<WebError> MakeNoResponseError() { return std::make_shared<WebError>(kNoResponseError, -1); }
  static std::shared_ptr<WebError> MakeTimeoutError() { return std::make_shared<WebError>(kTimeoutError, -1); }
  static std::shared_ptr<WebError> MakePublicKeyPinningError() {
    return std::make_shared<WebError>(kPublicKeyPinningError, -1);
  }
};

using WebErrorPtr = std::shared_ptr<WebError>;

}  // namespace KelvaneNet::Network
