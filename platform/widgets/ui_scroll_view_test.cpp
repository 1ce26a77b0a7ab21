/*
 * Drives a scroll view through engine ticks and checks where its content ends up. Build makes a
 * panel with five child widgets; the tests then press, drag, scroll, move a bar or centre a child,
 * and let frames run so that momentum and springs play out. In the vertical tests the expected
 * positions follow from content 240 high in a window of 100, which leaves 140 units to scroll.
 */
#include "platform/widgets/ui_scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/spring_panel.h"
#include "platform/widgets/ui_center_on_child.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_progress_bar.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class ScrollViewTest : public ::testing::Test {
 protected:
  // A 200 x 100 window over five 180 x 40 rows spaced 50 apart (240 high).
  void Build(UIScrollView::Movement movement) {
    GameObject* go = GameObject::Create("view");
    panel = go->AddComponent<UIPanel>();
    panel->clipping = UIPanel::Clipping::SoftClip;
    panel->SetBaseClipRegion(Vector4(0, 0, 200, 100));
    view = go->AddComponent<UIScrollView>();
    view->movement = movement;
    for (int i = 0; i < 5; ++i) {
      UIWidget* w = UITools::AddWidget<UIWidget>(go, i);
      w->SetPivot(Pivot::Top);
      if (movement == UIScrollView::Movement::Vertical) {
        w->SetDimensions(180, 40);
        // With a top pivot, row i covers y from -50i down to -50i - 40, so the content runs from 0
        // to -240.
        w->transform()->SetLocalPosition(Vector3(0, -50.0f * i, 0));
      } else {
        w->SetDimensions(80, 80);
        w->transform()->SetLocalPosition(Vector3(100.0f * i, 40, 0));
      }
      rows.push_back(w);
    }
  }
  float ContentY() const { return view->transform()->localPosition().y; }
  // The top of the content relative to the top of the window.
  float TopGap() const {
    const Bounds b = view->bounds();
    // Positive once the content is scrolled up past the window's top edge, negative when it has
    // been pulled down below it.
    return b.max().y - panel->localCorners()[1].y;
  }
  Engine engine;
  UIPanel* panel = nullptr;
  UIScrollView* view = nullptr;
  std::vector<UIWidget*> rows;
};

TEST_F(ScrollViewTest, ResetPositionShowsTheTopOfTheContent) {
  Build(UIScrollView::Movement::Vertical);
  view->ResetPosition();
  EXPECT_FLOAT_EQ(TopGap(), 0.0f);
  // The window's top is at 50 and the content's top starts at 0, so the view has to rise by 50.
  EXPECT_FLOAT_EQ(ContentY(), 50.0f);
  // The window stays where it was on screen.
  EXPECT_FLOAT_EQ(panel->worldCorners()[1].y, 50.0f);
  EXPECT_FALSE(view->shouldMoveHorizontally());
  EXPECT_TRUE(view->shouldMoveVertically());
}

TEST_F(ScrollViewTest, DragMovesTheContentAndMomentumDecaysAfterRelease) {
  Build(UIScrollView::Movement::Vertical);
  view->ResetPosition();
  view->Press(true);
  for (int i = 0; i < 3; ++i) {
    engine.Tick(kDt);
    view->Drag(Vector2(25, 10));  // sideways movement is ignored
  }
  EXPECT_FLOAT_EQ(ContentY(), 80.0f);
  EXPECT_FLOAT_EQ(view->transform()->localPosition().x, 0.0f);
  view->Press(false);
  float last = ContentY(), lastStep = 1e9f;
  int moving = 0;
  for (int i = 0; i < 600; ++i) {
    engine.Tick(kDt);
    const float step = ContentY() - last;
    // A frame without movement means the momentum has run out, so the loop normally ends here and
    // not at its limit of 600.
    if (step <= 0.0f) break;
    EXPECT_LT(step, lastStep);  // slows down every frame
    lastStep = step;
    last = ContentY();
    ++moving;
  }
  EXPECT_GT(moving, 30);
  EXPECT_LT(moving, 600);
  // Three drags of 10 leave a momentum near 9.6. By the conversion Scroll uses, 0.06 / 0.009, that
  // carries the content about 64 units beyond 80, short of the lower end at 190, so no spring
  // takes part.
  EXPECT_GT(ContentY(), 120.0f);
  EXPECT_EQ(view->currentMomentum(), Vector3::zero);
}

TEST_F(ScrollViewTest, ContentDraggedPastTheTopSpringsBack) {
  Build(UIScrollView::Movement::Vertical);
  view->ResetPosition();
  view->Press(true);
  engine.Tick(kDt);
  view->Drag(Vector2(0, -20));
  EXPECT_FLOAT_EQ(ContentY(), 30.0f);
  engine.Tick(kDt);
  view->Drag(Vector2(0, -20));  // already past the top: moves half as far
  EXPECT_FLOAT_EQ(ContentY(), 20.0f);
  view->Press(false);
  SpringPanel* spring = view->GetComponent<SpringPanel>();
  ASSERT_NE(spring, nullptr);
  EXPECT_TRUE(spring->enabled());
  // The release aims the spring at 20 + 30 = 50. Momentum left from the drags is dropped in
  // LateUpdate, which begins the spring again towards the same place.
  engine.TickFrames(120, kDt);
  EXPECT_FALSE(spring->enabled());
  EXPECT_FLOAT_EQ(ContentY(), 50.0f);
  EXPECT_FLOAT_EQ(TopGap(), 0.0f);
}

TEST_F(ScrollViewTest, WheelScrollsAndDisableDragIfFitsHoldsShortContent) {
  Build(UIScrollView::Movement::Vertical);
  view->ResetPosition();
  view->dragEffect = UIScrollView::DragEffect::Momentum;
  view->Scroll(-1.0f);  // towards the user: later rows come up
  engine.TickFrames(300, kDt);
  EXPECT_NEAR(ContentY(), 50.0f + 25.0f, 0.5f);  // factor 0.25 of 100 units per notch

  // The two rows left are 90 high in a window of 100, so with disableDragIfFits the press is
  // refused and the drag has no effect.
  for (size_t i = 2; i < rows.size(); ++i) rows[i]->gameObject()->SetActive(false);
  view->disableDragIfFits = true;
  const float before = ContentY();
  view->Press(true);
  view->Drag(Vector2(0, 30));
  EXPECT_EQ(ContentY(), before);
}

TEST_F(ScrollViewTest, ScrollBarFollowsTheContentAndMovesIt) {
  Build(UIScrollView::Movement::Vertical);
  GameObject* barGo = GameObject::Create("bar");
  auto* bar = barGo->AddComponent<UIScrollBar>();
  UIWidget* track = UITools::AddWidget<UIWidget>(barGo, 0, "track");
  track->SetDimensions(10, 100);
  UIWidget* thumb = UITools::AddWidget<UIWidget>(barGo, 1, "thumb");
  bar->backgroundWidget = track;
  bar->foregroundWidget = thumb;
  bar->fillDirection = UIProgressBar::FillDirection::TopToBottom;
  // Has to be set before the view's Start runs, because that is where the view subscribes to the
  // bar's onChange.
  view->verticalScrollBar = bar;
  view->ResetPosition();
  engine.Tick(kDt);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_NEAR(bar->barSize(), 100.0f / 240.0f, 1e-5f);
  EXPECT_EQ(thumb->height(), 42);  // 100 * 100 / 240, rounded
  bar->SetValue(1.0f);             // the user drags the thumb to the bottom
  // The reset position of 50 plus the hidden height, 240 - 100 = 140.
  EXPECT_FLOAT_EQ(ContentY(), 50.0f + 140.0f);
}

TEST_F(ScrollViewTest, CenterOnChildSpringsTheChildToTheMiddle) {
  Build(UIScrollView::Movement::Horizontal);
  GameObject* content = rows[0]->gameObject()->transform()->parent()->gameObject();
  // Centre on the children of the view itself.
  auto* centre = content->AddComponent<UICenterOnChild>();
  GameObject* centred = nullptr;
  centre->onCenter = [&](GameObject* go) { centred = go; };
  engine.TickFrames(200, kDt);  // at start it centres the nearest child
  EXPECT_EQ(centred, rows[0]->gameObject());
  centre->CenterOn(rows[3]->transform());
  engine.TickFrames(200, kDt);
  EXPECT_EQ(centred, rows[3]->gameObject());
  // Row 3 starts at x 300, so the view has to slide left by 300. That is within reach, as the
  // content's right end at 440 meets the window's edge only after 340.
  EXPECT_NEAR(rows[3]->transform()->position().x, 0.0f, 1e-3f);
  EXPECT_FALSE(view->GetComponent<SpringPanel>()->enabled());
}

}  // namespace
}  // namespace ostrel::ui
