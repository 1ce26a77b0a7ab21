#pragma once
// Small stateless helpers of the SDK: number and colour text, time helpers,
// the system-language table and approximate comparisons.
//
// Some results are kept as the SDK has always given them, although a new
// caller would expect otherwise; they are marked "kept as is" below.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/math/color.h"
#include "platform/engine/text/date_time.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace KelvaneNet::Utils {

class Format {
 public:
  // Lower-case hex digits without leading zeros: 255 -> "ff", 0 -> "0".
  static std::string HexStringFromUInt64(uint64_t i);
  // Parses an unsigned 64-bit decimal number first; raises std::invalid_argument
  // for text that is not one and std::out_of_range when it is too large.
  static std::string HexStringFromString(std::string_view str);
};

// The engine's system-language values.
enum class SystemLanguage {
  Afrikaans = 0, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch,
  English = 10, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
  Indonesian = 20, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian,
  Russian = 30, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian, Vietnamese,
  ChineseSimplified = 40, ChineseTraditional = 41, Unknown = 42,
};

class LanguageHelper {
 public:
  // Two-letter code; "en" for values past Vietnamese. Kept as is: the older
  // codes "by" (Belarusian), "iw", "in" and "sh".
  static std::string Get2LetterISOCodeFromSystemLanguage(SystemLanguage language);
};

struct MathUtils {
  // True when value1 - value2 lies in [-epsilon, +epsilon].
  static bool Approximately(float value1, float value2, float epsilon);
  static bool Approximately(const ostrel::Vector2& value1, const ostrel::Vector2& value2, float epsilon);
  static bool Approximately(const ostrel::Rect& value1, const ostrel::Rect& value2, float epsilon);
};

namespace Extensions {

class ColorExtension {
 public:
  // "RRGGBB" or "RRGGBBAA", upper case.
  static std::string ToHex(const ostrel::Color32& color, bool includeAlpha = false);
  // Channels clamped to 0..1, times 255, rounded half to even.
  static std::string ToHex(const ostrel::Color& color, bool includeAlpha = false);
};

// A calendar time in the device's time zone, with the instant it stands for.
// The parts are those of `local`.
struct LocalDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  std::chrono::system_clock::time_point utc;
  ostrel::DateTime local = ostrel::DateTime::UnixEpoch().SpecifyKind(ostrel::DateTimeKind::Local);

  static LocalDateTime FromDateTime(const ostrel::DateTime& dateTime);
};

class DateTimeExtension {
 public:
  // 1970-01-01 UTC plus `unixTimeStamp` MILLISECONDS (kept as is: not
  // seconds), in local time. The first argument is not read. A stamp that
  // is not a number reads as 0; one beyond the calendar clamps to its ends.
  static LocalDateTime UnixTimeStampToDateTime(const LocalDateTime& dateTime, double unixTimeStamp);
};

class ScreenExtension {
 public:
  // The screen diagonal in inches, from the engine's screen.
  static float DiagonalLengthInch();
  // 150 dots per inch stand in for a density below 25 or above 1000.
  static float DiagonalLengthInch(float width, float height, float dpi);
};

// 100-nanosecond ticks, the resolution of the platform's time spans.
using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

class TimeSpanExtension {
 public:
  // English text of the span's largest-to-smallest units, of which only the
  // last present one is returned (kept as is: 90 s gives "30 seconds").
  // `format` is not read. Below one second: "".
  static std::string ToStringExtended(TimeSpan timeSpan, std::string_view format = {});
};

}  // namespace Extensions
}  // namespace KelvaneNet::Utils
