/*
 * Passes the content models' questions about the party, items and enemy groups on to registered
 * services, which are looked up again on each call. When a service is absent, the caller gets a
 * neutral answer (false, -1, 0, null or empty) and an error is logged once, so content can be used
 * without a running game. The graph's player count takes another path, through a global graph
 * variable.
 */
#include "content/services.h"

#include "content/globals.h"
#include "foundation/moskdebug.h"
#include "platform/engine/core/log_once.h"
#include "platform/graphs/fsm_variables.h"

namespace MOSK::VARN {
namespace {

// One record serves both services and the graph variable, so forgetting it lets all their messages
// be logged again.
ostrel::LogOnce g_reported;

void WarnOnce(const char* message) {
  if (g_reported.First(message)) Common::MOSKDebug::LogError(message);
}

IGameDataServices* GameDataOrWarn() {
  IGameDataServices* services = ContentServices::GameData();
  if (services == nullptr) WarnOnce("Content: no game data service is registered; the party reads as empty");
  return services;
}

IEnemyGroupServices* EnemyGroupsOrWarn() {
  IEnemyGroupServices* services = ContentServices::EnemyGroups();
  if (services == nullptr)
    WarnOnce("Content: no enemy group service is registered; enemy names read as empty");
  return services;
}

}  // namespace

bool ContentServices::IsItemAvailable(const ItemModel* item) {
  IGameDataServices* services = GameDataOrWarn();
  return services != nullptr && services->IsItemAvailable(item);
}

// Without the service this is -1, so check the result before using it as an index.
int ContentServices::GetRandomPlayerIndex(bool healthyOnly) {
  IGameDataServices* services = GameDataOrWarn();
  return services != nullptr ? services->GetRandomPlayerIndex(healthyOnly) : -1;
}

int ContentServices::GetPartySize() {
  IGameDataServices* services = GameDataOrWarn();
  return services != nullptr ? services->GetPartySize() : 0;
}

int ContentServices::PlayerCount() {
  IGameDataServices* services = GameDataOrWarn();
  return services != nullptr ? services->PlayerCount() : 0;
}

std::vector<int> ContentServices::GroupItemIds() {
  IGameDataServices* services = GameDataOrWarn();
  // The service may return a null list, which reads as empty. The caller gets a copy and can keep
  // it whatever happens to the service's list.
  const std::vector<int>* items = services != nullptr ? services->GroupItemIds() : nullptr;
  return items != nullptr ? *items : std::vector<int>{};
}

const HeroModel* ContentServices::GetPartyHero(int index) {
  IGameDataServices* services = GameDataOrWarn();
  return services != nullptr ? services->GetPartyHero(index) : nullptr;
}

const RoleModel* ContentServices::GetPartyHeroRole(int index) {
  IGameDataServices* services = GameDataOrWarn();
  return services != nullptr ? services->GetPartyHeroRole(index) : nullptr;
}

std::string ContentServices::GetEnemyName(const ostrel::Component* group, std::optional<bool> isPlural,
                                          bool showColor, bool colored) {
  // Tested before the service lookup, so a null group gives an empty name without using up the
  // one-time message.
  if (group == nullptr) return {};
  IEnemyGroupServices* services = EnemyGroupsOrWarn();
  return services != nullptr ? services->GetEnemyName(group, isPlural, showColor, colored) : std::string();
}

ostrel::Component* ContentServices::GetSpawnPointGroup(const ostrel::Component* spawnPoint) {
  if (spawnPoint == nullptr) return nullptr;
  IEnemyGroupServices* services = EnemyGroupsOrWarn();
  return services != nullptr ? services->GetSpawnPointGroup(spawnPoint) : nullptr;
}

// Unlike PlayerCount, this reads the graph variable, and an absent variable gives no value, which
// keeps it distinct from a count of 0.
std::optional<int> ContentServices::GetPlayerCount() {
  auto* variable = ostrel::graphs::FsmVariables::GlobalVariables().FindInt(Globals::FsmGlobalVariablePlayerCount);
  if (variable == nullptr) {
    WarnOnce("Content: the global graph variable \"PlayerCount\" does not exist");
    return std::nullopt;
  }
  return variable->Value();
}

void ContentServices::ResetWarnings() { g_reported.Forget(); }

}  // namespace MOSK::VARN
