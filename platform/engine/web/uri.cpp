/*
 * Splits URI text into components, writes them back, resolves relative references and reads or
 * adds query parameters. Parse accepts or rejects the text as a whole and leaves percent escapes
 * as spelled; they are decoded only when query parameters are read, after splitting, so an escaped
 * "&" cannot act as a separator. Optional components distinguish absent from empty, and both
 * ToString and Resolve depend on that. Hosts keep their spelling in the fields, while origin
 * comparison lower-cases them and fills in default ports.
 */
#include "platform/engine/web/uri.h"

#include <cctype>

#include "platform/engine/text/utf.h"

namespace ostrel {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a non-hex character, which callers test before using the value.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Characters never allowed anywhere in a URI text.
bool IsForbidden(char c) {
  // With a signed char, bytes from 0x80 up would be negative and fall under the 0x20 test; the
  // cast lets non-ASCII text through.
  const unsigned char u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F || std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos;
}

bool ValidEscapes(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // Both digits must exist: "%4" has size 2, so i + 2 reaches the end and the text is rejected.
    if (i + 2 >= text.size()) return false;
    if (HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return false;
    i += 2;
  }
  return true;
}

bool ValidHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    if (host.back() != ']' || host.size() < 4) return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    }
    return true;
  }
  for (char c : host) {
    // Bytes above ASCII are let through as an internationalised name.
    if (!(IsUnreserved(c) || IsSubDelim(c) || c == '%' || static_cast<unsigned char>(c) >= 0x80)) return false;
  }
  return true;
}

// Expects a lower-case scheme, as Parse stores it. The result -1 cannot equal a parsed port, so
// Origin keeps an explicit port for unknown schemes.
int DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// Replaces whatever follows the last slash of the base: "/a/b" with "c" gives "/a/c". A base with
// a host but no path gets a leading slash, otherwise the name would run into the host.
std::string MergePaths(const Uri& base, std::string_view referencePath) {
  if (base.host && base.path.empty()) return "/" + std::string(referencePath);
  const size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(referencePath);
  return base.path.substr(0, slash + 1) + std::string(referencePath);
}

}  // namespace

std::optional<Uri> Uri::Parse(std::string_view text) {
  for (char c : text) {
    if (IsForbidden(c)) return std::nullopt;
  }
  if (!ValidEscapes(text)) return std::nullopt;
  Uri uri;
  std::string_view rest = text;
  // Scheme: letters first, up to a ':' that comes before any '/', '?' or '#'.
  const size_t colon = rest.find(':');
  const size_t delimiter = rest.find_first_of("/?#");
  // In "a/b:c" the slash comes first, so the colon belongs to the path and no scheme is read.
  if (colon != std::string_view::npos && (delimiter == std::string_view::npos || colon < delimiter)) {
    const std::string_view scheme = rest.substr(0, colon);
    if (scheme.empty() || !IsAlpha(scheme[0])) return std::nullopt;
    for (char c : scheme) {
      if (!(IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    }
    uri.scheme = ToLowerInvariant(scheme);
    rest.remove_prefix(colon + 1);
  }
  // The fragment is cut off before the query because it may contain "?": "a#b?c" has the fragment
  // "b?c" and no query. Both go before the authority, so an "@" or ":" inside them is not misread.
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    uri.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    uri.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (const size_t at = authority.find('@'); at != std::string_view::npos) {
      const std::string_view user = authority.substr(0, at);
      if (user.find('@') != std::string_view::npos || authority.find('@', at + 1) != std::string_view::npos) {
        return std::nullopt;
      }
      for (char c : user) {
        if (!(IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '%' || static_cast<unsigned char>(c) >= 0x80)) {
          return std::nullopt;
        }
      }
      uri.userInfo = std::string(user);
      authority.remove_prefix(at + 1);
    }
    // The port follows the last ':' outside an IPv6 literal.
    const size_t bracket = authority.rfind(']');
    const size_t portColon = authority.rfind(':');
    // In "[::1]" the last colon lies inside the brackets and is no port; in "[::1]:8080" it lies
    // after them.
    if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
      const std::string_view port = authority.substr(portColon + 1);
      authority = authority.substr(0, portColon);
      // A colon with no digits is accepted and leaves the port unset.
      if (!port.empty()) {
        // Five digits keep `value` at 99999 or less, so it cannot overflow before the range test.
        if (port.size() > 5) return std::nullopt;
        int value = 0;
        for (char c : port) {
          if (!IsDigit(c)) return std::nullopt;
          value = value * 10 + (c - '0');
        }
        if (value > 65535) return std::nullopt;
        uri.port = value;
      }
    }
    if (!ValidHost(authority)) return std::nullopt;
    uri.host = std::string(authority);
  } else if (uri.scheme.empty()) {
    // A relative path may not have a ':' in its first segment (it would read as a scheme).
    const size_t firstColon = rest.find(':');
    if (firstColon != std::string_view::npos && firstColon < rest.find('/')) return std::nullopt;
  }
  uri.path = std::string(rest);
  return uri;
}

int Uri::EffectivePort() const { return port ? *port : DefaultPort(scheme); }

std::string Uri::Authority() const {
  if (!host) return {};
  std::string out;
  if (userInfo) out += *userInfo + "@";
  out += *host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::string Uri::Origin() const {
  if (!host || host->empty() || scheme.empty()) return {};
  std::string out = scheme + "://" + ToLowerInvariant(*host);
  if (port && *port != DefaultPort(scheme)) out += ":" + std::to_string(*port);
  return out;
}

// Testing this side for an empty host or scheme is enough, since the comparisons then require the
// same of the other. Two equal unknown schemes without ports match through -1 on both sides.
bool Uri::SameOrigin(const Uri& other) const {
  if (!host || !other.host || host->empty() || scheme.empty()) return false;
  return scheme == other.scheme && ToLowerInvariant(*host) == ToLowerInvariant(*other.host) &&
         EffectivePort() == other.EffectivePort();
}

// Delimiters depend on presence, not content, so a URI ending in a bare "?" keeps it.
std::string Uri::ToString() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (host) out += "//" + Authority();
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

// Moves segments from input to output, and ".." removes the last one moved. For "/a/b/../c" the
// output grows to "/a/b", shrinks to "/a" and ends as "/a/c". Each rfind at position 0 is a prefix
// test.
std::string Uri::RemoveDotSegments(std::string_view path) {
  std::string input(path);
  std::string output;
  while (!input.empty()) {
    if (input.rfind("../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind("./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind("/./", 0) == 0) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.rfind("/../", 0) == 0 || input == "/..") {
      // Keeps the slash that begins the next segment. With nothing left in the output, the erase
      // has no effect, so ".." cannot climb above the root.
      input = input == "/.." ? "/" : input.substr(3);
      const size_t slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // The search starts past a leading slash, so the segment is moved together with it.
      const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return output;
}

Uri Uri::Resolve(const Uri& reference) const {
  Uri target;
  // A reference with its own scheme takes nothing from the base.
  if (!reference.scheme.empty()) {
    target = reference;
    target.path = RemoveDotSegments(reference.path);
    return target;
  }
  target.scheme = scheme;
  // The fragment always comes from the reference, even when path and query are inherited.
  target.fragment = reference.fragment;
  if (reference.host) {
    target.userInfo = reference.userInfo;
    target.host = reference.host;
    target.port = reference.port;
    target.path = RemoveDotSegments(reference.path);
    target.query = reference.query;
    return target;
  }
  target.userInfo = userInfo;
  target.host = host;
  target.port = port;
  if (reference.path.empty()) {
    target.path = path;
    // An empty path inherits the base query only if the reference has none; a bare "?" counts as a
    // query and clears it.
    target.query = reference.query ? reference.query : query;
  } else {
    target.path = reference.path[0] == '/' ? RemoveDotSegments(reference.path)
                                           : RemoveDotSegments(MergePaths(*this, reference.path));
    target.query = reference.query;
  }
  return target;
}

std::optional<Uri> Uri::Resolve(std::string_view base, std::string_view reference) {
  const auto b = Parse(base);
  const auto r = Parse(reference);
  // The reference may be relative, but the base must be absolute.
  if (!b || !r || !b->IsAbsolute()) return std::nullopt;
  return b->Resolve(*r);
}

// Cuts at the first "=" and decodes both halves afterwards: "a=1&b&&c=x=y" gives a with "1", b
// with an empty value and c with "x=y".
std::vector<std::pair<std::string, std::string>> Uri::QueryParameters() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!query || query->empty()) return out;
  for (const std::string& part : Split(*query, '&', true)) {
    const size_t equals = part.find('=');
    if (equals == std::string::npos) {
      out.emplace_back(PercentDecode(part, true), "");
    } else {
      out.emplace_back(PercentDecode(std::string_view(part).substr(0, equals), true),
                       PercentDecode(std::string_view(part).substr(equals + 1), true));
    }
  }
  return out;
}

// The name is compared in decoded form and the first match wins when a name repeats.
std::optional<std::string> Uri::QueryParameter(std::string_view name) const {
  for (auto& [key, value] : QueryParameters()) {
    if (key == name) return value;
  }
  return std::nullopt;
}

Uri& Uri::AddQueryParameter(std::string_view name, std::string_view value) {
  // A space is written as %20 and a plus as %2B, so QueryParameters, which reads "+" as a space,
  // returns the original text.
  std::string pair = PercentEncode(name) + "=" + PercentEncode(value);
  if (!query || query->empty()) query = std::move(pair);
  else *query += "&" + pair;
  return *this;
}

// Works byte by byte, so "é" becomes %C3%A9. A percent sign is encoded even if `keep` lists it,
// otherwise the output could contain false escapes.
std::string Uri::PercentEncode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsUnreserved(c) || (c != '%' && keep.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      const unsigned char u = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// Decodes once, left to right: "%2541" gives "%41" because the decoded percent sign is not
// examined again. Incomplete or non-hex escapes are copied unchanged, and the resulting bytes are
// not checked as UTF-8.
std::string Uri::PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ostrel
