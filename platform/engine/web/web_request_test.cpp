/*
 * Runs web requests against small local HTTP and TLS servers and checks what the caller gets back
 * and what the server recorded. A typical test registers replies on a TestWebServer, builds a
 * request, drives it with WaitBlocking or PollUntil on the test's own thread, then compares
 * result, error and body with the server's journal of requests. Nothing moves unless something
 * polls, so waiting loops have to poll or run the frame hooks. The scheduler and the reachability
 * override are shared by the whole process, so tests finish or abort their transfers and clear the
 * override before they end.
 */
#include "platform/engine/web/web_request.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Result = WebRequest::Result;

// From testdata/web/README.md: the openssl command line's pin of the fixture key.
constexpr const char* kFixturePin = "dLOCHM2mk5yFLK1MRwjh/di+U3MftNaE/t8uE/ylW5E=";

// Polls until the predicate holds or a generous guard expires (no timing is asserted).
template <typename Pred>
bool PollUntil(Pred pred, double guardSeconds = 10.0) {
  // The steady clock keeps the guard right when the system time is changed during a run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(guardSeconds);
  // The predicate is tested before the first poll and again after each one, so a condition that
  // already holds returns without touching the network. The deadline is looked at only while the
  // predicate is false, so a result that arrives late in the last poll still counts.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    WebRequestScheduler::PollWait(10);
  }
  return true;
}

// Parsing throws when the body is not JSON, which would hide the real failure, so callers assert
// that the request succeeded before they come here.
nlohmann::json EchoOf(const WebRequest& request) { return nlohmann::json::parse(request.downloadHandler().text()); }

// Converts the fixture's PEM file to DER through OpenSSL, independently of the code under test. A
// missing or unreadable file gives an empty vector, which makes the comparisons that use it fail
// instead of crashing.
std::vector<std::uint8_t> FixtureCertificateDer() {
  std::vector<std::uint8_t> der;
  FILE* file = std::fopen(TestWebServer::CertificateFile().c_str(), "r");
  if (!file) return der;
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (!cert) return der;
  // The pointer must start as null: i2d_X509 then allocates the buffer itself and hands over
  // ownership, which is why OPENSSL_free follows. On failure the length is not positive, nothing
  // is copied, and freeing the null pointer does nothing.
  unsigned char* buffer = nullptr;
  int length = i2d_X509(cert, &buffer);
  if (length > 0) der.assign(buffer, buffer + length);
  OPENSSL_free(buffer);
  X509_free(cert);
  return der;
}

// A directory of its own for one test, removed with the object. The process id separates test
// processes running side by side, and the counter separates instances within one process.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = fs::path(::testing::TempDir()) /
            ("web_request_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a directory left by a crashed run could have the same name.
    // Clearing it first lets tests compare the exact list of entries.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    // The error_code overload does not throw on a file system error, which matters because an
    // exception leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make comparisons with a
    // fixed list stable.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// Reads in binary mode so that bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file, so a test that cares about the difference has to check
// existence itself.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Repeats the alphabet, so index 25 is 'z' and index 26 is 'a' again. Lost, doubled or reordered
// pieces usually show up in a comparison, which a body of one repeated character would not reveal.
std::string Pattern(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// ---------------------------------------------------------------------------

TEST(WebRequestTest, EveryMethodSendsItsHeadersAndBody) {
  // Sends one request per table row, one after another, and checks it from both ends: the echoed
  // JSON shows what arrived, the request object shows what the caller sees.
  TestWebServer server;
  server.On("*", "/echo", TestWebServer::Echo());
  const std::string url = server.baseUrl() + "/echo?x=1";

  // Each row holds a factory rather than a request, so the request is built inside the loop under
  // its own trace. An empty contentType means that the header is not checked for that row.
  struct Case {
    std::string method;
    std::function<std::shared_ptr<WebRequest>()> make;
    std::string body;
    std::string contentType;
  };
  const std::vector<Case> cases = {
      {"GET", [&] { return WebRequest::Get(url); }, "", ""},
      {"POST", [&] { return WebRequest::Post(url, R"({"a":1})", "application/json"); }, R"({"a":1})",
       "application/json"},
      {"PUT", [&] { return WebRequest::Put(url, "put body", "text/plain"); }, "put body", "text/plain"},
      {"PATCH", [&] { return WebRequest::Patch(url, "[1,2]", "application/json; charset=UTF-8"); }, "[1,2]",
       "application/json; charset=UTF-8"},
      {"DELETE", [&] { return WebRequest::Delete(url); }, "", ""},
      {"DELETE",
       [&] {
         // DELETE has no factory that takes a body, so body and content type are added by hand.
         // The row shows that a body set this way is sent and does not change the method.
         auto r = WebRequest::Delete(url);
         r->SetBody(std::string_view("[\"gone\"]"));
         r->SetRequestHeader("Content-Type", "application/json");
         return r;
       },
       "[\"gone\"]", "application/json"},
      {"POST",
       [&] {
         // No Content-Type is set here, yet the row expects application/octet-stream: a body
         // without a declared type must go out as plain bytes, not as libcurl's usual form type
         // for POST.
         auto r = std::make_shared<WebRequest>(url, "POST");
         r->SetBody(std::vector<std::uint8_t>{'r', 'a', 'w'});
         return r;
       },
       "raw", "application/octet-stream"},
      {"OPTIONS", [&] { return std::make_shared<WebRequest>(url, "OPTIONS"); }, "", ""},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " with body \"" + c.body + "\"");
    auto request = c.make();
    ASSERT_TRUE(request->SetRequestHeader("X-Test", "value for " + c.method));
    ASSERT_TRUE(request->SetRequestHeader("Authorization", "bearer abc"));
    ASSERT_TRUE(request->WaitBlocking(10));
    // Stops here on failure, since the echo parsed below exists only for a successful reply.
    ASSERT_EQ(request->result(), Result::Success) << request->error();
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->method(), c.method);
    auto echo = EchoOf(*request);
    EXPECT_EQ(echo["method"], c.method);
    EXPECT_EQ(echo["path"], "/echo");
    EXPECT_EQ(echo["query"]["x"], "1");
    EXPECT_EQ(echo["body"], c.body);
    EXPECT_EQ(echo["headers"]["x-test"], "value for " + c.method);
    EXPECT_EQ(echo["headers"]["authorization"], "bearer abc");
    if (!c.contentType.empty()) {
      EXPECT_EQ(echo["headers"]["content-type"], c.contentType);
    }
    // libcurl can add "Expect: 100-continue" to uploads on its own and then wait for an interim
    // reply before sending the body. The requests must go out without it.
    EXPECT_FALSE(echo["headers"].contains("expect"));
    EXPECT_EQ(request->GetResponseHeader("X-Echo-Method"), c.method);
  }

  // HEAD stands outside the table because its reply has no body to parse. The method is read from
  // the X-Echo-Method header instead, and the body must be empty.
  auto head = WebRequest::Head(url);
  ASSERT_TRUE(head->WaitBlocking(10));
  EXPECT_EQ(head->result(), Result::Success) << head->error();
  EXPECT_EQ(head->responseCode(), 200);
  EXPECT_EQ(head->GetResponseHeader("X-Echo-Method"), "HEAD");
  EXPECT_TRUE(head->downloadHandler().data().empty());

  // The eight rows and the HEAD request make nine entries. Comparing by index works because each
  // request finished before the next was sent. A count above nine would mean that something was
  // sent twice.
  const auto journal = server.Requests();
  ASSERT_EQ(journal.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(journal[i].method, cases[i].method);
    EXPECT_TRUE(journal[i].bodyReceived);
  }
}

TEST(WebRequestTest, PostFormPercentEncodesAsRfc3986) {
  // The fields cover characters with a meaning in forms: '+', '&' and '=' inside a value must be
  // escaped, or the server would split it differently. The 'ö' is two UTF-8 bytes and becomes
  // %C3%B6, "~._-" stays as it is, and an empty value keeps its "empty=".
  TestWebServer server;
  server.On("POST", "/form", TestWebServer::Echo());
  auto request = WebRequest::PostForm(server.baseUrl() + "/form", {{"grant_type", "password"},
                                                                    {"user name", "a+b&c=d"},
                                                                    {"pass", "p@ss/wörd~._-"},
                                                                    {"empty", ""}});
  ASSERT_TRUE(request->WaitBlocking(10));
  ASSERT_EQ(request->result(), Result::Success) << request->error();
  auto echo = EchoOf(*request);
  EXPECT_EQ(echo["headers"]["content-type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(echo["body"], "grant_type=password&user%20name=a%2Bb%26c%3Dd&pass=p%40ss%2Fw%C3%B6rd~._-&empty=");

  // Decoding takes more than encoding produces: a bare '+' becomes a space, while %2B becomes a
  // real plus sign. So "a%2Bb" gives "a+b", but "d+e" gives "d e".
  EXPECT_EQ(WebRequest::UnEscapeURL("a%2Bb%26c%3Dd+e%20f"), "a+b&c=d e f");
  // A percent sign without two hex digits behind it is kept, and the decoder must not read past
  // the end of the text looking for them.
  EXPECT_EQ(WebRequest::UnEscapeURL("100%"), "100%");
  // The round trip covers a slash, a two-byte character, a space and a control byte.
  EXPECT_EQ(WebRequest::UnEscapeURL(WebRequest::EscapeURL("p@ss/wörd \x01")), "p@ss/wörd \x01");
}

TEST(WebRequestTest, ErrorStatusIsProtocolErrorWithReadableBody) {
  // A reply with an error status is still a complete reply: the status and the body must be
  // readable, and only the result tells it from a success. The first row has no handler on the
  // server and relies on its built-in 404 answer.
  TestWebServer server;
  server.On("GET", "/fail", TestWebServer::Respond(500, R"({"error":"boom"})", "application/json"));
  server.On("POST", "/conflict", TestWebServer::Respond(409, R"({"error_code":"API011"})", "application/json"));
  struct Case {
    std::shared_ptr<WebRequest> request;
    long status;
    std::string body;
  };
  std::vector<Case> cases = {
      {WebRequest::Get(server.baseUrl() + "/missing"), 404, "Not Found"},
      {WebRequest::Get(server.baseUrl() + "/fail"), 500, R"({"error":"boom"})"},
      {WebRequest::Post(server.baseUrl() + "/conflict", "{}", "application/json"), 409, R"({"error_code":"API011"})"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.request->url());
    ASSERT_TRUE(c.request->WaitBlocking(10));
    EXPECT_EQ(c.request->result(), Result::ProtocolError);
    EXPECT_EQ(c.request->responseCode(), c.status);
    EXPECT_EQ(c.request->downloadHandler().text(), c.body);
    // Only the status number is required in the message, so the reason text around it can change
    // without breaking the test.
    EXPECT_NE(c.request->error().find(std::to_string(c.status)), std::string::npos) << c.request->error();
    EXPECT_FALSE(c.request->timedOut());
  }
}

TEST(WebRequestTest, ConnectionFailuresAreConnectionErrors) {
  // Both rows fail before any HTTP reply exists, so the status must stay 0. The port is one that
  // nothing listens on, and the .invalid domain is reserved so that it never resolves.
  struct Case {
    std::string url;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(TestWebServer::UnusedPort()) + "/", "Cannot connect to destination host"},
      {"http://no-such-host.invalid/", "Cannot resolve destination host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = WebRequest::Get(c.url);
    // This limit lies below the 10 second guard. A lookup or connect that hangs then ends as a
    // timeout and fails the error checks below, instead of leaving the request in flight.
    request->timeout = 5;
    ASSERT_TRUE(request->WaitBlocking(10));
    EXPECT_EQ(request->result(), Result::ConnectionError);
    EXPECT_EQ(request->error(), c.error);
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_FALSE(request->timedOut());
  }
}

TEST(WebRequestTest, SlowServerTimesOut) {
  // The reply comes after 3 seconds and the limit is 1, while the guard of 10 is well above both.
  // If the timeout were ignored, the request would succeed with "late" and the checks would report
  // it.
  TestWebServer server;
  server.On("GET", "/slow", TestWebServer::Delayed(3.0, TestWebServer::Respond(200, "late")));
  auto request = WebRequest::Get(server.baseUrl() + "/slow");
  request->timeout = 1;
  ASSERT_TRUE(request->WaitBlocking(10));
  EXPECT_EQ(request->result(), Result::ConnectionError);
  EXPECT_TRUE(request->timedOut());
  EXPECT_NE(request->error().find("timeout"), std::string::npos) << request->error();
  EXPECT_TRUE(request->downloadHandler().text().empty());
}

TEST(WebRequestTest, StalledTransfersTimeOutButSlowOnesGoOn) {
  TestWebServer server;
  server.On("GET", "/held", TestWebServer::Delayed(5.0, TestWebServer::Respond(200, "late")));
  // 8 pieces 0.4 s apart: slow, never silent for two whole seconds.
  server.On("GET", "/trickle", TestWebServer::Slow(std::string(8, 'x'), 1, 0.4));
  // The two rows differ in silence, not in length: both replies take more than the 2 second limit,
  // but only the first leaves the connection quiet for that long.
  struct Row {
    const char* path;
    bool timesOut;
  } rows[] = {{"/held", true}, {"/trickle", false}};
  for (const auto& row : rows) {
    auto request = WebRequest::Get(server.baseUrl() + row.path);
    // The trickled body needs about 8 x 0.4 = 3.2 seconds in total. It passes only because the
    // stall clock starts again whenever bytes arrive. A limit on the whole transfer would cut it
    // off.
    request->stallTimeout = 2;
    // Covers connection setup only. Both replies take far longer than half a second, so the
    // trickle row would fail if this limit also applied to the transfer itself.
    request->connectTimeout = 0.5;
    ASSERT_TRUE(request->WaitBlocking(10));
    EXPECT_EQ(request->timedOut(), row.timesOut) << row.path;
    EXPECT_EQ(request->result(), row.timesOut ? Result::ConnectionError : Result::Success) << row.path;
  }
}

// A reply held once the body is sent ends at the stall limit too, not when
// an average of the upload's speed has decayed seconds later.
TEST(WebRequestTest, AReplyHeldAfterAnUploadTimesOutAtTheStallLimit) {
  TestWebServer server;
  server.On("PUT", "/held", TestWebServer::Delayed(10.0, TestWebServer::Respond(200, "late")));
  auto request = WebRequest::Put(server.baseUrl() + "/held", std::string(200 * 1024, 'u'), "application/octet-stream");
  request->stallTimeout = 1;
  // The guard sits between the 1 second stall limit and the 10 second reply. A stall noticed only
  // after several more seconds would run past 4 and fail here, even if it were then reported
  // correctly.
  ASSERT_TRUE(request->WaitBlocking(4));
  EXPECT_TRUE(request->timedOut());
  EXPECT_EQ(request->result(), Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request timeout");
  server.Stop();
}

TEST(WebRequestTest, CutRepliesAndCutUploadsFailTheTransfer) {
  TestWebServer server;
  // The server promises 10000 bytes and closes the connection after 5000, so the transfer must not
  // pass as a short but successful download.
  server.On("GET", "/cut", [](const TestRequest&, TestResponse& response) {
    response.body = std::string(10000, 'c');
    response.cutAfterBytes = 5000;
  });
  server.On("PUT", "/upload", TestWebServer::Respond(200, "stored"));
  // Cuts uploads to one path after 64 KiB. Returning nullopt leaves other requests alone, so the
  // download in the same test is unaffected.
  server.SetUploadCut([](const TestRequest& request) -> std::optional<std::size_t> {
    if (request.path == "/upload") return 64 * 1024;
    return std::nullopt;
  });
  auto cut = WebRequest::Get(server.baseUrl() + "/cut");
  ASSERT_TRUE(cut->WaitBlocking(10));
  EXPECT_EQ(cut->result(), Result::ConnectionError);
  // An upper bound, since how many of the 5000 bytes are delivered before the break is noticed is
  // not fixed.
  EXPECT_LE(cut->downloadedBytes(), 5000u);

  auto upload = WebRequest::Put(server.baseUrl() + "/upload", std::string(512 * 1024, 'u'), "application/octet-stream");
  ASSERT_TRUE(upload->WaitBlocking(10));
  // Only success is ruled out. Which failure is reported depends on how the closed connection is
  // noticed, so the test does not name one.
  EXPECT_NE(upload->result(), Result::Success);
  // The journal also holds the cut upload, with bodyReceived false and exactly the 64 KiB that the
  // server read before closing.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].bodyReceived);
  EXPECT_EQ(requests[1].body.size(), 64u * 1024);
}

TEST(WebRequestTest, AbortEndsTransferMidDownload) {
  // The 64 KiB body goes out in 16 pieces 0.05 seconds apart, which takes most of a second and
  // leaves ample time to abort after the first bytes have arrived.
  TestWebServer server;
  const std::string body = Pattern(64 * 1024);
  server.On("GET", "/big", TestWebServer::Slow(body, 4096, 0.05));
  auto request = WebRequest::Get(server.baseUrl() + "/big");
  auto op = request->SendWebRequest();
  int completions = 0;
  op->AddCompleted([&](AsyncOperation&) { ++completions; });
  ASSERT_TRUE(PollUntil([&] { return request->downloadedBytes() > 0; }));
  ASSERT_FALSE(request->isDone());

  // On the polling thread the abort takes effect inside this call: the operation is complete and
  // its callback has run before the next line, with no poll in between. Aborting from another
  // thread works differently and is tested further down.
  request->Abort();
  EXPECT_TRUE(request->isDone());
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(request->result(), Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_LT(request->downloadedBytes(), body.size());
  // The transfer must also have left the scheduler, not just been marked as done, or later polls
  // would go on driving it.
  EXPECT_EQ(WebRequestScheduler::activeCount(), 0u);

  // Later polls and a second abort change nothing.
  const auto received = request->downloadedBytes();
  WebRequestScheduler::PollWait(20);
  request->Abort();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(request->downloadedBytes(), received);
  EXPECT_EQ(request->error(), "Request aborted");
}

TEST(WebRequestTest, AbortBeforeSendingSendsNothing) {
  TestWebServer server;
  server.On("GET", "/x", TestWebServer::Respond(200, "x"));
  auto request = WebRequest::Get(server.baseUrl() + "/x");
  // An abort before sending already ends the request. The later send still returns an operation,
  // so callers need no special case, but that operation is complete from the start.
  request->Abort();
  auto op = request->SendWebRequest();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(request->result(), Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  // Gives a transfer started by mistake the chance to reach the server before the journal is
  // counted.
  WebRequestScheduler::PollWait(20);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(WebRequestTest, ProgressStaysWithinZeroAndOneAndReachesOne) {
  TestWebServer server;
  const std::string body = Pattern(32 * 1024);
  server.On("GET", "/big", TestWebServer::Slow(body, 4096, 0.02));
  server.On("POST", "/upload", TestWebServer::Respond(200, "ok"));

  auto request = WebRequest::Get(server.baseUrl() + "/big");
  auto op = request->SendWebRequest();
  // Sending alone moves nothing; the progress can rise only once something polls.
  EXPECT_EQ(op->progress(), 0.0f);
  std::vector<float> opSamples, downloadSamples;
  // The predicate doubles as the sampler and runs once before the first poll and once after each.
  // It records both values before asking isDone(), so the two lists have equal length and the last
  // sample is from the finished state.
  ASSERT_TRUE(PollUntil([&] {
    opSamples.push_back(op->progress());
    downloadSamples.push_back(request->downloadProgress());
    return request->isDone();
  }));
  ASSERT_EQ(request->result(), Result::Success) << request->error();
  EXPECT_EQ(request->downloadHandler().text(), body);
  EXPECT_EQ(request->downloadedBytes(), body.size());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(request->downloadProgress(), 1.0f);

  // Each 4096-byte piece is one eighth of the body, so the first one moves the fraction to 0.125.
  // At least one sample must fall strictly between 0 and 1, since a value that jumps from start to
  // finish would satisfy the range checks alone.
  bool between = false;
  for (std::size_t i = 0; i < downloadSamples.size(); ++i) {
    EXPECT_GE(opSamples[i], 0.0f);
    EXPECT_LE(opSamples[i], 1.0f);
    EXPECT_GE(downloadSamples[i], 0.0f);
    EXPECT_LE(downloadSamples[i], 1.0f);
    if (i > 0) {
      // The download fraction must never go back, which a progress bar would show as a jump.
      EXPECT_GE(downloadSamples[i], downloadSamples[i - 1]);
    }
    between |= downloadSamples[i] > 0.0f && downloadSamples[i] < 1.0f;
  }
  EXPECT_TRUE(between) << "no intermediate progress in " << downloadSamples.size() << " polls";

  const std::string upload = Pattern(200 * 1024);
  auto post = WebRequest::Post(server.baseUrl() + "/upload", upload, "application/octet-stream");
  EXPECT_EQ(post->uploadProgress(), 0.0f);
  ASSERT_TRUE(post->WaitBlocking(10));
  ASSERT_EQ(post->result(), Result::Success) << post->error();
  // The fraction is 1 for any finished request, so the byte count in the next check and the body
  // length on the server are what prove that the whole upload was sent.
  EXPECT_EQ(post->uploadProgress(), 1.0f);
  EXPECT_EQ(post->uploadedBytes(), upload.size());
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].body.size(), upload.size());
}

TEST(WebRequestTest, DownloadToFileReplacesOnlyOnSuccess) {
  // Works in one directory throughout, so its exact list of entries shows whether a temporary file
  // was left behind.
  TestWebServer server;
  const std::string body = Pattern(20000);
  server.On("GET", "/file", TestWebServer::Slow(body, 5000, 0.0));
  server.On("GET", "/slowfile", TestWebServer::Slow(body, 1000, 0.05));
  ScratchDir dir;
  const fs::path target = dir.path() / "bundle.bin";

  {
    SCOPED_TRACE("success");
    auto request = WebRequest::Get(server.baseUrl() + "/file");
    request->SetDownloadToFile(target.string());
    ASSERT_TRUE(request->WaitBlocking(10));
    ASSERT_EQ(request->result(), Result::Success) << request->error();
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_EQ(request->downloadedBytes(), body.size());
    // A successful body goes to the file only. The handler stays empty although the byte counter
    // has the full size.
    EXPECT_TRUE(request->downloadHandler().data().empty());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bundle.bin"});
  }

  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before the next request runs. It differs from the downloaded body, so an overwritten target is
  // noticed.
  std::ofstream(target, std::ios::binary | std::ios::trunc) << "previous";
  struct Case {
    std::string name;
    std::string url;
    bool abortMidway;
    Result result;
  };
  // The rows fail at different stages: after a complete error reply, before any connection, and in
  // the middle of the body. Each must leave the old target and no other file.
  const std::vector<Case> failures = {
      {"404", server.baseUrl() + "/missing", false, Result::ProtocolError},
      {"refused", "http://127.0.0.1:" + std::to_string(TestWebServer::UnusedPort()) + "/file", false,
       Result::ConnectionError},
      {"aborted", server.baseUrl() + "/slowfile", true, Result::ConnectionError},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    auto request = WebRequest::Get(c.url);
    request->SetDownloadToFile(target.string());
    request->SendWebRequest();
    // Waits for the first bytes, because an abort before that might find no temporary file to
    // clean up. The slow body takes about a second in 20 pieces, so it is still running at this
    // point.
    if (c.abortMidway) {
      ASSERT_TRUE(PollUntil([&] { return request->downloadedBytes() > 0; }));
      EXPECT_EQ(dir.Entries().size(), 2u);  // the partial temporary file
      request->Abort();
    }
    ASSERT_TRUE(request->WaitBlocking(10));
    EXPECT_EQ(request->result(), c.result);
    EXPECT_EQ(ReadFile(target), "previous");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bundle.bin"});
  }
  // The rows above prove that an existing target is kept. This one proves that a target that did
  // not exist is not created by a failed download.
  auto missing = WebRequest::Get(server.baseUrl() + "/missing");
  missing->SetDownloadToFile((dir.path() / "other.bin").string());
  ASSERT_TRUE(missing->WaitBlocking(10));
  EXPECT_EQ(missing->downloadHandler().text(), "Not Found");  // error bodies stay readable
  EXPECT_FALSE(fs::exists(dir.path() / "other.bin"));
}

TEST(WebRequestTest, CertificateHandlerSeesServerKeyAndCanRejectBeforeAnyRequest) {
  // Kept-alive connections: a pinned request must not ride on a connection
  // that an earlier request left open.
  TestWebServer server(TestWebServer::Mode::Tls, /*keepAlive=*/true);
  server.On("POST", "/token", TestWebServer::Respond(200, "token"));
  const std::string url = server.baseUrl() + "/token";

  std::vector<CertificateInfo> seen;
  // Sends the same POST with or without a pin and returns the finished request. It uses
  // EXPECT_TRUE because gtest's ASSERT macros work only in functions that return void.
  auto send = [&](std::optional<std::string> pin) {
    auto request = WebRequest::Post(url, "client_secret=s3cret", "application/x-www-form-urlencoded");
    request->SetCACertificateFile(TestWebServer::CertificateFile());
    if (pin) {
      // The pin is captured by value since the handler lives on in the returned request after this
      // lambda's parameter is gone. The list is captured by reference and outlives the requests.
      request->SetCertificateHandler([&seen, pin](const CertificateInfo& info) {
        seen.push_back(info);
        return info.spkiSha256Base64 == *pin;
      });
    }
    EXPECT_TRUE(request->WaitBlocking(10));
    return request;
  };

  // Goes first on purpose: it leaves an open connection on which no handler has seen the
  // certificate, and the pinned request after it must not reuse that connection.
  auto unpinned = send(std::nullopt);
  ASSERT_EQ(unpinned->result(), Result::Success) << unpinned->error();

  auto accepted = send(kFixturePin);
  ASSERT_EQ(accepted->result(), Result::Success) << accepted->error();
  EXPECT_EQ(accepted->downloadHandler().text(), "token");
  EXPECT_FALSE(accepted->certificateRejected());
  ASSERT_FALSE(seen.empty());
  // Refers into the list of seen certificates, so it must not be used after the loop below clears
  // that list.
  const CertificateInfo& info = seen.front();
  EXPECT_EQ(info.certificateDer, FixtureCertificateDer());
  EXPECT_EQ(info.pin(), std::string("sha256//") + kFixturePin);
  EXPECT_FALSE(info.subjectPublicKeyInfoDer.empty());
  // Two digits per byte means that leading zeros are kept: a byte 0x04 is written "04", not "4".
  EXPECT_EQ(info.publicKeyHex.size(), info.publicKey.size() * 2);
  EXPECT_EQ(info.publicKeyHex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(info.subject.find("localhost"), std::string::npos);
  ASSERT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(server.Requests()[1].body, "client_secret=s3cret");

  // The first round follows the accepted pinned request, the second an unpinned one, so a wrong
  // pin is tried after both kinds of earlier connection.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    seen.clear();
    // Taken again in each round because the successful request at the end of the round adds one to
    // the journal.
    const std::size_t before = server.RequestCount();
    auto rejected = send("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    EXPECT_EQ(rejected->result(), Result::ConnectionError);
    EXPECT_TRUE(rejected->certificateRejected());
    // The rejection happens during the handshake, before any HTTP is exchanged, so there is no
    // status and the secret in the body is not sent.
    EXPECT_EQ(rejected->responseCode(), 0);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(server.RequestCount(), before) << "the server received the rejected request";
    // Leaves an open connection behind for the next round.
    EXPECT_EQ(send(std::nullopt)->result(), Result::Success);
  }
}

TEST(WebRequestTest, PeerVerificationIsOnByDefault) {
  TestWebServer server(TestWebServer::Mode::Tls);
  server.On("GET", "/", TestWebServer::Respond(200, "hello"));
  int handlerCalls = 0;

  // No CA file is set, so the fixture certificate is checked against the system bundle and fails
  // there. The handler would accept it, which shows that a handler can only add a check and not
  // replace the chain check.
  auto untrusted = WebRequest::Get(server.baseUrl() + "/");
  untrusted->SetCertificateHandler([&](const CertificateInfo&) {
    ++handlerCalls;
    return true;
  });
  ASSERT_TRUE(untrusted->WaitBlocking(10));
  EXPECT_EQ(untrusted->result(), Result::ConnectionError);
  EXPECT_NE(untrusted->error().find("SSL"), std::string::npos) << untrusted->error();
  EXPECT_FALSE(untrusted->certificateRejected());
  EXPECT_EQ(handlerCalls, 0) << "a handler must not override a failed chain check";

  // The same server without verification and without a handler succeeds, so the failure above came
  // from the chain check and not from the connection.
  auto unverified = WebRequest::Get(server.baseUrl() + "/");
  unverified->SetVerifyPeer(false);
  ASSERT_TRUE(unverified->WaitBlocking(10));
  EXPECT_EQ(unverified->result(), Result::Success) << unverified->error();
  EXPECT_EQ(unverified->downloadHandler().text(), "hello");

  // Without verification the handler still has the last word.
  auto pinnedOff = WebRequest::Get(server.baseUrl() + "/");
  pinnedOff->SetVerifyPeer(false);
  pinnedOff->SetCertificateHandler([&](const CertificateInfo&) {
    ++handlerCalls;
    return false;
  });
  ASSERT_TRUE(pinnedOff->WaitBlocking(10));
  EXPECT_EQ(pinnedOff->result(), Result::ConnectionError);
  EXPECT_TRUE(pinnedOff->certificateRejected());
  // The counter was still 0 after the first request, so a call counted here belongs to this one.
  EXPECT_GE(handlerCalls, 1);
  // Of the three attempts only the unverified one may arrive; the other two must end during the
  // handshake.
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(WebRequestTest, HeaderInjectionIsRefused) {
  TestWebServer server;
  server.On("GET", "/echo", TestWebServer::Echo());
  // Has to exist before the first refused header, since the log lines checked below are written
  // while SetRequestHeader runs.
  LogCapture log;
  auto request = WebRequest::Get(server.baseUrl() + "/echo");
  // The rows attack both the name and the value. The row with the NUL passes its length, 6 + 1 +
  // 13 = 20, because the string would otherwise end at the NUL and look harmless. Content-Length
  // and Transfer-Encoding are refused in any letter case, as the transfer frames the body itself.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"X-A", "s3cret\r\nX-Injected: 1"},
      {"X-A", "s3cret\nX-Injected: 1"},
      {"X-A", "s3cret\rX-Injected: 1"},
      {"X-A", std::string("s3cret\0X-Injected: 1", 20)},
      {"X-Injected: 1\r\nX-A", "v"},
      {"X-A\n", "v"},
      {"Bad Name", "v"},
      {"X:Y", "v"},
      {"", "v"},
      {"Content-Length", "0"},
      {"transfer-encoding", "chunked"},
      {"Authorization: Bearer s3cret", "v"},
      {"Bearer-s3cret", "line\nbreak"},
  };
  for (const auto& [name, value] : refused) {
    // PrintToString writes control characters as escapes, so a failing row can be read in the test
    // output.
    SCOPED_TRACE(testing::PrintToString(name) + " = " + testing::PrintToString(value));
    EXPECT_FALSE(request->SetRequestHeader(name, value));
  }
  // One error per refused header, so none is dropped silently. The last two rows put the token
  // into the name, which is why the message may quote neither the name nor the value.
  EXPECT_EQ(log.Count(LogType::Error), refused.size());
  EXPECT_FALSE(log.Contains("s3cret")) << "header names and values may be tokens and stay out of the log";
  EXPECT_FALSE(log.Contains("X-Injected"));
  EXPECT_TRUE(log.Contains(LogType::Error, "a request header was refused: its value contains a line break"));
  EXPECT_TRUE(request->SetRequestHeader("X-Good", "kept"));
  // Names match without regard to case, so this replaces the value above instead of adding a
  // second header. The new spelling may differ, as the lookup below does too.
  EXPECT_TRUE(request->SetRequestHeader("x-good", "replaced"));
  EXPECT_EQ(request->GetRequestHeader("X-GOOD"), "replaced");
  EXPECT_EQ(request->GetRequestHeader("X-A"), "");
  // A refused header leaves the request usable: it is still sent, with the accepted header and
  // none of the others.
  ASSERT_TRUE(request->WaitBlocking(10));
  ASSERT_EQ(request->result(), Result::Success) << request->error();
  auto headers = EchoOf(*request)["headers"];
  EXPECT_EQ(headers["x-good"], "replaced");
  EXPECT_FALSE(headers.contains("x-injected"));
  EXPECT_FALSE(headers.contains("x-a"));

  // A method that could carry a line break is accepted by the constructor and reported only when
  // the request is sent, as a DataProcessingError.
  auto badMethod = std::make_shared<WebRequest>(server.baseUrl() + "/echo", "GET /x HTTP/1.1\r\nX-Injected:");
  ASSERT_TRUE(badMethod->WaitBlocking(10));
  EXPECT_EQ(badMethod->result(), Result::DataProcessingError);
  // The URL carries a space and line breaks that would form a second request on the wire. It fails
  // as malformed before anything is sent, and the count of 1 below belongs to the valid request.
  auto badUrl = WebRequest::Get(server.baseUrl() + "/echo HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /echo");
  ASSERT_TRUE(badUrl->WaitBlocking(10));
  EXPECT_EQ(badUrl->result(), Result::ConnectionError);
  EXPECT_EQ(badUrl->error(), "Malformed URL");
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(WebRequestTest, ResponseHeadersMatchIgnoringCase) {
  TestWebServer server;
  server.On("GET", "/h", [](const TestRequest&, TestResponse& response) {
    response.body = "ok";
    response.SetHeader("X-Custom-Thing", "abc");
    response.SetHeader("X-Multi", "1");
    response.SetHeader("X-Multi", "2");
  });
  auto request = WebRequest::Get(server.baseUrl() + "/h");
  ASSERT_TRUE(request->WaitBlocking(10));
  ASSERT_EQ(request->result(), Result::Success) << request->error();
  EXPECT_EQ(request->GetResponseHeader("x-custom-thing"), "abc");
  EXPECT_EQ(request->GetResponseHeader("X-CUSTOM-THING"), "abc");
  EXPECT_TRUE(request->HasResponseHeader("x-multi"));
  EXPECT_EQ(request->GetResponseHeader("x-multi"), "1, 2");
  EXPECT_EQ(request->GetResponseHeader("X-Absent"), "");
  EXPECT_FALSE(request->HasResponseHeader("X-Absent"));
  int contentLength = 0;
  // The list keeps names as they were received, so this comparison is exact, unlike
  // GetResponseHeader. If the header were absent, the value would stay 0 and the check against the
  // two bytes of "ok" would fail.
  for (const auto& [name, value] : request->GetResponseHeaders())
    if (name == "Content-Length") contentLength = std::stoi(value);
  EXPECT_EQ(contentLength, 2);
}

// An endless answer ends as soon as it passes the limit, in memory and to a
// file; a body of exactly the limit is taken whole.
TEST(WebRequestTest, BodyLimitEndsTransfersAsSoonAsItIsPassed) {
  TestWebServer server;
  server.On("GET", "/endless", [](const TestRequest&, TestResponse& r) { r.endless = true; });
  const std::string body = Pattern(20000);
  server.On("GET", "/fixed", TestWebServer::Respond(200, body));
  ScratchDir dir;
  struct Case {
    const char* name;
    const char* path;
    bool toFile;
    std::uint64_t limit;
    bool succeeds;
  };
  // The last two rows straddle the edge for a 20000-byte body: a limit of 20000 succeeds, 19999
  // fails. The endless rows use 1 MiB, which a reply without an end is certain to pass.
  const Case cases[] = {
      {"endless to memory", "/endless", false, 1u << 20, false},
      {"endless to a file", "/endless", true, 1u << 20, false},
      {"exactly the limit", "/fixed", true, 20000, true},
      {"one byte over", "/fixed", false, 19999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir.path() / "body.bin";
    auto request = WebRequest::Get(server.baseUrl() + c.path);
    request->maxBodySize = c.limit;
    if (c.toFile) request->SetDownloadToFile(target.string());
    ASSERT_TRUE(request->WaitBlocking(20));
    // Holds for failed rows too: the piece that would cross the limit is neither counted nor kept
    // beyond it.
    EXPECT_LE(request->downloadedBytes(), c.limit);
    EXPECT_LE(request->downloadHandler().data().size(), c.limit);
    if (c.succeeds) {
      EXPECT_EQ(request->result(), Result::Success) << request->error();
      EXPECT_EQ(ReadFile(target), body);
      // The rows share one target path, and the failure rows require an empty directory, so a
      // successful row has to clean up after itself.
      fs::remove(target);
    } else {
      EXPECT_EQ(request->result(), Result::DataProcessingError);
      EXPECT_NE(request->error().find("limit of " + std::to_string(c.limit) + " bytes"), std::string::npos)
          << request->error();
      EXPECT_TRUE(dir.Entries().empty());  // neither the target nor a partial file
    }
  }
  // The server did not stream on for long once the client left.
  EXPECT_LT(server.EndlessBytesSent(), 64u << 20);
}

TEST(WebRequestTest, HttpsOnlyRedirectsRefuseAWayToHttp) {
  TestWebServer plain;
  plain.On("GET", "/new", TestWebServer::Respond(200, "plain"));
  TestWebServer tls(TestWebServer::Mode::Tls);
  tls.On("GET", "/new", TestWebServer::Respond(200, "secure"));
  const std::string plainTarget = plain.baseUrl() + "/new";
  tls.On("GET", "/to-http", [plainTarget](const TestRequest&, TestResponse& r) {
    r.status = 302;
    r.SetHeader("Location", plainTarget);
  });
  tls.On("GET", "/to-https", [](const TestRequest&, TestResponse& r) {
    r.status = 302;
    // A relative address resolves against the https address that was asked for, so this redirect
    // stays on https and is allowed.
    r.SetHeader("Location", "/new");
  });
  struct Case {
    const char* path;
    bool httpsOnly;
    Result result;
    const char* body;
  };
  // The third row repeats the first without the restriction. Its success shows that the redirect
  // and the plain server work, so the first row fails because of the setting alone.
  const Case cases[] = {{"/to-http", true, Result::DataProcessingError, ""},
                        {"/to-https", true, Result::Success, "secure"},
                        {"/to-http", false, Result::Success, "plain"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.httpsOnly ? " https only" : " any"));
    // The plain server is shared by the rows, so the check compares with the count before this
    // request rather than with zero.
    const size_t plainBefore = plain.RequestCount();
    auto request = WebRequest::Get(tls.baseUrl() + c.path);
    request->SetCACertificateFile(TestWebServer::CertificateFile());
    request->httpsRedirectsOnly = c.httpsOnly;
    ASSERT_TRUE(request->WaitBlocking(10));
    EXPECT_EQ(request->result(), c.result) << request->error();
    EXPECT_EQ(request->downloadHandler().text(), c.body);
    if (c.result != Result::Success) {
      EXPECT_NE(request->error().find("not https"), std::string::npos) << request->error();
      EXPECT_EQ(plain.RequestCount(), plainBefore);  // the http address was never asked
    }
  }
}

TEST(WebRequestTest, SchemesAndRedirectsAreLimited) {
  TestWebServer server;
  server.On("GET", "/new", TestWebServer::Respond(200, "moved here"));
  server.On("GET", "/old", [](const TestRequest&, TestResponse& response) {
    response.status = 302;
    response.SetHeader("Location", "/new");
  });
  server.On("GET", "/local", [](const TestRequest&, TestResponse& response) {
    response.status = 302;
    // Following this would let a remote server make the client read a local file. It must fail
    // with an empty body, although file addresses work when asked for directly.
    response.SetHeader("Location", "file:///etc/hostname");
  });

  auto moved = WebRequest::Get(server.baseUrl() + "/old");
  ASSERT_TRUE(moved->WaitBlocking(10));
  EXPECT_EQ(moved->result(), Result::Success) << moved->error();
  // The status belongs to the final reply, not to the 302 on the way there.
  EXPECT_EQ(moved->responseCode(), 200);
  EXPECT_EQ(moved->downloadHandler().text(), "moved here");

  auto local = WebRequest::Get(server.baseUrl() + "/local");
  ASSERT_TRUE(local->WaitBlocking(10));
  EXPECT_EQ(local->result(), Result::ConnectionError);
  EXPECT_EQ(local->downloadHandler().text(), "");

  // Asked for directly, a local file is read (the shipped data folder).
  ScratchDir dir;
  std::ofstream(dir.path() / "manifest.json") << "{}";
  auto file = WebRequest::Get("file://" + (dir.path() / "manifest.json").string());
  ASSERT_TRUE(file->WaitBlocking(10));
  EXPECT_EQ(file->result(), Result::Success) << file->error();
  EXPECT_EQ(file->downloadHandler().text(), "{}");
  // A missing file has no HTTP status to report, so it counts as a ConnectionError and not as a
  // 404.
  auto absent = WebRequest::Get("file://" + (dir.path() / "absent.json").string());
  ASSERT_TRUE(absent->WaitBlocking(10));
  EXPECT_EQ(absent->result(), Result::ConnectionError);

  // Nothing needs to listen here: the scheme itself is refused, so no connection is tried.
  auto gopher = WebRequest::Get("gopher://127.0.0.1/");
  ASSERT_TRUE(gopher->WaitBlocking(10));
  EXPECT_EQ(gopher->result(), Result::ConnectionError);
  EXPECT_EQ(gopher->error(), "Unsupported Protocol");
}

TEST(WebRequestTest, FrameHookPollsAndCompletesOnTheMainThread) {
  TestWebServer server;
  server.On("GET", "/x", TestWebServer::Respond(200, "frame"));
  const auto mainThread = std::this_thread::get_id();

  // Only the operation is kept: the request must live on through it.
  auto op = WebRequest::Get(server.baseUrl() + "/x")->SendWebRequest();
  int completions = 0;
  std::thread::id completedOn;
  op->AddCompleted([&](AsyncOperation& done) {
    ++completions;
    completedOn = std::this_thread::get_id();
    EXPECT_TRUE(done.isDone());
  });
  // Sending and registering a callback do not complete anything by themselves; the callback has to
  // wait for a poll.
  EXPECT_EQ(completions, 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Runs only the frame hooks and never polls directly, so the request finishes only if sending it
  // has put the scheduler's poll into this phase.
  while (!op->isDone() && std::chrono::steady_clock::now() < deadline) {
    FrameHooks::Run(FramePhase::EarlyUpdate);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(completedOn, mainThread);
  EXPECT_EQ(op->progress(), 1.0f);
  ASSERT_NE(op->webRequest(), nullptr);
  EXPECT_EQ(op->webRequest()->downloadHandler().text(), "frame");
  // A second send returns the same operation even when the request is done, so a late caller can
  // still wait on it without starting another transfer.
  EXPECT_EQ(op->webRequest()->SendWebRequest(), op);

  // A request owned by nobody but the caller's scope ends with it, and its
  // operation is completed rather than left hanging.
  std::shared_ptr<WebRequestAsyncOperation> orphan;
  {
    // Lives on the stack, so its operation cannot share ownership of it. The destructor has to end
    // the transfer and complete the operation, or a routine awaiting it would never resume.
    WebRequest scoped(server.baseUrl() + "/x");
    orphan = scoped.SendWebRequest();
  }
  EXPECT_TRUE(orphan->isDone());
  EXPECT_EQ(orphan->webRequest(), nullptr);
  EXPECT_EQ(WebRequestScheduler::activeCount(), 0u);
}

TEST(WebRequestTest, RequestsSentFromAnotherThreadRunInTheMainThreadPoll) {
  TestWebServer server;
  server.On("GET", "/x", TestWebServer::Respond(200, "from worker"));
  server.On("GET", "/slow", TestWebServer::Slow(Pattern(64 * 1024), 1024, 0.05));
  // The worker assigns these pointers. The main thread reads them only after join(), which makes
  // the writes visible; until then it looks at the atomic flag alone.
  std::shared_ptr<WebRequest> fetched, aborted;
  std::atomic<bool> workerSawDone{false};
  std::thread worker([&] {
    fetched = WebRequest::Get(server.baseUrl() + "/x");
    aborted = WebRequest::Get(server.baseUrl() + "/slow");
    fetched->SendWebRequest();
    aborted->SendWebRequest();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The worker sleeps and does not poll, so the transfer advances only through the main thread's
    // loop below. The deadline makes sure that the worker ends and join() cannot hang.
    while (!fetched->isDone() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    workerSawDone = fetched->isDone();
  });
  // Uses EXPECT and not ASSERT: returning from the test with the thread still joinable would
  // terminate the program.
  EXPECT_TRUE(PollUntil([&] { return workerSawDone.load(); }));
  worker.join();
  ASSERT_EQ(fetched->result(), Result::Success) << fetched->error();
  EXPECT_EQ(fetched->downloadHandler().text(), "from worker");

  // The slow body takes about 64 x 0.05 = 3.2 seconds, so the transfer is normally still running
  // when its first bytes are seen.
  ASSERT_TRUE(PollUntil([&] { return aborted->downloadedBytes() > 0; }));
  // The thread is joined at once, so the abort has been requested, though not carried out, when
  // the next line runs.
  std::thread([&] { aborted->Abort(); }).join();
  EXPECT_FALSE(aborted->isDone()) << "the abort reaches the transfer in the next poll";
  WebRequestScheduler::Poll();
  EXPECT_TRUE(aborted->isDone());
  EXPECT_EQ(aborted->error(), "Request aborted");
  EXPECT_EQ(WebRequestScheduler::activeCount(), 0u);
}

// Has no behaviour of its own; it gives the test a component on which a coroutine can be started.
class RoutineHost : public Behaviour {};

// The address is taken by value because the coroutine keeps its own copy across suspension, where
// a reference to the caller's temporary would dangle. The output vector is only pointed to, so it
// must outlive the routine.
Routine FetchText(std::string url, std::vector<std::string>* out) {
  auto request = WebRequest::Get(std::move(url));
  out->push_back("sent");
  co_await request->SendWebRequest();
  out->push_back(request->isDone() ? request->downloadHandler().text() : "not done");
}

TEST(WebRequestTest, RoutineAwaitsRequestAcrossEngineFrames) {
  TestWebServer server;
  server.On("GET", "/x", TestWebServer::Respond(200, "awaited"));
  Engine engine;
  auto* host = GameObject::Create("web")->AddComponent<RoutineHost>();
  std::vector<std::string> out;
  Coroutine routine = host->StartCoroutine(FetchText(server.baseUrl() + "/x", &out));
  // StartCoroutine runs the body up to its first suspension, so "sent" is there before the first
  // frame while the reply is not.
  EXPECT_EQ(out, std::vector<std::string>{"sent"});
  // The engine's time is simulated but the network needs real time, hence the sleep. 5000 frames
  // of at least 2 ms give up to 10 seconds or more before the loop gives up.
  for (int frame = 0; frame < 5000 && !routine.isDone(); ++frame) {
    engine.Tick(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(routine.isDone());
  EXPECT_EQ(out, (std::vector<std::string>{"sent", "awaited"}));
}

TEST(WebRequestTest, CertificateInfoRejectsGarbage) {
  // Empty and truncated input must give nullopt rather than a partly filled result. The real
  // certificate afterwards shows that the parser does not simply refuse everything.
  EXPECT_FALSE(CertificateInfoFromDer({}).has_value());
  EXPECT_FALSE(CertificateInfoFromDer({0x30, 0x03, 0x02, 0x01}).has_value());
  auto info = CertificateInfoFromDer(FixtureCertificateDer());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->spkiSha256Base64, kFixturePin);
}

TEST(NetworkStatusTest, OverrideWinsUntilCleared) {
  // The carrier value is included because the real scan never gives it here, so the override must
  // be returned as it is and not merged with the interface state.
  for (auto value : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                     NetworkReachability::ReachableViaLocalAreaNetwork}) {
    NetworkStatus::SetOverride(value);
    EXPECT_EQ(NetworkStatus::Reachability(), value);
  }
  NetworkStatus::SetOverride(std::nullopt);
  const auto real = NetworkStatus::Reachability();
  EXPECT_NE(real, NetworkReachability::ReachableViaCarrierDataNetwork);  // no carrier on this platform
  // A second read must agree with the first; it normally falls within the second for which the
  // scan is cached.
  EXPECT_EQ(NetworkStatus::Reachability(), real);
}

TEST(NetworkStatusTest, TheApplicationReadsReachabilityFromIt) {
  // Two different values are pinned in turn, so an answer that happened to match the machine's
  // real state, or a fixed one, would fail at least one check.
  NetworkStatus::SetOverride(NetworkReachability::NotReachable);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
  NetworkStatus::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  // The override is process-wide and would reach later tests. The checks above are EXPECTs, so
  // this line runs even when one of them fails.
  NetworkStatus::SetOverride(std::nullopt);
}

}  // namespace
}  // namespace ostrel
