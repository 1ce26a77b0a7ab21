#pragma once
// A scripted transport for endpoint tests: every REST transfer is recorded
// and answered from a queue of replies (the next unanswered transfer takes
// the next reply), or held until the test answers it.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/rest_transport.h"

namespace KelvaneNet::Network::RestApi::Testing {

class FakeRestTransport {
 public:
  struct Reply {
    int32_t status = 200;
    std::string body;
    bool connectionFailure = false;  // no reply at all (status -1)
    bool hold = false;               // stays in flight until Answer or Abort
  };

  struct Sent {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    bool aborted = false;
    bool done = false;

    // The header's value; none when it was not set.
    std::optional<std::string> Header(std::string_view name) const;
  };

  // Installs itself as the transport; the destructor restores the engine's.
  FakeRestTransport();
  ~FakeRestTransport();
  FakeRestTransport(const FakeRestTransport&) = delete;
  FakeRestTransport& operator=(const FakeRestTransport&) = delete;

  void Queue(Reply reply) { replies_.push_back(std::move(reply)); }
  void Queue(int32_t status, std::string body) { Queue(Reply{status, std::move(body)}); }
  // Answers a held transfer (by index in sent()).
  void Answer(size_t index, int32_t status, std::string body);

  // Every transfer sent, oldest first.
  std::vector<Sent> sent() const;
  size_t sentCount() const;

 private:
  class Transfer;
  std::deque<Reply> replies_;
  std::vector<std::shared_ptr<Transfer>> transfers_;
};

}  // namespace KelvaneNet::Network::RestApi::Testing
