#pragma once
// Asynchronous HTTP(S) transfers. Every request runs on one libcurl multi
// handle that is polled once per frame on the main thread (a FrameHooks entry
// in the EarlyUpdate phase, added with the first request); no thread of ours is
// involved. Completion callbacks of the returned AsyncOperation run in that poll.
//
//   auto request = WebRequest::Get(url);
//   request->timeout = 5;
//   auto op = request->SendWebRequest();
//   co_await op;                       // or poll op->isDone()
//   if (request->result() == WebRequest::Result::Success) use(request->downloadHandler().text());
//
// Threads: set a request up and read its results on one thread. Sending and
// aborting from another thread (a routine stepped on a worker) is allowed: the
// start or the abort then happens in the next poll on the main thread.
// isDone(), result() and the progress values may be read from any thread; the
// other results are safe to read once isDone() is true.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/core/async_operation.h"

namespace ostrel {

class WebRequest;

// What the certificate hook sees of the server's leaf certificate.
struct CertificateInfo {
  std::vector<std::uint8_t> certificateDer;           // the whole certificate, DER
  std::vector<std::uint8_t> subjectPublicKeyInfoDer;  // SubjectPublicKeyInfo, DER
  std::vector<std::uint8_t> publicKey;                // the subjectPublicKey bit string's bytes
  std::string spkiSha256Base64;                       // base64 of SHA-256 over the SPKI DER
  std::string publicKeyHex;                           // publicKey as upper-case hex, two digits per byte
  std::string subject;                                // one-line subject name, for messages

  // The pin form used by curl and HPKP: "sha256//" + spkiSha256Base64.
  std::string pin() const { return "sha256//" + spkiSha256Base64; }
};

// Returns true to accept the server. Runs during the TLS handshake, inside the
// poll; it must not start or poll web requests.
using CertificateHandler = std::function<bool(const CertificateInfo&)>;

// Builds CertificateInfo from a DER certificate; nullopt when it does not parse.
std::optional<CertificateInfo> CertificateInfoFromDer(const std::vector<std::uint8_t>& der);

// The received body when it is kept in memory (always for error replies).
class DownloadHandler {
 public:
  const std::vector<std::uint8_t>& data() const { return data_; }
  std::string text() const { return std::string(data_.begin(), data_.end()); }
  bool isDone() const { return done_; }

 private:
  friend class WebRequest;
  std::vector<std::uint8_t> data_;
  bool done_ = false;
};

class WebRequestAsyncOperation : public AsyncOperation {
 public:
  // The request this operation belongs to; null once a request that was not
  // owned by a shared_ptr has been destroyed.
  WebRequest* webRequest() const { return request_; }

 private:
  friend class WebRequest;
  void Update(float value) { SetProgress(value); }
  void Finish() { Complete(); }
  WebRequest* request_ = nullptr;
  std::shared_ptr<WebRequest> keepAlive_;  // set when the request is shared-owned
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

  static constexpr const char* kHttpVerbGET = "GET";
  static constexpr const char* kHttpVerbPOST = "POST";
  static constexpr const char* kHttpVerbPUT = "PUT";
  static constexpr const char* kHttpVerbDELETE = "DELETE";
  static constexpr const char* kHttpVerbPATCH = "PATCH";
  static constexpr const char* kHttpVerbHEAD = "HEAD";

  // An empty method means GET. A method that is not an HTTP token fails the
  // request with a DataProcessingError when it is sent.
  explicit WebRequest(std::string url, std::string method = kHttpVerbGET);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  static std::shared_ptr<WebRequest> Delete(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);
  static std::shared_ptr<WebRequest> Put(std::string url, std::string body, std::string contentType);
  static std::shared_ptr<WebRequest> Patch(std::string url, std::string body, std::string contentType);
  // An application/x-www-form-urlencoded POST, names and values percent-encoded
  // as RFC 3986 (only unreserved characters stay as they are).
  static std::shared_ptr<WebRequest> PostForm(
      std::string url, const std::vector<std::pair<std::string, std::string>>& fields);

  // RFC 3986 percent-encoding of everything but A-Z a-z 0-9 - . _ ~ (UTF-8 bytes).
  static std::string EscapeURL(std::string_view text);
  // Decodes %XX (and '+' as a space, as forms send it); bad escapes stay as they are.
  static std::string UnEscapeURL(std::string_view text);
  static std::string SerializeForm(const std::vector<std::pair<std::string, std::string>>& fields);

  // --- Setup (before SendWebRequest) ---------------------------------------
  // False (and an error log) for an empty name, a name that is not an HTTP
  // token, a value with CR, LF or NUL, or a header the transfer frames itself
  // (Content-Length, Transfer-Encoding). A repeated name replaces the value.
  bool SetRequestHeader(std::string_view name, std::string_view value);
  std::string GetRequestHeader(std::string_view name) const;
  void SetBody(std::vector<std::uint8_t> bytes);
  void SetBody(std::string_view bytes);
  // The body goes to `path`: written to a temporary file beside it and renamed
  // over it on success; on any failure the temporary file is removed and an
  // existing file at `path` is left as it was. Error replies stay in memory.
  void SetDownloadToFile(std::string path);
  void SetCertificateHandler(CertificateHandler handler);
  // Peer verification is on by default, against the system's CA bundle.
  // Turning it off is for tests against self-signed servers only.
  void SetVerifyPeer(bool verify);
  // Trust the certificates in this PEM file instead of the system bundle.
  void SetCACertificateFile(std::string path);

  // Whole seconds for the whole transfer; 0 means no limit.
  int timeout = 0;
  // Seconds to set up the connection (TCP and TLS); 0 keeps libcurl's default.
  double connectTimeout = 0;
  // Whole seconds without a single byte moving, after which the transfer
  // fails as timed out; 0 means no limit.
  int stallTimeout = 0;
  // Redirects followed (http and https only); 0 follows none.
  int redirectLimit = 32;
  // Follow redirects to https addresses only: one to http ends the request
  // with a DataProcessingError.
  bool httpsRedirectsOnly = false;
  // The most bytes of body taken (in memory or to the file); more ends the
  // transfer at once with a DataProcessingError naming the limit.
  static constexpr std::uint64_t kNoBodyLimit = ~std::uint64_t{0};
  std::uint64_t maxBodySize = kNoBodyLimit;

  // --- Transfer --------------------------------------------------------------
  // Starts the transfer; a second call returns the same operation.
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
  // Ends the transfer at once with ConnectionError "Request aborted" (also
  // before it was sent). Does nothing once the request is done.
  void Abort();
  // Test helper: sends when needed and polls until done or until the time has
  // passed. Returns isDone().
  bool WaitBlocking(double timeoutSeconds);

  // --- Results --------------------------------------------------------------
  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  bool isDone() const { return result_.load(std::memory_order_acquire) != Result::InProgress; }
  bool isSent() const { return sent_.load(); }
  Result result() const { return result_.load(std::memory_order_acquire); }
  // The final HTTP status; 0 when no reply was received.
  long responseCode() const { return responseCode_; }
  // Empty on success.
  const std::string& error() const { return error_; }
  bool timedOut() const { return timedOut_; }
  bool certificateRejected() const { return certificateRejected_; }
  const DownloadHandler& downloadHandler() const { return download_; }
  // The value of a header of the final reply, matched ignoring case; repeated
  // headers are joined with ", ". Empty when absent.
  std::string GetResponseHeader(std::string_view name) const;
  bool HasResponseHeader(std::string_view name) const;
  // Every header of the final reply in the order received.
  const std::vector<std::pair<std::string, std::string>>& GetResponseHeaders() const {
    return responseHeaders_;
  }
  // Fractions in [0, 1]; 1 once done. The download fraction stays 0 while the
  // reply's length is unknown.
  // Updated by each poll.
  float downloadProgress() const { return isDone() ? 1.0f : downloadFraction_.load(); }
  float uploadProgress() const { return isDone() ? 1.0f : uploadFraction_.load(); }
  std::uint64_t downloadedBytes() const { return downloadedBytes_.load(); }
  std::uint64_t uploadedBytes() const { return uploadedBytes_.load(); }

 private:
  friend class WebRequestScheduler;
  struct Transfer;

  void Start();
  void AbortNow();
  void OnPollProgress();
  void OnCurlDone(int curlCode);
  void Finish(Result result, std::string error);
  void DiscardTempFile();
  bool CommitTempFile(std::string* problem);

  std::string url_;
  std::string method_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  std::optional<std::vector<std::uint8_t>> body_;
  std::string downloadPath_;
  CertificateHandler certificateHandler_;
  bool verifyPeer_ = true;
  std::string caFile_;
  std::string invalidSetup_;  // why the request cannot be sent, if it cannot

  std::atomic<bool> sent_{false};
  std::atomic<Result> result_{Result::InProgress};
  long responseCode_ = 0;
  std::string statusReason_;
  std::string error_;
  bool timedOut_ = false;
  bool certificateRejected_ = false;
  std::atomic<bool> abortRequested_{false};
  DownloadHandler download_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  std::atomic<std::uint64_t> downloadedBytes_{0};
  std::atomic<std::uint64_t> uploadedBytes_{0};
  std::atomic<float> downloadFraction_{0.0f};
  std::atomic<float> uploadFraction_{0.0f};

  std::unique_ptr<Transfer> transfer_;
  std::shared_ptr<WebRequestAsyncOperation> operation_;  // while in flight
  std::weak_ptr<WebRequestAsyncOperation> operationWeak_;  // once done
};

// The multi handle behind every WebRequest.
class WebRequestScheduler {
 public:
  // Drives every transfer without blocking and completes the finished ones.
  // Runs from the frame hook; tests and tools without a frame loop call it.
  static void Poll();
  // Waits up to `milliseconds` for network activity, then polls.
  static void PollWait(int milliseconds);
  static std::size_t activeCount();

 private:
  friend class WebRequest;
  static void Add(WebRequest* request);
  static void Remove(WebRequest* request);
  // Requests sent off the main thread wait here for the next poll.
  static void Enqueue(WebRequest* request);
  static void Dequeue(WebRequest* request);
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class NetworkStatus {
 public:
  // Cheap enough to call every frame: the interface scan is cached for one
  // second. LAN when any non-loopback interface is up with an address.
  static NetworkReachability Reachability();
  // Tests pin the answer; nullopt returns to the real state.
  static void SetOverride(std::optional<NetworkReachability> value);
  static std::optional<NetworkReachability> Override();
};

}  // namespace ostrel
