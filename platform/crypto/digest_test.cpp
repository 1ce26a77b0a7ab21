#include "platform/crypto/digest.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/crypto/hex.h"
#include "platform/crypto/random_bytes.h"

namespace ostrel::crypto {
namespace {

TEST(DigestTest, KnownDigests) {
  EXPECT_EQ(ToHex(Md5("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(ToHex(Md5("The quick brown fox jumps over the lazy dog")), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(ToHex(Sha1(AsBytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(ToHex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ToHex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(DigestTest, HmacSha256Rfc4231) {
  // Test cases 1 and 2 of RFC 4231.
  EXPECT_EQ(ToHex(HmacSha256(Bytes(20, 0x0b), AsBytes("Hi There"))),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(ToHex(HmacSha256(AsBytes("Jefe"), AsBytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(DigestTest, Md5OfFile) {
  auto path = std::filesystem::temp_directory_path() / "ostrel_md5_file_test.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out << "The quick brown fox jumps over the lazy dog";
  }
  EXPECT_EQ(Md5FileHex(path), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(Sha256FileHex(path), "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592");
  std::filesystem::remove(path);
  EXPECT_EQ(Md5FileHex(path), std::nullopt);
  EXPECT_EQ(Sha256FileHex(path), std::nullopt);
}

TEST(Pbkdf2Test, Rfc6070Vectors) {
  struct Case {
    std::string password;
    std::string salt;
    int iterations;
    size_t length;
    const char* key;
  } cases[] = {
      {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      // Longer than one SHA-1 block: the second block of output is used.
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ToHex(Pbkdf2HmacSha1(AsBytes(c.password), AsBytes(c.salt), c.iterations, c.length)), c.key);
  }
}

TEST(Pbkdf2Test, Sha256AndEmptyPassword) {
  // RFC 7914 section 11.
  EXPECT_EQ(ToHex(Pbkdf2HmacSha256(AsBytes("passwd"), AsBytes("salt"), 1, 64)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  EXPECT_EQ(Pbkdf2HmacSha1({}, AsBytes("salt"), 10, 32).size(), 32u);
  EXPECT_THROW(Pbkdf2HmacSha1(AsBytes("p"), AsBytes("s"), 0, 32), CryptoError);
}

TEST(RandomBytesTest, FreshBytesAndGuids) {
  Bytes a = RandomBytes(32);
  Bytes b = RandomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(RandomBytes(0).empty());

  std::string guid = NewGuidHex();
  ASSERT_EQ(guid.size(), 32u);
  EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(guid[12], '4');
  EXPECT_NE(std::string("89ab").find(guid[16]), std::string::npos);
  EXPECT_NE(guid, NewGuidHex());
}

}  // namespace
}  // namespace ostrel::crypto
