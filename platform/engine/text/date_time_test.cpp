/*
 * Checks dates and time spans against tables of exact ticks, text and kinds, so a change in any
 * rule shows up as one named row. Each table row is run through the public calls in a loop, and
 * conversions are tested in both directions where both exist. Two pieces of shared state are
 * replaced for the length of a scope: the process's TZ variable, for tests that depend on local
 * time, and the clock, for tests that read the current time. Those overrides must be in place
 * before the call under test, since results such as Now or a parsed offset depend on them.
 */
#include "platform/engine/text/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/engine/core/clock_testing.h"
#include "platform/engine/text/format.h"

namespace ostrel {
namespace {

// Central European time without the zone database: +1, +2 in summer.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Swaps the TZ variable for one scope. The environment belongs to the whole process and setenv is
// not thread-safe, so no other thread may read the environment or convert local times meanwhile.
// Nested instances undo correctly because C++ destroys locals in reverse order.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied into a string because the pointer from getenv may become invalid at
    // the next setenv.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    // The C library caches the zone rules; tzset makes it read TZ again. Without it, a conversion
    // could still use the previous zone.
    tzset();
  }
  ~ScopedTimeZone() {
    // An unset TZ and one set to an empty string mean different things to the C library, so each
    // is restored as it was found.
    if (previous_) setenv("TZ", previous_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at construction.
  std::optional<std::string> previous_;
};

// Builds a date that the test expects to exist. A bad one is recorded as a failure and replaced by
// tick 0, so the caller carries on without touching an empty optional. EXPECT is needed here
// because gtest's ASSERT macros return without a value and do not compile in a function that
// returns one.
DateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0,
              DateTimeKind kind = DateTimeKind::Unspecified) {
  auto value = DateTime::Create(y, mo, d, h, mi, s, ms, kind);
  EXPECT_TRUE(value.has_value());
  return value.value_or(DateTime());
}

TEST(DateTimeTest, PartsOfKnownDates) {
  struct Case {
    int year, month, day, hour, minute, second, ms;
    int64_t ticks;
    DayOfWeek dayOfWeek;
    int dayOfYear;
    int64_t unixSeconds;
  };
  // Rows sit on the edges. Tick 0 is a Monday, as (0 + 1) % 7 = 1. 29 February 2000 is day 31 + 29
  // = 60. The two 2038 rows lie on either side of 2^31 - 1 seconds, where 32-bit time runs out.
  // The last millisecond of 9999 starts 9,999 ticks before kMaxTicks.
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, 0, 0, DayOfWeek::Monday, 1, -62'135'596'800},
      {1970, 1, 1, 0, 0, 0, 0, kUnixEpochTicks, DayOfWeek::Thursday, 1, 0},
      {2000, 2, 29, 0, 0, 0, 0, 630'873'792'000'000'000, DayOfWeek::Tuesday, 60, 951'782'400},
      {2024, 12, 31, 23, 59, 59, 999, 638'712'863'999'990'000, DayOfWeek::Tuesday, 366, 1'735'689'599},
      {2038, 1, 19, 3, 14, 7, 0, 642'830'804'470'000'000, DayOfWeek::Tuesday, 19, 2'147'483'647},
      {2038, 1, 19, 3, 14, 8, 0, 642'830'804'480'000'000, DayOfWeek::Tuesday, 19, 2'147'483'648},
      {9999, 12, 31, 23, 59, 59, 999, DateTime::kMaxTicks - 9'999, DayOfWeek::Friday, 365,
       253'402'300'799},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    // dt is built from the parts and back from the ticks, so composing and splitting a date are
    // checked separately and cannot hide each other's errors.
    const DateTime dt = Make(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms, DateTimeKind::Utc);
    EXPECT_EQ(dt.Ticks(), c.ticks);
    const DateTime back(c.ticks);
    EXPECT_EQ(back.Year(), c.year);
    EXPECT_EQ(back.Month(), c.month);
    EXPECT_EQ(back.Day(), c.day);
    EXPECT_EQ(back.Hour(), c.hour);
    EXPECT_EQ(back.Minute(), c.minute);
    EXPECT_EQ(back.Second(), c.second);
    EXPECT_EQ(back.Millisecond(), c.ms);
    EXPECT_EQ(back.GetDayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(back.DayOfYear(), c.dayOfYear);
    EXPECT_EQ(dt.ToUnixTimeSeconds(), c.unixSeconds);
    // Whole seconds drop the milliseconds, so only rows with ms 0 can come back unchanged;
    // 1,735,689,599 has lost the 999 ms of its row.
    if (c.ms == 0) {
      EXPECT_EQ(DateTime::FromUnixTimeSeconds(c.unixSeconds), dt);
    }
  }
  EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(1'735'689'599'999).Ticks(), 638'712'863'999'990'000);
  EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(1).Kind(), DateTimeKind::Utc);

  using std::chrono::system_clock;
  // The nanoseconds carry into the seconds: 1,234,567,899 ns is 1 s plus 234,567,899 ns, which is
  // 2,345,678 whole ticks with 99 ns left over. Those 99 ns are lost, hence the subtraction in the
  // way back below.
  const auto instant = system_clock::time_point(std::chrono::seconds(1'700'000'000)) + std::chrono::nanoseconds(1'234'567'899);
  const DateTime fromSystem = DateTime::FromSystemTime(instant);
  EXPECT_EQ(fromSystem.Ticks(), Clock::UnixSecondsToTicks(1'700'000'001) + 2'345'678);
  EXPECT_EQ(fromSystem.Kind(), DateTimeKind::Utc);
  EXPECT_EQ(fromSystem.ToSystemTime(), instant - std::chrono::nanoseconds(99));
  // One nanosecond before 1970 must floor to tick -1 relative to the epoch; plain integer division
  // would round toward zero and give the epoch itself.
  EXPECT_EQ(DateTime::FromSystemTime(system_clock::time_point(std::chrono::nanoseconds(-1))).Ticks(), kUnixEpochTicks - 1);
  EXPECT_EQ(DateTime::MaxValue().ToSystemTime(), system_clock::time_point::max());
  EXPECT_EQ(DateTime::MinValue().ToSystemTime(), system_clock::time_point::min());
}

TEST(DateTimeTest, DatesThatDoNotExistAreRefused) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
  };
  // 1900 is no leap year because it divides by 100 but not by 400; 2000 and 2400 below divide by
  // 400 and are accepted. Hour 24 and second 60 are refused too, so neither end-of-day notation
  // nor leap seconds can be created.
  const Case bad[] = {{1900, 2, 29, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0}, {2024, 2, 30, 0, 0, 0, 0},
                      {2024, 4, 31, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},
                      {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
                      {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},
                      {2024, 1, 1, 0, 0, 0, 1000}, {2024, 1, 1, -1, 0, 0, 0}};
  for (const Case& c : bad) {
    EXPECT_FALSE(DateTime::Create(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms)) << c.y << "-" << c.mo << "-" << c.d;
  }
  EXPECT_TRUE(DateTime::Create(2000, 2, 29));
  EXPECT_TRUE(DateTime::Create(2400, 2, 29));
  // The tick constructor cannot report failure, so unlike Create it clamps.
  EXPECT_EQ(DateTime(-5).Ticks(), 0);
  EXPECT_EQ(DateTime(INT64_MAX).Ticks(), DateTime::kMaxTicks);
}

TEST(DateTimeTest, ArithmeticAndComparison) {
  const DateTime jan31 = Make(2024, 1, 31, 10, 30);
  EXPECT_EQ(jan31.AddMonths(1), Make(2024, 2, 29, 10, 30));
  // Thirteen months from January 2024 is February 2025, which has 28 days, so the 31st is cut to
  // the 28th; one month on, in leap year 2024, it is cut to the 29th.
  EXPECT_EQ(jan31.AddMonths(13), Make(2025, 2, 28, 10, 30));
  EXPECT_EQ(jan31.AddMonths(-2), Make(2023, 11, 30, 10, 30));
  EXPECT_EQ(Make(2024, 2, 29).AddYears(1), Make(2025, 2, 28));
  // Fractions count in full: 1.5 days is 36 hours, taking 31 January 10:30 to 1 February 22:30.
  EXPECT_EQ(jan31.AddDays(1.5), Make(2024, 2, 1, 22, 30));
  EXPECT_EQ(jan31.AddHours(-10.5), Make(2024, 1, 31));
  EXPECT_EQ(jan31.AddMilliseconds(1).Millisecond(), 1);
  // Four arguments pick the constructor that starts with days, three the one that starts with
  // hours: TimeSpan(2, 0, 0, 0) is two days, TimeSpan(2, 0, 0) two hours. The span is two days
  // because 29 February lies between the dates.
  EXPECT_EQ(Make(2024, 3, 1) - Make(2024, 2, 28), TimeSpan(2, 0, 0, 0));
  EXPECT_EQ(Make(2024, 3, 1) - TimeSpan(0, 0, 1), Make(2024, 2, 29, 23, 59, 59));
  EXPECT_LT(Make(2024, 1, 1), Make(2024, 1, 2));
  EXPECT_GT(DateTime::MaxValue(), DateTime::MinValue());
  // Out of range clamps instead of wrapping.
  EXPECT_EQ(DateTime::MaxValue().AddDays(1), DateTime::MaxValue());
  EXPECT_EQ(DateTime::MinValue().AddTicks(-1), DateTime::MinValue());
  EXPECT_EQ(jan31.AddYears(20000), DateTime::MaxValue());
  EXPECT_EQ(jan31.AddMonths(-100000), DateTime::MinValue());
  EXPECT_EQ(jan31.AddMonths(1).Kind(), DateTimeKind::Unspecified);
  EXPECT_EQ(jan31.Date(), Make(2024, 1, 31));
  EXPECT_EQ(jan31.TimeOfDay(), TimeSpan(10, 30, 0));
}

// Date equality looks at ticks only, so a value can be compared with an Unspecified one from Make;
// the kind therefore needs its own check, here and in the tests below.
TEST(DateTimeTest, NowComesFromTheClock) {
  FakeClock clock(Make(2024, 5, 6, 7, 8, 9, 10).Ticks());
  ScopedTimeZone zone(kBerlin);
  EXPECT_EQ(DateTime::UtcNow(), Make(2024, 5, 6, 7, 8, 9, 10));
  EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
  // In May the zone is at +2, so 07:08 on the clock is 09:08 local time.
  EXPECT_EQ(DateTime::Now(), Make(2024, 5, 6, 9, 8, 9, 10));
  EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
  EXPECT_EQ(DateTime::Today(), Make(2024, 5, 6));
}

TEST(DateTimeTest, LocalConversionAcrossDaylightSavingChanges) {
  ScopedTimeZone zone(kBerlin);
  struct Case {
    const char* what;
    DateTime utc;
    DateTime local;
  };
  // Both changes of 2024 fall at 01:00 UTC. On 31 March 00:59:59 still gets +1 and reads 01:59:59,
  // and one second later +2 gives 03:00. On 27 October 00:30 + 2 h and 01:30 + 1 h both read
  // 02:30, so a local time alone cannot always be turned back into its instant.
  const Case toLocal[] = {
      {"winter", Make(2024, 1, 15, 12, 0), Make(2024, 1, 15, 13, 0)},
      {"just before spring forward", Make(2024, 3, 31, 0, 59, 59), Make(2024, 3, 31, 1, 59, 59)},
      {"spring forward", Make(2024, 3, 31, 1, 0), Make(2024, 3, 31, 3, 0)},
      {"summer", Make(2024, 7, 1, 12, 0), Make(2024, 7, 1, 14, 0)},
      {"first 02:30 in autumn", Make(2024, 10, 27, 0, 30), Make(2024, 10, 27, 2, 30)},
      {"second 02:30 in autumn", Make(2024, 10, 27, 1, 30), Make(2024, 10, 27, 2, 30)},
  };
  for (const Case& c : toLocal) {
    SCOPED_TRACE(c.what);
    // SpecifyKind relabels the value and leaves its ticks alone; the conversion that follows is
    // what moves the time.
    const DateTime local = c.utc.SpecifyKind(DateTimeKind::Utc).ToLocalTime();
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  }
  struct Back {
    const char* what;
    DateTime local;
    DateTime utc;
  };
  // Going there and back need not return the same value: the skipped 02:30 becomes 01:30 UTC with
  // the +1 offset, and that instant reads 03:30 local time. The 1969 row covers instants that are
  // negative in Unix time.
  const Back toUtc[] = {
      {"winter", Make(2024, 1, 15, 13, 0), Make(2024, 1, 15, 12, 0)},
      {"summer", Make(2024, 7, 1, 14, 0), Make(2024, 7, 1, 12, 0)},
      {"after spring forward", Make(2024, 3, 31, 3, 0), Make(2024, 3, 31, 1, 0)},
      // 02:30 on 31 March never happens: the standard offset is used.
      {"in the gap", Make(2024, 3, 31, 2, 30), Make(2024, 3, 31, 1, 30)},
      // 02:30 on 27 October happens twice: standard time is taken.
      {"twice", Make(2024, 10, 27, 2, 30), Make(2024, 10, 27, 1, 30)},
      {"before 1970", Make(1969, 1, 15, 13, 0), Make(1969, 1, 15, 12, 0)},
  };
  for (const Back& c : toUtc) {
    SCOPED_TRACE(c.what);
    const DateTime utc = c.local.SpecifyKind(DateTimeKind::Local).ToUniversalTime();
    EXPECT_EQ(utc, c.utc);
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
  }
  EXPECT_EQ(Make(2024, 7, 1, 14, 0, 0, 0, DateTimeKind::Local).UtcOffset(), TimeSpan(2, 0, 0));
  EXPECT_EQ(Make(2024, 7, 1, 14, 0, 0, 0, DateTimeKind::Utc).UtcOffset(), TimeSpan::Zero());
  // Unspecified counts as UTC one way and as local the other.
  EXPECT_EQ(Make(2024, 1, 1, 12).ToLocalTime(), Make(2024, 1, 1, 13));
  EXPECT_EQ(Make(2024, 1, 1, 12).ToUniversalTime(), Make(2024, 1, 1, 11));
  // Both sides stand for 11:00 UTC: the local noon has one hour taken off before the seconds are
  // counted.
  EXPECT_EQ(Make(2024, 1, 1, 12, 0, 0, 0, DateTimeKind::Local).ToUnixTimeSeconds(),
            Make(2024, 1, 1, 11, 0, 0, 0, DateTimeKind::Utc).ToUnixTimeSeconds());
}

TEST(DateTimeTest, EachPatternLetterFormats) {
  ScopedTimeZone zone(kBerlin);
  // The extra 1,230,500 ticks are 0.12305 s, chosen so that "fffffff" keeps the trailing zeros,
  // "FFFFFFF" drops them and "fff" cuts to 123. The kind must be Local for the offset letters to
  // print +02:00.
  const DateTime dt = Make(2009, 6, 5, 13, 4, 7, 0, DateTimeKind::Local).AddTicks(1'230'500);
  // Hour 0 must print as 12 on the 12-hour clock, and with no fraction "ss.FFF" must drop the
  // point as well as the digits.
  const DateTime morning = Make(2024, 1, 2, 0, 5, 9, 0, DateTimeKind::Utc);
  struct Case {
    DateTime value;
    const char* format;
    const char* expected;
  };
  // "%" makes a lone letter custom: "d" is the short date, "%d" the day number. "R" and "U"
  // convert to UTC and print 11:04:07, while "u" prints the local 13:04:07 followed by a Z. In
  // 'o''clock' two quoted pieces merely meet, so no apostrophe comes out.
  const Case cases[] = {
      {dt, "yyyy", "2009"},     {dt, "yy", "09"},         {dt, "%y", "9"},
      {dt, "yyyyy", "02009"},   {dt, "MM", "06"},         {dt, "%M", "6"},
      {dt, "MMM", "Jun"},       {dt, "MMMM", "June"},     {dt, "dd", "05"},
      {dt, "%d", "5"},          {dt, "ddd", "Fri"},       {dt, "dddd", "Friday"},
      {dt, "HH", "13"},         {dt, "%H", "13"},         {dt, "hh", "01"},
      {morning, "%h", "12"},    {morning, "HH", "00"},    {dt, "mm", "04"},
      {dt, "%m", "4"},          {dt, "ss", "07"},         {dt, "%s", "7"},
      {dt, "fff", "123"},       {dt, "fffffff", "1230500"}, {dt, "%f", "1"},
      {dt, "FFFFFFF", "12305"}, {morning, "ss.FFF", "09"}, {dt, "tt", "PM"},
      {morning, "%t", "A"},     {dt, "zzz", "+02:00"},    {dt, "zz", "+02"},
      {dt, "%z", "+2"},         {morning, "zzz", "+00:00"}, {dt, "%K", "+02:00"},
      {morning, "%K", "Z"},     {Make(2009, 6, 5), "%K", ""}, {dt, "%g", "A.D."},
      {dt, "yyyy-MM-dd_HH-mm-ss", "2009-06-05_13-04-07"},
      {dt, "HH:mm 'o''clock' \\h", "13:04 oclock h"},
      {dt, "\"quoted 'text'\"", "quoted 'text'"},
      {dt, "MM/dd/yyyy", "06/05/2009"},
      {morning, "o", "2024-01-02T00:05:09.0000000Z"},
      {dt, "o", "2009-06-05T13:04:07.1230500+02:00"},
      {Make(2009, 6, 5), "O", "2009-06-05T00:00:00.0000000"},
      {dt, "s", "2009-06-05T13:04:07"},
      {dt, "u", "2009-06-05 13:04:07Z"},
      {dt, "R", "Fri, 05 Jun 2009 11:04:07 GMT"},
      {dt, "d", "06/05/2009"},
      {dt, "D", "Friday, 05 June 2009"},
      {dt, "F", "Friday, 05 June 2009 13:04:07"},
      {dt, "U", "Friday, 05 June 2009 11:04:07"},
      {dt, "G", "06/05/2009 13:04:07"},
      {dt, "", "06/05/2009 13:04:07"},
      {dt, "t", "13:04"},
      {dt, "M", "June 05"},
      {dt, "Y", "2009 June"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToString(c.format), c.expected) << "format " << c.format;
  }
  // In order: an unknown standard letter, an unclosed quote, a backslash with nothing after it,
  // "%" with no letter, "%" before another "%", and eight f where a tick has only seven decimals.
  for (const char* bad : {"Q", "'open", "abc\\", "%", "%%", "ffffffff"}) {
    EXPECT_THROW(dt.ToString(bad), FormatError) << bad;
  }
  // The first colon ends the argument number and the rest is the pattern, so "HH:mm" keeps its own
  // colon.
  EXPECT_EQ(Format("{0:yyyy-MM-dd} at {0:HH:mm}", dt), "2009-06-05 at 13:04");
}

TEST(DateTimeTest, CultureNamesAndPatternsComeFromIcu) {
  const DateTime dt = Make(2009, 6, 5, 13, 4, 7);
  EXPECT_EQ(dt.ToString("dddd d MMMM yyyy", "fr-FR"), "vendredi 5 juin 2009");
  EXPECT_EQ(dt.ToString("MMMM", "de-DE"), "Juni");
  // ICU's punctuation, spacing and word order can change between releases, so only the pieces that
  // must appear are checked.
  const std::string full = dt.ToString("F", "en-US");
  EXPECT_NE(full.find("Friday"), std::string::npos) << full;
  EXPECT_NE(full.find("June"), std::string::npos) << full;
  EXPECT_NE(full.find("2009"), std::string::npos) << full;
  EXPECT_NE(full.find("07"), std::string::npos) << full;  // seconds
  const std::string german = dt.ToString("F", "de-DE");
  EXPECT_NE(german.find("Freitag"), std::string::npos) << german;
  EXPECT_NE(german.find("13:04:07"), std::string::npos) << german;
  EXPECT_EQ(DateTime::ParseExact("5 juin 2009", "d MMMM yyyy", DateTimeStyles::None, "fr-FR"),
            Make(2009, 6, 5));
  // A culture without data reads as the invariant one.
  EXPECT_EQ(dt.ToString("MMMM", "qq-ZZ"), "June");
  // A malformed culture name falls back just as an unknown one does; only a bad pattern throws.
  EXPECT_EQ(dt.ToString("d", "not a culture"), "06/05/2009");
}

TEST(DateTimeTest, ParseExactReadsEachLetter) {
  ScopedTimeZone zone(kBerlin);
  struct Case {
    const char* text;
    const char* format;
    DateTime expected;
    DateTimeKind kind;
  };
  const DateTimeKind U = DateTimeKind::Unspecified;
  // A zone in the text is applied and the result moved to local time, +1 here in March: 10:00
  // +05:30 is 04:30 UTC and so 05:30, and 10:00 -1 is 11:00 UTC and so 12:00. Names match in any
  // case ("march"), 12:30 AM is 0:30, and a month or day absent from a text that has a year
  // becomes 1.
  const Case cases[] = {
      {"2024-03-05_07-08-09", "yyyy-MM-dd_HH-mm-ss", Make(2024, 3, 5, 7, 8, 9), U},
      {"24/3/5", "yy/M/d", Make(2024, 3, 5), U},
      {"99/12/31", "yy/MM/dd", Make(1999, 12, 31), U},
      {"5 Mar 2024", "d MMM yyyy", Make(2024, 3, 5), U},
      {"Tuesday, 05 march 2024", "dddd, dd MMMM yyyy", Make(2024, 3, 5), U},
      {"Tue 2024-03-05", "ddd yyyy-MM-dd", Make(2024, 3, 5), U},
      {"2024-03-05 12:30 AM", "yyyy-MM-dd hh:mm tt", Make(2024, 3, 5, 0, 30), U},
      {"2024-03-05 1:30 P", "yyyy-MM-dd h:mm t", Make(2024, 3, 5, 13, 30), U},
      {"2024-03-05 9:5:3", "yyyy-MM-dd H:m:s", Make(2024, 3, 5, 9, 5, 3), U},
      {"2024-03-05 10:00:00.25", "yyyy-MM-dd HH:mm:ss.FFF", Make(2024, 3, 5, 10, 0, 0, 250), U},
      {"2024-03-05 10:00:00.", "yyyy-MM-dd HH:mm:ss.FFF", Make(2024, 3, 5, 10), U},
      {"2024-03-05 10:00:00", "yyyy-MM-dd HH:mm:ss.FFF", Make(2024, 3, 5, 10), U},
      {"2024-03-05 10:00:00.007", "yyyy-MM-dd HH:mm:ss.fff", Make(2024, 3, 5, 10, 0, 0, 7), U},
      {"2024-03-05T10:00:00 'x'", "yyyy-MM-dd'T'HH:mm:ss \\'x\\'", Make(2024, 3, 5, 10), U},
      {"2024-03-05 10:00 +05:30", "yyyy-MM-dd HH:mm zzz", Make(2024, 3, 5, 5, 30), DateTimeKind::Local},
      {"2024-03-05 10:00 -1", "yyyy-MM-dd HH:mm z", Make(2024, 3, 5, 12), DateTimeKind::Local},
      {"2024-03-05T10:00:00.0000000Z", "o", Make(2024, 3, 5, 11), DateTimeKind::Local},
      {"2024-03-05T10:00:00.1234567", "o", Make(2024, 3, 5, 10).AddTicks(1'234'567), U},
      {"Tue, 05 Mar 2024 10:00:00 GMT", "R", Make(2024, 3, 5, 11), DateTimeKind::Local},
      {"2024 A.D.", "yyyy g", Make(2024, 1, 1), U},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.format);
    const auto parsed = DateTime::ParseExact(c.text, c.format);
    // ASSERT leaves the whole test at the first row that fails to parse, because the lines below
    // dereference the result.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected) << parsed->ToString("o");
    EXPECT_EQ(parsed->Kind(), c.kind);
  }
}

TEST(DateTimeTest, ParseExactStylesAndRoundTrip) {
  ScopedTimeZone zone(kBerlin);
  // RoundtripKind keeps the 10:00 of the text as Utc; the default style would give 11:00 Local, as
  // in the table above.
  const auto utc = DateTime::ParseExact("2024-03-05T10:00:00.0000000Z", "o", DateTimeStyles::RoundtripKind);
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->Kind(), DateTimeKind::Utc);
  EXPECT_EQ(*utc, Make(2024, 3, 5, 10));
  const auto adjusted = DateTime::ParseExact("2024-03-05 12:00 +02:00", "yyyy-MM-dd HH:mm zzz",
                                             DateTimeStyles::AdjustToUniversal);
  ASSERT_TRUE(adjusted);
  EXPECT_EQ(adjusted->Kind(), DateTimeKind::Utc);
  EXPECT_EQ(*adjusted, Make(2024, 3, 5, 10));
  const auto assumed = DateTime::ParseExact("2024-03-05", "yyyy-MM-dd", DateTimeStyles::AssumeUniversal);
  ASSERT_TRUE(assumed);
  EXPECT_EQ(assumed->Kind(), DateTimeKind::Utc);
  // The flags act in sequence: the text has no zone, so it is taken as 10:00 local, and then moved
  // to UTC by the winter offset, giving 09:00.
  const auto local = DateTime::ParseExact("2024-03-05 10:00", "yyyy-MM-dd HH:mm",
                                          DateTimeStyles::AssumeLocal | DateTimeStyles::AdjustToUniversal);
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, Make(2024, 3, 5, 9));
  EXPECT_EQ(local->Kind(), DateTimeKind::Utc);

  // Every kind survives "o".
  for (const DateTime value : {Make(2024, 7, 1, 14, 3, 2, 1, DateTimeKind::Utc).AddTicks(7),
                               Make(2024, 7, 1, 14, 3, 2, 1, DateTimeKind::Local),
                               Make(1, 1, 1), DateTime::MaxValue()}) {
    // The seven decimals of "o" carry single ticks, such as the 7 added above, and its ending
    // carries the kind: Z for Utc, an offset for Local, nothing for Unspecified. The first and
    // last dates are Unspecified, so no offset can push them out of range.
    const auto back = DateTime::ParseExact(value.ToString("o"), "o", DateTimeStyles::RoundtripKind);
    ASSERT_TRUE(back) << value.ToString("o");
    EXPECT_EQ(*back, value);
    EXPECT_EQ(back->Kind(), value.Kind());
  }

  // Time only: today's date.
  FakeClock clock(Make(2024, 5, 6, 12).Ticks());
  // The clock's 12:00 UTC is 14:00 in this zone, still 6 May.
  EXPECT_EQ(DateTime::ParseExact("08:15", "HH:mm"), Make(2024, 5, 6, 8, 15));
}

TEST(DateTimeTest, ParseExactRejectsWhatDoesNotMatch) {
  struct Case {
    const char* text;
    const char* format;
  };
  // Letters for the 12-hour clock accept 1 to 12, so both 13:00 PM and 0:00 AM fail. "ff" wants
  // exactly two digits and refuses ".1", while "FFF" takes at most three, so the 4 of ".1234" is
  // left over. A pattern that would make ToString throw only gives an empty result here.
  const Case cases[] = {
      {"", "yyyy-MM-dd"},
      {"2024-3-05", "yyyy-MM-dd"},        // MM needs two digits
      {"24-03-05", "yyyy-MM-dd"},         // yyyy needs four
      {"2024-03-05 ", "yyyy-MM-dd"},      // text left over
      {"2024-03-0", "yyyy-MM-dd"},
      {"2024/03/05", "yyyy-MM-dd"},       // wrong separator
      {"2024-02-30", "yyyy-MM-dd"},       // no such day
      {"2023-02-29", "yyyy-MM-dd"},
      {"2024-13-01", "yyyy-MM-dd"},
      {"2024-00-01", "yyyy-MM-dd"},
      {"2024-01-01 24:00", "yyyy-MM-dd HH:mm"},
      {"2024-01-01 10:60", "yyyy-MM-dd HH:mm"},
      {"2024-01-01 13:00 PM", "yyyy-MM-dd hh:mm tt"},
      {"2024-01-01 0:00 AM", "yyyy-MM-dd h:mm tt"},
      {"2024-01-01 10:00 XM", "yyyy-MM-dd hh:mm tt"},
      {"Monday 2024-03-05", "dddd yyyy-MM-dd"},  // it was a Tuesday
      {"5 Mrz 2024", "d MMM yyyy"},
      {"2024-03-05 10:00:00.1", "yyyy-MM-dd HH:mm:ss.ff"},
      {"2024-03-05 10:00:00", "yyyy-MM-dd HH:mm:ss.fff"},  // only F may be missing
      {"2024-03-05 10:00:00.1234", "yyyy-MM-dd HH:mm:ss.FFF"},
      {"2024-03-05 10:00 +15:00", "yyyy-MM-dd HH:mm zzz"},
      {"2024-03-05 10:00 0200", "yyyy-MM-dd HH:mm zzz"},
      {"2024-03-05T10:00:00Z", "o"},       // "o" needs the seven digits
      {"２０２４-03-05", "yyyy-MM-dd"},     // only ASCII digits
      {"2024-03-05", "'2024-03-05"},       // bad pattern
      {"2024-03-05", "Q"},
      {"2024-03-05", ""},
      {"0000-01-01", "yyyy-MM-dd"},
      {"2024-03-05", "yyyy-MM-dd-"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DateTime::ParseExact(c.text, c.format)) << c.text << " / " << c.format;
  }
  // Text and pattern match; the result is empty because the two assumptions contradict each other.
  EXPECT_FALSE(DateTime::ParseExact("2024-03-05", "yyyy-MM-dd",
                                    DateTimeStyles::AssumeLocal | DateTimeStyles::AssumeUniversal));
}

TEST(TimeSpanTest, PartsTotalsAndArithmetic) {
  const TimeSpan span(1, 2, 3, 4, 5);
  // 1 d 2 h 3 min 4 s is 93,784 s; with the 5 ms that is 93,784.005 s, times 10,000,000 ticks per
  // second.
  EXPECT_EQ(span.Ticks(), 937'840'050'000);
  EXPECT_EQ(span.Days(), 1);
  EXPECT_EQ(span.Hours(), 2);
  EXPECT_EQ(span.Minutes(), 3);
  EXPECT_EQ(span.Seconds(), 4);
  EXPECT_EQ(span.Milliseconds(), 5);
  EXPECT_DOUBLE_EQ(span.TotalMilliseconds(), 93'784'005.0);
  EXPECT_DOUBLE_EQ(TimeSpan(0, 90, 0).TotalHours(), 1.5);
  EXPECT_DOUBLE_EQ(TimeSpan::FromDays(0.5).TotalMinutes(), 720.0);

  // C++ division rounds toward zero and the remainder takes the sign of the dividend, so -90 s
  // splits into -1 min and -30 s. Flooring would give -2 and +30.
  const TimeSpan negative = TimeSpan::FromSeconds(-90);
  EXPECT_EQ(negative.Minutes(), -1);
  EXPECT_EQ(negative.Seconds(), -30);
  EXPECT_EQ(negative.Duration(), TimeSpan::FromSeconds(90));
  EXPECT_EQ(-negative, TimeSpan(0, 1, 30));
  EXPECT_LT(negative, TimeSpan::Zero());
  EXPECT_EQ(TimeSpan(0, 0, 10) - TimeSpan(0, 0, 15), TimeSpan::FromSeconds(-5));
  EXPECT_EQ(TimeSpan(0, 59, 60), TimeSpan(1, 0, 0));  // parts may overflow their range

  // Rounding is to ticks, not to milliseconds, so the half millisecond survives as 5,000 ticks.
  EXPECT_EQ(TimeSpan::FromMilliseconds(1.5).Ticks(), 15'000);
  EXPECT_EQ(TimeSpan::FromSeconds(std::nan("")), TimeSpan::Zero());
  EXPECT_EQ(TimeSpan::FromDays(1e300), TimeSpan::MaxValue());
  EXPECT_EQ(TimeSpan::FromDays(-1e300), TimeSpan::MinValue());
  EXPECT_EQ(TimeSpan::MaxValue() + TimeSpan(1), TimeSpan::MaxValue());
  EXPECT_EQ(TimeSpan::MinValue() - TimeSpan(1), TimeSpan::MinValue());
  // The true result is 2^63, one more than int64_t can hold, so it saturates at MaxValue. Negating
  // MinValue meets the same limit, which is why a subtraction cannot simply be written as adding
  // the negated span.
  EXPECT_EQ(TimeSpan::Zero() - TimeSpan::MinValue(), TimeSpan::MaxValue());
  EXPECT_EQ(TimeSpan::MinValue().Negate(), TimeSpan::MaxValue());
}

TEST(TimeSpanTest, Formats) {
  // 5 ms is 50,000 ticks, so the 6 extra ticks make the fraction 0050006 and show that no digit is
  // lost.
  const TimeSpan span = TimeSpan(1, 2, 3, 4, 5) + TimeSpan(6);
  struct Case {
    TimeSpan value;
    const char* format;
    const char* expected;
  };
  // "c" leaves out days and fraction when they are zero, "g" also trims trailing zeros, and "G"
  // prints everything. A custom pattern shows -90 s as 01:30 without its sign. The size of
  // MinValue does not fit a signed 64-bit integer, so its digits cannot come from a plain
  // negation.
  const Case cases[] = {
      {span, "", "1.02:03:04.0050006"},
      {TimeSpan(0, 5, 0), "c", "00:05:00"},
      {TimeSpan::FromSeconds(-90), "", "-00:01:30"},
      {span, "g", "1:2:03:04.0050006"},
      {TimeSpan(0, 5, 0), "g", "0:05:00"},
      {TimeSpan::FromMilliseconds(1500), "g", "0:00:01.5"},
      {TimeSpan(0, 5, 0), "G", "0:00:05:00.0000000"},
      {span, "d\\.hh\\:mm\\:ss", "1.02:03:04"},
      {span, "%d", "1"},
      {span, "mm':'ss'.'fff", "03:04.005"},
      {TimeSpan::FromSeconds(-90), "mm\\:ss", "01:30"},
      {TimeSpan::FromMilliseconds(1500), "s\\.FF", "1.5"},
      {TimeSpan(3, 0, 0, 0), "ddd", "003"},
      {TimeSpan::MinValue(), "c", "-10675199.02:48:05.4775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(c.format), c.expected) << c.format;
  // Unlike in a date pattern, a bare colon is an error here and must be quoted or escaped. The
  // repeated letters each exceed their limit: two h, eight d, seven f.
  for (const char* bad : {"x", "hh:mm", "hhh", "'open", "ddddddddd", "fffffffff", "\\"}) {
    EXPECT_THROW(span.ToString(bad), FormatError) << bad;
  }
  // The backslash has to reach the span's pattern intact, so Format must pass it on without
  // treating it as an escape of its own.
  EXPECT_EQ(Format("{0:mm\\:ss}", TimeSpan(0, 2, 5)), "02:05");
}

}  // namespace
}  // namespace ostrel
