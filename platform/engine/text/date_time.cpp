/*
 * Does arithmetic on time held as a signed count of 100 ns ticks and converts it to and from
 * calendar fields, Unix time, system time, local wall time and text. Calendar fields are not
 * stored: they are worked out from the ticks on request through day-number helpers. The kind of a
 * date decides whether its ticks are read as UTC or as a wall clock reading, so zone conversions
 * come before anything that needs UTC. Text output and exact parsing walk the same pattern letters
 * and share the standard pattern table and the culture names. Bad formats throw when writing,
 * while parsing answers with an empty optional.
 */
#include "platform/engine/text/date_time.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/engine/text/utf.h"

namespace ostrel {

// ---------------------------------------------------------------- TimeSpan

namespace {

// Overflow needs both operands to have the same sign, so the sign of b alone tells which end of
// the range was passed.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t out;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT64_MAX : INT64_MIN;
  return out;
}

// Shared by the From... factories. NaN becomes zero, and fractions round to the nearest tick,
// halves away from zero: 1.5 ms times 10,000 gives 15,000 ticks.
TimeSpan FromUnits(double value, double ticksPerUnit) {
  if (std::isnan(value)) return TimeSpan::Zero();
  const double ticks = std::round(value * ticksPerUnit);
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (ticks >= 9.2233720368547758e18) return TimeSpan::MaxValue();
  // Both range checks must come before the cast, because converting a double outside the int64
  // range to an integer is undefined behaviour. Infinities end here as well.
  if (ticks <= -9.2233720368547758e18) return TimeSpan::MinValue();
  return TimeSpan(static_cast<int64_t>(ticks));
}

// Parts may have mixed signs and simply add up: 1 hour and -30 minutes gives 30 minutes. The sum
// is kept in 128 bits because the step from milliseconds to ticks can pass 64 bits when days is
// near the int limit; it is then clamped to the int64 range.
int64_t PartsToTicks(int64_t days, int64_t hours, int64_t minutes, int64_t seconds, int64_t ms) {
  // Within int range these parts cannot overflow 64 bits in milliseconds.
  const __int128 total =
      ((((static_cast<__int128>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + ms) *
      kTicksPerMillisecond;
  if (total > INT64_MAX) return INT64_MAX;
  if (total < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(total);
}

// The width is a minimum: 5 at width 2 gives "05", while 123 at width 2 stays "123". Callers pass
// values that are not negative and write any sign themselves, since zeros would otherwise land in
// front of the minus.
void AppendPadded(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Seven digits of the tick fraction, cut to `count`; with `trim`, trailing
// zeros go.
std::string Fraction(int64_t fractionTicks, int count, bool trim) {
  std::string digits;
  // Padding to seven digits first keeps the leading zeros of the fraction. 500,000 ticks (0.05 s)
  // becomes "0500000"; a count of 3 cuts it to "050", and trimming leaves "05". Digits are cut,
  // not rounded, so a time never shows as later than it is.
  AppendPadded(digits, fractionTicks, 7);
  digits.resize(count);
  if (trim) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
  }
  return digits;
}

// For a position inside the format the result is at least 1, which is what makes the pattern loops
// move forward.
int RepeatCount(std::string_view format, size_t pos) {
  size_t end = pos;
  while (end < format.size() && format[end] == format[pos]) ++end;
  return static_cast<int>(end - pos);
}

// A quoted literal starting at `pos` (the quote); appends its text and
// returns the index after the closing quote.
size_t ReadQuoted(std::string_view format, size_t pos, std::string& out) {
  // Either quote character can open a literal, and only the same one closes it, so the other may
  // appear inside unescaped.
  const char quote = format[pos];
  size_t i = pos + 1;
  while (i < format.size() && format[i] != quote) {
    // A backslash takes the next character as it is, even the closing quote. A backslash at the
    // very end has nothing to escape and is refused, as is a literal that is never closed.
    if (format[i] == '\\') {
      if (++i >= format.size()) throw FormatError(kFormatBadInput);
    }
    out += format[i++];
  }
  if (i >= format.size()) throw FormatError(kFormatBadInput);
  return i + 1;
}

}  // namespace

TimeSpan::TimeSpan(int hours, int minutes, int seconds)
    : ticks_(PartsToTicks(0, hours, minutes, seconds, 0)) {}
TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds)
    : ticks_(PartsToTicks(days, hours, minutes, seconds, milliseconds)) {}

TimeSpan TimeSpan::FromDays(double days) { return FromUnits(days, kTicksPerDay); }
TimeSpan TimeSpan::FromHours(double hours) { return FromUnits(hours, kTicksPerHour); }
TimeSpan TimeSpan::FromMinutes(double minutes) { return FromUnits(minutes, kTicksPerMinute); }
TimeSpan TimeSpan::FromSeconds(double seconds) { return FromUnits(seconds, kTicksPerSecond); }
TimeSpan TimeSpan::FromMilliseconds(double ms) { return FromUnits(ms, kTicksPerMillisecond); }

TimeSpan TimeSpan::Duration() const { return ticks_ < 0 ? Negate() : *this; }
// The lowest int64 has no positive counterpart, so it maps to the highest value, one tick short of
// the true magnitude. Duration relies on this too.
TimeSpan TimeSpan::Negate() const { return TimeSpan(ticks_ == INT64_MIN ? INT64_MAX : -ticks_); }
TimeSpan TimeSpan::operator+(TimeSpan other) const { return TimeSpan(SaturatingAdd(ticks_, other.ticks_)); }
// Subtraction is done by adding the negated operand, which cannot be formed for the lowest value.
// In that case a left side of zero or more overflows and saturates, while a negative one fits
// exactly: -1 minus the lowest value is the highest value.
TimeSpan TimeSpan::operator-(TimeSpan other) const {
  if (other.ticks_ == INT64_MIN) return ticks_ >= 0 ? MaxValue() : TimeSpan(ticks_ - INT64_MIN);
  return TimeSpan(SaturatingAdd(ticks_, -other.ticks_));
}

// Splits the magnitude into days and clock parts, then picks one of three routes: the constant
// form, the short or long general form, or a custom pattern. Throws FormatError for a pattern it
// cannot read.
std::string TimeSpan::ToString(std::string_view format) const {
  const bool negative = ticks_ < 0;
  // Magnitude without overflow for MinValue.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ticks_) : static_cast<uint64_t>(ticks_);
  const int64_t days = static_cast<int64_t>(magnitude / kTicksPerDay);
  const int64_t hours = static_cast<int64_t>(magnitude / kTicksPerHour % 24);
  const int64_t minutes = static_cast<int64_t>(magnitude / kTicksPerMinute % 60);
  const int64_t seconds = static_cast<int64_t>(magnitude / kTicksPerSecond % 60);
  const int64_t fraction = static_cast<int64_t>(magnitude % kTicksPerSecond);
  std::string out;
  if (format.empty() || format == "c" || format == "t" || format == "T") {
    if (negative) out += '-';
    // Days appear only when present, but the fraction is all seven digits or absent: 1 day, 2
    // hours and half a second gives "1.02:00:00.5000000".
    if (days != 0) out += std::to_string(days) + ".";
    AppendPadded(out, hours, 2);
    out += ':';
    AppendPadded(out, minutes, 2);
    out += ':';
    AppendPadded(out, seconds, 2);
    if (fraction != 0) out += "." + Fraction(fraction, 7, false);
    return out;
  }
  if (format == "g" || format == "G") {
    // "G" has a fixed shape with days and seven fraction digits, "g" leaves out what is zero. For
    // 1 h 2 min 3.5 s, "G" gives "0:01:02:03.5000000" and "g" gives "1:02:03.5".
    const bool general = format == "G";
    if (negative) out += '-';
    if (days != 0 || general) out += std::to_string(days) + ":";
    AppendPadded(out, hours, general ? 2 : 1);
    out += ':';
    AppendPadded(out, minutes, 2);
    out += ':';
    AppendPadded(out, seconds, 2);
    if (general) out += "." + Fraction(fraction, 7, false);
    else if (fraction != 0) out += "." + Fraction(fraction, 7, true);
    return out;
  }
  // One character alone is taken as a standard format name, and the known ones were handled above.
  // A lone custom letter has to be written with a percent sign, as in "%d". The excepted
  // characters go on to the loop, which refuses them when nothing follows.
  if (format.size() == 1 && format[0] != '%' && format[0] != '\\' && format[0] != '\'' &&
      format[0] != '"') {
    throw FormatError(kFormatBadInput);
  }
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    int count = RepeatCount(format, i);
    if (c == '%') {
      // The next letter stands alone.
      if (i + 1 >= format.size() || format[i + 1] == '%') throw FormatError(kFormatBadInput);
      // Moving the index onto the letter lets the shared "i += count" below step past it. With a
      // count of 1, "%dd" is read as two separate day fields.
      c = format[++i];
      count = 1;
    }
    switch (c) {
      case 'd':
        // The count is the minimum width, so larger day numbers still print in full.
        if (count > 8) throw FormatError(kFormatBadInput);
        AppendPadded(out, days, count);
        i += count;
        break;
      case 'h':
      case 'm':
      case 's':
        if (count > 2) throw FormatError(kFormatBadInput);
        AppendPadded(out, c == 'h' ? hours : c == 'm' ? minutes : seconds, count);
        i += count;
        break;
      case 'f':
      case 'F':
        if (count > 7) throw FormatError(kFormatBadInput);
        out += Fraction(fraction, count, c == 'F');
        i += count;
        break;
      case '\'':
      case '"':
        // The repeat count is ignored for quotes: ReadQuoted returns the position to go on from,
        // which also makes an empty pair of quotes work.
        i = ReadQuoted(format, i, out);
        break;
      case '\\':
        if (i + 1 >= format.size()) throw FormatError(kFormatBadInput);
        out += format[i + 1];
        i += 2;
        break;
      default:
        // Separators are not passed through here. A colon or dot in a custom span format must be
        // quoted or escaped with a backslash.
        throw FormatError(kFormatBadInput);
    }
  }
  return out;
}

TimeSpan::operator CustomFormatter() const {
  // The lambda holds its own copy of the span, so it can be called after this object is gone.
  const TimeSpan self = *this;
  return [self](std::string_view format) { return self.ToString(format); };
}

// ---------------------------------------------------------------- calendar

namespace {

// Days from 0001-01-01, where ticks are zero, to 1970-01-01, where the day helpers count from.
// Adding or subtracting it moves between the two scales.
constexpr int64_t kDaysTo1970 = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last. Month lengths then follow one formula whether or not the year is leap.
  y -= m <= 2;
  // An era is 400 years, or 146,097 days, after which the calendar repeats. The adjustment for
  // negative years makes the division round down, so the year within the era stays in 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * m + 2) / 5 gives the days before each month: 0 for March, 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 itself the era is 4
  // and the day of the era 135,080, so 584,388 + 135,080 - 719,468 gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// The inverse of DaysFromCivil: it shifts to 1 March of year 0, then takes off eras, years and
// months in turn.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365, so that the last day of a leap year is not
  // counted into the next one. The result is in 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the year before, so they get the year back here.
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Needs ticks of zero or more: the division truncates, and a negative count would land on the day
// after the right one.
Civil CivilFromTicks(int64_t ticks) { return CivilFromDays(ticks / kTicksPerDay - kDaysTo1970); }

// The local zone's offset in seconds at a Unix instant.
int64_t LocalOffsetSeconds(int64_t unixSeconds, bool* isDst = nullptr) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // If the system cannot convert the instant, the offset is taken as zero and isDst is left
  // untouched, so callers set it to false beforehand.
  if (localtime_r(&t, &local) == nullptr) return 0;
  if (isDst) *isDst = local.tm_isdst > 0;
  return local.tm_gmtoff;
}

// Rounds towards minus infinity where C++ rounds towards zero: -150 by 100 gives -2, not -1. This
// keeps instants before 1970 in the unit they belong to.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returning 0 for a bad month also keeps the array index in range.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Out-of-range parts give an empty optional rather than being carried over or clamped. The month
// is tested before DaysInMonth is asked, and a leap second (60) is refused.
std::optional<DateTime> DateTime::Create(int year, int month, int day, int hour, int minute,
                                         int second, int millisecond, DateTimeKind kind) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  const int64_t days = DaysFromCivil(year, month, day) + kDaysTo1970;
  return DateTime(days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute +
                      second * kTicksPerSecond + millisecond * kTicksPerMillisecond,
                  kind);
}

DateTime DateTime::FromUnixTimeSeconds(int64_t seconds) {
  // The limits are compared in seconds, before the conversion to ticks, so that the multiplication
  // cannot overflow. Values outside years 1 to 9999 end at the nearest limit.
  if (seconds > (kMaxTicks - kUnixEpochTicks) / kTicksPerSecond) return DateTime(kMaxTicks, DateTimeKind::Utc);
  if (seconds < -kUnixEpochTicks / kTicksPerSecond) return DateTime(0, DateTimeKind::Utc);
  return DateTime(Clock::UnixSecondsToTicks(seconds), DateTimeKind::Utc);
}

DateTime DateTime::FromUnixTimeMilliseconds(int64_t ms) {
  if (ms > (kMaxTicks - kUnixEpochTicks) / kTicksPerMillisecond) return DateTime(kMaxTicks, DateTimeKind::Utc);
  if (ms < -kUnixEpochTicks / kTicksPerMillisecond) return DateTime(0, DateTimeKind::Utc);
  return DateTime(Clock::UnixMillisecondsToTicks(ms), DateTimeKind::Utc);
}

DateTime DateTime::FromSystemTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const int64_t nanoseconds = duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  // One tick is 100 ns. Rounding down keeps the order of times before 1970: -150 ns becomes -2
  // ticks.
  const int64_t ticks = FloorDiv(nanoseconds, 100);
  if (ticks > kMaxTicks - kUnixEpochTicks) return DateTime(kMaxTicks, DateTimeKind::Utc);
  return DateTime(kUnixEpochTicks + ticks, DateTimeKind::Utc);  // the constructor clamps below
}

std::chrono::system_clock::time_point DateTime::ToSystemTime() const {
  using namespace std::chrono;
  // Only a local value is shifted. Any other kind that is not UTC is taken as if its ticks were
  // UTC already.
  const int64_t ticks = (kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_) - kUnixEpochTicks;
  // The ticks are multiplied by 100 to get nanoseconds, which 64 bits can hold for roughly 292
  // years either side of 1970. Dates beyond that, such as year 1, become the clock's own minimum
  // or maximum.
  constexpr int64_t kLimit = INT64_MAX / 100;
  if (ticks >= kLimit) return system_clock::time_point::max();
  if (ticks <= -kLimit) return system_clock::time_point::min();
  return system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(ticks * 100)));
}

DateTime DateTime::UtcNow() { return DateTime(Clock::UtcNowTicks(), DateTimeKind::Utc); }
DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::Today() { return Now().Date(); }

int DateTime::Year() const { return CivilFromTicks(ticks_).year; }
int DateTime::Month() const { return CivilFromTicks(ticks_).month; }
int DateTime::Day() const { return CivilFromTicks(ticks_).day; }

int DateTime::DayOfYear() const {
  const Civil c = CivilFromTicks(ticks_);
  // Subtracts the day number of 1 January, then adds 1 because days of the year start at 1. Leap
  // years need no special case.
  return static_cast<int>(DaysFromCivil(c.year, c.month, c.day) - DaysFromCivil(c.year, 1, 1)) + 1;
}

int64_t DateTime::ToUnixTimeSeconds() const {
  return Clock::TicksToUnixSeconds(kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_);
}

int64_t DateTime::ToUnixTimeMilliseconds() const {
  return Clock::TicksToUnixMilliseconds(kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_);
}

DateTime DateTime::Add(TimeSpan span) const {
  const int64_t sum = SaturatingAdd(ticks_, span.Ticks());
  return DateTime(sum, kind_);  // the constructor clamps
}

// Keeps the time of day and the kind, and shortens the day where the target month is too short: 31
// January plus one month gives 28 or 29 February.
DateTime DateTime::AddMonths(int months) const {
  const Civil c = CivilFromTicks(ticks_);
  // Counts months from year 0, so that year and month come back by division and remainder. January
  // of year 1 is 12 and December 9999 is 119,999; results outside are clamped. The sum is 64-bit
  // so a large month count cannot overflow it.
  const int64_t index = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + months;
  if (index < 12) return DateTime(0, kind_);
  if (index > 9999 * 12 + 11) return DateTime(kMaxTicks, kind_);
  const int year = static_cast<int>(index / 12);
  const int month = static_cast<int>(index % 12) + 1;
  const int day = std::min(c.day, DaysInMonth(year, month));
  return DateTime((DaysFromCivil(year, month, day) + kDaysTo1970) * kTicksPerDay + ticks_ % kTicksPerDay, kind_);
}

// A value that is not marked local is read as UTC, even when its kind is unspecified.
// ToUniversalTime makes the opposite assumption and reads such a value as local.
DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  const int64_t offset = LocalOffsetSeconds(Clock::TicksToUnixSeconds(ticks_));
  return DateTime(SaturatingAdd(ticks_, offset * kTicksPerSecond), DateTimeKind::Local);
}

// Finds the UTC instant whose local wall clock shows these ticks. The system only gives offsets
// for UTC instants, so an offset is guessed and then checked by converting back.
DateTime DateTime::ToUniversalTime() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  // The wall time read as if it were UTC, then each offset the zone uses
  // around it tried for a fit.
  const int64_t wall = FloorDiv(ticks_ - kUnixEpochTicks, kTicksPerSecond);
  // Zone offsets are whole seconds, so the part below a second is set aside and added back
  // unchanged at the end. The floor division above makes it zero or more.
  const int64_t sub = ticks_ - Clock::UnixSecondsToTicks(wall);
  // Offsets from a day before and a day after cover both sides of a nearby clock change. Away from
  // one, both are the same.
  const int64_t candidates[] = {LocalOffsetSeconds(wall - 86400), LocalOffsetSeconds(wall + 86400)};
  std::optional<int64_t> chosen;
  for (int64_t offset : candidates) {
    bool dst = false;
    // An offset fits only if it is in force at the instant it leads to. When clocks go back from
    // +2 h to +1 h, a wall time of 02:30 fits both, as 00:30 and as 01:30 UTC, and the second is
    // kept because it is standard time.
    if (LocalOffsetSeconds(wall - offset, &dst) != offset) continue;
    if (!chosen || !dst) chosen = offset;  // twice: standard time wins
  }
  if (!chosen) {
    // In a gap: the standard offset (the one not marked as daylight time).
    bool dstBefore = false;
    const int64_t before = LocalOffsetSeconds(wall - 86400, &dstBefore);
    // No offset fits a wall time skipped by the clock change. Going from +1 h to +2 h, 02:30 is
    // read with +1 h, giving 01:30 UTC, which local clocks show as 03:30.
    chosen = dstBefore ? candidates[1] : before;
  }
  return DateTime(SaturatingAdd(Clock::UnixSecondsToTicks(wall - *chosen), sub), DateTimeKind::Utc);
}

TimeSpan DateTime::UtcOffset() const {
  if (kind_ == DateTimeKind::Utc) return TimeSpan::Zero();
  const DateTime utc = ToUniversalTime();
  // The offset is the wall ticks minus the UTC ticks, so zones east of Greenwich come out positive
  // and the clock-change rules of ToUniversalTime apply here too.
  return TimeSpan(ticks_ - utc.ticks_);
}

// ---------------------------------------------------------------- names

namespace {

// The names that both writing and parsing need for one culture, in UTF-8. The array positions are
// month minus 1 and day of the week with Sunday as 0.
struct Names {
  std::array<std::string, 12> months;
  std::array<std::string, 12> abbreviatedMonths;
  std::array<std::string, 7> days;  // Sunday first
  std::array<std::string, 7> abbreviatedDays;
  std::string am = "AM";
  std::string pm = "PM";
};

const Names& InvariantNames() {
  // Built once, on first use. The AM and PM texts are not listed, so they take the defaults from
  // the struct.
  static const Names names = {
      {"January", "February", "March", "April", "May", "June", "July", "August", "September",
       "October", "November", "December"},
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
      {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
  };
  return names;
}


// A tag ICU cannot read gives the root locale instead of an error, which IsInvariant then
// recognises by its empty language.
icu::Locale LocaleOf(std::string_view culture) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(culture.data(), static_cast<int32_t>(culture.size())), status);
  if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getRoot();
  return locale;
}

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// A culture ICU has no data for (it would fall back to its root names,
// "M01" and the like) is read as the invariant one.
bool IsInvariant(std::string_view culture) {
  if (culture.empty() || culture == "iv" || culture == "invariant") return true;
  const icu::Locale locale = LocaleOf(culture);
  if (locale.getLanguage()[0] == '\0') return true;
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  return U_FAILURE(status) || status == U_USING_DEFAULT_WARNING;
}

Names CultureNames(std::string_view culture) {
  // Starts from the English names, so any entry ICU does not supply still has a usable text.
  Names names = InvariantNames();
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(LocaleOf(culture), status);
  if (U_FAILURE(status)) return names;
  int32_t count = 0;
  const icu::UnicodeString* list = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
  // Both bounds matter: some calendars list 13 months, and a shorter list must not be read past
  // its end. The lists belong to the symbols object, so the texts are copied out here.
  for (int32_t i = 0; i < count && i < 12; ++i) names.months[i] = ToUtf8(list[i]);
  list = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
  for (int32_t i = 0; i < count && i < 12; ++i) names.abbreviatedMonths[i] = ToUtf8(list[i]);
  // ICU's weekday lists start with an empty entry at index 0.
  list = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
  for (int32_t i = 1; i < count && i <= 7; ++i) names.days[i - 1] = ToUtf8(list[i]);
  list = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
  for (int32_t i = 1; i < count && i <= 7; ++i) names.abbreviatedDays[i - 1] = ToUtf8(list[i]);
  list = symbols.getAmPmStrings(count);
  if (count >= 2) {
    names.am = ToUtf8(list[0]);
    names.pm = ToUtf8(list[1]);
  }
  return names;
}

// The invariant expansion of a one-letter standard pattern; empty for none.
std::string_view StandardPattern(char letter) {
  switch (letter) {
    case 'd': return "MM/dd/yyyy";
    case 'D': return "dddd, dd MMMM yyyy";
    case 'f': return "dddd, dd MMMM yyyy HH:mm";
    case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g': return "MM/dd/yyyy HH:mm";
    case 'G': return "MM/dd/yyyy HH:mm:ss";
    case 'M':
    case 'm': return "MMMM dd";
    case 'o':
    case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 'r':
    // The quotes around GMT are needed, since its M would otherwise be read as a month field.
    case 'R': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't': return "HH:mm";
    case 'T': return "HH:mm:ss";
    case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'U': return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'Y':
    case 'y': return "yyyy MMMM";
    default: return {};
  }
}

// The sign is written first and the rest works on the magnitude, so the minutes are not negative.
// For +5 h 30 min a count of 1 gives "+5", 2 gives "+05" and 3 or more gives "+05:30".
std::string OffsetText(int64_t offsetTicks, int count) {
  std::string out = offsetTicks < 0 ? "-" : "+";
  const int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / kTicksPerMinute;
  AppendPadded(out, minutes / 60, count == 1 ? 1 : 2);
  if (count >= 3) {
    out += ':';
    AppendPadded(out, minutes % 60, 2);
  }
  return out;
}

// Writes the ticks as they stand, without changing zone; the caller converts first if needed.
// ParsePattern reads the same letters back, so a change to one usually needs the same change in
// the other.
std::string FormatCustom(const DateTime& dt, std::string_view format, const Names& names) {
  const Civil c = CivilFromTicks(dt.Ticks());
  const int64_t fraction = dt.Ticks() % kTicksPerSecond;
  std::string out;
  for (size_t i = 0; i < format.size();) {
    char ch = format[i];
    int count = RepeatCount(format, i);
    if (ch == '%') {
      if (i + 1 >= format.size() || format[i + 1] == '%') throw FormatError(kFormatBadInput);
      ++i;
      ch = format[i];
      count = 1;
      // A percent sign before something that is not a field letter writes that character as plain
      // text. This also covers quotes and the backslash, which lose their special meaning here.
      if (std::string_view("yMdhHmsfFtzKg").find(ch) == std::string_view::npos) {
        out += ch;
        ++i;
        continue;
      }
    }
    switch (ch) {
      case 'y':
        // One or two letters give the year within the century: 2005 is "5" or "05". From three
        // letters on, the full year is padded to the count.
        if (count <= 2) AppendPadded(out, c.year % 100, count);
        else AppendPadded(out, c.year, count);
        break;
      case 'M':
        if (count <= 2) AppendPadded(out, c.month, count);
        else out += count == 3 ? names.abbreviatedMonths[c.month - 1] : names.months[c.month - 1];
        break;
      case 'd':
        if (count <= 2) AppendPadded(out, c.day, count);
        else {
          const int dow = static_cast<int>(dt.GetDayOfWeek());
          out += count == 3 ? names.abbreviatedDays[dow] : names.days[dow];
        }
        break;
      case 'h': {
        // The 12-hour clock has no zero: hours 0 and 12 both print as 12, and 13 prints as 1.
        const int h = dt.Hour() % 12;
        AppendPadded(out, h == 0 ? 12 : h, std::min(count, 2));
        break;
      }
      case 'H': AppendPadded(out, dt.Hour(), std::min(count, 2)); break;
      case 'm': AppendPadded(out, dt.Minute(), std::min(count, 2)); break;
      case 's': AppendPadded(out, dt.Second(), std::min(count, 2)); break;
      case 'f':
      case 'F':
        if (count > 7) throw FormatError(kFormatBadInput);
        {
          const std::string digits = Fraction(fraction, count, ch == 'F');
          // With "ss.FFF" and no fraction to show, the point already written is taken back, so
          // "05." becomes "05". Only F can give empty digits.
          if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
          out += digits;
        }
        break;
      case 't': {
        const std::string& mark = dt.Hour() < 12 ? names.am : names.pm;
        if (count == 1) {
          if (!mark.empty()) {
            // The short mark is the first code point, not the first byte, since a culture's mark
            // may start with a character of several bytes.
            size_t pos = 0;
            const char32_t first = DecodeUtf8(mark, pos);
            AppendUtf8(out, first);
          }
        } else {
          out += mark;
        }
        break;
      }
      case 'z': {
        const int64_t offset = dt.Kind() == DateTimeKind::Utc ? 0 : dt.UtcOffset().Ticks();
        out += OffsetText(offset, count);
        break;
      }
      case 'K':
        // UTC gives "Z", local gives an offset such as "+05:30", and an unspecified kind writes
        // nothing, so the text does not claim a zone.
        if (dt.Kind() == DateTimeKind::Utc) out += 'Z';
        else if (dt.Kind() == DateTimeKind::Local) out += OffsetText(dt.UtcOffset().Ticks(), 3);
        count = 1;
        break;
      case 'g': out += "A.D."; break;
      case '\'':
      case '"': {
        // ReadQuoted has already given the next position, so the step at the end of the loop must
        // be skipped.
        i = ReadQuoted(format, i, out);
        continue;
      }
      case '\\':
        if (i + 1 >= format.size()) throw FormatError(kFormatBadInput);
        out += format[i + 1];
        i += 2;
        continue;
      default:
        out += ch;
        count = 1;
        break;
    }
    i += count;
  }
  return out;
}

// Gives the culture's own layout for a standard letter. An empty result means there is no matching
// ICU style or no formatter, and ToString then uses the invariant pattern with the culture's
// names.
std::string FormatWithIcu(const DateTime& dt, char letter, std::string_view culture) {
  using Style = icu::DateFormat::EStyle;
  Style date = icu::DateFormat::kNone;
  Style time = icu::DateFormat::kNone;
  switch (letter) {
    case 'd': date = icu::DateFormat::kShort; break;
    case 'D': date = icu::DateFormat::kFull; break;
    case 'f': date = icu::DateFormat::kFull; time = icu::DateFormat::kShort; break;
    case 'F':
    case 'U': date = icu::DateFormat::kFull; time = icu::DateFormat::kMedium; break;
    case 'g': date = icu::DateFormat::kShort; time = icu::DateFormat::kShort; break;
    case 'G': date = icu::DateFormat::kShort; time = icu::DateFormat::kMedium; break;
    case 't': time = icu::DateFormat::kShort; break;
    case 'T': time = icu::DateFormat::kMedium; break;
    default: return {};
  }
  std::unique_ptr<icu::DateFormat> formatter(
      icu::DateFormat::createDateTimeInstance(date, time, LocaleOf(culture)));
  if (!formatter) return {};
  // The ticks already hold the wall time to show: format them as GMT.
  formatter->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/GMT"));
  // ICU wants milliseconds since 1970 as a double. Rounding down keeps times before 1970 from
  // moving to the next millisecond.
  const double ms = static_cast<double>(FloorDiv(dt.Ticks() - kUnixEpochTicks, kTicksPerMillisecond));
  icu::UnicodeString text;
  formatter->format(ms, text);
  return ToUtf8(text);
}

}  // namespace

// One character selects a standard format, which a culture may lay out in its own way; anything
// longer is a custom pattern whose layout is fixed, with only the names taken from the culture.
std::string DateTime::ToString(std::string_view format, std::string_view culture) const {
  if (format.empty()) format = "G";
  if (format.size() == 1) {
    const char letter = format[0];
    const std::string_view pattern = StandardPattern(letter);
    if (pattern.empty()) throw FormatError(kFormatBadInput);
    DateTime value = *this;
    // These formats state universal time, and the "r" pattern ends in a literal GMT, so the value
    // is converted before its fields are read. An unspecified kind is treated as local here.
    if (letter == 'r' || letter == 'R' || letter == 'U') value = ToUniversalTime();
    if (letter == 'U') value = value.SpecifyKind(DateTimeKind::Utc);
    if (!IsInvariant(culture)) {
      const std::string text = FormatWithIcu(value, letter, culture);
      if (!text.empty()) return text;
      return FormatCustom(value, pattern, CultureNames(culture));
    }
    return FormatCustom(value, pattern, InvariantNames());
  }
  if (IsInvariant(culture)) return FormatCustom(*this, format, InvariantNames());
  return FormatCustom(*this, format, CultureNames(culture));
}

DateTime::operator CustomFormatter() const {
  const DateTime self = *this;
  return [self](std::string_view format) { return self.ToString(format); };
}

// ---------------------------------------------------------------- parsing

namespace {

// A cursor over text it does not own, so the text must outlive it. The position stays at or below
// the length, which the substr calls rely on. Literal and name matches move it only on success,
// but Digits may have consumed some digits when it fails, so callers give up then instead of
// trying another reading.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Between min and max ASCII digits.
  std::optional<int> Digits(int min, int max) {
    int value = 0;
    int n = 0;
    while (n < max && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + (text_[pos_++] - '0');
      ++n;
    }
    if (n < min) return std::nullopt;
    return value;
  }
  bool Literal(std::string_view expected) {
    if (text_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    return true;
  }
  bool LiteralIgnoreCase(std::string_view expected) {
    // An empty expected text is refused. Otherwise a culture with an empty AM mark would match
    // everywhere and PM would not be tried.
    if (expected.empty() || text_.size() - pos_ < expected.size()) return false;
    if (ToLowerInvariant(text_.substr(pos_, expected.size())) != ToLowerInvariant(expected)) return false;
    pos_ += expected.size();
    return true;
  }
  // The longest of the names that matches here; -1 for none.
  template <size_t N>
  int Name(const std::array<std::string, N>& names) {
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < N; ++i) {
      const std::string& name = names[i];
      // Skipping names no longer than the best so far means a name that begins another one does
      // not cut the longer one short, and that the first of two equal names wins.
      if (name.empty() || name.size() <= bestLength || text_.size() - pos_ < name.size()) continue;
      if (ToLowerInvariant(text_.substr(pos_, name.size())) == ToLowerInvariant(name)) {
        best = static_cast<int>(i);
        bestLength = name.size();
      }
    }
    pos_ += bestLength;
    return best;
  }
  std::optional<char> Next() {
    if (AtEnd()) return std::nullopt;
    return text_[pos_++];
  }
  // The zero character at the end is neither a digit nor a sign, so callers can compare without
  // testing for the end first.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// What the pattern found in the text, before any defaults. The optionals keep "not given" apart
// from zero, which ParseExact needs when it fills in missing parts.
struct Parsed {
  std::optional<int> year, month, day, hour, minute, second, dayOfWeek;
  // In ticks, 0 to 9,999,999, whatever number of digits was read.
  int64_t fraction = 0;
  std::optional<bool> pm;
  bool twelveHour = false;
  std::optional<int64_t> offsetTicks;  // from z or K with an offset
  bool utcMark = false;                // K read "Z"
};

bool Set(std::optional<int>& field, int value) {
  if (field && *field != value) return false;  // the same field twice must agree
  field = value;
  return true;
}

// Reads what OffsetText writes for the same count: one or two hour digits for 1, exactly two for
// 2, and a colon with two minute digits added for 3.
bool ReadOffset(Reader& in, int count, Parsed& out) {
  const auto sign = in.Next();
  if (!sign || (*sign != '+' && *sign != '-')) return false;
  const auto hours = count == 1 ? in.Digits(1, 2) : in.Digits(2, 2);
  if (!hours || *hours > 14) return false;
  int minutes = 0;
  if (count >= 3) {
    if (!in.Literal(":")) return false;
    const auto m = in.Digits(2, 2);
    if (!m || *m > 59) return false;
    minutes = *m;
  }
  // "+05:30" gives 5 * 60 + 30 = 330 minutes, or 198,000,000,000 ticks. The sign applies to hours
  // and minutes together.
  const int64_t ticks = (*hours * 60 + minutes) * kTicksPerMinute;
  out.offsetTicks = *sign == '-' ? -ticks : ticks;
  return true;
}

// Walks the pattern and the text side by side and stops at the first mismatch. It checks only the
// shape of most numbers; whether they form a real date and time is left to ParseExact.
bool ParsePattern(Reader& in, std::string_view format, const Names& names, Parsed& out) {
  for (size_t i = 0; i < format.size();) {
    char ch = format[i];
    int count = RepeatCount(format, i);
    if (ch == '%') {
      if (i + 1 >= format.size() || format[i + 1] == '%') return false;
      ++i;
      ch = format[i];
      count = 1;
    }
    switch (ch) {
      case 'y': {
        const auto v = count == 1 ? in.Digits(1, 2) : in.Digits(count, count);
        if (!v) return false;
        int year = *v;
        // A year of one or two digits is placed in 1950 to 2049: 49 becomes 2049 and 50 becomes
        // 1950.
        if (count <= 2) year += year < 50 ? 2000 : 1900;
        if (!Set(out.year, year)) return false;
        break;
      }
      case 'M':
        if (count <= 2) {
          const auto v = count == 1 ? in.Digits(1, 2) : in.Digits(2, 2);
          if (!v || !Set(out.month, *v)) return false;
        } else {
          const int index = count == 3 ? in.Name(names.abbreviatedMonths) : in.Name(names.months);
          if (index < 0 || !Set(out.month, index + 1)) return false;
        }
        break;
      case 'd':
        if (count <= 2) {
          const auto v = count == 1 ? in.Digits(1, 2) : in.Digits(2, 2);
          if (!v || !Set(out.day, *v)) return false;
        } else {
          const int index = count == 3 ? in.Name(names.abbreviatedDays) : in.Name(names.days);
          // The weekday cannot be checked yet, because the date may come later in the text. It is
          // kept and compared once the date is built.
          if (index < 0 || !Set(out.dayOfWeek, index)) return false;
        }
        break;
      case 'h':
      case 'H':
      case 'm':
      case 's': {
        const auto v = count == 1 ? in.Digits(1, 2) : in.Digits(2, 2);
        if (!v || count > 2) return false;
        if (ch == 'h') {
          // The hour is stored as written, 1 to 12. It is combined with the AM or PM mark only
          // after the whole text is read, as the mark usually follows it.
          if (*v < 1 || *v > 12 || !Set(out.hour, *v)) return false;
          out.twelveHour = true;
        } else if (!Set(ch == 'H' ? out.hour : ch == 'm' ? out.minute : out.second, *v)) {
          return false;
        }
        break;
      }
      case 'f':
      case 'F': {
        if (count > 7) return false;
        int64_t value = 0;
        int n = 0;
        while (n < count && in.Peek() >= '0' && in.Peek() <= '9') {
          value = value * 10 + (*in.Next() - '0');
          ++n;
        }
        // "f" demands exactly its count of digits, while "F" accepts fewer, even none, to match
        // output whose trailing zeros were trimmed.
        if (ch == 'f' && n != count) return false;
        // Scales the digits to ticks as if zeros followed: "5" becomes 5,000,000 and "05" becomes
        // 500,000.
        for (int k = n; k < 7; ++k) value *= 10;
        out.fraction = value;
        break;
      }
      case 't': {
        bool pm;
        if (count == 1) {
          const auto c = in.Next();
          if (!c) return false;
          if (!names.am.empty() && *c == names.am[0]) pm = false;
          else if (!names.pm.empty() && *c == names.pm[0]) pm = true;
          else return false;
        } else if (in.LiteralIgnoreCase(names.am)) {
          pm = false;
        } else if (in.LiteralIgnoreCase(names.pm)) {
          pm = true;
        } else {
          return false;
        }
        if (out.pm && *out.pm != pm) return false;
        out.pm = pm;
        break;
      }
      case 'z':
        if (!ReadOffset(in, std::min(count, 3), out)) return false;
        break;
      case 'K':
        count = 1;
        // The zone is optional for K. If neither Z nor a sign follows, nothing is consumed and no
        // offset is recorded, so the style flags decide later.
        if (in.Peek() == 'Z') {
          in.Next();
          out.utcMark = true;
          out.offsetTicks = 0;
        } else if (in.Peek() == '+' || in.Peek() == '-') {
          if (!ReadOffset(in, 3, out)) return false;
        }
        break;
      case 'g':
        if (!in.Literal("A.D.") && !in.Literal("AD")) return false;
        break;
      case '\'':
      case '"': {
        std::string literal;
        // ReadQuoted throws for an unclosed literal, as writing needs; here that becomes an
        // ordinary failed parse.
        try {
          i = ReadQuoted(format, i, literal);
        } catch (const FormatError&) {
          return false;
        }
        if (!in.Literal(literal)) return false;
        continue;
      }
      case '\\':
        if (i + 1 >= format.size() || !in.Literal(format.substr(i + 1, 1))) return false;
        i += 2;
        continue;
      default:
        count = 1;
        if (!in.Literal(format.substr(i, 1))) {
          // "ss.FFF" also reads "05": the point goes with an empty fraction.
          if (ch == '.' && i + 1 < format.size() && format[i + 1] == 'F') {
            // Skips the point together with the whole run of F, here 1 + 3 = 4 pattern characters,
            // without consuming any text.
            count += RepeatCount(format, i + 1);
            break;
          }
          return false;
        }
        break;
    }
    i += count;
  }
  // Text left over after the pattern is a failure, including trailing spaces.
  return in.AtEnd();
}

}  // namespace

// Reads the fields, fills in missing ones, builds the date and only then settles its zone.
// Failures along the way, in the pattern or in the text, give an empty optional.
std::optional<DateTime> DateTime::ParseExact(std::string_view text, std::string_view format,
                                             DateTimeStyles styles, std::string_view culture) {
  if (format.empty()) return std::nullopt;
  std::string_view pattern = format;
  if (format.size() == 1) {
    pattern = StandardPattern(format[0]);
    if (pattern.empty()) return std::nullopt;
  }
  const Names names = IsInvariant(culture) ? InvariantNames() : CultureNames(culture);
  Reader in(text);
  Parsed p;
  if (!ParsePattern(in, pattern, names, p)) return std::nullopt;

  const auto has = [styles](DateTimeStyles flag) {
    return (static_cast<unsigned>(styles) & static_cast<unsigned>(flag)) != 0;
  };
  if (has(DateTimeStyles::AssumeLocal) && has(DateTimeStyles::AssumeUniversal)) return std::nullopt;

  int hour = p.hour.value_or(0);
  if (p.pm) {
    if (hour > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12 and 3 PM
    // is 15.
    hour = hour % 12 + (*p.pm ? 12 : 0);
  }
  int year, month, day;
  // A text with only a time gets today's local date. Once any date part is given, a missing year
  // is the current one and a missing month or day is 1, so "March" alone means 1 March of this
  // year.
  if (!p.year && !p.month && !p.day) {
    const DateTime today = Today();
    year = today.Year();
    month = today.Month();
    day = today.Day();
  } else {
    year = p.year ? *p.year : Today().Year();
    month = p.month.value_or(1);
    day = p.day.value_or(1);
  }
  // Create is what rejects impossible values such as 31 April or hour 24, which the pattern reader
  // lets through.
  auto date = Create(year, month, day, hour, p.minute.value_or(0), p.second.value_or(0));
  if (!date) return std::nullopt;
  DateTime result = date->AddTicks(p.fraction);
  if (p.dayOfWeek && static_cast<int>(result.GetDayOfWeek()) != *p.dayOfWeek) return std::nullopt;

  // In these patterns GMT and Z are quoted literals, so no offset was recorded and UTC has to be
  // set by hand. Without a flag asking for UTC, the result is moved to local time.
  if (format == "r" || format == "R" || format == "u") {
    result = result.SpecifyKind(DateTimeKind::Utc);
    if (!has(DateTimeStyles::AdjustToUniversal) && !has(DateTimeStyles::RoundtripKind)) {
      result = result.ToLocalTime();
    }
    return result;
  }
  if (p.offsetTicks) {
    // The offset is how far the written time is ahead of UTC, so it is subtracted: 12:00 with
    // +05:30 is 06:30 UTC.
    const int64_t utcTicks = result.Ticks() - *p.offsetTicks;
    // Checked before the DateTime is built, as the constructor would clamp. Midnight on 0001-01-01
    // with +01:00 is therefore refused and not moved.
    if (utcTicks < 0 || utcTicks > kMaxTicks) return std::nullopt;
    const DateTime utc(utcTicks, DateTimeKind::Utc);
    if (has(DateTimeStyles::AdjustToUniversal)) return utc;
    // Only a literal Z keeps the value in UTC here; a numeric offset, even +00:00, is turned into
    // local time. An offset in the text takes precedence over the Assume flags below.
    if (has(DateTimeStyles::RoundtripKind) && p.utcMark) return utc;
    return utc.ToLocalTime();
  }
  if (has(DateTimeStyles::AssumeUniversal)) {
    return result.SpecifyKind(DateTimeKind::Utc);
  }
  if (has(DateTimeStyles::AssumeLocal)) {
    result = result.SpecifyKind(DateTimeKind::Local);
    return has(DateTimeStyles::AdjustToUniversal) ? result.ToUniversalTime() : result;
  }
  // With no offset and no Assume flag the text says nothing about its zone, so the value keeps the
  // kind it got from Create.
  return result;
}

}  // namespace ostrel
