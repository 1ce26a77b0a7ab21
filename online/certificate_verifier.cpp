/*
 * Checks a server's public key against the configured pins and keeps the latest verdict in
 * isValid.
 */
#include "online/certificate_verifier.h"

namespace KelvaneNet::Network {

CertificateVerifier::CertificateVerifier(std::vector<std::string> publicKeys) : _publicKeys(std::move(publicKeys)) {}

bool CertificateVerifier::HasPins() const {
  for (const auto& pin : _publicKeys)
    if (!pin.empty()) return true;
  return false;
}

bool CertificateVerifier::ValidateCertificate(const std::string& publicKeyHex) {
  isValid = false;
  if (!HasPins()) {
    isValid = true;
    return true;
  }
  // Without this line an 11-character pin would accept an empty key, since nothing remains after
  // its first 11 characters.
  if (publicKeyHex.empty()) return false;
  for (const auto& pin : _publicKeys) {
    if (pin.empty()) continue;
    // The size test keeps position 11 within the pin; compare throws when the start lies past the
    // end.
    if (pin == publicKeyHex || (pin.size() > 10 && pin.compare(11, std::string::npos, publicKeyHex) == 0)) {
      isValid = true;
      return true;
    }
  }
  return false;
}

ostrel::CertificateHandler CertificateVerifier::Handler(std::shared_ptr<CertificateVerifier> verifier) {
  return [verifier](const ostrel::CertificateInfo& info) { return verifier->ValidateCertificate(info); };
}

}  // namespace KelvaneNet::Network
