/*
 * Exercises the probe against local test servers and pins the rule that an answer of any status is
 * success, while connection, certificate and timeout failures are errors. A coroutine started on a
 * host component makes progress as the request scheduler is polled and the engine is ticked, so
 * the tests alternate the two in bounded loops. Device reachability is overridden for the
 * fixture's tests, which keeps the machine's real network state out of the results.
 */
#include "sdk/core/web_checker.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace KelvaneNet::Utils {
namespace {

class Host : public ostrel::Behaviour {};

class WebCheckerTest : public testing::Test {
 protected:
  void SetUp() override {
    ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork);
    host_ = ostrel::GameObject::Create("host")->AddComponent<Host>();
  }
  // The override is static and would carry over into later tests if it were left set.
  void TearDown() override { ostrel::NetworkStatus::SetOverride(std::nullopt); }

  // Runs the callback form to its end; the outcome and the seconds it took.
  std::pair<std::string, double> Probe(const std::string& url) {
    // The callbacks append rather than assign, so a second call would show, as in
    // "successsuccess".
    std::string outcome;
    const auto start = std::chrono::steady_clock::now();
    ostrel::Coroutine probe = host_->StartCoroutine(WebChecker::WebRequest(
        std::function<void()>([&] { outcome += "success"; }), std::function<void()>([&] { outcome += "error"; }), url));
    // The round limit turns a probe that never finishes into a failed expectation instead of a
    // hang.
    for (int i = 0; i < 2000 && !probe.isDone(); ++i) {
      ostrel::WebRequestScheduler::PollWait(5);
      engine_.Tick(0.01f);
    }
    EXPECT_TRUE(probe.isDone());
    return {outcome, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
  }

  ostrel::Engine engine_;
  Host* host_ = nullptr;
};

TEST_F(WebCheckerTest, AnyAnswerIsSuccessAndOnlyAConnectionErrorFails) {
  ostrel::TestWebServer server;
  server.On("GET", "/missing", ostrel::TestWebServer::Respond(404, "nope"));
  server.On("GET", "/broken", ostrel::TestWebServer::Respond(500, "oops"));
  server.On("GET", "/generate", ostrel::TestWebServer::Respond(200, "ok"));
  EXPECT_EQ(Probe(server.baseUrl() + "/missing").first, "success");
  EXPECT_EQ(Probe(server.baseUrl() + "/broken").first, "success");
  EXPECT_EQ(Probe(server.baseUrl() + "/generate").first, "success");
  // A plain GET: no header of the SDK's own.
  for (const auto& request : server.Requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_FALSE(request.HasHeader("X-Client-Version"));
    EXPECT_EQ(request.Header("User-Agent").find("Ostrel/"), std::string::npos);
  }
  EXPECT_EQ(Probe("http://127.0.0.1:" + std::to_string(ostrel::TestWebServer::UnusedPort()) + "/generate").first,
            "error");
}

TEST_F(WebCheckerTest, AnUntrustedCertificateFails) {
  ostrel::TestWebServer server(ostrel::TestWebServer::Mode::Tls);
  server.On("GET", "/generate", ostrel::TestWebServer::Respond(200, "ok"));
  // The handler would answer 200, so the error comes from the rejected certificate and not from
  // the response.
  EXPECT_EQ(Probe(server.baseUrl() + "/generate").first, "error");
}

TEST_F(WebCheckerTest, AHeldAnswerFailsAfterFiveSeconds) {
  ostrel::TestWebServer server;
  server.On("GET", "/generate", [](const ostrel::TestRequest&, ostrel::TestResponse& response) {
    // Keeps the request open without an answer, so the end must come from the probe's own timeout.
    response.holdUntilReleased = true;
  });
  auto [outcome, seconds] = Probe(server.baseUrl() + "/generate");
  server.ReleaseHeld();
  EXPECT_EQ(outcome, "error");
  // The bounds surround the five-second timeout: 4.5 rules out an early failure and 15 leaves room
  // for slow machines.
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 15.0);
}

TEST_F(WebCheckerTest, WithoutReachabilityTheErrorComesAtTheStartWithNoRequest) {
  ostrel::TestWebServer server;
  server.On("GET", "/generate", ostrel::TestWebServer::Respond(200, "ok"));
  // The server would answer 200, so an error with zero requests shows that the probe returned
  // before sending.
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  EXPECT_FALSE(WebChecker::IsNetworkReachable());
  std::string outcome;
  host_->StartCoroutine(WebChecker::WebRequest(std::function<void()>([&] { outcome = "success"; }),
                                               std::function<void()>([&] { outcome = "error"; }),
                                               server.baseUrl() + "/generate"));
  EXPECT_EQ(outcome, "error");  // during the start, before any frame
  EXPECT_EQ(server.RequestCount(), 0u);
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_TRUE(WebChecker::IsNetworkReachable());
}

TEST_F(WebCheckerTest, NullActionsAndTheRoutineForm) {
  ostrel::TestWebServer server;
  server.On("GET", "/generate", ostrel::TestWebServer::Respond(503, "busy"));
  // Both actions are empty, and calling an empty std::function would throw std::bad_function_call;
  // the request count shows that the probe still ran.
  ostrel::Coroutine probe = host_->StartCoroutine(
      WebChecker::WebRequest(std::function<void()>{}, std::function<void()>{}, server.baseUrl() + "/generate"));
  for (int i = 0; i < 1000 && !probe.isDone(); ++i) {
    ostrel::WebRequestScheduler::PollWait(5);
    engine_.Tick(0.01f);
  }
  EXPECT_TRUE(probe.isDone());
  EXPECT_EQ(server.RequestCount(), 1u);

  // The routine form runs the chosen routine to its end inside the probe.
  std::vector<std::string> steps;
  // This lambda is a coroutine that reads `steps` through its closure, so it must be a named
  // object that outlives the run; `name` is taken by value and lives in the coroutine frame.
  auto outcome = [&steps](std::string name) -> ostrel::Routine {
    steps.push_back(name + " begins");
    co_await ostrel::NextFrame{};
    steps.push_back(name + " ends");
  };
  ostrel::Coroutine routine = host_->StartCoroutine(WebChecker::WebRequest(
      WebChecker::RoutineFactory([&] { return outcome("success"); }),
      WebChecker::RoutineFactory([&] { return outcome("error"); }), server.baseUrl() + "/generate"));
  for (int i = 0; i < 1000 && !routine.isDone(); ++i) {
    ostrel::WebRequestScheduler::PollWait(5);
    engine_.Tick(0.01f);
  }
  EXPECT_TRUE(routine.isDone());
  // A 503 is still an answer, so the success routine runs, and its second step needs a further
  // frame before the probe is done.
  EXPECT_EQ(steps, (std::vector<std::string>{"success begins", "success ends"}));
}

TEST(WebCheckerSettingTest, TheDefaultAddressHostIsASetting) {
  EXPECT_EQ(WebChecker::DefaultTargetURL(), "https://api.kelvane.net/generate");
  WebChecker::SetDefaultHost("status.example.org");
  EXPECT_EQ(WebChecker::DefaultTargetURL(), "https://status.example.org/generate");
  // The setting is process-wide, so this last call also puts the default back for other tests.
  WebChecker::SetDefaultHost("");
  EXPECT_EQ(WebChecker::DefaultTargetURL(), "https://api.kelvane.net/generate");
}

}  // namespace
}  // namespace KelvaneNet::Utils
