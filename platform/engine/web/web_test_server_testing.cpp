#include "platform/engine/web/web_test_server_testing.h"
#include "varn/source_root.h"

// The system's cpp-httplib is a compiled library built with TLS support; the
// header must see the same configuration.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace ostrel {

namespace {

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter: std::tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The first match wins when a header is repeated. A missing header and an empty one both give an
// empty string; HasHeader tells them apart.
std::string TestRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (EqualsIgnoreCase(key, name)) return value;
  return {};
}

bool TestRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

// Unlike header names, query names are compared with case.
std::string TestRequest::QueryValue(std::string_view name) const {
  for (const auto& [key, value] : query)
    if (key == name) return value;
  return {};
}

struct TestWebServer::Impl {
  struct Route {
    std::string method;
    std::string path;
    TestHandler handler;
  };

  std::unique_ptr<httplib::Server> server;
  std::thread thread;

  // Guards stopping, releaseGeneration, routes, journal and uploadCut. It is not recursive, so
  // handlers and upload rules, which may call back into the server, have to run with it released.
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  // Counts calls of ReleaseHeld(). A waiter compares it with the value it saw on entry, so one
  // release frees all requests waiting at that moment and none that start waiting later.
  int releaseGeneration = 0;
  std::vector<Route> routes;
  std::vector<TestRequest> journal;
  // Atomic, so the sending thread can add to it and a test can read it without the mutex.
  std::atomic<std::uint64_t> endlessBytesSent{0};
  TestWebServer::UploadCut uploadCut;

  // False when the server is stopping.
  bool WaitSeconds(double seconds) {
    std::unique_lock lock(mutex);
    // wait_for returns the predicate's final value, so true means stopping and the result is
    // inverted. A ReleaseHeld() notification also wakes this wait, but the predicate sends it back
    // to sleep for the remaining time.
    return !wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
  }

  bool WaitForRelease() {
    std::unique_lock lock(mutex);
    const int generation = releaseGeneration;
    wake.wait(lock, [&] { return stopping || releaseGeneration != generation; });
    return !stopping;
  }

  // Records the request before its body is read and returns its index, through which Handle fills
  // in the body later. Repeated query names and headers stay as separate entries.
  std::size_t Journal(const httplib::Request& req) {
    TestRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    entry.target = req.target;
    for (const auto& [key, value] : req.params) entry.query.emplace_back(key, value);
    for (const auto& [key, value] : req.headers) entry.headers.emplace_back(key, value);
    std::lock_guard lock(mutex);
    journal.push_back(std::move(entry));
    return journal.size() - 1;
  }

  // Searches from the newest route to the oldest, so a later On() overrides an earlier one for the
  // same requests. The handler is returned as a copy, which stays usable after the lock is gone
  // even if routes grows.
  TestHandler Find(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex);
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
      // A HEAD request falls back to GET routes, since httplib sends HEAD through its Get handlers
      // too.
      const bool methodMatches = it->method == "*" || it->method == method ||
                                 (method == "HEAD" && it->method == "GET");
      if (!methodMatches) continue;
      const bool prefix = !it->path.empty() && it->path.back() == '*';
      const bool pathMatches = prefix ? path.compare(0, it->path.size() - 1, it->path, 0, it->path.size() - 1) == 0
                                      : path == it->path;
      if (pathMatches) return it->handler;
    }
    return nullptr;
  }

  // The reader is null for methods registered without a body. Returning without Apply leaves the
  // response as httplib has it.
  void Handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    const std::size_t index = Journal(req);
    std::optional<std::size_t> cut;
    {
      // The rule sees the method, path, query and headers, but an empty body, because it decides
      // before reading begins. It is copied out so that it runs without the lock.
      TestWebServer::UploadCut rule;
      TestRequest head;
      {
        std::lock_guard lock(mutex);
        rule = uploadCut;
        head = journal[index];
      }
      if (rule) cut = rule(head);
    }
    std::string body;
    bool received = true;
    bool wasCut = false;
    if (reader) {
      received = (*reader)([&](const char* data, std::size_t length) {
        // Only going past the limit cuts; a body of exactly that length is received whole. With a
        // cut at 10, 6 bytes stored and 8 arriving, 14 exceeds 10, so 4 more are kept and
        // returning false stops the reading.
        if (cut && body.size() + length > *cut) {
          body.append(data, *cut - body.size());
          wasCut = true;
          return false;
        }
        body.append(data, length);
        return true;
      });
    }
    if (wasCut) {
      {
        std::lock_guard lock(mutex);
        // The journal keeps the part that arrived, marked as incomplete, and no handler runs for a
        // cut upload.
        journal[index].body = body;
        journal[index].bodyReceived = false;
      }
      TestResponse dropped;
      dropped.dropConnection = true;
      Apply(dropped, res);
      return;
    }
    TestRequest request;
    {
      std::lock_guard lock(mutex);
      journal[index].body = body;
      journal[index].bodyReceived = received;
      // The handler gets its own copy, so other requests can add to the journal while it runs.
      request = journal[index];
    }
    if (!received) return;

    TestResponse response;
    if (TestHandler handler = Find(req.method, req.path)) {
      try {
        handler(request, response);
      } catch (const std::exception& e) {
        // Starting afresh drops headers, delays or transfer modes the handler had set before it
        // threw.
        response = TestResponse();
        response.status = 500;
        response.body = std::string("handler failed: ") + e.what();
      }
    } else {
      response.status = 404;
      response.body = "Not Found";
    }

    // The delay runs before the hold, so a release during the delay does not count for a response
    // that uses both. Either wait ends early when the server stops, and then nothing is applied.
    if (response.delaySeconds > 0 && !WaitSeconds(response.delaySeconds)) return;
    if (response.holdUntilReleased && !WaitForRelease()) return;
    Apply(response, res);
  }

  // The transfer modes exclude one another and are tested in order: drop, endless, cut, whole,
  // paced. Content providers run after Handle has returned, so they own the body through a
  // shared_ptr instead of referring to the response.
  void Apply(const TestResponse& response, httplib::Response& res) {
    res.status = response.status;
    for (const auto& [name, value] : response.headers) res.set_header(name, value);
    if (response.dropConnection) {
      // The provider fails at once, so the promised length is never delivered and the connection
      // ends. The length is at least 1 because with zero there would be nothing to ask the
      // provider for.
      res.set_content_provider(std::max<std::size_t>(response.body.size(), 1), response.contentType,
                               [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    if (response.endless) {
      // The body again and again, without a length, until the client leaves.
      auto piece = std::make_shared<std::string>(response.body.empty() ? std::string(64 * 1024, 'x') : response.body);
      auto sent = &endlessBytesSent;
      res.set_chunked_content_provider(response.contentType, [this, piece, sent](std::size_t, httplib::DataSink& sink) {
        {
          std::lock_guard lock(mutex);
          // Without this check a client that keeps reading would keep the worker busy and Stop()
          // waiting.
          if (stopping) return false;
        }
        if (!sink.write(piece->data(), piece->size())) return false;
        *sent += piece->size();
        return true;
      });
      return;
    }
    if (response.cutAfterBytes) {
      auto body = std::make_shared<std::string>(response.body);
      // The full length is announced but sending stops at cutAt. For 100 bytes cut at 40, the
      // first call sends 40 and the next, at offset 40, fails. A limit at or beyond the size of a
      // non-empty body delivers it whole.
      const std::size_t cutAt = std::min(*response.cutAfterBytes, body->size());
      res.set_content_provider(std::max<std::size_t>(body->size(), 1), response.contentType,
                               [body, cutAt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 if (offset >= cutAt) return false;
                                 return sink.write(body->data() + offset, std::min(length, cutAt - offset));
                               });
      return;
    }
    if (response.chunkSize == 0 || response.body.empty()) {
      res.set_content(response.body, response.contentType);
      return;
    }
    auto body = std::make_shared<std::string>(response.body);
    const std::size_t chunk = response.chunkSize;
    const double pause = response.chunkDelaySeconds;
    // The length is known up front, so this paces the writes and does not use chunked encoding.
    // httplib calls again until all is sent: 10 bytes with a chunk of 4 go out as 4, 4 and 2, with
    // a pause before the second and third.
    res.set_content_provider(body->size(), response.contentType,
                             [this, body, chunk, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               if (offset > 0 && pause > 0 && !WaitSeconds(pause)) return false;
                               return sink.write(body->data() + offset, std::min(chunk, length));
                             });
  }
};

// Routes may be added after construction, because httplib only gets catch-all patterns and Find
// picks the handler per request. A failed setup is reported as a test failure and leaves no thread
// running, which Stop() copes with.
TestWebServer::TestWebServer(Mode mode, bool keepAlive) : mode_(mode), impl_(std::make_unique<Impl>()) {
  if (mode == Mode::Tls) {
    impl_->server = std::make_unique<httplib::SSLServer>(CertificateFile().c_str(), KeyFile().c_str());
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  httplib::Server& server = *impl_->server;
  if (!server.is_valid()) {
    ADD_FAILURE() << "TestWebServer: cannot set up the server (certificate " << CertificateFile() << ")";
    return;
  }
  // One request per connection unless asked: an idle kept-alive connection
  // holds a worker thread, and with it Stop(), for the keep-alive time.
  if (keepAlive) {
    server.set_keep_alive_max_count(100);
    server.set_keep_alive_timeout(1);
  } else {
    server.set_keep_alive_max_count(1);
  }

  // The lambdas hold the Impl pointer, which stays the same for the life of the heap object.
  Impl* impl = impl_.get();
  auto plain = [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res, nullptr); };
  auto withBody = [impl](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    impl->Handle(req, res, &reader);
  };
  const std::string any = ".*";
  server.Get(any, plain);
  server.Options(any, plain);
  server.Post(any, httplib::Server::HandlerWithContentReader(withBody));
  server.Put(any, httplib::Server::HandlerWithContentReader(withBody));
  server.Patch(any, httplib::Server::HandlerWithContentReader(withBody));
  server.Delete(any, httplib::Server::HandlerWithContentReader(withBody));

  // The system picks a free port, so servers in parallel tests do not collide. Binding before the
  // thread starts makes the port known when the constructor returns.
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    port_ = 0;
    ADD_FAILURE() << "TestWebServer: cannot bind 127.0.0.1";
    return;
  }
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // httplib's stop() acts on a running server, so a Stop() right after construction relies on this
  // wait.
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!server.is_running()) ADD_FAILURE() << "TestWebServer: the server did not start";
}

TestWebServer::~TestWebServer() { Stop(); }

void TestWebServer::On(std::string method, std::string path, TestHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back({std::move(method), std::move(path), std::move(handler)});
}

// Applies to requests that reach Handle afterwards. An empty rule turns cutting off.
void TestWebServer::SetUploadCut(UploadCut rule) {
  std::lock_guard lock(impl_->mutex);
  impl_->uploadCut = std::move(rule);
}

std::string TestWebServer::baseUrl() const {
  return std::string(mode_ == Mode::Tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Returns a snapshot; a request still in progress may appear in it without its body.
std::vector<TestRequest> TestWebServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->journal;
}

// The count rises before the body is read and the handler runs, so a counted request may still be
// unanswered.
std::size_t TestWebServer::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->journal.size();
}

std::uint64_t TestWebServer::EndlessBytesSent() const { return impl_->endlessBytesSent.load(); }

void TestWebServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->journal.clear();
}

void TestWebServer::ReleaseHeld() {
  {
    std::lock_guard lock(impl_->mutex);
    ++impl_->releaseGeneration;
  }
  impl_->wake.notify_all();
}

// Can be called again, as the destructor does: once the thread is joined, later calls return
// early. The stopping flag is never reset, so a stopped server cannot be restarted.
void TestWebServer::Stop() {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping && !impl_->thread.joinable()) return;
    // Set under the mutex so that a waiter cannot miss the change between testing its predicate
    // and going to sleep.
    impl_->stopping = true;
  }
  // Requests in WaitSeconds or WaitForRelease must be woken first, or the listening thread could
  // not finish and join() would block.
  impl_->wake.notify_all();
  if (impl_->server) impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string TestWebServer::CertificateFile() {
  return std::string(VARN_SOURCE_ROOT) + "/platform/engine/web/testdata/web/test_server.crt";
}

std::string TestWebServer::KeyFile() {
  return std::string(VARN_SOURCE_ROOT) + "/platform/engine/web/testdata/web/test_server.key";
}

// Binds to port 0 so the system assigns a port, reads it back and closes the socket. Nothing
// reserves the port afterwards, so use it soon. Returns 0 on failure.
int TestWebServer::UnusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

TestHandler TestWebServer::Respond(int status, std::string body, std::string contentType) {
  return [status, body = std::move(body), contentType = std::move(contentType)](const TestRequest&,
                                                                                  TestResponse& response) {
    response.status = status;
    response.body = body;
    response.contentType = contentType;
  };
}

// Answers with a JSON description of the request. Names repeated in the query or headers collapse
// to the last value, since each is assigned to one key.
TestHandler TestWebServer::Echo() {
  return [](const TestRequest& request, TestResponse& response) {
    nlohmann::ordered_json reply;
    reply["method"] = request.method;
    reply["path"] = request.path;
    reply["target"] = request.target;
    // Created explicitly so that a request without a query gives {} and not a missing key.
    reply["query"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : request.query) reply["query"][key] = value;
    reply["headers"] = nlohmann::ordered_json::object();
    // Lower case lets a test look up a header whatever spelling the client sent.
    for (const auto& [key, value] : request.headers) reply["headers"][Lower(key)] = value;
    reply["body"] = request.body;
    response.status = 200;
    response.contentType = "application/json";
    // Bytes that are not valid UTF-8 are replaced; the default mode would throw, and Handle would
    // turn that into a 500.
    response.body = reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    response.SetHeader("X-Echo-Method", request.method);
  };
}

// The delay is set after the inner handler ran, so it overrides one set there. Only the number is
// stored; Handle does the waiting. A null inner handler leaves the default response.
TestHandler TestWebServer::Delayed(double seconds, TestHandler inner) {
  return [seconds, inner = std::move(inner)](const TestRequest& request, TestResponse& response) {
    if (inner) inner(request, response);
    response.delaySeconds = seconds;
  };
}

// A chunkSize of 0 sends the body in one piece and ignores the delay, as Apply then takes the
// plain path.
TestHandler TestWebServer::Slow(std::string body, std::size_t chunkSize, double chunkDelaySeconds) {
  return [body = std::move(body), chunkSize, chunkDelaySeconds](const TestRequest&, TestResponse& response) {
    response.status = 200;
    response.contentType = "application/octet-stream";
    response.body = body;
    response.chunkSize = chunkSize;
    response.chunkDelaySeconds = chunkDelaySeconds;
  };
}

}  // namespace ostrel
