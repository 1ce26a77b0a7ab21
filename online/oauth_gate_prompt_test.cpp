// The gate's account-details step: the e-mail prompt and silent starts.
#include <gtest/gtest.h>

#include "online/api_records.h"
#include "online/oauth_gate.h"
#include "online/online_testing.h"
#include "online/rest_harness_testing.h"
#include "online/services.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/text/date_time.h"
#include "sdk/core/core_application.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/string_cipher.h"
#include "sdk/core/unique_id.h"

namespace KelvaneNet::Network {
namespace {

using Foundation::KeyValueStore;
using Testing::RecordingUpdateEmailPrompt;
using Testing::RestHarness;
using Testing::ScopedUpdateEmailPrompt;

// The same text as the gate's own `_kUpdateEmailPopUpDisplayDate`. The two must stay equal, or the
// dates stored by these tests and the one the gate writes would be under different keys.
constexpr const char* kDateKey = "UpdateEmailPopUpDisplayDate";

// Takes fractions of a day and writes the result in the "G" format, the one the stored date is
// parsed with further down.
std::string DaysAgo(double days) {
  return (ostrel::DateTime::Now() - ostrel::TimeSpan::FromDays(days)).ToString("G");
}

TEST(OAuthGatePromptTest, ThePromptIsDueAfterSevenDaysForAnUnconfirmedAddress) {
  struct Row {
    std::string name;
    std::optional<bool> emailValid;
    std::optional<std::string> storedDate;
    bool refuse;
    bool answer;
    bool prompted;
  };
  // The dates are worked out when the table is built, so the 7.0 row is slightly more than seven
  // days old when its sign-in runs and falls on the due side. The 6.9 row still lacks 0.1 day,
  // about 2.4 hours, so a slow run cannot push it over the limit.
  const std::vector<Row> rows = {
      {"never prompted", false, std::nullopt, false, false, true},
      {"6.9 days ago", false, DaysAgo(6.9), false, false, false},
      {"7.0 days ago", false, DaysAgo(7.0), false, false, true},
      {"unreadable date", false, std::string("yesterday-ish"), false, false, true},
      {"address confirmed", true, std::nullopt, false, false, false},
      {"prompt refused", false, std::nullopt, true, false, true},
      {"address changed", false, std::nullopt, false, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared first in each round, so it is destroyed last, after the harness that works on these
    // preferences.
    ostrel::testing::TemporaryPlayerPrefs prefs;
    RestHarness harness;
    auto user = *harness.server().FindUser(RestHarness::kUserId);
    user.emailValid = row.emailValid;
    harness.server().UpdateUser(user);
    // Rows without a date leave the key absent, which is how the gate sees a user who was never
    // prompted.
    if (row.storedDate) KeyValueStore::SetString(kDateKey, *row.storedDate);
    RecordingUpdateEmailPrompt prompt;
    prompt.refuse = row.refuse;
    prompt.answer = row.answer;
    // Declared after the prompt it points to, so it goes out of scope while that prompt still
    // exists.
    ScopedUpdateEmailPrompt installed(&prompt);

    // One second early, and the comparison below allows one more, because the stored text may have
    // lost its fraction of a second. A date written at 12:00:05.9 may read back as 12:00:05 and
    // still passes against 12:00:03.9.
    const auto before = ostrel::DateTime::Now().AddSeconds(-1);
    ASSERT_TRUE(harness.SignIn());  // the waiters ran: a refused prompt held nothing back
    EXPECT_EQ(prompt.calls, row.prompted ? 1 : 0);
    ASSERT_NE(harness.gate().UserDetails(), nullptr);
    EXPECT_EQ(harness.gate().UserId(), RestHarness::kUserId);
    EXPECT_EQ(harness.gate().LatestLoginName(), "elena");
    // A prompt that was shown must leave a new date even when it was refused or changed nothing,
    // else the user would be asked at every sign-in. When no prompt was due, an old date must stay
    // as it was, or frequent sign-ins would keep pushing the next prompt away.
    if (row.prompted) {
      auto stored = ostrel::DateTime::ParseExact(KeyValueStore::GetString(kDateKey), "G");
      ASSERT_TRUE(stored);
      EXPECT_GE(stored->Ticks(), before.Ticks() - ostrel::kTicksPerSecond);
    } else if (row.storedDate) {
      EXPECT_EQ(KeyValueStore::GetString(kDateKey), *row.storedDate);
    }
  }
}

// The user has an unconfirmed address and no stored date, the state in which a password sign-in
// does prompt. What differs is the silent request served by a stored refresh token.
TEST(OAuthGatePromptTest, ASilentStartByRefreshTokenNeverPrompts) {
  ostrel::testing::TemporaryPlayerPrefs prefs;
  RestHarness harness;
  auto user = *harness.server().FindUser(RestHarness::kUserId);
  user.emailValid = false;
  harness.server().UpdateUser(user);
  const std::string token = harness.server().IssueRefreshToken("elena");
  // Stored before the request and enciphered with the unique id, as the gate expects it. A value
  // that does not decipher counts as no token, and the silent request would then fail instead of
  // signing in.
  KeyValueStore::SetString("RefreshToken", Utils::StringCipher::Encrypt(token, Utils::UniqueId::GetUniqueId()));
  RecordingUpdateEmailPrompt prompt;
  ScopedUpdateEmailPrompt installed(&prompt);
  bool done = false;
  std::shared_ptr<OAuthError> failure;
  harness.gate().GetPrivateAccessToken(true, [&](std::shared_ptr<OAuthError> error) {
    done = true;
    failure = std::move(error);
  });
  ASSERT_TRUE(harness.Pump([&] { return done; }));
  EXPECT_EQ(failure, nullptr);
  EXPECT_EQ(prompt.calls, 0);
  EXPECT_EQ(harness.gate().UserId(), RestHarness::kUserId);
  // No date may be written for a prompt that was not shown, so the next interactive sign-in can
  // still ask.
  EXPECT_FALSE(KeyValueStore::HasKey(kDateKey));
}

}  // namespace
}  // namespace KelvaneNet::Network

namespace KelvaneNet::Network {
namespace {

TEST(OAuthGateFeatureTest, ASignedInUserWithoutTheApplicationsFeatureGetsIt) {
  struct Row {
    std::string name;
    std::string tag;
    std::vector<std::string> userHas;
    bool granted;
  };
  const std::vector<Row> rows = {
      {"missing tag is given", "varn-online", {"other"}, true},
      {"present tag is left alone", "varn-online", {"varn-online"}, false},
      {"no tag, no grant", "", {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ostrel::testing::TemporaryPlayerPrefs prefs;
    RestHarness harness;
    auto user = *harness.server().FindUser(RestHarness::kUserId);
    user.features = row.userHas;
    harness.server().UpdateUser(user);
    // Set before the sign-in, because the tag decides whether a grant follows it.
    Foundation::CoreApplication::Instance()->ApplicationBaseOnlineFeature.tag = row.tag;
    ASSERT_TRUE(harness.SignIn());
    // Counts afresh from the server's request list at each call, so it can serve as a pump
    // condition as well as a final check.
    auto grants = [&] {
      int count = 0;
      for (const auto& request : harness.server().server().Requests())
        count += request.method == "POST" && request.path == "/main/v2/user/me/features";
      return count;
    };
    // The grant may still be under way when the sign-in's waiters run, so it is pumped for. The
    // condition asks for exactly one.
    if (row.granted) {
      ASSERT_TRUE(harness.Pump([&] { return grants() == 1; }));
      const auto features = harness.server().FindUser(RestHarness::kUserId)->features;
      EXPECT_NE(std::find(features.begin(), features.end(), row.tag), features.end());
    } else {
      // The condition never holds, so this pumps for the whole 0.2 and gives an unwanted grant
      // time to arrive before the count is taken.
      harness.Pump([] { return false; }, 0.2);
      EXPECT_EQ(grants(), 0);
    }
  }
}

}  // namespace
}  // namespace KelvaneNet::Network

namespace KelvaneNet::Network {
namespace {

TEST(OAuthGateSignInTest, APasswordSignInFetchesTheDetailsThenStartsTheCloudSession) {
  ostrel::testing::TemporaryPlayerPrefs prefs;
  RestHarness harness;
  auto* shell = Foundation::CoreApplication::Instance();
  ASSERT_NE(shell, nullptr);
  // Checked before the sign-in, so that the configuration found afterwards can only come from it.
  EXPECT_EQ(shell->AWSConfiguration(), nullptr);
  ASSERT_TRUE(harness.SignIn());
  const auto requests = harness.server().server().Requests();
  // Later requests may follow these two, so only a minimum is asked for. It must be an ASSERT
  // because the next lines index the list.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/main/v2/oauth/token");
  EXPECT_NE(requests[0].body.find("grant_type=password"), std::string::npos);
  EXPECT_EQ(requests[1].path, "/main/v1/user/me");
  EXPECT_EQ(requests[1].target, "/main/v1/user/me?extras=partners,boardgames,onlinegames,features");
  EXPECT_EQ(requests[1].Header("Authorization"), "bearer " + *harness.gate().AccessToken());
  EXPECT_EQ(harness.gate().UserId(), RestHarness::kUserId);
  // The waiters ran after the details, and the shell got the user's cloud session.
  EXPECT_NE(shell->AWSConfiguration(), nullptr);
  // The stored token is enciphered and deciphers to the issued one.
  const std::string stored = KeyValueStore::GetString("RefreshToken");
  // Two checks are needed: the stored text differs from the token, so it is not plain, and it
  // deciphers back to the token, so it is still usable.
  EXPECT_NE(stored, harness.server().CurrentRefreshToken("elena"));
  EXPECT_EQ(Utils::StringCipher::Decrypt(stored, Utils::UniqueId::GetUniqueId()),
            harness.server().CurrentRefreshToken("elena"));
  for (const auto& entry : harness.logs().entries())
    for (const auto& secret : harness.Secrets()) EXPECT_EQ(entry.message.find(secret), std::string::npos);
}

}  // namespace
}  // namespace KelvaneNet::Network

namespace KelvaneNet::Network {
namespace {

// A component that is also a sign-in dialog, so the gate's default handler can find it in the
// scene. It keeps the path and the abort function and drops the other two, so a sign-in handed to
// it stays open until the test calls `abort`.
class FakeSignInDialog : public ostrel::Behaviour, public ISignInDialog {
 public:
  void InstantiateSSO(SSOAuthenticate, OnSSOSucceeded, AbortSSO onSSOAbort, std::optional<std::string> path) override {
    ++calls;
    connectPath = path;
    abort = std::move(onSSOAbort);
  }
  int calls = 0;
  std::optional<std::string> connectPath;
  AbortSSO abort;
};

TEST(OAuthGateSignInTest, TheDefaultHandlerIsTheScenesSignInDialog) {
  ostrel::testing::TemporaryPlayerPrefs prefs;
  RestHarness harness;
  // No dialog in the scene: an Error, then the sign-in counts as abandoned.
  std::shared_ptr<OAuthError> first;
  harness.gate().GetPrivateAccessToken(false, [&](std::shared_ptr<OAuthError> error) { first = std::move(error); });
  // Checked without pumping: with no stored token and no dialog, the callback has already run when
  // the request returns.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->error, "aborted_by_user");
  EXPECT_TRUE(harness.logs().Contains("No sign-in dialog"));

  ostrel::GameObject* go = ostrel::GameObject::Create("SignInDialog");
  auto* dialog = go->AddComponent<FakeSignInDialog>();
  harness.gate().SetConnectPath("hub");
  std::shared_ptr<OAuthError> second;
  bool answered = false;
  harness.gate().GetPrivateAccessToken(false, [&](std::shared_ptr<OAuthError> error) {
    answered = true;
    second = std::move(error);
  });
  // An ASSERT, since calling `abort` below would throw if the dialog had not been reached and the
  // function were still empty.
  ASSERT_EQ(dialog->calls, 1);
  EXPECT_EQ(dialog->connectPath, "hub");
  EXPECT_FALSE(answered);
  dialog->abort();
  ASSERT_TRUE(answered);
  EXPECT_EQ(second->error, "aborted_by_user");
  // Removed at once, so that no later test finds this dialog in the scene.
  ostrel::Object::DestroyImmediate(go);
}

}  // namespace
}  // namespace KelvaneNet::Network
