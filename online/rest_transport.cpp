/*
 * Gives the endpoints their HTTP transfers. Create asks the installed factory first and otherwise
 * wraps one engine web request, so callers work through IRestTransfer without knowing which they
 * hold. The wrapper keeps no state of its own: set-up goes straight to that request, and results
 * are read back from it.
 */
#include "online/rest_transport.h"

#include <utility>

namespace KelvaneNet::Network::RestApi {
namespace {

class EngineTransfer : public IRestTransfer {
 public:
  EngineTransfer(std::string url, std::string method)
      : request_(std::make_shared<ostrel::WebRequest>(std::move(url), std::move(method))) {}

  const std::string& url() const override { return request_->url(); }
  const std::string& method() const override { return request_->method(); }
  void SetRequestHeader(std::string_view name, std::string_view value) override {
    request_->SetRequestHeader(name, value);
  }
  void SetBody(std::string body) override { request_->SetBody(std::string_view(body)); }
  ostrel::WebRequest* webRequest() override { return request_.get(); }
  void SetTimeout(int seconds) override { request_->timeout = seconds; }
  void Send() override {
    // Set just before sending, so the engine follows no redirect for this request.
    request_->redirectLimit = 0;
    request_->SendWebRequest();
  }
  bool isDone() const override { return request_->isDone(); }
  void Abort() override { request_->Abort(); }
  bool connectionFailed() const override {
    // Without a response code this is true even if the engine reports no error, so it means
    // something only once isDone holds.
    return request_->result() == ostrel::WebRequest::Result::ConnectionError || request_->responseCode() <= 0;
  }
  bool timedOut() const override { return request_->timedOut(); }
  int32_t statusCode() const override {
    const long code = request_->responseCode();
    // Only 1 to 999 pass: 404 stays 404, while 0 and 1000 both give -1.
    return code > 0 && code < 1000 ? static_cast<int32_t>(code) : -1;
  }
  const std::vector<uint8_t>* receiveBuffer() const override {
    if (request_->responseCode() <= 0) return nullptr;
    return &request_->downloadHandler().data();
  }

 private:
  std::shared_ptr<ostrel::WebRequest> request_;
};

RestTransferFactory& Factory() {
  // Built on first use, so the start-up order of other statics does not matter.
  static RestTransferFactory factory;
  return factory;
}

}  // namespace

std::shared_ptr<IRestTransfer> RestTransport::Create(std::string url, std::string method) {
  if (Factory()) return Factory()(std::move(url), std::move(method));
  return std::make_shared<EngineTransfer>(std::move(url), std::move(method));
}

void RestTransport::SetFactory(RestTransferFactory factory) { Factory() = std::move(factory); }

}  // namespace KelvaneNet::Network::RestApi
