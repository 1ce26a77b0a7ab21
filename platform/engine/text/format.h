#pragma once
// Composite formatting and number text in the platform's notation, always in
// the invariant culture ("." decimal point, "," groups of three, "-" sign,
// "NaN", "Infinity", "¤" currency, "12.50 %" percent).
//
//   Format("{0}/{1}_{2:D4}.png", folder, prefix, 7)  -> "shots/16x9_0007.png"
//   Format("FPS - {0:f2}", 59.996)                  -> "FPS - 60.00"
//   Format("#{0,3} {1,-5}|", 7, "ab")               -> "#  7 ab   |"
//
// Items are {index[,alignment][:formatString]}: the index and alignment are
// ASCII digits (below 1,000,000, spaces allowed after the index and around
// the alignment), a negative alignment pads on the right, the format string
// runs to the first "}" and must not contain "{". "{{" and "}}" are literal
// braces. Anything else, or an index beyond the arguments, is a FormatError.
//
// Numbers: standard formats C, D, E, F, G, N, P, R, X (either case, optional
// precision) and custom patterns ("0", "00", "#", "0.0#", "#,##0.00",
// "0.0E+00", "0%", sections "pos;neg;zero", quoted literals, "\" escapes).
// Floating-point values follow the current platform runtime: the default and
// "R" text is the shortest text that reads back to the same value (floats are
// shortest as a float: 0.1f -> "0.1"), written in exponent form when the
// integer part would need more than max(digits, 17) digits (9 for floats) or
// the value is below 0.0001 ("1E+20", "1E-05"); F, N, P, C, E and G with a precision
// round the exact binary value half away from zero (2.345 is stored as
// 2.34499999999999997... so F2 gives "2.34"; 0.125 gives "0.13"); negative
// values that round to zero keep their sign ("-0.00"). Custom patterns first
// take 15 significant digits of a double (7 of a float), as the platform does.
// Values other than numbers ignore the format string.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace ostrel {

// Message texts are the platform's.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kFormatBadInput = "Input string was not in a correct format.";
inline constexpr const char* kFormatBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the "
    "argument list.";
inline constexpr const char* kFormatBadSpecifier = "Format specifier was invalid.";

// A value that formats itself (dates, times, own types): called with the item's
// format string ("" when none).
using CustomFormatter = std::function<std::string(std::string_view format)>;

class FormatArg {
 public:
  struct Null {};
  struct Int {
    int64_t value;
    int bits;  // width of the original type, for hexadecimal of negative values
  };
  struct UInt {
    uint64_t value;
  };
  using Value = std::variant<Null, Int, UInt, double, float, bool, std::string, char32_t,
                             CustomFormatter>;

  FormatArg() = default;
  FormatArg(std::nullptr_t) {}  // NOLINT
  FormatArg(bool v) : value_(v) {}  // NOLINT
  // `char` is a character; signed and unsigned char are small integers.
  FormatArg(char v) : value_(static_cast<char32_t>(static_cast<unsigned char>(v))) {}  // NOLINT
  FormatArg(char16_t v) : value_(static_cast<char32_t>(v)) {}  // NOLINT
  FormatArg(char32_t v) : value_(v) {}  // NOLINT
  template <typename T,
            typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                        !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
                                        !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>>>
  FormatArg(T v) {  // NOLINT
    if constexpr (std::is_signed_v<T>) value_ = Int{static_cast<int64_t>(v), int(sizeof(T) * 8)};
    else value_ = UInt{static_cast<uint64_t>(v)};
  }
  template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>, typename = void>
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}  // NOLINT
  FormatArg(double v) : value_(v) {}  // NOLINT
  FormatArg(float v) : value_(v) {}   // NOLINT
  FormatArg(const char* v) {          // NOLINT: null pointer reads as null
    if (v != nullptr) value_ = std::string(v);
  }
  FormatArg(char* v) : FormatArg(static_cast<const char*>(v)) {}  // NOLINT
  // Other pointers would silently read as bool.
  template <typename T>
  FormatArg(T*) = delete;
  FormatArg(std::string v) : value_(std::move(v)) {}       // NOLINT
  FormatArg(std::string_view v) : value_(std::string(v)) {}  // NOLINT
  FormatArg(CustomFormatter f) {                            // NOLINT
    if (f) value_ = std::move(f);
  }
  template <typename T>
  FormatArg(const std::optional<T>& v) {  // NOLINT: empty reads as null
    if (v.has_value()) *this = FormatArg(*v);
  }

  const Value& value() const { return value_; }
  bool isNull() const { return std::holds_alternative<Null>(value_); }

 private:
  Value value_;
};

// Throws FormatError.
std::string Format(std::string_view format, const std::vector<FormatArg>& args);

template <typename... A>
std::string Format(std::string_view format, const A&... args) {
  return Format(format, std::vector<FormatArg>{FormatArg(args)...});
}

// std::nullopt instead of an exception.
std::optional<std::string> TryFormat(std::string_view format, const std::vector<FormatArg>& args);

template <typename... A>
std::optional<std::string> TryFormat(std::string_view format, const A&... args) {
  return TryFormat(format, std::vector<FormatArg>{FormatArg(args)...});
}

// One value with a format string (what an item's ":format" does). Throws
// FormatError for a format string the value's type does not accept.
std::string FormatValue(const FormatArg& value, std::string_view format = {});

// Number text, as the value's ToString(format). Throws FormatError.
std::string ToString(double value, std::string_view format = {});
std::string ToString(float value, std::string_view format = {});
std::string ToString(int32_t value, std::string_view format = {});
std::string ToString(uint32_t value, std::string_view format = {});
std::string ToString(int64_t value, std::string_view format = {});
std::string ToString(uint64_t value, std::string_view format = {});
inline std::string ToString(bool value) { return value ? "True" : "False"; }

// --- Rounding ----------------------------------------------------------------
// Nearest integer, halves to the even neighbour (the platform's Math.Round).
double RoundHalfToEven(double value);
// Math.Round(value, digits): scales by 10^digits, rounds, scales back, for
// |value| below 1e16 (larger values are returned as they are). digits must be
// 0..15, else std::out_of_range.
double RoundHalfToEven(double value, int digits);
double RoundAwayFromZero(double value);
double RoundAwayFromZero(double value, int digits);

// --- Parsing (invariant culture) -------------------------------------------
// Surrounding white space is allowed; anything else that is not part of the
// number fails. Integers: optional sign and ASCII digits; overflow fails.
bool TryParseInt(std::string_view text, int& result);
bool TryParseInt64(std::string_view text, int64_t& result);
bool TryParseUInt64(std::string_view text, uint64_t& result);
// Floating point: optional sign, digits with "," group separators in the
// integer part, "." fraction, exponent; "NaN", "Infinity", "-Infinity" and
// "∞" in any case. Values beyond the range become infinities, as the
// platform's parser does.
bool TryParseDouble(std::string_view text, double& result);
bool TryParseFloat(std::string_view text, float& result);

}  // namespace ostrel
