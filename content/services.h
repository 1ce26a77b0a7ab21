#pragma once
// What the content library uses of the scenario runtime, which is built later
// on top of it: the session's party and item rules (GameData) and the names of
// enemy groups. The scenario runtime registers its implementations when it
// starts and clears them when it shuts down. Without an entry each call logs
// once and answers neutrally (no item available, no hero, an empty name), so
// the localization packets show their fallback texts.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"

namespace MOSK::VARN {

class HeroModel;
class ItemModel;
class RoleModel;

// Implemented by GameData.
class IGameDataServices {
 public:
  virtual ~IGameDataServices() = default;
  // The party may take one more copy of the item.
  virtual bool IsItemAvailable(const ItemModel* item) const = 0;
  // A random party index (healthy heroes only when asked); -1 for none.
  virtual int GetRandomPlayerIndex(bool healthyOnly) = 0;
  // Number of heroes in the party.
  virtual int GetPartySize() const = 0;
  // The hero at a party index and the role that hero took; null when none.
  virtual const HeroModel* GetPartyHero(int index) const = 0;
  virtual const RoleModel* GetPartyHeroRole(int index) const = 0;
  // The session's player count (the heroes of the party).
  virtual int PlayerCount() const { return GetPartySize(); }
  // The item ids the party holds; null when there is no party.
  virtual const std::vector<int>* GroupItemIds() const { return nullptr; }
};

// Implemented by the enemy groups of the scenario runtime. Groups and spawn
// points are components of the board's objects.
class IEnemyGroupServices {
 public:
  virtual ~IEnemyGroupServices() = default;
  // EnemyGroup.GetEnemyName of the group component; empty for no group.
  virtual std::string GetEnemyName(const ostrel::Component* group, std::optional<bool> isPlural, bool showColor,
                                   bool colored) const = 0;
  // The group placed by a spawn point component (EnemyLogic), or null.
  virtual ostrel::Component* GetSpawnPointGroup(const ostrel::Component* spawnPoint) const = 0;
};

class ContentServices {
 public:
  static void SetGameData(IGameDataServices* services) { game_data_ = services; }
  static IGameDataServices* GameData() { return game_data_; }
  static void SetEnemyGroups(IEnemyGroupServices* services) { enemy_groups_ = services; }
  static IEnemyGroupServices* EnemyGroups() { return enemy_groups_; }

  // The calls of the content library, neutral (and logged once) without a
  // registered service.
  static bool IsItemAvailable(const ItemModel* item);
  static int GetRandomPlayerIndex(bool healthyOnly);
  static int GetPartySize();
  static const HeroModel* GetPartyHero(int index);
  static const RoleModel* GetPartyHeroRole(int index);
  static std::string GetEnemyName(const ostrel::Component* group, std::optional<bool> isPlural, bool showColor,
                                  bool colored);
  static ostrel::Component* GetSpawnPointGroup(const ostrel::Component* spawnPoint);
  // The global graph integer "PlayerCount"; nullopt (logged once) when the
  // variable does not exist.
  static std::optional<int> GetPlayerCount();
  // GameData's player count and party items; 0 and none without a service.
  static int PlayerCount();
  static std::vector<int> GroupItemIds();

  // Lets the next missing service log again (tests).
  static void ResetWarnings();

 private:
  static inline IGameDataServices* game_data_ = nullptr;
  static inline IEnemyGroupServices* enemy_groups_ = nullptr;
};

}  // namespace MOSK::VARN
