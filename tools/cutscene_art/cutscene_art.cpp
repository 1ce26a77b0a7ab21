// cutscene-art <data folder> <picture>...: draws the named cutscene pictures
// (flat shapes: a sky, a sun or moon, hills, and the scene's own figure) as
// PNG files under <data folder>/Textures_Runtime/Cutscenes/. Deterministic:
// running it again gives the same files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/world/texture.h"

namespace {

namespace fs = std::filesystem;
using ostrel::Color32;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Canvas {
  std::vector<Color32> pixels = std::vector<Color32>(static_cast<size_t>(kWidth) * kHeight);
  // y grows downwards, as in a picture; the texture's rows are flipped on output.
  void Put(int x, int y, Color32 c, float alpha = 1.0f) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    Color32& p = pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
    const auto mix = [alpha](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * alpha)); };
    p = Color32(mix(p.r, c.r), mix(p.g, c.g), mix(p.b, c.b), 255);
  }
  void Fill(const std::function<bool(int, int)>& inside, Color32 c, float alpha = 1.0f) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (inside(x, y)) Put(x, y, c, alpha);
  }
};

Color32 Lerp(Color32 a, Color32 b, float t) {
  const auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return Color32(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255);
}

void Sky(Canvas& c, Color32 top, Color32 horizon) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) c.Put(x, y, Lerp(top, horizon, std::min(1.0f, y / (kHeight * 0.7f))));
}

void Disc(Canvas& c, int cx, int cy, int r, Color32 colour, int glow = 0) {
  for (int g = glow; g > 0; g -= 6)
    c.Fill([&](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= (r + g) * (r + g); }, colour, 0.06f);
  c.Fill([&](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, colour);
}

// A ridge of summed sines: everything below its line takes the colour.
void Hills(Canvas& c, float base, float amplitude, float frequency, float phase, Color32 colour) {
  c.Fill(
      [&](int x, int y) {
        const float t = static_cast<float>(x) / kWidth * 2.0f * std::numbers::pi_v<float>;
        const float line = base - amplitude * (std::sin(t * frequency + phase) * 0.6f + std::sin(t * frequency * 2.3f + phase * 1.7f) * 0.4f);
        return static_cast<float>(y) >= line;
      },
      colour);
}

void Triangle(Canvas& c, float ax, float ay, float bx, float by, float cx, float cy, Color32 colour) {
  const auto side = [](float px, float py, float x0, float y0, float x1, float y1) {
    return (px - x1) * (y0 - y1) - (x0 - x1) * (py - y1);
  };
  c.Fill(
      [&](int x, int y) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float d1 = side(px, py, ax, ay, bx, by), d2 = side(px, py, bx, by, cx, cy), d3 = side(px, py, cx, cy, ax, ay);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
      },
      colour);
}

void Rect(Canvas& c, int x0, int y0, int x1, int y1, Color32 colour) {
  c.Fill([&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, colour);
}

// The company's road into the hills at dawn.
void Prologue(Canvas& c) {
  Sky(c, Color32(46, 52, 96, 255), Color32(236, 150, 84, 255));
  Disc(c, 470, 230, 34, Color32(255, 214, 120, 255), 60);
  Hills(c, 240, 36, 1.5f, 0.4f, Color32(84, 70, 96, 255));
  Hills(c, 290, 24, 2.2f, 1.9f, Color32(52, 60, 58, 255));
  Triangle(c, 300, 360, 340, 360, 322, 262, Color32(168, 142, 104, 255));
}

// The fire of the camp under the stars.
void Camp(Canvas& c) {
  Sky(c, Color32(10, 14, 36, 255), Color32(36, 44, 82, 255));
  for (int i = 0; i < 60; ++i) c.Put((i * 97 + 31) % kWidth, (i * 53 + 7) % 180, Color32(240, 240, 220, 255));
  Disc(c, 120, 70, 18, Color32(226, 230, 240, 255), 24);
  Hills(c, 250, 30, 1.2f, 2.6f, Color32(26, 30, 46, 255));
  Disc(c, 320, 300, 40, Color32(255, 150, 40, 255), 80);
  Triangle(c, 296, 310, 344, 310, 320, 246, Color32(255, 196, 70, 255));
  Rect(c, 290, 306, 350, 316, Color32(82, 52, 32, 255));
}

// The banner raised over the hill at noon.
void Victory(Canvas& c) {
  Sky(c, Color32(80, 140, 220, 255), Color32(200, 226, 246, 255));
  Disc(c, 110, 70, 30, Color32(255, 244, 190, 255), 40);
  Hills(c, 250, 40, 1.0f, 1.2f, Color32(92, 150, 86, 255));
  Rect(c, 398, 120, 404, 290, Color32(70, 50, 36, 255));
  Triangle(c, 404, 124, 404, 170, 468, 147, Color32(200, 40, 46, 255));
  // The near hill hides the foot of the pole.
  Hills(c, 300, 18, 2.6f, 0.3f, Color32(62, 118, 62, 255));
}

// A lone sword in the ashes under a red sky.
void Defeat(Canvas& c) {
  Sky(c, Color32(34, 8, 12, 255), Color32(150, 40, 30, 255));
  Disc(c, 500, 200, 40, Color32(120, 20, 16, 255), 50);
  Hills(c, 260, 26, 1.8f, 0.9f, Color32(40, 26, 26, 255));
  Hills(c, 300, 12, 3.1f, 2.2f, Color32(22, 16, 16, 255));
  Rect(c, 316, 200, 324, 300, Color32(170, 170, 176, 255));
  Rect(c, 300, 222, 340, 230, Color32(120, 90, 40, 255));
}

// A fallen party's hill: the mini adventure's defeat.
void MiniDefeat(Canvas& c) {
  Sky(c, Color32(20, 20, 40, 255), Color32(110, 60, 80, 255));
  Hills(c, 250, 30, 1.4f, 1.1f, Color32(36, 30, 44, 255));
  for (int i = 0; i < 3; ++i) Rect(c, 250 + i * 60, 250 - i * 6, 256 + i * 60, 300, Color32(90, 80, 70, 255));
}

const std::map<std::string, void (*)(Canvas&)>& Pictures() {
  static const std::map<std::string, void (*)(Canvas&)> pictures = {
      {"Cutscene_DemoPrologue", &Prologue}, {"Cutscene_DemoCamp", &Camp},         {"Cutscene_DemoVictory", &Victory},
      {"Cutscene_DemoDefeat", &Defeat},     {"Cutscene_MiniDefeat", &MiniDefeat},
  };
  return pictures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cutscene-art <data folder> <picture>...\n");
    return 2;
  }
  const fs::path folder = fs::path(argv[1]) / "Textures_Runtime" / "Cutscenes";
  for (int i = 2; i < argc; ++i) {
    auto it = Pictures().find(argv[i]);
    if (it == Pictures().end()) {
      std::fprintf(stderr, "cutscene-art: no picture named %s\n", argv[i]);
      return 2;
    }
    Canvas canvas;
    it->second(canvas);
    ostrel::Texture2D texture(kWidth, kHeight);
    texture.SetPixels32(canvas.pixels);
    texture.Apply();
    const std::vector<uint8_t> png = texture.EncodeToPNG();
    if (png.empty()) return 1;
    fs::create_directories(folder);
    std::ofstream out(folder / (it->first + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) return 1;
  }
  return 0;
}
