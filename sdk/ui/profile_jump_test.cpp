/*
 * Drives the profile jump end to end against a local TLS server and captures the URL handed to the
 * application's open handler, so no browser starts. One test covers how the configured site
 * setting becomes a base address. The other walks a table of server replies and signs in afresh
 * for each row, so that no state carries over from one reply to the next. It then checks the
 * opened address, the form that was posted and the log.
 */
#include "sdk/ui/profile_jump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/rest_harness_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace KelvaneNet::UserInterface {
namespace {

using Network::Testing::KelvConnectTestServer;
using Network::Testing::RestHarness;

TEST(ProfileJumpTest, TheSiteSettingMustBeHttps) {
  // A bare host gains the https scheme, while an address that has it keeps its port and loses the
  // trailing slash, since the paths added later start with one.
  EXPECT_EQ(ProfileJump::AccountSite("account.example.com"), "https://account.example.com");
  EXPECT_EQ(ProfileJump::AccountSite("https://127.0.0.1:8443/"), "https://127.0.0.1:8443");
  // Plain http and an empty setting give no address at all.
  EXPECT_FALSE(ProfileJump::AccountSite("http://127.0.0.1:8080"));
  EXPECT_FALSE(ProfileJump::AccountSite(""));
}

// The jump against an account site over TLS: every reply short of a code opens
// the plain profile; a code opens the token page with both values escaped.
TEST(ProfileJumpTest, OnlyACodeOpensTheTokenPage) {
  struct Case {
    const char* name;
    int status;  // 0: the site is down
    const char* body;
    const char* page;  // after the site's address; "token" for the token page
  };
  const std::vector<Case> cases = {
      {"closed port", 0, "", "/profile"},
      {"server error with a body", 500, "{\"code\":\"x\"}", "/profile"},
      {"not JSON", 200, "<html>", "/profile"},
      {"empty code", 200, "{\"code\":\"\"}", "/profile"},
      {"a code", 200, "{\"code\":\"a b&c\"}", "token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestHarness harness;
    ASSERT_TRUE(harness.SignIn());
    auto site = std::make_unique<ostrel::TestWebServer>(ostrel::TestWebServer::Mode::Tls);
    site->On("POST", ProfileJump::kCodePath, ostrel::TestWebServer::Respond(c.status, c.body, "application/json"));
    // The address is read before the server may be destroyed, because the closed-port row still
    // needs it for the setting and for the expected URL.
    const std::string base = site->baseUrl();
    if (c.status == 0) site.reset();  // nothing listens there any more
    harness.gate().NetworkParameters()->AccountSiteHost = base;
    // The client has to trust the test server's own certificate, or the TLS rows would fail before
    // any reply is read.
    harness.gate().NetworkParameters()->CAFile = ostrel::TestWebServer::CertificateFile();
    std::vector<std::string> opened;
    ostrel::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
    ProfileJump::OpenMyKelvaneProfileInExternalBrowser();
    ASSERT_TRUE(harness.Pump([&] { return !opened.empty(); }));
    ostrel::Application::SetOpenURLHandler(nullptr);
    const std::string token = harness.gate().AccessToken().value_or("?");
    // The code "a b&c" must arrive as "a%20b%26c": a bare ampersand would end the code value and
    // start another parameter.
    const std::string expected = std::string(c.page) == "token"
                                     ? base + ProfileJump::kTokenPagePath + "#code=a%20b%26c&access_token=" +
                                           ostrel::WebRequest::EscapeURL(token)
                                     : base + c.page;
    // Comparing the whole list also proves that the jump opened exactly one page.
    EXPECT_EQ(opened, std::vector<std::string>{expected});
    if (site) {
      // The form carries the REST client's two fields, and no log line holds them.
      const auto requests = site->Requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_NE(requests[0].body.find("client_id=" + ostrel::WebRequest::EscapeURL(KelvConnectTestServer::kClientId)),
                std::string::npos);
      EXPECT_NE(
          requests[0].body.find("client_secret=" + ostrel::WebRequest::EscapeURL(KelvConnectTestServer::kClientSecret)),
          std::string::npos);
    }
    for (const auto& entry : harness.logs().entries()) {
      EXPECT_EQ(entry.message.find(KelvConnectTestServer::kClientSecret), std::string::npos) << entry.message;
      EXPECT_EQ(entry.message.find(token), std::string::npos) << entry.message;
      EXPECT_EQ(entry.message.find("a b&c"), std::string::npos) << entry.message;
    }
  }
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
