/*
 * Builds small reflected records, turns them into tables and mostly compares the dumped text,
 * which fixes the order of the keys as well as their values. The records cover the routes a value
 * can take: written whole, walked as a list, map or optional, or opened as a nested record.
 * Registered properties stay for the life of the process, so the tests that add some use record
 * types of their own.
 */
#include "sdk/core/reflection.h"

#include <gtest/gtest.h>

namespace KelvaneNet::Utils {
namespace {

// The gap before 3 shows that an enumeration is written as its number, not as its position or
// name.
enum class Kind { None = 0, Bad = 3 };

struct Detail {
  std::string field;
  std::string reason;
};
OSTREL_FIELDS(Detail, field, reason)

struct Inner {
  int level = 0;
  Detail detail;
};
OSTREL_FIELDS(Inner, level, detail)

struct ErrorRecord {
  int code = 0;
  std::string message;
  Kind kind = Kind::None;
  std::vector<int> ids;
  std::vector<Detail> details;
  std::optional<int> retry;
  Inner inner;
  std::map<std::string, int> counts;
};
// The order listed here is the order of the keys in the dumped table.
OSTREL_FIELDS(ErrorRecord, code, message, kind, ids, details, retry, inner, counts)

ErrorRecord Sample() {
  ErrorRecord r;
  r.code = 401;
  r.message = "denied";
  r.kind = Kind::Bad;
  r.ids = {1, 2};
  // A list of records is not loggable, so it becomes a table keyed "0", unlike ids, which stays an
  // array.
  r.details = {{"email", "empty"}};
  r.inner.level = 2;
  r.inner.detail = {"deep", "too deep?"};
  r.counts = {{"a", 1}};
  return r;
}

TEST(SdkReflectionTest, PlainValuesAreWrapped) {
  EXPECT_EQ(Reflection::HashtableFromObject(5), Hashtable({{"array", 5}}));
  EXPECT_EQ(Reflection::HashtableFromObject(std::string("x")), Hashtable({{"array", "x"}}));
  EXPECT_EQ(Reflection::HashtableFromObject(std::vector<int>{1, 2}), Hashtable({{"array", {1, 2}}}));
  // An empty optional gives no result at all, not a null wrapped under "array".
  EXPECT_EQ(Reflection::HashtableFromObject(std::optional<int>()), std::nullopt);
}

TEST(SdkReflectionTest, RecordToNestedTable) {
  auto table = Reflection::HashtableFromObject(Sample(), nullptr, 30);
  ASSERT_TRUE(table.has_value());
  // The empty retry keeps its key with null, and counts shows its real key "a" because a map of
  // numbers is written whole.
  EXPECT_EQ(table->dump(),
            R"({"code":401,"message":"denied","kind":3,"ids":[1,2],"details":{"0":{"field":"email","reason":"empty"}},)"
            R"("retry":null,"inner":{"level":2,"detail":{"field":"deep","reason":"too deep?"}},"counts":{"a":1}})");
}

TEST(SdkReflectionTest, DepthLimitAndExclusions) {
  auto shallow = Reflection::HashtableFromObject(Sample(), nullptr, 2);
  ASSERT_TRUE(shallow.has_value());
  EXPECT_EQ((*shallow)["code"], 401);
  EXPECT_EQ((*shallow)["inner"]["level"], nullptr);  // depth 3 is past the limit
  // The list is at depth 2 and its first element at 3, so the key "0" exists but holds null.
  EXPECT_EQ((*shallow)["details"]["0"], nullptr);

  // "inner.detail" matches "root.inner.detail" but leaves "root.details" alone; the shorter
  // fragment "detail" would drop both.
  Reflection::Exclusions skip = {"inner.detail", "message"};
  auto table = Reflection::HashtableFromObject(Sample(), &skip, 30);
  EXPECT_FALSE(table->contains("message"));
  EXPECT_TRUE((*table)["inner"].contains("level"));
  EXPECT_FALSE((*table)["inner"].contains("detail"));
  EXPECT_TRUE(Reflection::PathMatchesExclusion("root.a.b", &skip) == false);
  EXPECT_FALSE(Reflection::PathMatchesExclusion("root.message", nullptr));
}

struct WithProperties {
  int value = 3;
};
OSTREL_FIELDS(WithProperties, value)

TEST(SdkReflectionTest, PropertiesAndFailingProperties) {
  Reflection::RegisterProperty<WithProperties>("Doubled", [](const WithProperties& w) { return Hashtable(w.value * 2); });
  // The return type is spelled out because a body that only throws would be deduced as void.
  Reflection::RegisterProperty<WithProperties>("Item", [](const WithProperties&) -> Hashtable {
    throw std::out_of_range("indexed property");
  });
  auto table = Reflection::HashtableFromObject(WithProperties{}, nullptr, 30);
  EXPECT_EQ(table->dump(), R"({"value":3,"Doubled":6,"Item":"failed to parse"})");
}

struct Priced {
  int cents = 0;
};
OSTREL_FIELDS(Priced, cents)

struct Basket {
  std::vector<Priced> items;
  std::map<std::string, Priced> byName;
  std::optional<Priced> special;
  std::vector<std::vector<Priced>> nested;
};
OSTREL_FIELDS(Basket, items, byName, special, nested)

TEST(SdkReflectionTest, PropertiesOfRecordsInsideListsMapsAndOptionals) {
  // Whole-number division: 250 cents give 2.
  Reflection::RegisterProperty<Priced>("Euros", [](const Priced& p) { return Hashtable(p.cents / 100); });
  Basket basket;
  basket.items = {{100}, {250}};
  basket.byName = {{"a", {300}}};
  basket.special = Priced{400};
  // A list of lists ending in records is walked at both levels, so the record is found under "0"
  // and then "0".
  basket.nested = {{{500}}};
  auto table = Reflection::HashtableFromObject(basket, nullptr, 30);
  ASSERT_TRUE(table.has_value());
  // Euros appears next to cents in all five records, which shows that they were reached by address
  // and not through JSON alone. Map entries are keyed by position, with the real key under "Key".
  EXPECT_EQ(table->dump(),
            R"({"items":{"0":{"cents":100,"Euros":1},"1":{"cents":250,"Euros":2}},)"
            R"("byName":{"0":{"Key":"a","Value":{"cents":300,"Euros":3}}},"special":{"cents":400,"Euros":4},)"
            R"("nested":{"0":{"0":{"cents":500,"Euros":5}}}})");
}

}  // namespace
}  // namespace KelvaneNet::Utils
