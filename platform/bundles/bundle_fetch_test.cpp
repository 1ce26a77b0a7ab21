/*
 * Runs complete fetches against a local test server and file URLs, then checks the outcome, the
 * error text and what is left in the cache. SetUp packs one small bundle; its info is what each
 * fetch expects, and the server sends its bytes whole, damaged, late or not at all. RunFetch
 * drives each fetch to its end.
 */
#include "platform/bundles/bundle_fetch.h"

#include <gtest/gtest.h>

#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/bundles/bundles_testing.h"
#include "platform/engine/io/file.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace ostrel::bundles {
namespace {

using testing::BundleTestScope;
using testing::TextEntries;

// Polls until the fetch settles or the deadline passes, with PollWait letting the request advance
// in between. Past the deadline the last Poll can still return Running, which then fails the
// caller's comparison. Polling a settled fetch again only returns the same outcome.
BundleFetch::Outcome RunFetch(BundleFetch& fetch, double seconds = 20) {
  fetch.Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (fetch.Poll() == BundleFetch::Outcome::Running && std::chrono::steady_clock::now() < deadline)
    WebRequestScheduler::PollWait(10);
  return fetch.Poll();
}

class BundleFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes = testing::PackTestBundle({"localization/main/en", TextEntries({{"Main_en.bytes", "KEY,English\n"}}), {}}, &info);
    // The same bytes as a string, the form in which the test server takes a response body.
    body.assign(bytes.begin(), bytes.end());
  }
  BundleTestScope scope;
  BundleInfo info;
  std::vector<uint8_t> bytes;
  std::string body;
};

TEST_F(BundleFetchTest, OutcomesOverTls) {
  TestWebServer server(TestWebServer::Mode::Tls);
  std::string flipped = body;
  // One changed bit keeps the length, so the hash must refuse it. The /short response is a
  // complete reply that lacks 100 bytes, so there the size is at fault.
  flipped[10] ^= 1;
  server.On("GET", "/good", TestWebServer::Respond(200, body, "application/octet-stream"));
  server.On("GET", "/hash", TestWebServer::Respond(200, flipped));
  server.On("GET", "/short", TestWebServer::Respond(200, body.substr(0, body.size() - 100)));
  server.On("GET", "/500", TestWebServer::Respond(500, "oops"));
  server.On("GET", "/drop", [](const TestRequest&, TestResponse& r) {
    r.body = std::string(5000, 'x');
    r.dropConnection = true;
  });
  server.On("GET", "/slow", TestWebServer::Delayed(5, TestWebServer::Respond(200, body)));
  struct Case {
    const char* path;
    BundleFetch::Outcome outcome;
    const char* error;
  };
  // No handler is set for /missing, which gives the 404. The empty text for /drop is found in any
  // error, so that row checks the outcome alone.
  const std::vector<Case> cases = {
      {"/hash", BundleFetch::Outcome::Failed, "SHA-256"},
      {"/short", BundleFetch::Outcome::Failed, "size"},
      {"/missing", BundleFetch::Outcome::Failed, "HTTP 404"},
      {"/500", BundleFetch::Outcome::Failed, "HTTP 500"},
      {"/drop", BundleFetch::Outcome::Retryable, ""},
      {"/slow", BundleFetch::Outcome::Retryable, "timeout"},
  };
  for (const Case& c : cases) {
    // The limit of one second is what makes /slow time out, as its reply is delayed by 5.
    BundleFetch fetch(info, server.baseUrl() + c.path, 1);
    EXPECT_EQ(RunFetch(fetch), c.outcome) << c.path << ": " << fetch.error();
    EXPECT_NE(fetch.error().find(c.error), std::string::npos) << c.path << ": " << fetch.error();
    EXPECT_FALSE(BundleCache::IsCached(info)) << c.path;
    // Nothing is left behind but empty folders.
    for (auto& [file, content] : testing::Snapshot(BundleSettings::CacheFolder())) ADD_FAILURE() << c.path << " left " << file;
  }
  // Comes last because it fills the cache, and the cases above require that the same bundle is not
  // cached.
  BundleFetch good(info, server.baseUrl() + "/good", 5);
  ASSERT_EQ(RunFetch(good), BundleFetch::Outcome::Installed) << good.error();
  EXPECT_TRUE(BundleCache::IsCached(info));
  EXPECT_EQ(File::ReadAllBytes(BundleCache::PathFor(info)), bytes);
}

TEST_F(BundleFetchTest, PeerIsVerifiedAndSchemesAreChecked) {
  TestWebServer tls(TestWebServer::Mode::Tls);
  tls.On("GET", "/good", TestWebServer::Respond(200, body));
  BundleSettings::SetCACertificateFile("");  // the system's bundle does not know the test CA
  BundleFetch untrusted(info, tls.baseUrl() + "/good", 5);
  // A certificate that cannot be verified counts as a connection error, so it is Retryable and not
  // Failed.
  EXPECT_EQ(RunFetch(untrusted), BundleFetch::Outcome::Retryable);
  EXPECT_NE(untrusted.error().find("SSL"), std::string::npos) << untrusted.error();

  TestWebServer plain;
  plain.On("GET", "/good", TestWebServer::Respond(200, body));
  BundleFetch refused(info, plain.baseUrl() + "/good", 5);
  EXPECT_EQ(RunFetch(refused), BundleFetch::Outcome::Failed);
  // The server saw nothing: the address is refused before a request is made.
  EXPECT_EQ(plain.RequestCount(), 0u);
  BundleSettings::SetAllowInsecureHttp(true);
  // A new fetch is needed, as the refused one has settled and would not start again.
  BundleFetch allowed(info, plain.baseUrl() + "/good", 5);
  EXPECT_EQ(RunFetch(allowed), BundleFetch::Outcome::Installed) << allowed.error();

  struct Url {
    const char* url;
    bool allowed;
  };
  // Set back, since the table below expects plain http to be refused.
  BundleSettings::SetAllowInsecureHttp(false);
  // The scheme may be in upper case, and "jar:" is refused even when it appears later in a file
  // URL.
  for (const Url& u : std::vector<Url>{{"https://host/x", true},
                                       {"HTTPS://host/x", true},
                                       {"file:///shipped/x", true},
                                       {"file:///a/jar:b", false},
                                       {"http://host/x", false},
                                       {"ftp://host/x", false},
                                       {"jar:file:///a!/x", false},
                                       {"relative/x", false}})
    EXPECT_EQ(BundleSettings::IsAllowedUrl(u.url), u.allowed) << u.url;
}

TEST_F(BundleFetchTest, FileUrlsFetchShippedBundles) {
  // Has the same name and contents as the bundle packed in SetUp, so the file written here must
  // agree with the size and hash in info.
  testing::WriteBundleFolder(scope.shipped(), {{"localization/main/en", TextEntries({{"Main_en.bytes", "KEY,English\n"}}), {}}});
  BundleFetch fetch(info, "file://" + Path::Combine(scope.shipped(), info.file), 5);
  ASSERT_EQ(RunFetch(fetch), BundleFetch::Outcome::Installed) << fetch.error();
  EXPECT_TRUE(BundleCache::IsCached(info));
}

}  // namespace
}  // namespace ostrel::bundles
