/*
 * Checks which graphics reach the draw list, in what order, and with what colour, clip, texture
 * and text. Small canvas trees are built from named objects and the resulting items are compared
 * by name, so a missing, extra or misplaced item shows up in one comparison. The exact coordinates
 * rest on the 1920 x 1080 test screen, whose centre is (960, 540).
 */
#include "platform/canvas/draw_list.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/game_object.h"

namespace ostrel::canvas {
namespace {

using testing::AddRect;

class DrawListTest : public ::testing::Test, public testing::CanvasTestBase {
 protected:
  Image* Quad(RectTransform* parent, const char* name, Vector2 size, Vector2 pos = {}) {
    RectTransform* rt = AddRect(parent, name, size);
    rt->SetAnchoredPosition(pos);
    return rt->gameObject()->AddComponent<Image>();
  }
  static std::vector<std::string> Names(const std::vector<DrawItem>& items) {
    std::vector<std::string> out;
    for (const DrawItem& i : items) out.push_back(i.graphic->gameObject()->name());
    return out;
  }
};

TEST_F(DrawListTest, AnEmptyTextDrawsNothing) {
  Canvas* canvas = MakeCanvas("canvas");
  RectTransform* root = canvas->GetComponent<RectTransform>();
  auto* empty = AddRect(root, "empty", {200, 40})->gameObject()->AddComponent<Text>();
  auto* filled = AddRect(root, "filled", {200, 40})->gameObject()->AddComponent<Text>();
  filled->SetText("ab");
  const auto items = CanvasDrawList::Build(*canvas);
  EXPECT_EQ(Names(items), std::vector<std::string>{"filled"});
  EXPECT_FALSE(items.at(0).textRuns.empty());
  // The same object appears once it has text, and it comes first because it was added first.
  empty->SetText("now");
  EXPECT_EQ(Names(CanvasDrawList::Build(*canvas)), (std::vector<std::string>{"empty", "filled"}));
}

TEST_F(DrawListTest, OrderByCanvasThenHierarchyAndWhatIsLeftOut) {
  // The canvas with the higher sorting order is made first, so creation order alone would give the
  // wrong result.
  Canvas* top = MakeCanvas("top", 5);
  Canvas* bottom = MakeCanvas("bottom", -1);
  RectTransform* t = top->GetComponent<RectTransform>();
  RectTransform* b = bottom->GetComponent<RectTransform>();
  Image* parent = Quad(t, "parent", {200, 200});
  Quad(parent->rectTransform(), "child", {50, 50});
  Quad(t, "sibling", {10, 10});
  Quad(b, "under", {10, 10});
  Quad(t, "culled", {10, 10})->canvasRenderer()->SetCull(true);
  Quad(t, "disabled", {10, 10})->SetEnabled(false);
  Image* hidden = Quad(t, "inactive", {10, 10});
  hidden->gameObject()->SetActive(false);
  RectTransform* sub = AddRect(t, "subcanvas", {10, 10});
  // The quad below is itself active and enabled; the disabled canvas above it is what leaves it
  // out.
  sub->gameObject()->AddComponent<Canvas>()->SetEnabled(false);
  Quad(sub, "in-disabled-canvas", {10, 10});
  EXPECT_EQ(Names(CanvasDrawList::Build()), (std::vector<std::string>{"under", "parent", "child", "sibling"}));
  EXPECT_EQ(Names(CanvasDrawList::Build(*top)), (std::vector<std::string>{"parent", "child", "sibling"}));
  EXPECT_EQ(Names(CanvasDrawList::Build(*bottom)), (std::vector<std::string>{"under"}));
  bottom->SetEnabled(false);
  EXPECT_TRUE(CanvasDrawList::Build(*bottom).empty());
}

// The panel at the centre covers x 910 to 1010 and y 490 to 590, which is the clip rect for
// everything inside it.
TEST_F(DrawListTest, ColourGroupAlphaClipAndText) {
  Canvas* canvas = MakeCanvas();
  RectTransform* root = canvas->GetComponent<RectTransform>();
  RectTransform* panel = AddRect(root, "panel", {100, 100});
  auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  // The mask goes on clipping its children although its own graphic is not shown.
  panel->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
  Image* inside = Quad(panel, "inside", {20, 20});
  inside->SetColor(Color(1, 0, 0, 0.8f));
  // Spans x 1250 to 1270, wholly right of the clip rect, so it gets no item.
  Quad(panel, "outside", {20, 20}, {300, 0});
  // Spans x 990 to 1030 across the clip edge at 1010. It stays in the list, with the clip rect
  // left for the backend to apply.
  Image* edge = Quad(panel, "edge", {40, 40}, {50, 0});
  // The sprite uses the left 32 of 64 texels and the full height, hence the UV width of 0.5.
  auto sprite = Sprite::Create(std::make_shared<Texture2D>(64, 32), Rect(0, 0, 32, 32));
  edge->SetSprite(sprite);
  RectTransform* lrt = AddRect(panel, "label", {100, 20});
  auto* label = lrt->gameObject()->AddComponent<Text>();
  label->SetFontSize(10);
  label->SetText("hi there");

  const auto items = CanvasDrawList::Build();
  ASSERT_EQ(Names(items), (std::vector<std::string>{"inside", "edge", "label"}));
  // The image's alpha of 0.8 times the group's 0.5.
  EXPECT_NEAR(items[0].color.a, 0.4f, 1e-5);
  EXPECT_TRUE(items[0].clipped);
  EXPECT_EQ(items[0].clipRect, Rect(910, 490, 100, 100));
  EXPECT_EQ(items[0].corners[0], Vector3(950, 530, 0));
  EXPECT_EQ(items[1].texture, sprite->texture());
  EXPECT_EQ(items[1].uv, Rect(0, 0, 0.5f, 1));
  ASSERT_EQ(items[2].textRuns.size(), 1u);
  EXPECT_EQ(items[2].textRuns[0].text, "hi there");
  // The label is 100 x 20, so its top-left corner is (960 - 50, 540 + 10).
  EXPECT_EQ(items[2].textRuns[0].origin, Vector3(910, 550, 0));
  EXPECT_NEAR(items[2].textRuns[0].color.a, 0.5f, 1e-5);
}

}  // namespace
}  // namespace ostrel::canvas
