/*
 * Pins the results of the utility helpers, and also of the list, difference and builder templates
 * from the collections and holders headers. Most tests are tables of inputs and expected values,
 * chosen at the edges: limits, empty or null input, values that are not numbers. Some pinned
 * results are unusual on purpose, so a failure here can mean that callers would see a changed
 * result. Two tests touch process-wide state, the time zone and the engine's screen.
 */
#include "sdk/core/utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <list>

#include "platform/engine/world/screen.h"
#include "sdk/core/collections.h"
#include "sdk/core/holders.h"

namespace KelvaneNet::Utils {
namespace {

using namespace Extensions;
using namespace std::chrono;

TEST(SdkFormatTest, HexStrings) {
  EXPECT_EQ(Format::HexStringFromUInt64(255), "ff");
  EXPECT_EQ(Format::HexStringFromUInt64(0), "0");
  EXPECT_EQ(Format::HexStringFromUInt64(UINT64_MAX), "ffffffffffffffff");
  EXPECT_EQ(Format::HexStringFromString("4096"), "1000");
  // The largest 64-bit value, with blanks and a plus sign that must be skipped; the next case is
  // one higher and must overflow.
  EXPECT_EQ(Format::HexStringFromString(" +18446744073709551615 "), "ffffffffffffffff");
  EXPECT_THROW(Format::HexStringFromString("18446744073709551616"), std::out_of_range);
  // The blank inside "1 2" is not trimmed, and "0x10" fails at the x because only decimal digits
  // are read.
  for (const char* bad : {"", "-1", "12a", "0x10", "1 2", "+"})
    EXPECT_THROW(Format::HexStringFromString(bad), std::invalid_argument) << bad;
}

TEST(ColorExtensionTest, ToHex) {
  EXPECT_EQ(ColorExtension::ToHex(ostrel::Color32(255, 255, 255, 255)), "FFFFFF");
  EXPECT_EQ(ColorExtension::ToHex(ostrel::Color32(255, 255, 255, 255), true), "FFFFFFFF");
  EXPECT_EQ(ColorExtension::ToHex(ostrel::Color32(1, 0xab, 0, 0x0f), true), "01AB000F");
  // Green is 0.5 * 255 = 127.5, a tie that goes to the even 128, hex 80.
  EXPECT_EQ(ColorExtension::ToHex(ostrel::Color(1.0f, 0.5f, 0.0f, 1.0f)), "FF8000");
  // Red and green are clamped to FF and 00. Blue is 1.5 after scaling and rounds to the even 2,
  // alpha rounds to 80.
  EXPECT_EQ(ColorExtension::ToHex(ostrel::Color(2.0f, -1.0f, 0.5f / 255.0f * 3, 0.5f), true), "FF000280");
}

TEST(DateTimeExtensionTest, MillisecondsSinceEpochInLocalTime) {
  // Takes the expected parts from the C library's local time, so the test holds in whatever time
  // zone the machine uses. The tm structure counts years from 1900 and months from 0, hence the
  // additions.
  auto expectLocal = [](const LocalDateTime& got, std::time_t seconds, int ms) {
    std::tm local{};
    localtime_r(&seconds, &local);
    EXPECT_EQ(got.year, local.tm_year + 1900);
    EXPECT_EQ(got.month, local.tm_mon + 1);
    EXPECT_EQ(got.day, local.tm_mday);
    EXPECT_EQ(got.hour, local.tm_hour);
    EXPECT_EQ(got.minute, local.tm_min);
    EXPECT_EQ(got.second, local.tm_sec);
    EXPECT_EQ(got.millisecond, ms);
  };
  LocalDateTime zero = DateTimeExtension::UnixTimeStampToDateTime({}, 0);
  expectLocal(zero, 0, 0);
  EXPECT_EQ(zero.utc, system_clock::time_point{});
  LocalDateTime later = DateTimeExtension::UnixTimeStampToDateTime({}, 1000);
  expectLocal(later, 1, 0);
  EXPECT_EQ(later.utc - zero.utc, seconds(1));
  expectLocal(DateTimeExtension::UnixTimeStampToDateTime({}, 1616000000250.0), 1616000000, 250);
  // Before the epoch the milliseconds still count forwards: -1.5 s is second -2 plus 500 ms.
  expectLocal(DateTimeExtension::UnixTimeStampToDateTime({}, -1500), -2, 500);
  const LocalDateTime stamped = DateTimeExtension::UnixTimeStampToDateTime({}, 1616000000250.0);
  EXPECT_EQ(stamped.local.Kind(), ostrel::DateTimeKind::Local);
  // The local time must still lead back to the same instant, not to one shifted by the zone
  // offset.
  EXPECT_EQ(stamped.local.ToUnixTimeMilliseconds(), 1616000000250);
  // Not a number, or past the calendar: a neutral or clamped date, no overflow.
  expectLocal(DateTimeExtension::UnixTimeStampToDateTime({}, std::nan("")), 0, 0);
  // The stamp is cut to 1e15 ms, which is still past year 9999, so the calendar's own end applies.
  // The system clock has to stop at its maximum as well instead of wrapping round.
  EXPECT_EQ(DateTimeExtension::UnixTimeStampToDateTime({}, 1e300).year, 9999);
  EXPECT_EQ(DateTimeExtension::UnixTimeStampToDateTime({}, 1e300).utc, system_clock::time_point::max());
  // In the hour that occurs twice, the instant still tells the two apart.
  const char* oldZone = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the text that getenv returned; afterwards the
  // old pointer serves just as a null test.
  const std::string savedZone = oldZone ? oldZone : "";
  // Central European rules spelled out, so the test does not need a zone database. Clocks go back
  // from 3:00 to 2:00, so 00:30 UTC and 01:30 UTC both read 02:30.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const LocalDateTime first = DateTimeExtension::UnixTimeStampToDateTime({}, 1729989000000.0);   // 00:30 UTC
  const LocalDateTime second = DateTimeExtension::UnixTimeStampToDateTime({}, 1729992600000.0);  // 01:30 UTC
  // The zone is put back before the checks: both values already hold their parts, and later tests
  // must see the original setting. A variable that was unset is removed again, not left empty.
  if (oldZone) setenv("TZ", savedZone.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_EQ(first.hour, 2);
  EXPECT_EQ(second.hour, 2);
  EXPECT_EQ(second.utc - first.utc, hours(1));
}

TEST(ScreenExtensionTest, DiagonalWithDensityFallback) {
  // The diagonal is about 2202.9 pixels, and 2202.9 / 150 = 14.686. The densities 0, 24.9 and 1001
  // all lie outside the accepted range and must give this same result.
  EXPECT_NEAR(ScreenExtension::DiagonalLengthInch(1080, 1920, 0), 14.686f, 0.0005f);
  EXPECT_NEAR(ScreenExtension::DiagonalLengthInch(1080, 1920, 24.9f), 14.686f, 0.0005f);
  EXPECT_NEAR(ScreenExtension::DiagonalLengthInch(1080, 1920, 1001), 14.686f, 0.0005f);
  EXPECT_NEAR(ScreenExtension::DiagonalLengthInch(300, 400, 100), 5.0f, 1e-5f);
  // 25 is itself still accepted: 500 / 25 = 20, where the fallback would give 3.33.
  EXPECT_NEAR(ScreenExtension::DiagonalLengthInch(300, 400, 25), 20.0f, 1e-5f);

  ostrel::Screen::BackendSetWindowSize(1080, 1920);
  // The overload without arguments reads the engine's screen at the call, so size and density are
  // set just before it.
  ostrel::Screen::BackendSetDpi(0);
  EXPECT_NEAR(ScreenExtension::DiagonalLengthInch(), 14.686f, 0.0005f);
  ostrel::Screen::BackendSetDpi(440);
  EXPECT_NEAR(ScreenExtension::DiagonalLengthInch(), 2202.907f / 440.0f, 0.0005f);
}

TEST(TimeSpanExtensionTest, OnlyTheLastPresentUnit) {
  // Brings the different duration types to the tick type that the table stores.
  auto span = [](auto d) { return duration_cast<TimeSpan>(d); };
  const std::pair<TimeSpan, const char*> cases[] = {
      {span(hours(2)), "2 hours"},
      {span(hours(24)), "1 day"},
      {span(hours(24 * 3)), "3 days"},
      {span(hours(24 * 14)), "2 weeks"},
      {span(hours(24 * 7)), "1 week"},
      {span(minutes(1)), "1 minute"},
      {span(seconds(90)), "30 seconds"},
      {span(milliseconds(500)), ""},
      {span(milliseconds(999) + microseconds(600)), "1 second"},  // rounded to milliseconds first
      {span(hours(24 * 8) + minutes(3)), "3 minutes"},
      {TimeSpan(0), ""},
  };
  // The format text is passed to show that it has no influence on the result.
  for (auto [value, expected] : cases) EXPECT_EQ(TimeSpanExtension::ToStringExtended(value, "ignored"), expected);
}

TEST(LanguageHelperTest, Codes) {
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::Hebrew), "iw");
  // Number 41 lies past the last table entry, 39, and falls back to English, as do Unknown and the
  // negative value below.
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::ChineseTraditional), "en");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::Afrikaans), "af");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::Belarusian), "by");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::German), "de");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::Indonesian), "in");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::SerboCroatian), "sh");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::Vietnamese), "vi");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(SystemLanguage::Unknown), "en");
  EXPECT_EQ(LanguageHelper::Get2LetterISOCodeFromSystemLanguage(static_cast<SystemLanguage>(-3)), "en");
}

TEST(MathUtilsTest, ApproximatelyIncludesBothEnds) {
  // 1.0, 1.5 and 0.5 are exact in binary, so these two cases really hit the ends of the interval.
  EXPECT_TRUE(MathUtils::Approximately(1.0f, 1.5f, 0.5f));
  EXPECT_TRUE(MathUtils::Approximately(1.5f, 1.0f, 0.5f));
  EXPECT_FALSE(MathUtils::Approximately(1.0f, 1.51f, 0.5f));
  EXPECT_TRUE(MathUtils::Approximately(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(MathUtils::Approximately(ostrel::Vector2(1, 2), ostrel::Vector2(1.1f, 1.9f), 0.2f));
  // The x values are close enough, but y differs by 0.3; one component is enough to fail.
  EXPECT_FALSE(MathUtils::Approximately(ostrel::Vector2(1, 2), ostrel::Vector2(1.1f, 2.3f), 0.2f));
  EXPECT_TRUE(MathUtils::Approximately(ostrel::Rect(0, 0, 10, 10), ostrel::Rect(0.1f, 0, 10, 9.9f), 0.15f));
  EXPECT_FALSE(MathUtils::Approximately(ostrel::Rect(0, 0, 10, 10), ostrel::Rect(0, 0, 10, 10.5f), 0.15f));
}

TEST(ListExtensionTest, Table) {
  // For plain integers the expected maximum does not go below -1, the same value as for an empty
  // or null list. The overload for optional values behaves differently: {-9, -3} gives -3 and a
  // list without values gives no value.
  EXPECT_EQ(ListExtension::Max(std::vector<int>{-5, -7}), -1);
  EXPECT_EQ(ListExtension::Max(std::vector<int>{3, 9, 4}), 9);
  // The cast supplies the element type, which a bare nullptr does not carry.
  EXPECT_EQ(ListExtension::Max(static_cast<const std::vector<int>*>(nullptr)), -1);
  EXPECT_EQ(ListExtension::Max(std::vector<int>{}), -1);
  EXPECT_EQ(ListExtension::Max(std::vector<std::optional<int>>{std::nullopt, 2, std::nullopt, 5}), 5);
  EXPECT_EQ(ListExtension::Max(std::vector<std::optional<int>>{std::nullopt}), std::nullopt);
  EXPECT_EQ(ListExtension::Max(std::vector<std::optional<int>>{-9, -3}), -3);
  // The sum is expected to wrap round to the smallest value on overflow.
  EXPECT_EQ(ListExtension::Sum(std::vector<int>{INT32_MAX, 1}), INT32_MIN);
  EXPECT_EQ(ListExtension::Sum(static_cast<const std::vector<int>*>(nullptr)), 0);

  std::vector<std::string> names = {"a", "b", "c"};
  EXPECT_EQ(ListExtension::First(names), "a");
  EXPECT_EQ(ListExtension::Last(names), "c");
  // Both removals return the element and shorten the list, which leaves "b" alone.
  EXPECT_EQ(ListExtension::RemoveFirst(names), "a");
  EXPECT_EQ(ListExtension::RemoveLast(names), "c");
  EXPECT_EQ(names, std::vector<std::string>{"b"});
  std::vector<int> empty;
  // Empty and null lists give a default value, 0 here, instead of throwing.
  EXPECT_EQ(ListExtension::First(empty), 0);
  EXPECT_EQ(ListExtension::RemoveLast(empty), 0);
  EXPECT_EQ(ListExtension::RemoveFirst(static_cast<std::vector<int>*>(nullptr)), 0);
  EXPECT_TRUE(empty.empty());

  EXPECT_EQ(IEnumerableExtension::First(std::list<int>{4, 5}), 4);
  EXPECT_EQ(IEnumerableExtension::First(std::list<std::string>{}), "");
}

TEST(LinqExtensionsTest, DiffIsTheSymmetricDifference) {
  std::vector<int> a = {1, 2, 2, 3};
  std::vector<int> b = {3, 4};
  // The 3 occurs in both lists and drops out, the doubled 2 appears once, and what is left of the
  // first list comes before that of the second.
  EXPECT_EQ(LinqExtensions::Diff(a, b).ToVector(), (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(LinqExtensions::Diff(a, a).ToVector().empty());
  std::vector<int> none;
  EXPECT_EQ(LinqExtensions::Diff(none, b).ToVector(), (std::vector<int>{3, 4}));

  // Lazy: evaluated when iterated, so later changes show.
  auto diff = LinqExtensions::Diff(a, b);
  // The range was made before this change; 1 now occurs in both lists and must vanish from the
  // result.
  b.push_back(1);
  EXPECT_EQ(diff.ToVector(), (std::vector<int>{2, 4}));

  std::vector<std::string> x = {"Apple", "pear"};
  std::vector<std::string> y = {"APPLE"};
  // Length and characters must both match, ignoring case. "Apple" then equals "APPLE", so "pear"
  // alone is left.
  auto caseless = [](const std::string& l, const std::string& r) {
    return std::equal(l.begin(), l.end(), r.begin(), r.end(),
                      [](char p, char q) { return std::tolower(p) == std::tolower(q); });
  };
  EXPECT_EQ(LinqExtensions::Diff<std::string>(x, y, caseless).ToVector(), std::vector<std::string>{"pear"});
}

// Tells whether a call to Diff compiles, as a value instead of a compile error. Forwarding keeps
// the kind of argument: V stands for a temporary, V& for a named object.
template <class A, class B>
constexpr bool kCanDiff = requires(A&& a, B&& b) { LinqExtensions::Diff(std::forward<A>(a), std::forward<B>(b)); };

// The range is evaluated later and sees changes to its inputs, so they must outlive it; a
// temporary would be gone by then. The constructor is checked as well as the function, since it
// could otherwise be used to get round the rule.
TEST(LinqExtensionsTest, DiffRefusesTemporariesItWouldOutlive) {
  using V = std::vector<int>;
  EXPECT_TRUE((kCanDiff<V&, V&>));
  EXPECT_TRUE((kCanDiff<const V&, const V&>));
  EXPECT_FALSE((kCanDiff<V, const V&>));
  EXPECT_FALSE((kCanDiff<const V&, V>));
  EXPECT_FALSE((kCanDiff<V, V>));
  EXPECT_FALSE((std::is_constructible_v<DiffRange<int>, V, const V&, DiffRange<int>::Equal>));
  EXPECT_FALSE((std::is_constructible_v<DiffRange<int>, const V&, V, DiffRange<int>::Equal>));
  EXPECT_TRUE((std::is_constructible_v<DiffRange<int>, const V&, const V&, DiffRange<int>::Equal>));
}

// The constructor is private, so outside code gets an Account through its builder. The friend is
// the base template, which makes the object; Utils:: is needed because the nested Builder hides
// the template's name here.
struct Account {
  class Builder;
  std::string name;
  int age = 0;

 private:
  friend class Utils::Builder<Account>;
  explicit Account(const Builder& b);
};

// The defaults, an empty name and age -1, are invalid, so fields left unset are reported.
class Account::Builder : public Utils::Builder<Account> {
 public:
  std::string name;
  int age = -1;
  // Collects all errors instead of stopping at the first, and gives no value, not an empty list,
  // when there are none.
  std::optional<std::vector<BuilderErrors>> Validate() const override {
    std::vector<BuilderErrors> errors;
    if (name.empty()) errors.emplace_back("name", "empty");
    if (age < 0) errors.emplace_back("age", "negative");
    if (errors.empty()) return std::nullopt;
    return errors;
  }
};

// Defined after the builder, whose fields can be read only once its type is complete.
Account::Account(const Builder& b) : name(b.name), age(b.age) {}

TEST(HoldersTest, BuilderEitherTuple) {
  Account::Builder good;
  good.name = "ann";
  good.age = 30;
  auto made = good.Build();
  ASSERT_FALSE(made.HasError());
  ASSERT_NE(made.Value(), nullptr);
  EXPECT_EQ(made.Value()->name, "ann");

  Account::Builder bad;
  auto refused = bad.Build();
  ASSERT_TRUE(refused.HasError());
  EXPECT_EQ(refused.Value(), nullptr);
  // Both defaults are refused, the name first because it is checked first.
  ASSERT_EQ(refused.Error()->size(), 2u);
  EXPECT_EQ((*refused.Error())[0].ToString(), "'name' field is badly formatted. The reason is 'empty'");
  // Passing false skips the validation, so the invalid age of -1 reaches the finished object.
  auto unchecked = bad.Build(false);
  EXPECT_FALSE(unchecked.HasError());
  EXPECT_EQ(unchecked.Value()->age, -1);

  auto e = Either<int, std::string>::newWithError("oops");
  EXPECT_TRUE(e.HasError());
  // With an error set, the value side reads as the default of its type.
  EXPECT_EQ(e.Value(), 0);
  // The extra parentheses keep the macro from splitting its argument at the comma between the
  // template arguments.
  EXPECT_FALSE((Either<int, std::string>::newWithValue(3).HasError()));
  Tuple<std::string, int> t("a", 1);
  t.Item2 = 2;
  EXPECT_EQ(t.Item1, "a");
  EXPECT_EQ(t.Item2, 2);
}

}  // namespace
}  // namespace KelvaneNet::Utils
