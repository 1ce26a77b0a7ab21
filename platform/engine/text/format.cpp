/*
 * Turns numbers and composite templates such as "{0,-8:F2}" into UTF-8 text with fixed,
 * culture-independent symbols, and also rounds doubles and parses numbers back from text. A
 * template is scanned item by item, and each argument is dispatched by type to the integer or
 * floating-point formatter. Most number formats go through a decimal Number, which is first
 * rounded to the digits the format shows and then written, because the writers only copy digits.
 * Bad templates and specifiers throw FormatError, while the parsers report failure through their
 * return value. The functions share constants but no mutable state.
 */
#include "platform/engine/text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine/text/utf.h"

namespace ostrel {
namespace {

// Invariant-culture symbols.
constexpr std::string_view kNaN = "NaN";
constexpr std::string_view kPositiveInfinity = "Infinity";
constexpr std::string_view kNegativeInfinity = "-Infinity";
constexpr std::string_view kCurrency = "\xC2\xA4";   // ¤
constexpr std::string_view kPerMille = "\xE2\x80\xB0";  // ‰
constexpr int kGroupSize = 3;
constexpr int kDefaultDecimals = 2;  // F, N, P, C without a precision

// Digits of a double needed so that every double reads back (G and R pad
// short results to this before switching to exponent notation).
constexpr int kDoubleRoundTripDigits = 17;
constexpr int kFloatRoundTripDigits = 9;
// Significant digits custom patterns start from.
constexpr int kDoubleCustomDigits = 15;
constexpr int kFloatCustomDigits = 7;

// The largest precision and alignment width of a format item: no format text
// can build an item of more than about a thousand characters.
constexpr int kMaxPrecision = 999;
constexpr int kMaxWidth = 999;
constexpr int kMaxExactDigits = 780;  // a double's exact expansion has at most 767

// Being noreturn lets StandardNumber and FormatFloating end their switches in a Throw without a
// return after it.
[[noreturn]] void Throw(const char* message) { throw FormatError(message); }

// A decimal number: 0.d1d2d3... x 10^scale. No leading zeros; trailing zeros
// may be trimmed; no digits means zero.
struct Number {
  bool negative = false;
  bool floating = false;  // floating-point numbers keep the sign of zero
  // 1234.5 is digits "12345" with scale 4, and 0.05 is digits "5" with scale -1, so scale is the
  // count of integer digits when it is positive.
  std::string digits;
  int scale = 0;
};

// Resets the scale once no digits remain, so that zero has a single representation and code can
// test digits.empty() alone.
void TrimTrailingZeros(Number& n) {
  while (!n.digits.empty() && n.digits.back() == '0') n.digits.pop_back();
  if (n.digits.empty()) n.scale = 0;
}

// 1200 becomes digits "12" with scale 4. The scale is taken before trimming, since it counts the
// digits of the untrimmed integer. Zero drops the sign, as an integer has no negative zero.
Number FromUnsigned(uint64_t value, bool negative) {
  Number n;
  n.negative = negative;
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  if (value != 0) {
    n.digits.assign(buf, res.ptr);
    n.scale = static_cast<int>(n.digits.size());
    TrimTrailingZeros(n);
  } else {
    n.negative = false;
  }
  return n;
}

// Negates in unsigned arithmetic, because -v would overflow for the smallest int64_t, whose
// magnitude 2^63 fits only the unsigned type.
uint64_t Magnitude(int64_t v) {
  return v < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// Parses to_chars scientific output "d.ddde[+-]xx" of a non-negative value.
void ParseScientific(const char* begin, const char* end, Number& n) {
  n.digits.clear();
  const char* p = begin;
  int exponent = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') n.digits.push_back(*p);
  // from_chars does not accept a leading '+', so it is skipped by hand, while a '-' is left for
  // from_chars to read.
  if (p < end) std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, end, exponent);
  // Scientific output has one digit before the point and Number has none, hence the extra one:
  // "1.25e+02" gives digits "125" and scale 3.
  n.scale = exponent + 1;
  // Leading zero only for the value zero.
  if (!n.digits.empty() && n.digits[0] == '0') n.digits.clear();
  TrimTrailingZeros(n);
}

// The shortest digits that read back to the value.
template <typename F>
Number Shortest(F value) {
  Number n;
  n.floating = true;
  n.negative = std::signbit(value);
  // A zero returns without digits but with its sign already stored, so -0.0 can still print as
  // negative.
  if (value == 0) return n;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  ParseScientific(buf, res.ptr, n);
  return n;
}

// Digits of the exact binary value, enough of them that rounding at any
// position up to `wanted` significant digits decides correctly: twenty guard
// digits (correctly rounded by to_chars), or the whole expansion when the
// guard digits alone read as an exact half.
Number Exact(double value, int wanted) {
  Number n;
  n.floating = true;
  n.negative = std::signbit(value);
  if (value == 0) return n;
  const double a = std::fabs(value);
  // Callers may ask for more digits than a double has. The clamp bounds the work and the buffer,
  // and DigitAt supplies zeros for places past the end.
  wanted = std::clamp(wanted, 1, kMaxExactDigits);
  std::string buf(kMaxExactDigits + 16, '\0');
  // The precision passed to to_chars counts the digits after the point, so one less than the
  // significant digits is given.
  int precision = std::min(wanted + 20, kMaxExactDigits);
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific,
                           precision - 1);
  ParseScientific(buf.data(), res.ptr, n);
  // Trailing zeros are already trimmed, so exactly one digit past `wanted`, and that a '5', means
  // the other guard digits were zero. The value may be a true half or may have been rounded up to
  // one: 2.5 with wanted 1 gives "25" and lands here. Only the full expansion tells "25" from
  // "24999...", which must round down.
  if (precision < kMaxExactDigits && static_cast<int>(n.digits.size()) == wanted + 1 &&
      n.digits[wanted] == '5') {
    res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific,
                        kMaxExactDigits - 1);
    ParseScientific(buf.data(), res.ptr, n);
  }
  return n;
}

// Scale of the value's leading digit, possibly one too large.
int ScaleEstimate(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  // The spare place is harmless for the caller: it only makes Exact produce one more digit, and
  // StandardNumber does the real rounding.
  return Shortest(value).scale + 1;
}

// Keeps `pos` significant digits, rounding half away from zero.
void RoundNumber(Number& n, int pos) {
  auto& d = n.digits;
  // `pos` may be negative, or beyond the digits held. Past the end nothing is cut, and a negative
  // value leaves zero without rounding up, as for 0.0001 at two decimals, where scale -3 gives pos
  // -1.
  int i = std::clamp(pos, 0, static_cast<int>(d.size()));
  // Rounding up skips the nines that would carry: "1996" at pos 3 becomes "2" with the scale
  // unchanged. If the carry passes the first digit, the number becomes "1" with the scale one
  // higher, so "996" with scale 0 at pos 2 turns from 0.996 into 1.
  if (pos >= 0 && i == pos && i < static_cast<int>(d.size()) && d[i] >= '5') {
    while (i > 0 && d[i - 1] == '9') --i;
    if (i > 0) {
      ++d[i - 1];
    } else {
      ++n.scale;
      d.assign(1, '1');
      i = 1;
    }
  } else {
    while (i > 0 && d[i - 1] == '0') --i;
  }
  d.resize(i);
  // Rounded to zero: a floating-point value keeps its minus, so -0.001 under F2 prints "-0.00",
  // while an integer loses it.
  if (i == 0) {
    n.scale = 0;
    if (!n.floating) n.negative = false;
  }
}

// Trimmed trailing zeros come back here, so writers may read any place past the stored digits.
char DigitAt(const Number& n, size_t i) { return i < n.digits.size() ? n.digits[i] : '0'; }

void AppendExponent(std::string& out, int value, char expChar, int minDigits, bool positiveSign) {
  out.push_back(expChar);
  if (value < 0) out.push_back('-');
  else if (positiveSign) out.push_back('+');
  char buf[16];
  // Widened before the negation so that the smallest int does not overflow.
  auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -static_cast<int64_t>(value) : value);
  const int len = static_cast<int>(res.ptr - buf);
  for (int k = len; k < minDigits; ++k) out.push_back('0');
  out.append(buf, res.ptr);
}

// Integer and fraction part with `decimals` digits after the point.
void AppendFixed(std::string& out, const Number& n, int decimals, bool groups) {
  // Expects a number already rounded to `decimals` places, since digits beyond them are dropped
  // without rounding.
  int digPos = n.scale;
  size_t di = 0;
  if (digPos > 0) {
    std::string integer;
    integer.reserve(static_cast<size_t>(digPos));
    for (int k = 0; k < digPos; ++k) integer.push_back(DigitAt(n, di++));
    if (groups) {
      // The leading group takes what is left over from full groups of three. Seven digits give
      // first = 1, so commas come before positions 1 and 4: 1,234,567.
      const int first = static_cast<int>(integer.size()) % kGroupSize;
      for (size_t k = 0; k < integer.size(); ++k) {
        if (k > 0 && (static_cast<int>(k) - first) % kGroupSize == 0) out.push_back(',');
        out.push_back(integer[k]);
      }
    } else {
      out.append(integer);
    }
  } else {
    out.push_back('0');
  }
  if (decimals > 0) {
    out.push_back('.');
    // A negative scale stands for zeros between the point and the first digit. They use up
    // decimals: 0.05 at two decimals writes one zero and then the '5'.
    if (digPos < 0) {
      const int zeros = std::min(-digPos, decimals);
      out.append(static_cast<size_t>(zeros), '0');
      decimals -= zeros;
    }
    for (; decimals > 0; --decimals) out.push_back(DigitAt(n, di++));
  }
}

void AppendScientific(std::string& out, const Number& n, int digits, char expChar) {
  // `digits` counts the one before the point. 1234.5 rounded to four of them is "1235" with scale
  // 4 and prints as "1.235E+003".
  size_t di = 0;
  out.push_back(DigitAt(n, di++));
  if (digits != 1) out.push_back('.');
  for (int k = 1; k < digits; ++k) out.push_back(DigitAt(n, di++));
  AppendExponent(out, n.digits.empty() ? 0 : n.scale - 1, expChar, 3, true);
}

void AppendGeneral(std::string& out, const Number& n, int maxDigits, char expChar) {
  int digPos = n.scale;
  bool scientific = false;
  // 0.0001 has scale -3 and stays plain, while 0.00001 has scale -4 and becomes "1E-05". On the
  // large side, plain notation ends once the integer part needs more than maxDigits digits.
  if (digPos > maxDigits || digPos < -3) {
    digPos = 1;
    scientific = true;
  }
  size_t di = 0;
  if (digPos > 0) {
    for (; digPos > 0; --digPos) out.push_back(DigitAt(n, di++));
  } else {
    out.push_back('0');
  }
  // After the integer loop digPos is zero or negative, so a point appears only for remaining
  // digits or leading fraction zeros. No zeros are padded at the end.
  if (di < n.digits.size() || digPos < 0) {
    out.push_back('.');
    for (; digPos < 0; ++digPos) out.push_back('0');
    for (; di < n.digits.size(); ++di) out.push_back(n.digits[di]);
  }
  if (scientific) AppendExponent(out, n.scale - 1, expChar, 2, true);
}

// Splits a format string into a standard specifier and its precision; '\0'
// for a custom pattern. Precision -1 when none is given.
char ParseSpecifier(std::string_view format, int& precision) {
  precision = -1;
  if (format.empty()) return 'G';
  const char c = format[0];
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (!letter) return '\0';
  size_t i = 1;
  int value = 0;
  bool any = false;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    // The limit is checked after every digit, so value never exceeds 9999 and cannot overflow. It
    // also applies before the text is known to be a custom pattern, so "E1000x" throws.
    value = value * 10 + (format[i] - '0');
    // Format texts come from string tables, which arrive in downloads too.
    if (value > kMaxPrecision) Throw(kFormatBadSpecifier);
    any = true;
    ++i;
  }
  // Anything after the digits makes the whole text a custom pattern: "N2" is standard, "N2x" is
  // not.
  if (i < format.size()) return '\0';
  if (any) precision = value;
  return c;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The standard formats on a decimal number (C, E, F, G, N, P; R and G
// without precision are handled by the callers through maxDigits).
std::string StandardNumber(Number n, char fmt, int precision) {
  std::string out;
  const char up = Upper(fmt);
  switch (up) {
    case 'C': {
      if (precision < 0) precision = kDefaultDecimals;
      // The count of significant digits to keep is the integer digits plus the decimals. 1234.567
      // at two decimals has scale 4, keeps six digits and becomes 1234.57. The sign is tested only
      // afterwards, because rounding an integer to zero clears it.
      RoundNumber(n, n.scale + precision);
      if (n.negative) out.push_back('(');
      out.append(kCurrency);
      AppendFixed(out, n, precision, true);
      if (n.negative) out.push_back(')');
      return out;
    }
    case 'F':
    case 'N': {
      if (precision < 0) precision = kDefaultDecimals;
      RoundNumber(n, n.scale + precision);
      if (n.negative) out.push_back('-');
      AppendFixed(out, n, precision, up == 'N');
      return out;
    }
    case 'E': {
      if (precision < 0) precision = 6;
      // From here on the precision counts significant digits, including the one before the point.
      ++precision;
      RoundNumber(n, precision);
      if (n.negative) out.push_back('-');
      AppendScientific(out, n, precision, static_cast<char>(fmt == 'e' ? 'e' : 'E'));
      return out;
    }
    case 'G': {
      // Here precision > 0 (callers resolve the default).
      RoundNumber(n, precision);
      if (n.negative) out.push_back('-');
      AppendGeneral(out, n, precision, static_cast<char>(fmt == 'g' ? 'e' : 'E'));
      return out;
    }
    case 'P': {
      if (precision < 0) precision = kDefaultDecimals;
      // Multiplies by 100 by moving the point, so no digit changes. Zero is left alone to keep its
      // scale at 0.
      if (!n.digits.empty()) n.scale += 2;
      RoundNumber(n, n.scale + precision);
      if (n.negative) out.push_back('-');
      AppendFixed(out, n, precision, true);
      out.append(" %");
      return out;
    }
    default:
      Throw(kFormatBadSpecifier);
  }
}

// ---------------------------------------------------------------------------
// Custom patterns.

bool IsPerMille(std::string_view f, size_t i) { return f.substr(i, 3) == kPerMille; }

// Start of the pattern section (0 positive, 1 negative, 2 zero); 0 when the
// section is missing or empty.
size_t FindSection(std::string_view f, int section) {
  if (section == 0) return 0;
  // Quoted and escaped characters are stepped over, so a ';' inside them does not split sections.
  // For "0.0;(0.0);-" section 1 starts at index 4 and section 2 at index 10.
  size_t src = 0;
  while (true) {
    if (src >= f.size()) return 0;
    const char ch = f[src++];
    switch (ch) {
      case '\'':
      case '"':
        while (src < f.size() && f[src++] != ch) {
        }
        break;
      case '\\':
        if (src < f.size()) ++src;
        break;
      case ';':
        if (--section != 0) break;
        if (src < f.size() && f[src] != ';') return src;
        return 0;
      default:
        break;
    }
  }
}

// Works in two passes over the chosen section. The first counts placeholders, works out scaling
// and rounds the number; the second copies the pattern and fills in digits. Both must recognise
// quotes, escapes, exponents and per-mille signs alike, or the counts no longer match what is
// written.
std::string CustomNumber(Number n, std::string_view f) {
  int digitCount, decimalPos, firstDigit, lastDigit, thousandPos, thousandCount = 0, scaleAdjust;
  bool scientific, thousandSeps;
  size_t section = FindSection(f, n.digits.empty() ? 2 : n.negative ? 1 : 0);
  while (true) {
    digitCount = 0;
    decimalPos = -1;
    firstDigit = std::numeric_limits<int>::max();
    lastDigit = 0;
    scientific = false;
    thousandPos = -1;
    thousandSeps = false;
    scaleAdjust = 0;
    size_t src = section;
    while (src < f.size() && f[src] != ';') {
      const char ch = f[src++];
      switch (ch) {
        case '#':
          ++digitCount;
          break;
        case '0':
          // The two marks bound the forced zeros: firstDigit is the number of placeholders before
          // the first '0', lastDigit the number up to and including the last one.
          if (firstDigit == std::numeric_limits<int>::max()) firstDigit = digitCount;
          ++digitCount;
          lastDigit = digitCount;
          break;
        case '.':
          if (decimalPos < 0) decimalPos = digitCount;
          break;
        case ',':
          // Commas count only after a digit placeholder and before the point. Neighbouring commas
          // at one place are tallied in thousandCount; a comma at a new place proves that the
          // earlier one stood between digits and asks for grouping.
          if (digitCount > 0 && decimalPos < 0) {
            if (thousandPos >= 0) {
              if (thousandPos == digitCount) {
                ++thousandCount;
                break;
              }
              thousandSeps = true;
            }
            thousandPos = digitCount;
            thousandCount = 1;
          }
          break;
        case '%':
          scaleAdjust += 2;
          break;
        case '\'':
        case '"':
          while (src < f.size() && f[src++] != ch) {
          }
          break;
        case '\\':
          if (src < f.size()) ++src;
          break;
        case 'E':
        case 'e':
          // An 'E' starts an exponent only when a '0' follows, directly or after a sign; otherwise
          // it is plain text.
          if ((src < f.size() && f[src] == '0') ||
              (src + 1 < f.size() && (f[src] == '+' || f[src] == '-') && f[src + 1] == '0')) {
            while (++src < f.size() && f[src] == '0') {
            }
            scientific = true;
          }
          break;
        default:
          if (IsPerMille(f, src - 1)) {
            scaleAdjust += 3;
            src += 2;
          }
          break;
      }
    }
    if (decimalPos < 0) decimalPos = digitCount;
    if (thousandPos >= 0) {
      // Commas right before the point divide by 1000 each: "0,," ends with thousandPos 1,
      // decimalPos 1 and thousandCount 2, so 12000000 prints as "12".
      if (thousandPos == decimalPos) scaleAdjust -= thousandCount * 3;
      else thousandSeps = true;
    }
    if (!n.digits.empty()) {
      n.scale += scaleAdjust;
      // An exponent pattern keeps as many significant digits as it has placeholders. Otherwise the
      // decimals count from the point: 1234.567 under "0.0" has scale 4 and one decimal place, so
      // five digits stay and give 1234.6.
      const int pos = scientific ? digitCount : n.scale + digitCount - decimalPos;
      RoundNumber(n, pos);
      // A value that rounds to zero switches to the zero section, or to the first section if there
      // is none, and is scanned again because the counts belong to the old one. The digits are now
      // empty, so the scale adjustment is not applied twice.
      if (n.digits.empty()) {
        const size_t zero = FindSection(f, 2);
        if (zero != section) {
          section = zero;
          continue;
        }
      }
    } else {
      if (!n.floating) n.negative = false;
      n.scale = 0;
    }
    break;
  }

  // Both marks are now distances from the point, matching digPos, which counts down through 0 at
  // the point. "#,##0.00" gives firstDigit 1 and lastDigit -2: at least one integer digit and
  // always two decimals.
  firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
  lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
  int digPos, adjust;
  if (scientific) {
    digPos = decimalPos;
    adjust = 0;
  } else {
    // A positive adjust is the number of integer digits without a placeholder of their own, a
    // negative one the number of placeholders with no digit. 1234 under "00" gives 2, and 5 under
    // "000" gives -2.
    digPos = std::max(n.scale, decimalPos);
    adjust = n.scale - decimalPos;
  }

  // Digit positions after which a group separator goes (counted from the
  // decimal point), largest last.
  std::vector<int> sepPos;
  if (thousandSeps) {
    // With a negative adjust this takes back the unfilled placeholders, leaving the real integer
    // digits. Seven of them yield separator positions 3 and 6, which are used from the largest
    // down as digits are written.
    const int totalDigits = digPos + (adjust < 0 ? adjust : 0);
    const int numDigits = std::max(firstDigit, totalDigits);
    for (int total = kGroupSize; numDigits > total; total += kGroupSize) sepPos.push_back(total);
  }
  int sepCtr = static_cast<int>(sepPos.size()) - 1;

  std::string out;
  // Only the first section gets an automatic minus; a section for negative numbers carries its own
  // marks. Numbers with scale 0 get their sign at the end instead.
  const bool signFirst = n.negative && section == 0 && n.scale != 0;
  if (signFirst) out.push_back('-');

  size_t cur = 0;
  auto moreDigits = [&] { return cur < n.digits.size(); };
  auto maybeGroup = [&] {
    if (thousandSeps && digPos > 1 && sepCtr >= 0 && digPos == sepPos[sepCtr] + 1) {
      out.push_back(',');
      --sepCtr;
    }
  };
  bool decimalWritten = false;
  size_t src = section;
  while (src < f.size() && f[src] != ';') {
    char ch = f[src++];
    // Surplus integer digits go out before the first placeholder, so 1234 under "00" writes "12"
    // here and then "3" and "4". The point triggers this too, for patterns such as ".0" without an
    // integer placeholder.
    if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      while (adjust > 0) {
        out.push_back(moreDigits() ? n.digits[cur++] : '0');
        maybeGroup();
        --digPos;
        --adjust;
      }
    }
    switch (ch) {
      case '#':
      case '0': {
        char d;
        // Placeholders left of the number's first digit use up adjust and print a zero only from
        // the leftmost '0' onwards, so 5 under "000" gives "005" and under "##0" gives "5".
        if (adjust < 0) {
          ++adjust;
          d = digPos <= firstDigit ? '0' : '\0';
        } else {
          // Once the digits run out, zeros continue only up to the last '0' placeholder: 2 under
          // "0.0#" prints "2.0".
          d = moreDigits() ? n.digits[cur++] : digPos > lastDigit ? '0' : '\0';
        }
        if (d != '\0') {
          out.push_back(d);
          maybeGroup();
        }
        --digPos;
        break;
      }
      case '.':
        // Later points in the pattern are ignored. The first is written only if a decimal is
        // forced or digits remain, so 5 under "0.##" prints "5" without a dangling point.
        if (digPos != 0 || decimalWritten) break;
        if (lastDigit < 0 || (decimalPos < digitCount && moreDigits())) {
          out.push_back('.');
          decimalWritten = true;
        }
        break;
      case '%':
        out.push_back('%');
        break;
      case ',':
        break;
      case '\'':
      case '"':
        while (src < f.size() && f[src] != ch) out.push_back(f[src++]);
        if (src < f.size()) ++src;
        break;
      case '\\':
        if (src < f.size()) out.push_back(f[src++]);
        break;
      case 'E':
      case 'e': {
        bool positiveSign = false;
        int zeros = 0;
        if (scientific) {
          if (src < f.size() && f[src] == '0') {
            ++zeros;
          } else if (src + 1 < f.size() && f[src] == '+' && f[src + 1] == '0') {
            positiveSign = true;
          } else if (src + 1 < f.size() && f[src] == '-' && f[src + 1] == '0') {
          } else {
            out.push_back(ch);
            break;
          }
          while (++src < f.size() && f[src] == '0') ++zeros;
          zeros = std::min(zeros, 10);
          // The exponent makes up for the digits placed before the point: 12345 under "0.00E+00"
          // has scale 5 and decimalPos 1, which gives "1.23E+04".
          const int exponent = n.digits.empty() ? 0 : n.scale - decimalPos;
          AppendExponent(out, exponent, ch, zeros, positiveSign);
          // Only the first exponent in a section is filled in; a later one is copied as text by
          // the branch below.
          scientific = false;
        } else {
          out.push_back(ch);
          if (src < f.size()) {
            if (f[src] == '+' || f[src] == '-') out.push_back(f[src++]);
            while (src < f.size() && f[src] == '0') out.push_back(f[src++]);
          }
        }
        break;
      }
      default:
        if (IsPerMille(f, src - 1)) {
          out.append(kPerMille);
          src += 2;
        } else {
          out.push_back(ch);
        }
        break;
    }
  }
  // Waiting until the end shows whether anything was printed: -0.4 under "#" rounds to zero and
  // gives an empty text, which must not turn into a lone minus.
  if (n.negative && section == 0 && n.scale == 0 && !out.empty()) out.insert(0, 1, '-');
  return out;
}

// ---------------------------------------------------------------------------
// Per-type formatting.

std::string FormatInteger(bool negative, uint64_t magnitude, int bits, std::string_view format) {
  int precision;
  const char fmt = ParseSpecifier(format, precision);
  const char up = Upper(fmt);
  // D and plain G need no rounding, so they bypass Number. Zeros go between the sign and the
  // digits: -42 under D5 is "-00042".
  if (up == 'D' || (up == 'G' && precision < 1)) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    std::string out;
    if (negative) out.push_back('-');
    const int len = static_cast<int>(res.ptr - buf);
    if (up == 'D' && precision > len) out.append(static_cast<size_t>(precision - len), '0');
    out.append(buf, res.ptr);
    return out;
  }
  if (up == 'X' || up == 'B') {
    // Rebuilds the two's complement pattern from sign and magnitude, then cuts it to the type's
    // width, so a 32-bit -1 prints as eight F digits and not sixteen. A 64-bit value skips the
    // mask because shifting by 64 is undefined.
    uint64_t bitsValue = negative ? static_cast<uint64_t>(0) - magnitude : magnitude;
    if (bits < 64) bitsValue &= (uint64_t{1} << bits) - 1;
    std::string digits;
    const char* hex = fmt == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    const int shift = up == 'X' ? 4 : 1;
    const uint64_t mask = up == 'X' ? 15 : 1;
    // The body runs at least once so that zero yields a digit. Digits arrive lowest first, which
    // is why padding is appended before the reversal.
    do {
      digits.push_back(hex[bitsValue & mask]);
      bitsValue >>= shift;
    } while (bitsValue != 0);
    if (precision > static_cast<int>(digits.size()))
      digits.append(static_cast<size_t>(precision) - digits.size(), '0');
    std::reverse(digits.begin(), digits.end());
    return digits;
  }
  Number n = FromUnsigned(magnitude, negative);
  if (fmt == '\0') return CustomNumber(std::move(n), format);
  if (up == 'R') Throw(kFormatBadSpecifier);
  return StandardNumber(std::move(n), fmt, precision);
}

template <typename F>
std::string FormatFloating(F value, std::string_view format) {
  // NaN and the infinities return before the format is parsed, so even an invalid specifier does
  // not throw for them.
  if (std::isnan(value)) return std::string(kNaN);
  if (std::isinf(value)) return std::string(value < 0 ? kNegativeInfinity : kPositiveInfinity);
  constexpr bool isFloat = std::is_same_v<F, float>;
  const int roundTrip = isFloat ? kFloatRoundTripDigits : kDoubleRoundTripDigits;
  int precision;
  const char fmt = ParseSpecifier(format, precision);
  const char up = Upper(fmt);
  // Widening a float is exact, so Exact sees the same value as the caller passed.
  const double d = static_cast<double>(value);
  if (fmt == '\0') {
    const int digits = isFloat ? kFloatCustomDigits : kDoubleCustomDigits;
    Number n = Exact(d, digits);
    // Rounding to 15 or 7 digits first hides binary noise: 0.30000000000000004 prints as 0.3
    // however many places the pattern offers.
    RoundNumber(n, digits);
    return CustomNumber(std::move(n), format);
  }
  if (up == 'R' || (up == 'G' && precision < 1)) {
    Number n = Shortest(value);
    // Never less than the digits present, so rounding in StandardNumber cuts nothing and the text
    // reads back. For doubles 1e16 still prints in full, while 1e17, with scale 18, prints as
    // "1E+17".
    const int maxDigits = std::max(static_cast<int>(n.digits.size()), roundTrip);
    const char g = (fmt == 'r' || fmt == 'g') ? 'g' : 'G';
    return StandardNumber(std::move(n), g, maxDigits);
  }
  switch (up) {
    case 'G':
      return StandardNumber(Exact(d, precision), fmt, precision);
    case 'E':
      return StandardNumber(Exact(d, (precision < 0 ? 6 : precision) + 1), fmt, precision);
    case 'F':
    case 'N':
    case 'C':
    case 'P': {
      const int decimals = precision < 0 ? kDefaultDecimals : precision;
      // Counts digits from the first significant one to the last decimal shown; percent needs two
      // more because its point moves later. Small values can make this negative, hence the minimum
      // of one below.
      const int wanted = ScaleEstimate(d) + (up == 'P' ? 2 : 0) + decimals;
      return StandardNumber(Exact(d, std::max(wanted, 1)), fmt, precision);
    }
    default:
      Throw(kFormatBadSpecifier);
  }
}

// Width is measured in UTF-16 units, not bytes, so an accented letter of two bytes counts once.
// Text wider than the field is kept whole.
void AppendPadded(std::string& out, const std::string& text, int width, bool left) {
  const size_t len = Utf16Length(text);
  const size_t pad = width > 0 && static_cast<size_t>(width) > len ? width - len : 0;
  if (!left) out.append(pad, ' ');
  out.append(text);
  if (left) out.append(pad, ' ');
}

}  // namespace

// Null, bool, string and character arguments ignore the format text, and an empty custom formatter
// yields an empty string. Each type held by FormatArg needs its own overload, as a missing one
// would fail to compile or convert to another.
std::string FormatValue(const FormatArg& arg, std::string_view format) {
  struct Visitor {
    std::string_view format;
    std::string operator()(const FormatArg::Null&) const { return {}; }
    std::string operator()(const FormatArg::Int& v) const {
      return FormatInteger(v.value < 0, Magnitude(v.value), v.bits, format);
    }
    std::string operator()(const FormatArg::UInt& v) const {
      return FormatInteger(false, v.value, 64, format);
    }
    std::string operator()(double v) const { return FormatFloating(v, format); }
    std::string operator()(float v) const { return FormatFloating(v, format); }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(char32_t v) const {
      std::string out;
      AppendUtf8(out, v);
      return out;
    }
    std::string operator()(const CustomFormatter& f) const { return f ? f(format) : std::string(); }
  };
  return std::visit(Visitor{format}, arg.value());
}

// An item is "{index[,[-]width][:format]}", with spaces allowed after the index and around the
// width. Doubled braces stand for one brace in literal text only. "{0,-6:F1}" with 2.25 gives
// "2.3" and three spaces. Unused arguments are ignored.
std::string Format(std::string_view f, const std::vector<FormatArg>& args) {
  constexpr int kIndexLimit = 1'000'000;
  std::string out;
  out.reserve(f.size() + args.size() * 8);
  size_t pos = 0;
  const size_t len = f.size();
  // The next character of an item; an item that runs to the end is malformed.
  auto next = [&]() -> char {
    if (++pos >= len) Throw(kFormatBadInput);
    return f[pos];
  };
  while (true) {
    while (pos < len) {
      const char ch = f[pos];
      if (ch == '}') {
        if (pos + 1 < len && f[pos + 1] == '}') {
          out.push_back('}');
          pos += 2;
          continue;
        }
        Throw(kFormatBadInput);
      }
      if (ch == '{') {
        if (pos + 1 < len && f[pos + 1] == '{') {
          out.push_back('{');
          pos += 2;
          continue;
        }
        break;
      }
      // Copy the run of literal text at once.
      const size_t end = f.find_first_of("{}", pos);
      const size_t stop = end == std::string_view::npos ? len : end;
      out.append(f.substr(pos, stop - pos));
      pos = stop;
    }
    if (pos >= len) break;

    // f[pos] == '{'
    char ch = next();
    if (ch < '0' || ch > '9') Throw(kFormatBadInput);
    int index = 0;
    // The loop stops once index reaches the limit, so it cannot overflow; a further digit then
    // fails below as malformed input.
    while (ch >= '0' && ch <= '9' && index < kIndexLimit) {
      index = index * 10 + (ch - '0');
      ch = next();
    }
    while (ch == ' ') ch = next();
    int width = 0;
    bool left = false;
    if (ch == ',') {
      do {
        ch = next();
      } while (ch == ' ');
      if (ch == '-') {
        left = true;
        ch = next();
      }
      if (ch < '0' || ch > '9') Throw(kFormatBadInput);
      while (ch >= '0' && ch <= '9') {
        width = width * 10 + (ch - '0');
        // Checked on each digit, which bounds both the padding and the arithmetic.
        if (width > kMaxWidth) Throw(kFormatBadInput);
        ch = next();
      }
      while (ch == ' ') ch = next();
    }
    std::string_view itemFormat;
    if (ch != '}') {
      if (ch != ':') Throw(kFormatBadInput);
      const size_t start = pos + 1;
      while (true) {
        ch = next();
        if (ch == '}') break;
        if (ch == '{') Throw(kFormatBadInput);
      }
      itemFormat = f.substr(start, pos - start);
    }
    ++pos;  // past '}'
    // Tested after the whole item has been read, so a malformed item reports bad input even if its
    // index is also out of range.
    if (static_cast<size_t>(index) >= args.size()) Throw(kFormatBadIndex);
    AppendPadded(out, FormatValue(args[static_cast<size_t>(index)], itemFormat), width, left);
  }
  return out;
}

// Only FormatError becomes nullopt; other exceptions, such as std::bad_alloc, still reach the
// caller.
std::optional<std::string> TryFormat(std::string_view format, const std::vector<FormatArg>& args) {
  try {
    return Format(format, args);
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

std::string ToString(double value, std::string_view format) { return FormatFloating(value, format); }
std::string ToString(float value, std::string_view format) { return FormatFloating(value, format); }
// The width passed on matters for X and B, where it sets how many bits of a negative value are
// shown.
std::string ToString(int32_t value, std::string_view format) {
  return FormatInteger(value < 0, Magnitude(value), 32, format);
}
std::string ToString(uint32_t value, std::string_view format) {
  return FormatInteger(false, value, 32, format);
}
std::string ToString(int64_t value, std::string_view format) {
  return FormatInteger(value < 0, Magnitude(value), 64, format);
}
std::string ToString(uint64_t value, std::string_view format) {
  return FormatInteger(false, value, 64, format);
}

// ---------------------------------------------------------------------------
// Rounding.

namespace {
constexpr double kPower10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Doubles this large have no fraction, so the digit overloads return them unchanged, and the
// comparison also lets NaN and infinities through.
constexpr double kRoundLimit = 1e16;

// The digit overloads call this first, so a bad count throws even when the value needs no
// rounding.
double CheckedPower(int digits) {
  if (digits < 0 || digits > 15)
    throw std::out_of_range("Rounding digits must be between 0 and 15, inclusive.");
  return kPower10[digits];
}
}  // namespace

double RoundHalfToEven(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0) return value;  // 2^52
  // Flooring makes diff the distance up from r for either sign. For -2.5, r is -3 and odd, so the
  // tie moves up to -2; for 2.5, r is 2 and stays.
  double r = std::floor(value);
  const double diff = value - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  // Restores the minus on results of zero, so -0.3 gives -0.0.
  return std::copysign(r, value);
}

double RoundHalfToEven(double value, int digits) {
  const double power = CheckedPower(digits);
  // Ties are judged on the scaled product: 0.125 at two digits becomes 12.5, then 12, and returns
  // 0.12, where RoundAwayFromZero returns 0.13.
  if (std::fabs(value) < kRoundLimit) value = RoundHalfToEven(value * power) / power;
  return value;
}

double RoundAwayFromZero(double value) {
  if (!std::isfinite(value)) return value;
  double t = std::trunc(value);
  // Compares the fraction instead of adding 0.5 and truncating, since that sum can itself round
  // up: 0.49999999999999994 + 0.5 is 1.0.
  if (std::fabs(value - t) >= 0.5) t += std::copysign(1.0, value);
  return std::copysign(t, value);
}

double RoundAwayFromZero(double value, int digits) {
  const double power = CheckedPower(digits);
  if (std::fabs(value) < kRoundLimit) value = RoundAwayFromZero(value * power) / power;
  return value;
}

// ---------------------------------------------------------------------------
// Parsing.

namespace {

bool IsParseSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Trailing NULs are dropped along with trailing white space, but a leading NUL stays and makes the
// parse fail.
std::string_view TrimParse(std::string_view s) {
  while (!s.empty() && IsParseSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsParseSpace(s.back()) || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Takes one optional sign followed by digits only, with no group commas. `magnitude` is written
// only on success, but `negative` may change on failure too.
bool ParseMagnitude(std::string_view s, bool& negative, uint64_t& magnitude) {
  s = TrimParse(s);
  negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests for overflow before it happens: at v = 1844674407370955161 a final 5 still fits and a
    // 6 is refused.
    if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    v = v * 10 + digit;
  }
  magnitude = v;
  return true;
}

// Checks the grammar itself and hands from_chars a cleaned copy without commas or a leading sign.
// `result` stays untouched on failure.
template <typename F>
bool ParseFloating(std::string_view s, F& result) {
  s = TrimParse(s);
  bool negative = false;
  std::string_view body = s;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (EqualsAsciiIgnoreCase(body, "infinity") || body == "\xE2\x88\x9E") {
    result = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
    return true;
  }
  if (EqualsAsciiIgnoreCase(body, "nan")) {
    result = std::numeric_limits<F>::quiet_NaN();
    return true;
  }
  // Canonical text for from_chars: digits, '.', fraction, 'e', exponent.
  std::string text;
  text.reserve(body.size());
  size_t i = 0;
  int intDigits = 0, fracDigits = 0;
  // Decimal exponent of the first non-zero digit (before the 'e' part).
  bool haveLead = false;
  long leadExp = 0;
  // Commas are skipped anywhere after the first integer digit, without checking the group size, so
  // "1,2,3" reads as 123 and ",5" fails.
  while (i < body.size() &&
         ((body[i] >= '0' && body[i] <= '9') || (body[i] == ',' && intDigits > 0))) {
    if (body[i] != ',') {
      if (body[i] != '0' && !haveLead) {
        haveLead = true;
        leadExp = -intDigits;  // corrected below once the count is known
      }
      text.push_back(body[i]);
      ++intDigits;
    }
    ++i;
  }
  // The leading digit's index from the left becomes its power of ten: in "0250" it has index 1 of
  // four digits, so -1 + 3 = 2.
  if (haveLead) leadExp += intDigits - 1;
  if (i < body.size() && body[i] == '.') {
    text.push_back('.');
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      if (body[i] != '0' && !haveLead) {
        haveLead = true;
        leadExp = -1 - fracDigits;
      }
      text.push_back(body[i]);
      ++fracDigits;
      ++i;
    }
  }
  // Either side of the point may be empty, but not both: "5." and ".5" pass, "." does not.
  if (intDigits + fracDigits == 0) return false;
  long exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
      expNegative = body[i] == '-';
      ++i;
    }
    if (i >= body.size() || body[i] < '0' || body[i] > '9') return false;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
      // Further digits are still consumed but no longer added, so a very long exponent cannot
      // overflow.
      if (exponent < 100000) exponent = exponent * 10 + (body[i] - '0');
      ++i;
    }
    if (expNegative) exponent = -exponent;
    text.push_back('e');
    text.append(std::to_string(exponent));
  }
  if (i != body.size()) return false;
  F value{};
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ptr != text.data() + text.size()) return false;
  // from_chars uses one error code for both directions and leaves value unset, so the leading
  // digit's power decides: "1e400" gives infinity and "1e-400" gives zero.
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: decide by the position of the leading digit.
    value = haveLead && leadExp + exponent >= 0 ? std::numeric_limits<F>::infinity() : F(0);
  } else if (res.ec != std::errc()) {
    return false;
  }
  // Applying the sign last keeps "-0" as negative zero.
  result = negative ? -value : value;
  return true;
}

}  // namespace

bool TryParseInt64(std::string_view text, int64_t& result) {
  bool negative;
  uint64_t magnitude;
  if (!ParseMagnitude(text, negative, magnitude)) return false;
  // The negative side reaches one further, to 2^63. Negating as unsigned below lets that value
  // through without signed overflow.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  result = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool TryParseInt(std::string_view text, int& result) {
  int64_t v;
  if (!TryParseInt64(text, v)) return false;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  result = static_cast<int>(v);
  return true;
}

bool TryParseUInt64(std::string_view text, uint64_t& result) {
  bool negative;
  uint64_t magnitude;
  if (!ParseMagnitude(text, negative, magnitude)) return false;
  // "-0" is accepted as zero; any other negative number fails.
  if (negative && magnitude != 0) return false;
  result = magnitude;
  return true;
}

bool TryParseDouble(std::string_view text, double& result) { return ParseFloating(text, result); }
bool TryParseFloat(std::string_view text, float& result) { return ParseFloating(text, result); }

}  // namespace ostrel
