#pragma once
// The HTTP transfer under an endpoint. The shipped form is the engine's web
// request; tests install a scripted one (rest_transport_testing.h) through the one
// registration point below.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/web/web_request.h"

namespace KelvaneNet::Network::RestApi {

class IRestTransfer {
 public:
  virtual ~IRestTransfer() = default;
  virtual const std::string& url() const = 0;
  virtual const std::string& method() const = 0;

  // --- Set-up, before Send ---
  virtual void SetRequestHeader(std::string_view name, std::string_view value) = 0;
  virtual void SetBody(std::string body) = 0;
  // The engine transfer itself, for the certificate checks the gate installs.
  // None for transfers that do not go through the engine.
  virtual ostrel::WebRequest* webRequest() = 0;
  // Whole seconds; 0 is no limit.
  virtual void SetTimeout(int seconds) = 0;

  // --- Transfer ---
  virtual void Send() = 0;
  virtual bool isDone() const = 0;
  virtual void Abort() = 0;

  // --- Results, once done ---
  // No reply at all (refused, dropped, aborted, timed out, certificate refused).
  virtual bool connectionFailed() const = 0;
  virtual bool timedOut() const = 0;
  // The HTTP status; -1 without a reply.
  virtual int32_t statusCode() const = 0;
  // The received body; none without a reply.
  virtual const std::vector<uint8_t>* receiveBuffer() const = 0;
};

using RestTransferFactory = std::function<std::shared_ptr<IRestTransfer>(std::string url, std::string method)>;

class RestTransport {
 public:
  // A new transfer of the installed factory, else an engine web request.
  static std::shared_ptr<IRestTransfer> Create(std::string url, std::string method);
  // An empty factory restores the engine's.
  static void SetFactory(RestTransferFactory factory);
};

}  // namespace KelvaneNet::Network::RestApi
