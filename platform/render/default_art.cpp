/*
 * Paints the built-in atlas and tile texture pixel by pixel from small shading functions.
 * Canvas.Fill calls a shader with coordinates local to the rectangle, and Put writes the result
 * into the texture. MakeAtlas pairs each painted rectangle with a sprite entry, so the numbers in
 * both calls must agree. DefaultArt builds each piece at its first request and then hands out the
 * same shared object.
 */
#include "platform/render/default_art.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ostrel::render {

namespace {

constexpr int kAtlasSize = 256;

// Paints in image coordinates (y down) onto a texture stored bottom row first.
class Canvas {
 public:
  explicit Canvas(Texture2D& t) : t_(t) {}
  // Flips the row: in the 256-pixel atlas, image row 0 is stored as texture row 255.
  void Put(int x, int y, const Color& c) { t_.SetPixel(x, t_.height() - 1 - y, c); }
  void Fill(int x0, int y0, int w, int h, const std::function<Color(int, int)>& shade) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Put(x0 + x, y0 + y, shade(x, y));
  }

 private:
  Texture2D& t_;
};

Color Grey(float v, float a = 1.0f) { return Color(v, v, v, a); }

// 1 inside a border box of thickness t, 0 elsewhere.
bool OnBorder(int x, int y, int w, int h, int t) { return x < t || y < t || x >= w - t || y >= h - t; }

// Signed distance to a pointy-top hexagon of circumradius r centred at 0.
float HexDistance(float x, float y, float r) {
  // The shape is symmetric about both axes, so folding the point into one quadrant leaves only two
  // edges to test.
  x = std::abs(x);
  y = std::abs(y);
  const float k = 0.8660254f;  // cos 30
  // r * k is the distance from the centre to an edge. For r = 30 the centre gives about -26, and
  // points on the outline give 0.
  return std::max(x * k + y * 0.5f, y) - r * k;
}

// Turns a distance in pixels into alpha with a one-pixel soft edge: -0.5 or less is opaque, 0
// gives 0.5, and 0.5 or more is transparent.
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

std::shared_ptr<ui::UIAtlas> MakeAtlas() {
  auto tex = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize, TextureFormat::RGBA32, false);
  tex->SetName("DefaultAtlas");
  Canvas c(*tex);
  auto atlas = std::make_shared<ui::UIAtlas>("DefaultAtlas");
  auto add = [&](const char* name, int x, int y, int w, int h, int border) {
    ui::UISpriteData d;
    d.name = name;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.borderLeft = d.borderRight = d.borderTop = d.borderBottom = border;
    atlas->AddSprite(d);
  };

  c.Fill(0, 0, 8, 8, [](int, int) { return Color::white; });
  add("White", 0, 0, 8, 8, 0);

  c.Fill(8, 0, 32, 32, [](int x, int y) {
    return OnBorder(x, y, 32, 32, 2) ? Grey(0.25f) : Grey(0.92f - 0.004f * y);
  });
  add("Panel", 8, 0, 32, 32, 6);

  c.Fill(40, 0, 32, 32, [](int x, int y) { return OnBorder(x, y, 32, 32, 3) ? Color::white : Color(1, 1, 1, 0); });
  add("Frame", 40, 0, 32, 32, 6);

  // Shades from top to bottom over 32 rows. The pressed variant below goes from dark to light
  // instead, which makes it look sunken.
  auto button = [&](int x0, float top, float bottom) {
    c.Fill(x0, 0, 32, 32, [=](int x, int y) {
      if (OnBorder(x, y, 32, 32, 2)) return Grey(0.2f);
      const float t = y / 31.0f;
      return Grey(top + (bottom - top) * t);
    });
  };
  button(72, 0.95f, 0.7f);
  add("Button", 72, 0, 32, 32, 8);
  button(104, 0.55f, 0.75f);
  add("ButtonPressed", 104, 0, 32, 32, 8);

  c.Fill(0, 32, 64, 64, [](int x, int y) {
    // 31.5 is the middle of pixels 0 to 63, so the hexagon sits evenly in its cell.
    const float d = HexDistance(x - 31.5f, y - 31.5f, 30.0f);
    return Color(1, 1, 1, Coverage(std::abs(d) - 1.5f));
  });
  add("HexOutline", 0, 32, 64, 64, 0);
  c.Fill(64, 32, 64, 64, [](int x, int y) {
    return Color(1, 1, 1, Coverage(HexDistance(x - 31.5f, y - 31.5f, 30.0f)));
  });
  add("HexFill", 64, 32, 64, 64, 0);

  c.Fill(128, 32, 32, 32, [](int x, int y) {
    const float d = std::hypot(x - 15.5f, y - 15.5f) - 14.0f;
    return Color(1, 1, 1, Coverage(d));
  });
  add("Circle", 128, 32, 32, 32, 0);

  // Icons: strokes as distances to segments.
  auto segment = [](float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    // Projects the point onto the segment and clamps to its ends, which rounds the stroke tips.
    // The two end points must differ, or this divides by zero.
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(px - (ax + vx * t), py - (ay + vy * t));
  };
  c.Fill(160, 32, 32, 32, [&](int x, int y) {
    // The nearer stroke wins, and subtracting 2.5 makes the strokes 5 pixels wide.
    const float d = std::min(segment(x, y, 6, 17, 13, 24), segment(x, y, 13, 24, 26, 8)) - 2.5f;
    return Color(1, 1, 1, Coverage(d));
  });
  add("Check", 160, 32, 32, 32, 0);
  c.Fill(192, 32, 32, 32, [&](int x, int y) {
    const float d = std::min(segment(x, y, 7, 7, 24, 24), segment(x, y, 24, 7, 7, 24)) - 2.5f;
    return Color(1, 1, 1, Coverage(d));
  });
  add("Cross", 192, 32, 32, 32, 0);
  c.Fill(224, 32, 32, 32, [&](int x, int y) {
    const float d = std::min({segment(x, y, 6, 16, 25, 16), segment(x, y, 25, 16, 17, 8),
                              segment(x, y, 25, 16, 17, 24)}) - 2.5f;
    return Color(1, 1, 1, Coverage(d));
  });
  add("Arrow", 224, 32, 32, 32, 0);

  tex->Apply(false);
  atlas->texture = tex;
  return atlas;
}

}  // namespace

std::shared_ptr<ui::UIAtlas> DefaultArt::Atlas() {
  // Initialised once, even with concurrent first calls. Callers share the one atlas, so a change
  // made through the pointer is seen by all of them.
  static std::shared_ptr<ui::UIAtlas> atlas = MakeAtlas();
  return atlas;
}

std::shared_ptr<Texture2D> DefaultArt::TileTexture() {
  static std::shared_ptr<Texture2D> tex = [] {
    auto t = std::make_shared<Texture2D>(64, 64, TextureFormat::RGBA32, false);
    t->SetName("DefaultTile");
    Canvas c(*t);
    // Parchment with a faint weave, so turns and UVs show.
    c.Fill(0, 0, 64, 64, [](int x, int y) {
      // Squares of 8 pixels alternate: (0, 0) is darkened by 0.03, (8, 0) is not, (8, 8) is again.
      const float weave = ((x / 8 + y / 8) % 2 == 0) ? 0.03f : 0.0f;
      return Color(0.86f - weave, 0.80f - weave, 0.66f - weave, 1.0f);
    });
    t->Apply(false);
    return t;
  }();
  return tex;
}

}  // namespace ostrel::render
