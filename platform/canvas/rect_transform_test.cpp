/*
 * Checks rect arithmetic, size notifications, canvas scaling and canvas group lookup on small
 * trees built under a test canvas. Most layout checks compare WorldRect, in screen pixels, with
 * values worked out from the anchors and offsets. Screen changes are followed by Frame() before
 * results are read, so the canvas has a chance to take the new size. Some tests reuse the same
 * rect or scaler through several steps, so the order of their statements matters.
 */
#include "platform/canvas/rect_transform.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {
namespace {

using testing::AddRect;
using testing::WorldRect;

class RectTransformTest : public ::testing::Test, public testing::CanvasTestBase {};

// Being both a component and a listener is what lets parts() find it through its cast to
// IRectTransformListener.
class SizeRecorder : public Behaviour, public IRectTransformListener {
 public:
  void OnRectTransformDimensionsChange() override { ++calls; }
  int calls = 0;
};

TEST_F(RectTransformTest, RectOffsetsAndEdges) {
  Canvas* canvas = MakeCanvas();
  RectTransform* root = canvas->GetComponent<RectTransform>();
  RectTransform* rt = AddRect(root, "r", Vector2(100, 50));
  rt->SetPivot(Vector2(0, 1));
  // The pivot is at the top left, so the rect runs from 0 to 100 in x and from -50 to 0 in y.
  EXPECT_EQ(rt->rect(), Rect(0, -50, 100, 50));
  rt->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  // With anchors on the parent's corners, the offsets become insets: on a 1920 x 1080 canvas the
  // edges are 10, 20, 1920 - 30 = 1890 and 1080 - 40 = 1040.
  rt->SetOffsetMin(Vector2(10, 20));
  rt->SetOffsetMax(Vector2(-30, -40));
  EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
  EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));
  const Rect w = WorldRect(*rt);
  EXPECT_FLOAT_EQ(w.x, 10);
  EXPECT_FLOAT_EQ(w.y, 20);
  EXPECT_FLOAT_EQ(w.xMax(), 1890);
  EXPECT_FLOAT_EQ(w.yMax(), 1040);

  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
  EXPECT_FLOAT_EQ(rt->rect().width, 300);
  EXPECT_EQ(rt->anchorMin(), Vector2(0, 0));
  // Both x anchors move to the right edge, giving xMax = 1920 - 15 = 1905. The vertical anchors
  // stay stretched.
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 15, 120);
  const Rect e = WorldRect(*rt);
  EXPECT_FLOAT_EQ(e.xMax(), 1905);
  EXPECT_FLOAT_EQ(e.width, 120);

  // Bounds of a child relative to its parent, in the parent's local space.
  RectTransform* child = AddRect(rt, "c", Vector2(40, 20));
  const Bounds b = RectTransformUtility::CalculateRelativeBounds(*rt, *child);
  EXPECT_NEAR(b.size().x, 40, 1e-3);
  // The child is centred on the parent's rect, not on its pivot. With pivot x at 0 and width 120,
  // that centre is at 60.
  EXPECT_NEAR(b.center.x, rt->rect().center().x, 1e-3);
}

TEST_F(RectTransformTest, SizeChangesReachListenersOfTheTree) {
  Canvas* canvas = MakeCanvas();
  RectTransform* root = canvas->GetComponent<RectTransform>();
  RectTransform* stretch = AddRect(root, "s");
  stretch->SetAnchors(Vector2::zero, Vector2::one);
  // A zero delta with full-stretch anchors makes the size equal to the parent's.
  stretch->SetSizeDelta(Vector2::zero);
  // The recorder is added after the anchors and size are set, so those edits do not count as
  // calls.
  auto* rec = stretch->gameObject()->AddComponent<SizeRecorder>();
  RectTransform* fixed = AddRect(root, "f");
  auto* fixedRec = fixed->gameObject()->AddComponent<SizeRecorder>();
  SetScreen(1280, 720);
  Frame();
  EXPECT_EQ(rec->calls, 1);
  // The resize visits this rect too, but its anchors coincide and its size stays the same, so no
  // callback is made.
  EXPECT_EQ(fixedRec->calls, 0);
  EXPECT_EQ(stretch->rect().size(), Vector2(1280, 720));
  fixed->SetAnchoredPosition(Vector2(5, 5));  // a move is no size change
  EXPECT_EQ(fixedRec->calls, 0);
}

// Runs four screens through each of four scaler setups and checks that anchored rects keep their
// margins in canvas units, which become margin times scale in pixels.
TEST_F(RectTransformTest, AnchorsOnResizedCanvasesInEveryScalerMode) {
  struct Mode {
    const char* name;
    CanvasScaler::ScaleMode mode;
    CanvasScaler::ScreenMatchMode match;
  };
  const Mode modes[] = {
      {"constant 1.5", CanvasScaler::ScaleMode::ConstantPixelSize, CanvasScaler::ScreenMatchMode::Expand},
      {"match 0.5", CanvasScaler::ScaleMode::ScaleWithScreenSize, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight},
      {"expand", CanvasScaler::ScaleMode::ScaleWithScreenSize, CanvasScaler::ScreenMatchMode::Expand},
      {"shrink", CanvasScaler::ScaleMode::ScaleWithScreenSize, CanvasScaler::ScreenMatchMode::Shrink},
  };
  struct Screen {
    int w, h;
    // The position in this array must match the order of modes. For 1080 x 1920 the ratios are
    // 0.5625 and 1.777778: expand takes the smaller, shrink the larger, and an even match gives
    // their geometric mean, 1.0.
    float scale[4];  // per mode above, reference 1920 x 1080
  };
  const Screen screens[] = {
      {1920, 1080, {1.5f, 1.0f, 1.0f, 1.0f}},
      {1280, 720, {1.5f, 0.666667f, 0.666667f, 0.666667f}},
      {1080, 1920, {1.5f, 1.0f, 0.5625f, 1.777778f}},
      {2560, 1080, {1.5f, 1.154701f, 1.0f, 1.333333f}},
  };
  Canvas* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->SetReferenceResolution(Vector2(1920, 1080));
  // The expected scales show this factor only in the constant-size mode; the other modes derive
  // theirs from the screen and the reference.
  scaler->SetScaleFactor(1.5f);
  scaler->SetMatchWidthOrHeight(0.5f);
  RectTransform* root = canvas->GetComponent<RectTransform>();
  RectTransform* corner = AddRect(root, "corner", Vector2(100, 50));
  corner->SetAnchors(Vector2::one, Vector2::one);
  corner->SetPivot(Vector2::one);
  corner->SetAnchoredPosition(Vector2(-10, -20));
  RectTransform* centre = AddRect(root, "centre", Vector2(200, 100));
  centre->SetAnchoredPosition(Vector2(30, 40));
  RectTransform* stretch = AddRect(root, "stretch");
  stretch->SetAnchors(Vector2::zero, Vector2::one);
  stretch->SetOffsetMin(Vector2(10, 20));
  stretch->SetOffsetMax(Vector2(-30, -40));

  // One canvas serves all combinations, so each step also checks that layout recovers from the
  // previous size and mode.
  for (int m = 0; m < 4; ++m) {
    scaler->SetUiScaleMode(modes[m].mode);
    scaler->SetScreenMatchMode(modes[m].match);
    for (const Screen& sc : screens) {
      SCOPED_TRACE(std::string(modes[m].name) + " at " + std::to_string(sc.w) + "x" + std::to_string(sc.h));
      SetScreen(sc.w, sc.h);
      Frame();
      const float s = sc.scale[m];
      const float W = static_cast<float>(sc.w), H = static_cast<float>(sc.h);
      EXPECT_NEAR(canvas->scaleFactor(), s, 1e-4);
      // The root rect is in canvas units, hence the division: 1280 pixels at 0.666667 is 1920
      // units wide.
      EXPECT_NEAR(root->rect().width, W / s, 0.01f);
      EXPECT_NEAR(root->rect().height, H / s, 0.01f);
      const Rect c = WorldRect(*corner);
      // Anchors and pivot are all at the top right, so the inset is exact: at 1280 pixels and
      // scale 0.666667, xMax is about 1280 - 6.67 = 1273.33.
      EXPECT_NEAR(c.xMax(), W - 10 * s, 0.01f);
      EXPECT_NEAR(c.yMax(), H - 20 * s, 0.01f);
      EXPECT_NEAR(c.width, 100 * s, 0.01f);
      const Rect m2 = WorldRect(*centre);
      EXPECT_NEAR(m2.center().x, W / 2 + 30 * s, 0.01f);
      EXPECT_NEAR(m2.center().y, H / 2 + 40 * s, 0.01f);
      EXPECT_NEAR(m2.height, 100 * s, 0.01f);
      const Rect st = WorldRect(*stretch);
      EXPECT_NEAR(st.x, 10 * s, 0.01f);
      EXPECT_NEAR(st.y, 20 * s, 0.01f);
      // At 1280 pixels and scale 0.666667 the right margin of 30 units is 20 pixels, so the edge
      // lies at 1260.
      EXPECT_NEAR(st.xMax(), W - 30 * s, 0.01f);
      EXPECT_NEAR(st.yMax(), H - 40 * s, 0.01f);
    }
  }
  // The example of a portrait screen under a landscape reference.
  SetScreen(1080, 1920);
  // The scaler is still in its scale-with-screen mode from the last loop pass, so only the match
  // mode is switched. Expand gives 1920 / 0.5625 = 3413.33 units of height, and shrink gives 1080
  // / 1.777778 = 607.5 units of width.
  scaler->SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Expand);
  Frame();
  EXPECT_NEAR(root->rect().height, 3413.33f, 0.01f);
  scaler->SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Shrink);
  Frame();
  EXPECT_NEAR(root->rect().width, 607.5f, 0.01f);
}

TEST_F(RectTransformTest, NearestCanvasAndGroupsCombine) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = AddRect(canvas->gameObject(), "panel");
  RectTransform* leaf = AddRect(panel, "leaf");
  EXPECT_EQ(Canvas::Nearest(leaf->gameObject()), canvas);
  auto* outer = canvas->gameObject()->AddComponent<CanvasGroup>();
  outer->alpha = 0.5f;
  outer->interactable = false;
  auto* inner = panel->gameObject()->AddComponent<CanvasGroup>();
  inner->alpha = 0.5f;
  auto c = CanvasGroup::Of(leaf->gameObject());
  // Alphas multiply down the tree, 0.5 * 0.5 = 0.25, while one non-interactable group is enough to
  // turn the leaf off.
  EXPECT_FLOAT_EQ(c.alpha, 0.25f);
  EXPECT_FALSE(c.interactable);
  EXPECT_TRUE(c.blocksRaycasts);
  // From here the inner group cuts off the outer one, so its own alpha of 0.5 and its interactable
  // state stand alone.
  inner->ignoreParentGroups = true;
  c = CanvasGroup::Of(leaf->gameObject());
  EXPECT_FLOAT_EQ(c.alpha, 0.5f);
  EXPECT_TRUE(c.interactable);
}

}  // namespace
}  // namespace ostrel::canvas
