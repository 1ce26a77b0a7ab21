/*
 * Works out an attack on plain values in two steps. CalculateHealth turns the working values into
 * a preview; ApplyAttack then combines the original group with that preview to form what is kept,
 * and UnitsAlive and CanCounterAttack judge the outcome. The functions keep no state and leave
 * their arguments unchanged, so a preview can be recomputed from the same group at will. Both
 * steps walk the units front to back and share one rule for where Sunder lands.
 */
#include "game_ui/attack_calculator.h"

#include <algorithm>
#include <cmath>

namespace MOSK::VARN {

namespace {

// Bounds the count to the fixed array: 9 becomes 3 and a negative count becomes 0.
int Clamp(int count) { return std::clamp(count, 0, kAttackUnitSlots); }

// Sunder reaches the unit first in line: unit 0, every unit with Cleave, or the
// one after a unit that has no health left.
bool SunderReaches(int index, const AttackUnits& calculated, AttackAbilities abilities) {
  if (!HasAbility(abilities, AttackAbilityType::Sunder)) return false;
  // Testing for index 0 first keeps index - 1 from reaching below the array.
  return index == 0 || HasAbility(abilities, AttackAbilityType::Cleave) ||
         calculated[static_cast<size_t>(index - 1)].health <= 0;
}

}  // namespace

AttackPreview CalculateHealth(const AttackUnits& working, int unitCount, int damage, AttackAbilities abilities) {
  AttackPreview out;
  out.units = working;
  const int count = Clamp(unitCount);
  const bool cleave = HasAbility(abilities, AttackAbilityType::Cleave);
  const bool lethal = HasAbility(abilities, AttackAbilityType::Lethal);
  int left = damage;
  for (int i = 0; i < count; ++i) {
    AttackUnit& u = out.units[static_cast<size_t>(i)];
    // Cleave gives each unit the full damage, whatever the unit before it absorbed.
    if (cleave) left = damage;
    if (SunderReaches(i, out.units, abilities)) u.armor = std::max(0, u.armor - 1);
    // Not a break: with Sunder and Cleave at damage 0, later units still lose a point of armor.
    if (left <= 0) continue;
    if (!HasAbility(abilities, AttackAbilityType::Pierce)) {
      const int a = std::clamp(u.armor, 0, left);
      u.armor -= a;
      left -= a;
    }
    if (!HasAbility(abilities, AttackAbilityType::Smite)) {
      const int s = std::clamp(u.sorcery, 0, left);
      u.sorcery -= s;
      left -= s;
    }
    // Half the health rounded up, as a real number floored (5 -> 3, 4 -> 2, 1 -> 1).
    int cap = lethal ? static_cast<int>(std::floor(u.health / 2.0 + 0.5)) : u.health;
    // A unit without health takes nothing (a negative cap would hand damage back).
    cap = std::max(cap, 0);
    const int taken = std::min(left, cap);
    // With Lethal on health 5 the cap is 3. Taking 3 kills, since 6 >= 5; taking 2 gives 4 and
    // leaves health 3.
    if (lethal && 2 * taken >= u.health)
      u.health = 0;
    else
      u.health -= taken;
    left -= taken;
  }
  for (int i = 0; i < count; ++i) {
    const AttackUnit& u = out.units[static_cast<size_t>(i)];
    if (u.health == 0) continue;
    if (cleave) {
      out.targeted[static_cast<size_t>(i)] = true;
      continue;
    }
    out.targeted[static_cast<size_t>(i)] = true;
    break;
  }
  return out;
}

HealthBarFills HealthBarValues(const AttackUnit& unit, int maxHealth, int maxArmor, int maxSorcery) {
  HealthBarFills f;
  const int total = maxHealth + maxArmor + maxSorcery;
  if (total <= 0) return f;
  const float l = static_cast<float>(total);
  f.health = static_cast<float>(unit.health) / l;
  if (f.health == 0.0f) return f;
  f.sorcery = maxSorcery != 0 ? f.health + static_cast<float>(unit.sorcery) / l : f.health;
  f.armor = maxArmor != 0 ? f.sorcery + static_cast<float>(unit.armor) / l : f.health;
  return f;
}

AttackUnits ApplyAttack(const AttackUnits& group, const AttackUnits& calculated, int unitCount,
                        AttackAbilities abilities) {
  AttackUnits out = group;
  const int count = Clamp(unitCount);
  for (int i = 0; i < count; ++i) {
    AttackUnit& u = out[static_cast<size_t>(i)];
    // Reads the preview's health, so a unit killed by this very attack lets Sunder through to the
    // next one.
    if (SunderReaches(i, calculated, abilities)) u.armor = std::max(0, u.armor - 1);
    u.health = calculated[static_cast<size_t>(i)].health;
    if (u.health <= 0) {
      u.armor = 0;
      u.sorcery = 0;
    }
  }
  return out;
}

int UnitsAlive(const AttackUnits& units, int unitCount) {
  int n = 0;
  for (int i = 0; i < Clamp(unitCount); ++i)
    if (units[static_cast<size_t>(i)].health > 0) ++n;
  return n;
}

bool CanCounterAttack(int totalHealthAfter, AttackAbilities abilities, bool hasBonus, bool isExhausted) {
  if (totalHealthAfter <= 0) return false;
  // Stun is tested before the bonus, which only lifts exhaustion.
  if (HasAbility(abilities, AttackAbilityType::Stun)) return false;
  return hasBonus || !isExhausted;
}

}  // namespace MOSK::VARN
