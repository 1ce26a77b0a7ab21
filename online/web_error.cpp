/*
 * Formats errors as text and narrows them by a run-time type check, which needs OAuthError's full
 * definition.
 */
#include "online/web_error.h"

#include "online/oauth_error.h"

namespace KelvaneNet::Network {

std::string WebError::ToString() const { return "[" + std::to_string(status) + "] " + error; }

const OAuthError* WebError::GetOAuthError() const { return dynamic_cast<const OAuthError*>(this); }

}  // namespace KelvaneNet::Network
