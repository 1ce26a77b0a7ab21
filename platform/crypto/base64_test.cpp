#include "platform/crypto/base64.h"

#include <gtest/gtest.h>

#include "platform/crypto/hex.h"

namespace ostrel::crypto {
namespace {

TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(AsBytes(plain)), encoded);
    auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(AsString(*decoded), plain);
  }
}

TEST(Base64Test, AllByteValuesRoundTrip) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  std::string text = Base64Encode(all);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(Base64Decode(text), all);
}

TEST(Base64Test, StrictDecodingRejects) {
  const char* bad[] = {
      "Zg",          // padding missing
      "Zg=",         // length not a multiple of 4
      "Zm9v\n",      // line break
      " Zm9v",       // leading blank
      "Zm 9v",       // inner blank
      "Zm9v\r\nYmFy",
      "Zm-v",        // URL-safe alphabet is not accepted
      "Zm_v",
      "Zm9*",
      "=Zm9",        // padding first
      "Z===",        // too much padding
      "Zg==Zm9v",    // padding before the end
      "Zm=v",        // data after padding
      "Zh==",        // non-zero trailing bits (one byte)
      "Zm9=",        // non-zero trailing bits (two bytes)
      "====",
  };
  for (const char* text : bad) EXPECT_EQ(Base64Decode(text), std::nullopt) << '"' << text << '"';
  EXPECT_EQ(Base64Decode(std::string("Zm9v\0", 5)), std::nullopt);
  EXPECT_EQ(Base64Decode(std::string("Zm9\xC3", 4)), std::nullopt);
}

TEST(HexTest, EncodeAndDecode) {
  EXPECT_EQ(ToHex(Bytes{0x00, 0xab, 0xff}), "00abff");
  EXPECT_EQ(ToHex(Bytes{0x00, 0xab, 0xff}, true), "00ABFF");
  EXPECT_EQ(FromHex("00AbfF"), (Bytes{0x00, 0xab, 0xff}));
  EXPECT_EQ(FromHex(""), Bytes{});
  EXPECT_EQ(FromHex("abc"), std::nullopt);
  EXPECT_EQ(FromHex("zz"), std::nullopt);
  EXPECT_EQ(FromHex("0x"), std::nullopt);
}

}  // namespace
}  // namespace ostrel::crypto
