/*
 * Checks the cascade, the curtain and the title logo by ticking an engine in small steps and
 * reading transforms, clip regions and active flags. Objects are built in code with just the parts
 * a case needs, so unset references are exercised as well. Starting a coroutine runs it up to its
 * first wait, which lets the tests check the opening state before any tick.
 */
#include "frontend/menu_animations.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {
namespace {

using ostrel::Vector3;
using ostrel::Vector4;

class AnimationTest : public ::testing::Test {
 protected:
  // Ticks until the engine clock has advanced by the given seconds. The small margin stops
  // rounding in the summed steps from causing one tick too many.
  void Run(float seconds, float dt = 0.01f) {
    const double end = ostrel::Time::timeAsDouble() + seconds;
    while (ostrel::Time::timeAsDouble() < end - 1e-6) engine.Tick(dt);
  }
  // The test framework builds a new fixture for each test, so each one gets its own engine.
  ostrel::Engine engine;
};

TEST_F(AnimationTest, CascadesOfNoneOneAndThreeEntries) {
  // No entries covers the path that skips the cascade, one covers a fall with no successor, and
  // three covers the handover from entry to entry.
  for (int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    ostrel::GameObject* list = ostrel::GameObject::Create("List");
    auto* grid = list->AddComponent<ostrel::ui::UIGrid>();
    grid->cellWidth = 720;
    grid->cellHeight = 120;
    auto* cascade = list->AddComponent<CascadingElements>();
    for (int i = 0; i < count; ++i)
      cascade->Elements.emplace_back(ostrel::ui::UITools::AddChild(list, "Entry" + std::to_string(i))->transform());
    bool done = false;
    // The lambda captures nothing and takes pointers as parameters, because parameters are copied
    // into the coroutine's frame while captures would die with the temporary lambda.
    cascade->StartCoroutine([](CascadingElements* c, bool* d) -> ostrel::Routine {
      ostrel::Routine fall = c->CoroutineFallFromTop();
      co_await std::move(fall);
      *d = true;
    }(cascade, &done));
    // Each entry starts hidden at the top, with a panel that puts it above the next.
    for (int i = 0; i < count; ++i) {
      ostrel::Transform* e = cascade->Elements[static_cast<size_t>(i)].get();
      auto* panel = e->gameObject()->GetComponent<ostrel::ui::UIPanel>();
      ASSERT_NE(panel, nullptr);
      EXPECT_EQ(panel->depth(), 7 - i);
      // Entry 0 is left out because the cascade shows it before its first wait.
      if (i > 0) {
        EXPECT_FALSE(e->gameObject()->activeSelf());
      }
    }
    EXPECT_EQ(cascade->_cellWidth, 0.0f);  // a single column
    // Each entry takes 0.21 seconds and the rest is slack for frame rounding and the final
    // end-of-frame wait; three entries run for 0.68 seconds.
    Run(0.21f * static_cast<float>(count) + 0.05f);
    EXPECT_TRUE(done);
    for (int i = 0; i < count; ++i) {
      ostrel::Transform* e = cascade->Elements[static_cast<size_t>(i)].get();
      EXPECT_TRUE(e->gameObject()->activeSelf());
      EXPECT_EQ(e->localPosition(), Vector3(0, -120.0f * static_cast<float>(i), 0));
      EXPECT_EQ(e->gameObject()->GetComponent<ostrel::ui::UIPanel>(), nullptr);  // removed at the end
    }
    ostrel::Object::DestroyImmediate(list);
  }
}

TEST_F(AnimationTest, TheCurtainOpensOnAQuarterSineAndWidens) {
  struct Sample {
    // A third of the time gives the sine of 30 degrees, 0.5, and a time past the end stays at 1.
    float at, expected;
  } samples[] = {{0.0f, 0.0f}, {1.1375f / 3.0f, 0.5f}, {1.1375f, 1.0f}, {2.0f, 1.0f}};
  for (const Sample& s : samples) EXPECT_NEAR(CurtainFading::CurtainProgress(s.at, 1.1375f), s.expected, 1e-5f);

  ostrel::GameObject* go = ostrel::GameObject::Create("Curtain");
  auto* panel = go->AddComponent<ostrel::ui::UIPanel>();
  panel->clipping = ostrel::ui::UIPanel::Clipping::SoftClip;
  panel->SetBaseClipRegion(Vector4(10, 20, 400, 300));
  panel->clipSoftness = ostrel::Vector2(8, 8);
  auto* curtain = go->AddComponent<CurtainFading>();
  curtain->StartCoroutine(curtain->FadeIn());
  EXPECT_NEAR(panel->baseClipRegion().z, 16.0f, 1.0f);  // twice the softness at the start
  Run(1.1375f / 3.0f);
  // Halfway between 16 and 400 is 208. The width grows by about 4.6 per tick here, so the
  // tolerance allows for roughly two ticks.
  EXPECT_NEAR(panel->baseClipRegion().z, 16.0f + 0.5f * (400.0f - 16.0f), 12.0f);
  EXPECT_FLOAT_EQ(panel->baseClipRegion().x, 10.0f);
  EXPECT_FLOAT_EQ(panel->baseClipRegion().w, 300.0f);
  Run(1.0f);
  // Exact equality holds because the routine finishes by assigning the saved region, not a
  // computed one.
  EXPECT_EQ(panel->baseClipRegion(), Vector4(10, 20, 400, 300));
  curtain->StartCoroutine(curtain->WideClipping());
  Run(0.4f);
  // 400 times 1.25; the 0.4 seconds outlast the 0.35 of the widening.
  EXPECT_FLOAT_EQ(panel->baseClipRegion().z, 500.0f);
  curtain->StartCoroutine(curtain->NarrowClipping());
  Run(0.4f);
  EXPECT_FLOAT_EQ(panel->baseClipRegion().z, 400.0f);
}

TEST_F(AnimationTest, HideAllFixesTheOrnamentOnceAndShowTitlePicksALogo) {
  ostrel::GameObject* root = ostrel::GameObject::Create("Logo");
  auto* logo = root->AddComponent<TitleLogoAnimation>();
  ostrel::GameObject* right = ostrel::ui::UITools::AddChild(root, "Right");
  right->transform()->SetLocalPosition(Vector3(120, -62, 0));
  auto* tween = right->AddComponent<ostrel::ui::TweenPosition>();
  tween->from = Vector3(0, -62, 0);
  tween->to = Vector3(0, -62, 0);
  tween->SetEnabled(false);
  logo->TweenTitleRightPiece = tween;
  logo->AlternativeLogo = ostrel::ui::UITools::AddChild(root, "Alternative");
  ostrel::GameObject* title = ostrel::ui::UITools::AddChild(root, "Title");
  auto* titleTween = title->AddComponent<ostrel::ui::TweenPosition>();
  titleTween->SetEnabled(false);
  logo->TweenTitle = titleTween;
  // Subtitle, ring and left piece are unset, so this also shows that missing parts are skipped.
  // The tween starts at x 0, not 14 short of 120, and so it is rewritten.
  logo->HideAll();
  EXPECT_EQ(tween->from, Vector3(106, -62, 0));
  EXPECT_EQ(tween->to, Vector3(120, -62, 0));
  EXPECT_FALSE(title->activeSelf());
  EXPECT_FALSE(logo->AlternativeLogo->activeSelf());
  logo->HideAll();  // already 14 units: unchanged
  EXPECT_EQ(tween->from, Vector3(106, -62, 0));
  logo->ShowTitle(true);
  EXPECT_TRUE(logo->AlternativeLogo->activeSelf());
  EXPECT_FALSE(title->activeSelf());
  logo->ShowTitle(false);
  EXPECT_FALSE(logo->AlternativeLogo->activeSelf());
  EXPECT_TRUE(title->activeSelf());
}

}  // namespace
}  // namespace MOSK::VARN
