#pragma once
// The jump to the signed-in user's profile on the account web site, in the
// device's browser. The site is asked for a one-time code with the REST
// client's credentials; the code and the user's access token then open the
// site's token page, which signs the browser in. Anything short of a readable
// code (no connection, an HTTP error, a body that is not the record, an empty
// code) opens the plain profile page, so the token never goes to a page that
// cannot use it.
//
// The site's base address is the network parameters' AccountSiteHost, https
// only. No field of the form, and not the opened address, reaches a log line.

#include <optional>
#include <string>

#include "platform/engine/core/routine.h"
#include "platform/engine/io/json_utility.h"

namespace KelvaneNet::Network {
class OAuthGate;
}

namespace KelvaneNet::UserInterface {

struct RedirectResponseJson {
  std::string code;
};
OSTREL_FIELDS(RedirectResponseJson, code)

class ProfileJump {
 public:
  static constexpr const char* _kModuleName = "UserAccountContent";
  static constexpr const char* kCodePath = "/main/v2/oauth/cl2is/code";
  static constexpr const char* kTokenPagePath = "/main/v2/oauth/cl2is/token";
  static constexpr const char* kProfilePath = "/profile";

  // Starts the jump as a frame routine of the root application object.
  static void OpenMyKelvaneProfileInExternalBrowser();
  // The jump itself, with the gate of the root application object.
  static ostrel::Routine RedirectToMyPlayerPage();

  // The site's base address ("https://host[:port]"), or none (logged) when
  // the setting is empty or not https.
  static std::optional<std::string> AccountSite(const std::string& setting);
  // The page to open for the code request's outcome: `status` is the HTTP
  // status (-1: no connection).
  static std::string PageFor(const std::string& site, int status, const std::string& body,
                             const std::string& accessToken);
};

}  // namespace KelvaneNet::UserInterface
