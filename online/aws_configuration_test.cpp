/*
 * Drives AWSConfiguration from the identity fetch through the credentials to uploads, listings,
 * downloads and deletes, against an S3 server process and a test account server. One storage
 * server serves the whole fixture suite, while the harness, the sign-in and the home folder are
 * set up again for each test. Init returns before its work ends, so the tests pump the harness
 * until a condition holds or the time runs out. After each fixture test the captured log is
 * searched for tokens and keys.
 */
#include "online/aws_configuration.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "online/oauth_gate.h"
#include "online/online_testing.h"
#include "online/rest_harness_testing.h"
#include "platform/cloud/cloud_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "sdk/core/key_value_store.h"

namespace KelvaneNet::Network::AWS {
namespace {

using Testing::KelvConnectTestServer;
using Testing::PumpUntil;

// The replacement ignores word borders, so "varn-saves-development" becomes
// "varn-saves-prodelopment", while a name without "dev" stays as it is.
TEST(AWSConfigurationNamingTest, BucketRuleAndPoolRegion) {
  struct {
    const char* given;
    const char* used;
  } buckets[] = {{"varn-dev-saves", "varn-prod-saves"},
                 {"devdev", "prodprod"},
                 {"varn-saves-development", "varn-saves-prodelopment"},
                 {"varn-saves", "varn-saves"}};
  for (const auto& b : buckets) EXPECT_EQ(AWSConfiguration::ProductionBucketName(b.given), b.used) << b.given;
  EXPECT_EQ(AWSConfiguration::PoolRegion("eu-west-3:9a1b-22"), "eu-west-3");
  EXPECT_EQ(AWSConfiguration::PoolRegion("us-east-1:a:b"), "us-east-1");
  EXPECT_FALSE(AWSConfiguration::PoolRegion("no-colon-here"));
  // A colon at the very start leaves no text for the region, so the result is none rather than an
  // empty string.
  EXPECT_FALSE(AWSConfiguration::PoolRegion(":x"));
}

class AWSConfigurationTest : public ::testing::Test {
 protected:
  // The bucket is created under its production name, because the "varn-dev-saves" handed out in
  // SetUp is renamed before use. A failed start is kept as text, and the SetUp of each test then
  // reports it.
  static void SetUpTestSuite() {
    peer_ = new ostrel::cloud::testing::S3rverProcess();
    if (!peer_->Start({"varn-prod-saves"})) startError_ = peer_->error();
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(startError_.empty()) << startError_;
    // The most detailed level gives the search for secrets in TearDown as many messages as
    // possible to look through.
    Utils::KelvLogger::SetGlobalLogLevel(Utils::KelvLogger::Severity::Trace);
    home_ = std::filesystem::path(prefs.folder()) / "home";
    std::filesystem::create_directories(home_);
    ostrel::Application::SetPersistentDataPath(home_.string());
    harness = std::make_unique<Testing::RestHarness>();
    // 42 is the user id the tests pass to Init. The bucket is given with its "dev" name, so a
    // working upload also proves the renaming.
    harness->server().SetCloudIdentity(42, {"us-east-1:5e1f-77", "cognito-token-5f0c2e", "us-east-1:0c3e-aa",
                                            "varn-dev-saves", "us-east-1"});
    harness->gate().NetworkParameters()->S3Endpoint = peer_->endpoint();
    ASSERT_TRUE(harness->SignIn());
  }
  void TearDown() override {
    if (!harness) return;  // the peer did not start: SetUp stopped before making it
    // The log has to be printed here, while the harness that holds it still exists.
    if (HasFailure())
      for (const auto& entry : harness->logs().entries()) std::fprintf(stderr, "log: %s\n", entry.message.c_str());
    std::vector<std::string> secrets = harness->Secrets();
    secrets.push_back("cognito-token-5f0c2e");
    secrets.push_back(KelvConnectTestServer::kSessionToken);
    secrets.push_back(KelvConnectTestServer::kCredentialsAccessKeyId);  // the key id and the secret key
    for (const auto& entry : harness->logs().entries())
      for (const auto& secret : secrets) EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
    harness.reset();
    // The data path and the log level are process-wide and would otherwise carry over into the
    // next test.
    ostrel::Application::SetPersistentDataPath({});
    Utils::KelvLogger::SetGlobalLogLevel(std::nullopt);
  }

  bool Pump(const std::function<bool()>& done, double seconds = 10) { return harness->Pump(done, seconds); }
  ostrel::LogCapture& logs() { return harness->logs(); }
  KelvConnectTestServer& server() { return harness->server(); }
  OAuthGate* gate() { return &harness->gate(); }

  std::string WriteLocal(const std::string& name, const std::string& content) {
    const auto path = home_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps the byte count equal to the content's length.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  static ostrel::cloud::testing::S3rverProcess* peer_;
  static std::string startError_;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  std::unique_ptr<Testing::RestHarness> harness;
  std::filesystem::path home_;
};

ostrel::cloud::testing::S3rverProcess* AWSConfigurationTest::peer_ = nullptr;
std::string AWSConfigurationTest::startError_;

TEST_F(AWSConfigurationTest, StoresUnderTheIdentityPrefixEndToEnd) {
  AWSConfiguration aws(gate());
  aws.Init(42);
  ASSERT_TRUE(Pump([&] { return aws.IsS3ClientInitialized(); }));
  EXPECT_EQ(aws.S3BucketName(), "varn-prod-saves");
  EXPECT_EQ(aws.IdentityId(), "us-east-1:5e1f-77");
  EXPECT_EQ(server().CredentialsCalls(), 1);

  int uploaded = 0;
  auto up = aws.UploadObjectToS3Async(WriteLocal("deleted.json", "{\"GUIDs\": []}"), "DeletedGUIDs",
                                      [&] { ++uploaded; }, {{"x-amz-meta-title", ""}});
  ASSERT_TRUE(Pump([&] { return up->isDone(); }));
  EXPECT_EQ(uploaded, 1);

  std::vector<ostrel::cloud::S3Object> listed;
  auto list = aws.ListObjectsFromS3Async([&](const std::vector<ostrel::cloud::S3Object>& objects) { listed = objects; });
  ASSERT_TRUE(Pump([&] { return list->isDone(); }));
  // Expects exactly one object, so nothing else may be stored under this identity on the shared
  // server; the delete further down removes it again.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].key, "us-east-1:5e1f-77/DeletedGUIDs");

  std::string downloadedTo;
  auto down = aws.DownloadObjectFromS3Async("DeletedGUIDs", [&](const std::string& path) { downloadedTo = path; });
  ASSERT_TRUE(Pump([&] { return down->isDone(); }));
  ASSERT_FALSE(downloadedTo.empty());
  EXPECT_EQ(std::filesystem::path(downloadedTo).parent_path(), home_);
  // The uploaded text {"GUIDs": []} is 13 bytes long, so a cut or padded download would show here.
  EXPECT_EQ(std::filesystem::file_size(downloadedTo), 13u);

  // A missing object still ends the operation but never calls onComplete, so the wait is on the
  // handle and not on the callback.
  int missingCalls = 0;
  auto missing = aws.DownloadObjectFromS3Async("nothing/here", [&](const std::string&) { ++missingCalls; });
  ASSERT_TRUE(Pump([&] { return missing->isDone(); }));
  EXPECT_EQ(missingCalls, 0);
  EXPECT_TRUE(logs().Contains("Error encountered ***. Message:'NoSuchKey (HTTP 404)' when reading object"));

  int deleted = 0;
  auto removal = aws.DeleteObjectFromS3Async("DeletedGUIDs", [&] { ++deleted; });
  ASSERT_TRUE(Pump([&] { return removal->isDone(); }));
  EXPECT_EQ(deleted, 1);
  // The placeholder entry makes the last check meaningful: the list can only end up empty if the
  // callback ran and replaced it.
  listed = {{"x", "y", 0, ""}};
  auto empty = aws.ListObjectsFromS3Async([&](const std::vector<ostrel::cloud::S3Object>& objects) { listed = objects; });
  ASSERT_TRUE(Pump([&] { return empty->isDone(); }));
  EXPECT_TRUE(listed.empty());
}

// Each row breaks one step of the setup and names the log text that must follow. Whatever step
// fails, the outcome is the same: no client, and storage calls that end at once.
TEST_F(AWSConfigurationTest, MakesNoClientWhenAStepFails) {
  struct Row {
    std::string name;
    std::function<void()> script;
    std::string log;
  };
  const std::vector<Row> rows = {
      {"credentials refused", [&] { server().ScriptCredentialsReply({400, R"({"__type":"NotAuthorizedException","message":"no"})"}); },
       "Cognito credentials request failed: NotAuthorizedException"},
      {"identity without data", [&] { server().ScriptIdentityReply({200, R"({"error":false,"status":200})"}); },
       "lacks a field"},
      {"identity with an empty field",
       [&] {
         // Only the token is empty here, which shows that an empty field is treated like an absent
         // one.
         server().ScriptIdentityReply({200, R"({"error":false,"status":200,"data":{"identityId":"a","cognitoToken":"",)"
                                          R"("identityPoolId":"us-east-1:x","s3Bucket":"b","s3BucketRegion":"us-east-1"}})"});
       },
       "lacks a field"},
      {"pool id without a region",
       [&] {
         server().ScriptIdentityReply({200, R"({"error":false,"status":200,"data":{"identityId":"a","cognitoToken":"t",)"
                                          R"("identityPoolId":"nocolon","s3Bucket":"bbb","s3BucketRegion":"us-east-1"}})"});
       },
       "names no region"},
      {"identity refused", [&] { server().ScriptIdentityReply({500, ""}); }, "request_failure"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.script();
    // Two rows expect the same text, so a message left from the row before could pass for this
    // one's.
    logs().Clear();
    AWSConfiguration aws(gate());
    aws.Init(42);
    Pump([&] { return logs().Contains(row.log); }, 5);
    // The condition is never true, so this pumps for the full 0.2 seconds and gives a wrongly made
    // client time to appear.
    Pump([] { return false; }, 0.2);
    EXPECT_TRUE(logs().Contains(row.log)) << row.log;
    EXPECT_FALSE(aws.IsS3ClientInitialized());
    bool called = false;
    auto handle = aws.ListObjectsFromS3Async([&](const auto&) { called = true; });
    // Checked without pumping: with no client the handle comes back already done.
    EXPECT_TRUE(handle->isDone());
    EXPECT_FALSE(called);
  }
}

TEST_F(AWSConfigurationTest, ADisposeDuringTheCredentialsCallMakesNothing) {
  server().HoldCredentialsReplies(true);
  AWSConfiguration aws(gate());
  aws.Init(42);
  // Waits until the request has reached the server, so that Dispose falls between the request and
  // its reply.
  ASSERT_TRUE(Pump([&] { return server().CredentialsCalls() == 1; }));
  aws.Dispose();
  // Holding is switched off first, then the reply already held is let go, so it arrives after
  // Dispose. The half second of pumping gives it time to be handled.
  server().HoldCredentialsReplies(false);
  server().server().ReleaseHeld();
  Pump([] { return false; }, 0.5);
  EXPECT_FALSE(aws.IsS3ClientInitialized());
  EXPECT_TRUE(aws.IsDisposed());
}

}  // namespace
}  // namespace KelvaneNet::Network::AWS
