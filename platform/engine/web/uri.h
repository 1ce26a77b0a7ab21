#pragma once
// URI references (RFC 3986): parsing, building, percent-encoding, query
// parameters, resolution of a relative reference against a base, and origin
// comparison, so that a link can be checked to stay on the configured host.
//
// Components are kept as they appear in the text (still percent-encoded);
// the query helpers decode. Parsing is strict: blanks, control characters,
// backslashes, a bad "%" escape, a port above 65535 or a second "@" in the
// authority make the text no URI at all, which keeps two readers of one link
// from seeing two different hosts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

struct Uri {
  std::string scheme;                   // lower case; "" for a relative reference
  std::optional<std::string> userInfo;  // before "@"
  std::optional<std::string> host;      // set when there is an authority ("" for "file:///")
  std::optional<int> port;              // only when written
  std::string path;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  static std::optional<Uri> Parse(std::string_view text);

  bool IsAbsolute() const { return !scheme.empty(); }
  // The written port, else the scheme's usual one (http 80, https 443, ws 80,
  // wss 443, ftp 21); -1 when neither.
  int EffectivePort() const;
  // "[userinfo@]host[:port]"; "" without an authority.
  std::string Authority() const;
  // "scheme://host[:port]" with the port only when it is not the usual one; "" when there is no host.
  std::string Origin() const;
  // Same scheme, host (ignoring case) and effective port; false when either has no host.
  bool SameOrigin(const Uri& other) const;

  // The text form (RFC 3986 section 5.3).
  std::string ToString() const;

  // RFC 3986 section 5.2: `reference` resolved against this (absolute) base.
  Uri Resolve(const Uri& reference) const;
  // Empty when either text is not a URI.
  static std::optional<Uri> Resolve(std::string_view base, std::string_view reference);

  // Decoded names and values in their order ("+" is a blank in queries).
  std::vector<std::pair<std::string, std::string>> QueryParameters() const;
  // The first value of that name.
  std::optional<std::string> QueryParameter(std::string_view name) const;
  // Encodes and appends a parameter to the query.
  Uri& AddQueryParameter(std::string_view name, std::string_view value);

  // Every byte but A-Z a-z 0-9 - . _ ~ and those in `keep` as %XX (upper case).
  static std::string PercentEncode(std::string_view text, std::string_view keep = {});
  // %XX decoded; a bad escape stays as it is.
  static std::string PercentDecode(std::string_view text, bool plusIsSpace = false);
  // "." and ".." segments removed (RFC 3986 section 5.2.4).
  static std::string RemoveDotSegments(std::string_view path);

  bool operator==(const Uri&) const = default;
};

}  // namespace ostrel
