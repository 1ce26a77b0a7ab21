// A sign-in as the application makes it, against the test server: the
// password grant, the user's details with every extra, then the read of the
// sign-in acknowledgement; nothing secret reaches the log.
#include <gtest/gtest.h>

#include "online/account_settings.h"
#include "online/user_endpoints.h"
#include "online/rest_harness_testing.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Network {
namespace {

using Foundation::Testing::LogRecorder;
using MOSK::VARN::CloudSave::VarnKelvConnectUserSettings;
using Testing::RestHarness;

// An empty component: the coroutine below needs a behaviour to run on.
class Host : public ostrel::Behaviour {};

TEST(SignInIntegrationTest, JournalAndLogs) {
  RestHarness harness(true);
  // Stands before the sign-in, so that what the sign-in logs is among the lines searched at the
  // end.
  LogRecorder log;
  // The acknowledgement is static and outlives a test. Without this reset, a true left by an
  // earlier test could satisfy the check below.
  VarnKelvConnectUserSettings::Reset();
  // Stored as a text, so the true expected later also covers its conversion to a bool.
  harness.routes().SetGameData(RestHarness::kUserId, "varn", ostrel::Json{{"LOGIN_ACKNOWLEDGED", "True"}});
  // The token's text is distinctive, so finding it in a log line cannot be chance.
  harness.server().SetCloudIdentity(RestHarness::kUserId, {"eu-west-1:1d2c3b4a-0000-4000-8000-000000000042",
                                                           "identity-token-SECRET-77",
                                                           "eu-west-1:6f5e4d3c-0000-4000-8000-000000000001",
                                                           "varn-saves-prod", "eu-west-1"});
  ASSERT_TRUE(harness.SignIn());
  ASSERT_TRUE(harness.gate().UserDetails());
  EXPECT_EQ(harness.gate().UserDetails()->LoginName(), "elena");
  EXPECT_EQ(harness.gate().UserDetails()->UserId(), RestHarness::kUserId);

  // The cloud identity and its credentials come after the details.
  const auto has = [&](const char* method, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const auto& r : harness.server().server().Requests()) {
      if (r.method == method && r.path.rfind(prefix, 0) == 0) return true;
    }
    return false;
  };
  // Waits for the credentials request before the settings are read. Started earlier, that read
  // could reach the server first and break the order checked below.
  ASSERT_TRUE(harness.Pump([&] { return has("POST", "/cognito/"); }));

  Host* host = ostrel::GameObject::Create("host")->AddComponent<Host>();
  ostrel::Coroutine read = host->StartCoroutine(VarnKelvConnectUserSettings::CoroutineGetLoginAcknowledgedFromAccount());
  ASSERT_TRUE(harness.Pump([&] { return read.isDone(); }));
  EXPECT_TRUE(VarnKelvConnectUserSettings::LoginAcknowledged);

  const auto forms = harness.server().TokenForms();
  ASSERT_FALSE(forms.empty());
  EXPECT_EQ(forms[0].at("grant_type"), "password");
  EXPECT_EQ(forms[0].at("username"), "elena");
  EXPECT_EQ(forms[0].at("password"), RestHarness::kPassword);

  // If the token were absent, the "?" would make the header comparisons fail instead of reading an
  // empty optional.
  const std::string bearer = "bearer " + harness.gate().AccessToken().value_or("?");
  std::vector<std::string> journal;
  for (const auto& request : harness.server().server().Requests()) {
    // Requests outside the API and the identity service stay out of the journal, so they cannot
    // disturb the order.
    if (request.path.rfind("/main/", 0) != 0 && request.path.rfind("/cognito/", 0) != 0) continue;
    journal.push_back(request.method + " " + request.target);
    // The rest of the target is cut off, so the exact search below finds this entry whatever
    // follows the prefix.
    if (request.path.rfind("/cognito/", 0) == 0) journal.back() = "POST /cognito/";
    // The token request is left out of the header check, since it is the one that obtains the
    // token.
    if (request.path.rfind("/main/", 0) == 0 && request.path != "/main/v2/oauth/token") {
      EXPECT_EQ(request.Header("Authorization"), bearer) << request.target;
    }
  }
  // Gives the position of the first matching line, or the journal's size when there is none.
  const auto at = [&](const std::string& line) {
    return std::find(journal.begin(), journal.end(), line) - journal.begin();
  };
  const auto grant = at("POST /main/v2/oauth/token");
  const auto details = at("GET /main/v1/user/me?extras=partners,boardgames,onlinegames,features");
  const auto identity = at("GET /main/v1/user/me/cognito");
  const auto credentials = at("POST /cognito/");
  const auto settings = at("GET /main/v1/user/me/data/varn");
  // This one bound covers all five lines. A missing line gets the journal's size, say 5, and the
  // strict comparisons below would then need a later line above 5, which cannot be. So once
  // settings is known to be present, a missing earlier line fails the chain.
  ASSERT_LT(settings, static_cast<long>(journal.size()));
  EXPECT_LT(grant, details);
  EXPECT_LT(details, identity);
  EXPECT_LT(identity, credentials);
  EXPECT_LT(credentials, settings);

  std::vector<std::string> secrets = harness.Secrets();
  secrets.push_back("identity-token-SECRET-77");
  for (const std::string& secret : secrets) {
    // Each secret is looked for in both the recorder's lines and the harness's own log, as a line
    // may reach just one of them.
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const auto& entry : harness.logs().entries()) {
      EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
    }
  }
  // Leaves the static settings clean for the next test.
  VarnKelvConnectUserSettings::Reset();
}


// Three users and a limit of 2 make two pages: 50 and 51 on the first, 52 alone on the second. The
// second reply then carries a scripted link to a different server, which must not become a usable
// Next.
TEST(SearchIntegrationTest, PagesOfTheServerAndNoneOfAnother) {
  RestHarness harness;
  for (int id = 50; id < 53; ++id) {
    harness.server().AddUser({id, "user" + std::to_string(id), "u" + std::to_string(id) + "@bb.com", "pw", true, {}, {}});
  }
  // Offset 0 is left out of the query, so the first request ends in "&limit=2".
  auto search = std::make_shared<RestApi::UserSearchByIdEndpoint>(std::vector<int32_t>{50, 51, 52},
                                                                  RestApi::Extras::None, 0, 2);
  std::shared_ptr<RestApi::PaginatedResult<RestApi::UserSearchResult>> first;
  search->Execute([&](auto page, WebErrorPtr) { first = page; });
  ASSERT_TRUE(harness.Pump([&] { return search->IsFinished(); }));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->TotalElement, 3);
  ASSERT_EQ(first->Elements.size(), 2u);
  // Next is a callable and is empty when there is no further page, so it must be tested before the
  // call.
  ASSERT_TRUE(first->Next);

  // The second page names another server as its next one.
  ostrel::TestWebServer elsewhere;
  // Scripted only after the first page has arrived, since it applies to the next search reply.
  // Path and ids look like the API's own; the server is what differs.
  harness.routes().ScriptNextLink(elsewhere.baseUrl() + "/main/v1/users?ids=50,51,52&offset=4");
  std::shared_ptr<RestApi::PaginatedResult<RestApi::UserSearchResult>> second;
  first->Next([&](auto page, WebErrorPtr) { second = page; });
  // Next hands back no endpoint to ask whether it is finished, so the page itself is awaited.
  ASSERT_TRUE(harness.Pump([&] { return second != nullptr; }));
  ASSERT_EQ(second->Elements.size(), 1u);
  EXPECT_EQ(second->Elements[0].LoginName(), "user52");
  EXPECT_FALSE(second->Next);
  EXPECT_TRUE(second->Prev == nullptr);
  // The condition never holds, so this just runs for 0.2 seconds and gives a stray request time to
  // arrive before the count is read.
  harness.Pump([] { return false; }, 0.2);
  EXPECT_EQ(elsewhere.RequestCount(), 0u);
}

// The steps share one server and build on each other: the search by address finds the account made
// just before it, and the scripted replies come after the searches that need real answers.
TEST(SignUpIntegrationTest, TheServersAnswersThroughTheEndpoints) {
  RestHarness harness;
  // A used address: the API's error with its four values.
  auto taken = std::make_shared<RestApi::UserUserSignUpEndpoint>("elena2", "pw-1", "elena@example.org", false);
  WebErrorPtr takenError;
  taken->Execute([&](auto, WebErrorPtr e) { takenError = e; });
  ASSERT_TRUE(harness.Pump([&] { return taken->IsFinished(); }));
  ASSERT_NE(takenError, nullptr);
  // Null unless the failure is an API error, so this also tells it apart from the plain failure of
  // the gateway case.
  const auto* api = takenError->ToChildError<RestApi::ApiResponseError>();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->error, "conflict");
  EXPECT_EQ(api->status, 409);
  EXPECT_EQ(api->error_code, RestApi::ApiErrorCodes::API_ERR_EMAIL_CONFLICT);
  EXPECT_FALSE(api->error_description.empty());

  // A new account, then found by its address.
  auto signUp = std::make_shared<RestApi::UserUserSignUpEndpoint>("", "pw-2", "nora@bb.com", true);
  std::shared_ptr<RestApi::UserUserSignUpDataJson> created;
  signUp->Execute([&](auto reply, WebErrorPtr) { created = reply; });
  ASSERT_TRUE(harness.Pump([&] { return signUp->IsFinished(); }));
  ASSERT_TRUE(created && created->data);
  // The empty login name is left out of the request, and the server answers with the part of the
  // address before the @.
  EXPECT_EQ(created->data->login_name, "nora");
  auto search = std::make_shared<RestApi::UserSearchByEmailEndpoint>("nora@bb.com", RestApi::Extras::None);
  std::shared_ptr<RestApi::PaginatedResult<RestApi::UserSearchResult>> page;
  search->Execute([&](auto p, WebErrorPtr) { page = p; });
  ASSERT_TRUE(harness.Pump([&] { return search->IsFinished(); }));
  ASSERT_TRUE(page && page->Elements.size() == 1);
  // The same id from both endpoints shows that the search found the new account and not just a
  // similar one.
  EXPECT_EQ(page->Elements[0].UserId(), created->data->user_id);

  // A gateway's HTML page is a plain failure with its status.
  harness.routes().ScriptReply("GET", "/main/v1/users", 502, "<html>Bad gateway</html>");
  auto again = std::make_shared<RestApi::UserSearchByEmailEndpoint>("nora@bb.com", RestApi::Extras::None);
  WebErrorPtr gateway;
  again->Execute([&](auto, WebErrorPtr e) { gateway = e; });
  ASSERT_TRUE(harness.Pump([&] { return again->IsFinished(); }));
  ASSERT_NE(gateway, nullptr);
  // The page is no API error body, so the error is the general one, yet the HTTP status is kept.
  EXPECT_EQ(gateway->error, "request_failure");
  EXPECT_EQ(gateway->status, 502);

  // A reply that never comes ends at the time-out.
  RestApi::BaseEndpoint::SetRequestTimeout(1.0);
  // Used for one request and held, so the status and body given here do not arrive before the
  // time-out.
  harness.routes().ScriptReply("GET", "/main/v1/users", 200, "{}", 1, true);
  auto held = std::make_shared<RestApi::UserSearchByEmailEndpoint>("nora@bb.com", RestApi::Extras::None);
  WebErrorPtr late;
  held->Execute([&](auto, WebErrorPtr e) { late = e; });
  // With a limit of 1 second the request must still be running after 0.9 and be finished within
  // 0.5 more, so it ends between about 0.9 and 1.4 seconds.
  EXPECT_FALSE(harness.Pump([&] { return held->IsFinished(); }, 0.9));
  ASSERT_TRUE(harness.Pump([&] { return held->IsFinished(); }, 0.5));
  // The time-out is shared by all endpoints; left at 1 second it would carry over into later
  // tests.
  RestApi::BaseEndpoint::SetRequestTimeout(RestApi::BaseEndpoint::kDefaultRequestTimeout);
  // Lets the server finish the reply it is still holding.
  harness.server().server().ReleaseHeld();
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->error, "timeout");
  // No reply came, so there is no HTTP status to report.
  EXPECT_EQ(late->status, -1);
}

}  // namespace
}  // namespace KelvaneNet::Network
