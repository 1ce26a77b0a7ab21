/*
 * Checks the attack arithmetic with tables of small cases. The main test chains the functions in
 * the order an attack needs: CalculateHealth on the starting units, ApplyAttack on its result,
 * then UnitsAlive before and after to count the kills. The other tests cover armor that survives
 * repeated attacks, the stacking of the bar fills and the permission to strike back.
 */
#include "game_ui/attack_calculator.h"

#include <gtest/gtest.h>

#include <string>

namespace MOSK::VARN {
namespace {

// Short names for the ability bits, or-ed together in the tables; 0 there is an attack with no
// ability.
constexpr AttackAbilities P = AbilityBit(AttackAbilityType::Pierce);
constexpr AttackAbilities Sm = AbilityBit(AttackAbilityType::Smite);
constexpr AttackAbilities L = AbilityBit(AttackAbilityType::Lethal);
constexpr AttackAbilities Su = AbilityBit(AttackAbilityType::Sunder);
constexpr AttackAbilities St = AbilityBit(AttackAbilityType::Stun);
constexpr AttackAbilities C = AbilityBit(AttackAbilityType::Cleave);

// Comparing text instead of the arrays makes a failed case print its units as
// (health,armor,sorcery).
std::string Show(const AttackUnits& u) {
  std::string s;
  for (const AttackUnit& x : u)
    s += "(" + std::to_string(x.health) + "," + std::to_string(x.armor) + "," + std::to_string(x.sorcery) + ")";
  return s;
}

TEST(AttackCalculator, WorkingValuesTargetsAndWhatConfirmingWrites) {
  // One such unit takes 5 damage to kill when no ability is used: 1 for the armor and 4 for the
  // health.
  const AttackUnits three41{{{4, 1, 0}, {4, 1, 0}, {4, 1, 0}}};
  struct Case {
    const char* name;
    // Slots left out of a row are zero, so a row with one unit still fills the whole array.
    AttackUnits start;
    // The count is passed on as it stands, even the 9 of the last row, to exercise the bounding.
    int count, damage;
    AttackAbilities abilities;
    AttackUnits preview;
    // Judged on health after the attack, so a killed unit reads false: 6 damage without abilities
    // kills unit 0 and marks only unit 1.
    std::array<bool, 3> targeted;
    // Differs from the preview where a survivor gets back what absorbed damage, or a dead unit
    // loses what was left. With Pierce, unit 0 dies holding armor 1 in the preview and has 0 here.
    AttackUnits applied;
    int killed;
  } cases[] = {
      // Armor of unit 0 absorbs 1, 4 kill it, unit 1's armor takes the last point.
      {"no ability", three41, 3, 6, 0,
       {{{0, 0, 0}, {4, 0, 0}, {4, 1, 0}}}, {false, true, false},
       {{{0, 0, 0}, {4, 1, 0}, {4, 1, 0}}}, 1},
      {"pierce", three41, 3, 6, P,
       {{{0, 1, 0}, {2, 1, 0}, {4, 1, 0}}}, {false, true, false},
       {{{0, 0, 0}, {2, 1, 0}, {4, 1, 0}}}, 1},
      {"cleave kills all three", three41, 3, 6, C,
       {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {false, false, false},
       {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 3},
      {"lethal 3 kills unit 0 only", three41, 3, 3, L,
       {{{0, 0, 0}, {4, 1, 0}, {4, 1, 0}}}, {false, true, false},
       {{{0, 0, 0}, {4, 1, 0}, {4, 1, 0}}}, 1},
      {"sunder 1: armor drops first, the point hits", three41, 3, 1, Su,
       {{{3, 0, 0}, {4, 1, 0}, {4, 1, 0}}}, {true, false, false},
       {{{3, 0, 0}, {4, 1, 0}, {4, 1, 0}}}, 0},
      {"stun 0 changes nothing", three41, 3, 0, St,
       three41, {true, false, false}, three41, 0},
      {"damage 0", three41, 3, 0, 0, three41, {true, false, false}, three41, 0},
      {"lethal on health 1", {{{1, 0, 0}}}, 1, 1, L, {{{0, 0, 0}}}, {false, false, false}, {{{0, 0, 0}}}, 1},
      // At most 3 of health 5 (which kills it); the other 6 spill over to unit 1.
      {"lethal on health 5 takes at most 3", {{{5, 0, 0}, {4, 0, 0}}}, 2, 9, L,
       {{{0, 0, 0}, {0, 0, 0}}}, {false, false, false}, {{{0, 0, 0}, {0, 0, 0}}}, 2},
      {"lethal 2 on health 5 leaves 3", {{{5, 0, 0}}}, 1, 2, L, {{{3, 0, 0}}}, {true, false, false},
       {{{3, 0, 0}}}, 0},
      // Unit 0 dies in the pass, so Sunder reaches unit 1 too (preview and group).
      {"sunder past a dead unit", {{{2, 1, 0}, {4, 2, 0}, {4, 2, 0}}}, 3, 3, Su,
       {{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}}}, {false, true, false},
       {{{0, 0, 0}, {4, 1, 0}, {4, 2, 0}}}, 1},
      {"sunder with cleave reaches every unit", {{{9, 2, 0}, {9, 2, 0}, {9, 2, 0}}}, 3, 0, Su | C,
       {{{9, 1, 0}, {9, 1, 0}, {9, 1, 0}}}, {true, true, true},
       {{{9, 1, 0}, {9, 1, 0}, {9, 1, 0}}}, 0},
      {"sorcery absorbs", {{{4, 0, 2}}}, 1, 3, 0, {{{3, 0, 0}}}, {true, false, false}, {{{3, 0, 2}}}, 0},
      {"smite goes past the sorcery", {{{4, 0, 2}}}, 1, 3, Sm, {{{1, 0, 2}}}, {true, false, false}, {{{1, 0, 2}}}, 0},
      // Only the units that started take part: the third slot is never touched.
      {"two units of three slots", {{{1, 0, 0}, {1, 0, 0}, {7, 7, 7}}}, 2, 5, 0,
       {{{0, 0, 0}, {0, 0, 0}, {7, 7, 7}}}, {false, false, false},
       {{{0, 0, 0}, {0, 0, 0}, {7, 7, 7}}}, 2},
      {"a bad count is bounded", three41, 9, 1, P, {{{3, 1, 0}, {4, 1, 0}, {4, 1, 0}}}, {true, false, false},
       {{{3, 1, 0}, {4, 1, 0}, {4, 1, 0}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttackPreview p = CalculateHealth(c.start, c.count, c.damage, c.abilities);
    EXPECT_EQ(Show(p.units), Show(c.preview));
    EXPECT_EQ(p.targeted, c.targeted);
    // The group is the starting units, not the preview; passing the preview would make absorbed
    // armor and sorcery vanish for good.
    const AttackUnits applied = ApplyAttack(c.start, p.units, c.count, c.abilities);
    EXPECT_EQ(Show(applied), Show(c.applied));
    // Counting both sides with the same count leaves out unused slots, such as the third one with
    // health 7 when only two units take part.
    EXPECT_EQ(UnitsAlive(c.start, c.count) - UnitsAlive(applied, c.count), c.killed);
  }
}

// Each round 2 of the 3 damage goes to armor and 1 to health, so health runs 6, 5, 4. If armor
// were used up, the second round would take all 3 and leave 2.
TEST(AttackCalculator, AttackingTheSameUnitTwiceMeetsTheSameArmor) {
  AttackUnits group{{{6, 2, 0}}};
  for (int round = 0; round < 2; ++round) {
    const AttackPreview p = CalculateHealth(group, 1, 3, 0);
    group = ApplyAttack(group, p.units, 1, 0);
  }
  EXPECT_EQ(group[0], (AttackUnit{4, 2, 0}));
}

TEST(AttackCalculator, BarFillsStackHealthSorceryArmor) {
  struct Case {
    AttackUnit unit;
    // Maximums come in the order health, armor, sorcery, while the expected fills are health,
    // sorcery, armor. The first row has a total of 7, giving 4/7, then 6/7 with sorcery, then 7/7
    // with armor.
    int h, a, s;
    HealthBarFills want;
  } cases[] = {
      {{4, 1, 2}, 4, 1, 2, {4 / 7.0f, 6 / 7.0f, 1.0f}},
      {{2, 1, 0}, 4, 1, 0, {0.4f, 0.4f, 0.6f}},   // no sorcery: the sorcery fill is the health fill
      {{3, 0, 2}, 4, 0, 2, {0.5f, 5 / 6.0f, 0.5f}},  // no armor: the armor fill is the health fill
      {{0, 1, 2}, 4, 1, 2, {0, 0, 0}},            // a dead unit shows nothing
      {{1, 1, 1}, 0, 0, 0, {0, 0, 0}},            // no maximum: nothing, no division by zero
  };
  for (const Case& c : cases) {
    const HealthBarFills f = HealthBarValues(c.unit, c.h, c.a, c.s);
    // The fills are sums of rounded fractions, so they are compared with a float tolerance.
    EXPECT_FLOAT_EQ(f.health, c.want.health);
    EXPECT_FLOAT_EQ(f.sorcery, c.want.sorcery);
    EXPECT_FLOAT_EQ(f.armor, c.want.armor);
  }
}

// The first three rows show that exhaustion blocks the counterattack unless there is a bonus; the
// last two show that no health left, or Stun, overrides the bonus.
TEST(AttackCalculator, CounterAttackPermission) {
  struct Case {
    int health;
    AttackAbilities abilities;
    bool bonus, exhausted, want;
  } cases[] = {
      {4, 0, false, false, true}, {4, 0, false, true, false}, {4, 0, true, true, true},
      {0, 0, true, false, false}, {4, St, true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanCounterAttack(c.health, c.abilities, c.bonus, c.exhausted), c.want)
        << c.health << " " << c.abilities << " " << c.bonus << c.exhausted;
}

}  // namespace
}  // namespace MOSK::VARN
