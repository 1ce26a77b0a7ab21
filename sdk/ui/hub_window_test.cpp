// The community hub in a real window (scripts/test runs it under xvfb-run):
// the console page opened by the corner gesture, the collapsed and Small
// layouts, the banner and account pages, the service status toast.
#include <gtest/gtest.h>

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#endif

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/api_records.h"
#include "online/infrastructure_status_monitor.h"
#include "online/oauth_gate.h"
#include "online/online_testing.h"
#include "online/rest_test_routes_testing.h"
#include "sdk/core/sdk_services_testing.h"
#include "platform/canvas/canvas.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/key_value_store.h"
#include "sdk/ui/account_contents.h"
#include "sdk/ui/community_hub.h"
#include "sdk/ui/community_hub_layout.h"
#include "sdk/ui/console_content.h"
#include "sdk/ui/interface_window_testing.h"
#include "sdk/ui/status_toast.h"
#include "sdk/ui/table_view.h"
#include "varn/source_root.h"

#ifdef VARN_HAS_WINDOW_BACKEND

namespace KelvaneNet::UserInterface {
namespace {

using ostrel::Color32;
using ostrel::canvas::RectTransform;
using Testing::Near;
using Testing::ToString;

// The colours the tests look for in the drawn frame: the scene behind the hub, the hub's page, and
// the bubbles of Warning and Error rows.
const Color32 kScene(ostrel::Color(0.2f, 0.2f, 0.2f, 1.0f));
const Color32 kPage(ostrel::Color(0.13f, 0.14f, 0.17f, 1.0f));
const Color32 kOrange(0xEA, 0x9D, 0x00, 255);
const Color32 kRed(0xFF, 0x2E, 0x00, 255);

// The shell with the console, the gesture and the store's usage record on,
// the hub launcher as a companion, and the shipped data (the hub's skin).
class HubWindow : public Testing::InterfaceWindowTest {
 protected:
  // The data path and the network override are in place before the base SetUp runs, so whatever it
  // builds sees the shipped data and no network. The old path is kept because it is global state
  // that TearDown has to put back.
  void SetUp() override {
    previousData = ostrel::Application::dataPath();
    ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
    ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::NotReachable);
    InterfaceWindowTest::SetUp();
  }
  // Undoes SetUp in reverse: the hub stops while the shell still exists, then the base cleans up,
  // then the global overrides go.
  void TearDown() override {
    // HubWindowOnline has destroyed its shell by the time it calls this, so the instance is not
    // assumed to exist.
    if (Foundation::CoreApplication::HasInstance())
      if (auto* launcher = dynamic_cast<CommunityHubLauncher*>(Foundation::CoreApplication::Instance()->CommunityHubLauncher()))
        launcher->StopCommunityHub();
    InterfaceWindowTest::TearDown();
    ostrel::NetworkStatus::SetOverride(std::nullopt);
    ostrel::Application::SetDataPath(previousData);
  }
  void ConfigureShell(Foundation::CoreApplicationOptions& options) override {
    auto tools = ostrel::ScriptableObject::CreateInstance<Foundation::DebugToolsParameters>();
    tools->useStandardActivation = true;
    tools->enableConsole = true;
    tools->trackKeyValueStoreUsage = true;
    options.debugToolsParameters = tools;
    // Hub() and the tests that cast to CommunityHubLauncher depend on this component being on the
    // shell's object.
    options.addCompanions = [](ostrel::GameObject* go) { go->AddComponent<CommunityHubLauncher>(); };
  }
  // Null when the shell's launcher is of another type; otherwise whatever hub the launcher holds
  // at the moment, so callers check the result.
  CommunityHub* Hub() {
    auto* launcher = dynamic_cast<CommunityHubLauncher*>(shell->shell->CommunityHubLauncher());
    return launcher != nullptr ? launcher->Hub() : nullptr;
  }
  // Finds the console by its type among the hub's contents. Null means no hub or no console in it,
  // which is how a gesture that failed shows up in the test.
  std::shared_ptr<ConsoleContent> Console() {
    CommunityHub* hub = Hub();
    if (hub == nullptr) return nullptr;
    for (const auto& c : hub->CommunityHubContents())
      if (auto console = std::dynamic_pointer_cast<ConsoleContent>(c)) return console;
    return nullptr;
  }
  // Five clicks, 10 pixels in from the right and top edges. A frame runs after each so that the
  // clicks arrive as separate ones, and the 40 frames at the end let the opened page settle.
  void OpenByGesture() {
    for (int i = 0; i < 5; ++i) {
      Click(width() - 10, 10);
      Frame();
    }
    Frame(40);
  }
  // The row on screen showing the logger message.
  ConsoleTableViewCell* RowOf(ConsoleContentController* page, const std::string& message) {
    // MaxIndex is inclusive. The cast drops cells of other types, and the message has to match in
    // full; null means that no such row was found.
    for (int i = 0; i <= page->_tableView->MaxIndex(); ++i)
      if (auto* cell = dynamic_cast<ConsoleTableViewCell*>(page->_tableView->GetCellAtIndex(i)))
        if (cell->Item.KelvLoggerMessage() == message) return cell;
    return nullptr;
  }

  std::string previousData;
};

TEST_F(HubWindow, TheCornerGestureOpensTheConsoleAndItsToolsWork) {
  // Stored before the console opens, so that the dump at the end of the test has a value to hide.
  Foundation::KeyValueStore::SetString("RefreshToken", "rt-never-shown-7731");
  Utils::KelvLogger::Warning("HubWindow", "a warning line");
  Utils::KelvLogger::Error("HubWindow", "an error line");
  OpenByGesture();
  auto console = Console();
  ASSERT_NE(console, nullptr) << "five clicks in the corner did not open the console";
  ConsoleContentController* page = console->Controller();
  ASSERT_NE(page, nullptr);
  Frame(20);

  // The page takes the right quarter, the scene the rest.
  EXPECT_TRUE(Near(Pixel(width() / 2, height() / 2), kScene)) << ToString(Pixel(width() / 2, height() / 2));
  int pageRows = 0;
  // 7/8 of the width is the middle of the right quarter. The loop samples a column there and asks
  // for at least one match, since rows and controls cover parts of the page.
  for (int y = height() / 4; y < height() - 4; y += 4) pageRows += Near(Pixel(width() * 7 / 8, y), kPage);
  EXPECT_GT(pageRows, 0) << "no page colour at 0.875 of the width";

  ConsoleTableViewCell* warning = RowOf(page, "a warning line");
  ConsoleTableViewCell* error = RowOf(page, "an error line");
  ASSERT_NE(warning, nullptr);
  ASSERT_NE(error, nullptr);
  // The boxes come from the laid-out bubbles, so the samples below follow the rows wherever the
  // table has put them.
  const Box w = BoxOf(*warning->_bubble->GetComponent<RectTransform>());
  const Box e = BoxOf(*error->_bubble->GetComponent<RectTransform>());
  EXPECT_TRUE(Near(Pixel(w.left + 3, w.bottom - 3), kOrange, 6)) << ToString(Pixel(w.left + 3, w.bottom - 3));
  EXPECT_TRUE(Near(Pixel(e.left + 3, e.bottom - 3), kRed, 6)) << ToString(Pixel(e.left + 3, e.bottom - 3));
  Capture("console-log.png");

  // A click on the Error row shows its details.
  Click(e.left + 6, e.bottom - 4);
  Frame(5);
  ASSERT_TRUE(page->_detailsContent->activeSelf());
  EXPECT_NE(page->_detailsLabel->text().find("an error line"), std::string::npos);
  Capture("console-details.png");
  // Calls the handler directly instead of clicking. The details have to be closed before the next
  // step, which works on the slider and later expects them to open again.
  page->OnCloseDetailsButtonClicked();
  Frame(5);

  // The filter slider dragged to Warning leaves no Debug rows.
  const Box slider = BoxOf(*page->_severitySlider->GetComponent<RectTransform>());
  Drag(slider.left + 2, slider.centerY(), slider.left + (slider.right - slider.left) * 43 / 60, slider.centerY(), 8);
  Frame(5);
  // Checks the drag itself first, so that a slider that missed its value is told apart from a
  // filter that did not work.
  EXPECT_EQ(static_cast<int>(page->_severitySlider->value()), 4);
  for (const auto& item : page->Items()) EXPECT_GE(item.Severity(), Utils::KelvLogger::Severity::Warning);
  // An empty list would pass the loop above without checking anything; the warning and error
  // logged at the start have to remain.
  EXPECT_FALSE(page->Items().empty());

  // The store's dump hides the refresh token.
  const Box store = BoxOf(*page->_showPlayerPrefsButton->GetComponent<RectTransform>());
  Click(store.centerX(), store.centerY());
  Frame(5);
  ASSERT_TRUE(page->_detailsContent->activeSelf());
  const std::string dump = page->_detailsLabel->text();
  // The key must be listed and marked as hidden while its value is absent. Checking the absence
  // alone would also pass on an empty dump.
  EXPECT_NE(dump.find("RefreshToken"), std::string::npos);
  EXPECT_NE(dump.find("hidden"), std::string::npos);
  EXPECT_EQ(dump.find("rt-never-shown-7731"), std::string::npos);
  Capture("console-dump.png");
}

// Aspect 1.2: the page can collapse behind the floating button.
class HubWindowSquare : public HubWindow {
 protected:
  // Set in the constructor because gtest constructs the fixture before it calls SetUp. The member
  // belongs to a base class, so it cannot go in the initializer list. 864 wide at a height of 720
  // is the 1.2 above.
  HubWindowSquare() { windowWidth = 864; }
};

TEST_F(HubWindowSquare, TheFloatingButtonCollapsesAndRestoresThePage) {
  shell->shell->CoreApplicationDelegate()->DisplayCommunityHubDebugContent();
  Frame(40);
  CommunityHub* hub = Hub();
  ASSERT_NE(hub, nullptr);
  ExpandCollapseButton* button = hub->Layout()->GetExpandCollapseButton();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->gameObject()->activeInHierarchy());
  // Counts page-coloured samples on a coarse grid over the right half, from a third of the height
  // down. The same grid serves before and after the clicks, so zero can stand for a page that is
  // gone.
  auto pagePixels = [&] {
    int n = 0;
    for (int x = width() / 2; x < width(); x += 8)
      for (int y = height() / 3; y < height() - 8; y += 16) n += Near(Pixel(x, y), kPage);
    return n;
  };
  EXPECT_GT(pagePixels(), 0);
  const Box b = BoxOf(*RectTransform::Of(button->gameObject()));
  Capture("hub-expanded.png");
  Click(b.centerX(), b.centerY());
  Frame(30);
  EXPECT_TRUE(hub->Layout()->IsCollapsed());
  EXPECT_EQ(pagePixels(), 0) << "page pixels left after collapsing";
  Capture("hub-collapsed.png");
  // The box is read again because the button hangs on the corner of the tab area and moves with
  // it: in the layout pass that corner goes from anchor 0.75 to 1 on collapsing. A click at the
  // old place would miss.
  const Box again = BoxOf(*RectTransform::Of(button->gameObject()));
  Click(again.centerX(), again.centerY());
  Frame(30);
  EXPECT_FALSE(hub->Layout()->IsCollapsed());
  EXPECT_GT(pagePixels(), 0);
}

// Small: the bar stands on the right edge, its first item the expand/collapse one.
TEST_F(HubWindow, InSmallTheBarStandsOnTheRightEdge) {
  // The mode is set before the hub opens, so its first layout is already the Small one.
  shell->shell->Preferences()->SetInterfaceDisplayMode(Foundation::Preferences::DisplayMode::Small);
  shell->shell->CoreApplicationDelegate()->DisplayCommunityHubDebugContent();
  Frame(40);
  CommunityHub* hub = Hub();
  ASSERT_NE(hub, nullptr);
  TabBar* bar = hub->Layout()->GetTabBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->gameObject()->activeInHierarchy());
  EXPECT_FALSE(bar->IsHorizontal());
  // One tab for the console plus the toggle item. The toggle's tag is the tab count plus one,
  // hence 2.
  ASSERT_EQ(bar->TabBarItems()->size(), 2u);
  EXPECT_EQ((*bar->TabBarItems())[0].tag, 2);
  const Box box = BoxOf(*bar->Background());
  EXPECT_NEAR(box.right, width(), 2);
  // Small starts collapsed: the bar alone, the toggle item (first, at the bottom) says expand.
  EXPECT_TRUE(hub->Layout()->IsCollapsed());
  const Box first = BoxOf(*(*bar->TabBarItems())[0].transform);
  // The whole item has to lie in the last 80 pixels, which shows that the bar is at the edge and
  // not beside an open page.
  EXPECT_GT(first.left, width() - 80);
  Capture("hub-small.png");
  Click(first.centerX(), first.centerY());
  Frame(30);
  EXPECT_FALSE(hub->Layout()->IsCollapsed());
  // The page now covers the safe area up to the bar.
  EXPECT_TRUE(Near(Pixel(width() / 2, height() / 2), kPage)) << ToString(Pixel(width() / 2, height() / 2));
  Capture("hub-small-expanded.png");
}

// The banner offline, and the account page signed out, as a player sees them.
TEST_F(HubWindow, TheBannerShowsOfflineAndTheAccountPageItsSignedOutState) {
  auto* launcher = dynamic_cast<CommunityHubLauncher*>(shell->shell->CommunityHubLauncher());
  // No gesture or debug command opens the hub in this test, so it is launched by hand before
  // contents are added.
  launcher->LaunchCommunityHub();
  auto banner = std::make_shared<LoginBannerContent>();
  auto account = std::make_shared<UserAccountContent>();
  launcher->Hub()->AddContent(banner);
  launcher->Hub()->AddContent(account);
  Frame(60);
  ASSERT_NE(banner->Controller(), nullptr);
  // The fixture's NotReachable override leads to the Error state here; the online fixture, which
  // lifts it, expects NotAuthenticated at the same point.
  EXPECT_EQ(banner->Controller()->CurrentState(), LoginBannerContentController::State::Error);
  EXPECT_TRUE(banner->Controller()->networkErrorIndicator->activeInHierarchy());
  const Box strip = BoxOf(*banner->Controller()->contentTransform);
  // Together the two checks want a strip that reaches the right edge, give or take 4 pixels, and
  // begins inside the window.
  EXPECT_GT(strip.right, width() - 4);  // the partial strip keeps its indicator in view
  EXPECT_LT(strip.left, width());
  Capture("banner-offline.png");
  ASSERT_NE(account->Controller(), nullptr);
  EXPECT_TRUE(account->Controller()->notAuthenticatedIndicator->activeInHierarchy());
  Capture("account-signed-out.png");
}

// The shell's fakes, but a real gate on the test account server.
class RealGateServices : public Foundation::Testing::FakeOnlineServices {
 public:
  using FakeOnlineServices::FakeOnlineServices;
  // Replaces just the gate; the other services stay those of the fake base class.
  std::unique_ptr<Foundation::IOAuthGate> CreateOAuthGate(
      const std::shared_ptr<Foundation::NetworkParameters>& parameters) override {
    // The cast yields null if the parameters are not the network layer's own type, so the shell
    // has to be built with parameters such as the test server's.
    return std::make_unique<Network::OAuthGate>(std::dynamic_pointer_cast<Network::NetworkParameters>(parameters));
  }
};

// Swaps the offline shell of HubWindow for one that signs in against a test server run by the
// fixture. The fixture owns server, routes and services.
class HubWindowOnline : public HubWindow {
 protected:
  static constexpr const char* kPassword = "Window-Pass-42";
  void SetUp() override {
    HubWindow::SetUp();
    // Skipping or failing in the base SetUp just returns from that function, so it has to be asked
    // about here before the shell is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    // Overrides the NotReachable that the base SetUp has just set.
    ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork);
    server_ = std::make_unique<Network::Testing::KelvConnectTestServer>();
    server_->AddUser({42, "elena", "elena@example.org", kPassword, true, {}, {}});
    routes_ = Network::Testing::KelvConnectRestRoutes::For(*server_);
    // The first shell goes before the second is built, and the new services are installed in
    // between so that the build picks them up.
    ostrel::Object::DestroyImmediate(shell->shell->gameObject());
    services_ = std::make_unique<RealGateServices>(shell->log);
    Foundation::SdkServices::SetOnlineServices(services_.get());
    // Fresh options that do not pass through ConfigureShell: the debug tools stay off, and the
    // launcher has to be added again.
    Foundation::CoreApplicationOptions options;
    options.networkParameters = server_->MakeNetworkParameters();
    options.interfaceSkin = Testing::BuiltInSkin();
    options.addCompanions = [](ostrel::GameObject* go) { go->AddComponent<CommunityHubLauncher>(); };
    shell->shell = Foundation::BuildCoreApplication(options);
    shell->shell->Preferences()->SetInterfaceDisplayMode(Foundation::Preferences::DisplayMode::Regular);
    Frame(2);
  }
  // The shell goes while the server still exists, and the server is released last. The first test
  // covers a SetUp that ended before there was a shell.
  void TearDown() override {
    if (shell && shell->shell != nullptr) {
      if (auto* launcher = dynamic_cast<CommunityHubLauncher*>(shell->shell->CommunityHubLauncher()))
        launcher->StopCommunityHub();
      ostrel::Object::DestroyImmediate(shell->shell->gameObject());
      // Cleared so that later teardown code does not use the destroyed shell.
      shell->shell = nullptr;
    }
    HubWindow::TearDown();
    server_.reset();
  }
  // The pointer is dereferenced unchecked, so this needs a shell built with RealGateServices.
  Network::OAuthGate& gate() { return *dynamic_cast<Network::OAuthGate*>(shell->shell->OAuthGate()); }
  // Runs web requests and frames in turn until the condition holds. It is tested before the first
  // frame, so a condition already met costs nothing, and once more after the last, so the final
  // frame counts too. False means that the frames ran out.
  bool Pump(const std::function<bool()>& done, int frames = 300) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      ostrel::WebRequestScheduler::PollWait(1);
      Frame();
    }
    return done();
  }

  std::unique_ptr<Network::Testing::KelvConnectTestServer> server_;
  std::shared_ptr<Network::Testing::KelvConnectRestRoutes> routes_;
  std::unique_ptr<RealGateServices> services_;
};

// A click on the banner's login button signs in (the sign-in interface
// answers with the account's password); the login name goes on the account
// button and the account page shows the user.
TEST_F(HubWindowOnline, SigningInFromTheBannerFillsTheBannerAndTheAccountPage) {
  // Installed before the hub launches, so the click on the login button finds it.
  gate().SetSSOHandler([](Network::SSOAuthenticate auth, Network::OnSSOSucceeded ok, Network::AbortSSO abort,
                          std::optional<std::string>) {
    // A null error means success. One of the two callbacks has to be called in either case to
    // finish the sign-in.
    auth("elena", kPassword, [ok, abort](std::shared_ptr<Network::OAuthError> e) { e ? abort() : ok(); });
  });
  auto* launcher = dynamic_cast<CommunityHubLauncher*>(shell->shell->CommunityHubLauncher());
  ASSERT_NE(launcher, nullptr);
  launcher->LaunchCommunityHub();
  auto banner = std::make_shared<LoginBannerContent>();
  auto account = std::make_shared<UserAccountContent>();
  launcher->Hub()->AddContent(banner);
  launcher->Hub()->AddContent(account);
  Frame(40);
  LoginBannerContentController* b = banner->Controller();
  ASSERT_NE(b, nullptr);
  // Rules out the Error state first, so a network problem is not mistaken for a broken button.
  ASSERT_EQ(b->CurrentState(), LoginBannerContentController::State::NotAuthenticated);
  ASSERT_TRUE(b->loginButton->gameObject()->activeInHierarchy());
  Capture("banner-signed-out.png");
  const Box login = BoxOf(*b->loginButton->GetComponent<RectTransform>());
  Click(login.centerX(), login.centerY());
  // Signing in takes requests to the server, whose length in frames is not fixed, so the test
  // waits for the state instead of a set number of frames.
  ASSERT_TRUE(Pump([&] { return b->CurrentState() == LoginBannerContentController::State::Authenticated; }));
  Frame(10);
  EXPECT_EQ(b->accountButtonText->text(), "elena");
  EXPECT_TRUE(b->accountButton->gameObject()->activeInHierarchy());
  Capture("banner.png");
  UserAccountContentController* page = account->Controller();
  ASSERT_NE(page, nullptr);
  // The account page has its own state, so the banner being signed in does not prove that the
  // user's data has arrived here.
  ASSERT_TRUE(Pump([&] { return page->CurrentState() == UserAccountContentController::State::ValidUserData; }));
  Frame(10);
  EXPECT_EQ(page->loginNameLabel->text(), "elena");
  // The id given to the user in SetUp, with the label's prefix.
  EXPECT_EQ(page->userIdentifierLabel->text(), "# 42");
  EXPECT_EQ(page->emailLabel->text(), "elena@example.org");
  EXPECT_TRUE(page->content->activeInHierarchy());
  Capture("account.png");
}

TEST_F(HubWindow, TheStatusToastShowsAMajorOutageInRed) {
  // Filled by hand, so the toast is tested without a status request; the window is offline in this
  // fixture anyway.
  Network::InfrastructureStatusMonitor monitor;
  monitor.StatusIndicator = Network::StatusIndicatorType::Major;
  monitor.StatusDescription = "Partial System Outage";
  // The outage comes second, which is why the cell at index 1 is examined below; a working
  // component before it gives the list a contrast.
  monitor.Components = {{"Accounts", "Sign-in", Network::Component::StatusType::Operational},
                        {"Cloud saves", "Storage", Network::Component::StatusType::MajorOutage}};
  ASSERT_TRUE(StatusToaster::Instance().ShowStatusToast(monitor, [] {}));
  Frame(60);
  InfrastructureStatusController* view = StatusToaster::Instance().CurrentView();
  ASSERT_NE(view, nullptr);
  const Box toast = BoxOf(*StatusToaster::Instance().CurrentToaster()->rectTransform());
  // The toast should be centred across the window, within 3 pixels, and touch its top edge.
  EXPECT_NEAR((toast.left + toast.right) / 2, width() / 2, 3);
  EXPECT_LE(toast.top, 2);
  const Box status = BoxOf(*view->_componentCells[1].statusLabel->GetComponent<RectTransform>());
  int red = 0;
  // Letters fill a small part of the label, so the whole box is scanned and matches are counted.
  // The wide tolerance of 40 lets in glyph edges blended with the background.
  for (int x = status.left; x < status.right; ++x)
    for (int y = status.top; y < status.bottom; ++y) red += Near(Pixel(x, y), Color32(view->redColor), 40);
  EXPECT_GT(red, 10) << "no red text in the major outage row";
  Capture("status.png");
  // The toaster is reached through a shared instance, so a toast left open could carry over into
  // the next test; the frames give it time to close.
  StatusToaster::Instance().DismissStatusToast();
  Frame(20);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface

#endif  // VARN_HAS_WINDOW_BACKEND
