#pragma once
// Textures and sprites. Pixels are kept in memory in rows from the bottom
// (y = 0 is the bottom row, as the engine's texture space has it); decoding
// and encoding flip from and to the top-first row order of image files.
// The headless backend draws nothing; Apply counts uploads for a backend.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/color.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

enum class TextureFormat {
  Alpha8 = 1,
  RGB24 = 3,
  RGBA32 = 4,
  ARGB32 = 5,
};

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture : public Object {
 public:
  Texture() = default;
  explicit Texture(std::string name) : Object(std::move(name)) {}

  virtual int width() const = 0;
  virtual int height() const = 0;
  Vector2 texelSize() const;

  FilterMode filterMode() const { return filter_mode_; }
  void SetFilterMode(FilterMode mode) { filter_mode_ = mode; }
  // Reading gives the horizontal mode; setting sets both.
  TextureWrapMode wrapMode() const { return wrap_u_; }
  void SetWrapMode(TextureWrapMode mode) { wrap_u_ = wrap_v_ = mode; }
  TextureWrapMode wrapModeU() const { return wrap_u_; }
  TextureWrapMode wrapModeV() const { return wrap_v_; }
  void SetWrapModeU(TextureWrapMode mode) { wrap_u_ = mode; }
  void SetWrapModeV(TextureWrapMode mode) { wrap_v_ = mode; }
  // 0..16 (values outside are clamped); 1 is the default.
  int anisoLevel() const { return aniso_level_; }
  void SetAnisoLevel(int level);
  float mipMapBias() const { return mip_map_bias_; }
  void SetMipMapBias(float bias) { mip_map_bias_ = bias; }

 private:
  FilterMode filter_mode_ = FilterMode::Bilinear;
  TextureWrapMode wrap_u_ = TextureWrapMode::Repeat;
  TextureWrapMode wrap_v_ = TextureWrapMode::Repeat;
  int aniso_level_ = 1;
  float mip_map_bias_ = 0.0f;
};

class Texture2D : public Texture {
 public:
  // Sizes must be 1..16384 (others are clamped, with a logged error); the
  // pixels start transparent black.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32,
            bool mipChain = true, bool linear = false);

  int width() const override { return width_; }
  int height() const override { return height_; }
  TextureFormat format() const { return format_; }
  bool mipChain() const { return mip_chain_; }
  int mipmapCount() const;
  bool linear() const { return linear_; }
  bool isReadable() const { return readable_; }

  // Wrapped by the texture's wrap modes (clamped for Clamp, repeated otherwise).
  Color GetPixel(int x, int y) const;
  // Normalised coordinates, bilinear between the four nearest texels.
  Color GetPixelBilinear(float u, float v) const;
  // Outside the texture: ignored.
  void SetPixel(int x, int y, const Color& color);
  std::vector<Color> GetPixels() const;
  std::vector<Color32> GetPixels32() const { return pixels_; }
  // The number of colours must be width * height, else a logged error and no change.
  void SetPixels(const std::vector<Color>& colors);
  void SetPixels32(const std::vector<Color32>& colors);
  // Fills a block; a block that does not fit is refused with a logged error.
  void SetPixels32(int x, int y, int blockWidth, int blockHeight, const std::vector<Color32>& colors);

  // Uploads the pixels (headless: counts the upload). makeNoLongerReadable
  // drops the pixel copy: reads give clear and writes are refused.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  // Number of Apply calls and successful loads, for backends that re-upload.
  int updateCount() const { return update_count_; }

  // Changes size (and format) and clears the pixels. False, with a logged
  // error, for a size outside 1..16384.
  bool Reinitialize(int width, int height);
  bool Reinitialize(int width, int height, TextureFormat format, bool hasMipMap);
  bool Resize(int width, int height) { return Reinitialize(width, height); }
  bool Resize(int width, int height, TextureFormat format, bool hasMipMap) {
    return Reinitialize(width, height, format, hasMipMap);
  }

  // Decodes PNG or JPEG bytes and takes their size. PNG with alpha (and grey
  // with alpha, or a transparency chunk) gives RGBA32, everything else RGB24.
  // Bad bytes, or an image declaring more than kMaxImagePixels (a side above
  // 16384), give false, the texture unchanged, and a logged error; the size
  // is checked before any pixel memory is taken.
  bool LoadImage(std::span<const uint8_t> data, bool markNonReadable = false);
  // The pixels as a PNG (RGB for RGB24, else RGBA). Empty when not readable.
  std::vector<uint8_t> EncodeToPNG() const;
  // quality 1..100.
  std::vector<uint8_t> EncodeToJPG(int quality = 75) const;

  // Bytes in the texture's format, rows from the bottom.
  std::vector<uint8_t> GetRawTextureData() const;
  // The size must match the format exactly, else a logged error and false.
  bool LoadRawTextureData(std::span<const uint8_t> data);

  // Shared 4x4 textures of one colour.
  static std::shared_ptr<Texture2D> whiteTexture();
  static std::shared_ptr<Texture2D> blackTexture();

 private:
  bool CheckReadable(const char* what) const;

  int width_ = 0;
  int height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  bool mip_chain_ = true;
  bool linear_ = false;
  bool readable_ = true;
  int update_count_ = 0;
  std::vector<Color32> pixels_;  // width * height, bottom row first
};

// Free-function form of the image conversions.
class ImageConversion {
 public:
  static bool LoadImage(Texture2D& texture, std::span<const uint8_t> data, bool markNonReadable = false) {
    return texture.LoadImage(data, markNonReadable);
  }
  static std::vector<uint8_t> EncodeToPNG(const Texture2D& texture) { return texture.EncodeToPNG(); }
  static std::vector<uint8_t> EncodeToJPG(const Texture2D& texture, int quality = 75) {
    return texture.EncodeToJPG(quality);
  }
};

// A render target as a size holder (the headless backend renders nothing).
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth = 24);
  int width() const override { return width_; }
  int height() const override { return height_; }
  void SetSize(int width, int height);
  int depth() const { return depth_; }
  bool Create() { created_ = true; return true; }
  void Release() { created_ = false; }
  bool IsCreated() const { return created_; }

 private:
  int width_;
  int height_;
  int depth_;
  bool created_ = false;
};

// A rectangle of a texture with a pivot, measured in world units through its
// pixels per unit.
class Sprite : public Object {
 public:
  // rect in texture pixels, pivot normalised to the rect (0.5, 0.5 is the
  // centre). A missing texture, a rect outside the texture or pixelsPerUnit
  // <= 0 give nullptr and a logged error.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                        const Vector2& pivot = Vector2(0.5f, 0.5f),
                                        float pixelsPerUnit = 100.0f,
                                        const Vector4& border = Vector4());

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Rect textureRect() const { return rect_; }
  // In pixels from the rect's bottom-left corner, as the engine reports it.
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixels_per_unit_; }
  // Left, bottom, right, top in pixels.
  Vector4 border() const { return border_; }
  // Local bounds in world units, centred on the pivot's offset.
  Bounds bounds() const;

 private:
  Sprite() = default;
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixels_per_unit_ = 100.0f;
  Vector4 border_;
};

// Lets Resources load ".png", ".jpg" and ".jpeg" files as Texture2D, Texture
// (a Texture2D) and Sprite (the whole image, pivot at the centre, 100 pixels
// per unit). Called by the application at start-up; calling again is harmless.
void RegisterTextureResourceLoader();

}  // namespace ostrel
