/*
 * Keeps 2D textures in main memory as one Color32 per pixel, bottom row first, whatever their
 * format; the format matters when pixels are read, encoded or exchanged as raw bytes. Images come
 * in through LoadImage, which flips them to that row order, and go out through the encoders, which
 * flip them back. Edits change the array, and Apply then raises the update count and can discard
 * the pixels, after which readers and writers refuse until Reinitialize or LoadImage fills the
 * array again. Sprites describe a rectangle of a shared texture, and the resource loaders at the
 * end build both kinds of object from image files.
 */
#include "platform/engine/world/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/engine/core/debug.h"
#include "platform/engine/io/image_decode.h"
#include "platform/engine/io/resources.h"

// The image encoder is compiled into this file with internal linkage, so no
// other copy of the library can clash. Decoding is in image_decode.cpp.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace ostrel {

namespace {

constexpr int kMaxTextureSize = 16384;

bool ValidSize(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxTextureSize && h <= kMaxTextureSize; }

// Alpha8 counts as having alpha, so it is encoded to PNG with four channels.
bool HasAlpha(TextureFormat f) { return f != TextureFormat::RGB24; }

int BytesPerPixel(TextureFormat f) {
  switch (f) {
    case TextureFormat::Alpha8: return 1;
    case TextureFormat::RGB24: return 3;
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32: return 4;
  }
  // Reached only by a value outside the enum.
  return 4;
}

// Repeat and mirror modes for an integer coordinate.
int WrapCoord(int v, int size, TextureWrapMode mode) {
  // Maps any coordinate into 0..size-1. With size 4, Repeat turns -1 into 3, since % keeps the
  // sign and the size is added back. Mirror works on a period of 8, so 4 gives 3, and -1 becomes 7
  // and then 0; the edge pixel appears twice in a row. MirrorOnce reflects negatives once, -1 to
  // 0, and then clamps, so -6 becomes 5 and ends at 3.
  switch (mode) {
    case TextureWrapMode::Clamp: return std::clamp(v, 0, size - 1);
    case TextureWrapMode::Repeat: {
      int m = v % size;
      return m < 0 ? m + size : m;
    }
    case TextureWrapMode::Mirror: {
      int period = size * 2;
      int m = v % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::MirrorOnce: {
      int m = v < 0 ? -v - 1 : v;
      return std::clamp(m, 0, size - 1);
    }
  }
  return std::clamp(v, 0, size - 1);
}

// Write callback for the image encoder; context is the output vector. The encoder may deliver its
// output in several pieces, so each one is appended.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// ---------------------------------------------------------------- Texture

Vector2 Texture::texelSize() const {
  // A dimension of zero or less gives 0 and not a division by zero.
  int w = width(), h = height();
  return {w > 0 ? 1.0f / static_cast<float>(w) : 0.0f, h > 0 ? 1.0f / static_cast<float>(h) : 0.0f};
}

void Texture::SetAnisoLevel(int level) { aniso_level_ = std::clamp(level, 0, 16); }

// ---------------------------------------------------------------- Texture2D

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : format_(format), mip_chain_(mipChain), linear_(linear) {
  // A constructor can't report failure by a return value, so a bad size is logged and clamped and
  // the object is still usable. Reinitialize and LoadImage refuse such a size instead.
  if (!ValidSize(width, height)) {
    Debug::LogError("Texture2D: invalid size " + std::to_string(width) + " x " + std::to_string(height) +
                    "; clamped to 1.." + std::to_string(kMaxTextureSize) + ".");
    width = std::clamp(width, 1, kMaxTextureSize);
    height = std::clamp(height, 1, kMaxTextureSize);
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
}

// Counts the levels down to 1 x 1, led by the longer side. 256 x 64 gives 9, for 256, 128 and so
// on to 1; an odd size rounds down, so 5 goes 5, 2, 1 and gives 3.
int Texture2D::mipmapCount() const {
  if (!mip_chain_) return 1;
  int size = std::max(width_, height_);
  int count = 1;
  while (size > 1) {
    size >>= 1;
    ++count;
  }
  return count;
}

// Guards every access to the pixels: after Apply has dropped them the array is empty while the
// width and height keep their values, so indexing by them would run off the end.
bool Texture2D::CheckReadable(const char* what) const {
  if (readable_) return true;
  Debug::LogError(std::string("Texture2D.") + what + ": texture '" + name() + "' is not readable.");
  return false;
}

Color Texture2D::GetPixel(int x, int y) const {
  if (!CheckReadable("GetPixel")) return Color(0, 0, 0, 0);
  // Each axis wraps by its own mode, so any coordinate lands inside the array.
  int wx = WrapCoord(x, width_, wrapModeU());
  int wy = WrapCoord(y, height_, wrapModeV());
  Color32 c = pixels_[static_cast<size_t>(wy) * width_ + wx];
  // Color32 always stores an alpha, and SetPixel may have put any value there, so a format without
  // alpha is forced to opaque on reading.
  if (!HasAlpha(format_)) c.a = 255;
  return c;
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (!CheckReadable("GetPixelBilinear")) return Color(0, 0, 0, 0);
  // Pixel centres lie at half steps, hence the 0.5. At width 4, u = 0.125 hits pixel 0 exactly,
  // and u = 0.5 gives 1.5, an even mix of pixels 1 and 2.
  float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
  // floor and not a plain cast, which would round -0.5 to 0 and make the weight negative. At u = 0
  // this gives x0 = -1 and a weight of 0.5, and GetPixel wraps the -1.
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  Color a = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
  Color b = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
  return Color::LerpUnclamped(a, b, ty);
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (!CheckReadable("SetPixel")) return;
  // Writes outside the texture are ignored without a message; they don't wrap as reads do.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = Color32(color);
}

// Returns the pixels in storage order, bottom row first, or an empty vector when the texture isn't
// readable.
std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out;
  if (!CheckReadable("GetPixels")) return out;
  out.reserve(pixels_.size());
  for (Color32 c : pixels_) {
    if (!HasAlpha(format_)) c.a = 255;
    out.push_back(c);
  }
  return out;
}

void Texture2D::SetPixels(const std::vector<Color>& colors) {
  if (!CheckReadable("SetPixels")) return;
  // The array must keep exactly width times height entries, since other methods index it by those.
  // A wrong count leaves every pixel as it was.
  if (colors.size() != pixels_.size()) {
    Debug::LogError("Texture2D.SetPixels: " + std::to_string(colors.size()) + " colours for " +
                    std::to_string(pixels_.size()) + " pixels.");
    return;
  }
  for (size_t i = 0; i < colors.size(); ++i) pixels_[i] = Color32(colors[i]);
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
  if (!CheckReadable("SetPixels32")) return;
  if (colors.size() != pixels_.size()) {
    Debug::LogError("Texture2D.SetPixels32: " + std::to_string(colors.size()) + " colours for " +
                    std::to_string(pixels_.size()) + " pixels.");
    return;
  }
  pixels_ = colors;
}

void Texture2D::SetPixels32(int x, int y, int blockWidth, int blockHeight,
                            const std::vector<Color32>& colors) {
  if (!CheckReadable("SetPixels32")) return;
  // The block must lie wholly inside; nothing is clipped. A block with no width or height passes
  // if the colours are empty too, and copies nothing.
  if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || x + blockWidth > width_ ||
      y + blockHeight > height_ ||
      colors.size() != static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight)) {
    Debug::LogError("Texture2D.SetPixels32: the block does not fit the texture or the colours.");
    return;
  }
  // The source is tightly packed while the target rows are a full texture width apart. A 2 x 2
  // block at (1, 1) in a texture 4 wide is written from index 5 and then from index 9.
  for (int row = 0; row < blockHeight; ++row)
    std::copy_n(colors.begin() + static_cast<ptrdiff_t>(row) * blockWidth, blockWidth,
                pixels_.begin() + static_cast<ptrdiff_t>(y + row) * width_ + x);
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
  // The setters leave this count alone, so a series of edits ends with one call here. It goes up
  // even if no pixel has changed.
  ++update_count_;
  if (makeNoLongerReadable) {
    readable_ = false;
    pixels_.clear();
    // clear() alone keeps the capacity, so this asks the vector to give the memory back.
    pixels_.shrink_to_fit();
  }
}

bool Texture2D::Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mip_chain_); }

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool hasMipMap) {
  // Checked before any member changes, so a refusal leaves the texture as it was. On success the
  // old contents are replaced by transparent black.
  if (!ValidSize(width, height)) {
    Debug::LogError("Texture2D.Reinitialize: invalid size " + std::to_string(width) + " x " +
                    std::to_string(height) + ".");
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  mip_chain_ = hasMipMap;
  // The array is filled again below, so a texture whose pixels were dropped becomes readable once
  // more.
  readable_ = true;
  pixels_.assign(static_cast<size_t>(width_) * height_, Color32(0, 0, 0, 0));
  return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> data, bool markNonReadable) {
  if (data.empty() || data.size() > static_cast<size_t>(INT32_MAX)) {
    Debug::LogError("Texture2D.LoadImage: no image data for '" + name() + "'.");
    return false;
  }
  // Decodes into a separate object, and no member changes until all checks have passed, so a
  // failed load keeps the old image. There is no readability check, because the pixels are
  // replaced whole: a texture that had dropped them can be loaded again.
  DecodedImage decoded = DecodeImage(data);
  if (decoded.status == DecodedImage::Status::Failed) {
    Debug::LogError("Texture2D.LoadImage: cannot decode the image for '" + name() + "' (" + decoded.reason + ").");
    return false;
  }
  const int w = decoded.width, h = decoded.height;
  if (decoded.status == DecodedImage::Status::SizeRefused || !ValidSize(w, h)) {
    Debug::LogError("Texture2D.LoadImage: image size " + std::to_string(w) + " x " + std::to_string(h) +
                    " is not supported.");
    return false;
  }
  width_ = w;
  height_ = h;
  // The texture takes its size and format from the image, whatever it was built with.
  format_ = decoded.hasAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24;
  pixels_.resize(static_cast<size_t>(w) * h);
  // Files store the top row first.
  for (int row = 0; row < h; ++row) {
    // For a height of 3, row 0 is taken from source row 2. The decoded data has four bytes per
    // pixel even without alpha, and the memcpy relies on Color32 having that same r, g, b, a
    // layout.
    const uint8_t* src = decoded.rgba.data() + static_cast<size_t>(h - 1 - row) * w * 4;
    std::memcpy(&pixels_[static_cast<size_t>(row) * w], src, static_cast<size_t>(w) * 4);
  }
  // Must come before Apply, which may clear the flag again when markNonReadable is set.
  readable_ = true;
  Apply(true, markNonReadable);
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> out;
  if (!CheckReadable("EncodeToPNG")) return out;
  const int comp = HasAlpha(format_) ? 4 : 3;
  std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * comp);
  for (int row = 0; row < height_; ++row) {
    // The file wants its top row first, so the stored rows are read from the last one down.
    const Color32* src = &pixels_[static_cast<size_t>(height_ - 1 - row) * width_];
    uint8_t* dst = &rows[static_cast<size_t>(row) * width_ * comp];
    for (int x = 0; x < width_; ++x) {
      dst[x * comp + 0] = src[x].r;
      dst[x * comp + 1] = src[x].g;
      dst[x * comp + 2] = src[x].b;
      if (comp == 4) dst[x * comp + 3] = src[x].a;
    }
  }
  // The last argument is the row stride in bytes; the rows are packed without padding, so it is
  // width times channels.
  if (!stbi_write_png_to_func(AppendBytes, &out, width_, height_, comp, rows.data(), width_ * comp)) {
    Debug::LogError("Texture2D.EncodeToPNG: encoding failed for '" + name() + "'.");
    // Drops output that was already appended, so a caller sees an empty vector on failure and not
    // a truncated file.
    out.clear();
  }
  return out;
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
  std::vector<uint8_t> out;
  if (!CheckReadable("EncodeToJPG")) return out;
  // Always three channels, as JPEG has no alpha; the stored alpha is left out and not blended in.
  std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * 3);
  for (int row = 0; row < height_; ++row) {
    const Color32* src = &pixels_[static_cast<size_t>(height_ - 1 - row) * width_];
    uint8_t* dst = &rows[static_cast<size_t>(row) * width_ * 3];
    for (int x = 0; x < width_; ++x) {
      dst[x * 3 + 0] = src[x].r;
      dst[x * 3 + 1] = src[x].g;
      dst[x * 3 + 2] = src[x].b;
    }
  }
  // Quality is clamped to 1..100, so 0 is encoded as 1.
  if (!stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 3, rows.data(), std::clamp(quality, 1, 100))) {
    Debug::LogError("Texture2D.EncodeToJPG: encoding failed for '" + name() + "'.");
    out.clear();
  }
  return out;
}

// Writes only the channels the format has, in its byte order, with no padding and the bottom row
// first. For r, g, b, a = 1, 2, 3, 4, ARGB32 gives 4, 1, 2, 3, RGB24 gives 1, 2, 3 and Alpha8
// gives just 4.
std::vector<uint8_t> Texture2D::GetRawTextureData() const {
  std::vector<uint8_t> out;
  if (!CheckReadable("GetRawTextureData")) return out;
  const int bpp = BytesPerPixel(format_);
  out.reserve(pixels_.size() * bpp);
  for (const Color32& c : pixels_) {
    switch (format_) {
      case TextureFormat::Alpha8: out.push_back(c.a); break;
      case TextureFormat::RGB24: out.insert(out.end(), {c.r, c.g, c.b}); break;
      case TextureFormat::RGBA32: out.insert(out.end(), {c.r, c.g, c.b, c.a}); break;
      case TextureFormat::ARGB32: out.insert(out.end(), {c.a, c.r, c.g, c.b}); break;
    }
  }
  return out;
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> data) {
  if (!CheckReadable("LoadRawTextureData")) return false;
  const size_t bpp = static_cast<size_t>(BytesPerPixel(format_));
  // The size must match exactly for the current format: a 4 x 4 RGB24 texture takes 48 bytes. Size
  // and format are never taken from the data, so they have to be set beforehand.
  if (data.size() != pixels_.size() * bpp) {
    Debug::LogError("Texture2D.LoadRawTextureData: " + std::to_string(data.size()) + " bytes, expected " +
                    std::to_string(pixels_.size() * bpp) + ".");
    return false;
  }
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const uint8_t* p = data.data() + i * bpp;
    switch (format_) {
      // Only alpha is in the data, so the colour is filled in as white. Data written by
      // GetRawTextureData still comes back byte for byte.
      case TextureFormat::Alpha8: pixels_[i] = Color32(255, 255, 255, p[0]); break;
      case TextureFormat::RGB24: pixels_[i] = Color32(p[0], p[1], p[2], 255); break;
      case TextureFormat::RGBA32: pixels_[i] = Color32(p[0], p[1], p[2], p[3]); break;
      case TextureFormat::ARGB32: pixels_[i] = Color32(p[1], p[2], p[3], p[0]); break;
    }
  }
  return true;
}

namespace {
std::shared_ptr<Texture2D> SolidTexture(const char* name, Color32 c) {
  auto t = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
  t->SetName(name);
  // 16 is the 4 x 4 of the line above; with any other count SetPixels32 would refuse and the
  // texture would stay transparent.
  t->SetPixels32(std::vector<Color32>(16, c));
  t->Apply(false);
  return t;
}
}  // namespace

std::shared_ptr<Texture2D> Texture2D::whiteTexture() {
  // Built on the first call and then kept for the life of the program. All callers get the same
  // object, so an edit made through one pointer shows up for everyone.
  static std::shared_ptr<Texture2D> t = SolidTexture("White", Color32(255, 255, 255, 255));
  return t;
}

std::shared_ptr<Texture2D> Texture2D::blackTexture() {
  // Shared in the same way as the white one; black here is opaque.
  static std::shared_ptr<Texture2D> t = SolidTexture("Black", Color32(0, 0, 0, 255));
  return t;
}

// ---------------------------------------------------------------- RenderTexture

RenderTexture::RenderTexture(int width, int height, int depth)
    : width_(std::clamp(width, 1, kMaxTextureSize)),
      height_(std::clamp(height, 1, kMaxTextureSize)),
      depth_(depth) {}

// Clamps into range without logging; the depth is unchanged.
void RenderTexture::SetSize(int width, int height) {
  width_ = std::clamp(width, 1, kMaxTextureSize);
  height_ = std::clamp(height, 1, kMaxTextureSize);
}

// ---------------------------------------------------------------- Sprite

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                       const Vector2& pivot, float pixelsPerUnit, const Vector4& border) {
  if (!texture) {
    Debug::LogError("Sprite.Create: no texture.");
    return nullptr;
  }
  const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  // Written as a negated "all true" test so that a NaN in the rectangle, which fails every
  // comparison, is refused as well. Touching the right or top edge is allowed, so the full texture
  // is a valid rectangle.
  if (!(rect.width > 0.0f && rect.height > 0.0f && rect.x >= 0.0f && rect.y >= 0.0f &&
        rect.xMax() <= tw && rect.yMax() <= th)) {
    Debug::LogError("Sprite.Create: the rectangle " + rect.ToString() + " is outside the texture '" +
                    texture->name() + "' (" + std::to_string(texture->width()) + " x " +
                    std::to_string(texture->height()) + ").");
    return nullptr;
  }
  // The same form catches NaN here, and isfinite catches infinity. bounds() divides by this value,
  // so zero must not get through.
  if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit)) {
    Debug::LogError("Sprite.Create: pixels per unit must be positive.");
    return nullptr;
  }
  std::shared_ptr<Sprite> s(new Sprite());
  // The name has to be read before the next line moves the pointer away.
  s->SetName(texture->name());
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  // The pivot comes in as a fraction of the rectangle and is stored in pixels from its corner: 0.5
  // on a width of 64 becomes 32.
  s->pivot_ = Vector2(pivot.x * rect.width, pivot.y * rect.height);
  s->pixels_per_unit_ = pixelsPerUnit;
  s->border_ = border;
  return s;
}

// Gives the size in world units, relative to the pivot. A 64 x 32 sprite at 100 pixels per unit is
// 0.64 x 0.32; with a centred pivot the centre is at 0, and with the pivot at (0, 0) it is at
// (0.32, 0.16).
Bounds Sprite::bounds() const {
  const float ppu = pixels_per_unit_;
  Vector3 center((rect_.width * 0.5f - pivot_.x) / ppu, (rect_.height * 0.5f - pivot_.y) / ppu, 0.0f);
  Vector3 size(rect_.width / ppu, rect_.height / ppu, 0.0f);
  return Bounds(center, size);
}

// ---------------------------------------------------------------- Resources

namespace {
// Drops the folders and the last extension: "ui/icon.png" gives "icon".
std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

std::shared_ptr<Texture2D> DecodeFile(const std::string& fullPath, const std::vector<uint8_t>& bytes) {
  // The 1 x 1 size is only a start, as LoadImage replaces it. The name is set first so that a
  // decoding error can mention it.
  auto texture = std::make_shared<Texture2D>(1, 1);
  texture->SetName(Stem(fullPath));
  if (!texture->LoadImage(bytes)) return nullptr;
  return texture;
}
}  // namespace

// Registers the same extensions once for each type that can be requested, so the requested type
// decides what a file becomes. Each loader decodes the bytes it is given, and a failed decode
// comes back as a null pointer.
void RegisterTextureResourceLoader() {
  const std::vector<std::string> extensions = {".png", ".jpg", ".jpeg"};
  Resources::RegisterLoader<Texture2D>(extensions, [](const std::string& path, const std::vector<uint8_t>& bytes) {
    return DecodeFile(path, bytes);
  });
  Resources::RegisterLoader<Texture>(extensions, [](const std::string& path, const std::vector<uint8_t>& bytes) {
    // The explicit conversion gives the lambda the base pointer type it is registered for; a null
    // result stays null.
    return std::shared_ptr<Texture>(DecodeFile(path, bytes));
  });
  Resources::RegisterLoader<Sprite>(extensions, [](const std::string& path, const std::vector<uint8_t>& bytes) {
    std::shared_ptr<Texture2D> texture = DecodeFile(path, bytes);
    // An empty pointer of the sprite type, not nullptr, because all returns of the lambda must
    // have the same type for it to be deduced.
    if (!texture) return std::shared_ptr<Sprite>();
    Rect whole(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    // A sprite loaded from a file covers the whole image with its pivot in the middle. At 100
    // pixels per unit, an image 200 pixels wide is 2 units wide.
    std::shared_ptr<Sprite> sprite = Sprite::Create(texture, whole, Vector2(0.5f, 0.5f), 100.0f);
    if (sprite) sprite->SetName(Stem(path));
    return sprite;
  });
}

}  // namespace ostrel
