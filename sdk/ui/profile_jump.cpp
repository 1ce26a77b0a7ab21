/*
 * Opens the user's profile page in the device's browser, signed in where a one-time code can be
 * had. The routine checks the gate and the site setting, posts the form for the code, waits for
 * the reply and lets PageFor turn the outcome into one address. A missing gate or unusable setting
 * ends it before anything is sent; once the request is out, every outcome handled here opens some
 * page.
 */
#include "sdk/ui/profile_jump.h"

#include <memory>
#include <utility>

#include "online/oauth_gate.h"
#include "platform/engine/core/application.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::UserInterface {

namespace {

Network::OAuthGate* ApplicationGate() {
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Network::OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate());
}

}  // namespace

void ProfileJump::OpenMyKelvaneProfileInExternalBrowser() {
  Foundation::CoreApplication::ExecuteCoroutine(RedirectToMyPlayerPage(), false);
}

// A setting of "host//" gets the https scheme in front and loses both slashes. Trimming matters
// because the path constants begin with a slash and are appended directly.
std::optional<std::string> ProfileJump::AccountSite(const std::string& setting) {
  if (setting.empty()) {
    Utils::KelvLogger::Warning(_kModuleName, "No account web site is set: the profile cannot be opened");
    return std::nullopt;
  }
  std::string site = setting.find("://") == std::string::npos ? "https://" + setting : setting;
  if (site.rfind("https://", 0) != 0) {
    Utils::KelvLogger::Error(_kModuleName, "The account web site must be reached over https");
    return std::nullopt;
  }
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site;
}

std::string ProfileJump::PageFor(const std::string& site, int status, const std::string& body,
                                 const std::string& accessToken) {
  const std::string profile = site + kProfilePath;
  // The -1 used for a lost connection falls under 200, so it takes the plain profile page like any
  // HTTP error.
  if (status < 200 || status > 299) return profile;
  RedirectResponseJson reply;
  std::string error;
  if (!ostrel::JsonUtility::TryFromJsonOverwrite(body, reply, &error) || reply.code.empty()) return profile;
  // Both values are escaped so that a character such as & cannot split a field. They follow the #,
  // in the fragment, which browsers do not include in the HTTP request.
  return site + kTokenPagePath + "#code=" + ostrel::WebRequest::EscapeURL(reply.code) +
         "&access_token=" + ostrel::WebRequest::EscapeURL(accessToken);
}

ostrel::Routine ProfileJump::RedirectToMyPlayerPage() {
  Network::OAuthGate* gate = ApplicationGate();
  if (gate == nullptr || !gate->NetworkParameters()) {
    Utils::KelvLogger::Warning(_kModuleName, "No OAuth gate: the profile cannot be opened");
    co_return;
  }
  // Holding a shared pointer keeps the parameters alive across the wait, even if the gate goes
  // away.
  const std::shared_ptr<Network::NetworkParameters> parameters = gate->NetworkParameters();
  const std::optional<std::string> site = AccountSite(parameters->AccountSiteHost);
  if (!site) co_return;
  auto request = ostrel::WebRequest::PostForm(*site + kCodePath, {{"client_id", parameters->RestAPIClientId()},
                                                                  {"client_secret", parameters->RestAPIClientSecret()}});
  request->timeout = 30;
  request->redirectLimit = 0;
  if (!parameters->ResolvedCAFile().empty()) request->SetCACertificateFile(parameters->ResolvedCAFile());
  // The flag is shared because the completion callback may outlive this routine's frame; a local
  // variable could be gone by then.
  auto done = std::make_shared<bool>(false);
  request->SendWebRequest()->AddCompleted([done](ostrel::AsyncOperation&) { *done = true; });
  ostrel::WaitUntil replied([done] { return *done; });
  co_await replied;
  const bool connected = request->result() != ostrel::WebRequest::Result::ConnectionError;
  // The response code is read only when there was a connection; otherwise -1 stands in for it.
  const int status = connected ? static_cast<int>(request->responseCode()) : -1;
  // The gate may be gone by now; the token is read when the page is chosen.
  Network::OAuthGate* now = ApplicationGate();
  const std::string token = now != nullptr ? now->AccessToken().value_or("") : "";
  const std::string page = PageFor(*site, status, connected ? request->downloadHandler().text() : "", token);
  // Only the kind of page is logged, since the address itself can carry the code and the token.
  Utils::KelvLogger::Debug(_kModuleName, page.find(kTokenPagePath) != std::string::npos
                                             ? "Opening the account's token page"
                                             : "Opening the account's profile page");
  ostrel::Application::OpenURL(page);
}

}  // namespace KelvaneNet::UserInterface
