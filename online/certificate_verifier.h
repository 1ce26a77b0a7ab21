#pragma once
// Public-key pinning of the REST and token hosts. A pin is the server key's
// upper-case hex text, or any 11 characters followed by it. It adds to the CA
// check, which stays on; with no usable pin every CA-valid server passes.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/web/web_request.h"

namespace KelvaneNet::Network {

class CertificateVerifier {
 public:
  explicit CertificateVerifier(std::vector<std::string> publicKeys);

  bool isValid = false;

  // True when a pin matches the key hex, or when no pin is set (empty pins are
  // ignored).
  bool ValidateCertificate(const std::string& publicKeyHex);
  bool ValidateCertificate(const ostrel::CertificateInfo& certificate) {
    return ValidateCertificate(certificate.publicKeyHex);
  }
  bool HasPins() const;

  // A hook for WebRequest::SetCertificateHandler that keeps the verifier alive.
  static ostrel::CertificateHandler Handler(std::shared_ptr<CertificateVerifier> verifier);

 private:
  std::vector<std::string> _publicKeys;
};

}  // namespace KelvaneNet::Network
