/*
 * Drives a hub through its launcher against a test account server and checks launching, page start
 * and stop, polling, placement and the online gates. The fixture gives each test its own harness
 * and launcher object and pins reachability through a process-wide override, which has to be
 * cleared afterwards. Results are read from recorded call lists, counters and the harness's log
 * entries, so the wording of some log messages is part of what is tested. The gate table test does
 * without the fixture and builds a harness, launcher and hub for each row.
 */
#include "sdk/ui/community_hub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/rest_harness_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/ui/community_hub_layout.h"
#include "sdk/ui/console_content.h"

namespace KelvaneNet::UserInterface {
namespace {

using Network::Testing::RestHarness;

// A page that records its calls in a shared list.
class RecordingPage : public CommunityHubContent {
 public:
  // The list is borrowed, so it must outlive each Start and Stop call made on the page.
  RecordingPage(std::string name, std::vector<std::string>* calls) : name_(std::move(name)), calls_(calls) {}
  Layout DisplayedLayout() const override { return Layout::Tab; }
  void Start() override { calls_->push_back(name_ + ".Start"); }
  void Stop() override { calls_->push_back(name_ + ".Stop"); }

 private:
  std::string name_;
  std::vector<std::string>* calls_;
};

// A gate class no hub registers.
class UnregisteredStatus : public RequiredOnlineStatus {
 public:
  // Makes no check of its own, so a failure seen with this gate comes from the hub's registry
  // lookup.
  void MeetRequirements(Action onSuccess, Action onFailure) override { SetCallbacks(onSuccess, onFailure); }
  std::string_view Name() const override { return "UnregisteredStatus"; }
};

// Counts matching lines, not occurrences: a line holding the text twice adds 1.
int Count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

// A running shell with a real OAuth gate on the test account server, and a
// launcher on its own object. Reachability is pinned per test.
class CommunityHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pinned before a hub is launched, because the launch itself polls; otherwise the host
    // machine's real network would decide the results.
    ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork);
    holder = ostrel::GameObject::Create("Launcher");
    launcher = holder->AddComponent<CommunityHubLauncher>();
  }
  void TearDown() override {
    // The hub sits on this object, so it goes while the harness is still alive; the override is
    // lifted after that, when no hub is left to poll it.
    ostrel::Object::DestroyImmediate(holder);
    ostrel::NetworkStatus::SetOverride(std::nullopt);
  }
  CommunityHub* Launch() {
    launcher->LaunchCommunityHub();
    return launcher->Hub();
  }
  // A snapshot taken at the call, so each count asks for it again to see the lines logged since.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& entry : harness.logs().entries()) out.push_back(entry.message);
    return out;
  }

  // Built before SetUp and destroyed after TearDown, so the test server and the log outlive the
  // hub.
  RestHarness harness;
  ostrel::GameObject* holder = nullptr;
  CommunityHubLauncher* launcher = nullptr;
};

TEST_F(CommunityHubTest, LaunchesOnceAndStartsAfreshAfterAStop) {
  int started = 0, stopped = 0;
  launcher->communityHubDidStart.Add([&] { ++started; });
  launcher->communityHubDidStop.Add([&] { ++stopped; });
  CommunityHub* first = Launch();
  ASSERT_NE(first, nullptr);
  // A launch while a hub runs must change nothing: the same pointer, still one start event, and
  // one hub component on the object rather than two.
  launcher->LaunchCommunityHub();
  EXPECT_EQ(launcher->Hub(), first);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(holder->GetComponents<CommunityHub>().size(), 1u);
  // The five gates, in their order.
  const std::vector<std::type_index> gates = first->RequiredOnlineStatuses();
  // The comparison is ordered, so registering the same gates in another sequence fails too. A new
  // gate has to be added here and to the count of 5 after the relaunch.
  const std::vector<std::type_index> expected = {
      typeid(NoOnlineConnectionStatus), typeid(InternetConnectionStatus),
      typeid(InternetConnectionWithPublicScopeTokenStatus),
      typeid(InternetConnectionWithPrivateScopeTokenOptionalStatus),
      typeid(InternetConnectionWithPrivateScopeTokenRequiredStatus)};
  EXPECT_EQ(gates, expected);
  // Before any layout pass the game has the whole screen.
  EXPECT_EQ(first->LayoutSafeAreaAnchorMin(), ostrel::Vector2(0, 0));
  EXPECT_EQ(first->LayoutSafeAreaAnchorMax(), ostrel::Vector2(1, 1));

  launcher->StopCommunityHub();
  // The second stop finds nothing running and must raise no event, which keeps stopped at 1.
  launcher->StopCommunityHub();
  EXPECT_FALSE(launcher->IsCommunityHubLaunched());
  EXPECT_EQ(stopped, 1);
  CommunityHub* second = Launch();
  ASSERT_NE(second, nullptr);
  // The new hub registers its own gates, 5 and not 10, and inherits no pages.
  EXPECT_EQ(second->RequiredOnlineStatusesCount(), 5u);
  EXPECT_TRUE(second->CommunityHubContents().empty());
}

TEST_F(CommunityHubTest, ContentsStartOnceStopInOrderAndForeignOnesAreRefused) {
  CommunityHub* hub = Launch();
  std::vector<std::string> calls;
  auto a = std::make_shared<RecordingPage>("A", &calls);
  auto b = std::make_shared<RecordingPage>("B", &calls);
  hub->AddContent(a);
  hub->AddContent(b);
  // Adding the same object again is logged and skipped, so no second "A.Start" appears.
  hub->AddContent(a);
  EXPECT_EQ(calls, (std::vector<std::string>{"A.Start", "B.Start"}));
  // The message carries the page's full type name, so renaming or moving RecordingPage changes the
  // expected text.
  EXPECT_EQ(Count(Lines(), "Content already displayed: KelvaneNet::UserInterface::(anonymous namespace)::RecordingPage"),
            1);
  // C was not added, so the removal is only logged; neither its Start nor its Stop shows up in the
  // final list.
  hub->RemoveContent(std::make_shared<RecordingPage>("C", &calls));
  EXPECT_EQ(Count(Lines(), "Can't remove displayed content: "), 1);
  hub->RemoveAllContent();
  // Pages stop in the order they were added, A before B, not in reverse.
  EXPECT_EQ(calls, (std::vector<std::string>{"A.Start", "B.Start", "A.Stop", "B.Stop"}));
  EXPECT_TRUE(hub->CommunityHubContents().empty());

  // A page of another kind is refused, logged, and never listed.
  hub->AddContent(std::make_shared<Foundation::Testing::FakeContent>("Console"));
  EXPECT_TRUE(hub->CommunityHubContents().empty());
  EXPECT_EQ(Count(Lines(), "AddContent: not a hub page"), 1);
}

TEST_F(CommunityHubTest, ThePollRaisesWhatChangedAndTheFirstPollPrecedesTheStart) {
  // Signing in before the launch lets the hub's first poll already find a token and a user.
  ASSERT_TRUE(harness.SignIn());
  std::vector<std::string> seen;
  // A listener that subscribes on the start event misses the first poll.
  launcher->communityHubDidStart.Add([&] {
    launcher->Hub()->networkReachabilityDidChange.Add([&](bool on) { seen.push_back(on ? "reach+" : "reach-"); });
    launcher->Hub()->privateScopeTokenDidChange.Add([&](bool on) { seen.push_back(on ? "private+" : "private-"); });
    launcher->Hub()->UserDetailsDidChange.Add([&](const auto& user) { seen.push_back(user ? "user" : "no user"); });
  });
  CommunityHub* hub = Launch();
  EXPECT_TRUE(hub->IsNetworkReachable());
  EXPECT_TRUE(hub->HasPrivateScopeToken());
  ASSERT_NE(hub->UserDetails(), nullptr);
  // The state is filled in although no listener heard a change, so a listener that needs the
  // starting values must read them from the hub.
  EXPECT_TRUE(seen.empty());
  hub->Poll();
  EXPECT_TRUE(seen.empty());  // nothing changed

  // An equal record in a new object is news.
  const auto before = hub->UserDetails();
  bool updated = false;
  harness.gate().UpdateUserDetails([&] { updated = true; }, false);
  ASSERT_TRUE(harness.Pump([&] { return updated; }));
  // Guards the premise: if the gate had kept the same object, the "user" event expected below
  // would prove nothing about how the poll compares records.
  ASSERT_NE(harness.gate().UserDetails(), before);
  hub->Poll();
  ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
  hub->Poll();
  harness.gate().LogOut();
  hub->Poll();
  // Three polls give four events: the new record gives "user", the lost network "reach-", and the
  // logout both "private-" and "no user" in one poll.
  EXPECT_EQ(seen, (std::vector<std::string>{"user", "reach-", "private-", "no user"}));
}

// An added page is loaded under the layout's container at the tab area of
// the wide screen (the right quarter), and the game keeps the rest.
TEST_F(CommunityHubTest, AnAddedPageGoesUnderTheLayoutAtItsTarget) {
  RegisterConsoleTemplates();
  CommunityHub* hub = Launch();
  ASSERT_NE(hub->Layout(), nullptr);
  auto page = std::make_shared<ConsoleContent>();
  hub->AddContent(page);
  // The layout pass runs from frame updates, and after 3 frames of 0.02 s, 0.06 s in all, the page
  // must already stand at its target.
  harness.engine().TickFrames(3, 0.02f);
  ostrel::canvas::RectTransform* shown = page->DisplayedContent();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->transform()->parent(), hub->Layout()->container->transform());
  EXPECT_TRUE(shown->gameObject()->activeSelf());
  EXPECT_NEAR(shown->anchorMin().x, 0.75f, 1e-3);
  EXPECT_NEAR(shown->anchorMax().x, 1.0f, 1e-3);
  // The game's right edge meets the page's left edge at 0.75, so the two neither overlap nor leave
  // a gap.
  EXPECT_NEAR(hub->LayoutSafeAreaAnchorMax().x, 0.75f, 1e-3);
  ASSERT_NE(page->Controller(), nullptr);
  hub->RemoveContent(page);
  harness.engine().TickFrames(2, 0.02f);
  // The page has given up its displayed object, so shown must not be read from here on; the game's
  // right edge goes back from 0.75 to 1.0.
  EXPECT_EQ(page->DisplayedContent(), nullptr);
  EXPECT_NEAR(hub->LayoutSafeAreaAnchorMax().x, 1.0f, 1e-3);
}

TEST_F(CommunityHubTest, ARegistryMistakeIsLoggedAndAnsweredWithTheFailureAction) {
  CommunityHub* hub = Launch();
  auto* first = hub->RequiredOnlineStatusForType<InternetConnectionStatus>();
  EXPECT_FALSE(hub->RegisterRequiredOnlineStatus<InternetConnectionStatus>());
  // The refused registration must leave the first instance in place, which comparing pointers
  // proves.
  EXPECT_EQ(hub->RequiredOnlineStatusForType<InternetConnectionStatus>(), first);
  EXPECT_EQ(Count(Lines(), "Online Status already registered: InternetConnectionStatus"), 1);

  int failed = 0, succeeded = 0;
  hub->RequireOnlineStatus<UnregisteredStatus>([&] { ++succeeded; }, [&] { ++failed; });
  // Checked without pumping, so the failure action has to run inside the call itself.
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(succeeded, 0);
  EXPECT_EQ(Count(Lines(), "Online Status not registered: UnregisteredStatus"), 1);
}

// Each gate against the hub's reachability and the tokens held: the answer,
// and how many token grants reached the server.
TEST(CommunityHubGateTest, EachGateAnswersByReachabilityAndTheTokensHeld) {
  // Gates are chosen by template argument, which a table can't hold, so each row names one by enum
  // and the switch maps it to a call.
  enum class Gate { None, Internet, Public, PrivateOptional, PrivateRequired };
  struct Case {
    const char* name;
    Gate gate;
    bool reachable;
    bool signedIn;
    const char* answer;  // "success", "failure" or "sign-in" (the sign-in opened, no answer yet)
    size_t grants;
    // Passed on for the PrivateRequired gate alone; it turns the signed-out answer from an opened
    // sign-in into a failure.
    bool silent = false;
  };
  const std::vector<Case> cases = {
      {"no requirement, offline", Gate::None, false, false, "success", 0},
      {"internet, offline", Gate::Internet, false, false, "failure", 0},
      {"internet, online", Gate::Internet, true, false, "success", 0},
      {"public, offline", Gate::Public, false, true, "failure", 0},
      {"public, online, none held", Gate::Public, true, false, "success", 1},
      {"optional, offline", Gate::PrivateOptional, false, true, "failure", 0},
      {"optional, held", Gate::PrivateOptional, true, true, "success", 0},
      {"optional, signed out", Gate::PrivateOptional, true, false, "failure", 0},
      {"required, held", Gate::PrivateRequired, true, true, "success", 0},
      {"required, signed out", Gate::PrivateRequired, true, false, "sign-in", 0},
      {"required, silent, signed out", Gate::PrivateRequired, true, false, "failure", 0, true},
      {"required, offline", Gate::PrivateRequired, false, true, "failure", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness per row keeps tokens and recorded token forms from leaking into the next one.
    RestHarness h;
    if (c.signedIn) {
      ASSERT_TRUE(h.SignIn());
    }
    bool signInOpened = false;
    // Only records that the sign-in opened and never completes it, so such a row stays unanswered.
    h.gate().SetSSOHandler([&](auto, auto, auto, auto) { signInOpened = true; });
    // Comes after the sign-in, so a row can hold a token and still be offline, and before the
    // launch, whose first poll reads it.
    ostrel::NetworkStatus::SetOverride(c.reachable ? ostrel::NetworkReachability::ReachableViaLocalAreaNetwork
                                                   : ostrel::NetworkReachability::NotReachable);
    ostrel::GameObject* go = ostrel::GameObject::Create("Launcher");
    auto* l = go->AddComponent<CommunityHubLauncher>();
    l->LaunchCommunityHub();
    CommunityHub* hub = l->Hub();
    // Taken after sign-in and launch to leave their grants out: "public, online, none held" then
    // counts 1, and the rows with a held token count 0.
    const size_t grantsBefore = h.server().TokenForms().size();
    std::string answer;
    // Appending instead of assigning exposes a double answer, which would read "successsuccess"
    // and fail the comparison.
    auto ok = [&] { answer += "success"; };
    auto no = [&] { answer += "failure"; };
    switch (c.gate) {
      case Gate::None: hub->RequireOnlineStatus<NoOnlineConnectionStatus>(ok, no); break;
      case Gate::Internet: hub->RequireOnlineStatus<InternetConnectionStatus>(ok, no); break;
      case Gate::Public: hub->RequireOnlineStatus<InternetConnectionWithPublicScopeTokenStatus>(ok, no); break;
      case Gate::PrivateOptional:
        hub->RequireOnlineStatus<InternetConnectionWithPrivateScopeTokenOptionalStatus>(ok, no);
        break;
      case Gate::PrivateRequired:
        hub->RequireOnlineStatus<InternetConnectionWithPrivateScopeTokenRequiredStatus>(ok, no, c.silent);
        break;
    }
    // This wait ends at the first answer or sign-in. The next one has a condition that is never
    // true, so it runs out its time and catches a late second answer or an extra grant.
    h.Pump([&] { return !answer.empty() || signInOpened; }, 5);
    h.Pump([] { return false; }, 0.1);
    EXPECT_EQ(signInOpened ? std::string("sign-in") : answer, c.answer);
    // The comparison above ignores the answer once the sign-in opened, so a gate that did both
    // would pass without this check.
    if (signInOpened) {
      EXPECT_TRUE(answer.empty());
    }
    EXPECT_EQ(h.server().TokenForms().size() - grantsBefore, c.grants);
    // The hub has to go before the row's harness, which dies at the end of this iteration.
    ostrel::Object::DestroyImmediate(go);
  }
  ostrel::NetworkStatus::SetOverride(std::nullopt);
}

// Two requests to one gate that overlap are each answered once with their own
// actions (the later one no longer takes over the first one's answer).
TEST_F(CommunityHubTest, OverlappingRequestsAreEachAnsweredOnce) {
  CommunityHub* hub = Launch();
  std::vector<std::string> answers;
  // Holding the replies keeps the first request waiting while the second arrives; otherwise the
  // first could finish early and nothing would overlap.
  harness.server().HoldTokenReplies(true);
  hub->RequireOnlineStatus<InternetConnectionWithPublicScopeTokenStatus>([&] { answers.push_back("first"); },
                                                                        [&] { answers.push_back("first failed"); });
  hub->RequireOnlineStatus<InternetConnectionWithPublicScopeTokenStatus>([&] { answers.push_back("second"); },
                                                                        [&] { answers.push_back("second failed"); });
  harness.server().HoldTokenReplies(false);
  harness.server().server().ReleaseHeld();
  ASSERT_TRUE(harness.Pump([&] { return answers.size() >= 2; }));
  // The wait above stops at two answers, so this extra time lets a surplus third one arrive and
  // break the exact comparison.
  harness.Pump([] { return false; }, 0.2);
  EXPECT_EQ(answers, (std::vector<std::string>{"first", "second"}));
  // A gate called with no actions still reports and does nothing else.
  hub->RequireOnlineStatus<NoOnlineConnectionStatus>(nullptr, nullptr);
  EXPECT_GE(Count(Lines(), "Success"), 1);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
