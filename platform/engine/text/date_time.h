#pragma once
// Calendar dates and time spans counted in 100-ns ticks (see clock.h), with
// the platform's custom date patterns ("yyyy-MM-dd_HH-mm-ss", "o", ...).
//
// Text is in the invariant culture unless a culture name ("fr-FR", "de") is
// given; then month and day names, AM/PM and the one-letter standard patterns
// come from ICU's data for that culture. A bad pattern throws FormatError, as
// every format string does; parsing never throws.

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/core/clock.h"
#include "platform/engine/text/format.h"

namespace ostrel {

class TimeSpan {
 public:
  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
  // Parts may be negative or beyond their range; the sum is what counts.
  // A sum beyond the range saturates.
  TimeSpan(int hours, int minutes, int seconds);
  TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

  // Rounded to the nearest tick; NaN gives Zero, values beyond the range saturate.
  static TimeSpan FromDays(double days);
  static TimeSpan FromHours(double hours);
  static TimeSpan FromMinutes(double minutes);
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMilliseconds(double milliseconds);
  static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }

  static constexpr TimeSpan Zero() { return TimeSpan(0); }
  static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
  static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }

  constexpr int64_t Ticks() const { return ticks_; }
  // Components keep the sign of the span (-90 s: Minutes -1, Seconds -30).
  int Days() const { return static_cast<int>(ticks_ / kTicksPerDay); }
  int Hours() const { return static_cast<int>(ticks_ / kTicksPerHour % 24); }
  int Minutes() const { return static_cast<int>(ticks_ / kTicksPerMinute % 60); }
  int Seconds() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
  int Milliseconds() const { return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000); }
  double TotalDays() const { return static_cast<double>(ticks_) / kTicksPerDay; }
  double TotalHours() const { return static_cast<double>(ticks_) / kTicksPerHour; }
  double TotalMinutes() const { return static_cast<double>(ticks_) / kTicksPerMinute; }
  double TotalSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }
  double TotalMilliseconds() const { return static_cast<double>(ticks_) / kTicksPerMillisecond; }

  // Absolute value and negation saturate at MaxValue.
  TimeSpan Duration() const;
  TimeSpan Negate() const;
  TimeSpan operator-() const { return Negate(); }
  // Saturating.
  TimeSpan operator+(TimeSpan other) const;
  TimeSpan operator-(TimeSpan other) const;
  TimeSpan& operator+=(TimeSpan other) { return *this = *this + other; }
  TimeSpan& operator-=(TimeSpan other) { return *this = *this - other; }
  constexpr auto operator<=>(const TimeSpan&) const = default;

  // "" and "c": "[-][d.]hh:mm:ss[.fffffff]"; "g": "[-][d:]h:mm:ss[.FFFFFFF]";
  // "G": "[-]d:hh:mm:ss.fffffff"; otherwise a custom pattern of d (up to 8),
  // h, hh, m, mm, s, ss, f and F (up to 7), with literals quoted or escaped
  // by "\" (custom patterns print no sign). Throws FormatError.
  std::string ToString(std::string_view format = {}) const;
  // So that Format("{0:mm\\:ss}", span) works.
  operator CustomFormatter() const;  // NOLINT

 private:
  int64_t ticks_ = 0;
};

enum class DateTimeKind { Unspecified, Utc, Local };
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// How ParseExact treats a time zone in the text (flags; combine with |).
enum class DateTimeStyles : unsigned {
  None = 0,
  // The result is converted to UTC (kind Utc).
  AdjustToUniversal = 1,
  // Text without a zone is local (kind Local) / UTC (kind Utc); without either
  // it is Unspecified.
  AssumeLocal = 2,
  AssumeUniversal = 4,
  // "Z" gives Utc, an offset gives Local, nothing gives Unspecified (the
  // default converts any zone to Local).
  RoundtripKind = 8,
};
constexpr DateTimeStyles operator|(DateTimeStyles a, DateTimeStyles b) {
  return static_cast<DateTimeStyles>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

class DateTime {
 public:
  // Ticks of 9999-12-31 23:59:59.9999999.
  static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

  constexpr DateTime() = default;
  // Ticks outside 0..kMaxTicks are clamped.
  constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
      : ticks_(ticks < 0 ? 0 : ticks > kMaxTicks ? kMaxTicks : ticks), kind_(kind) {}
  // Empty for a day, month or time out of range (years 1..9999).
  static std::optional<DateTime> Create(int year, int month, int day, int hour = 0, int minute = 0,
                                        int second = 0, int millisecond = 0,
                                        DateTimeKind kind = DateTimeKind::Unspecified);
  static constexpr DateTime MinValue() { return DateTime(0); }
  static constexpr DateTime MaxValue() { return DateTime(kMaxTicks); }
  static constexpr DateTime UnixEpoch() { return DateTime(kUnixEpochTicks, DateTimeKind::Utc); }
  static DateTime FromUnixTimeSeconds(int64_t seconds);
  static DateTime FromUnixTimeMilliseconds(int64_t milliseconds);
  // A system-clock instant (file times, for example) as a UTC date, floored
  // to whole ticks; clamped to the range of dates.
  static DateTime FromSystemTime(std::chrono::system_clock::time_point time);
  // The instant (a local time is converted first); clamped to what the
  // system clock can hold (about the years 1678 to 2262).
  std::chrono::system_clock::time_point ToSystemTime() const;

  // From Clock.
  static DateTime UtcNow();
  static DateTime Now();
  static DateTime Today();  // local midnight

  static bool IsLeapYear(int year);
  // 0 for a month out of range.
  static int DaysInMonth(int year, int month);

  constexpr int64_t Ticks() const { return ticks_; }
  constexpr DateTimeKind Kind() const { return kind_; }
  DateTime SpecifyKind(DateTimeKind kind) const { return DateTime(ticks_, kind); }
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>(ticks_ / kTicksPerHour % 24); }
  int Minute() const { return static_cast<int>(ticks_ / kTicksPerMinute % 60); }
  int Second() const { return static_cast<int>(ticks_ / kTicksPerSecond % 60); }
  int Millisecond() const { return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000); }
  DayOfWeek GetDayOfWeek() const { return static_cast<DayOfWeek>((ticks_ / kTicksPerDay + 1) % 7); }
  int DayOfYear() const;
  DateTime Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_); }
  TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % kTicksPerDay); }
  // Whole seconds / milliseconds since 1970-01-01 of these ticks (floored);
  // a local time is converted to UTC first.
  int64_t ToUnixTimeSeconds() const;
  int64_t ToUnixTimeMilliseconds() const;

  // Results beyond the range of dates clamp to MinValue/MaxValue.
  DateTime Add(TimeSpan span) const;
  DateTime AddTicks(int64_t ticks) const { return Add(TimeSpan(ticks)); }
  DateTime AddMilliseconds(double milliseconds) const { return Add(TimeSpan::FromMilliseconds(milliseconds)); }
  DateTime AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
  DateTime AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
  DateTime AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
  DateTime AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }
  // The day is cut to the end of a shorter month (Jan 31 + 1 month = Feb 28/29).
  DateTime AddMonths(int months) const;
  DateTime AddYears(int years) const { return AddMonths(years > 1'000'000 ? 12'000'000 : years < -1'000'000 ? -12'000'000 : years * 12); }
  DateTime operator+(TimeSpan span) const { return Add(span); }
  DateTime operator-(TimeSpan span) const { return Add(-span); }
  TimeSpan operator-(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }

  // Compare ticks only, whatever the kinds (as the platform does).
  constexpr bool operator==(const DateTime& other) const { return ticks_ == other.ticks_; }
  constexpr std::strong_ordering operator<=>(const DateTime& other) const { return ticks_ <=> other.ticks_; }

  // Through the system time zone (TZ). An Unspecified time counts as UTC for
  // ToLocalTime and as local for ToUniversalTime. A local time that occurs
  // twice (clocks going back) is taken as standard time; one that never
  // occurs (clocks going forward) is taken with the standard offset.
  DateTime ToLocalTime() const;
  DateTime ToUniversalTime() const;
  // The local zone's offset from UTC at this instant (zero for Utc kind).
  TimeSpan UtcOffset() const;

  // A one-letter standard pattern (d D f F g G M m o O r R s t T u U Y y) or a
  // custom one (y M d h H m s f F t z K g, ':' '/', quoted literals, "\"
  // escapes, "%" before a single letter). "" is "G". Throws FormatError.
  std::string ToString(std::string_view format = {}, std::string_view culture = {}) const;
  operator CustomFormatter() const;  // NOLINT

  // Reads text that matches the pattern exactly (the same pattern letters;
  // numbers of a doubled letter need that many digits). Anything that does
  // not match, a date that does not exist, or a day name that disagrees with
  // the date gives nothing.
  static std::optional<DateTime> ParseExact(std::string_view text, std::string_view format,
                                            DateTimeStyles styles = DateTimeStyles::None,
                                            std::string_view culture = {});

 private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace ostrel
