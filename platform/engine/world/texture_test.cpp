/*
 * Exercises decoding, encoding, pixel access, sprites and resource loading of the texture classes
 * against small image fixtures. Helpers read a fixture's bytes and, for the refusal tests, rewrite
 * its declared size; the tests then pass those bytes to LoadImage and compare size, format, pixels
 * and upload count. Failure cases also hold a LogCapture, because a refusal has to log an error as
 * well as return false. Pixel rows in the expected values count from the bottom, so a decoder that
 * forgot to flip would fail. The last test changes the application's data path and puts it back
 * when it ends.
 */
#include "platform/engine/world/texture.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/resources.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

std::string FixturePath(const std::string& name) {
  return std::string(VARN_SOURCE_ROOT) + "/platform/engine/world/testdata/images/" + name;
}

// A missing fixture is recorded as a failure and gives an empty vector. EXPECT is used because
// gtest's ASSERT macros can only return from void functions.
std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PixelCheck {
  int x, y;  // y from the bottom
  Color32 expected;
};

struct DecodeCase {
  const char* file;
  int width, height;
  TextureFormat format;
  // Largest allowed difference per channel: 0 for the lossless PNG files, 6 for the JPEG, whose
  // compression shifts colours slightly.
  int tolerance;
  std::vector<PixelCheck> pixels;
};

void ExpectPixel(const Texture2D& t, const PixelCheck& p, int tolerance) {
  const Color32 got = t.GetPixel(p.x, p.y);
  SCOPED_TRACE("pixel " + std::to_string(p.x) + "," + std::to_string(p.y) + " got " + got.ToString());
  EXPECT_NEAR(got.r, p.expected.r, tolerance);
  EXPECT_NEAR(got.g, p.expected.g, tolerance);
  EXPECT_NEAR(got.b, p.expected.b, tolerance);
  EXPECT_NEAR(got.a, p.expected.a, tolerance);
}

TEST(TextureTest, DecodesPngAndJpegFixtures) {
  const DecodeCase cases[] = {
      {"rgba_3x2.png", 3, 2, TextureFormat::RGBA32, 0,
       {// The file's top row is the texture's row 1.
        {0, 1, {255, 0, 0, 255}},
        {1, 1, {0, 255, 0, 128}},
        {2, 1, {0, 0, 255, 0}},
        {0, 0, {255, 255, 255, 255}},
        {1, 0, {0, 0, 0, 255}},
        {2, 0, {10, 20, 30, 40}}}},
      {"rgb_2x2.png", 2, 2, TextureFormat::RGB24, 0,
       {{0, 1, {200, 100, 50, 255}}, {1, 1, {1, 2, 3, 255}}, {0, 0, {0, 0, 0, 255}}, {1, 0, {255, 255, 255, 255}}}},
      {"grey_4x1.png", 4, 1, TextureFormat::RGB24, 0,
       {{0, 0, {0, 0, 0, 255}}, {1, 0, {85, 85, 85, 255}}, {3, 0, {255, 255, 255, 255}}}},
      {"blocks_16x16.jpg", 16, 16, TextureFormat::RGB24, 6,
       {{2, 12, {200, 40, 40, 255}},
        {12, 12, {30, 60, 220, 255}},
        {3, 3, {40, 180, 60, 255}},
        {13, 2, {250, 250, 250, 255}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Starting at 1x1 makes the checks below prove that size and format came from the file, as no
    // fixture has that size.
    Texture2D t(1, 1);
    ASSERT_TRUE(t.LoadImage(ReadFixture(c.file)));
    EXPECT_EQ(t.width(), c.width);
    EXPECT_EQ(t.height(), c.height);
    EXPECT_EQ(t.format(), c.format);
    EXPECT_EQ(t.updateCount(), 1);
    for (const auto& p : c.pixels) ExpectPixel(t, p, c.tolerance);
  }
}

// A copy of a PNG with another declared size (the header's checksum redone).
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
  // Width and height are big-endian 32-bit values at offsets 16 and 20, after the 8-byte signature
  // and the chunk's 4-byte length and 4-byte type. A width of 4097 (0x1001) is written as 00 00 10
  // 01.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
  }
  // The checksum covers offsets 12 to 28 and is stored at 29. It must be computed after the size
  // is written, or the image could be refused for a bad checksum and the size check would go
  // untested.
  const uLong crc = crc32(0, png.data() + 12, 17);  // "IHDR" and its 13 bytes
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// A copy of a JPEG whose frame header declares another size.
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpeg, uint16_t w, uint16_t h) {
  // Starts after the two-byte start marker and looks for a baseline (c0) or progressive (c2) frame
  // header. The bound keeps i + 8, the last byte written, inside the vector.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2)) {
      // The marker, a two-byte segment length and a one-byte precision come first, so the size
      // begins at i + 5, with height before width. A height of 4096 is stored as 10 00.
      jpeg[i + 5] = static_cast<uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(h);
      jpeg[i + 7] = static_cast<uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(w);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(TextureTest, ImagesAreRefusedBeforeTheirPixelsAreAllocated) {
  const std::vector<uint8_t> png = ReadFixture("rgba_3x2.png");
  const std::vector<uint8_t> jpeg = ReadFixture("blocks_16x16.jpg");
  // A Huffman table whose counts add up past 256.
  std::vector<uint8_t> huffman = {0xff, 0xd8, 0xff, 0xc4, 0x01, 0x23, 0x00};
  // Sixteen counts of 0x11 (17) add up to 272, and 272 symbol bytes follow. The segment length
  // 0x0123 (291) equals 2 + 1 + 16 + 272, so the segment is consistent in itself and just the
  // total is too large.
  huffman.insert(huffman.end(), 16, 0x11);
  huffman.insert(huffman.end(), 272, 0x00);
  huffman.insert(huffman.end(), {0xff, 0xd9});
  // A PNG whose only image data chunk is empty.
  std::vector<uint8_t> emptyData(png.begin(), png.begin() + 33);
  // Chunks with length 0, their type and the matching checksum. They follow the first 33 bytes of
  // the fixture, which are the signature and the complete header chunk, so the file is well formed
  // except that it holds no pixel data.
  const uint8_t idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
  const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  emptyData.insert(emptyData.end(), std::begin(idat), std::end(idat));
  emptyData.insert(emptyData.end(), std::begin(iend), std::end(iend));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // The sizes separate the two limits. 4097 x 4097 is 16,785,409 pixels with both sides below
  // 16384, so the pixel budget must refuse it; 16385 x 1 has few pixels, so the side limit must.
  const Case cases[] = {
      {"JPEG declaring 16384 x 16384", WithJpegSize(jpeg, 16384, 16384), "image size 16384 x 16384 is not supported"},
      {"JPEG declaring 20000 x 20000", WithJpegSize(jpeg, 20000, 20000), "image size 20000 x 20000 is not supported"},
      {"JPEG declaring 8192 x 4096", WithJpegSize(jpeg, 8192, 4096), "image size 8192 x 4096 is not supported"},
      {"PNG declaring 4097 x 4097", WithPngSize(png, 4097, 4097), "image size 4097 x 4097 is not supported"},
      {"PNG declaring 16385 x 1", WithPngSize(png, 16385, 1), "image size 16385 x 1 is not supported"},
      {"JPEG Huffman counts past 256", huffman, "cannot decode the image"},
      {"PNG with an empty data chunk", emptyData, "cannot decode the image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Texture2D t(2, 2);
    LogCapture log;
    EXPECT_FALSE(t.LoadImage(c.bytes));
    // The failure message prints the first captured entry, and the count guards against calling
    // front() when nothing was logged.
    EXPECT_TRUE(log.Contains(LogType::Error, c.error)) << (log.Count(LogType::Error) ? log.entries().front().message : "");
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.updateCount(), 0);
  }
  // Long thin images within the budget still load.
  Texture2D wide(16384, 1);
  // Marks the last column, so the round trip shows that a row of the greatest allowed width
  // survives to its end.
  wide.SetPixel(16383, 0, Color(0, 1, 0, 1));
  Texture2D back(1, 1);
  ASSERT_TRUE(back.LoadImage(wide.EncodeToPNG()));
  EXPECT_EQ(back.width(), 16384);
  EXPECT_EQ(Color32(back.GetPixel(16383, 0)).g, 255);
}

TEST(TextureTest, BadBytesLeaveTheTextureUnchanged) {
  const std::vector<uint8_t> png = ReadFixture("rgba_3x2.png");
  std::vector<uint8_t> corrupt = png;
  // The signature and header stay intact, as do the last 12 bytes, the length of an end chunk. The
  // damage is therefore met after the header has been accepted.
  for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5a;  // inside the image data
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      std::vector<uint8_t>(png.begin(), png.begin() + 30),  // truncated after the header
      corrupt,
      std::vector<uint8_t>{0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10},  // a JPEG that stops at once
  };
  // One texture serves all the bad inputs, so a change made by an earlier case would still show in
  // the later ones. The red texel reveals a cleared or replaced pixel buffer.
  Texture2D t(2, 2);
  t.SetPixel(1, 1, Color(1, 0, 0, 1));
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    LogCapture log;
    EXPECT_FALSE(t.LoadImage(bad[i]));
    EXPECT_TRUE(log.Contains(LogType::Error, "LoadImage"));
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.height(), 2);
    EXPECT_EQ(t.format(), TextureFormat::RGBA32);
    EXPECT_EQ(Color32(t.GetPixel(1, 1)).r, 255);
    EXPECT_EQ(t.updateCount(), 0);
  }
}

TEST(TextureTest, PngEncodingRoundTrips) {
  Texture2D source(1, 1);
  ASSERT_TRUE(source.LoadImage(ReadFixture("rgba_3x2.png")));
  const std::vector<uint8_t> png = source.EncodeToPNG();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  Texture2D copy(1, 1);
  ASSERT_TRUE(copy.LoadImage(png));
  EXPECT_EQ(copy.format(), TextureFormat::RGBA32);
  const auto a = source.GetPixels32(), b = copy.GetPixels32();
  ASSERT_EQ(a.size(), b.size());
  // Compared exactly, including the fixture's blue texel with alpha 0: its colour has to survive
  // although it is invisible, which rules out premultiplying by alpha.
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].r, b[i].r);
    EXPECT_EQ(a[i].g, b[i].g);
    EXPECT_EQ(a[i].b, b[i].b);
    EXPECT_EQ(a[i].a, b[i].a);
  }

  // RGB textures encode without alpha; JPEG encoding decodes back closely.
  Texture2D rgb(4, 2, TextureFormat::RGB24, false);
  // The alpha of 7 must not come through: an RGB24 texture is encoded without alpha, and the
  // decoded copy reads 255.
  rgb.SetPixels32(std::vector<Color32>(8, Color32(90, 120, 30, 7)));
  Texture2D back(1, 1);
  ASSERT_TRUE(back.LoadImage(rgb.EncodeToPNG()));
  EXPECT_EQ(back.format(), TextureFormat::RGB24);
  EXPECT_EQ(Color32(back.GetPixel(3, 1)).a, 255);
  EXPECT_EQ(Color32(back.GetPixel(3, 1)).g, 120);
  // Loading into the same texture again replaces the PNG result. The image is a single flat
  // colour, so a small tolerance is enough even for JPEG.
  ASSERT_TRUE(back.LoadImage(rgb.EncodeToJPG(90)));
  EXPECT_NEAR(Color32(back.GetPixel(0, 0)).r, 90, 4);
}

TEST(TextureTest, PixelAccessAndWrapModes) {
  Texture2D t(3, 1, TextureFormat::RGBA32, false);
  // Red values 10, 20 and 30 identify texels 0, 1 and 2, so each expected red below tells which
  // texel the wrapped x reached.
  t.SetPixels32({Color32(10, 0, 0, 255), Color32(20, 0, 0, 255), Color32(30, 0, 0, 255)});
  struct Case {
    TextureWrapMode mode;
    int x;
    int expectedRed;
  };
  // Repeat takes -1 to texel 2 and 4 to texel 1. Mirror repeats the edge texel when it turns: 3
  // reads texel 2 and 4 reads texel 1. MirrorOnce reflects -2 to texel 1 but clamps 9 to texel 2.
  const Case cases[] = {
      {TextureWrapMode::Clamp, -1, 10},  {TextureWrapMode::Clamp, 5, 30},  {TextureWrapMode::Repeat, -1, 30},
      {TextureWrapMode::Repeat, 4, 20},  {TextureWrapMode::Mirror, -1, 10}, {TextureWrapMode::Mirror, 3, 30},
      {TextureWrapMode::Mirror, 4, 20},  {TextureWrapMode::MirrorOnce, -2, 20}, {TextureWrapMode::MirrorOnce, 9, 30},
  };
  for (const auto& c : cases) {
    t.SetWrapMode(c.mode);
    EXPECT_EQ(Color32(t.GetPixel(c.x, 0)).r, c.expectedRed) << static_cast<int>(c.mode) << " x=" << c.x;
  }
  t.SetWrapMode(TextureWrapMode::Clamp);
  // Texel centres lie at half steps, so u maps to u * 3 - 0.5. For u = 0.5 that is 1, exactly
  // texel 1 (red 20); for u = 1/3 it is 0.5, halfway between 10 and 20, giving 15.
  EXPECT_NEAR(t.GetPixelBilinear(0.5f, 0.5f).r, 20.0f / 255.0f, 1e-4f);
  EXPECT_NEAR(t.GetPixelBilinear(1.0f / 3.0f, 0.5f).r, 15.0f / 255.0f, 1e-4f);

  t.SetPixel(7, 0, Color::white);  // outside: ignored
  t.SetPixel(1, 0, Color(0, 1, 0, 0.5f));
  EXPECT_EQ(Color32(t.GetPixel(1, 0)).g, 255);
  // Half alpha is 127.5 of 255 and is expected to round up.
  EXPECT_EQ(Color32(t.GetPixel(1, 0)).a, 128);

  LogCapture log;
  // The texture holds three pixels, so two colours and four colours are both refused, with one
  // error each, and the first pixel keeps its red of 10.
  t.SetPixels32(std::vector<Color32>(2));
  t.SetPixels(std::vector<Color>(4));
  EXPECT_EQ(log.Count(LogType::Error), 2u);
  EXPECT_EQ(Color32(t.GetPixel(0, 0)).r, 10);

  t.SetAnisoLevel(40);
  EXPECT_EQ(t.anisoLevel(), 16);
  t.SetMipMapBias(-0.5f);
  EXPECT_FLOAT_EQ(t.mipMapBias(), -0.5f);
  // The longer side sets the count: 256 halves eight times to reach 1, which makes nine levels.
  // Without a mip chain there is one.
  EXPECT_EQ(Texture2D(256, 64).mipmapCount(), 9);
  EXPECT_EQ(Texture2D(256, 64, TextureFormat::RGBA32, false).mipmapCount(), 1);
}

TEST(TextureTest, ReinitializeRawDataAndReadability) {
  Texture2D t(2, 2, TextureFormat::RGB24);
  // 2 x 2 pixels at three bytes each, with no padding between rows.
  EXPECT_EQ(t.GetRawTextureData().size(), 12u);
  {
    LogCapture log;
    EXPECT_FALSE(t.LoadRawTextureData(std::vector<uint8_t>(11)));
    EXPECT_FALSE(t.Reinitialize(0, 5));
    EXPECT_FALSE(t.Reinitialize(20000, 5));
    EXPECT_EQ(log.Count(LogType::Error), 3u);
  }
  std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(t.LoadRawTextureData(raw));
  // Pixel (1, 0) is the second of the bottom row, so it takes bytes 4, 5 and 6, and blue is 6.
  EXPECT_EQ(Color32(t.GetPixel(1, 0)).b, 6);
  EXPECT_EQ(t.GetRawTextureData(), raw);

  ASSERT_TRUE(t.Reinitialize(5, 3, TextureFormat::RGBA32, false));
  EXPECT_EQ(t.width(), 5);
  EXPECT_EQ(t.GetPixels32().size(), 15u);
  EXPECT_EQ(t.GetPixels32()[0].a, 0);

  // The second argument gives up the pixel copy, so the reads below return empty results and log
  // an error.
  t.Apply(false, true);
  EXPECT_FALSE(t.isReadable());
  LogCapture log;
  EXPECT_EQ(t.GetPixels().size(), 0u);
  EXPECT_TRUE(t.EncodeToPNG().empty());
  EXPECT_TRUE(log.Contains(LogType::Error, "not readable"));
}

TEST(TextureTest, SpritesFromTextureRects) {
  auto texture = std::make_shared<Texture2D>(64, 32);
  texture->SetName("atlas");
  // The pivot in pixels is (0.5 * 32, 0.25 * 32) = (16, 8). At 16 pixels per unit the sprite is 2
  // units wide and high, and its centre lies (16 - 8) / 16 = 0.5 above the pivot.
  auto sprite = Sprite::Create(texture, Rect(16, 0, 32, 32), Vector2(0.5f, 0.25f), 16.0f);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture(), texture);
  EXPECT_EQ(sprite->rect(), Rect(16, 0, 32, 32));
  EXPECT_EQ(sprite->pivot(), Vector2(16, 8));  // in pixels
  EXPECT_EQ(sprite->name(), "atlas");
  const Bounds b = sprite->bounds();
  EXPECT_EQ(b.size(), Vector3(2, 2, 0));
  EXPECT_EQ(b.center, Vector3(0, 0.5f, 0));

  LogCapture log;
  // Refused in turn for reaching x = 72 in a texture 64 wide, for zero width, for zero pixels per
  // unit and for a missing texture.
  EXPECT_EQ(Sprite::Create(texture, Rect(40, 0, 32, 32)), nullptr);
  EXPECT_EQ(Sprite::Create(texture, Rect(0, 0, 0, 8)), nullptr);
  EXPECT_EQ(Sprite::Create(texture, Rect(0, 0, 8, 8), Vector2(0.5f, 0.5f), 0.0f), nullptr);
  EXPECT_EQ(Sprite::Create(nullptr, Rect(0, 0, 8, 8)), nullptr);
  EXPECT_EQ(log.Count(LogType::Error), 4u);
}

TEST(TextureTest, ResourcesLoadImagesByPath) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("ostrel_texture_test_" + std::to_string(::getpid()));
  fs::create_directories(dir / "tiles");
  fs::copy_file(FixturePath("rgba_3x2.png"), dir / "tiles" / "Corner.png", fs::copy_options::overwrite_existing);
  fs::copy_file(FixturePath("blocks_16x16.jpg"), dir / "tiles" / "Backdrop.jpeg", fs::copy_options::overwrite_existing);
  {
    std::ofstream broken(dir / "tiles" / "Broken.png", std::ios::binary);
    broken << "\x89PNG garbage";
  }
  // The data path is shared by the whole process, so the old value is kept and restored at the
  // end.
  const std::string previous = Application::dataPath();
  Application::SetDataPath(dir.string());
  RegisterTextureResourceLoader();
  RegisterTextureResourceLoader();  // twice is harmless

  auto corner = Resources::Load<Texture2D>("tiles/Corner");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->name(), "Corner");
  EXPECT_EQ(corner->width(), 3);
  EXPECT_EQ(Resources::Load<Texture2D>("tiles/Corner"), corner);  // cached
  auto backdrop = Resources::Load<Texture>("tiles/Backdrop");
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->height(), 16);
  // The same path asked for as a Sprite gives a sprite over the whole 3 x 2 image, with its pivot
  // at the centre, (1.5, 1.0) in pixels.
  auto sprite = Resources::Load<Sprite>("tiles/Corner");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->rect(), Rect(0, 0, 3, 2));
  EXPECT_EQ(sprite->pivot(), Vector2(1.5f, 1.0f));
  {
    LogCapture log;
    EXPECT_EQ(Resources::Load<Texture2D>("tiles/Broken"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "LoadImage"));
  }
  Resources::UnloadAsset(corner);
  Resources::UnloadAsset(std::static_pointer_cast<Object>(backdrop));
  Resources::UnloadAsset(std::static_pointer_cast<Object>(sprite));
  Application::SetDataPath(previous);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ostrel
