/*
 * Runs endpoint objects from Execute to callback against scripted replies, then checks the
 * requests sent, the outcome delivered and the lines logged. A test queues its replies before the
 * request that takes them, executes an endpoint and pumps until the callback has run or the
 * endpoint reports itself finished. Replies are taken in the order queued, so a sign-in or a page
 * link that sends a request of its own must be counted in. The last two tests do without the
 * fixture: one shows what happens when no shell exists, the other checks pure query and redaction
 * functions.
 */
#include "online/rest_endpoint.h"

#include <gtest/gtest.h>

#include "online/account_endpoints.h"
#include "online/rest_harness_testing.h"
#include "online/rest_transport_testing.h"
#include "online/user_endpoints.h"
#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Network::RestApi {
namespace {

using Foundation::Testing::LogRecorder;
using Testing::FakeRestTransport;
using Network::Testing::RestHarness;

// Counting calls separates a success (one call, null error) from an answer that has not come (no
// call, null error), and shows a callback that ran twice.
struct Outcome {
  int calls = 0;
  WebErrorPtr error;
};

// The returned callback keeps a reference, so the Outcome must live until the endpoint has
// delivered. A later call overwrites the error but still raises the count.
EndpointCallback Record(Outcome& outcome) {
  return [&outcome](WebErrorPtr error) {
    ++outcome.calls;
    outcome.error = std::move(error);
  };
}

class RestEndpointTest : public ::testing::Test {
 protected:
  // The time-out is static and shared by all endpoints, so the one second set by the table test
  // would otherwise carry over into later tests.
  void TearDown() override { BaseEndpoint::SetRequestTimeout(BaseEndpoint::kDefaultRequestTimeout); }

  // Runs a public untyped request against one scripted reply.
  Outcome RunReset(FakeRestTransport::Reply reply, std::shared_ptr<UserPasswordResetPasswordEndpoint>* kept = nullptr) {
    transport.Queue(std::move(reply));
    auto endpoint = std::make_shared<UserPasswordResetPasswordEndpoint>(42);
    Outcome outcome;
    endpoint->Execute(Record(outcome));
    EXPECT_TRUE(harness.Pump([&] { return outcome.calls > 0; }));
    EXPECT_TRUE(endpoint->IsFinished());
    // Hands the endpoint back so that the caller can still ask it for Succeeded() after the
    // outcome has arrived.
    if (kept) *kept = endpoint;
    return outcome;
  }

  RestHarness harness;
  // No endpoint is given this object. Requests reach it simply because it exists, so a test that
  // sends must keep one alive.
  FakeRestTransport transport;
};

TEST_F(RestEndpointTest, StatusAndBodyTable) {
  // The held reply never completes, so that row lasts as long as the time-out: one second here
  // instead of the default thirty.
  BaseEndpoint::SetRequestTimeout(1.0);
  struct Case {
    const char* what;
    FakeRestTransport::Reply reply;
    const char* error;  // null: success
    int status;
    const char* log;  // a line that must be logged, or null
  };
  // An API error keeps the name its body gives ("conflict"), while a body that is empty, lacks
  // "error" or is not JSON falls back to "request_failure" with the HTTP status. The last two rows
  // set the connection-failure flag and the held flag. The held row scripts status 200 yet expects
  // -1, because the reply never arrives and a time-out has no status.
  const Case cases[] = {
      {"204 without a body", {204, ""}, nullptr, 0, "Request Success"},
      {"404 without a body", {404, ""}, "request_failure", 404, "Request Failure"},
      {"409 API error",
       {409, R"({"error":"conflict","status":409,"error_code":"API011","error_description":"E-mail in use"})"},
       "conflict",
       409,
       "Request Failure"},
      {"400 without \"error\"", {400, R"({"status":400,"error_description":"?"})"}, "request_failure", 400, nullptr},
      {"502 with HTML", {502, "<html><body>Bad gateway</body></html>"}, "request_failure", 502, "Json bad format"},
      {"no connection", {-1, "", true}, "request_failure", -1, nullptr},
      {"held past the time-out", {200, "", false, true}, "timeout", -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder for each row, so a line logged by an earlier row cannot satisfy this one.
    LogRecorder log;
    std::shared_ptr<UserPasswordResetPasswordEndpoint> endpoint;
    const Outcome outcome = RunReset(c.reply, &endpoint);
    EXPECT_EQ(outcome.calls, 1);
    if (!c.error) {
      EXPECT_EQ(outcome.error, nullptr);
      EXPECT_TRUE(endpoint->Succeeded());
    } else {
      ASSERT_NE(outcome.error, nullptr);
      EXPECT_EQ(outcome.error->error, c.error);
      EXPECT_EQ(outcome.error->status, c.status);
      EXPECT_FALSE(endpoint->Succeeded());
    }
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log));
    }
  }
  // The API's error carries all four values.
  const Outcome conflict = RunReset(
      {409, R"({"error":"conflict","status":409,"error_code":"API011","error_description":"E-mail in use"})"});
  // A missing error becomes null here, so the assertion below reports it instead of the test
  // crashing.
  const auto* api = conflict.error ? conflict.error->ToChildError<ApiResponseError>() : nullptr;
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->error_code, ApiErrorCodes::API_ERR_EMAIL_CONFLICT);
  EXPECT_EQ(api->error_description, "E-mail in use");
}

TEST_F(RestEndpointTest, HeadersPerMethod) {
  struct Case {
    const char* what;
    // A factory, not an endpoint, so that each object is built inside the loop, after the sign-in.
    std::function<std::shared_ptr<Endpoint<>>()> make;
    const char* method;
    const char* contentType;  // null: none
    const char* body;         // null: none
  };
  // The rows differ in how they treat emptiness. DELETE sends "{}", which is not the same as the
  // absent body of the GET below. The partner PUT writes its empty "remove" list and uses the
  // patch media type, while the PATCH leaves its empty "add" list out and uses the plain JSON
  // type.
  const Case cases[] = {
      {"DELETE carries a body", [] { return std::make_shared<UserPasswordResetPasswordEndpoint>(42); }, "DELETE",
       "application/json; charset=UTF-8", "{}"},
      {"PUT", [] { return std::make_shared<UserEmailNewsletterUpdateEmailEndpoint>("a@bb.com"); }, "PUT",
       "application/json; charset=UTF-8", R"({"email":"a@bb.com"})"},
      {"PUT as patch",
       [] {
         return std::make_shared<UserPartnerLinkUnlinkPartnersEndpoint>(
             std::vector<UserPartnerPartnerData>{{3, "p1"}}, std::vector<UserPartnerPartnerData>{});
       },
       "PUT", "application/prs.qyv-online-features-patch+json", R"({"add":[{"partner":3,"partner_user":"p1"}],"remove":[]})"},
      {"PATCH",
       [] {
         return std::make_shared<UserOnlineFeatureAddRemoveFeaturesEndpoint>(42, std::vector<std::string>{},
                                                                            std::vector<std::string>{"t"});
       },
       "PATCH", "application/json; charset=UTF-8", R"({"remove":["t"]})"},
  };
  // Signing in first gives the gate a private token, which public requests then carry too, so one
  // expected bearer value fits every row.
  ASSERT_TRUE(harness.SignIn());
  const std::string bearer = "bearer " + harness.gate().AccessToken().value_or("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The transport keeps its requests across rows, and the sign-in may have added some, so the
    // check is on growth by one.
    const size_t before = transport.sentCount();
    transport.Queue(204, "");
    Outcome outcome;
    // The test drops its own pointer at the end of this statement. The running execution holds the
    // endpoint until the outcome is delivered.
    c.make()->Execute(Record(outcome));
    ASSERT_TRUE(harness.Pump([&] { return outcome.calls > 0; }));
    ASSERT_EQ(transport.sentCount(), before + 1);
    const auto sent = transport.sent().back();
    EXPECT_EQ(sent.method, c.method);
    // The header is optional, so comparing it with a string also fails when it is absent.
    EXPECT_EQ(sent.Header("Authorization"), bearer);
    EXPECT_TRUE(sent.Header("User-Agent").has_value());
    EXPECT_EQ(sent.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(sent.Header("Content-Type"), c.contentType);
    EXPECT_EQ(sent.body, c.body);
  }
  // A GET has neither a body nor a content type.
  transport.Queue(200, R"({"data":{"user":{"user_id":7}}})");
  auto details = std::make_shared<UserUserGetUserDetailsEndpoint>(7, Extras::None);
  std::shared_ptr<User> user;
  details->Execute([&](std::shared_ptr<User> u, WebErrorPtr) { user = u; });
  // Waits for the end of the execution, not for a user, so a failed read shows up at once in the
  // assertions below.
  ASSERT_TRUE(harness.Pump([&] { return details->IsFinished(); }));
  const auto get = transport.sent().back();
  EXPECT_EQ(get.method, "GET");
  EXPECT_FALSE(get.body.has_value());
  EXPECT_FALSE(get.Header("Content-Type").has_value());
  EXPECT_FALSE(get.Header("Cache-Control").has_value());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->UserId(), 7);
}

TEST_F(RestEndpointTest, APublicSearchWhileSignedInCarriesThePrivateToken) {
  // Queued before the sign-in because signing in fetches the user record, and that request takes
  // the first reply. The search reply is queued afterwards for the same reason.
  transport.Queue(200, R"({"error":false,"status":200,"data":{"user":{"user_id":42,"login_name":"elena",)"
                       R"("email_valid":true}}})");
  ASSERT_TRUE(harness.SignIn());
  ASSERT_TRUE(harness.gate().UserDetails());
  const std::optional<std::string> token = harness.gate().AccessToken();
  ASSERT_TRUE(token.has_value());
  transport.Queue(200, R"({"data":{"total":0,"users":[]}})");
  auto search = std::make_shared<UserSearchByEmailEndpoint>("elena@example.org", Extras::None);
  std::shared_ptr<PaginatedResult<UserSearchResult>> page;
  search->Execute([&](auto p, WebErrorPtr) { page = p; });
  ASSERT_TRUE(harness.Pump([&] { return search->IsFinished(); }));
  ASSERT_EQ(transport.sentCount(), 2u);
  EXPECT_EQ(transport.sent()[0].url,
            harness.server().baseUrl() + "/main/v1/user/me?extras=partners,boardgames,onlinegames,features");
  // The "@" is sent as %40, and "avatar" is requested even though no extras were flagged.
  EXPECT_EQ(transport.sent()[1].url,
            harness.server().baseUrl() + "/main/v1/users?email=elena%40example.org&extras=avatar");
  EXPECT_EQ(transport.sent()[0].Header("Authorization"), "bearer " + *token);
  EXPECT_EQ(transport.sent()[1].Header("Authorization"), "bearer " + *token);
  // The public-scope search asked for no public token of its own.
  EXPECT_EQ(harness.server().GrantCount("client_credentials"), 0);
  EXPECT_EQ(harness.server().GrantCount("password"), 1);
}

TEST_F(RestEndpointTest, WithoutATokenNothingIsSentAndTheGatesErrorArrives) {
  auto endpoint = std::make_shared<UserPasswordResetPasswordEndpoint>();  // private
  endpoint->SetSilentFailure(true);
  Outcome outcome;
  endpoint->Execute(Record(outcome));
  ASSERT_TRUE(harness.Pump([&] { return outcome.calls > 0; }, 2.0));
  ASSERT_NE(outcome.error, nullptr);
  EXPECT_EQ(outcome.error->error, "no_private_token");
  EXPECT_NE(outcome.error->GetOAuthError(), nullptr);
  EXPECT_EQ(transport.sentCount(), 0u);
  EXPECT_TRUE(endpoint->IsFinished());
  // No transfer was ever created, so the status stays at -1 although the endpoint is finished.
  EXPECT_EQ(endpoint->GetHTTPResponseStatus(), -1);
}

TEST_F(RestEndpointTest, PagingFollowsOnlyLinksOnTheRestOrigin) {
  const std::string base = harness.server().baseUrl();
  // The commas are left unencoded on purpose of the comparison below: a link must be requested
  // exactly as the reply spelled it.
  const std::string next = base + "/main/v1/users?ids=1,2&extras=avatar&offset=1&limit=1";
  transport.Queue(200, R"({"data":{"total":2,"users":[{"user_id":1,"login_name":"ann"}],"_links":{"next":")" + next +
                           R"("}}})");
  // The second page mixes both kinds of link: "next" names another host and must be dropped,
  // "prev" is on the REST origin and must be kept.
  transport.Queue(200, R"({"data":{"total":2,"users":[{"user_id":2,"login_name":"bob"}],)"
                       R"("_links":{"next":"https://elsewhere.example/main/v1/users?page=3","prev":")" +
                           base + R"(/main/v1/users?ids=1,2"}}})");
  auto search = std::make_shared<UserSearchByIdEndpoint>(std::vector<int32_t>{1, 2}, Extras::None, 0, 1);
  std::shared_ptr<PaginatedResult<UserSearchResult>> first;
  search->Execute([&](auto page, WebErrorPtr) { first = page; });
  ASSERT_TRUE(harness.Pump([&] { return first != nullptr; }));
  EXPECT_EQ(first->TotalElement, 2);
  ASSERT_EQ(first->Elements.size(), 1u);
  EXPECT_EQ(first->Elements[0].LoginName(), "ann");
  ASSERT_TRUE(first->Next);
  // A link missing from the reply gives an empty function, so callers test the action before
  // calling it.
  EXPECT_FALSE(first->Prev);
  EXPECT_FALSE(first->First);
  EXPECT_FALSE(first->Last);

  LogRecorder log;
  std::shared_ptr<PaginatedResult<UserSearchResult>> second;
  // The action runs on the same endpoint as the search. It is not refused because the first
  // execution has already finished.
  first->Next([&](auto page, WebErrorPtr) { second = page; });
  ASSERT_TRUE(harness.Pump([&] { return second != nullptr; }));
  EXPECT_EQ(transport.sent().back().url, next);
  ASSERT_EQ(second->Elements.size(), 1u);
  EXPECT_EQ(second->Elements[0].LoginName(), "bob");
  EXPECT_FALSE(second->Next);  // another host
  EXPECT_TRUE(second->Prev);
  EXPECT_TRUE(log.Contains("Page link left out"));
  // Building a page only prepares its actions: the usable "prev" link has sent nothing.
  EXPECT_EQ(transport.sentCount(), 2u);
}

TEST_F(RestEndpointTest, LogsLeaveCredentialsOut) {
  LogRecorder log;
  // The secrets sit at different depths and in different letter cases, one of them in an object
  // inside a list, so a check of top-level or exact names would miss some.
  transport.Queue(201, R"({"error":false,"status":201,"data":{"user_id":9,"login_name":"newbie",)"
                       R"("session":{"refresh_token":"rt-SECRET-1","nested":[{"Password":"pw-SECRET-2"}]},)"
                       R"("cognitoToken":"ct-SECRET-3"}})");
  auto signUp = std::make_shared<UserUserSignUpEndpoint>("newbie", "pw-SECRET-0", "new@bb.com", true);
  std::shared_ptr<UserUserSignUpDataJson> reply;
  signUp->Execute([&](auto r, WebErrorPtr) { reply = r; });
  ASSERT_TRUE(harness.Pump([&] { return reply != nullptr; }));
  EXPECT_EQ(reply->data->user_id, 9);
  bool sawSending = false;
  for (const std::string& line : log.Lines()) {
    for (const char* secret : {"pw-SECRET-0", "rt-SECRET-1", "pw-SECRET-2", "ct-SECRET-3"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    if (line.find("Sending Request") != std::string::npos) {
      sawSending = true;
      EXPECT_NE(line.find("\"email\""), std::string::npos) << line;
      EXPECT_NE(line.find("\"newsletter\""), std::string::npos) << line;
      EXPECT_NE(line.find("\"login_name\""), std::string::npos) << line;
      // The member name must be gone as well: credentials are removed from the logged body, not
      // masked, while the members around them stay.
      EXPECT_EQ(line.find("\"password\""), std::string::npos) << line;
    }
  }
  // Without this the checks inside the loop would pass unnoticed if no request had been logged.
  EXPECT_TRUE(sawSending);
  EXPECT_TRUE(log.Contains("Request Success"));
  EXPECT_TRUE(log.Contains("newbie"));
  // The body itself still carries the password.
  EXPECT_NE(transport.sent().back().body->find("pw-SECRET-0"), std::string::npos);
}

TEST_F(RestEndpointTest, OneTransferAtATimeAndAbort) {
  transport.Queue(FakeRestTransport::Reply{200, "", false, true});  // held
  auto endpoint = std::make_shared<UserPasswordResetPasswordEndpoint>(42);
  Outcome first;
  Outcome second;
  endpoint->Execute(Record(first));
  // The request must be on its way before the abort below. Aborting during the token wait would
  // end without any callback, and the test expects one.
  ASSERT_TRUE(harness.Pump([&] { return transport.sentCount() == 1; }));
  {
    LogRecorder log;
    // The refusal is delivered inside Execute itself, so the count is checked without pumping. It
    // leaves the first execution running.
    endpoint->Execute(Record(second));
    EXPECT_EQ(second.calls, 1);
    ASSERT_NE(second.error, nullptr);
    EXPECT_EQ(second.error->error, "request_failure");
    EXPECT_TRUE(log.Contains("Request refused"));
  }
  EXPECT_FALSE(endpoint->IsFinished());
  endpoint->Abort();
  ASSERT_TRUE(harness.Pump([&] { return first.calls > 0; }));
  EXPECT_EQ(first.calls, 1);
  ASSERT_NE(first.error, nullptr);
  EXPECT_EQ(first.error->error, "request_failure");
  EXPECT_EQ(transport.sentCount(), 1u);
  // Finished endpoints may run again.
  transport.Queue(204, "");
  Outcome again;
  endpoint->Execute(Record(again));
  ASSERT_TRUE(harness.Pump([&] { return again.calls > 0; }));
  EXPECT_EQ(again.error, nullptr);
}

TEST_F(RestEndpointTest, RepliesThatDoNotReadFailOnce) {
  struct Case {
    const char* what;
    const char* body;
  };
  // Each row fails at a different stage: the "data" object, the "user" object, the type of a
  // member, and the JSON text itself. All must end in the same error.
  const Case cases[] = {
      {"no data", R"({"error":false,"status":200})"},
      {"no user", R"({"data":{}})"},
      {"wrong type", R"({"data":{"user":{"user_id":"seven"}}})"},
      {"not JSON", "<html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogRecorder log;
    transport.Queue(200, c.body);
    auto details = std::make_shared<UserUserGetUserDetailsEndpoint>(7, Extras::None);
    int calls = 0;
    std::shared_ptr<User> user;
    WebErrorPtr error;
    details->Execute([&](std::shared_ptr<User> u, WebErrorPtr e) {
      ++calls;
      user = u;
      error = e;
    });
    ASSERT_TRUE(harness.Pump([&] { return details->IsFinished(); }));
    // The condition is never true, so this pumps for the full 0.1 seconds and gives a wrong second
    // callback time to arrive.
    harness.Pump([] { return false; }, 0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(user, nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->error, "request_failure");
    // The transfer itself succeeded, so the error carries the real status 200. A caller cannot
    // tell failure from the status alone.
    EXPECT_EQ(error->status, 200);
    EXPECT_TRUE(log.Contains("Unreadable reply"));
  }
}

TEST_F(RestEndpointTest, AbortWhileWaitingForATokenEndsWithoutACallback) {
  // The sign-in dialog stays open: the token never comes.
  SSOAuthenticate heldAuth;
  // The handler stores the answer function without calling it, which keeps the endpoint in its
  // token wait for as long as the test needs.
  harness.gate().SetSSOHandler([&](SSOAuthenticate auth, OnSSOSucceeded, AbortSSO, std::optional<std::string>) {
    heldAuth = std::move(auth);
  });
  auto endpoint = std::make_shared<UserUserGetUserDetailsEndpoint>(Extras::None);  // private
  int calls = 0;
  endpoint->Execute([&](std::shared_ptr<User>, WebErrorPtr) { ++calls; });
  harness.Pump([] { return false; }, 0.1);
  // Shows that the gate really asked for a sign-in, so the abort below hits a token wait and not a
  // transfer.
  EXPECT_TRUE(heldAuth != nullptr);
  EXPECT_FALSE(endpoint->IsFinished());
  endpoint->Abort();
  EXPECT_TRUE(endpoint->IsFinished());
  harness.Pump([] { return false; }, 0.2);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(transport.sentCount(), 0u);
  // A late answer of the dialog reaches nobody.
  heldAuth("elena", RestHarness::kPassword, [](std::shared_ptr<OAuthError>) {});
  harness.Pump([] { return false; }, 0.3);
  EXPECT_EQ(calls, 0);
}

TEST(RestWithoutShellTest, ARequestWithoutAShellFailsInsteadOfHanging) {
  ostrel::testing::TemporaryPlayerPrefs prefs;
  Network::Testing::KelvConnectTestServer server;
  OAuthGate gate(server.MakeNetworkParameters());
  FakeRestTransport transport;
  LogRecorder log;
  // The gate is passed explicitly because there is no shell to take one from, and the constructor
  // throws when it finds none. It is held as a raw pointer, so it is declared before the endpoint
  // and outlives it.
  auto endpoint = std::make_shared<UserPasswordResetPasswordEndpoint>(42, &gate);
  Outcome outcome;
  endpoint->Execute(Record(outcome));
  ASSERT_TRUE(Network::Testing::PumpUntil([&] { return outcome.calls > 0; }));
  ASSERT_NE(outcome.error, nullptr);
  EXPECT_EQ(outcome.error->error, "request_failure");
  EXPECT_EQ(transport.sentCount(), 0u);
  EXPECT_TRUE(log.Contains("No CoreApplication"));
}

TEST(RestQueryTest, ExtrasAndRedaction) {
  EXPECT_EQ(SearchExtrasQuery(Extras::None), "&extras=avatar");
  // The output order is fixed, whatever the order of the flags, and a search has no "partners"
  // part, so that flag adds nothing.
  EXPECT_EQ(SearchExtrasQuery(Extras::Features | Extras::Boardgames | Extras::Partners),
            "&extras=avatar,boardgames,features");
  EXPECT_EQ(UserDetailsExtrasQuery(Extras::None), "");
  // 15 is 1 + 2 + 4 + 8, all four flags together.
  EXPECT_EQ(UserDetailsExtrasQuery(static_cast<Extras>(15)), "?extras=partners,boardgames,onlinegames,features");
  EXPECT_EQ(UserDetailsExtrasQuery(Extras::Onlinegames), "?extras=onlinegames");
  const Json redacted = RedactCredentials(Json::parse(
      R"({"a":1,"PASSWORD":"x","list":[{"access_token":"y","keep":[{"SecretKey":"z"}]}],"inner":{"id_token":"w","ok":true}})"));
  // An object that loses its only member stays as {}, so lists keep their length. Comparing the
  // whole text also checks that the remaining members keep their order.
  EXPECT_EQ(redacted.dump(), R"({"a":1,"list":[{"keep":[{}]}],"inner":{"ok":true}})");
}

}  // namespace
}  // namespace KelvaneNet::Network::RestApi
