#include "sdk/core/unique_id.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/engine/core/application.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/math/random.h"
#include "platform/engine/text/utf.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/core_application.h"
#include "sdk/core/string_cipher.h"

namespace KelvaneNet::Utils {
namespace {

using Foundation::KeyValueStore;

// The short user agent is the shell's: product name, engine and SDK versions.
class FixedAgent {
 public:
  FixedAgent(std::string product, std::string engine) : product_(std::move(product)), engine_(std::move(engine)) {}
  void Install() const {
    ostrel::Application::SetProductName(product_);
    ostrel::Application::SetEngineVersion(engine_);
  }

 private:
  std::string product_, engine_;
};

TEST(UniqueIdShuffleTest, BytesAndBack) {
  EXPECT_EQ(UniqueId::_GetBytes(u"A\u0142"), (ostrel::crypto::Bytes{0x41, 0x00, 0x42, 0x01}));
  std::u16string text = u"abc\u00e9\u4e2d\xd800z";
  EXPECT_EQ(UniqueId::_GetString(UniqueId::_GetBytes(text)), text);
  EXPECT_EQ(UniqueId::_GetString(UniqueId::_GetBytes(std::u16string(u"a\0b", 3))), u"a\u0001b");
}

TEST(UniqueIdShuffleTest, EdgeCasesAndDeterminism) {
  EXPECT_EQ(UniqueId::_Shuffle(u"", 5), u"");
  // One unit: only its two bytes swap.
  EXPECT_EQ(UniqueId::_Shuffle(u"\u1234", 99), u"\u3412");
  EXPECT_EQ(UniqueId::_Shuffle(u"A", 7), u"\u4100");  // bytes 41 00 -> 00 41

  const std::u16string text = u"0123456789abcdef0123456789abcdef" + UniqueId::FixedText();
  ASSERT_EQ(UniqueId::FixedText().size(), 31u);
  ASSERT_EQ(text.size(), 63u);
  std::u16string a = UniqueId::_Shuffle(text, 12345);
  EXPECT_EQ(a, UniqueId::_Shuffle(text, 12345));
  EXPECT_NE(a, UniqueId::_Shuffle(text, 12346));
  EXPECT_EQ(a.size(), 63u);
  EXPECT_EQ(a.find(char16_t{0}), std::u16string::npos);

  // Every byte leaves its place: shuffle distinct byte values and compare.
  std::u16string distinct;
  for (int i = 0; i < 60; ++i) distinct.push_back(static_cast<char16_t>(((2 * i + 1) << 8) | (2 * i + 2)));
  auto before = UniqueId::_GetBytes(distinct);
  auto after = UniqueId::_GetBytes(UniqueId::_Shuffle(distinct, 777));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i], after[i]) << i;
  EXPECT_EQ(std::multiset<uint8_t>(before.begin(), before.end()), std::multiset<uint8_t>(after.begin(), after.end()));
}

TEST(UniqueIdShuffleTest, GoldenShuffle) {
  // Pins the sequence of the frozen generator: the pass phrase of every
  // installation depends on it. Worked out by hand from the documented
  // xorshift128 steps (seed 42), including two units 0 that become 1.
  std::u16string shuffled = UniqueId::_Shuffle(u"abcdef", 42);
  std::string hex;
  for (char16_t u : shuffled) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(u));
    hex += buf;
  }
  EXPECT_EQ(hex, "000100630001666165006462");
}

class UniqueIdTest : public testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::SetPlatform(ostrel::RuntimePlatform::Android);
    dir_ = std::filesystem::temp_directory_path() / ("unique_id_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ostrel::PlayerPrefs::SetFile(File());
    ostrel::PlayerPrefs::DeleteAll();
    KeyValueStore::SetInstance(std::make_unique<Foundation::PlayerPrefsKeyValueStore>());
    product_ = ostrel::Application::productName();
    engine_ = ostrel::Application::engineVersion();
    agent_.Install();
  }
  void TearDown() override {
    ostrel::Application::SetProductName(product_);
    ostrel::Application::SetEngineVersion(engine_);
    KeyValueStore::ResetInstance();
    ostrel::PlayerPrefs::SetFile("");
    std::filesystem::remove_all(dir_);
  }
  std::string File() const { return (dir_ / "prefs.json").string(); }

  FixedAgent agent_{"VARN", "1.0.0"};
  std::string product_, engine_;
  std::filesystem::path dir_;
};

TEST_F(UniqueIdTest, StableAcrossCallsAndRestartsAndNewAfterDeleteAll) {
  ostrel::Random::InitState(2024);
  const auto sharedBefore = ostrel::Random::state();

  std::string first = UniqueId::GetUniqueId();
  EXPECT_EQ(ostrel::Wtf8ToUtf16(first).size(), 63u);
  EXPECT_EQ(ostrel::Wtf8ToUtf16(first).find(char16_t{0}), std::u16string::npos);
  EXPECT_EQ(UniqueId::GetUniqueId(), first);
  EXPECT_TRUE(ostrel::PlayerPrefs::HasKey("Androidkey"));
  // The game's shared generator is left exactly where it was.
  EXPECT_EQ(ostrel::Random::state(), sharedBefore);

  // A simulated restart: a new store object over the reloaded file.
  const std::string token = StringCipher::Encrypt("refresh", first);
  KeyValueStore::SetInstance(std::make_unique<Foundation::PlayerPrefsKeyValueStore>());
  ostrel::PlayerPrefs::SetFile(File());
  EXPECT_EQ(UniqueId::GetUniqueId(), first);
  EXPECT_EQ(StringCipher::Decrypt(token, UniqueId::GetUniqueId()), "refresh");

  // Another short user agent gives another pass phrase over the same seed text.
  FixedAgent updated("VARN", "1.0.1");
  updated.Install();
  EXPECT_EQ(Foundation::CoreApplication::GetUserAgentLite(), "VARN/1.0.1/1.2.4");
  std::string other = UniqueId::GetUniqueId();
  EXPECT_NE(other, first);
  EXPECT_EQ(StringCipher::Decrypt(token, other), std::nullopt);
  agent_.Install();

  KeyValueStore::DeleteAll();
  std::string fresh = UniqueId::GetUniqueId();
  EXPECT_NE(fresh, first);
  EXPECT_EQ(UniqueId::GetUniqueId(), fresh);
}

std::string Hex(std::u16string_view units) {
  std::string hex;
  for (char16_t u : units) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(u));
    hex += buf;
  }
  return hex;
}

TEST_F(UniqueIdTest, GoldenPassPhraseOfAFixedDeviceProfile) {
  // Every installation's stored token is enciphered with this pass phrase:
  // the constant, the short user agent and both shuffles must never change.
  // The expected values were computed apart from this code, from the
  // documented constant and generator steps.
  EXPECT_EQ(Hex(UniqueId::FixedText()),
            "004b00e4006c007600e5006e00650023004e00e90074201400df00f8007200e6002d039403a9007c0037007e005100fc00f1"
            "007a0040003300a7002100bf");
  const std::string product = ostrel::Application::productName();
  const std::string engine = ostrel::Application::engineVersion();
  ostrel::Application::SetProductName("Varn Companion");
  ostrel::Application::SetEngineVersion("2022.3.62");
  EXPECT_EQ(UniqueId::DefaultUserAgentLite(), "VarnCompanion/2022.3.62/1.2.4");
  EXPECT_EQ(Foundation::CoreApplication::GetUserAgentLite(), UniqueId::DefaultUserAgentLite());

  // The seed text made at installation from a known GUID and seed.
  const std::u16string seedText =
      UniqueId::_Shuffle(ostrel::Utf8ToUtf16("0123456789abcdef0123456789abcdef") + UniqueId::FixedText(), 123456789);
  EXPECT_EQ(Hex(seedText),
            "00940023370000df003600304e0035bf6200e500617e00656600006c330031004b51640003621400007420000035003200a9"
            "31f1360076f82d32006600016400000100010001003833007a346e30000100fc0001e60000e900010300e47c006165346500"
            "0037a74000013733726339000038000139632100000100010001");
  KeyValueStore::SetString(UniqueId::_kKey, ostrel::Utf16ToWtf8(seedText));
  EXPECT_EQ(Hex(ostrel::Wtf8ToUtf16(UniqueId::GetUniqueId())),
            "14df00f1390094404b00010033e5006c00016500723734000001000165006500002337e40001390000fc0001017e38e6002d"
            "003300bf006400013503010001310051006237616e760001006300014e3630006230006436323303000100010100386666"
            "000001e90031350001f8a77aa97c32002000010001210161637434");
  ostrel::Application::SetProductName(product);
  ostrel::Application::SetEngineVersion(engine);
}

TEST_F(UniqueIdTest, WithoutAStoreEachCallMakesANewOne) {
  KeyValueStore::ResetInstance();
  EXPECT_NE(UniqueId::GetUniqueId(), UniqueId::GetUniqueId());
}

}  // namespace
}  // namespace KelvaneNet::Utils
