#pragma once
// The arithmetic of a player attack on an enemy group, apart from any widget:
// what the entered damage and attack abilities do to each unit's working
// health, armor and sorcery, which units the attack reaches, the fills of a
// unit's health bar, and what confirming the attack writes into the group.

#include <array>
#include <cstdint>

#include "content/enums.h"

namespace MOSK::VARN {

// Ability bits of one attack (AttackAbilityType values or-ed together).
using AttackAbilities = int32_t;

constexpr AttackAbilities AbilityBit(AttackAbilityType type) { return static_cast<AttackAbilities>(type); }
constexpr bool HasAbility(AttackAbilities abilities, AttackAbilityType type) {
  return (abilities & AbilityBit(type)) != 0;
}

struct AttackUnit {
  int health = 0;
  int armor = 0;
  int sorcery = 0;
  bool operator==(const AttackUnit&) const = default;
};

inline constexpr int kAttackUnitSlots = 3;
using AttackUnits = std::array<AttackUnit, kAttackUnitSlots>;

struct AttackPreview {
  // The working values after the attack.
  AttackUnits units{};
  // Whether the attack reaches each unit.
  std::array<bool, kAttackUnitSlots> targeted{};
};

// The damage entry's range.
inline constexpr int kMaxAttackDamage = 99;

// The working values the attack leaves on the first `unitCount` units (the
// rest are copied unchanged) and the units it reaches. Damage goes to unit 0
// first and spills over; armor and sorcery absorb it unless pierced or smitten.
AttackPreview CalculateHealth(const AttackUnits& working, int unitCount, int damage, AttackAbilities abilities);

// Health, sorcery and armor fills of a unit's bar (stacked: health innermost).
struct HealthBarFills {
  float health = 0.0f;
  float sorcery = 0.0f;
  float armor = 0.0f;
};
HealthBarFills HealthBarValues(const AttackUnit& unit, int maxHealth, int maxArmor, int maxSorcery);

// What confirming writes into the group: each unit's calculated health, one
// armor less where Sunder reached it, and no armor or sorcery for the dead.
// The armor and sorcery that absorbed damage are not used up.
AttackUnits ApplyAttack(const AttackUnits& group, const AttackUnits& calculated, int unitCount,
                        AttackAbilities abilities);

// Units with health above 0 among the first `unitCount`.
int UnitsAlive(const AttackUnits& units, int unitCount);

// Whether the group may strike back after the attack.
bool CanCounterAttack(int totalHealthAfter, AttackAbilities abilities, bool hasBonus, bool isExhausted);

}  // namespace MOSK::VARN
