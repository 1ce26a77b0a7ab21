// Paints the test scene with the software renderer into an off-screen
// surface and reads the pixels back: no display needed.
#include <gtest/gtest.h>

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/world/screen.h"
#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"

namespace ostrel::render {
namespace {

using testing::kHeight;
using testing::kWidth;

// A frame's pixels addressed from the top-left corner.
struct Pixels {
  // The pixels are copied, so the picture stays as it was when later frames are painted.
  explicit Pixels(const Texture2D& t) : w(t.width()), h(t.height()), data(t.GetPixels32()) {}
  // The texture keeps its bottom row first: with a height of 240, row 0 from the top is stored row
  // 239. Nothing checks the range, so callers must stay inside w and h.
  Color32 operator()(int x, int yFromTop) const { return data[static_cast<size_t>(h - 1 - yFromTop) * w + x]; }
  int w, h;
  std::vector<Color32> data;
};

// The limit of 30 lies below the background's 51, so only strokes of dark text count and the paler
// pixels at their edges do not.
bool Dark(const Color32& c) { return c.r < 30 && c.g < 30 && c.b < 30; }

class OffscreenPaintTest : public ::testing::Test {
 protected:
  // The surface is opened before the scene is built. If opening fails, the fatal check ends the
  // set-up and the test body does not run.
  void SetUp() override {
    Screen::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.OpenOffscreen(kWidth, kHeight, &error)) << error;
    testing::Build(scene);
  }
  void TearDown() override {
    backend.Close();
    Screen::ResetForTests();
  }
  // Runs one engine step, paints it and reads it back. ASSERT cannot be used in a function that
  // returns a value, so a failed read is recorded as a failure and a 1 x 1 picture is returned
  // instead of reading through null.
  Pixels Frame() {
    engine.Tick(0.02f);
    backend.Present();
    auto frame = backend.ReadPixels();
    EXPECT_NE(frame, nullptr);
    return frame ? Pixels(*frame) : Pixels(Texture2D(1, 1));
  }
  Engine engine;
  WindowBackend backend;
  testing::TestScene scene;
};

TEST_F(OffscreenPaintTest, EveryPieceShowsItsColourWhereItStands) {
  const Pixels frame = Frame();
  // The size is checked first because the probes below address pixels without a range check.
  ASSERT_EQ(frame.w, kWidth);
  ASSERT_EQ(frame.h, kHeight);
  struct Probe {
    const char* what;
    int x, y;
    Color32 colour;
  } probes[] = {
      {"background", 5, 5, Color32(51, 51, 51, 255)},
      {"tile mesh", 112, 120, Color32(255, 0, 0, 255)},
      {"sprite renderer", 208, 120, Color32(0, 255, 0, 255)},
      {"sliced sprite", 60, 40, Color32(Color::yellow)},
      {"button", 260, 40, Color32(255, 255, 255, 255)},
      {"clipped bar inside its panel", 160, 200, Color32(0, 0, 255, 255)},
      {"clipped bar cut off left of its panel", 60, 200, Color32(51, 51, 51, 255)},
      {"clipped bar cut off right of its panel", 260, 200, Color32(51, 51, 51, 255)},
  };
  for (const Probe& p : probes) {
    const Color32 c = frame(p.x, p.y);
    // Each colour channel may be off by 2 for blending and rounding; alpha is not compared.
    EXPECT_TRUE(std::abs(c.r - p.colour.r) <= 2 && std::abs(c.g - p.colour.g) <= 2 && std::abs(c.b - p.colour.b) <= 2)
        << p.what << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  // Nothing of the clipped bar outside the panel's rectangle (110..210 x 180..220).
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Color32 c = frame(x, y);
      // Only strongly blue pixels count as the bar, which no other piece of this scene resembles;
      // its 100 x 40 clip must hold them all.
      if (c.b > 200 && c.r < 50 && c.g < 50) {
        EXPECT_TRUE(x >= 110 && x < 210 && y >= 180 && y < 220) << x << "," << y;
      }
    }
}

TEST_F(OffscreenPaintTest, TextIsDrawnInsideTheLabelsRectangle) {
  // Without the font no letter would be painted, and the count at the end would fail for a reason
  // that has nothing to do with placement.
  if (!backend.fonts().available()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const Pixels frame = Frame();
  int dark = 0;
  // The label: 200 x 30 around (160, 160).
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Dark(frame(x, y))) {
        ++dark;
        EXPECT_TRUE(x >= 60 && x < 260 && y >= 145 && y < 175) << x << "," << y;
      }
  // The position check passes on an empty picture, so a least number of dark pixels is needed as
  // well.
  EXPECT_GT(dark, 40);
}

TEST_F(OffscreenPaintTest, ChangedTexturesUploadAgainAndSepiaTurnsColoursBrown) {
  // This first frame puts the sprite's texture into the painter's cache, so the change below has
  // to replace a copy that already exists.
  Frame();
  const auto tex = scene.sprite->sprite()->texture();
  tex->SetPixels32(std::vector<Color32>(48 * 48, Color32(128, 128, 128, 255)));
  tex->Apply(false);
  Pixels frame = Frame();
  EXPECT_EQ(frame(208, 120), Color32(128, 128, 128, 255));
  auto material = std::make_shared<Material>("Sepia");
  material->SetFloat("_SepiaFactor", 1.0f);
  scene.sprite->SetSharedMaterial(material);
  frame = Frame();
  const Color32 c = frame(208, 120);
  // Grey 128 at full sepia becomes about (173, 154, 120), which is why red must exceed green and
  // green exceed blue.
  EXPECT_GT(c.r, c.g);
  EXPECT_GT(c.g, c.b);
}

TEST_F(OffscreenPaintTest, CanvasesDrawOverTheWidgetTreesInScreenPixels) {
  GameObject* root = GameObject::Create("Canvas");
  root->AddComponent<canvas::Canvas>();
  // Offsets run from the canvas's centre with y upwards: (-100, 80) is pixel (160 - 100, 120 - 80)
  // = (60, 40).
  auto child = [&](const char* name, Vector2 size, Vector2 at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(root->transform(), false);
    canvas::RectTransform* rt = canvas::RectTransform::Of(go);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(at);
    return go;
  };
  // Over the sliced sprite (pixel 60, 40 from the top-left): the canvas is drawn after the widgets.
  child("Image", Vector2(20, 10), Vector2(-100, 80))->AddComponent<canvas::Image>()->SetColor(Color::magenta);
  auto* text = child("Text", Vector2(200, 40), Vector2(0, -100))->AddComponent<canvas::Text>();
  text->SetFontSize(24);
  text->SetColor(Color::black);
  text->SetText("Canvas");
  const Pixels frame = Frame();
  EXPECT_EQ(frame(60, 40), Color32(255, 0, 255, 255));
  // The image is 20 wide and spans 50..70, so x = 75 is just outside it but still on the sprite,
  // which spans 20..100.
  EXPECT_EQ(frame(75, 40), Color32(Color::yellow));  // beside the image, the sprite below shows
  int dark = 0;
  // The text's rectangle, 200 x 40 around pixel (160, 220), is exactly the range of these loops.
  for (int y = 200; y < 240; ++y)
    for (int x = 60; x < 260; ++x) dark += Dark(frame(x, y)) ? 1 : 0;
  if (backend.fonts().available()) {
    EXPECT_GT(dark, 40);
  }
}

}  // namespace
}  // namespace ostrel::render
