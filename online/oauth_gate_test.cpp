/*
 * Runs an OAuthGate against a local test server and checks which grants go out, which waiters are
 * answered and what stays stored. The fixture gives each test its own store, server and gate. A
 * test queues callbacks made by `Record`, pumps the web poll until they have run, then compares
 * the server's counts and forms with the gate's state. Token replies complete only while pumping,
 * so whatever is checked before a pump is what the gate did at once. Issued tokens are copied out
 * with `KeepSecrets`, because tear-down destroys the server before it searches the log for them.
 */
#include "online/oauth_gate.h"

#include <gtest/gtest.h>

#include "online/online_testing.h"
#include "platform/engine/core/clock_testing.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/string_cipher.h"
#include "sdk/core/unique_id.h"

namespace KelvaneNet::Network {
namespace {

using Foundation::KeyValueStore;
using Testing::KelvConnectTestServer;
using Testing::PumpUntil;

// Serves both as the account's password on the server and as what the sign-in handler types.
// Tear-down also searches the log for it.
constexpr const char* kPassword = "correct-horse-Battery-9";

// Counts the calls instead of setting a flag, so a waiter answered twice shows up. A null `error`
// means success only once `done()` holds; before that it is just the initial value.
struct Outcome {
  int calls = 0;
  std::shared_ptr<OAuthError> error;
  bool done() const { return calls > 0; }
};

// The callback refers to the outcome and the order list and does not copy them, so both must live
// until it has run or been cancelled.
OAuthCallback Record(Outcome& outcome, std::vector<int>* order = nullptr, int tag = 0) {
  return [&outcome, order, tag](std::shared_ptr<OAuthError> error) {
    ++outcome.calls;
    outcome.error = std::move(error);
    if (order) order->push_back(tag);
  };
}

class OAuthGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lowest level lets even the most detailed messages reach the capture. Without it the
    // search for secrets and the checks for logged extras would miss some of them.
    Utils::KelvLogger::SetGlobalLogLevel(Utils::KelvLogger::Severity::Trace);
    KeyValueStore::SetInstance(std::make_unique<Foundation::PlayerPrefsKeyValueStore>());
    StartServer(ostrel::TestWebServer::Mode::Plain);
  }
  void TearDown() override {
    // The gate goes before the server, so no transfer of its own is left when the server stops.
    gate.reset();
    server.reset();
    KeyValueStore::ResetInstance();
    Utils::KelvLogger::SetGlobalLogLevel(std::nullopt);
    // Nothing secret reached the log.
    std::vector<std::string> secrets = {kPassword, KelvConnectTestServer::kClientSecret};
    // Uses the copy, as the server that issued these is gone by now.
    for (const auto& issued : issuedSecrets) secrets.push_back(issued);
    for (const auto& entry : logs.entries())
      for (const auto& secret : secrets) EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
  }

  void StartServer(ostrel::TestWebServer::Mode mode) {
    // Also called a second time by the TLS test, so the old gate must go before its server is
    // replaced.
    gate.reset();
    server = std::make_unique<KelvConnectTestServer>(mode);
    // The id 42 is what the server must report for a user token in the renewal test.
    server->AddUser({42, "elena", "elena@example.org", kPassword, true, {}, {}});
    parameters = server->MakeNetworkParameters();
    gate = std::make_unique<OAuthGate>(parameters);
  }

  // A sign-in handler that types the given credentials once and reports the outcome.
  void UseHandler(std::string login, std::string password) {
    // Stands in for the dialog: it passes the credentials to the gate's own password grant, then
    // reports the result through exactly one of `succeeded` and `abort`. The waiters of the
    // private scope are answered only after that report.
    gate->SetSSOHandler([this, login, password](SSOAuthenticate auth, OnSSOSucceeded succeeded, AbortSSO abort,
                                                std::optional<std::string> path) {
      ++handlerCalls;
      lastConnectPath = path;
      auth(login, password, [succeeded, abort](std::shared_ptr<OAuthError> error) {
        if (error) abort();
        else succeeded();
      });
    });
  }

  // A failed ASSERT in here leaves only this helper, not the calling test, which then goes on
  // without a signed-in user.
  void SignIn() {
    UseHandler("elena", kPassword);
    Outcome signedIn;
    gate->GetPrivateAccessToken(false, Record(signedIn));
    ASSERT_TRUE(PumpUntil([&] { return signedIn.done(); }));
    ASSERT_EQ(signedIn.error, nullptr);
    KeepSecrets();
  }

  // Replaces the earlier copy, so it belongs after the last token a test causes to be issued.
  void KeepSecrets() {
    if (server) issuedSecrets = server->IssuedSecrets();
  }

  // Tells three cases apart: an empty string for no stored value, the plain token, or a marker for
  // a value that does not decipher. The marker keeps a damaged entry from passing as a missing
  // one.
  std::string StoredRefreshToken() {
    if (!KeyValueStore::HasKey("RefreshToken")) return {};
    return Utils::StringCipher::Decrypt(KeyValueStore::GetString("RefreshToken"), Utils::UniqueId::GetUniqueId())
        .value_or("<undecipherable>");
  }

  ostrel::testing::TemporaryPlayerPrefs prefs;
  ostrel::LogCapture logs;
  std::unique_ptr<KelvConnectTestServer> server;
  std::shared_ptr<NetworkParameters> parameters;
  std::unique_ptr<OAuthGate> gate;
  std::vector<std::string> issuedSecrets;
  int handlerCalls = 0;
  std::optional<std::string> lastConnectPath;
};

TEST_F(OAuthGateTest, QueuesWaitersBehindOneGrantPerScope) {
  std::vector<int> order;
  Outcome first, second, third;
  // Both requests are made before any pumping, so the second finds the first one's grant still
  // under way and must join it.
  const auto id1 = gate->GetPublicAccessToken(Record(first, &order, 1));
  const auto id2 = gate->GetPublicAccessToken(Record(second, &order, 2));
  ASSERT_TRUE(id1 && id2);
  EXPECT_NE(*id1, *id2);
  EXPECT_TRUE(gate->IsRetrievingPublicToken());
  ASSERT_TRUE(PumpUntil([&] { return first.done() && second.done(); }));
  // Waiters are kept in a map under their ids, and the first in the queue must be answered first.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(first.error, nullptr);
  EXPECT_EQ(second.error, nullptr);
  EXPECT_EQ(server->GrantCount("client_credentials"), 1);

  // Held now: answered at once, no id, no grant.
  EXPECT_FALSE(gate->GetPublicAccessToken(Record(third)));
  EXPECT_EQ(third.calls, 1);
  EXPECT_EQ(server->GrantCount("client_credentials"), 1);
  EXPECT_TRUE(gate->HasPublicToken());
  EXPECT_FALSE(gate->HasPrivateToken());
  EXPECT_EQ(gate->TokenScope(), "public");

  // A silent private request without any refresh token fails before it returns.
  Outcome silent;
  // No pumping here: with nothing stored to renew from, a silent request has nothing to wait for
  // and gets no id.
  EXPECT_FALSE(gate->GetPrivateAccessToken(true, Record(silent)));
  EXPECT_EQ(silent.calls, 1);
  ASSERT_NE(silent.error, nullptr);
  EXPECT_EQ(silent.error->error, "no_private_token");
  EXPECT_EQ(server->GrantCount("password") + server->GrantCount("refresh_token"), 0);
  EXPECT_FALSE(gate->CancelAccessTokenRequest(12345));
  KeepSecrets();
}

TEST_F(OAuthGateTest, SendsEachGrantInItsExactForm) {
  Outcome pub;
  gate->GetPublicAccessToken(Record(pub));
  ASSERT_TRUE(PumpUntil([&] { return pub.done(); }));
  SignIn();
  // Read before the next gate runs, because using the token makes the server replace it.
  const std::string issuedRefresh = server->CurrentRefreshToken("elena");
  EXPECT_EQ(StoredRefreshToken(), issuedRefresh);
  EXPECT_NE(KeyValueStore::GetString("RefreshToken"), issuedRefresh);

  // A new run: only the stored token is left.
  gate = std::make_unique<OAuthGate>(parameters);
  Outcome silent;
  gate->GetPrivateAccessToken(true, Record(silent));
  ASSERT_TRUE(PumpUntil([&] { return silent.done(); }));
  EXPECT_EQ(silent.error, nullptr);
  KeepSecrets();

  const auto forms = server->TokenForms();
  // One grant for each of the three steps: public, password, refresh. The maps below are compared
  // whole, so an extra field fails as surely as a missing one.
  ASSERT_EQ(forms.size(), 3u);
  const std::string id = KelvConnectTestServer::kClientId, secret = KelvConnectTestServer::kClientSecret;
  EXPECT_EQ(forms[0], (std::map<std::string, std::string>{
                          {"grant_type", "client_credentials"}, {"client_id", id}, {"client_secret", secret}}));
  EXPECT_EQ(forms[1], (std::map<std::string, std::string>{{"grant_type", "password"},
                                                          {"client_id", id},
                                                          {"client_secret", secret},
                                                          {"username", "elena"},
                                                          {"password", kPassword}}));
  EXPECT_EQ(forms[2], (std::map<std::string, std::string>{{"grant_type", "refresh_token"},
                                                          {"client_id", id},
                                                          {"client_secret", secret},
                                                          {"refresh_token", issuedRefresh}}));
  // The rotated token replaced the used one.
  EXPECT_EQ(StoredRefreshToken(), server->CurrentRefreshToken("elena"));
  EXPECT_NE(StoredRefreshToken(), issuedRefresh);
  // The grant type and login name are expected in the log, while tear-down makes sure the password
  // beside them in the same form is not.
  EXPECT_TRUE(logs.Contains("\"grant_type\":\"password\""));
  EXPECT_TRUE(logs.Contains("\"username\":\"elena\""));
}

TEST_F(OAuthGateTest, RefreshFailuresKeepOrDropTheStoredToken) {
  struct Row {
    std::string name;
    int httpStatus;
    std::string body;
    bool deleted;
    std::string error;
    int status;
  };
  // The stored token is dropped only for an error body whose status is 400. The body's own status
  // counts first, and the HTTP status fills in when there is none: the second row has no body
  // status, so HTTP 400 applies and the token goes. The third row says 200 and keeps it. A reply
  // with neither an error nor an access token becomes `no_response` with the HTTP status, and also
  // keeps the token, since it does not say that the token is bad.
  const std::vector<Row> rows = {
      {"400 with a body status", 400, R"({"error":"invalid_grant","status":400,"error_description":"x"})", true,
       "invalid_grant", 400},
      {"400 without a body status", 400, R"({"error":"invalid_grant"})", true, "invalid_grant", 400},
      {"error body with status 200", 200, R"({"error":"invalid_grant","status":200})", false, "invalid_grant", 200},
      {"500 with a non-error body", 500, R"({"message":"oops"})", false, "no_response", 500},
      {"200 without access_token", 200, R"({"token_type":"bearer"})", false, "no_response", 200},
      {"empty body", 502, "", false, "no_response", 502},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new gate for each row, so no state from the previous failure can affect this one.
    gate = std::make_unique<OAuthGate>(parameters);
    const std::string token = server->IssueRefreshToken("elena");
    KeyValueStore::SetString("RefreshToken", Utils::StringCipher::Encrypt(token, Utils::UniqueId::GetUniqueId()));
    // The token itself is valid; the failure comes from the scripted reply alone.
    server->ScriptTokenReply("refresh_token", {row.httpStatus, row.body});
    Outcome silent;
    ASSERT_TRUE(gate->GetPrivateAccessToken(true, Record(silent)));
    ASSERT_TRUE(PumpUntil([&] { return silent.done(); }));
    ASSERT_NE(silent.error, nullptr);
    EXPECT_EQ(silent.error->error, "no_private_token");  // what a silent waiter learns
    EXPECT_EQ(KeyValueStore::HasKey("RefreshToken"), !row.deleted);
    EXPECT_FALSE(gate->HasPrivateToken());
    const std::string extras = "\"error\":\"" + row.error + "\"";
    // The waiter gets only the general error, so the log is where the actual cause and status can
    // be seen.
    EXPECT_TRUE(logs.Contains(extras)) << extras;
    EXPECT_TRUE(logs.Contains("\"status\":" + std::to_string(row.status)));
    // Emptied so that the next row cannot pass on this row's messages.
    logs.Clear();
  }

  // No answer at all (status -1) keeps the stored token.
  {
    auto down = server->MakeNetworkParameters();
    // Nothing listens on this port, so there is no HTTP status and the response keeps its initial
    // -1.
    down->RestAPIHostName = "http://127.0.0.1:" + std::to_string(ostrel::TestWebServer::UnusedPort());
    gate = std::make_unique<OAuthGate>(down);
    KeyValueStore::SetString("RefreshToken", Utils::StringCipher::Encrypt("rt-kept", Utils::UniqueId::GetUniqueId()));
    Outcome silent;
    gate->GetPrivateAccessToken(true, Record(silent));
    ASSERT_TRUE(PumpUntil([&] { return silent.done(); }));
    EXPECT_EQ(silent.error->error, "no_private_token");
    EXPECT_TRUE(KeyValueStore::HasKey("RefreshToken"));
    EXPECT_TRUE(logs.Contains("\"status\":-1"));
  }

  // Interactive: a refused refresh opens the sign-in handler, whose success answers the waiter.
  gate = std::make_unique<OAuthGate>(parameters);
  UseHandler("elena", kPassword);
  // The server never issued this token and refuses it by itself, without a scripted reply.
  KeyValueStore::SetString("RefreshToken", Utils::StringCipher::Encrypt("rt-unknown", Utils::UniqueId::GetUniqueId()));
  gate->SetConnectPath("title-menu");
  Outcome interactive;
  gate->GetPrivateAccessToken(false, Record(interactive));
  ASSERT_TRUE(PumpUntil([&] { return interactive.done(); }));
  EXPECT_EQ(interactive.error, nullptr);
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(lastConnectPath, "title-menu");
  // The path is used up by the sign-in it was set for and does not carry over to the next one.
  EXPECT_FALSE(gate->ConnectPath());

  // A stored value that does not decipher counts as none, and is dropped.
  gate = std::make_unique<OAuthGate>(parameters);
  KeyValueStore::SetString("RefreshToken", "not-a-cipher-text");
  const int grantsBefore = server->GrantCount("refresh_token");
  Outcome garbled;
  // No id and an answer before the call returns: the unreadable value is dropped without a grant,
  // as the unchanged count below confirms.
  EXPECT_FALSE(gate->GetPrivateAccessToken(true, Record(garbled)));
  ASSERT_EQ(garbled.calls, 1);
  EXPECT_EQ(garbled.error->error, "no_private_token");
  EXPECT_FALSE(KeyValueStore::HasKey("RefreshToken"));
  EXPECT_EQ(server->GrantCount("refresh_token"), grantsBefore);
  KeepSecrets();
}

TEST_F(OAuthGateTest, RenewsAnExpiredPrivateSetOnceAndBeforeAPublicRequest) {
  // Installed before the sign-in so that the expiry date is reckoned from this clock. It starts at
  // the present time and then moves only when told to.
  ostrel::FakeClock clock(ostrel::DateTime::UtcNow().Ticks());
  server->SetExpiresIn(1);
  SignIn();
  const std::string firstAccess = *gate->AccessToken();
  // The tokens live for 1 second and the clock moves by 2, so the set has expired without any real
  // waiting.
  clock.AdvanceMilliseconds(2000);
  EXPECT_FALSE(gate->HasPrivateToken());
  EXPECT_FALSE(gate->HasPublicToken());

  Outcome a, b;
  // Both ask before any pumping and must share one refresh. A second grant would send a refresh
  // token that the first had already used up.
  gate->GetPrivateAccessToken(false, Record(a));
  gate->GetPrivateAccessToken(false, Record(b));
  ASSERT_TRUE(PumpUntil([&] { return a.done() && b.done(); }));
  EXPECT_EQ(a.error, nullptr);
  EXPECT_EQ(server->GrantCount("refresh_token"), 1);
  EXPECT_EQ(StoredRefreshToken(), server->CurrentRefreshToken("elena"));
  EXPECT_NE(*gate->AccessToken(), firstAccess);

  // Expired again: a public-scope request renews the user's set first, so the
  // request carries a live user token, not the stale one.
  clock.AdvanceMilliseconds(2000);
  EXPECT_NE(gate->AccessToken(), std::optional<std::string>(firstAccess));
  Outcome pub;
  gate->GetPublicAccessToken(Record(pub));
  ASSERT_TRUE(PumpUntil([&] { return pub.done(); }));
  EXPECT_EQ(pub.error, nullptr);
  EXPECT_EQ(server->GrantCount("refresh_token"), 2);
  // The renewed user set answers the public request too, so no client-credentials grant is needed.
  EXPECT_EQ(server->GrantCount("client_credentials"), 0);
  ASSERT_TRUE(gate->AccessToken());
  // Asks the server whom the token belongs to, which shows that it is still accepted and is the
  // user's, not the application's.
  const auto info = server->Authorize([&] {
    ostrel::TestRequest request;
    request.headers = {{"Authorization", "bearer " + *gate->AccessToken()}};
    return request;
  }());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->userId, 42);
  KeepSecrets();
}

TEST_F(OAuthGateTest, CancellingTheOnlyWaiterAbortsTheGrant) {
  server->HoldTokenReplies(true);
  Outcome cancelled;
  const auto id = gate->GetPublicAccessToken(Record(cancelled));
  ASSERT_TRUE(id);
  // Waits until the grant has reached the server, so the cancellation meets a transfer in flight
  // and not one still to be sent.
  ASSERT_TRUE(PumpUntil([&] { return server->GrantCount("client_credentials") == 1; }));
  EXPECT_TRUE(gate->CancelAccessTokenRequest(*id));
  // The id was removed by the first cancellation, so a second one finds nothing.
  EXPECT_FALSE(gate->CancelAccessTokenRequest(*id));
  server->HoldTokenReplies(false);
  // The held reply is let go only after the cancellation. The pump below then runs its full 0.3,
  // time enough for a late completion to call the cancelled waiter if it still could.
  server->server().ReleaseHeld();
  PumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(cancelled.calls, 0);

  Outcome later;
  gate->GetPublicAccessToken(Record(later));
  ASSERT_TRUE(PumpUntil([&] { return later.done(); }));
  EXPECT_EQ(later.error, nullptr);
  // One aborted grant and one new one. A scope still marked as busy after the abort would leave
  // the later waiter queued with no grant to answer it.
  EXPECT_EQ(server->GrantCount("client_credentials"), 2);
  EXPECT_EQ(cancelled.calls, 0);
  KeepSecrets();
}

TEST_F(OAuthGateTest, AWaiterQueuedDuringTheFlushStartsTheNextGrant) {
  // The script covers one grant only; the retry gets the server's normal reply.
  server->ScriptTokenReply("client_credentials", {503, ""});
  Outcome retried;
  int failures = 0;
  gate->GetPublicAccessToken([&](std::shared_ptr<OAuthError> error) {
    ++failures;
    // This waiter must not be answered with the error now being handed out. It has to wait for a
    // grant of its own, which is why the count below is 2 while the first callback ran just once.
    if (error) gate->GetPublicAccessToken(Record(retried));  // queued while the flush runs
  });
  ASSERT_TRUE(PumpUntil([&] { return retried.done(); }));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(retried.error, nullptr);
  EXPECT_EQ(server->GrantCount("client_credentials"), 2);
  EXPECT_FALSE(logs.Contains("Recursive call"));
  KeepSecrets();
}

TEST_F(OAuthGateTest, OfflineAndPlainHttpToOtherHostsSendNothing) {
  struct Row {
    std::string name;
    std::string host;
    std::string log;
  } rows[] = {
      {"no host", "", "offline"},
      {"plain http off loopback", "http://kelvconnect.example.org", "only loopback hosts"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto offline = ostrel::ScriptableObject::CreateInstance<NetworkParameters>();
    offline->RestAPIHostName = row.host;
    OAuthGate quiet(offline);
    Outcome outcome;
    // A refused address fails inside the call, so there is no id and nothing to pump for.
    EXPECT_FALSE(quiet.GetPublicAccessToken(Record(outcome)));
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error->error, "no_response");
    EXPECT_TRUE(logs.Contains(row.log));
  }
  EXPECT_EQ(server->server().RequestCount(), 0u);
  EXPECT_EQ(OAuthGate(parameters).NetworkParameters()->RestAPIBaseUrl(), server->baseUrl());
  NetworkParameters plain;
  // A host without a scheme gets https, while the loopback address further down keeps the http it
  // was given.
  plain.RestAPIHostName = "api.example.org";
  EXPECT_EQ(plain.RestAPIBaseUrl(), "https://api.example.org");
  plain.RestAPIHostName = "http://127.0.0.1:8080";
  EXPECT_EQ(plain.RestAPIBaseUrl(), "http://127.0.0.1:8080");
}

TEST_F(OAuthGateTest, PinsDecideOverHttpsBeforeAnyFormIsSent) {
  StartServer(ostrel::TestWebServer::Mode::Tls);
  // The fixture server's key, as the hook sees it.
  std::string keyHex;
  {
    // Learns the key from the server itself, through the same certificate hook, so the pins below
    // fit whatever certificate the fixture uses. The handler accepts the connection because only
    // the key is wanted.
    auto probe = ostrel::WebRequest::Get(server->baseUrl() + "/probe");
    probe->SetCACertificateFile(ostrel::TestWebServer::CertificateFile());
    probe->SetCertificateHandler([&](const ostrel::CertificateInfo& info) {
      keyHex = info.publicKeyHex;
      return true;
    });
    probe->WaitBlocking(10);
    ASSERT_FALSE(keyHex.empty());
    // Clears the probe's own request from the server's list.
    server->server().ClearRequests();
  }
  struct Row {
    std::string name;
    std::vector<std::string> pins;
    bool accepted;
  };
  // A pin may be the bare key or the key after exactly 11 characters. "sha256-pin:" has 11, so
  // what follows is the whole key. "sha256-pin" has 10, so skipping 11 also loses the key's first
  // digit and nothing matches. The row of A's has the right length, so it fails on content alone.
  // A list holding only empty pins acts like no pins at all.
  const std::vector<Row> rows = {
      {"exact key", {keyHex}, true},
      {"11 characters and the key", {"sha256-pin:" + keyHex}, true},
      {"10 characters and the key", {"sha256-pin" + keyHex}, false},
      {"another key", {std::string(keyHex.size(), 'A')}, false},
      {"empty pins are ignored", {"", ""}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto pinned = server->MakeNetworkParameters();
    pinned->RestAPIPinPublicKeys = row.pins;
    OAuthGate pinnedGate(pinned);
    server->server().ClearRequests();
    Outcome outcome;
    pinnedGate.GetPublicAccessToken(Record(outcome));
    ASSERT_TRUE(PumpUntil([&] { return outcome.done(); }));
    if (row.accepted) {
      EXPECT_EQ(outcome.error, nullptr);
    } else {
      ASSERT_NE(outcome.error, nullptr);
      EXPECT_EQ(outcome.error->error, "public_key_pinning_error");
      // The connection may end before any request is seen, and then there is nothing to check. If
      // one was seen it must have no body, since the form carries the client secret.
      for (const auto& request : server->server().Requests()) EXPECT_TRUE(request.body.empty());
    }
  }
  KeepSecrets();
}

TEST_F(OAuthGateTest, LogOutDropsTheUserButKeepsThePublicSet) {
  Outcome pub;
  gate->GetPublicAccessToken(Record(pub));
  ASSERT_TRUE(PumpUntil([&] { return pub.done(); }));
  SignIn();
  int updates = 0;
  bool lastWasNone = false;
  // Added after the sign-in, so the updates that the sign-in itself raised are not counted and the
  // log-out must account for exactly one.
  gate->OnUserDetailsUpdated.Add([&](const std::shared_ptr<const RestApi::User>& user) {
    ++updates;
    lastWasNone = user == nullptr;
  });
  gate->LogOut();
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(lastWasNone);
  EXPECT_FALSE(KeyValueStore::HasKey("RefreshToken"));
  EXPECT_FALSE(gate->HasPrivateToken());
  // The public set belongs to the application and not to the user, so requests without a user can
  // go on with no new grant.
  EXPECT_TRUE(gate->HasPublicToken());
  KeepSecrets();
}

}  // namespace
}  // namespace KelvaneNet::Network
