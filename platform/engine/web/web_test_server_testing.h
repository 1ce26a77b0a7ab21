#pragma once
// A local HTTP(S) server for tests of code that talks to the web: it listens
// on 127.0.0.1 on a free port in background threads, answers registered routes,
// and keeps a journal of what it received. The TLS variant serves the fixture
// certificate in platform/engine/web/testdata/web (test-only key).
//
//   TestWebServer server;
//   server.On("GET", "/hello", TestWebServer::Respond(200, "hi"));
//   auto request = WebRequest::Get(server.baseUrl() + "/hello");

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

struct TestRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> query;    // decoded query parameters
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;
  // True once the whole body (possibly empty) was read; false when the
  // connection ended while the body was still coming.
  bool bodyReceived = false;

  // First value of the header, matched ignoring case; empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  std::string QueryValue(std::string_view name) const;
};

struct TestResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;

  // Wait this long before answering (time-out tests). Stop() cuts it short.
  double delaySeconds = 0.0;
  // Wait before answering until ReleaseHeld() or Stop().
  bool holdUntilReleased = false;
  // Send the body in pieces of chunkSize bytes with chunkDelaySeconds between
  // them (progress and abort tests). The length is announced up front. 0 sends at once.
  std::size_t chunkSize = 0;
  double chunkDelaySeconds = 0.0;
  // Send the status line and headers (announcing a body), then close the connection.
  bool dropConnection = false;
  // Send the body (64 KiB of 'x' when empty) over and over, chunked, until
  // the client closes the connection or the server stops.
  bool endless = false;
  // Announce the whole body, send only this many bytes of it, then close the
  // connection (a reply cut in transit).
  std::optional<std::size_t> cutAfterBytes;

  void SetHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

using TestHandler = std::function<void(const TestRequest&, TestResponse&)>;

class TestWebServer {
 public:
  enum class Mode { Plain, Tls };

  // Starts listening at once; fails the calling test (and leaves port() 0)
  // when it cannot. By default every connection serves one request; with
  // keepAlive connections stay open for reuse (idle ones for up to a second,
  // which Stop() then waits for).
  explicit TestWebServer(Mode mode = Mode::Plain, bool keepAlive = false);
  ~TestWebServer();
  TestWebServer(const TestWebServer&) = delete;
  TestWebServer& operator=(const TestWebServer&) = delete;

  // Routes: the method ("GET", "POST", ...; "*" for any; a GET route also
  // answers HEAD) and an exact path, or a prefix when the path ends in '*'.
  // Later routes win over earlier ones. Unrouted requests get 404 "Not Found".
  void On(std::string method, std::string path, TestHandler handler);

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string baseUrl() const;
  bool tls() const { return mode_ == Mode::Tls; }

  // The journal, oldest first. A request is journaled as soon as its headers
  // arrived, so requests whose body never arrived show up too.
  std::vector<TestRequest> Requests() const;
  std::size_t RequestCount() const;
  // Bytes of endless bodies handed to the connections so far.
  std::uint64_t EndlessBytesSent() const;
  void ClearRequests();

  // Uploads cut in transit: asked once per request when its headers arrived;
  // a byte count stops reading the body after that many bytes and closes the
  // connection (after status and headers) without calling the route. The
  // request is journaled with bodyReceived false.
  using UploadCut = std::function<std::optional<std::size_t>(const TestRequest&)>;
  void SetUploadCut(UploadCut rule);

  // Lets every held response go.
  void ReleaseHeld();
  // Ends every wait and closes the server; the destructor calls it.
  void Stop();

  // Fixture files.
  static std::string CertificateFile();
  static std::string KeyFile();
  // A port on 127.0.0.1 that nothing listens on (bound once, then closed).
  static int UnusedPort();

  // Handlers.
  static TestHandler Respond(int status, std::string body, std::string contentType = "text/plain");
  // Answers 200 with a JSON object: "method", "path", "target", "query"
  // (object), "headers" (object, lower-case names), "body" (text). The method
  // is also sent back in the header "X-Echo-Method".
  static TestHandler Echo();
  static TestHandler Delayed(double seconds, TestHandler inner);
  // `body` in pieces of `chunkSize` bytes, `chunkDelaySeconds` apart.
  static TestHandler Slow(std::string body, std::size_t chunkSize, double chunkDelaySeconds);

 private:
  struct Impl;
  Mode mode_;
  int port_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrel
