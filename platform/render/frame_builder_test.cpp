/*
 * Checks the draw list of whole engine frames without painting them: a test builds the shared
 * scene or its own objects, changes them, takes a frame and searches the commands for the piece it
 * means. Pieces are told apart by their texture, by their colour, or by having no texture and
 * eighteen vertices. Expected positions are target pixels counted from the top-left corner, and a
 * later place in the list means painted on top. Screen and immediate-draw state is static, so the
 * fixture resets it around each test.
 */
#include "platform/render/frame_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/world/immediate_draw.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/render/render_testing.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_atlas.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_font.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_tools.h"

namespace ostrel::render {
namespace {

using testing::kHeight;
using testing::kWidth;

// The engine is a member, so it exists before a test body creates its first object and is still
// there when the frame is taken.
class FrameBuilderTest : public ::testing::Test {
 protected:
  // The window gets the same size that Frame() passes to Build, since pixel positions are checked
  // against that size both for widgets and for canvases.
  void SetUp() override {
    Screen::ResetForTests();
    Screen::BackendSetWindowSize(kWidth, kHeight);
    ImmediateDraw::ResetForTests();
  }
  // What one test leaves in the static state would otherwise reach the next; the full-screen quad
  // test, for one, adds a drawer and never takes it out itself.
  void TearDown() override {
    Screen::ResetForTests();
    ImmediateDraw::ResetForTests();
  }
  // The engine ticks once before the list is built, so a change a test has just made goes through
  // an update first. Each call is a new frame with a new list; a command found in an earlier list
  // says nothing about this one.
  DrawList Frame() {
    engine.Tick(0.02f);
    DrawList list;
    FrameBuilder::Build(kWidth, kHeight, list);
    return list;
  }
  // Collects the commands of one kind in painting order. The pointers lead into the list itself,
  // so the list must outlive them.
  template <typename T>
  static std::vector<const T*> All(const DrawList& list) {
    std::vector<const T*> out;
    for (const DrawCommand& c : list.commands)
      if (const auto* t = std::get_if<T>(&c)) out.push_back(t);
    return out;
  }
  // Gives the first command in painting order that uses the texture, or null when nothing was
  // drawn with it. Later commands with the same texture are not seen here; count them where that
  // matters.
  static const GeometryCommand* WithTexture(const DrawList& list, const Texture* texture) {
    for (const GeometryCommand* g : All<GeometryCommand>(list))
      if (g->texture.get() == texture) return g;
    return nullptr;
  }
  Engine engine;
};

// A font's symbol is measured as its sprite scaled to the line height, in the
// headless metrics too, and drawn as that sprite where the label puts it.
TEST_F(FrameBuilderTest, ASymbolOfTheLabelsFontIsItsAtlasSpriteTheLineHigh) {
  auto atlas = std::make_shared<ui::UIAtlas>("Icons");
  atlas->texture = std::make_shared<Texture2D>(64, 32);
  ui::UISpriteData box;
  box.name = "Box";
  box.x = 0;
  box.y = 0;
  // The sprite is 40 x 20 and the font size below is 20, so scaling it to the line height leaves
  // it at 40 x 20. A sprite of another height would change the expected widths.
  box.width = 40;
  box.height = 20;
  atlas->AddSprite(box);
  auto font = std::make_shared<ui::UIFont>("IconsFont");
  font->AddSymbol(U'\uF476', atlas, "Box");
  // The registry is reached through static calls, so the font is taken out again at the end of the
  // test.
  ui::UIFont::RegisterSymbolFont(font);
  // A lookup has to match both the font's name and the character; the two lines below get one of
  // them wrong each.
  EXPECT_EQ(ui::UIFont::SymbolFor("IconsFont", U'\uF476')->spriteName, "Box");
  EXPECT_EQ(ui::UIFont::SymbolFor("IconsFont", U'x'), nullptr);
  EXPECT_EQ(ui::UIFont::SymbolFor("Other", U'\uF476'), nullptr);

  testing::TestScene scene;
  testing::Build(scene);
  ui::UILabel* label = scene.label;
  label->SetFontName("IconsFont");
  label->SetFontSize(20);
  // With free resizing the label's width follows its text, which lets width() show what was
  // measured: 10 for the letter plus 40 for the symbol.
  label->SetOverflowMethod(ui::UILabel::Overflow::ResizeFreely);
  label->SetText("a\xEF\x91\xB6");  // "a" and U+F476
  // Headless: "a" is half the size (10), the symbol 40 x 20 on a line of 20 is 40.
  EXPECT_EQ(label->width(), 50);
  const DrawList list = Frame();
  const GeometryCommand* quad = WithTexture(list, atlas->texture.get());
  ASSERT_NE(quad, nullptr);
  ASSERT_EQ(quad->vertices.size(), 4u);
  // The start values lie far outside the target, so the first vertex replaces both of them.
  float minX = 1e9f, maxX = -1e9f;
  for (const DrawVertex& v : quad->vertices) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
  }
  EXPECT_NEAR(maxX - minX, 40.0f, 0.5f);
  // The text command keeps the letter only.
  bool letter = false;
  for (const TextCommand* t : All<TextCommand>(list))
    for (const GlyphPlacement& g : t->glyphs) {
      // The symbol is already drawn as a sprite quad; left in the text run it would be drawn a
      // second time as a glyph.
      EXPECT_NE(g.ch, U'\uF476');
      letter = letter || g.ch == U'a';
    }
  // Without this check the loops above would also pass on a list that holds no text at all.
  EXPECT_TRUE(letter);
  ui::UIFont::UnregisterSymbolFont("IconsFont");
  EXPECT_EQ(ui::UIFont::SymbolFor("IconsFont", U'\uF476'), nullptr);
}

// A sliced sprite is a grid of nine patches whose corners keep their size while the middle
// stretches, so position and texture coordinates are checked line by line of that grid.
TEST_F(FrameBuilderTest, SlicedSpritesKeepTheirBordersAndMapTheirCorners) {
  testing::TestScene s;
  testing::Build(s);
  s.sliced->SetDimensions(120, 60);
  const DrawList list = Frame();
  const GeometryCommand* g = WithTexture(list, s.sliced->atlas()->texture.get());
  ASSERT_NE(g, nullptr);
  // Nine patches of two triangles each, 54 indices in all.
  EXPECT_EQ(g->indices.size(), 9u * 6u);
  // Sets leave only the distinct grid lines, whatever the order of the vertices and however often
  // they are repeated. The comparison is exact, so the numbers must be ones that a float holds
  // exactly.
  std::set<float> xs, ys, us, vs;
  for (const DrawVertex& v : g->vertices) {
    xs.insert(v.x);
    ys.insert(v.y);
    us.insert(v.u);
    vs.insert(v.v);
  }
  // Centred at pixel (60, 40): 0..120 wide, 10..70 high, borders of 8 pixels.
  EXPECT_EQ(xs, (std::set<float>{0, 8, 112, 120}));
  // The middle patch is stretched to 104 x 44 pixels (8..112 and 18..62) but shows only the
  // image's middle half, 0.25 to 0.75.
  EXPECT_EQ(ys, (std::set<float>{10, 18, 62, 70}));
  EXPECT_EQ(us, (std::set<float>{0, 0.25f, 0.75f, 1}));
  EXPECT_EQ(vs, (std::set<float>{0, 0.25f, 0.75f, 1}));
}

// A widget's clip is the overlap of the clipping panels above it, not just that of the nearest
// one.
TEST_F(FrameBuilderTest, ClippingFollowsEveryClippingPanelAbove) {
  testing::TestScene s;
  testing::Build(s);
  // A nested clipping panel that reaches past the outer one on the right.
  GameObject* inner = ui::UITools::AddChild(s.panel->gameObject(), "Inner");
  // The outer panel's centre is at pixel (160, 200), so this one's is at (200, 200).
  inner->transform()->SetLocalPosition(Vector3(40, 0, 0));
  auto* innerPanel = inner->AddComponent<ui::UIPanel>();
  innerPanel->clipping = ui::UIPanel::Clipping::SoftClip;
  // The region is a centre and a size: 60 x 60 around the panel gives 170..230 both across and
  // down. The outer panel, 110..210 by 180..220, cuts that to 170..210 by 180..220.
  innerPanel->SetBaseClipRegion(Vector4(0, 0, 60, 60));
  ui::UISprite* deep = ui::UITools::AddSprite(inner, testing::SolidAtlas(Color::cyan), "box", 0);

  // A null camera selects the pixel mapping, in which the world origin is the centre of the
  // target.
  const Projector pixels(nullptr, kWidth, kHeight);
  struct Case {
    const ui::UIWidget* widget;
    std::optional<PixelRect> clip;
  } cases[] = {
      {s.clipped, PixelRect{110, 180, 100, 40}},
      {deep, PixelRect{170, 180, 40, 40}},  // inner 170..230 cut at the outer's 210
      {s.sliced, std::nullopt},
  };
  // The widget's name is printed on failure, as the cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(FrameBuilder::ClipFor(*c.widget, pixels), c.clip) << c.widget->name();
  // The whole frame must carry the same rectangle on the command, not only give it when ClipFor is
  // asked directly.
  const DrawList list = Frame();
  const GeometryCommand* bar = WithTexture(list, s.clipped->atlas()->texture.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->clip, (PixelRect{110, 180, 100, 40}));
}

// Follows one mesh through projection, partial fill and sorting, changing the same scene between
// three frames.
TEST_F(FrameBuilderTest, MeshesAreProjectedFilledAndOrderedBackToFront) {
  testing::TestScene s;
  testing::Build(s);
  // The list is kept in a variable because the pointer found below leads into it.
  const DrawList full = Frame();
  const GeometryCommand* tile = nullptr;
  // The hexagon is the only untextured command with eighteen vertices that the test expects here;
  // a change to the test mesh has to be made in this number too.
  for (const GeometryCommand* g : All<GeometryCommand>(full))
    if (g->texture == nullptr && g->vertices.size() == 18) tile = g;
  ASSERT_NE(tile, nullptr);
  float minX = 1e9f, maxX = -1e9f;
  for (const DrawVertex& v : tile->vertices) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    // The material's red has to reach the vertices; the ordering part below relies on it to tell
    // the two hexagons apart.
    EXPECT_EQ(v.color.r, 255);
    EXPECT_EQ(v.color.g, 0);
  }
  // Circumradius 1 at x = -2: pixels 112 -/+ 24 * cos 30.
  EXPECT_NEAR(minX, 112 - 20.78f, 0.01f);
  EXPECT_NEAR(maxX, 112 + 20.78f, 0.01f);

  // Half filled: nothing right of the mesh's middle.
  s.tile->sharedMaterial()->SetFloat("_FillAmount", 0.5f);
  const DrawList half = Frame();
  for (const GeometryCommand* g : All<GeometryCommand>(half)) {
    // Textured pieces, such as the sprite around pixel 208, lie to the right of the limit and are
    // not meant.
    if (g->texture != nullptr) continue;
    for (const DrawVertex& v : g->vertices) EXPECT_LE(v.x, 112.0f + 0.01f);
  }

  // A transparent queue draws after the opaque one, however near; within a
  // queue the farther piece draws first.
  s.tile->sharedMaterial()->SetFloat("_FillAmount", 1.0f);
  s.tile->sharedMaterial()->SetRenderQueue(3000);
  // The tile is now the nearest piece at z = -5, with the sprite at 5 and the second hexagon at 9.
  // Sorting by queue first and then by distance gives far, sprite, tile.
  s.tile->transform()->SetPosition(Vector3(-2, 0, -5));
  s.sprite->transform()->SetPosition(Vector3(2, 0, 5));
  GameObject* far = GameObject::Create("Far");
  far->transform()->SetPosition(Vector3(0, 0, 9));
  far->AddComponent<MeshFilter>()->SetSharedMesh(testing::HexMesh());
  // No material is set, so this hexagon does not take the tile's red. Its green is not zero, which
  // is how the loop below names it.
  far->AddComponent<MeshRenderer>();
  const DrawList ordered = Frame();
  std::vector<std::string> order;
  for (const GeometryCommand* g : All<GeometryCommand>(ordered)) {
    if (g->texture == s.sprite->sprite()->texture()) order.push_back("sprite");
    if (g->texture == nullptr && g->vertices.size() == 18)
      order.push_back(g->vertices[0].color.g == 0 ? "tile" : "far");
  }
  // Comparing the whole sequence also catches a piece that is missing or drawn twice.
  EXPECT_EQ(order, (std::vector<std::string>{"far", "sprite", "tile"}));
}

// The slider scales alpha for mesh and sprite renderers alike, is limited to 0..1 and counts as 1
// when it is not set.
TEST_F(FrameBuilderTest, TheAlphaSliderFadesMeshesAndSprites) {
  testing::TestScene s;
  testing::Build(s);
  // A result of -1 means that no such command was drawn. The row that expects 0 accepts this
  // within its tolerance of 1, so a piece faded out completely may be left out of the list.
  auto tileAlpha = [&](const DrawList& list) {
    for (const GeometryCommand* g : All<GeometryCommand>(list))
      if (g->texture == nullptr && g->vertices.size() == 18) return static_cast<int>(g->vertices[0].color.a);
    return -1;
  };
  auto spriteAlpha = [&](const DrawList& list) {
    const GeometryCommand* g = WithTexture(list, s.sprite->sprite()->texture().get());
    return g != nullptr && !g->vertices.empty() ? static_cast<int>(g->vertices[0].color.a) : -1;
  };
  // No slider: opaque as before.
  const DrawList plain = Frame();
  EXPECT_EQ(tileAlpha(plain), 255);
  EXPECT_EQ(spriteAlpha(plain), 255);

  struct Row {
    float slider;
    int alpha;
  };
  // The sprite gets a material object of its own, a copy of the tile's, so the loop has to set the
  // slider on both.
  auto spriteMaterial = std::make_shared<Material>(*s.tile->sharedMaterial());
  s.sprite->SetSharedMaterial(spriteMaterial);
  // Half of 255 is 127.5 and a tenth is 25.5, which round to 128 and 26. The last two rows lie
  // outside the range and must give the nearest end, 0 or 255.
  for (const Row& r : {Row{1.0f, 255}, Row{0.5f, 128}, Row{0.1f, 26}, Row{-1.0f, 0}, Row{3.0f, 255}}) {
    s.tile->sharedMaterial()->SetFloat("_AlphaSlider", r.slider);
    spriteMaterial->SetFloat("_AlphaSlider", r.slider);
    const DrawList list = Frame();
    // A tolerance of 1 leaves the rounding of halves open.
    EXPECT_NEAR(tileAlpha(list), r.alpha, 1) << r.slider;
    EXPECT_NEAR(spriteAlpha(list), r.alpha, 1) << r.slider;
  }
  // A renderer's property block overrides the material's slider.
  s.tile->sharedMaterial()->SetFloat("_AlphaSlider", 1.0f);
  // The material says 1 and the block says 0.5, so an alpha of 128 can only come from the block.
  MaterialPropertyBlock block;
  block.SetFloat("_AlphaSlider", 0.5f);
  s.tile->SetPropertyBlock(block);
  EXPECT_NEAR(tileAlpha(Frame()), 128, 1);
}

// Three cameras with depths 0, 1 and 2 show the order of the passes, and the widgets must appear
// exactly once, whoever draws them.
TEST_F(FrameBuilderTest, CamerasClearAndDrawInDepthOrderAndUICamerasDrawTheirWidgets) {
  testing::TestScene s;
  testing::Build(s);
  s.camera->SetDepth(1);
  GameObject* ui = GameObject::Create("UI Camera");
  ui->transform()->SetPosition(Vector3(0, 0, -100));
  auto* uiCam = ui->AddComponent<Camera>();
  uiCam->SetDepth(2);
  uiCam->SetOrthographic(true);
  // The orthographic size is half the visible height, so at half the target's height one world
  // unit is one pixel. That makes this camera's picture comparable with the pixel mapping.
  uiCam->SetOrthographicSize(kHeight * 0.5f);
  uiCam->SetClearFlags(CameraClearFlags::Depth);
  // The mask lets through layer 5 alone, which is the widgets' layer: they are drawn by this
  // camera now and no longer once the mask is moved to layer 6 below.
  uiCam->SetCullingMask(1 << 5);
  ui->AddComponent<ui::UICamera>();
  GameObject* back = GameObject::Create("Back");
  auto* backCam = back->AddComponent<Camera>();
  // This camera is created last but has the lowest depth, so its clear can come first only if the
  // passes are sorted by depth.
  backCam->SetDepth(0);
  backCam->SetClearFlags(CameraClearFlags::SolidColor);
  backCam->SetBackgroundColor(Color::blue);
  // An empty mask draws no object, which leaves the blue clear as the sole trace of this camera.
  backCam->SetCullingMask(0);

  const DrawList list = Frame();
  ASSERT_GE(list.commands.size(), 3u);
  const auto* first = std::get_if<ClearCommand>(&list.commands[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->color, Color::blue);
  // The main camera's clear, its two renderers, then the widgets of the UI camera.
  ASSERT_NE(std::get_if<ClearCommand>(&list.commands[1]), nullptr);
  const GeometryCommand* sliced = WithTexture(list, s.sliced->atlas()->texture.get());
  ASSERT_NE(sliced, nullptr);
  // Through the UI camera (one world unit a pixel) the sliced panel lands where the pixel mapping puts it.
  float minX = 1e9f;
  for (const DrawVertex& v : sliced->vertices) minX = std::min(minX, v.x);
  // The sliced sprite is 80 pixels wide around x = 60, so its left edge is at 20.
  EXPECT_NEAR(minX, 20.0f, 0.01f);
  size_t widgetsAt = 0, spriteAt = 0;
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const auto* g = std::get_if<GeometryCommand>(&list.commands[i]);
    if (g == sliced) widgetsAt = i;
    if (g != nullptr && g->texture == s.sprite->sprite()->texture()) spriteAt = i;
  }
  // The main camera's sprite has depth 1 and the widgets depth 2, so the widgets must stand later
  // in the list.
  EXPECT_GT(widgetsAt, spriteAt);
  // Counts commands rather than looking for one, because a tree painted by both the camera and the
  // pixel mapping would look right but be drawn twice.
  auto drawnTimes = [](const DrawList& l, const Texture* texture) {
    size_t n = 0;
    for (const GeometryCommand* g : All<GeometryCommand>(l)) n += g->texture.get() == texture ? 1 : 0;
    return n;
  };
  // Shown by the UI camera, so not again in the pixel mapping.
  EXPECT_EQ(drawnTimes(list, s.sliced->atlas()->texture.get()), 1u);
  // A disabled UI camera, or one whose mask leaves the layer out, hands the widgets back to the pixel mapping.
  for (const bool disable : {true, false}) {
    ui->GetComponent<ui::UICamera>()->SetEnabled(!disable);
    // One cause is tried at a time: first the component is off while the mask still fits, then the
    // component is on while the mask misses the layer.
    uiCam->SetCullingMask(disable ? 1 << 5 : 1 << 6);
    const DrawList again = Frame();
    EXPECT_EQ(drawnTimes(again, s.sliced->atlas()->texture.get()), 1u) << disable;
    const GeometryCommand* g = WithTexture(again, s.sliced->atlas()->texture.get());
    ASSERT_NE(g, nullptr);
    float x = 1e9f;
    for (const DrawVertex& v : g->vertices) x = std::min(x, v.x);
    EXPECT_NEAR(x, 20.0f, 0.01f) << disable;  // the same place in the pixel mapping
  }
}

// The mask's rectangle must arrive on the child's command as a clip, turned from the canvas's
// upward y into the target's downward y.
TEST_F(FrameBuilderTest, CanvasImagesUnderAMaskAreClippedToItInTargetPixels) {
  GameObject* root = GameObject::Create("Canvas");
  canvas::RectTransform::Of(root);
  root->AddComponent<canvas::Canvas>();
  // Places a child by its size and its offset from the parent's centre, in canvas units with y
  // upwards.
  auto addRect = [](GameObject* parent, const char* name, Vector2 size, Vector2 at) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    canvas::RectTransform* rt = canvas::RectTransform::Of(go);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(at);
    return go;
  };
  GameObject* panel = addRect(root, "panel", {100, 60}, {40, 30});
  panel->AddComponent<canvas::Image>();
  panel->AddComponent<canvas::Mask>();
  // The child is 300 wide under a panel of 100, so it reaches past the mask on both sides and the
  // clip has to be the panel's rectangle, not the child's.
  GameObject* inside = addRect(panel, "inside", {300, 20}, {0, 0});
  inside->AddComponent<canvas::Image>()->SetColor(Color::red);

  const DrawList list = Frame();
  const GeometryCommand* bar = nullptr;
  // The red colour identifies the child, since the panel's own image is left in its default
  // colour.
  for (const GeometryCommand* g : All<GeometryCommand>(list))
    if (!g->vertices.empty() && g->vertices[0].color == Color32(Color::red)) bar = g;
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->clip.has_value());
  // The panel's rect in screen pixels, y flipped into the target's top-left origin.
  const int left = kWidth / 2 + 40 - 50, top = kHeight - (kHeight / 2 + 30 + 30);
  // With a target of 320 x 240, left is 160 + 40 - 50 = 150 and top is 240 - (120 + 30 + 30) = 60.
  EXPECT_EQ(*bar->clip, (PixelRect{left, top, 100, 60}));
}

// Tags take no room and place no glyph, while a space takes room but places none either.
TEST_F(FrameBuilderTest, LabelsPlaceGlyphsWithTheirMarkUpColours) {
  testing::TestScene s;
  testing::Build(s);
  s.label->SetOverflowMethod(ui::UILabel::Overflow::ResizeFreely);
  s.label->SetPivot(ui::Pivot::TopLeft);
  s.label->SetFontSize(16);
  s.label->SetColor(Color::white);
  s.label->SetText("[FF0000]ab[-]c d");
  const DrawList list = Frame();
  const auto texts = All<TextCommand>(list);
  // All letters share one face, so one command holds them; the colour is kept per glyph and does
  // not split the run.
  ASSERT_EQ(texts.size(), 1u);
  const TextCommand& t = *texts[0];
  EXPECT_EQ(t.font.size, 16);
  std::u32string chars;
  for (const GlyphPlacement& g : t.glyphs) chars.push_back(g.ch);
  EXPECT_EQ(chars, U"abcd");
  // Headless metrics: 8 pixels a character, the space included.
  ASSERT_EQ(t.glyphs.size(), 4u);
  EXPECT_FLOAT_EQ(t.glyphs[1].x - t.glyphs[0].x, 8.0f);
  // From "c" to "d" is one letter and one space, twice 8 pixels.
  EXPECT_FLOAT_EQ(t.glyphs[3].x - t.glyphs[2].x, 16.0f);
  EXPECT_EQ(t.glyphs[0].color, Color32(255, 0, 0, 255));
  EXPECT_EQ(t.glyphs[1].color, Color32(255, 0, 0, 255));
  EXPECT_EQ(t.glyphs[2].color, Color32(255, 255, 255, 255));
}

// The list has one entry for each visible character, counted by character and not by byte, with
// tags left out.
TEST_F(FrameBuilderTest, VisibleColoursFollowTheMarkUp) {
  // The base has half red, so tinting shows: full red in a tag becomes 128, while green and blue
  // pass unchanged.
  const Color base(0.5f, 1.0f, 1.0f, 1.0f);
  struct Case {
    const char* text;
    std::vector<Color32> colours;
  } cases[] = {
      {"ab", {Color32(base), Color32(base)}},
      {"[00FF00]a[-]b", {Color32(0, 255, 0, 255), Color32(base)}},
      {"[FF000080]é", {Color32(128, 0, 0, 128)}},  // tinted by the base; one entry for a two-byte character
      {"[-][-]a", {Color32(base)}},                 // popping past the base keeps it
      {"[zz]a", std::vector<Color32>(5, Color32(base))},  // not a tag: drawn as text
  };
  for (const Case& c : cases) {
    std::vector<Color32> got;
    // Both sides are compared as bytes per channel, which hides the tiny differences of float
    // colours.
    for (const Color& col : ui::UILabel::VisibleColors(c.text, base)) got.push_back(Color32(col));
    EXPECT_EQ(got, c.colours) << c.text;
  }
}

// Bold and italic mark-up: the glyphs inside go to a run of their own face,
// placed after the regular ones; the text itself is never drawn.
TEST_F(FrameBuilderTest, BoldAndItalicMarkUpDrawInTheirOwnFaces) {
  testing::TestScene s;
  testing::Build(s);
  s.label->SetOverflowMethod(ui::UILabel::Overflow::ResizeFreely);
  s.label->SetFontSize(16);
  s.label->SetText("a [b]bo[i]x[/i][/b] [i]y[/i]z");
  const DrawList list = Frame();
  // Runs are gathered by face, since one label yields several commands and their order is not what
  // is tested.
  std::map<ui::FontStyle, std::u32string> byFace;
  float lastX = -1.0f;
  std::vector<float> xs;
  for (const TextCommand* t : All<TextCommand>(list))
    for (const GlyphPlacement& g : t->glyphs) {
      byFace[t->font.style].push_back(g.ch);
      xs.push_back(g.x);
    }
  EXPECT_EQ(byFace[ui::FontStyle::Normal], U"az");
  EXPECT_EQ(byFace[ui::FontStyle::Bold], U"bo");
  EXPECT_EQ(byFace[ui::FontStyle::BoldAndItalic], U"x");
  EXPECT_EQ(byFace[ui::FontStyle::Italic], U"y");
  // Every glyph at its own place (headless: 8 pixels apart).
  std::sort(xs.begin(), xs.end());
  for (float x : xs) {
    EXPECT_GE(x - lastX, 7.99f);
    lastX = x;
  }
  // Bold tags nest: the first closing tag ends only the inner pair, so "c" is still bold, and "d"
  // is not. The third has nothing left to close and changes nothing. The italic base stays
  // throughout.
  const std::vector<ui::FontStyle> styles = ui::UILabel::VisibleStyles("[b]a[b]b[/b]c[/b]d[/b]e", ui::FontStyle::Italic);
  using FS = ui::FontStyle;
  EXPECT_EQ(styles, (std::vector<FS>{FS::BoldAndItalic, FS::BoldAndItalic, FS::BoldAndItalic, FS::Italic, FS::Italic}));
}

TEST_F(FrameBuilderTest, FullScreenQuadsCoverTheTargetWithTheLowestDepthOnTop) {
  testing::TestScene s;
  testing::Build(s);
  // The depth 0 quad is asked for first but must be painted last, so the result cannot come from
  // call order.
  ImmediateDraw::AddDrawer([] {
    ImmediateDraw::DrawFullScreenTexture(nullptr, Color(0, 0, 0, 0.5f), 0);
    ImmediateDraw::DrawFullScreenTexture(nullptr, Color::white, 5);
  });
  const DrawList list = Frame();
  ASSERT_GE(list.commands.size(), 2u);
  const auto* last = std::get_if<GeometryCommand>(&list.commands.back());
  // The two quads are the last two commands, as full-screen quads follow the cameras, widgets and
  // canvases.
  const auto* before = std::get_if<GeometryCommand>(&list.commands[list.commands.size() - 2]);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(last->vertices[0].color, Color32(0, 0, 0, 128));
  EXPECT_EQ(before->vertices[0].color, Color32(255, 255, 255, 255));
  // Vertex 2 must be the target's bottom-right corner.
  EXPECT_FLOAT_EQ(last->vertices[2].x, static_cast<float>(kWidth));
  EXPECT_FLOAT_EQ(last->vertices[2].y, static_cast<float>(kHeight));
  // Building the list reads the frame's quads without using them up.
  EXPECT_EQ(ImmediateDraw::frameQuads().size(), 2u);
}

// A fill cuts the geometry and the texture coordinates together, so the part that remains is not
// squeezed.
TEST_F(FrameBuilderTest, FilledSpritesShowOnlyTheirPart) {
  testing::TestScene s;
  testing::Build(s);
  s.sliced->SetType(ui::UIBasicSprite::Type::Filled);
  s.sliced->SetFillDirection(ui::UIBasicSprite::FillDirection::Horizontal);
  s.sliced->SetFillAmount(0.25f);
  DrawList list = Frame();
  const GeometryCommand* g = WithTexture(list, s.sliced->atlas()->texture.get());
  ASSERT_NE(g, nullptr);
  float maxX = 0, maxU = 0;
  // Only the right and upper ends are tracked, because a horizontal fill grows from the left edge.
  for (const DrawVertex& v : g->vertices) maxX = std::max(maxX, v.x), maxU = std::max(maxU, v.u);
  EXPECT_FLOAT_EQ(maxX, 40.0f);  // 20 + 80 * 0.25
  EXPECT_FLOAT_EQ(maxU, 0.25f);

  // A radial fill of a half never reaches left of the centre line.
  s.sliced->SetFillDirection(ui::UIBasicSprite::FillDirection::Radial360);
  s.sliced->SetFillAmount(0.5f);
  list = Frame();
  // The search is repeated after each new frame, since the old pointer led into the list that was
  // just replaced.
  g = WithTexture(list, s.sliced->atlas()->texture.get());
  ASSERT_NE(g, nullptr);
  // The sprite's centre is at x = 60, and half a turn covers only the side to the right of it.
  for (const DrawVertex& v : g->vertices) EXPECT_GE(v.x, 60.0f - 0.01f);
  s.sliced->SetFillAmount(0.0f);
  list = Frame();
  // An empty fill leaves no command at all, not one with an empty mesh.
  EXPECT_EQ(WithTexture(list, s.sliced->atlas()->texture.get()), nullptr);
}

}  // namespace
}  // namespace ostrel::render
