#include "platform/engine/web/web_request.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/main_thread.h"
#include "platform/engine/web/uri.h"

namespace ostrel {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Names go into log lines; control characters must not forge lines there.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string Base64(const unsigned char* data, std::size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

void EnsureCurlGlobal() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int SslCtxRequestIndex() {
  static int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

struct SchedulerState {
  CURLM* multi = nullptr;
  std::vector<WebRequest*> active;
  int hookId = 0;
  bool inPerform = false;
  std::mutex pendingMutex;
  std::vector<WebRequest*> pending;  // sent off the main thread, started by the next poll
};

// Left alive at exit on purpose: requests may still be in flight while
// static objects are torn down.
SchedulerState& Scheduler() {
  static SchedulerState* state = new SchedulerState();
  return *state;
}

}  // namespace

// ---------------------------------------------------------------------------
// Certificates

std::optional<CertificateInfo> CertificateInfoFromDer(const std::vector<std::uint8_t>& der) {
  const unsigned char* p = der.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (!cert) return std::nullopt;
  CertificateInfo info;
  info.certificateDer = der;

  X509_PUBKEY* pub = X509_get_X509_PUBKEY(cert);
  unsigned char* spki = nullptr;
  int spkiLen = pub ? i2d_X509_PUBKEY(pub, &spki) : -1;
  if (spkiLen <= 0) {
    X509_free(cert);
    return std::nullopt;
  }
  info.subjectPublicKeyInfoDer.assign(spki, spki + spkiLen);
  OPENSSL_free(spki);

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLen = 0;
  EVP_Digest(info.subjectPublicKeyInfoDer.data(), info.subjectPublicKeyInfoDer.size(), digest, &digestLen,
             EVP_sha256(), nullptr);
  info.spkiSha256Base64 = Base64(digest, digestLen);

  if (const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(cert)) {
    const unsigned char* bytes = ASN1_STRING_get0_data(bits);
    info.publicKey.assign(bytes, bytes + ASN1_STRING_length(bits));
  }
  static const char kHex[] = "0123456789ABCDEF";
  info.publicKeyHex.reserve(info.publicKey.size() * 2);
  for (std::uint8_t b : info.publicKey) {
    info.publicKeyHex += kHex[b >> 4];
    info.publicKeyHex += kHex[b & 0xf];
  }
  if (char* name = X509_NAME_oneline(X509_get_subject_name(cert), nullptr, 0)) {
    info.subject = name;
    OPENSSL_free(name);
  }
  X509_free(cert);
  return info;
}

// ---------------------------------------------------------------------------
// Transfer state that only exists while the request is in flight.

struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  int fd = -1;
  std::string tempPath;
  std::string writeProblem;
  curl_off_t dlNow = 0, dlTotal = 0, ulNow = 0, ulTotal = 0;
  // The stall limit: no byte moved either way for this long ends the transfer.
  int stallSeconds = 0;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
  bool stalled = false;
  // Verdict on the last leaf certificate checked, so that OpenSSL calling the
  // verify callback more than once for it asks the handler only once.
  std::vector<std::uint8_t> checkedLeaf;
  bool leafAccepted = false;

  ~Transfer() {
    if (headers) curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
    if (fd >= 0) ::close(fd);
  }

  static WebRequest* From(void* user) { return static_cast<WebRequest*>(user); }

  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    WebRequest* request = From(user);
    Transfer& t = *request->transfer_;
    const size_t length = size * count;
    // Bounded as the body arrives, so an endless answer ends at the limit.
    if (length > request->maxBodySize || request->downloadedBytes_.load() > request->maxBodySize - length) {
      t.writeProblem = "The body is larger than the limit of " + std::to_string(request->maxBodySize) + " bytes";
      return 0;
    }
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    if (t.fd >= 0 && code < 400) {
      size_t written = 0;
      while (written < length) {
        ssize_t n = ::write(t.fd, data + written, length - written);
        if (n < 0) {
          if (errno == EINTR) continue;
          t.writeProblem = std::string("Cannot write the download file: ") + std::strerror(errno);
          return 0;
        }
        written += static_cast<size_t>(n);
      }
    } else {
      request->download_.data_.insert(request->download_.data_.end(), data, data + length);
    }
    request->downloadedBytes_ += length;
    return length;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    WebRequest* request = From(user);
    const size_t length = size * count;
    std::string_view line = Trim(std::string_view(data, length));
    auto& headers = request->responseHeaders_;
    if (line.substr(0, 5) == "HTTP/") {
      // A new response (after a redirect or an interim 100): only the final one counts.
      headers.clear();
      request->statusReason_.clear();
      auto space = line.find(' ');
      if (space != std::string_view::npos) {
        auto reasonAt = line.find(' ', space + 1);
        if (reasonAt != std::string_view::npos) request->statusReason_ = std::string(Trim(line.substr(reasonAt + 1)));
      }
    } else if (line.empty()) {
    } else if ((data[0] == ' ' || data[0] == '\t') && !headers.empty()) {
      headers.back().second += ' ';
      headers.back().second += line;
    } else {
      auto colon = line.find(':');
      if (colon != std::string_view::npos && colon > 0)
        headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }
    return length;
  }

  static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    WebRequest* request = From(user);
    Transfer& t = *request->transfer_;
    const auto now = std::chrono::steady_clock::now();
    if (dlNow != t.dlNow || ulNow != t.ulNow) {
      t.lastMove = now;
    } else if (t.stallSeconds > 0 && now - t.lastMove >= std::chrono::seconds(t.stallSeconds)) {
      // curl's own low-speed check averages over several seconds, so a reply
      // held after an upload would only time out seconds late.
      t.stalled = true;
      return 1;
    }
    t.dlTotal = dlTotal;
    t.dlNow = dlNow;
    t.ulTotal = ulTotal;
    t.ulNow = ulNow;
    return request->abortRequested_ ? 1 : 0;
  }

  static int OnVerify(int preverifyOk, X509_STORE_CTX* store) {
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    WebRequest* request =
        ssl ? static_cast<WebRequest*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SslCtxRequestIndex())) : nullptr;
    if (!request || !request->transfer_) return preverifyOk;
    if (!preverifyOk && request->verifyPeer_) return 0;  // the chain itself is not trusted
    if (X509_STORE_CTX_get_error_depth(store) != 0) return request->verifyPeer_ ? preverifyOk : 1;

    Transfer& t = *request->transfer_;
    X509* leaf = X509_STORE_CTX_get_current_cert(store);
    std::vector<std::uint8_t> der;
    unsigned char* buffer = nullptr;
    int length = leaf ? i2d_X509(leaf, &buffer) : -1;
    if (length > 0) {
      der.assign(buffer, buffer + length);
      OPENSSL_free(buffer);
    }
    if (der.empty() || der != t.checkedLeaf) {
      t.checkedLeaf = der;
      t.leafAccepted = false;
      if (auto info = CertificateInfoFromDer(der)) {
        try {
          t.leafAccepted = request->certificateHandler_(*info);
        } catch (const std::exception& e) {
          Debug::LogException(e);
          t.leafAccepted = false;
        } catch (...) {
          Debug::LogError("WebRequest: the certificate handler threw; the connection is rejected");
          t.leafAccepted = false;
        }
      }
    }
    if (!t.leafAccepted) {
      request->certificateRejected_ = true;
      X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
      return 0;
    }
    return 1;
  }

  static CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_ex_data(ctx, SslCtxRequestIndex(), user);
    // Always SSL_VERIFY_PEER: under SSL_VERIFY_NONE OpenSSL would ignore a
    // rejection. Chain errors are passed over in OnVerify when verification is off.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &Transfer::OnVerify);
    return CURLE_OK;
  }
};

// ---------------------------------------------------------------------------
// Construction and setup

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {
  if (method_.empty()) method_ = kHttpVerbGET;
  if (!IsToken(method_)) {
    invalidSetup_ = "Invalid HTTP method";
    Debug::LogError("WebRequest: invalid HTTP method \"" + Printable(method_) + "\"");
  }
}

WebRequest::~WebRequest() {
  auto op = operation_ ? operation_ : operationWeak_.lock();
  if (op) op->request_ = nullptr;
  WebRequestScheduler::Dequeue(this);
  if (transfer_ || (operation_ && !isDone())) {
    // Only a request without shared ownership can die in flight.
    WebRequestScheduler::Remove(this);
    DiscardTempFile();
    transfer_.reset();
    error_ = "Request aborted";
    result_.store(Result::ConnectionError, std::memory_order_release);
    if (operation_) {
      auto pending = std::move(operation_);
      try {
        pending->Finish();
      } catch (const std::exception& e) {
        Debug::LogException(e);
      }
    }
  }
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), kHttpVerbGET);
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), kHttpVerbHEAD);
}

std::shared_ptr<WebRequest> WebRequest::Delete(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), kHttpVerbDELETE);
}

namespace {
std::shared_ptr<WebRequest> WithBody(std::string url, const char* method, std::string body,
                                     std::string contentType) {
  auto request = std::make_shared<WebRequest>(std::move(url), method);
  request->SetBody(body);
  if (!contentType.empty()) request->SetRequestHeader("Content-Type", contentType);
  return request;
}
}  // namespace

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  return WithBody(std::move(url), kHttpVerbPOST, std::move(body), std::move(contentType));
}

std::shared_ptr<WebRequest> WebRequest::Put(std::string url, std::string body, std::string contentType) {
  return WithBody(std::move(url), kHttpVerbPUT, std::move(body), std::move(contentType));
}

std::shared_ptr<WebRequest> WebRequest::Patch(std::string url, std::string body, std::string contentType) {
  return WithBody(std::move(url), kHttpVerbPATCH, std::move(body), std::move(contentType));
}

std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url,
                                                 const std::vector<std::pair<std::string, std::string>>& fields) {
  return Post(std::move(url), SerializeForm(fields), "application/x-www-form-urlencoded");
}

std::string WebRequest::EscapeURL(std::string_view text) { return Uri::PercentEncode(text); }

std::string WebRequest::UnEscapeURL(std::string_view text) { return Uri::PercentDecode(text, true); }

std::string WebRequest::SerializeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += EscapeURL(name);
    out += '=';
    out += EscapeURL(value);
  }
  return out;
}

bool WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  // Neither the name nor the value is logged: a caller may pass a credential in either.
  if (!IsToken(name)) {
    Debug::LogError("WebRequest: a request header was refused: its name is empty or holds characters a header "
                    "name cannot have");
    return false;
  }
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    Debug::LogError("WebRequest: a request header was refused: its value contains a line break or NUL");
    return false;
  }
  if (EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding")) {
    Debug::LogError("WebRequest: a request header was refused: the length and transfer encoding are set by the "
                    "transfer itself");
    return false;
  }
  std::string trimmed(Trim(value));
  for (auto& header : requestHeaders_) {
    if (EqualsIgnoreCase(header.first, name)) {
      header.second = std::move(trimmed);
      return true;
    }
  }
  requestHeaders_.emplace_back(std::string(name), std::move(trimmed));
  return true;
}

std::string WebRequest::GetRequestHeader(std::string_view name) const {
  for (const auto& header : requestHeaders_)
    if (EqualsIgnoreCase(header.first, name)) return header.second;
  return {};
}

void WebRequest::SetBody(std::vector<std::uint8_t> bytes) { body_ = std::move(bytes); }

void WebRequest::SetBody(std::string_view bytes) { body_ = std::vector<std::uint8_t>(bytes.begin(), bytes.end()); }

void WebRequest::SetDownloadToFile(std::string path) { downloadPath_ = std::move(path); }

void WebRequest::SetCertificateHandler(CertificateHandler handler) { certificateHandler_ = std::move(handler); }

void WebRequest::SetVerifyPeer(bool verify) { verifyPeer_ = verify; }

void WebRequest::SetCACertificateFile(std::string path) { caFile_ = std::move(path); }

// ---------------------------------------------------------------------------
// Transfer

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (operation_) return operation_;
  if (auto existing = operationWeak_.lock()) return existing;
  auto op = std::make_shared<WebRequestAsyncOperation>();
  op->request_ = this;
  op->keepAlive_ = weak_from_this().lock();
  if (isDone()) {  // aborted before it was sent
    operationWeak_ = op;
    op->Finish();
    return op;
  }
  operation_ = op;
  sent_ = true;
  if (MainThread::IsCurrent()) {
    Start();
  } else {
    WebRequestScheduler::Enqueue(this);
  }
  return op;
}

void WebRequest::Start() {
  if (!invalidSetup_.empty()) {
    Finish(Result::DataProcessingError, invalidSetup_);
    return;
  }
  EnsureCurlGlobal();
  transfer_ = std::make_unique<Transfer>();
  Transfer& t = *transfer_;

  if (!downloadPath_.empty()) {
    std::error_code ec;
    auto parent = std::filesystem::path(downloadPath_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    t.tempPath = downloadPath_ + ".part-XXXXXX";
    t.fd = ::mkstemp(t.tempPath.data());
    if (t.fd < 0) {
      std::string problem = std::string("Cannot create the download file: ") + std::strerror(errno);
      t.tempPath.clear();
      transfer_.reset();
      Finish(Result::DataProcessingError, problem);
      return;
    }
  }

  t.easy = curl_easy_init();
  if (!t.easy) {
    DiscardTempFile();
    transfer_.reset();
    Finish(Result::ConnectionError, "Request failed: cannot create a transfer");
    return;
  }
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  // file: serves the read-only data folder; a server can only redirect to web addresses.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, httpsRedirectsOnly ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirectLimit > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(redirectLimit, 0)));
  if (timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(timeout));
  if (connectTimeout > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(connectTimeout * 1000.0, 1.0)));
  t.stallSeconds = std::max(stallTimeout, 0);
  t.lastMove = std::chrono::steady_clock::now();
  if (stallTimeout > 0) {
    // Below one byte per second for the whole period counts as stalled (the
    // progress callback also ends a transfer that moves no byte at all).
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallTimeout));
  }

  // Method and body.
  const bool head = method_ == kHttpVerbHEAD;
  const bool expectsBody = method_ == kHttpVerbPOST || method_ == kHttpVerbPUT || method_ == kHttpVerbPATCH;
  if (!body_ && expectsBody) body_.emplace();  // sends Content-Length: 0
  const bool withBody = body_.has_value() && !head;
  if (head) {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (withBody) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_->empty() ? "" : reinterpret_cast<const char*>(body_->data()));
    if (method_ != kHttpVerbPOST) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  } else if (method_ == kHttpVerbGET) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }

  // Headers. curl would otherwise add "Expect: 100-continue" to larger bodies
  // and a form content type to every body.
  bool hasContentType = false, hasExpect = false;
  for (const auto& [name, value] : requestHeaders_) {
    hasContentType |= EqualsIgnoreCase(name, "Content-Type");
    hasExpect |= EqualsIgnoreCase(name, "Expect");
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headers = curl_slist_append(t.headers, line.c_str());
  }
  if (!hasExpect) t.headers = curl_slist_append(t.headers, "Expect:");
  if (withBody && !hasContentType) t.headers = curl_slist_append(t.headers, "Content-Type: application/octet-stream");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

  // TLS.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, verifyPeer_ ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, verifyPeer_ ? 2L : 0L);
  if (!caFile_.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  if (certificateHandler_) {
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnSslContext);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    // The handler must see every connection: no reused connection or resumed
    // session may skip the certificate exchange.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  }

  WebRequestScheduler::Add(this);
}

void WebRequest::Abort() {
  if (isDone()) return;
  if (!sent_) {
    error_ = "Request aborted";
    download_.done_ = true;
    result_.store(Result::ConnectionError, std::memory_order_release);
    return;
  }
  if (Scheduler().inPerform || !MainThread::IsCurrent()) {
    // From inside a transfer (a certificate handler) or another thread: the
    // progress callback stops the transfer and the next poll finishes it.
    abortRequested_ = true;
    return;
  }
  AbortNow();
}

void WebRequest::AbortNow() {
  if (isDone()) return;
  WebRequestScheduler::Dequeue(this);
  WebRequestScheduler::Remove(this);
  if (transfer_ && transfer_->easy) curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &responseCode_);
  DiscardTempFile();
  transfer_.reset();
  Finish(Result::ConnectionError, "Request aborted");
}

bool WebRequest::WaitBlocking(double timeoutSeconds) {
  if (!sent_ && !isDone()) SendWebRequest();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(std::max(timeoutSeconds, 0.0));
  WebRequestScheduler::Poll();
  while (!isDone()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    WebRequestScheduler::PollWait(static_cast<int>(std::min<long long>(left, 50)));
  }
  return isDone();
}

void WebRequest::OnPollProgress() {
  if (!transfer_) return;
  const Transfer& t = *transfer_;
  auto fraction = [](curl_off_t now, curl_off_t total) {
    if (total <= 0) return 0.0f;
    return static_cast<float>(std::clamp(static_cast<double>(now) / static_cast<double>(total), 0.0, 1.0));
  };
  downloadFraction_ = fraction(t.dlNow, t.dlTotal);
  uploadFraction_ = fraction(t.ulNow, t.ulTotal);
  uploadedBytes_ = t.ulNow > 0 ? static_cast<std::uint64_t>(t.ulNow) : 0;
  if (!operation_) return;
  const bool uploading = t.ulTotal > 0 && t.ulNow < t.ulTotal;
  operation_->Update(uploading ? uploadFraction_.load() : downloadFraction_.load());
}

void WebRequest::OnCurlDone(int curlCode) {
  WebRequestScheduler::Remove(this);
  Transfer& t = *transfer_;
  OnPollProgress();
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &responseCode_);
  auto code = static_cast<CURLcode>(curlCode);
  std::string detail = t.errorBuffer;
  auto withDetail = [&](std::string text) { return detail.empty() ? text : text + ": " + detail; };

  Result result = Result::Success;
  std::string error;
  if (abortRequested_) {
    result = Result::ConnectionError;
    error = "Request aborted";
  } else if (code == CURLE_OK) {
    if (responseCode_ >= 400) {
      result = Result::ProtocolError;
      error = "HTTP/1.1 " + std::to_string(responseCode_) + (statusReason_.empty() ? "" : " " + statusReason_);
    } else if (t.fd >= 0) {
      std::string problem;
      if (!CommitTempFile(&problem)) {
        result = Result::DataProcessingError;
        error = problem;
      }
    }
  } else if (certificateRejected_) {
    result = Result::ConnectionError;
    error = "Unable to complete SSL connection: the server certificate was rejected";
  } else {
    result = Result::ConnectionError;
    if (code == CURLE_ABORTED_BY_CALLBACK && t.stalled) code = CURLE_OPERATION_TIMEDOUT;
    switch (code) {
      case CURLE_COULDNT_RESOLVE_HOST: error = "Cannot resolve destination host"; break;
      case CURLE_COULDNT_RESOLVE_PROXY: error = "Cannot resolve proxy"; break;
      case CURLE_COULDNT_CONNECT: error = "Cannot connect to destination host"; break;
      case CURLE_OPERATION_TIMEDOUT:
        timedOut_ = true;
        error = "Request timeout";
        break;
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
        error = withDetail("Unable to complete SSL connection");
        break;
      case CURLE_TOO_MANY_REDIRECTS: error = "Redirect limit exceeded"; break;
      case CURLE_URL_MALFORMAT: error = "Malformed URL"; break;
      case CURLE_UNSUPPORTED_PROTOCOL:
        if (httpsRedirectsOnly && responseCode_ >= 300 && responseCode_ < 400) {
          // The server answered, with a way off https: not a connection problem.
          result = Result::DataProcessingError;
          error = "A redirect to an address that is not https was refused";
        } else {
          error = "Unsupported Protocol";
        }
        break;
      case CURLE_RECV_ERROR:
      case CURLE_PARTIAL_FILE: error = withDetail("Receiving data failed"); break;
      case CURLE_SEND_ERROR: error = withDetail("Sending data failed"); break;
      case CURLE_GOT_NOTHING: error = "Receiving data failed: empty reply from server"; break;
      case CURLE_FILE_COULDNT_READ_FILE: error = "Cannot read the file"; break;
      case CURLE_WRITE_ERROR:
        result = Result::DataProcessingError;
        error = t.writeProblem.empty() ? "Cannot store the received data" : t.writeProblem;
        break;
      case CURLE_BAD_CONTENT_ENCODING:
        result = Result::DataProcessingError;
        error = "Cannot decode the received data";
        break;
      default: error = withDetail(std::string("Request failed: ") + curl_easy_strerror(code)); break;
    }
  }
  if (result != Result::Success) DiscardTempFile();
  transfer_.reset();
  Finish(result, std::move(error));
}

void WebRequest::Finish(Result result, std::string error) {
  // Keep this request and its operation alive through the callbacks, which
  // may drop the last outside reference.
  auto op = std::move(operation_);
  auto self = op ? op->keepAlive_ : nullptr;
  error_ = std::move(error);
  download_.done_ = true;
  result_.store(result, std::memory_order_release);
  if (!op) return;
  operationWeak_ = op;
  try {
    op->Finish();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogError("WebRequest: a completion callback threw");
  }
}

void WebRequest::DiscardTempFile() {
  if (!transfer_) return;
  Transfer& t = *transfer_;
  if (t.fd >= 0) {
    ::close(t.fd);
    t.fd = -1;
  }
  if (!t.tempPath.empty()) {
    ::unlink(t.tempPath.c_str());
    t.tempPath.clear();
  }
}

bool WebRequest::CommitTempFile(std::string* problem) {
  Transfer& t = *transfer_;
  bool ok = ::fsync(t.fd) == 0;
  if (!ok) *problem = std::string("Cannot write the download file: ") + std::strerror(errno);
  if (::close(t.fd) != 0 && ok) {
    ok = false;
    *problem = std::string("Cannot write the download file: ") + std::strerror(errno);
  }
  t.fd = -1;
  if (ok && ::rename(t.tempPath.c_str(), downloadPath_.c_str()) != 0) {
    ok = false;
    *problem = std::string("Cannot move the download into place: ") + std::strerror(errno);
  }
  if (ok) {
    t.tempPath.clear();
  } else {
    Debug::LogError("WebRequest: " + *problem);
  }
  return ok;
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  std::string joined;
  bool found = false;
  for (const auto& [key, value] : responseHeaders_) {
    if (!EqualsIgnoreCase(key, name)) continue;
    if (found) joined += ", ";
    joined += value;
    found = true;
  }
  return joined;
}

bool WebRequest::HasResponseHeader(std::string_view name) const {
  return std::any_of(responseHeaders_.begin(), responseHeaders_.end(),
                     [&](const auto& header) { return EqualsIgnoreCase(header.first, name); });
}

// ---------------------------------------------------------------------------
// Scheduler

void WebRequestScheduler::Add(WebRequest* request) {
  SchedulerState& s = Scheduler();
  if (!s.multi) s.multi = curl_multi_init();
  if (s.hookId == 0) s.hookId = FrameHooks::Add(FramePhase::EarlyUpdate, [] { WebRequestScheduler::Poll(); });
  CURLMcode rc = curl_multi_add_handle(s.multi, request->transfer_->easy);
  if (rc != CURLM_OK) {
    request->DiscardTempFile();
    request->transfer_.reset();
    request->Finish(WebRequest::Result::ConnectionError,
                    std::string("Request failed: ") + curl_multi_strerror(rc));
    return;
  }
  s.active.push_back(request);
}

void WebRequestScheduler::Remove(WebRequest* request) {
  SchedulerState& s = Scheduler();
  auto it = std::find(s.active.begin(), s.active.end(), request);
  if (it == s.active.end()) return;
  s.active.erase(it);
  if (request->transfer_ && request->transfer_->easy) curl_multi_remove_handle(s.multi, request->transfer_->easy);
}

void WebRequestScheduler::Enqueue(WebRequest* request) {
  SchedulerState& s = Scheduler();
  std::lock_guard lock(s.pendingMutex);
  s.pending.push_back(request);
}

void WebRequestScheduler::Dequeue(WebRequest* request) {
  SchedulerState& s = Scheduler();
  std::lock_guard lock(s.pendingMutex);
  s.pending.erase(std::remove(s.pending.begin(), s.pending.end(), request), s.pending.end());
}

void WebRequestScheduler::Poll() {
  SchedulerState& s = Scheduler();
  // The multi handle belongs to the main thread; other threads only queue.
  if (s.inPerform || !MainThread::IsCurrent()) return;
  for (;;) {
    WebRequest* request = nullptr;
    {
      std::lock_guard lock(s.pendingMutex);
      if (s.pending.empty()) break;
      request = s.pending.front();
      s.pending.erase(s.pending.begin());
    }
    if (request->abortRequested_) {
      request->Finish(WebRequest::Result::ConnectionError, "Request aborted");
    } else {
      request->Start();
    }
  }
  if (!s.multi) return;
  int running = 0;
  s.inPerform = true;
  CURLMcode rc = curl_multi_perform(s.multi, &running);
  s.inPerform = false;
  if (rc != CURLM_OK) Debug::LogError(std::string("WebRequest: polling failed: ") + curl_multi_strerror(rc));

  // Aborts asked for during the transfer or from another thread.
  for (;;) {
    auto it = std::find_if(s.active.begin(), s.active.end(), [](WebRequest* r) { return r->abortRequested_.load(); });
    if (it == s.active.end()) break;
    (*it)->AbortNow();
  }

  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(s.multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURLcode code = message->data.result;
    char* owner = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
    auto* request = reinterpret_cast<WebRequest*>(owner);
    if (request && std::find(s.active.begin(), s.active.end(), request) != s.active.end())
      request->OnCurlDone(static_cast<int>(code));
  }
  for (std::size_t i = 0; i < s.active.size(); ++i) s.active[i]->OnPollProgress();
}

void WebRequestScheduler::PollWait(int milliseconds) {
  SchedulerState& s = Scheduler();
  if (s.multi && !s.inPerform && !s.active.empty()) {
    curl_multi_poll(s.multi, nullptr, 0, std::max(milliseconds, 0), nullptr);
  } else if (milliseconds > 0) {
    // Nothing to wait on: a finished request may still be collected below.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 5)));
  }
  Poll();
}

std::size_t WebRequestScheduler::activeCount() { return Scheduler().active.size(); }

// ---------------------------------------------------------------------------
// Reachability

namespace {
struct ReachabilityState {
  std::mutex mutex;
  std::optional<NetworkReachability> override;
  std::optional<NetworkReachability> cached;
  std::chrono::steady_clock::time_point scannedAt;
};

ReachabilityState& Reach() {
  static ReachabilityState state;
  return state;
}

NetworkReachability ScanInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* entry = list; entry && !up; entry = entry->ifa_next) {
    if (!entry->ifa_addr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = entry->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) up = true;
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}
}  // namespace

NetworkReachability NetworkStatus::Reachability() {
  ReachabilityState& r = Reach();
  std::lock_guard lock(r.mutex);
  if (r.override) return *r.override;
  auto now = std::chrono::steady_clock::now();
  if (!r.cached || now - r.scannedAt >= std::chrono::seconds(1)) {
    r.cached = ScanInterfaces();
    r.scannedAt = now;
  }
  return *r.cached;
}

void NetworkStatus::SetOverride(std::optional<NetworkReachability> value) {
  ReachabilityState& r = Reach();
  std::lock_guard lock(r.mutex);
  r.override = value;
}

std::optional<NetworkReachability> NetworkStatus::Override() {
  ReachabilityState& r = Reach();
  std::lock_guard lock(r.mutex);
  return r.override;
}

NetworkReachability Application::internetReachability() { return NetworkStatus::Reachability(); }

}  // namespace ostrel
