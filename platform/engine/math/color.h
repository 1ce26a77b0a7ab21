/*
 * Provides a float colour, a byte colour and html string helpers, tied together by implicit
 * conversions between the two colour types. Arithmetic on Color does not clamp, so channels may
 * leave 0..1 and stay there until a conversion to Color32 passes them through ToByte. Html strings
 * go through Color32 in both directions, so writing a colour and parsing it again rounds each
 * channel to one of 256 steps.
 */
#pragma once
// RGBA colours: Color holds floats (normally 0..1), Color32 holds bytes.
// Converting Color to Color32 clamps and rounds (halves to even); the other
// way divides by 255. ColorUtility reads and writes html colour strings.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/math/mathf.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  // Gives transparent black, since alpha starts at 0, whereas the constructor with three channels
  // gives an opaque colour.
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

  // Only declared here because the class is still incomplete at this point; the constexpr
  // definitions follow after it.
  static const Color white, black, red, green, blue, clear, gray, grey, yellow, cyan, magenta;

  // Throws std::out_of_range for an index outside 0..3.
  float& operator[](int i) {
    switch (i) {
      case 0: return r;
      case 1: return g;
      case 2: return b;
      case 3: return a;
      default: throw std::out_of_range("Invalid Color index");
    }
  }
  // Reuses the checked switch of the mutable overload. The cast never leads to a write, as the
  // channel is returned by value.
  float operator[](int i) const { return const_cast<Color&>(*this)[i]; }

  constexpr explicit operator Vector4() const { return {r, g, b, a}; }

  // Perceived brightness (Rec. 601 weights).
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  // sRGB -> linear on r, g and b; alpha is unchanged.
  Color linear() const {
    return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g),
            Mathf::GammaToLinearSpace(b), a};
  }
  // linear -> sRGB on r, g and b; alpha is unchanged.
  Color gamma() const {
    return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g),
            Mathf::LinearToGammaSpace(b), a};
  }
  // Leaves alpha out; RGBToHSV takes this as V.
  float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

  std::string ToString() const {
    char buf[128];
    // The output is cut at the buffer size, so huge channel values shorten the text instead of
    // overrunning it.
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", r, g, b, a);
    return buf;
  }

  static Color Lerp(const Color& x, const Color& y, float t) {
    return LerpUnclamped(x, y, Mathf::Clamp01(t));
  }
  // A t outside 0..1 extrapolates: from 0 to 1 with t = 1.5 a channel becomes 1.5.
  static Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
  // H, S and V all in [0, 1].
  static void RGBToHSV(const Color& rgb, float& H, float& S, float& V) {
    const float mx = rgb.maxColorComponent();
    const float mn = Mathf::Min(Mathf::Min(rgb.r, rgb.g), rgb.b);
    const float delta = mx - mn;
    V = mx;
    // Greys have no hue, and black would divide by zero when computing S. Both report 0 for H and
    // S, while V keeps the brightness.
    if (mx <= 0.0f || delta <= 0.0f) {
      H = 0.0f;
      S = 0.0f;
      return;
    }
    S = delta / mx;
    float h;
    // The hue circle has six sectors with red at 0, green at 2 and blue at 4, and the difference
    // of the other two channels shifts the position by up to one. Ties take the first branch: (1,
    // 1, 0) gives (1 - 0) / 1 = 1, so H is 1/6.
    if (rgb.r == mx) {
      h = (rgb.g - rgb.b) / delta;
    } else if (rgb.g == mx) {
      h = 2.0f + (rgb.b - rgb.r) / delta;
    } else {
      h = 4.0f + (rgb.r - rgb.g) / delta;
    }
    h /= 6.0f;
    // Only the red branch can go negative, when blue exceeds green: (1, 0, 0.5) gives -0.5 / 6,
    // about -0.083, which wraps to 0.917.
    if (h < 0.0f) h += 1.0f;
    H = h;
  }
  // Alpha 1. With hdr false the result is clamped to [0, 1].
  static Color HSVToRGB(float H, float S, float V, bool hdr = true) {
    // With S at 0 this grey is the result whatever H is.
    Color c(V, V, V, 1.0f);
    if (S != 0.0f) {
      // Dropping whole turns lets any finite hue work: 1.25 and -0.75 both act as 0.25, giving h =
      // 1.5.
      const float h = (H - std::floor(H)) * 6.0f;
      // A tiny negative H can round up to a full turn and make h exactly 6; the remainder brings
      // that back to sector 0.
      const int sector = static_cast<int>(std::floor(h)) % 6;
      const float f = h - std::floor(h);
      // p is the lowest channel, q falls and t rises across a sector. For H = 0.25 with S and V at
      // 1, sector is 1 and f is 0.5, so p = 0, q = 0.5 and the colour is (0.5, 1, 0).
      const float p = V * (1.0f - S);
      const float q = V * (1.0f - S * f);
      const float t = V * (1.0f - S * (1.0f - f));
      switch (sector) {
        case 0: c = {V, t, p}; break;
        case 1: c = {q, V, p}; break;
        case 2: c = {p, V, t}; break;
        case 3: c = {p, q, V}; break;
        case 4: c = {t, p, V}; break;
        default: c = {V, p, q}; break;
      }
    }
    if (!hdr) {
      c.r = Mathf::Clamp01(c.r);
      c.g = Mathf::Clamp01(c.g);
      c.b = Mathf::Clamp01(c.b);
    }
    return c;
  }

  friend constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
  }
  // Alpha is subtracted too, so the difference of two opaque colours has alpha 0.
  friend constexpr Color operator-(const Color& x, const Color& y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
  }
  // Component-wise (tinting).
  friend constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
  }
  // Scaling covers alpha as well: halving an opaque colour also halves its alpha to 0.5.
  friend constexpr Color operator*(const Color& x, float f) { return {x.r * f, x.g * f, x.b * f, x.a * f}; }
  friend constexpr Color operator*(float f, const Color& x) { return {x.r * f, x.g * f, x.b * f, x.a * f}; }
  friend constexpr Color operator/(const Color& x, float f) { return {x.r / f, x.g / f, x.b / f, x.a / f}; }
  Color& operator+=(const Color& o) { *this = *this + o; return *this; }
  Color& operator-=(const Color& o) { *this = *this - o; return *this; }
  Color& operator*=(const Color& o) { *this = *this * o; return *this; }
  Color& operator*=(float f) { *this = *this * f; return *this; }
  Color& operator/=(float f) { *this = *this / f; return *this; }
  // Same tolerance as the vectors.
  friend bool operator==(const Color& x, const Color& y) {
    return static_cast<Vector4>(x) == static_cast<Vector4>(y);
  }
  friend bool operator!=(const Color& x, const Color& y) { return !(x == y); }
  friend std::ostream& operator<<(std::ostream& os, const Color& c) { return os << c.ToString(); }
};

// Being inline, these constants have one definition shared by every source file that includes the
// header.
inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1.0f};
// The engine's yellow is slightly warm, not pure (1, 1, 0).
inline constexpr Color Color::yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};

struct Color32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // round(clamp01(c) * 255) per channel, halves to even.
  Color32(const Color& c)  // NOLINT(google-explicit-constructor)
      : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
  // Implicit like the constructor above, so either type can be passed where the other is expected.
  // A byte survives the trip to Color and back, because the rounding in ToByte absorbs the small
  // float error.
  constexpr operator Color() const {  // NOLINT(google-explicit-constructor)
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }

  uint8_t& operator[](int i) {
    switch (i) {
      case 0: return r;
      case 1: return g;
      case 2: return b;
      case 3: return a;
      default: throw std::out_of_range("Invalid Color32 index");
    }
  }
  uint8_t operator[](int i) const { return const_cast<Color32&>(*this)[i]; }

  std::string ToString() const {
    // to_string promotes the byte to int and prints a number; streaming a uint8_t directly would
    // usually print a character.
    return "RGBA(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) +
           ", " + std::to_string(a) + ")";
  }

  // Channels truncate towards zero, t clamped to [0, 1].
  static Color32 Lerp(const Color32& x, const Color32& y, float t) {
    return LerpUnclamped(x, y, Mathf::Clamp01(t));
  }
  static Color32 LerpUnclamped(const Color32& x, const Color32& y, float t) {
    // The subtraction happens in int, so a falling channel works: 200 to 100 at t = 0.5 gives 150.
    // The clamp must precede the cast, because converting a float outside the byte range is
    // undefined.
    auto ch = [t](uint8_t p, uint8_t q) {
      float v = p + (q - p) * t;
      return static_cast<uint8_t>(Mathf::Clamp(v, 0.0f, 255.0f));
    };
    return {ch(x.r, y.r), ch(x.g, y.g), ch(x.b, y.b), ch(x.a, y.a)};
  }

  friend constexpr bool operator==(const Color32& x, const Color32& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
  }
  friend constexpr bool operator!=(const Color32& x, const Color32& y) { return !(x == y); }
  friend std::ostream& operator<<(std::ostream& os, const Color32& c) { return os << c.ToString(); }

 private:
  static uint8_t ToByte(float f) {
    // Handled first because NaN can pass through comparisons in a clamp, and converting it to an
    // integer is undefined.
    if (std::isnan(f)) return 0;
    // For 0.5 the product is 127.5, which rounds to the even neighbour 128.
    return static_cast<uint8_t>(Mathf::Round(Mathf::Clamp01(f) * 255.0f));
  }
};

// Html colour strings: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits
// in either case) and a fixed set of colour names.
struct ColorUtility {
  // "RRGGBB", upper case, no '#'.
  static std::string ToHtmlStringRGB(const Color& c) {
    const Color32 c32(c);
    char buf[8];
    // Two padded digits per channel keep the length at six: (1, 0.5, 0) gives FF8000.
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c32.r, c32.g, c32.b);
    return buf;
  }
  // "RRGGBBAA", upper case, no '#'.
  static std::string ToHtmlStringRGBA(const Color& c) {
    const Color32 c32(c);
    char buf[10];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", c32.r, c32.g, c32.b, c32.a);
    return buf;
  }
  // On failure returns false and leaves color as it was.
  static bool TryParseHtmlString(std::string_view text, Color& color) {
    Color32 parsed;
    // The emptiness test must come first, as front() on an empty view is undefined. Text without a
    // leading # is only tried as a name, so a bare FF8800 is rejected.
    if (!text.empty() && text.front() == '#') {
      if (!ParseHex(text.substr(1), parsed)) return false;
    } else if (!ParseName(text, parsed)) {
      return false;
    }
    color = parsed;
    return true;
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  static bool ParseHex(std::string_view hex, Color32& out) {
    // Alpha starts at 255, so the forms with three and six digits come out opaque.
    uint8_t ch[4] = {0, 0, 0, 255};
    const size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    // All digits are checked before any is converted, so the -1 from HexDigit never gets mixed
    // into a byte.
    for (char c : hex) {
      if (HexDigit(c) < 0) return false;
    }
    if (n == 3 || n == 4) {
      // Short form: each digit doubles (#F80 -> #FF8800).
      for (size_t i = 0; i < n; ++i) ch[i] = static_cast<uint8_t>(HexDigit(hex[i]) * 17);
    } else {
      // The first digit of each pair is the high half: A0 gives 10 * 16 + 0 = 160.
      for (size_t i = 0; i < n / 2; ++i)
        ch[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
    }
    out = Color32(ch[0], ch[1], ch[2], ch[3]);
    return true;
  }
  static bool ParseName(std::string_view name, Color32& out) {
    struct Named {
      const char* name;
      uint32_t rgb;
    };
    // These values differ from the Color constants of the same name in places: green here is
    // 0x008000 and yellow is pure 0xFFFF00. Entries must be lower case, because the input is
    // lowered before the comparison.
    static constexpr Named kNames[] = {
        {"red", 0xFF0000},     {"cyan", 0x00FFFF},      {"blue", 0x0000FF},
        {"darkblue", 0x0000A0}, {"lightblue", 0xADD8E6}, {"purple", 0x800080},
        {"yellow", 0xFFFF00},  {"lime", 0x00FF00},      {"fuchsia", 0xFF00FF},
        {"white", 0xFFFFFF},   {"silver", 0xC0C0C0},    {"grey", 0x808080},
        {"black", 0x000000},   {"orange", 0xFFA500},    {"brown", 0xA52A2A},
        {"maroon", 0x800000},  {"green", 0x008000},     {"olive", 0x808000},
        {"navy", 0x000080},    {"teal", 0x008080},      {"aqua", 0x00FFFF},
        {"magenta", 0xFF00FF},
    };
    std::string lower(name);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& n : kNames) {
      if (lower == n.name) {
        // Each cast keeps the low eight bits: for 0xFFA500 the shifts leave FF, then FFA5 cut to
        // A5, then 00. Names carry no alpha, so the result is opaque.
        out = Color32(static_cast<uint8_t>(n.rgb >> 16), static_cast<uint8_t>(n.rgb >> 8),
                      static_cast<uint8_t>(n.rgb), 255);
        return true;
      }
    }
    return false;
  }
};

}  // namespace ostrel
