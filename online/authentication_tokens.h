#pragma once
// One token set of the token endpoint's reply.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/text/date_time.h"

namespace KelvaneNet::Network {

class AuthenticationTokens {
 public:
  AuthenticationTokens();
  AuthenticationTokens(std::string accessToken, std::string refreshToken);
  AuthenticationTokens(std::string accessToken, std::string refreshToken, int32_t expiresIn, std::string scope);

  std::string access_token;
  std::string refresh_token;
  int32_t expires_in = 0;
  std::string scope;
  ostrel::DateTime expirationDate;

  bool HasExpired() const;
  bool HasPublicToken() const;
  bool HasPrivateToken() const;
  void InitExpiration();

  // A token reply; none when it is not a JSON object or has no access token.
  static std::optional<AuthenticationTokens> FromJson(std::string_view body);
};

}  // namespace KelvaneNet::Network
