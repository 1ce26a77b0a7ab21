#pragma once
// Recording fakes of the scenario services the content library calls.

#include <map>
#include <string>
#include <vector>

#include "content/models.h"
#include "content/services.h"

namespace MOSK::VARN::testing {

// A party of heroes with roles; registers itself while alive.
class FakeGameData : public IGameDataServices {
 public:
  FakeGameData();
  ~FakeGameData() override;

  std::vector<const HeroModel*> party;
  std::vector<const RoleModel*> roles;
  int randomIndex = -1;
  std::vector<const ItemModel*> available;
  mutable std::vector<std::string> calls;

  bool IsItemAvailable(const ItemModel* item) const override;
  int GetRandomPlayerIndex(bool healthyOnly) override;
  int GetPartySize() const override { return static_cast<int>(party.size()); }
  const HeroModel* GetPartyHero(int index) const override;
  const RoleModel* GetPartyHeroRole(int index) const override;
};

// Enemy names by group component; registers itself while alive.
class FakeEnemyGroups : public IEnemyGroupServices {
 public:
  FakeEnemyGroups();
  ~FakeEnemyGroups() override;

  std::map<const ostrel::Component*, std::string> singular;
  std::map<const ostrel::Component*, std::string> plural;
  std::map<const ostrel::Component*, ostrel::Component*> spawnPointGroups;
  mutable std::vector<std::string> calls;

  std::string GetEnemyName(const ostrel::Component* group, std::optional<bool> isPlural, bool showColor,
                           bool colored) const override;
  ostrel::Component* GetSpawnPointGroup(const ostrel::Component* spawnPoint) const override;
};

}  // namespace MOSK::VARN::testing
