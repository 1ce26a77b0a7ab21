// cutscene-art <data folder> <picture>...: draws the named pictures from flat
// shapes: cutscenes (a sky, a sun or moon, hills, and the scene's own figure)
// as 640x360 PNG files under <data folder>/Textures_Runtime/Cutscenes/, and
// hero portraits ("Portrait_<hero>": a head and shoulders on the hero's own
// ground, with the hero's own mark) as 256x320 PNG files under
// <data folder>/Textures_Runtime/Portraits/. Deterministic: running it again
// gives the same files.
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

struct Canvas {
  int width = 640;
  int height = 360;
  std::vector<Color32> pixels = std::vector<Color32>(static_cast<size_t>(width) * height);
  Canvas() = default;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
  // y grows downwards, as in a picture; the texture's rows are flipped on output.
  void Put(int x, int y, Color32 c, float alpha = 1.0f) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Color32& p = pixels[static_cast<size_t>(height - 1 - y) * width + x];
    const auto mix = [alpha](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * alpha)); };
    p = Color32(mix(p.r, c.r), mix(p.g, c.g), mix(p.b, c.b), 255);
  }
  void Fill(const std::function<bool(int, int)>& inside, Color32 c, float alpha = 1.0f) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (inside(x, y)) Put(x, y, c, alpha);
  }
};

Color32 Lerp(Color32 a, Color32 b, float t) {
  const auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return Color32(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255);
}

void Sky(Canvas& c, Color32 top, Color32 horizon) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) c.Put(x, y, Lerp(top, horizon, std::min(1.0f, y / (c.height * 0.7f))));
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
        const float t = static_cast<float>(x) / c.width * 2.0f * std::numbers::pi_v<float>;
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
  for (int i = 0; i < 60; ++i) c.Put((i * 97 + 31) % c.width, (i * 53 + 7) % 180, Color32(240, 240, 220, 255));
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

// --- Hero portraits -------------------------------------------------------------------

constexpr int kPortraitWidth = 256;
constexpr int kPortraitHeight = 320;

bool InEllipse(int x, int y, float cx, float cy, float rx, float ry) {
  const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

void Ellipse(Canvas& c, float cx, float cy, float rx, float ry, Color32 colour) {
  c.Fill([&](int x, int y) { return InEllipse(x, y, cx, cy, rx, ry); }, colour);
}

// What tells one hero from another: the ground, the garb, the skin, the hair
// and a mark of the hero's own.
struct Sitter {
  Color32 groundTop, groundBottom, garb, skin, hair;
  float headScale;  // dwarves and burrowkin are broader, elves narrower
  void (*mark)(Canvas&, const Sitter&);
};

// The head and shoulders every portrait shares; the mark goes on top.
void Portrait(Canvas& c, const Sitter& s) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      c.Put(x, y, Lerp(s.groundTop, s.groundBottom, static_cast<float>(y) / static_cast<float>(c.height)));
  Disc(c, 128, 128, 96, Lerp(s.groundTop, Color32(255, 255, 255, 255), 0.25f));
  Ellipse(c, 128, 330, 118, 96, s.garb);  // the shoulders
  Rect(c, 112, 196, 144, 244, s.skin);     // the neck
  Ellipse(c, 128, 150, 56 * s.headScale, 66, s.skin);
  Ellipse(c, 106, 146, 6, 7, Color32(30, 24, 20, 255));  // the eyes
  Ellipse(c, 150, 146, 6, 7, Color32(30, 24, 20, 255));
  Rect(c, 114, 184, 142, 189, Lerp(s.skin, Color32(90, 30, 30, 255), 0.6f));  // the mouth
  s.mark(c, s);
}

// Brann: a dwarf's braided beard and an iron helm.
void BrannMark(Canvas& c, const Sitter& s) {
  Triangle(c, 70, 160, 186, 160, 128, 262, s.hair);
  Rect(c, 114, 184, 142, 189, Lerp(s.hair, Color32(0, 0, 0, 255), 0.4f));
  c.Fill([](int x, int y) { return InEllipse(x, y, 128, 112, 72, 52) && y < 116; }, Color32(130, 136, 146, 255));
  Rect(c, 122, 60, 134, 120, Color32(96, 100, 110, 255));
}

// Corvel: a dwarf with a forked red beard and a hammer's head over his shoulder.
void CorvelMark(Canvas& c, const Sitter& s) {
  Triangle(c, 76, 162, 130, 162, 100, 256, s.hair);
  Triangle(c, 126, 162, 180, 162, 156, 256, s.hair);
  c.Fill([&](int x, int y) { return InEllipse(x, y, 128, 104, 64, 34) && y < 110; }, s.hair);
  Rect(c, 196, 150, 206, 300, Color32(92, 62, 38, 255));
  Rect(c, 176, 130, 228, 160, Color32(120, 124, 132, 255));
}

// Elena: a knight's blue surcoat with a white cross and short dark hair.
void ElenaMark(Canvas& c, const Sitter& s) {
  c.Fill([&](int x, int y) { return InEllipse(x, y, 128, 106, 60, 40) && y < 118; }, s.hair);
  Rect(c, 120, 250, 136, 320, Color32(236, 236, 230, 255));
  Rect(c, 92, 270, 164, 284, Color32(236, 236, 230, 255));
}

// Ilyra: an elf's long pale hair, pointed ears and a leaf on her brow.
void IlyraMark(Canvas& c, const Sitter& s) {
  c.Fill([&](int x, int y) { return (InEllipse(x, y, 128, 140, 64, 96) && !InEllipse(x, y, 128, 160, 46, 64)) || (InEllipse(x, y, 128, 104, 52, 30) && y < 104); },
         s.hair);
  Triangle(c, 80, 140, 84, 160, 54, 118, s.skin);
  Triangle(c, 176, 140, 172, 160, 202, 118, s.skin);
  Triangle(c, 118, 112, 138, 112, 128, 92, Color32(80, 180, 90, 255));
}

// Pip: a burrowkin's round curls and a bright red scarf.
void PipMark(Canvas& c, const Sitter& s) {
  for (int i = 0; i < 7; ++i) Disc(c, 78 + i * 17, 96 + (i % 2) * 8, 16, s.hair);
  Rect(c, 84, 226, 172, 246, Color32(206, 44, 40, 255));
  Rect(c, 150, 240, 166, 290, Color32(206, 44, 40, 255));
}

// Wren: a ranger's green hood and a feather.
void WrenMark(Canvas& c, const Sitter& s) {
  c.Fill([&](int x, int y) { return InEllipse(x, y, 128, 150, 80, 98) && !InEllipse(x, y, 128, 158, 56, 70); }, s.garb);
  Triangle(c, 180, 70, 190, 72, 220, 10, Color32(236, 222, 180, 255));
  Rect(c, 120, 34, 124, 56, s.hair);
}

Canvas Painted(const Sitter& s) {
  Canvas c(kPortraitWidth, kPortraitHeight);
  Portrait(c, s);
  return c;
}

const std::map<std::string, Sitter>& Sitters() {
  static const std::map<std::string, Sitter> sitters = {
      {"Portrait_Brann", {Color32(70, 52, 40, 255), Color32(30, 22, 18, 255), Color32(120, 70, 40, 255),
                          Color32(226, 178, 140, 255), Color32(168, 110, 60, 255), 1.12f, &BrannMark}},
      {"Portrait_Corvel", {Color32(60, 70, 52, 255), Color32(24, 28, 20, 255), Color32(84, 90, 100, 255),
                           Color32(214, 164, 128, 255), Color32(190, 70, 36, 255), 1.15f, &CorvelMark}},
      {"Portrait_Elena", {Color32(46, 64, 110, 255), Color32(16, 22, 42, 255), Color32(40, 76, 160, 255),
                          Color32(236, 196, 166, 255), Color32(60, 40, 30, 255), 1.0f, &ElenaMark}},
      {"Portrait_Ilyra", {Color32(46, 96, 88, 255), Color32(14, 34, 32, 255), Color32(60, 130, 110, 255),
                          Color32(240, 214, 190, 255), Color32(236, 228, 196, 255), 0.9f, &IlyraMark}},
      {"Portrait_Pip", {Color32(120, 96, 40, 255), Color32(44, 34, 14, 255), Color32(150, 120, 70, 255),
                        Color32(232, 184, 150, 255), Color32(110, 66, 30, 255), 1.1f, &PipMark}},
      {"Portrait_Wren", {Color32(96, 60, 84, 255), Color32(34, 20, 30, 255), Color32(50, 100, 56, 255),
                         Color32(222, 176, 140, 255), Color32(140, 90, 50, 255), 1.0f, &WrenMark}},
  };
  return sitters;
}

const std::map<std::string, void (*)(Canvas&)>& Pictures() {
  static const std::map<std::string, void (*)(Canvas&)> pictures = {
      {"Cutscene_DemoPrologue", &Prologue}, {"Cutscene_DemoCamp", &Camp},         {"Cutscene_DemoVictory", &Victory},
      {"Cutscene_DemoDefeat", &Defeat},     {"Cutscene_MiniDefeat", &MiniDefeat},
  };
  return pictures;
}

bool Write(const Canvas& canvas, const fs::path& folder, const std::string& name) {
  ostrel::Texture2D texture(canvas.width, canvas.height);
  texture.SetPixels32(canvas.pixels);
  texture.Apply();
  const std::vector<uint8_t> png = texture.EncodeToPNG();
  if (png.empty()) return false;
  fs::create_directories(folder);
  std::ofstream out(folder / (name + ".png"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cutscene-art <data folder> <picture>...\n");
    return 2;
  }
  const fs::path textures = fs::path(argv[1]) / "Textures_Runtime";
  for (int i = 2; i < argc; ++i) {
    if (auto sitter = Sitters().find(argv[i]); sitter != Sitters().end()) {
      if (!Write(Painted(sitter->second), textures / "Portraits", sitter->first)) return 1;
      continue;
    }
    auto it = Pictures().find(argv[i]);
    if (it == Pictures().end()) {
      std::fprintf(stderr, "cutscene-art: no picture named %s\n", argv[i]);
      return 2;
    }
    Canvas canvas;
    it->second(canvas);
    if (!Write(canvas, textures / "Cutscenes", it->first)) return 1;
  }
  return 0;
}
