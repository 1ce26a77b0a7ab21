/*
 * Keeps an access token, a refresh token, a scope and a lifetime, and turns the lifetime into an
 * absolute expiry time. expirationDate is derived from expires_in in InitExpiration, so code that
 * changes expires_in must call it again, as each constructor and FromJson do. The two scope checks
 * also fail once the tokens have expired.
 */
#include "online/authentication_tokens.h"

#include <nlohmann/json.hpp>

namespace KelvaneNet::Network {

AuthenticationTokens::AuthenticationTokens() { InitExpiration(); }

// expires_in keeps its default of 0, so these tokens count as expired as soon as the clock passes
// the moment of construction.
AuthenticationTokens::AuthenticationTokens(std::string accessToken, std::string refreshToken)
    : access_token(std::move(accessToken)), refresh_token(std::move(refreshToken)) {
  InitExpiration();
}

AuthenticationTokens::AuthenticationTokens(std::string accessToken, std::string refreshToken, int32_t expiresIn,
                                           std::string scopeText)
    : access_token(std::move(accessToken)),
      refresh_token(std::move(refreshToken)),
      expires_in(expiresIn),
      scope(std::move(scopeText)) {
  InitExpiration();
}

bool AuthenticationTokens::HasExpired() const { return (expirationDate - ostrel::DateTime::Now()).TotalSeconds() < 0; }

bool AuthenticationTokens::HasPublicToken() const {
  return !HasExpired() && scope.find("public") != std::string::npos;
}

bool AuthenticationTokens::HasPrivateToken() const {
  return !HasExpired() && scope.find("private") != std::string::npos;
}

void AuthenticationTokens::InitExpiration() {
  expirationDate = ostrel::DateTime::Now() + ostrel::TimeSpan::FromSeconds(expires_in);
}

std::optional<AuthenticationTokens> AuthenticationTokens::FromJson(std::string_view body) {
  // The limit is 1,048,576 bytes, tested before any parsing work is done.
  if (body.empty() || body.size() > (1u << 20)) return std::nullopt;
  // The last argument turns exceptions off: malformed text gives a discarded value, tested next.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  // A missing field and one of another type both read as empty text.
  auto text = [&](const char* name) -> std::string {
    auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  AuthenticationTokens tokens;
  tokens.access_token = text("access_token");
  if (tokens.access_token.empty()) return std::nullopt;
  tokens.refresh_token = text("refresh_token");
  tokens.scope = text("scope");
  if (auto it = json.find("expires_in"); it != json.end() && it->is_number()) {
    const double value = it->get<double>();
    // A lifetime beyond ten years is clamped rather than overflowing.
    tokens.expires_in = value <= 0 ? 0 : value > 315'360'000 ? 315'360'000 : static_cast<int32_t>(value);
  }
  // The constructor computed the expiry from a lifetime of 0; with expires_in at 3600 it now moves
  // to an hour ahead.
  tokens.InitExpiration();
  return tokens;
}

}  // namespace KelvaneNet::Network
