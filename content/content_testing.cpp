/*
 * Answers service calls from public containers that a test fills, and notes some of the calls as
 * text for it to check. Constructing a fake registers it with ContentServices, so it must exist
 * before the code that asks for the service runs.
 */
#include "content/content_testing.h"

#include <algorithm>

namespace MOSK::VARN::testing {

FakeGameData::FakeGameData() { ContentServices::SetGameData(this); }
FakeGameData::~FakeGameData() {
  // A newer fake may have taken the slot; destroying the older one must not unregister it.
  if (ContentServices::GameData() == this) ContentServices::SetGameData(nullptr);
}

bool FakeGameData::IsItemAvailable(const ItemModel* item) const {
  // Id 7 is noted as "IsItemAvailable:7", a null item as "IsItemAvailable:null".
  calls.push_back("IsItemAvailable:" + (item != nullptr ? std::to_string(item->Id()) : std::string("null")));
  return std::find(available.begin(), available.end(), item) != available.end();
}

int FakeGameData::GetRandomPlayerIndex(bool healthyOnly) {
  calls.push_back(std::string("GetRandomPlayerIndex:") + (healthyOnly ? "healthy" : "any"));
  return randomIndex;
}

const HeroModel* FakeGameData::GetPartyHero(int index) const {
  // The default randomIndex of -1 therefore yields no hero.
  return index >= 0 && index < GetPartySize() ? party[static_cast<size_t>(index)] : nullptr;
}

const RoleModel* FakeGameData::GetPartyHeroRole(int index) const {
  // Checked against roles, not party: with three heroes and two roles, index 2 gives null.
  return index >= 0 && static_cast<size_t>(index) < roles.size() ? roles[static_cast<size_t>(index)] : nullptr;
}

FakeEnemyGroups::FakeEnemyGroups() { ContentServices::SetEnemyGroups(this); }
FakeEnemyGroups::~FakeEnemyGroups() {
  if (ContentServices::EnemyGroups() == this) ContentServices::SetEnemyGroups(nullptr);
}

std::string FakeEnemyGroups::GetEnemyName(const ostrel::Component* group, std::optional<bool> isPlural, bool showColor,
                                          bool colored) const {
  // An unset isPlural counts as singular, both in the note and in the lookup.
  calls.push_back(std::string("GetEnemyName:") + (isPlural.value_or(false) ? "plural" : "singular") +
                  (showColor ? ":color" : ":plain") + (colored ? ":colored" : ""));
  const auto& names = isPlural.value_or(false) ? plural : singular;
  auto it = names.find(group);
  return it == names.end() ? std::string() : it->second;
}

ostrel::Component* FakeEnemyGroups::GetSpawnPointGroup(const ostrel::Component* spawnPoint) const {
  auto it = spawnPointGroups.find(spawnPoint);
  return it == spawnPointGroups.end() ? nullptr : it->second;
}

}  // namespace MOSK::VARN::testing
