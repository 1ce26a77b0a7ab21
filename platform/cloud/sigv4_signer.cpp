#include "platform/cloud/sigv4_signer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/core/clock.h"

namespace ostrel::cloud {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Trims and folds runs of blanks into one, as the canonical header form wants.
std::string CanonicalValue(std::string_view value) {
  std::string out;
  bool pendingSpace = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return out;
}

crypto::Bytes Hmac(const crypto::Bytes& key, std::string_view data) {
  return crypto::HmacSha256(key, crypto::AsBytes(data));
}

bool IsUnsigned(const std::string& lowerName) { return lowerName == "user-agent"; }

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t year = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(year + (m <= 2 ? 1 : 0));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SignedHeaders::AsHeaders() const {
  std::vector<std::pair<std::string, std::string>> out = {
      {"Authorization", authorization}, {"x-amz-date", amzDate}, {"x-amz-content-sha256", contentSha256}};
  if (!securityToken.empty()) out.emplace_back("x-amz-security-token", securityToken);
  return out;
}

SigV4Signer::SigV4Signer(Credentials credentials, std::string region, std::string service)
    : credentials_(std::move(credentials)), region_(std::move(region)), service_(std::move(service)) {}

std::string SigV4Signer::UriEncode(std::string_view text, bool keepSlash) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

std::string SigV4Signer::CanonicalQuery(const std::vector<std::pair<std::string, std::string>>& query) {
  std::vector<std::pair<std::string, std::string>> encoded;
  encoded.reserve(query.size());
  for (const auto& [name, value] : query) encoded.emplace_back(UriEncode(name, false), UriEncode(value, false));
  std::sort(encoded.begin(), encoded.end());
  std::string out;
  for (const auto& [name, value] : encoded) {
    if (!out.empty()) out.push_back('&');
    out += name;
    out.push_back('=');
    out += value;
  }
  return out;
}

std::string SigV4Signer::FormatAmzDate(int64_t utcTicks) {
  const int64_t seconds = Clock::TicksToUnixSeconds(utcTicks);
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  int year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02u%02uT%02d%02d%02dZ", year, month, day, static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buffer;
}

std::string SigV4Signer::CanonicalRequest(const SignableRequest& request, const SignedHeaders& added) const {
  // Names folded to lower case; repeated names joined with ',' in order.
  std::map<std::string, std::string> headers;
  auto add = [&](const std::string& name, std::string_view value) {
    const std::string key = Lower(name);
    if (IsUnsigned(key)) return;
    auto [it, inserted] = headers.emplace(key, CanonicalValue(value));
    if (!inserted) it->second += "," + CanonicalValue(value);
  };
  for (const auto& [name, value] : request.headers) {
    const std::string key = Lower(name);
    if (key == "host" || key == "x-amz-date" || key == "x-amz-content-sha256" || key == "x-amz-security-token" ||
        key == "authorization")
      continue;  // the signer's own values win
    add(name, value);
  }
  add("host", request.host);
  add("x-amz-date", added.amzDate);
  add("x-amz-content-sha256", added.contentSha256);
  if (!added.securityToken.empty()) add("x-amz-security-token", added.securityToken);

  std::string canonicalHeaders;
  std::string signedNames;
  for (const auto& [name, value] : headers) {
    canonicalHeaders += name + ":" + value + "\n";
    if (!signedNames.empty()) signedNames.push_back(';');
    signedNames += name;
  }
  std::string path = request.path.empty() ? "/" : request.path;
  return request.method + "\n" + UriEncode(path, true) + "\n" + CanonicalQuery(request.query) + "\n" +
         canonicalHeaders + "\n" + signedNames + "\n" + added.contentSha256;
}

SignedHeaders SigV4Signer::Sign(const SignableRequest& request, int64_t utcTicks) const {
  SignedHeaders out;
  out.amzDate = FormatAmzDate(utcTicks);
  out.contentSha256 = request.payloadSha256Hex;
  out.securityToken = credentials_.sessionToken;

  const std::string canonical = CanonicalRequest(request, out);
  // The signed-header list is the canonical request's second line from the end.
  const size_t lastBreak = canonical.rfind('\n');
  const size_t previousBreak = canonical.rfind('\n', lastBreak - 1);
  const std::string signedNames = canonical.substr(previousBreak + 1, lastBreak - previousBreak - 1);

  const std::string date = out.amzDate.substr(0, 8);
  const std::string scope = date + "/" + region_ + "/" + service_ + "/aws4_request";
  const std::string stringToSign = "AWS4-HMAC-SHA256\n" + out.amzDate + "\n" + scope + "\n" +
                                   crypto::ToHex(crypto::Sha256(std::string_view(canonical)));

  // The signing key depends only on the day: derived once per day.
  std::lock_guard lock(keyMutex_);
  if (keyDate_ != date) {
    const std::string secret = "AWS4" + credentials_.secretKey;
    crypto::Bytes key = Hmac(crypto::Bytes(secret.begin(), secret.end()), date);
    key = Hmac(key, region_);
    key = Hmac(key, service_);
    signingKey_ = Hmac(key, "aws4_request");
    keyDate_ = date;
  }
  const std::string signature = crypto::ToHex(Hmac(signingKey_, stringToSign));

  out.authorization = "AWS4-HMAC-SHA256 Credential=" + credentials_.accessKeyId + "/" + scope +
                      ", SignedHeaders=" + signedNames + ", Signature=" + signature;
  return out;
}

SignedHeaders SigV4Signer::SignNow(const SignableRequest& request, double skewSeconds) const {
  const int64_t skewTicks = static_cast<int64_t>(std::llround(skewSeconds * 1000.0)) * kTicksPerMillisecond;
  return Sign(request, Clock::UtcNowTicks() + skewTicks);
}

}  // namespace ostrel::cloud
