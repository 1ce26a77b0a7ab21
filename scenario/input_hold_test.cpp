#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "scenario/services.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN {
namespace {

class Host : public ostrel::Behaviour {};

ostrel::Routine HoldFor(int frames) {
  InputHold hold = ScenarioServices::HoldInput();
  for (int i = 0; i < frames; ++i) co_await ostrel::NextFrame{};
}

TEST(InputHoldTest, TheBlockerStaysUpWhileAnyHoldLives) {
  ostrel::Engine engine;
  auto* ui = ostrel::GameObject::Create("UI_Game")->AddComponent<testing::FakeUIGame>();
  ScenarioServices::SetUIGame(ui);
  auto* host = ostrel::GameObject::Create("Host")->AddComponent<Host>();
  testing::TakeTrace();

  // Two routines that overlap: the shorter one ending does not lower the blocker.
  host->StartCoroutine(HoldFor(2));
  ostrel::Coroutine longer = host->StartCoroutine(HoldFor(10));
  EXPECT_TRUE(ui->inputBlocker);
  EXPECT_EQ(ScenarioServices::InputHolds(), 2);
  engine.TickFrames(4, 0.02f);
  EXPECT_TRUE(ui->inputBlocker);
  // A stopped routine drops its hold with its frame.
  host->StopCoroutine(longer);
  EXPECT_FALSE(ui->inputBlocker);
  EXPECT_EQ(ScenarioServices::InputHolds(), 0);

  // Moved holds count once; a released one releases nothing twice.
  InputHold a = ScenarioServices::HoldInput();
  InputHold b = std::move(a);
  EXPECT_FALSE(a.held());
  EXPECT_EQ(ScenarioServices::InputHolds(), 1);
  b.Release();
  b.Release();
  EXPECT_EQ(ScenarioServices::InputHolds(), 0);
  EXPECT_EQ(testing::TakeTrace(), (std::vector<std::string>{"ui.inputBlocker true", "ui.inputBlocker false",
                                                             "ui.inputBlocker true", "ui.inputBlocker false"}));
  ScenarioServices::SetUIGame(nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
