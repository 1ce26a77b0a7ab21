/*
 * Drives the login banner and the account page through real engine frames against a test account
 * server, and checks what they show and send. The fixture holds one harness, one banner content
 * and one page content. A test loads a content, takes the controller it built and then ticks
 * frames. Frames matter because both controllers poll the network state and the sign-in gate
 * instead of being told of changes, so a sign-in shows up only after the next tick. The
 * table-driven tests reuse the same fixture from case to case, so each case disposes of the
 * previous content before loading again.
 */
#include "sdk/ui/account_contents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/api_records.h"
#include "online/oauth_gate.h"
#include "online/online_testing.h"
#include "online/rest_harness_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/web/web_request.h"

namespace KelvaneNet::UserInterface {
namespace {

using Network::Testing::RestHarness;
using Banner = LoginBannerContentController;
using DS = LoginBannerContentController::DisplayState;

// Gives the display states as text, so a mismatch in the recorded sequence prints readable names.
// The switch has no default, and a value outside the enumeration falls through to "?".
const char* Name(DS d) {
  switch (d) {
    case DS::Hidden: return "Hidden";
    case DS::Partial: return "Partial";
    case DS::Full: return "Full";
    case DS::TemporaryFull: return "TemporaryFull";
  }
  return "?";
}

// The same instant is formatted for two cultures: en-US puts the month first without padding and
// with a two-digit year, fr-FR the day first with padding and a four-digit year. A missing date
// gives "?" whatever the culture.
TEST(AccountLabelsTest, NumberAndRegistrationDate) {
  EXPECT_EQ(UserNumberText(42), "# 42");
  // 2021-03-14 09:30 UTC.
  const ostrel::DateTime joined = ostrel::DateTime::FromUnixTimeSeconds(1615714200);
  struct Case {
    std::optional<ostrel::DateTime> date;
    std::string culture;
    std::string expected;
  } cases[] = {{std::nullopt, "en-US", "?"}, {joined, "en-US", "3/14/21"}, {joined, "fr-FR", "14/03/2021"}};
  for (const Case& c : cases) EXPECT_EQ(RegisteredText(c.date, c.culture), c.expected) << c.culture;
}

// A shell on the test account server, with a banner and an account page
// built from their templates (no hub: reachability is the device's).
class AccountContentsTest : public ::testing::Test {
 protected:
  // The override keeps the result independent of the network of the machine that runs the tests.
  void SetUp() override { ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork); }
  // Either content may never have been loaded by the test, so disposal has to accept an empty one.
  // The last frame runs before the override is cleared and so still sees the network state the
  // test chose.
  void TearDown() override {
    banner.DisposeDisplayedContent();
    account.DisposeDisplayedContent();
    harness.engine().TickFrames(1, 0.02f);
    ostrel::NetworkStatus::SetOverride(std::nullopt);
  }
  // The collapse flag goes to the content before loading, when there is no controller yet to take
  // it. The returned pointer belongs to the content and must not be used after the next disposal.
  Banner* LoadBanner(bool autoCollapse = true) {
    banner.SetAllowAutoCollapse(autoCollapse);
    banner.LoadDisplayedContent(DisplayMode::Regular);
    return banner.Controller();
  }
  // Frames of `dt` until `seconds` passed, noting each new display state.
  void Run(float seconds, float dt = 0.1f) {
    // The small slack stops rounding in the summed float from adding a frame. Run(0.3f) with steps
    // of 0.1 ticks at t = 0, 0.1 and 0.2, then stops, which makes three frames.
    for (float t = 0; t < seconds - 1e-4f; t += dt) {
      harness.engine().TickFrames(1, dt);
      Note();
    }
  }
  // Samples the state after a frame and appends it only when it differs from the last entry. Full,
  // Full, TemporaryFull is therefore kept as two entries, while a return to an earlier state would
  // be listed again.
  void Note() {
    const DS now = banner.Controller()->CurrentDisplayState();
    if (seen.empty() || seen.back() != Name(now)) seen.push_back(Name(now));
  }
  // Counts over all requests the server has recorded, so a caller takes the difference between two
  // readings.
  int PasswordResets() {
    int n = 0;
    for (const auto& r : harness.server().server().Requests())
      n += r.method == "DELETE" && r.path == "/main/v1/user/me/password";
    return n;
  }

  // Members are destroyed in reverse order, so the harness, declared first, outlives both
  // contents.
  RestHarness harness;
  LoginBannerContent banner;
  UserAccountContent account;
  std::vector<std::string> seen;
};

// The banner over frame times: signing in from signed out, with and without
// auto-collapse, and offline.
TEST_F(AccountContentsTest, TheBannerFollowsTheSignInOverTime) {
  struct Case {
    const char* name;
    bool reachable;
    bool autoCollapse;
    std::vector<std::string> expected;
  } cases[] = {
      {"sign-in", true, true, {"Full", "TemporaryFull", "Partial"}},
      {"no auto-collapse", true, false, {"Full", "TemporaryFull"}},
      {"offline", false, true, {"Partial"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sequence, the sign-in and the network state are all reset before the banner is loaded,
    // so its first frame already runs under the conditions of this case.
    seen.clear();
    harness.gate().LogOut();
    ostrel::NetworkStatus::SetOverride(c.reachable ? ostrel::NetworkReachability::ReachableViaLocalAreaNetwork
                                                   : ostrel::NetworkReachability::NotReachable);
    banner.DisposeDisplayedContent();
    Banner* b = LoadBanner(c.autoCollapse);
    ASSERT_NE(b, nullptr);
    Run(0.3f);
    if (c.reachable) {
      EXPECT_EQ(b->CurrentState(), Banner::State::NotAuthenticated);
      EXPECT_TRUE(b->notAuthenticatedAvatarGroup->activeSelf());
      EXPECT_TRUE(b->loginButton->gameObject()->activeSelf());
      EXPECT_TRUE(b->loginButton->interactable());
      ASSERT_TRUE(harness.SignIn());
      // A single frame of 0.1 s is enough for the banner to notice the new user and start its
      // timed full display.
      Run(0.1f);
      EXPECT_EQ(b->CurrentState(), Banner::State::Authenticated);
      EXPECT_EQ(b->CurrentDisplayState(), DS::TemporaryFull);
      EXPECT_FALSE(b->loginButton->gameObject()->activeSelf());
      EXPECT_TRUE(b->accountButton->gameObject()->activeSelf());
      EXPECT_EQ(b->accountButtonText->text(), harness.gate().UserDetails()->LoginName().value_or("-"));
      // The frames since sign-in now add up to 0.1 + 3.5 = 3.6 s, short of the 4 s timer. The next
      // second brings them to 4.6 s, past it, and only the auto-collapsing case then moves on to
      // Partial.
      Run(3.5f);
      EXPECT_EQ(b->CurrentDisplayState(), DS::TemporaryFull);
      Run(1.0f);
    } else {
      // Well over 4 s pass offline, which shows that the banner stays partial and does not expand
      // by itself.
      Run(5.0f);
      EXPECT_EQ(b->CurrentState(), Banner::State::Error);
      EXPECT_TRUE(b->networkErrorIndicator->activeSelf());
      EXPECT_FALSE(b->loginButton->gameObject()->activeSelf());
      EXPECT_FALSE(b->accountButton->gameObject()->activeSelf());
    }
    EXPECT_EQ(seen, c.expected);
    // The strip has reached its target.
    EXPECT_NEAR(b->contentTransform->anchoredPosition().x, b->TargetPosition().x, 1.0f);
  }
}

// A click on the partial banner shows it in full for 4 s.
TEST_F(AccountContentsTest, AClickOnThePartialBannerExpandsItForFourSeconds) {
  // Being offline is the shortest way to a partial banner, since it needs no sign-in and no wait
  // for a collapse.
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  Banner* b = LoadBanner();
  Run(0.5f);
  ASSERT_EQ(b->CurrentDisplayState(), DS::Partial);
  // Read before the click, because the click moves the target at once, without a frame in between.
  // The full position has the smaller x.
  const float partialX = b->TargetPosition().x;
  b->OnBannerClicked();
  EXPECT_EQ(b->CurrentDisplayState(), DS::TemporaryFull);
  EXPECT_LT(b->TargetPosition().x, partialX);
  Run(3.8f);
  EXPECT_EQ(b->CurrentDisplayState(), DS::TemporaryFull);
  // 3.8 + 0.4 = 4.2 s after the click, just beyond the 4 s timer.
  Run(0.4f);
  EXPECT_EQ(b->CurrentDisplayState(), DS::Partial);
}

TEST_F(AccountContentsTest, ThePageShowsTheSignedInUser) {
  account.LoadDisplayedContent(DisplayMode::Regular);
  UserAccountContentController* page = account.Controller();
  ASSERT_NE(page, nullptr);
  // Set before the first frame and before sign-in, so the date label is already filled in this
  // culture.
  page->dateCulture = "fr-FR";
  harness.engine().TickFrames(2, 0.02f);
  EXPECT_EQ(page->CurrentState(), UserAccountContentController::State::NotAuthenticated);
  EXPECT_TRUE(page->notAuthenticatedIndicator->activeSelf());
  EXPECT_FALSE(page->content->activeSelf());
  ASSERT_TRUE(harness.SignIn());
  harness.engine().TickFrames(3, 0.02f);
  ASSERT_EQ(page->CurrentState(), UserAccountContentController::State::ValidUserData);
  const auto& user = *harness.gate().UserDetails();
  EXPECT_TRUE(page->content->activeSelf());
  EXPECT_FALSE(page->notAuthenticatedIndicator->activeSelf());
  EXPECT_EQ(page->userIdentifierLabel->text(), "# 42");
  EXPECT_EQ(page->loginNameLabel->text(), user.LoginName().value_or("-"));
  EXPECT_EQ(page->registeredLabel->text(), RegisteredText(user.JoinDate(), "fr-FR"));
  EXPECT_EQ(page->title->text(), "KelvaneNet");
  page->OnToggleSDKVersion();
  // A prefix test: rfind with start 0 can match only at the beginning. The version number itself
  // is left open.
  EXPECT_EQ(page->title->text().rfind("Version ", 0), 0u);
  // The container got the group of its shape.
  EXPECT_TRUE(page->container->gameObject()->activeSelf());
}

// Two quick clicks send one reset; the answer shows in the result label.
TEST_F(AccountContentsTest, APasswordResetIsSentOnceAndItsOutcomeShown) {
  struct Case {
    // Zero means that no reply is scripted and the test server answers in its usual way.
    int status;
    std::string expected;
  } cases[] = {{0, "An e-mail has been sent to you."}, {500, "(500)"}};
  ASSERT_TRUE(harness.SignIn());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Each case needs a newly built page, because a finished request leaves the button hidden.
    account.DisposeDisplayedContent();
    harness.engine().TickFrames(1, 0.02f);
    account.LoadDisplayedContent(DisplayMode::Regular);
    UserAccountContentController* page = account.Controller();
    harness.engine().TickFrames(2, 0.02f);
    if (c.status != 0)
      harness.routes().ScriptReply("DELETE", "/main/v1/user/me/password", c.status, R"({"error":"server","status":500})");
    const int before = PasswordResets();
    // The handler is called directly, past the button, so its disabled state cannot stop the
    // second call. The handler itself has to refuse while a request is pending.
    page->OnGetMyPasswordButtonClicked();
    page->OnGetMyPasswordButtonClicked();
    EXPECT_FALSE(page->getMyPasswordButton->interactable());
    ASSERT_TRUE(harness.Pump([&] { return !page->PasswordResetPending(); }));
    EXPECT_EQ(PasswordResets() - before, 1);
    EXPECT_TRUE(page->getMyPasswordResultLabel->gameObject()->activeSelf());
    EXPECT_NE(page->getMyPasswordResultLabel->text().find(c.expected), std::string::npos)
        << page->getMyPasswordResultLabel->text();
    // After either outcome the button gives way to the result label, yet it is enabled again for a
    // later showing.
    EXPECT_FALSE(page->getMyPasswordButton->gameObject()->activeSelf());
    EXPECT_TRUE(page->getMyPasswordButton->interactable());
  }
}

// Logout: the gate forgets the user and the cloud credentials are gone
// before the page raises its event.
TEST_F(AccountContentsTest, LogoutSignsOutThenDropsTheCloudCredentialsThenRaises) {
  ASSERT_TRUE(harness.SignIn());
  // Sets up cloud credentials by hand, so that there is something for the logout to drop.
  harness.shell()->InitAWS(RestHarness::kUserId);
  account.LoadDisplayedContent(DisplayMode::Regular);
  harness.engine().TickFrames(2, 0.02f);
  std::vector<std::string> atEvent;
  // The state is captured inside the event, since checks made after the call could not tell in
  // which order things happened. Exactly two entries also show that the event was raised once,
  // within the click handler.
  account.UserDidLogOut.Add([&] {
    atEvent.push_back(harness.gate().HasPrivateToken() ? "token" : "no token");
    atEvent.push_back(harness.shell()->AWSConfiguration() != nullptr ? "aws" : "no aws");
  });
  account.Controller()->OnLogoutButtonClicked();
  EXPECT_EQ(atEvent, (std::vector<std::string>{"no token", "no aws"}));
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
