// The scenario seams: neutral answers logged once without a service, and the
// registered services answering the content library's calls.
#include "content/services.h"

#include <gtest/gtest.h>

#include "content/content_testing.h"
#include "content/models.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/widgets/ui_label.h"

namespace MOSK::VARN {
namespace {

TEST(ContentServicesTest, NeutralAndLoggedOnceWithoutServices) {
  // Captures the error log from here on, so the count at the end covers both rounds.
  ostrel::LogCapture log;
  // The logged-once state outlives a single test, so a warning used up earlier would make the
  // count below fall short of two.
  ContentServices::ResetWarnings();
  ostrel::GameObject* go = ostrel::GameObject::Create("Group");
  auto* group = go->AddComponent<ostrel::ui::UILabel>();
  // Seven calls a round make fourteen in all; the second round shows that repeats give the same
  // answers without logging again.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(ContentServices::IsItemAvailable(nullptr));
    EXPECT_EQ(ContentServices::GetRandomPlayerIndex(true), -1);
    EXPECT_EQ(ContentServices::GetPartySize(), 0);
    EXPECT_EQ(ContentServices::GetPartyHero(0), nullptr);
    EXPECT_EQ(ContentServices::GetPartyHeroRole(0), nullptr);
    EXPECT_EQ(ContentServices::GetEnemyName(group, true, true, false), "");
    EXPECT_EQ(ContentServices::GetSpawnPointGroup(group), nullptr);
  }
  EXPECT_EQ(log.Count(ostrel::LogType::Error), 2u);  // one per missing service
  ostrel::Object::DestroyImmediate(go);
}

TEST(ContentServicesTest, UpgradeAvailabilityAsksTheGameData) {
  testing::FakeGameData gameData;
  auto sword = ostrel::ScriptableObject::CreateInstance<ItemModel>();
  auto fine = ostrel::ScriptableObject::CreateInstance<ItemModel>();
  auto rune = ostrel::ScriptableObject::CreateInstance<ItemModel>();
  fine->_id = 2;
  rune->_id = 3;
  // The null upgrade is skipped: the calls expected below name ids 2 and 3 only, in list order.
  sword->Upgrades = {nullptr, fine.get(), rune.get()};
  EXPECT_FALSE(sword->IsUpgradeAvailable());
  EXPECT_EQ(gameData.calls, (std::vector<std::string>{"IsItemAvailable:2", "IsItemAvailable:3"}));
  gameData.calls.clear();
  // With id 2 available the search ends there, so id 3 is not asked.
  gameData.available = {fine.get()};
  EXPECT_TRUE(sword->IsUpgradeAvailable());
  EXPECT_EQ(gameData.calls, (std::vector<std::string>{"IsItemAvailable:2"}));  // stops at the first
  EXPECT_FALSE(rune->IsUpgradeAvailable());  // no upgrades
}

}  // namespace
}  // namespace MOSK::VARN
