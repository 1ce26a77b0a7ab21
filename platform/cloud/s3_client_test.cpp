/*
 * Runs the S3 client against a local S3 server process that the fixture starts once for its whole
 * suite, and checks pure helpers such as naming and parsing without it. A typical test starts an
 * operation, pumps until it is done, then compares the outcome with the bytes, MD5 or request
 * count it expects. Failures come from a proxy placed between client and server, while a client
 * that bypasses the proxy prepares and verifies objects. The fixture's tests share one bucket and
 * it is not emptied between them, so each test keeps to its own key prefix.
 */
#include "platform/cloud/s3_client.h"
#include "varn/source_root.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/cloud/cloud_testing.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/core/clock.h"

namespace ostrel::cloud {
namespace {

using testing::PumpUntil;
using testing::S3Fault;
using testing::S3FaultProxy;
using testing::S3FaultRule;
using testing::S3rverProcess;

constexpr const char* kBucket = "varn-test-saves";

// Builds repeatable bytes whose pattern restarts after 251 positions, a prime, so a block of a
// power-of-two size that is lost, repeated or misplaced changes the content. The seed shifts the
// pattern: seed 1 starts 17, 148, 28 (279 % 251), and seed 2 starts at 34.
std::string Body(size_t size, int seed = 1) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + seed * 17) % 251);
  return body;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Pumps until the operation completes, whether it succeeded or failed, so callers check the
// outcome themselves. A fatal assertion returns from the function it stands in, which must be
// void; on a time-out the calling test therefore carries on with its next line.
template <typename Op>
void Wait(const std::shared_ptr<Op>& op, double seconds = 30) {
  ASSERT_TRUE(PumpUntil([&] { return op->isDone(); }, seconds)) << "the operation did not complete";
}

class S3ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer_ = new S3rverProcess();
    // The error is kept rather than asserted here, so that SetUp can fail each test with the
    // reason the server did not start.
    if (!peer_->Start({kBucket})) startError_ = peer_->error();
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(startError_.empty()) << startError_;
    // Named after the running test, so tests do not share files. Removing the folder first clears
    // what an interrupted run may have left, which matters to the tests that assert a file is
    // absent.
    folder_ = std::filesystem::temp_directory_path() /
              ("varn-s3-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // An empty endpoint keeps the server's own address; the fault tests pass the proxy's instead.
  S3ClientConfig Config(const std::string& endpoint = {}) const {
    S3ClientConfig config = peer_->ClientConfig(kBucket);
    if (!endpoint.empty()) config.endpoint = endpoint;
    // With three attempts and the default jitter of 0.5, the two waits are 0.01 to 0.03 s and 0.02
    // to 0.06 s, so exhausting the retries costs little time.
    config.limits.firstRetryDelaySeconds = 0.02;
    return config;
  }

  static S3rverProcess* peer_;
  static std::string startError_;
  std::filesystem::path folder_;
};

S3rverProcess* S3ClientTest::peer_ = nullptr;
std::string S3ClientTest::startError_;

TEST_F(S3ClientTest, RoundTripsPutHeadGetListAndDelete) {
  S3Client client(Config());
  const std::string body = Body(300 * 1024);
  const std::string md5 = crypto::ToHex(crypto::Md5(std::string_view(body)));
  // The colon and slashes in the key exercise its escaping in the URL and in the signature, and
  // the empty metadata value checks that such a header can still be signed and stored.
  auto put = client.PutObject("us-east-1:a1/slot/SavedGameA", body, {{"title", ""}});
  Wait(put);
  ASSERT_TRUE(put->succeeded()) << put->outcome().code;
  EXPECT_EQ(put->result().etag, md5);

  auto head = client.HeadObject("us-east-1:a1/slot/SavedGameA");
  Wait(head);
  ASSERT_TRUE(head->succeeded()) << head->outcome().code << " " << head->outcome().message;
  EXPECT_EQ(head->result().etag, md5);
  EXPECT_EQ(head->result().size, body.size());
  ASSERT_EQ(head->result().metadata.size(), 1u);
  EXPECT_EQ(head->result().metadata[0].first, "title");

  const auto file = folder_ / "download";
  auto get = client.GetObject("us-east-1:a1/slot/SavedGameA", file.string());
  Wait(get);
  ASSERT_TRUE(get->succeeded()) << get->outcome().code;
  EXPECT_EQ(ReadFile(file), body);

  auto list = client.ListObjectsV2("us-east-1:a1/");
  Wait(list);
  ASSERT_TRUE(list->succeeded());
  // Exactly one match holds only while no other test writes under this prefix.
  ASSERT_EQ(list->result().size(), 1u);
  EXPECT_EQ(list->result()[0].key, "us-east-1:a1/slot/SavedGameA");
  EXPECT_EQ(list->result()[0].etag, md5);

  auto removal = client.DeleteObject("us-east-1:a1/slot/SavedGameA");
  Wait(removal);
  EXPECT_TRUE(removal->succeeded());

  auto missing = client.GetObject("us-east-1:a1/slot/SavedGameA", (folder_ / "gone").string());
  Wait(missing);
  EXPECT_EQ(missing->outcome().kind, CloudOutcome::Kind::ServiceError);
  EXPECT_EQ(missing->outcome().status, 404);
  EXPECT_EQ(missing->outcome().code, "NoSuchKey");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone"));
  // A 404 is a final answer, so it must not use up the retries.
  EXPECT_EQ(missing->outcome().attempts, 1);
}

TEST_F(S3ClientTest, RefusesAnUnknownKeyId) {
  S3ClientConfig config = Config();
  // Only the key id changes; the secret and the rest stay valid, so the refusal can be pinned on
  // the id.
  config.credentials.accessKeyId = "AKIDUNKNOWN";
  S3Client client(config);
  auto list = client.ListObjectsV2("x/");
  Wait(list);
  EXPECT_EQ(list->outcome().kind, CloudOutcome::Kind::ServiceError);
  EXPECT_EQ(list->outcome().status, 403);
  EXPECT_EQ(list->outcome().code, "InvalidAccessKeyId");
}

TEST_F(S3ClientTest, ListsAcrossPagesAndBoundsThePageCount) {
  S3Client client(Config());
  const int total = 2500;
  // Uploads go out in batches of 100, each awaited before the next, which bounds how many requests
  // are in flight at once.
  for (int batch = 0; batch < total; batch += 100) {
    std::vector<std::shared_ptr<S3PutOperation>> puts;
    // Starting at 10000 gives every key five digits, so the listing's byte order equals numeric
    // order and the last key is 10000 + 2499 = 12499.
    for (int i = batch; i < batch + 100; ++i) puts.push_back(client.PutObject("many/" + std::to_string(10000 + i), "x"));
    for (auto& put : puts) {
      Wait(put);
      ASSERT_TRUE(put->succeeded());
    }
  }
  auto list = client.ListObjectsV2("many/");
  Wait(list, 60);
  ASSERT_TRUE(list->succeeded()) << list->outcome().code;
  ASSERT_EQ(list->result().size(), static_cast<size_t>(total));
  EXPECT_EQ(list->result().front().key, "many/10000");
  EXPECT_EQ(list->result().back().key, "many/12499");

  S3ClientConfig bounded = Config();
  // S3 returns at most 1000 keys a page, so 2500 keys need at least three pages and a limit of two
  // must fail the call rather than return a partial list.
  bounded.limits.maxListPages = 2;
  S3Client short_(bounded);
  auto tooLong = short_.ListObjectsV2("many/");
  Wait(tooLong, 60);
  EXPECT_EQ(tooLong->outcome().kind, CloudOutcome::Kind::TransportError);
  EXPECT_EQ(tooLong->outcome().code, "TooManyPages");

  auto empty = client.ListObjectsV2("nobody-here/");
  Wait(empty);
  ASSERT_TRUE(empty->succeeded());
  EXPECT_TRUE(empty->result().empty());
}

TEST_F(S3ClientTest, Boto3ReadsOurObjectsAndWeReadItsObjects) {
  ASSERT_EQ(std::system("/usr/bin/python3 -c 'import boto3' 2>/dev/null"), 0)
      << "boto3 is missing for /usr/bin/python3: run scripts/setup";
  S3Client client(Config());
  const std::string ours = Body(70 * 1024, 3);
  auto put = client.PutObject("interop/ours.bin", ours, {{"title", "from-varn"}});
  Wait(put);
  ASSERT_TRUE(put->succeeded());

  const std::string theirs = Body(5000, 9);
  const auto theirsFile = folder_ / "theirs.bin";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // script reads the file.
  std::ofstream(theirsFile, std::ios::binary) << theirs;
  const std::string command = "/usr/bin/python3 " + std::string(VARN_SOURCE_ROOT) +
                              "/platform/cloud/testdata/boto3_peer.py " + peer_->endpoint() + " " + kBucket +
                              " interop/ours.bin interop/theirs.bin " + theirsFile.string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The pipe is read to its end before closing, so the script cannot block on a full pipe. A
  // non-zero exit status fails the test here, before its output is parsed as JSON.
  ASSERT_EQ(pclose(pipe), 0) << output;
  const auto seen = nlohmann::json::parse(output);
  EXPECT_EQ(seen["hex"].get<std::string>(), crypto::ToHex(crypto::AsBytes(ours)));
  // boto3 reports the ETag with its quotes, whereas the client strips them, so they are put back
  // for the comparison.
  EXPECT_EQ(seen["etag"].get<std::string>(), "\"" + put->result().etag + "\"");
  EXPECT_EQ(seen["metadata"]["title"].get<std::string>(), "from-varn");

  auto get = client.GetObject("interop/theirs.bin", (folder_ / "back.bin").string());
  Wait(get);
  ASSERT_TRUE(get->succeeded());
  EXPECT_EQ(ReadFile(folder_ / "back.bin"), theirs);
  ASSERT_EQ(get->result().info.metadata.size(), 1u);
  EXPECT_EQ(get->result().info.metadata[0].second, "from-boto3");
}

TEST_F(S3ClientTest, RetriesAndGivesUpAsTheFaultsDemand) {
  struct Row {
    std::string name;
    std::vector<S3FaultRule> rules;
    std::string method;  // "GET" or "PUT"
    size_t bodySize;
    bool succeeds;
    std::string code;   // of the failure
    int attempts;       // seen by the proxy for the method and key
    int heads;          // HEAD checks seen by the proxy; -1: either (the kernel may have taken the whole body)
  };
  // In a rule the number picks the matching request to disturb, counted from 1, and 0 disturbs
  // each one. "500 once" therefore takes two attempts, and "500 every time" stops at the default
  // limit of three. When a PUT is dropped after forwarding, the object is already stored: the
  // client finds that out with one HEAD and does not upload again, hence one PUT and one HEAD.
  const std::vector<Row> rows = {
      {"500 once", {{"GET", "", 1, S3Fault::InternalError500}}, "GET", 1000, true, "", 2, 0},
      {"SlowDown twice",
       {{"GET", "", 1, S3Fault::SlowDown503}, {"GET", "", 2, S3Fault::SlowDown503}}, "GET", 1000, true, "", 3, 0},
      {"500 every time", {{"GET", "", 0, S3Fault::InternalError500}}, "GET", 1000, false, "InternalError", 3, 0},
      {"held every time", {{"GET", "", 0, S3Fault::Hold}}, "GET", 1000, false, "Timeout", 3, 0},
      {"dropped before forwarding", {{"GET", "", 1, S3Fault::DropBeforeForward}}, "GET", 1000, true, "", 2, 0},
      {"PUT dropped after forwarding", {{"PUT", "", 1, S3Fault::DropAfterForward}}, "PUT", 100 * 1024, true, "", 1, 1},
      {"reply cut once", {{"GET", "", 1, S3Fault::CutReply}}, "GET", 200 * 1024, true, "", 2, 0},
      {"reply cut every time", {{"GET", "", 0, S3Fault::CutReply}}, "GET", 200 * 1024, false, "ConnectionError", 3, 0},
      {"upload cut once", {{"PUT", "", 1, S3Fault::CutUpload}}, "PUT", 300 * 1024, true, "", 2, -1},
      {"PUT reply held once", {{"PUT", "", 1, S3Fault::Hold}}, "PUT", 1000, true, "", 2, -1},
  };
  // Talks to the server without the proxy, so seeding and checking are neither disturbed nor
  // counted.
  S3Client direct(Config());
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh key. The index is raised here, so the first row uses key "faults/0"
    // but body seed 1 and "file1".
    const std::string key = "faults/" + std::to_string(index++);
    const std::string body = Body(row.bodySize, index);
    if (row.method == "GET") {
      auto seed = direct.PutObject(key, body);
      Wait(seed);
      ASSERT_TRUE(seed->succeeded());
    }
    // A new proxy per row starts its counts at zero. It is declared before the client, so it is
    // destroyed after it.
    S3FaultProxy proxy(peer_->port());
    for (const auto& rule : row.rules) {
      S3FaultRule keyed = rule;
      // The table leaves the key blank because it is known only now; filling it in ties the fault
      // to this row's object.
      keyed.key = key;
      proxy.AddRule(keyed);
    }
    S3ClientConfig config = Config(proxy.endpoint());
    // A held reply fails after about one second instead of the default five, so three held
    // attempts take about three seconds.
    config.limits.stallTimeoutSeconds = 1;
    S3Client client(config);
    const auto file = folder_ / ("file" + std::to_string(index));
    bool ok = false;
    std::string code;
    if (row.method == "GET") {
      auto get = client.GetObject(key, file.string());
      Wait(get);
      ok = get->succeeded();
      code = get->outcome().code;
      if (ok) {
        EXPECT_EQ(ReadFile(file), body);
      }
    } else {
      auto put = client.PutObject(key, body);
      Wait(put);
      ok = put->succeeded();
      code = put->outcome().code;
      auto check = direct.HeadObject(key);
      Wait(check);
      // Asks the server itself, so a PUT reported as successful must also have stored the complete
      // body, however many attempts it took.
      EXPECT_EQ(check->result().etag, crypto::ToHex(crypto::Md5(std::string_view(body))));
    }
    EXPECT_EQ(ok, row.succeeds) << code;
    // Files of earlier successful rows are still in the folder, so the check looks for names that
    // begin with this row's file name, which also catches a partial file with a suffix.
    if (!row.succeeds) {
      EXPECT_EQ(code, row.code);
      // Nothing is left behind: neither the file nor a part file.
      EXPECT_TRUE(std::filesystem::is_empty(folder_) ||
                  std::none_of(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator(),
                               [&](const auto& entry) { return entry.path().filename().string().rfind(file.filename().string(), 0) == 0; }));
    }
    EXPECT_EQ(proxy.Attempts(row.method, key), row.attempts);
    if (row.heads >= 0) {
      EXPECT_EQ(proxy.Attempts("HEAD", key), row.heads);
    }
  }
}

// A wall clock 20 minutes behind.
class LateClock : public ClockSource {
 public:
  // Saves the current source before replacing it, and the destructor puts it back, so the late
  // clock lasts exactly as long as this object.
  LateClock() : previous_(Clock::source()) { Clock::SetSource(this); }
  ~LateClock() override { Clock::SetSource(previous_); }
  int64_t UtcNowTicks() override {
    // Ticks are 100 ns long, hence microseconds times 10, counted from an epoch that
    // kUnixEpochTicks shifts to 1970. Twenty minutes exceeds the 15 that S3 tolerates, so the
    // first signature is refused.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 10 -
           20 * kTicksPerMinute;
  }
  // Stays on the real steady clock, so only the wall time is wrong and elapsed time is still
  // measured correctly.
  int64_t MonotonicNanoseconds() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  ClockSource* previous_;
};

TEST_F(S3ClientTest, LearnsTheServersClockFromOneSkewRefusal) {
  LateClock late;
  S3FaultProxy proxy(peer_->port());  // only counts: the peer itself refuses the skew
  S3Client client(Config(proxy.endpoint()));
  auto first = client.PutObject("skew/a", "first");
  Wait(first);
  ASSERT_TRUE(first->succeeded()) << first->outcome().code;
  // One refused request plus one resent with the corrected time.
  EXPECT_EQ(proxy.Attempts("PUT", "skew/a"), 2);
  // The skew is the server's clock minus ours, so a clock running behind gives a positive value,
  // near 1200 s.
  EXPECT_NEAR(client.clockSkewSeconds(), 20 * 60, 30);
  auto second = client.PutObject("skew/b", "second");
  Wait(second);
  ASSERT_TRUE(second->succeeded());
  // The offset stays with the client, so a later call is signed correctly at its first attempt.
  EXPECT_EQ(proxy.Attempts("PUT", "skew/b"), 1);
}

// Both names become part of the host name in virtual-hosted addressing, so a region such as
// "us-east-1/" or "x.example.com" must be refused before it can change where a request goes. "ab"
// and "abc" sit on either side of the minimum length of three.
TEST(S3ClientNamingTest, ChecksBucketsAndRegions) {
  struct {
    const char* name;
    bool valid;
  } buckets[] = {{"varn-saves", true},  {"a.b.c", true},      {"ab", false},         {"Varn", false},
                 {"-varn", false},      {"varn-", false},     {"a..b", false},       {"192.168.5.4", false},
                 {"a_b", false},        {"xn--abc", false},   {"a.-b", false},       {"abc", true}};
  for (const auto& b : buckets) EXPECT_EQ(S3Client::IsValidBucketName(b.name), b.valid) << b.name;
  struct {
    const char* name;
    bool valid;
  } regions[] = {{"us-east-1", true}, {"us-gov-west-1", true}, {"eu-central-2", true}, {"us-east-1/", false},
                 {"US-EAST-1", false}, {"useast", false},       {"", false},             {"x.example.com", false}};
  for (const auto& r : regions) EXPECT_EQ(S3Client::IsValidRegion(r.name), r.valid) << r.name;

  S3Client invalid({{"k", "s", {}, 0}, "us-east-1", "Bad_Bucket", {}, {}, {}, {}});
  EXPECT_FALSE(invalid.valid());
  auto op = invalid.ListObjectsV2("x/");
  // No Wait is needed: an invalid client returns an operation that has already completed.
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(op->outcome().code, "InvalidRequest");
}

TEST(S3ClientParseTest, ReadsListingsAndRefusesBadOnes) {
  const std::string good =
      "<?xml version=\"1.0\"?><ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
      "<IsTruncated>true</IsTruncated><NextContinuationToken>t+/=</NextContinuationToken>"
      "<Contents><Key>a/b</Key><ETag>&quot;0cc175b9c0f1b6a831c399e269772661&quot;</ETag><Size>1</Size></Contents>"
      "</ListBucketResult>";
  auto page = S3Client::ParseListPage(good, 1024);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->objects.size(), 1u);
  // The entity &quot; is decoded first and the quotes are then stripped, leaving the bare hash.
  EXPECT_EQ(page->objects[0].etag, "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_TRUE(page->truncated);
  // The token is opaque and must come back unchanged, including characters that need escaping in a
  // query string.
  EXPECT_EQ(page->nextContinuationToken, "t+/=");

  // One byte over the limit of 1024 passed to the parser below.
  const std::string longKey(1025, 'k');
  struct {
    const char* name;
    std::string xml;
  } bad[] = {
      {"not xml", "<ListBucketResult"},
      {"other root", "<Error><Code>x</Code></Error>"},
      {"key too long", "<ListBucketResult><Contents><Key>" + longKey + "</Key></Contents></ListBucketResult>"},
      {"empty key", "<ListBucketResult><Contents><Key></Key></Contents></ListBucketResult>"},
      {"bad size", "<ListBucketResult><Contents><Key>a</Key><Size>-1</Size></Contents></ListBucketResult>"},
      {"truncated without token", "<ListBucketResult><IsTruncated>true</IsTruncated></ListBucketResult>"},
  };
  // A truncated page without a token is refused too, since there would be no way to request the
  // rest and the list would look complete.
  for (const auto& b : bad) EXPECT_FALSE(S3Client::ParseListPage(b.xml, 1024)) << b.name;

  // Both parsers must give the same number for the same instant, written here as an HTTP date and
  // below in ISO form. The older style with a full weekday and two-digit year is refused.
  EXPECT_EQ(S3Client::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777.0);
  EXPECT_FALSE(S3Client::ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"));
  EXPECT_EQ(S3Client::ParseServerTime("<Error><ServerTime>1994-11-06T08:49:37Z</ServerTime></Error>"), 784111777.0);
}

}  // namespace
}  // namespace ostrel::cloud
