/*
 * Swaps the transport for transfers that never touch the network. While the fake lives, the
 * transfers made through RestTransport are kept in creation order, and Send takes the front reply
 * of the queue, finishing at once or staying in flight when that reply is held. Replies must
 * therefore be queued before the code under test sends.
 */
#include "online/rest_transport_testing.h"

#include <cctype>

namespace KelvaneNet::Network::RestApi::Testing {

namespace {
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
}  // namespace

std::optional<std::string> FakeRestTransport::Sent::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) return value;
  }
  return std::nullopt;
}

class FakeRestTransport::Transfer : public IRestTransfer {
 public:
  Transfer(FakeRestTransport* owner, std::string url, std::string method) : owner_(owner) {
    record_.url = std::move(url);
    record_.method = std::move(method);
  }

  const std::string& url() const override { return record_.url; }
  const std::string& method() const override { return record_.method; }
  void SetRequestHeader(std::string_view name, std::string_view value) override {
    // Setting a name again replaces its value and keeps the first spelling, so a header occurs
    // once in the record.
    for (auto& [key, old] : record_.headers) {
      if (SameName(key, name)) {
        old = std::string(value);
        return;
      }
    }
    record_.headers.emplace_back(std::string(name), std::string(value));
  }
  void SetBody(std::string body) override { record_.body = std::move(body); }
  ostrel::WebRequest* webRequest() override { return nullptr; }
  void SetTimeout(int) override {}
  void Send() override {
    sent_ = true;
    if (owner_->replies_.empty()) {
      // With nothing queued the transfer ends as a lost connection instead of hanging.
      Finish(Reply{-1, "", true});
      return;
    }
    Reply reply = std::move(owner_->replies_.front());
    owner_->replies_.pop_front();
    // A held reply is used up here and its status and body are dropped; Answer brings its own.
    if (!reply.hold) Finish(std::move(reply));
  }
  bool isDone() const override { return record_.done; }
  void Abort() override {
    // A finished transfer keeps its result and is not marked aborted.
    if (record_.done) return;
    record_.aborted = true;
    Finish(Reply{-1, "", true});
  }
  bool connectionFailed() const override { return reply_.connectionFailure; }
  bool timedOut() const override { return false; }
  // Before Finish this reads the default 200, so check isDone first.
  int32_t statusCode() const override { return reply_.connectionFailure ? -1 : reply_.status; }
  const std::vector<uint8_t>* receiveBuffer() const override {
    return reply_.connectionFailure ? nullptr : &buffer_;
  }

  void Finish(Reply reply) {
    reply_ = std::move(reply);
    buffer_.assign(reply_.body.begin(), reply_.body.end());
    record_.done = true;
  }
  bool sent() const { return sent_; }
  const Sent& record() const { return record_; }

 private:
  // Not owned: the fake must outlive any Send.
  FakeRestTransport* owner_;
  Sent record_;
  Reply reply_;
  std::vector<uint8_t> buffer_;
  bool sent_ = false;
};

FakeRestTransport::FakeRestTransport() {
  RestTransport::SetFactory([this](std::string url, std::string method) {
    auto transfer = std::make_shared<Transfer>(this, std::move(url), std::move(method));
    transfers_.push_back(transfer);
    return transfer;
  });
}

// Removes the factory, whose lambda holds a pointer to this object.
FakeRestTransport::~FakeRestTransport() { RestTransport::SetFactory({}); }

void FakeRestTransport::Answer(size_t index, int32_t status, std::string body) {
  std::vector<std::shared_ptr<Transfer>> sentOnes;
  // The index counts sent transfers only: if the first and third of three were sent, index 1 is
  // the third. An index out of range or already done is ignored.
  for (const auto& t : transfers_) {
    if (t->sent()) sentOnes.push_back(t);
  }
  if (index < sentOnes.size() && !sentOnes[index]->isDone()) sentOnes[index]->Finish(Reply{status, std::move(body)});
}

std::vector<FakeRestTransport::Sent> FakeRestTransport::sent() const {
  std::vector<Sent> out;
  for (const auto& t : transfers_) {
    if (t->sent()) out.push_back(t->record());
  }
  return out;
}

size_t FakeRestTransport::sentCount() const { return sent().size(); }

}  // namespace KelvaneNet::Network::RestApi::Testing
