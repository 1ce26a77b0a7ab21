/*
 * Runs the owned-product sync and the login-acknowledged flag against the harness's server, then
 * compares device state, account state and request counts. The fixture resets the static settings
 * around each test and builds three products and a host for coroutines; a test then prepares both
 * sides, signs in and pumps the harness until a condition holds. Order matters: account tags and
 * scripted replies are set before the call that will meet them. The last test uses neither fixture
 * nor server and covers the text conversion alone.
 */
#include "online/account_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "online/rest_harness_testing.h"
#include "sdk/core/sdk_services_testing.h"

namespace MOSK::VARN::CloudSave {
namespace {

using KelvaneNet::Foundation::Testing::LogRecorder;
using KelvaneNet::Network::Testing::RestHarness;
using MOSK::Common::MOSKPlayerPrefs;

class Host : public ostrel::Behaviour {};

class AccountSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are static and outlive a test, so a flag left by an earlier one would otherwise
    // carry over.
    VarnKelvConnectUserSettings::Reset();
    database = ostrel::ScriptableObject::CreateInstance<VARN_Database>();
    for (int id : {1, 2, 3}) {
      auto product = ostrel::ScriptableObject::CreateInstance<ProductModel>();
      product->_id = id;
      product->SetName(std::to_string(id) + "_Product");
      product->Type = ProductModel::ExpansionType::BoxExpansion;
      // The reference is built from a raw pointer; the shared_ptr kept in products holds the
      // object alive for the whole test.
      database->Products.push_back(ContentRef<ProductModel>(product.get()));
      products.push_back(product);
    }
    UserCollectionManager::Initialize(database.get());
    host = ostrel::GameObject::Create("host")->AddComponent<Host>();
  }
  void TearDown() override {
    // The manager was given a raw pointer to the database, so it is detached before the fixture
    // releases its shared_ptr.
    UserCollectionManager::Initialize(nullptr);
    VarnKelvConnectUserSettings::Reset();
  }

  // Ids map to products by position: id 1 is products[0], and only 1 to 3 are valid. Saving and
  // loading again makes the test start from a declaration that has been through the store.
  void Declare(std::initializer_list<int> ids) {
    for (int id : ids) UserCollectionManager::AddToUserCollection(products[id - 1].get());
    UserCollectionManager::SaveUserCollection();
    UserCollectionManager::LoadUserCollection();
  }
  std::vector<int> Owned() const {
    std::vector<int> ids;
    for (const auto& p : UserCollectionManager::GetProducts(true, true)) ids.push_back(p->Id());
    return ids;
  }
  // Copies the user, replaces the tags and writes the record back, so its other fields stay as
  // they were. The user must exist, since the result is dereferenced at once.
  void SetAccountTags(std::vector<std::string> tags) {
    auto user = *harness.server().FindUser(RestHarness::kUserId);
    user.features = std::move(tags);
    harness.server().UpdateUser(user);
  }
  size_t Count(const std::string& method, const std::string& path) {
    size_t n = 0;
    for (const auto& r : harness.server().server().Requests()) n += r.method == method && r.path == path;
    return n;
  }
  // True means that the routine ended within the given seconds, not that it succeeded. A failed
  // read ends it too, so callers check the flag or the log afterwards.
  bool Run(ostrel::Routine routine, double seconds = 5.0, float dt = 0.02f) {
    ostrel::Coroutine handle = host->StartCoroutine(std::move(routine));
    return harness.Pump([&] { return handle.isDone(); }, seconds, dt);
  }

  RestHarness harness;
  std::shared_ptr<VARN_Database> database;
  std::vector<std::shared_ptr<ProductModel>> products;
  Host* host = nullptr;
};

// The device owns 1 and 2, the account has 2 and 3. Product 3 is added and saved on the device,
// tag 1 is sent to the account, and product 2 needs nothing: three owned, three tags, one POST.
TEST_F(AccountSettingsTest, SyncMakesTheUnionOfBothSides) {
  Declare({1, 2});
  SetAccountTags({"varn-product-2", "varn-product-3"});
  ASSERT_TRUE(harness.SignIn());
  ASSERT_TRUE(harness.gate().UserDetails());
  EXPECT_TRUE(VarnKelvConnectOnlineFeatures::HasTag("varn-product-3"));

  VarnKelvConnectOnlineFeatures::SyncUserCollection();
  EXPECT_EQ(Owned(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(MOSKPlayerPrefs::GetBool("3_Product", false));  // saved
  // The device's side is checked straight after the call, but the new tag is waited for, because
  // its request completes while the harness pumps.
  ASSERT_TRUE(harness.Pump([&] { return VarnKelvConnectOnlineFeatures::HasTag("varn-product-1"); }));
  EXPECT_EQ(Count("POST", "/main/v2/user/me/features"), 1u);
  const auto gives = harness.server().server().Requests();
  for (const auto& r : gives) {
    if (r.path == "/main/v2/user/me/features") {
      EXPECT_EQ(r.body, R"({"tag":"varn-product-1"})");
    }
  }
  EXPECT_EQ(harness.server().FindUser(RestHarness::kUserId)->features.size(), 3u);
}

TEST_F(AccountSettingsTest, EqualSidesSendAndSaveNothing) {
  Declare({1, 2});
  SetAccountTags({"varn-product-1", "varn-product-2"});
  ASSERT_TRUE(harness.SignIn());
  // The stored declaration differs from the one in memory: a save would
  // store product 1 again, a reload would drop it.
  MOSKPlayerPrefs::SetBool("1_Product", false);
  const size_t before = harness.server().server().RequestCount();
  VarnKelvConnectOnlineFeatures::SyncUserCollection();
  // The predicate never holds, so this just lets half a second pass in which a stray request would
  // show up.
  harness.Pump([] { return false; }, 0.5);
  EXPECT_EQ(harness.server().server().RequestCount(), before);
  // The default is true, so a missing key would fail here; the check needs the false stored above
  // to be still there.
  EXPECT_FALSE(MOSKPlayerPrefs::GetBool("1_Product", true));
  EXPECT_EQ(Owned(), (std::vector<int>{1, 2}));
}

TEST_F(AccountSettingsTest, SwitchingAProductOffRemovesItsTag) {
  SetAccountTags({"varn-product-2"});
  ASSERT_TRUE(harness.SignIn());
  VarnKelvConnectOnlineFeatures::RemoveProductFromAccount(3);  // not on the account: nothing
  VarnKelvConnectOnlineFeatures::RemoveProductFromAccount(2);
  ASSERT_TRUE(harness.Pump([] { return !VarnKelvConnectOnlineFeatures::HasTag("varn-product-2"); }));
  // One PATCH for two calls: removing product 3, which has no tag, cost no request.
  EXPECT_EQ(Count("PATCH", "/main/v1/user/42/features"), 1u);
  EXPECT_TRUE(harness.server().FindUser(RestHarness::kUserId)->features.empty());
}

// In the first five rows the flag starts as the opposite of the expected result, so a read that
// did nothing would fail. The last two start and end true: without the key the flag keeps its
// value.
TEST_F(AccountSettingsTest, LoginAcknowledgedTable) {
  ASSERT_TRUE(harness.SignIn());
  struct Case {
    const char* what;
    std::optional<ostrel::Json> data;  // none: the game has no data
    bool before;
    bool after;
  };
  const Case cases[] = {
      {"True", ostrel::Json{{"LOGIN_ACKNOWLEDGED", "True"}}, false, true},
      {"TRUE with blanks", ostrel::Json{{"LOGIN_ACKNOWLEDGED", " TRUE "}}, false, true},
      {"False", ostrel::Json{{"LOGIN_ACKNOWLEDGED", "False"}}, true, false},
      {"yes", ostrel::Json{{"LOGIN_ACKNOWLEDGED", "yes"}}, true, false},
      {"a number", ostrel::Json{{"LOGIN_ACKNOWLEDGED", 1}}, true, false},
      {"missing key", ostrel::Json{{"OTHER", "True"}}, true, true},
      {"no data", std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row without data becomes an empty object, so the routine meets a reply with no members.
    harness.routes().SetGameData(RestHarness::kUserId, "varn", c.data.value_or(ostrel::Json::object()));
    VarnKelvConnectUserSettings::LoginAcknowledged = c.before;
    ASSERT_TRUE(Run(VarnKelvConnectUserSettings::CoroutineGetUserSettingFromAccount("LOGIN_ACKNOWLEDGED")));
    EXPECT_EQ(VarnKelvConnectUserSettings::LoginAcknowledged, c.after);
  }
}

TEST_F(AccountSettingsTest, AcknowledgementRoundTripAndAlreadyTrue) {
  ASSERT_TRUE(harness.SignIn());
  VarnKelvConnectUserSettings::SetLoginAcknowledgedToAccount(true);
  ASSERT_TRUE(harness.Pump([&] { return harness.routes().GameData(RestHarness::kUserId, "varn").has_value(); }));
  EXPECT_EQ(harness.routes().GameData(RestHarness::kUserId, "varn")->dump(), R"({"LOGIN_ACKNOWLEDGED":"True"})");
  EXPECT_FALSE(VarnKelvConnectUserSettings::LoginAcknowledged);  // the setter leaves the device's copy
  ASSERT_TRUE(Run(VarnKelvConnectUserSettings::CoroutineGetLoginAcknowledgedFromAccount()));
  EXPECT_TRUE(VarnKelvConnectUserSettings::LoginAcknowledged);
  const size_t reads = Count("GET", "/main/v1/user/me/data/varn");
  EXPECT_EQ(reads, 1u);
  // The flag is now true on the device, so this run ends without another GET and the count stays
  // at 1.
  ASSERT_TRUE(Run(VarnKelvConnectUserSettings::CoroutineGetLoginAcknowledgedFromAccount()));
  EXPECT_EQ(Count("GET", "/main/v1/user/me/data/varn"), reads);
}

TEST_F(AccountSettingsTest, AFailedReadEndsTheRoutineWithTheFlagFalse) {
  ASSERT_TRUE(harness.SignIn());
  harness.routes().ScriptReply("GET", "/main/v1/user/me/data/varn", 500, R"({"error":"server","status":500})");
  // Starting from true shows that a failed read clears the flag instead of leaving it alone.
  VarnKelvConnectUserSettings::LoginAcknowledged = true;
  LogRecorder log;
  ASSERT_TRUE(Run(VarnKelvConnectUserSettings::CoroutineGetUserSettingFromAccount("LOGIN_ACKNOWLEDGED")));
  EXPECT_FALSE(VarnKelvConnectUserSettings::LoginAcknowledged);
  EXPECT_TRUE(log.Contains("Error 500 while updating UserSettings for user 'elena' : server"));
}

TEST_F(AccountSettingsTest, NoUserDetailsEndsTheReadAfterTenSeconds) {
  // Scripted before the sign-in, so that signing in succeeds while the user details fail and the
  // routine has to wait for them.
  harness.routes().ScriptReply("GET", "/main/v1/user/me", 500, R"({"error":"server","status":500})");
  ASSERT_TRUE(harness.SignIn());
  ASSERT_FALSE(harness.gate().UserDetails());
  VarnKelvConnectUserSettings::LoginAcknowledged = true;
  LogRecorder log;
  ostrel::Coroutine handle =
      host->StartCoroutine(VarnKelvConnectUserSettings::CoroutineGetUserSettingFromAccount("LOGIN_ACKNOWLEDGED"));
  // These two lines bracket the limit: still running after 9.5 s, ended by 10.5 s. An exact check
  // at 10 s would depend on how the 0.1 s steps round.
  EXPECT_FALSE(harness.Pump([&] { return handle.isDone(); }, 9.5, 0.1f));
  EXPECT_TRUE(harness.Pump([&] { return handle.isDone(); }, 1.0, 0.1f));
  EXPECT_FALSE(VarnKelvConnectUserSettings::LoginAcknowledged);
  EXPECT_TRUE(log.Contains("No user details after 10 s"));
  EXPECT_EQ(Count("GET", "/main/v1/user/me/data/varn"), 0u);
}

TEST_F(AccountSettingsTest, ATokenFailureEndsTheRead) {
  harness.server().SetExpiresIn(1);
  ASSERT_TRUE(harness.SignIn());
  // The details are fetched while the token is still valid, so the later read gets past the wait
  // for details and fails on the token.
  ASSERT_TRUE(harness.gate().UserDetails());
  // The private token runs out, its renewal is refused and the user gives up the sign-in.
  harness.server().ScriptTokenReply(
      "refresh_token", {400, R"({"error":"invalid_grant","status":400,"error_description":"revoked"})"});
  harness.gate().SetSSOHandler([](auto, auto, KelvaneNet::Network::AbortSSO abort, auto) { abort(); });
  // Real time has to pass: 1300 ms outlasts the token lifetime of one second set above.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  VarnKelvConnectUserSettings::LoginAcknowledged = true;
  LogRecorder log;
  ASSERT_TRUE(Run(VarnKelvConnectUserSettings::CoroutineGetUserSettingFromAccount("LOGIN_ACKNOWLEDGED")));
  EXPECT_FALSE(VarnKelvConnectUserSettings::LoginAcknowledged);
  EXPECT_TRUE(log.Contains("while updating UserSettings for user 'elena' : aborted_by_user"));
  EXPECT_EQ(Count("GET", "/main/v1/user/me/data/varn"), 0u);
}

// Surrounding blanks and letter case are ignored, but a text that is neither word gives nullopt,
// not false. Turning that into a false flag is left to the reading routine, as the "yes" row of
// the table above shows.
TEST(AccountTextTest, Parse) {
  using S = Common::CloudSave::KelvConnectUserSettings;
  EXPECT_EQ(S::ParseAccountText("True"), true);
  EXPECT_EQ(S::ParseAccountText(" false\n"), false);
  EXPECT_EQ(S::ParseAccountText("tRuE"), true);
  EXPECT_EQ(S::ParseAccountText("yes"), std::nullopt);
  EXPECT_EQ(S::ParseAccountText("1"), std::nullopt);
  EXPECT_EQ(S::ParseAccountText(""), std::nullopt);
  EXPECT_EQ(S::ParseAccountText(std::nullopt), std::nullopt);
  EXPECT_EQ(S::ToAccountText(true), "True");
  EXPECT_EQ(S::ToAccountText(false), "False");
}

}  // namespace
}  // namespace MOSK::VARN::CloudSave
