#pragma once
// The builder templates of the sign-in dialog and the account e-mail pop-ups.

#include <string_view>

namespace KelvaneNet::UserInterface::SSO {

inline constexpr std::string_view kSSOTemplate = "KelvConnect/SSO";
inline constexpr std::string_view kUpdateEmailPopUpTemplate = "KelvConnect/UpdateEmailPopUp";
inline constexpr std::string_view kValidatedAccountPopUpTemplate = "KelvConnect/ValidatedAccountPopUp";

// Registers the three templates. Safe to call again.
void RegisterSSOTemplates();

}  // namespace KelvaneNet::UserInterface::SSO
