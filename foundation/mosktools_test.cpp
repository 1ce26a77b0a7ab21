/*
 * Pins the behaviour of the MOSKTools helpers, plus the enum description, aspect ratio and Bezier
 * utilities, mostly through small tables of inputs and expected results. Plain tests cover
 * numerals, random picks, collections and texts, while two fixtures supply what the rest needs: a
 * live engine for scene objects and tweens, and a temporary directory for file work. Several
 * helpers draw on process-wide state, namely the engine's random source, the screen size, the
 * persistent data path and the screen capture handler. The tests therefore seed or reset that
 * state before relying on it. Time moves only when a test ticks the engine, so coroutine results
 * can be checked frame by frame.
 */
#include "foundation/mosktools.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/aspect_ratio.h"
#include "foundation/enum_extension.h"
#include "foundation/vector3_utility.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/screen.h"

namespace MOSK::VARN {
enum class Weather { Clear = 0, Rain = 1, Fog = 2 };
}
// Clear has its own description and Rain has none, which lets the enum test below check both a
// given description and the fallback to the member's name.
MOSK_ENUM_MEMBERS(MOSK::VARN::Weather, {MOSK::VARN::Weather::Clear, "Clear", "Clear skies"},
                  {MOSK::VARN::Weather::Rain, "Rain"}, {MOSK::VARN::Weather::Fog, "Fog", ""})

namespace MOSK::Common {
namespace {

using ostrel::LogCapture;
using ostrel::LogType;
using ostrel::Vector3;

TEST(MOSKToolsNumerals, CacheBoundsAndTexts) {
  struct Case {
    int number;
    const char* text;
    bool cached;
  };
  // Both sides of each cache limit are listed: -99 and 99 are in the tables, -100 and 100 are not
  // but must still give the right text. The smallest int is written as -2147483647 - 1 because
  // 2147483648 does not fit an int before the minus sign is applied.
  for (Case c : {Case{-100, "-100", false}, Case{-99, "-99", true}, Case{-1, "-1", true}, Case{0, "0", true},
                 Case{7, "7", true}, Case{99, "99", true}, Case{100, "100", false},
                 Case{-2147483647 - 1, "-2147483648", false}}) {
    EXPECT_EQ(MOSKTools::GetNumeralString(c.number), c.text) << c.number;
    // Zero goes to the positive table. The negative table is indexed by magnitude, so -99 is found
    // at index 99.
    const auto& table = c.number < 0 ? MOSKTools::NegativeNumericLiterals() : MOSKTools::PositiveNumericLiterals();
    const bool inTable = c.number > -100 && c.number < 100;
    EXPECT_EQ(inTable, c.cached);
    // Guards the indexing below: for 100 or -100 the index would be 100, one past the last cached
    // magnitude.
    if (inTable) {
      EXPECT_EQ(table[static_cast<size_t>(c.number < 0 ? -c.number : c.number)], c.text);
    }
  }
  // The tables are filled once: the same storage on every call.
  EXPECT_EQ(&MOSKTools::PositiveNumericLiterals(), &MOSKTools::PositiveNumericLiterals());
  // Slot 0 of the negative table is filled too, which keeps index and magnitude equal without an
  // offset.
  EXPECT_EQ(MOSKTools::NegativeNumericLiterals()[0], "0");
}

TEST(MOSKToolsRandom, SeededShuffleRepeatsAndTakesOneDrawPerEntry) {
  std::vector<int> base(20);
  for (int i = 0; i < 20; ++i) base[static_cast<size_t>(i)] = i;

  // Works on a copy of base with a fresh generator, so the seed is the only thing that differs
  // between two calls.
  auto shuffled = [&](int seed) {
    std::vector<int> v = base;
    ostrel::Xorshift128 g(seed);
    MOSKTools::Randomize(v, g);
    return v;
  };
  EXPECT_EQ(shuffled(12345), shuffled(12345));
  EXPECT_NE(shuffled(12345), shuffled(54321));
  std::vector<int> sorted = shuffled(777);
  // Sorting removes the order, so the comparison fails if the shuffle lost or duplicated a value.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, base) << "a shuffle keeps every entry";

  // Exactly one draw per entry: two entries advance the generator by two steps.
  std::vector<std::string> two{"a", "b"};
  // Both generators start from the same seed. Comparing their states after the shuffle and after
  // two manual draws counts the draws themselves, which comparing the shuffled output could not
  // do.
  ostrel::Xorshift128 used(9), reference(9);
  MOSKTools::Randomize(two, used);
  reference.NextUInt();
  reference.NextUInt();
  EXPECT_EQ(used.state(), reference.state());
}

TEST(MOSKToolsRandom, ShuffleIsUniformOverThreeEntries) {
  // The swap-with-any-index shuffle favours some orders (4 of 27 vs 5 of 27);
  // every order must come out equally often.
  std::map<std::vector<int>, int> counts;
  ostrel::Xorshift128 g(2024);
  // With 60000 runs each of the 6 orders is expected 10000 times, and the tolerance is 500. A
  // biased shuffle would give about 8889 (4 of 27) or 11111 (5 of 27), both well outside it, while
  // random noise has a standard deviation of only about 91.
  const int kRuns = 60000;
  for (int r = 0; r < kRuns; ++r) {
    std::vector<int> v{0, 1, 2};
    MOSKTools::Randomize(v, g);
    ++counts[v];
  }
  // An order that never came up has no entry in the map, so the loop below would not notice it.
  // This check has to come first.
  ASSERT_EQ(counts.size(), 6u);
  for (const auto& [order, n] : counts) EXPECT_NEAR(n, kRuns / 6, kRuns / 6 * 0.05);
}

TEST(MOSKToolsRandom, EngineSourcePicks) {
  ostrel::Random::InitState(5);
  // A list of one takes no draw.
  const auto before = ostrel::Random::state();
  std::vector<int> one{42};
  EXPECT_EQ(MOSKTools::GetRandomElement(one), 42);
  EXPECT_EQ(ostrel::Random::state(), before);

  std::vector<int> empty;
  // Empty and absent lists both give the value type's default, here 0.
  EXPECT_EQ(MOSKTools::GetRandomElement(empty), 0);
  EXPECT_EQ(MOSKTools::GetRandomElement(static_cast<const std::vector<int>*>(nullptr)), 0);
  EXPECT_EQ(MOSKTools::GetRandomIndex(static_cast<const std::vector<int>*>(nullptr)), -1);
  // An absent list gives -1 but an empty one gives 0, so a caller cannot use the index alone to
  // tell an empty list from a pick of the first entry.
  EXPECT_EQ(MOSKTools::GetRandomIndex(empty), 0);

  {
    // The capture lives in its own block so that it covers this one call, which must log exactly
    // one error.
    LogCapture log;
    EXPECT_EQ(MOSKTools::GetRandomElementAndRemove(empty), 0) << "an empty list gives the default";
    EXPECT_EQ(log.Count(LogType::Error), 1u);
  }
  std::vector<int> three{1, 2, 3};
  std::set<int> taken;
  // Three removals from three entries must yield three different values. A pick that was not
  // removed could come up again, leaving the set short and the list not empty.
  for (int i = 0; i < 3; ++i) taken.insert(MOSKTools::GetRandomElementAndRemove(three));
  EXPECT_TRUE(three.empty());
  EXPECT_EQ(taken, (std::set<int>{1, 2, 3}));

  // Picks and shuffles from the engine source repeat for a seed; absent
  // lists (plain pointers too) are handled.
  auto picks = [](int seed) {
    ostrel::Random::InitState(seed);
    std::vector<int> pool{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> out;
    // These picks leave the pool as it is, so the result holds 5 picks followed by the 8 shuffled
    // entries. One comparison then covers both operations for a seed.
    for (int i = 0; i < 5; ++i) out.push_back(MOSKTools::GetRandomElement(pool));
    MOSKTools::Randomize(&pool);
    out.insert(out.end(), pool.begin(), pool.end());
    return out;
  };
  EXPECT_EQ(picks(21), picks(21));
  EXPECT_NE(picks(21), picks(22));
  std::vector<int>* none = nullptr;
  MOSKTools::Randomize(none);
  EXPECT_EQ(MOSKTools::GetRandomIndex(none), -1);
  EXPECT_TRUE(MOSKTools::IsNullOrEmpty(none));
  EXPECT_EQ(MOSKTools::CountNotNull(none), 0);

  std::set<int> seen;
  // Five values are possible, so 2000 draws make it practically certain that each one, including
  // -2 and 2, turns up. RandomVariance(10, 1) likewise must stay within 10 - 1 and 10 + 1.
  for (int i = 0; i < 2000; ++i) {
    const int v = MOSKTools::RandomInt(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 2);
    seen.insert(v);
    const int w = MOSKTools::RandomVariance(10, 1);
    ASSERT_GE(w, 9);
    ASSERT_LE(w, 11);
  }
  EXPECT_EQ(seen.size(), 5u) << "both ends are reachable";
}

TEST(MOSKToolsRandom, WeightedIndexTable) {
  ostrel::Random::InitState(77);
  struct IntCase {
    std::vector<int> weights;
    std::vector<int> allowed;  // indexes that may come out; empty: -1 only
  };
  // An entry of weight 0 must never be chosen, whether it comes first or in the middle. When the
  // weights add up to nothing, or there are none, the result is -1. The 500 repeats give a wrong
  // index many chances to appear.
  for (const IntCase& c : {IntCase{{0, 5}, {1}}, IntCase{{0, 0}, {}}, IntCase{{}, {}}, IntCase{{3, 0, 2}, {0, 2}}}) {
    for (int i = 0; i < 500; ++i) {
      const int r = MOSKTools::GetRandomWeightedIndex(c.weights);
      if (c.allowed.empty())
        ASSERT_EQ(r, -1);
      else
        ASSERT_TRUE(std::count(c.allowed.begin(), c.allowed.end(), r)) << r;
    }
  }
  // Weights 1 and 1: each about half of the time.
  int zeros = 0;
  // The expected count is 5000 with a standard deviation of 50, so the tolerance of 300 is six
  // deviations wide.
  for (int i = 0; i < 10000; ++i) zeros += MOSKTools::GetRandomWeightedIndex(std::vector<int>{1, 1}) == 0;
  EXPECT_NEAR(zeros, 5000, 300);

  struct FloatCase {
    std::vector<float> weights;
    std::vector<int> allowed;
  };
  // The third case ends with a zero weight after the one usable entry, so running past index 2 at
  // the end of the range would show up here.
  for (const FloatCase& c : {FloatCase{{0.0f, 2.5f}, {1}}, FloatCase{{0.0f, 0.0f}, {}},
                             FloatCase{{0.0f, 0.0f, 1.0f, 0.0f}, {2}}, FloatCase{{0.5f, 0.5f}, {0, 1}}}) {
    for (int i = 0; i < 500; ++i) {
      const int r = MOSKTools::GetRandomWeightedIndex(c.weights);
      if (c.allowed.empty())
        ASSERT_EQ(r, -1);
      else
        ASSERT_TRUE(std::count(c.allowed.begin(), c.allowed.end(), r)) << r;
    }
  }

  // A negative weight raises before any draw, also as the last entry.
  const auto state = ostrel::Random::state();
  // These weights still add up to 2.5, so checking the total would not reveal the negative one;
  // each entry has to be looked at. The same goes for 4 and -1 below, which add up to 3.
  try {
    MOSKTools::GetRandomWeightedIndex(std::vector<float>{1.0f, 2.0f, -0.5f});
    FAIL() << "expected an error";
  } catch (const ArgumentException& e) {
    EXPECT_STREQ(e.what(), "Weight cannot be negative");
  }
  EXPECT_THROW(MOSKTools::GetRandomWeightedIndex(std::vector<int>{4, -1}), ArgumentException);
  // Covers both throwing calls above: neither may have advanced the shared random source.
  EXPECT_EQ(ostrel::Random::state(), state);
  // An absent list is an error here, unlike in GetRandomElement and GetRandomIndex, which return a
  // fallback value for it.
  EXPECT_THROW(MOSKTools::GetRandomWeightedIndex(static_cast<const std::vector<float>*>(nullptr)),
               ArgumentNullException);
}

TEST(MOSKToolsRandom, BiasedNumberStaysInRange) {
  ostrel::Random::InitState(3);
  for (int i = 0; i < 1000; ++i) {
    // The third argument, 100, lies far above the range and the influence is at its full 1.0, yet
    // the result must stay within 2 to 8.
    const int v = MOSKTools::GetBiasedRandomNum(2, 8, 100.0f, 1.0f);
    ASSERT_GE(v, 2);
    ASSERT_LE(v, 8);
  }
  // No influence: the plain draw in [min, max).
  for (int i = 0; i < 200; ++i) ASSERT_LT(MOSKTools::GetBiasedRandomNum(0, 4, 9.0f, 0.0f), 4);
}

TEST(MOSKToolsCollections, UniqueInsertionAndCounts) {
  std::vector<int> list{1, 2};
  EXPECT_FALSE(MOSKTools::AddUniqueItem(list, 2));
  EXPECT_TRUE(MOSKTools::AddUniqueItem(list, 3));
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));

  std::map<std::string, int> dict{{"a", 1}};
  // The return value tells whether something was inserted. A false result also means that the
  // offered value 9 was dropped.
  EXPECT_FALSE(MOSKTools::AddUniqueItem(dict, std::string("a"), 9));
  EXPECT_EQ(dict["a"], 1) << "an existing key keeps its value";
  EXPECT_TRUE(MOSKTools::AddUniqueItem(dict, std::string("b"), 2));

  std::vector<int> target{1};
  MOSKTools::AddRangeSafe(&target, static_cast<const std::vector<int>*>(nullptr));
  // Unlike AddUniqueItem, this keeps duplicates: {1} plus {1, 4} becomes {1, 1, 4}. The absent
  // source before it adds nothing.
  MOSKTools::AddRangeSafe(target, std::vector<int>{1, 4});
  EXPECT_EQ(target, (std::vector<int>{1, 1, 4}));

  int x = 0;
  // The same address appears twice and counts twice, so the count is of entries and not of
  // distinct objects.
  std::vector<int*> ptrs{nullptr, &x, nullptr, &x};
  EXPECT_EQ(MOSKTools::CountNotNull(ptrs), 2);
  EXPECT_EQ(MOSKTools::CountNotNull(static_cast<const std::vector<int*>*>(nullptr)), 0);
  EXPECT_EQ(MOSKTools::FirstNotNull(ptrs), &x);
  // A null pointer is an ordinary value to search for here, not a missing argument.
  EXPECT_TRUE(MOSKTools::Contains(ptrs, nullptr));
  std::vector<std::string> texts{"", "a", "b", ""};
  EXPECT_EQ(MOSKTools::CountNotNullEmpty(texts), 2);
  EXPECT_EQ(MOSKTools::GetIndexOfElement(texts, std::string("b")), 2);
  EXPECT_EQ(MOSKTools::GetIndexOfElement(texts, std::string("z")), -1);
  EXPECT_TRUE(MOSKTools::IsNullOrEmpty(static_cast<const std::vector<int>*>(nullptr)));
  EXPECT_TRUE(MOSKTools::IsNullOrEmpty(std::vector<int>{}));
  EXPECT_FALSE(MOSKTools::IsNullOrEmpty(list));
}

TEST(MOSKToolsTexts, CapitalsColoursAndEnums) {
  EXPECT_EQ(MOSKTools::ToCapital(""), "");
  EXPECT_EQ(MOSKTools::ToCapital("rest"), "Rest");
  // The first letter takes two bytes in UTF-8, so the whole character has to be converted and not
  // just the first byte.
  EXPECT_EQ(MOSKTools::ToCapital("élan"), "Élan");

  const ostrel::Color c = MOSKTools::HexToColor("FF8000");
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  // Each channel is two hex digits scaled by 255: 80 is 128, which gives about 0.502. With six
  // digits there is no alpha, and it becomes 1.
  EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // The two kinds of bad input raise different exceptions: a character that is not a hex digit is
  // a format error, while a text too short for three channels is out of range.
  EXPECT_THROW(MOSKTools::HexToColor("FFG000"), ostrel::FormatError);
  EXPECT_THROW(MOSKTools::HexToColor("FFF"), std::out_of_range);

  EXPECT_EQ(MOSKTools::ParseEnumFromString<VARN::Weather>("Fog"), VARN::Weather::Fog);
  LogCapture log;
  // A failed parse does not throw. It returns the enum's zero value, here Clear, and leaves a log
  // entry, so the result alone cannot be told from a real "Clear".
  EXPECT_EQ(MOSKTools::ParseEnumFromString<VARN::Weather>("fog"), VARN::Weather::Clear) << "case counts";
  EXPECT_TRUE(log.Contains(LogType::Log, "Unable to parse enum from string Val: fog Reason: "));
  EXPECT_EQ(EnumExtension::GetDescription(VARN::Weather::Clear), "Clear skies");
  EXPECT_EQ(EnumExtension::GetDescription(VARN::Weather::Rain), "Rain");
  // A value with no registered member falls back to its number as text.
  EXPECT_EQ(EnumExtension::GetDescription(static_cast<VARN::Weather>(9)), "9");
}

// The test framework builds a new fixture for each test, so every scene test starts with its own
// engine and the engine is destroyed when the test ends.
class MOSKToolsSceneTest : public ::testing::Test {
 protected:
  ostrel::Engine engine;
};

TEST_F(MOSKToolsSceneTest, UniqueNamesAmongSiblings) {
  ostrel::GameObject* parent = ostrel::GameObject::Create("parent");
  for (const char* n : {"tile", "Tile (1)", "Other"}) {
    ostrel::GameObject::Create(n)->transform()->SetParent(parent->transform());
  }
  // Held by value, so the list stays as it is while the test adds more objects below.
  const std::vector<ostrel::Transform*> siblings = parent->transform()->children();
  struct Case {
    const char* name;
    int count;
    const char* expected;
  };
  // Names are compared without regard to case, and the count is where numbering starts. "Tile"
  // with 0 clashes with "tile", then "Tile (1)" is taken, so "Tile (2)" results. With 3 the first
  // candidate, "Tile (3)", is already free. "Rock" has no clash and gets no suffix, and "other
  // (1)" keeps the caller's capitals.
  for (Case c : {Case{"Tile", 0, "Tile (2)"}, Case{"Tile", 1, "Tile (2)"}, Case{"Tile", 3, "Tile (3)"},
                 Case{"Rock", 0, "Rock"}, Case{"other", 0, "other (1)"}}) {
    EXPECT_EQ(MOSKTools::GetUniqueName(c.name, &siblings, c.count), c.expected) << c.name << c.count;
  }
  EXPECT_EQ(MOSKTools::GetUniqueName("Tile", nullptr, 0), "Tile");

  ostrel::GameObject* leaf = ostrel::GameObject::Create("leaf");
  leaf->transform()->SetParent(siblings[0]);
  EXPECT_EQ(MOSKTools::GetFullName(leaf), "parent/tile/leaf");
  EXPECT_EQ(MOSKTools::GetFullName(parent), "parent");
  EXPECT_THROW(MOSKTools::GetFullName(nullptr), NullReferenceException);
}

TEST_F(MOSKToolsSceneTest, ParentingAndComponentLookups) {
  ostrel::GameObject* parent = ostrel::GameObject::Create("parent");
  parent->SetLayer(5);
  parent->transform()->SetPosition(Vector3(10, 0, 0));
  ostrel::GameObject* child = ostrel::GameObject::Create("child");
  // The parent sits at x = 10, yet the child's local position must come out as exactly (1, 2, 3).
  // The position passed is therefore relative to the parent, and the child also takes over the
  // parent's layer.
  MOSKTools::ParentObject(parent, child, Vector3(1, 2, 3), ostrel::Quaternion::identity, Vector3(2, 2, 2));
  EXPECT_EQ(child->transform()->parent(), parent->transform());
  EXPECT_EQ(child->layer(), 5);
  EXPECT_EQ(child->transform()->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(child->transform()->localScale(), Vector3(2, 2, 2));
  MOSKTools::ParentObject(parent, nullptr);  // nothing for an absent child

  auto* behaviour = child->AddComponent<ostrel::Behaviour>();
  EXPECT_TRUE(MOSKTools::HasComponent<ostrel::Behaviour>(child));
  EXPECT_FALSE(MOSKTools::HasComponent<ostrel::Behaviour>(parent));
  EXPECT_FALSE(MOSKTools::HasComponent<ostrel::Behaviour>(static_cast<ostrel::GameObject*>(nullptr)));
  EXPECT_TRUE(MOSKTools::HasComponent<ostrel::Behaviour>(
      behaviour, std::function<bool(ostrel::Behaviour*)>([](ostrel::Behaviour* b) { return b->enabled(); })));
  // The overload with a condition is stricter than the plain lookup, which answers false for an
  // absent object: a null component and an empty condition both throw.
  EXPECT_THROW(MOSKTools::HasComponent<ostrel::Behaviour>(nullptr, std::function<bool(ostrel::Behaviour*)>(
                                                                       [](ostrel::Behaviour*) { return true; })),
               ArgumentNullException);
  EXPECT_THROW(MOSKTools::HasComponent<ostrel::Behaviour>(behaviour, std::function<bool(ostrel::Behaviour*)>()),
               ArgumentNullException);

  {
    LogCapture log;
    EXPECT_EQ(MOSKTools::GetSafeComponent<ostrel::Behaviour>(parent), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "Could not find component of type ostrel.Behaviour on object parent"));
  }
  // Inactive children are searched on request, and more than one match warns.
  ostrel::GameObject* hidden = ostrel::GameObject::Create("hidden");
  hidden->transform()->SetParent(parent->transform());
  hidden->SetActive(false);
  hidden->AddComponent<ostrel::Behaviour>();
  LogCapture log;
  // Without inactive children there is one match and the log must stay empty, which has to be
  // checked before the second lookup. With them, the hidden object's component makes two matches,
  // and the result is still the first child's.
  EXPECT_EQ(MOSKTools::GetComponentInChildren<ostrel::Behaviour>(parent, false), behaviour);
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(MOSKTools::GetComponentInChildren<ostrel::Behaviour>(parent, true), behaviour);
  EXPECT_TRUE(log.Contains(LogType::Warning, "parent: Node has more than 1 ostrel.Behaviour components"));
}

TEST_F(MOSKToolsSceneTest, SharedMaterialReachesEveryRendererDepthFirst) {
  ostrel::GameObject* root = ostrel::GameObject::Create("root");
  auto* r0 = root->AddComponent<ostrel::MeshRenderer>();
  // Has no renderer of its own, so the leaf below it is reached only if the walk continues through
  // objects without one.
  ostrel::GameObject* plain = ostrel::GameObject::Create("plain");
  plain->transform()->SetParent(root->transform());
  ostrel::GameObject* leaf = ostrel::GameObject::Create("leaf");
  leaf->transform()->SetParent(plain->transform());
  auto* r1 = leaf->AddComponent<ostrel::MeshRenderer>();
  auto material = std::make_shared<ostrel::Material>("Highlight");
  MOSKTools::SetSharedMaterialRecursive(root->transform(), material);
  EXPECT_EQ(r0->sharedMaterial(), material);
  EXPECT_EQ(r1->sharedMaterial(), material);
  MOSKTools::SetSharedMaterialRecursive(nullptr, material);
}

TEST_F(MOSKToolsSceneTest, InstantiateTrimsTheCloneSuffix) {
  auto tmpl = ostrel::ObjectTemplate::FromBuilder("Token", [](ostrel::GameObject&) {});
  // The last argument decides whether the "(Clone)" suffix is removed from the new object's name.
  ostrel::GameObject* kept = MOSKTools::Instantiate(tmpl, Vector3(1, 0, 0), ostrel::Quaternion::identity, false);
  ostrel::GameObject* trimmed = MOSKTools::Instantiate(tmpl, Vector3(2, 0, 0), ostrel::Quaternion::identity, true);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(kept->name(), "Token(Clone)");
  EXPECT_EQ(trimmed->name(), "Token");
  EXPECT_EQ(trimmed->transform()->position(), Vector3(2, 0, 0));

  ostrel::GameObject* parent = ostrel::GameObject::Create("parent");
  parent->SetLayer(3);
  parent->transform()->SetPosition(Vector3(5, 0, 0));
  // The parent is at x = 5, so keeping the world position of 6 means a local x of 1. ParentObject
  // differs in this: it takes a local position.
  ostrel::GameObject* placed =
      MOSKTools::InstantiateAtWorld(parent, tmpl.get(), Vector3(6, 0, 0), ostrel::Quaternion::identity);
  EXPECT_EQ(placed->transform()->parent(), parent->transform());
  EXPECT_EQ(placed->transform()->position(), Vector3(6, 0, 0)) << "the world pose is kept";
  EXPECT_EQ(placed->layer(), 3);
  EXPECT_EQ(MOSKTools::Instantiate(static_cast<const ostrel::ObjectTemplate*>(nullptr), Vector3(),
                                   ostrel::Quaternion::identity, true),
            nullptr);
}

// Stands in for a widget-toolkit tween: plays its factor towards 0 or 1 over
// its duration and disables itself at the end.
class FakeTween : public ostrel::Behaviour {
 public:
  float duration = 1.0f;
  float from = 0.0f;
  float to = 0.0f;
  float value = 0.0f;
  float factor = 0.0f;
  bool forward = true;
  int resets = 0;
  void SetTweenFactor(float f) { factor = f; }
  // Leaves factor untouched, so playback continues from where it stands. Enabling the component is
  // what lets Update run again.
  void Play(bool fwd) {
    forward = fwd;
    SetEnabled(true);
  }
  // The start depends on the current direction, so forward must be set before this is called for
  // the factor to begin at the right end.
  void ResetToBeginning() {
    ++resets;
    factor = forward ? 0.0f : 1.0f;
  }
  void SetValue(float v) { value = v; }
  // The factor is clamped before the value is computed, so the last frame lands exactly on from or
  // to. With a duration of 0.1 and steps of 0.04 the factor goes 0.4, 0.8, then 1.2 clamped to 1.
  void Update() override {
    factor += (forward ? 1.0f : -1.0f) * ostrel::Time::deltaTime() / duration;
    if (factor >= 1.0f || factor <= 0.0f) {
      factor = std::clamp(factor, 0.0f, 1.0f);
      SetEnabled(false);
    }
    value = from + (to - from) * factor;
  }
};

// Hosts the coroutines on a component separate from the tween, which disables itself when it ends.
class Runner : public ostrel::Behaviour {};

TEST_F(MOSKToolsSceneTest, TweenRoutineResumesInTheFrameTheTweenFinishes) {
  ostrel::GameObject* go = ostrel::GameObject::Create("dialog");
  auto* tween = go->AddComponent<FakeTween>();
  // Starts disabled so that the check after StartCoroutine proves that the routine enabled the
  // tween at once, before any tick.
  tween->SetEnabled(false);
  tween->duration = 0.1f;
  auto* runner = go->AddComponent<Runner>();

  int resumedFrame = -1;
  // The lambda takes its data as parameters and captures nothing. Parameters are copied into the
  // coroutine's frame, whereas captures would live in the temporary lambda object, which is gone
  // by the time the routine resumes.
  runner->StartCoroutine([](FakeTween* t, int* frame) -> ostrel::Routine {
    co_await MOSKTools::CoroutineStartTween(t, 0.0f, 10.0f, 0.1f);
    *frame = ostrel::Time::frameCount();
  }(tween, &resumedFrame));
  EXPECT_TRUE(tween->enabled());
  EXPECT_EQ(tween->from, 0.0f);
  EXPECT_EQ(tween->to, 10.0f);

  int finishedFrame = -1;
  // The tween needs three ticks of 0.04 to cover 0.1 seconds; the limit of 10 stops the loop if
  // the routine never resumes.
  for (int i = 0; i < 10 && resumedFrame < 0; ++i) {
    engine.Tick(0.04f);
    if (finishedFrame < 0 && !tween->enabled()) finishedFrame = ostrel::Time::frameCount();
  }
  EXPECT_EQ(resumedFrame, finishedFrame);
  // Also shows that the tween really ran to its end, as the two frame numbers would match at -1 if
  // neither had been set.
  EXPECT_FLOAT_EQ(tween->value, 10.0f);

  // Reverse with a reset starts from factor 1.
  bool done = false;
  runner->StartCoroutine([](FakeTween* t, bool* d) -> ostrel::Routine {
    co_await MOSKTools::CoroutinePlayReverse(t, true);
    *d = true;
  }(tween, &done));
  EXPECT_FALSE(tween->forward);
  // Checked before any tick, so the reset must happen inside StartCoroutine. From 1 the factor
  // then falls to 0.6, 0.2 and 0, within the five ticks below.
  EXPECT_FLOAT_EQ(tween->factor, 1.0f);
  engine.TickFrames(5, 0.04f);
  EXPECT_TRUE(done);

  // A missing tween ends at once; deactivation waits for the tween.
  bool ended = false;
  runner->StartCoroutine([](bool* e) -> ostrel::Routine {
    co_await MOSKTools::CoroutinePlayForward(static_cast<FakeTween*>(nullptr));
    *e = true;
  }(&ended));
  EXPECT_TRUE(ended);

  ostrel::GameObject* panel = ostrel::GameObject::Create("panel");
  // The reverse run left the tween disabled, so it is started again before the routine that waits
  // for it.
  MOSKTools::ResetPlayForward(tween);
  runner->StartCoroutine(MOSKTools::CoroutineDisableObjectAfterTweenCompletion(panel, tween));
  EXPECT_TRUE(panel->activeSelf());
  engine.TickFrames(5, 0.04f);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(MOSKToolsSceneTest, AnimateLocalPositionEndsExactlyUnderUnevenFrames) {
  ostrel::GameObject* go = ostrel::GameObject::Create("mover");
  go->transform()->SetLocalPosition(Vector3(0, 0, 0));
  auto* runner = go->AddComponent<Runner>();
  bool finished = false;
  runner->StartCoroutine([](ostrel::Transform* t, bool* f) -> ostrel::Routine {
    co_await MOSKTools::CoroutineAnimateLocalPosition(t, Vector3(3, 0, 0), 1.0f);
    *f = true;
  }(go->transform(), &finished));
  float previous = 0.0f;
  // The first five steps add up to 0.97 seconds and the sixth takes the total to 1.37. Without a
  // limit at the end, a linear move would reach x = 4.11 instead of 3.
  for (float dt : {0.13f, 0.31f, 0.07f, 0.29f, 0.17f, 0.4f}) {
    engine.Tick(dt);
    const float x = go->transform()->localPosition().x;
    EXPECT_GE(x, previous);
    EXPECT_LE(x, 3.0f);
    previous = x;
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(go->transform()->localPosition(), Vector3(3, 0, 0));
}

TEST_F(MOSKToolsSceneTest, DelaysSpheresAndScreen) {
  engine.TickFrames(4, 2.5f);  // realtime 10 s
  // The realtime clock is at 10, so exactly 2 seconds have passed since 8. These numbers have
  // exact float forms, which makes the test of equality reliable.
  EXPECT_FALSE(MOSKTools::HasDelayElapsed(8.0f, 2.0f)) << "an equal delay has not elapsed";
  EXPECT_TRUE(MOSKTools::HasDelayElapsed(7.5f, 2.0f));
  // The fourth component is the radius. The centres are 1.5 apart and the radii add up to 2, so
  // the spheres overlap; at a distance of 2 they just touch.
  EXPECT_TRUE(MOSKTools::SphereOverlaps({0, 0, 0, 1}, {1.5f, 0, 0, 1}));
  EXPECT_FALSE(MOSKTools::SphereOverlaps({0, 0, 0, 1}, {2, 0, 0, 1})) << "touching is not overlapping";
  ostrel::Screen::ResetForTests();
  EXPECT_FLOAT_EQ(MOSKTools::ScreenResolution(), 1920.0f / 1080.0f);
}

class MOSKToolsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mosk-tools-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ostrel::Application::SetPersistentDataPath(dir_);
  }
  void TearDown() override {
    // The handler may hold references to a test's local variables, which no longer exist at this
    // point, so it must not outlive the test.
    MOSKTools::SetScreenCaptureHandler(nullptr);
    ostrel::Application::SetPersistentDataPath("");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(MOSKToolsFilesTest, ScreenCaptureHeadlessWritesNothing) {
  LogCapture log;
  EXPECT_EQ(MOSKTools::MOSKScreenCapture(), "");
  EXPECT_TRUE(log.Contains(LogType::Warning, "Screenshot not captured"));
  // With no handler set, the capture must give up before it creates the folder.
  EXPECT_FALSE(ostrel::Directory::Exists(dir_ + "/EditorScreenshots"));
}

TEST_F(MOSKToolsFilesTest, ScreenCaptureTakesTheFirstFreeNumber) {
  ostrel::Screen::ResetForTests();
  std::vector<std::string> written;
  // Writing a real file matters: the second capture must find number 2 taken on disk to move on to
  // 4.
  MOSKTools::SetScreenCaptureHandler([&](const std::string& path) {
    written.push_back(path);
    return ostrel::File::WriteAllText(path, "png");
  });
  ASSERT_TRUE(ostrel::Directory::CreateDirectory(dir_ + "/EditorScreenshots"));
  // The 4x3 file has number 2 but belongs to another aspect ratio, so it does not block 16x9_0002.
  // The gap at 2 is filled first, then 3 is skipped because it exists.
  for (const char* f : {"16x9_0001.png", "16x9_0003.png", "4x3_0002.png", "notes.txt"})
    ASSERT_TRUE(ostrel::File::WriteAllText(dir_ + "/EditorScreenshots/" + f, "x"));
  LogCapture log;
  EXPECT_EQ(MOSKTools::MOSKScreenCapture(), dir_ + "/EditorScreenshots/16x9_0002.png");
  EXPECT_EQ(MOSKTools::MOSKScreenCapture(), dir_ + "/EditorScreenshots/16x9_0004.png");
  EXPECT_TRUE(log.Contains(LogType::Log, "Screenshot captured!"));
  EXPECT_EQ(ostrel::File::ReadAllText(dir_ + "/EditorScreenshots/16x9_0003.png"), "x") << "never overwritten";
}

TEST_F(MOSKToolsFilesTest, CopyDirectoryRecursesAndOverwritesOnRequest) {
  const std::string src = dir_ + "/src", dst = dir_ + "/dst";
  ASSERT_TRUE(ostrel::Directory::CreateDirectory(src + "/sub"));
  ASSERT_TRUE(ostrel::File::WriteAllText(src + "/a.txt", "new"));
  ASSERT_TRUE(ostrel::File::WriteAllText(src + "/sub/b.txt", "b"));
  MOSKTools::CopyDirectory(dir_ + "/missing", dst, true, true);
  EXPECT_FALSE(ostrel::Directory::Exists(dst)) << "a missing source does nothing";

  // The third argument asks for subdirectories and the fourth for overwriting. With both off, just
  // the top-level file arrives.
  MOSKTools::CopyDirectory(src, dst, false, false);
  EXPECT_EQ(ostrel::File::ReadAllText(dst + "/a.txt"), "new");
  EXPECT_FALSE(ostrel::Directory::Exists(dst + "/sub"));

  // Different content in the target makes it visible whether the next copies replace the file or
  // leave it alone.
  ASSERT_TRUE(ostrel::File::WriteAllText(dst + "/a.txt", "old"));
  EXPECT_THROW(MOSKTools::CopyDirectory(src, dst, true, false), IOException);
  EXPECT_EQ(ostrel::File::ReadAllText(dst + "/a.txt"), "old");
  MOSKTools::CopyDirectory(src, dst, true, true);
  EXPECT_EQ(ostrel::File::ReadAllText(dst + "/a.txt"), "new");
  EXPECT_EQ(ostrel::File::ReadAllText(dst + "/sub/b.txt"), "b");
  // The result is the persistent data path set in SetUp, not the directory the process runs in.
  EXPECT_EQ(MOSKTools::GetWorkingDirectory(), dir_);
}

TEST(AspectRatioTest, Table) {
  struct Case {
    int w, h;
    float a, b;
  };
  // The pair need not be the exact reduction. For 1366x768 that would be 683:384, but 131 times
  // 1366/768 is about 233.003, which counts as whole at two decimals, so 233:131 is accepted.
  for (Case c : {Case{1920, 1080, 16, 9}, Case{2340, 1080, 13, 6}, Case{1024, 768, 4, 3}, Case{1000, 1000, 1, 1},
                 Case{1366, 768, 233, 131} /* whole to two decimals */, Case{1080, 1920, 9, 16}, Case{2560, 1080, 64, 27}}) {
    const ostrel::Vector2 r = AspectRatio::GetAspectRatio(c.w, c.h);
    EXPECT_EQ(r.x, c.a) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.b) << c.w << "x" << c.h;
  }
  LogCapture log;
  // A zero or negative side gives (0, 0) and logs one error per call, hence the count of 4 after
  // the loop.
  for (Case c : {Case{0, 0, 0, 0}, Case{1920, 0, 0, 0}, Case{0, 1080, 0, 0}, Case{-4, 3, 0, 0}}) {
    const ostrel::Vector2 r = AspectRatio::GetAspectRatio(c.w, c.h);  // must return, not loop
    EXPECT_EQ(r, ostrel::Vector2(0, 0)) << c.w << "x" << c.h;
  }
  EXPECT_EQ(log.Count(LogType::Error), 4u);
  log.Clear();
  AspectRatio::GetAspectRatio(1920, 1080, true);
  EXPECT_TRUE(log.Contains(LogType::Log, "Aspect ratio is 16:9 (Resolution: 1920x1080)"));
}

TEST(Vector3UtilityTest, BezierPoints) {
  const Vector3 p0(0, 0, 0), p1(1, 2, 0), p2(2, 0, 0), p3(3, 2, 0);
  EXPECT_EQ(Vector3Utility::CalculateQuadraticBezierPoint(p0, p1, p2, 0.0f), p0);
  EXPECT_EQ(Vector3Utility::CalculateQuadraticBezierPoint(p0, p1, p2, 1.0f), p2);
  // At 0.5 the weights are 1/4, 1/2 and 1/4, so x = 0.5 + 0.5 = 1 and y = 1.
  EXPECT_EQ(Vector3Utility::CalculateQuadraticBezierPoint(p0, p1, p2, 0.5f), Vector3(1, 1, 0));
  // The cubic version takes the curve parameter first, while the quadratic one takes it last.
  EXPECT_EQ(Vector3Utility::CalculateCubicBezierPoint(0.0f, p0, p1, p2, p3), p0);
  EXPECT_EQ(Vector3Utility::CalculateCubicBezierPoint(1.0f, p0, p1, p2, p3), p3);
  // The weights at 0.5 are 1/8, 3/8, 3/8 and 1/8, so x = 0.375 + 0.75 + 0.375 = 1.5 and y = 0.75 +
  // 0.25 = 1.
  EXPECT_EQ(Vector3Utility::CalculateCubicBezierPoint(0.5f, p0, p1, p2, p3), Vector3(1.5f, 1.0f, 0));
}

}  // namespace
}  // namespace MOSK::Common
