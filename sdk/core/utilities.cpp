/*
 * Implements stateless conversions and comparisons: numbers, colours and time spans to text, time
 * stamps to local calendar parts, language values to codes, and screen size to inches. Input out
 * of range is mostly replaced by a default or clamped; the decimal parser is the exception and
 * throws. Overloads share one core, so colours with float channels go through the byte version and
 * vectors and rectangles through the float comparison.
 */
#include "sdk/core/utilities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "platform/engine/text/format.h"
#include "platform/engine/world/screen.h"

namespace KelvaneNet::Utils {

std::string Format::HexStringFromUInt64(uint64_t i) {
  std::string text = ostrel::Format("{0:X}", i);
  // The cast keeps the argument in the range that tolower accepts, even where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Format::HexStringFromString(std::string_view str) {
  // As the platform parses: blanks around, an optional "+", then digits.
  size_t b = 0, e = str.size();
  while (b < e && std::isspace(static_cast<unsigned char>(str[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(str[e - 1]))) --e;
  std::string_view digits = str.substr(b, e - b);
  // One sign at most is taken off, after trimming; a lone "+" leaves nothing and is refused by the
  // next test, and "-" fails as a non-digit.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) throw std::invalid_argument("Input string was not in a correct format.");
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') throw std::invalid_argument("Input string was not in a correct format.");
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. With
    // 1844674407370955161 read so far, a final 5 gives a limit of the same number and passes,
    // while a final 6 lowers the limit by one and throws.
    if (value > (UINT64_MAX - d) / 10) throw std::out_of_range("Value was either too large or too small for a UInt64.");
    value = value * 10 + d;
  }
  return HexStringFromUInt64(value);
}

std::string LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage language) {
  // Indexed directly by the enum's number, so the order here must follow SystemLanguage. The
  // values 40 to 42 have no entry.
  static const char* const kCodes[] = {
      "af", "ar", "eu", "by", "bg", "ca", "zh", "cs", "da", "nl",  // 0..9
      "en", "et", "fo", "fi", "fr", "de", "el", "iw", "hu", "is",  // 10..19
      "in", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",  // 20..29
      "ru", "sh", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",  // 30..39
  };
  const int value = static_cast<int>(language);
  // The signed value is tested on both sides because a cast can produce an enum value outside the
  // named ones.
  if (value < 0 || value >= static_cast<int>(std::size(kCodes))) return "en";
  return kCodes[value];
}

// Both ends count as equal. A difference that is not a number fails both comparisons and gives
// false, which includes two equal infinities.
bool MathUtils::Approximately(float value1, float value2, float epsilon) {
  const float d = value1 - value2;
  return d >= -epsilon && d <= epsilon;
}

// Compared per component, not by distance: with epsilon 0.2, offsets of 0.2 in both x and y may
// still pass.
bool MathUtils::Approximately(const ostrel::Vector2& a, const ostrel::Vector2& b, float epsilon) {
  return Approximately(a.x, b.x, epsilon) && Approximately(a.y, b.y, epsilon);
}

bool MathUtils::Approximately(const ostrel::Rect& a, const ostrel::Rect& b, float epsilon) {
  return Approximately(a.x, b.x, epsilon) && Approximately(a.y, b.y, epsilon) &&
         Approximately(a.width, b.width, epsilon) && Approximately(a.height, b.height, epsilon);
}

namespace Extensions {

namespace {
// Keeps the leading zero, so each channel takes two digits: 10 becomes "0A".
void AppendHex2(std::string& out, uint8_t v) {
  static const char* digits = "0123456789ABCDEF";
  out.push_back(digits[v >> 4]);
  out.push_back(digits[v & 15]);
}

// Not-a-number is mapped to 0 first, because casting it to an integer is undefined. A channel of
// 0.5 gives 127.5, which rounds to the even 128, or 80 in hex.
uint8_t ToByte(float channel) {
  float c = std::isnan(channel) ? 0.0f : std::min(1.0f, std::max(0.0f, channel));
  return static_cast<uint8_t>(ostrel::RoundHalfToEven(static_cast<double>(c * 255.0f)));
}
}  // namespace

std::string ColorExtension::ToHex(const ostrel::Color32& color, bool includeAlpha) {
  std::string out;
  AppendHex2(out, color.r);
  AppendHex2(out, color.g);
  AppendHex2(out, color.b);
  if (includeAlpha) AppendHex2(out, color.a);
  return out;
}

std::string ColorExtension::ToHex(const ostrel::Color& color, bool includeAlpha) {
  return ToHex(ostrel::Color32(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)), includeAlpha);
}

LocalDateTime LocalDateTime::FromDateTime(const ostrel::DateTime& dateTime) {
  LocalDateTime out;
  out.local = dateTime.ToLocalTime();
  out.year = out.local.Year();
  out.month = out.local.Month();
  out.day = out.local.Day();
  out.hour = out.local.Hour();
  out.minute = out.local.Minute();
  out.second = out.local.Second();
  out.millisecond = out.local.Millisecond();
  // From the instant itself: a local time that occurs twice would not say which.
  out.utc = dateTime.ToSystemTime();
  return out;
}

LocalDateTime DateTimeExtension::UnixTimeStampToDateTime(const LocalDateTime&, double unixTimeStamp) {
  // Beyond +-1e15 ms the calendar ends anyway; checked before the cast.
  const double ms = std::isnan(unixTimeStamp) ? 0.0 : std::clamp(unixTimeStamp, -1e15, 1e15);
  // Fractions round to the nearest millisecond instead of being cut off: 999.6 becomes 1000.
  return LocalDateTime::FromDateTime(
      ostrel::DateTime::FromUnixTimeMilliseconds(static_cast<int64_t>(std::llround(ms))));
}

float ScreenExtension::DiagonalLengthInch(float width, float height, float dpi) {
  // A density of 0 also falls back here, which keeps the division below valid: 1080 x 1920 then
  // gives 2202.9 / 150 = 14.69 inches.
  if (dpi < 25.0f || dpi > 1000.0f) dpi = 150.0f;
  return std::sqrt(width * width + height * height) / dpi;
}

float ScreenExtension::DiagonalLengthInch() {
  return DiagonalLengthInch(static_cast<float>(ostrel::Screen::width()), static_cast<float>(ostrel::Screen::height()),
                            ostrel::Screen::dpi());
}

std::string TimeSpanExtension::ToStringExtended(TimeSpan timeSpan, std::string_view) {
  using namespace std::chrono;
  // Rounded to whole milliseconds first.
  auto rest = duration_cast<TimeSpan>(round<milliseconds>(timeSpan));
  std::string text;
  // Overwrites the text instead of appending, then takes the counted units off the rest. For 8
  // days and 3 minutes the text goes "1 week", "1 day", "3 minutes". The callers test the rest
  // first, so the count is at least 1.
  auto unit = [&](TimeSpan size, int64_t count, const char* name) {
    text = std::to_string(count) + " " + name + (count >= 2 ? "s" : "");
    rest -= size * count;
  };
  const TimeSpan day = duration_cast<TimeSpan>(hours(24));
  // The tests must run from the largest unit down, since each relies on the rest being smaller
  // than the unit before. A negative span fails them all and gives an empty text.
  if (rest >= day * 7) unit(day * 7, rest / (day * 7), "week");
  if (rest >= day) unit(day, rest / day, "day");
  if (rest >= duration_cast<TimeSpan>(hours(1))) unit(duration_cast<TimeSpan>(hours(1)), rest / hours(1), "hour");
  if (rest >= duration_cast<TimeSpan>(minutes(1)))
    unit(duration_cast<TimeSpan>(minutes(1)), rest / minutes(1), "minute");
  if (rest >= duration_cast<TimeSpan>(seconds(1)))
    unit(duration_cast<TimeSpan>(seconds(1)), rest / seconds(1), "second");
  return text;
}

}  // namespace Extensions
}  // namespace KelvaneNet::Utils
