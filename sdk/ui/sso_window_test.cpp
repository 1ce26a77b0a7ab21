// The sign-in dialog and the e-mail pop-ups in a real window, through a real
// OAuth gate on the test account server (scripts/test runs them under
// xvfb-run). Screens are written below screenshots/sdk_ui/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#endif

#include "online/oauth_gate.h"
#include "online/online_testing.h"
#include "online/rest_test_routes_testing.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/core_application.h"
#include "sdk/core/preferences.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/core/utility_components.h"
#include "sdk/ui/email_popups.h"
#include "sdk/ui/interface_palette.h"
#include "sdk/ui/interface_testing.h"
#include "sdk/ui/interface_window_testing.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/sso_manager.h"

#ifdef VARN_HAS_WINDOW_BACKEND

namespace KelvaneNet::UserInterface::SSO {
namespace {

using ostrel::Color32;
using ostrel::canvas::RectTransform;
using UserInterface::Testing::Near;
using UserInterface::Testing::ToString;

constexpr const char* kPassword = "Window-Pass-42";

// The shell's fakes, but a real gate.
class RealGateServices : public Foundation::Testing::FakeOnlineServices {
 public:
  using FakeOnlineServices::FakeOnlineServices;
  std::unique_ptr<Foundation::IOAuthGate> CreateOAuthGate(
      const std::shared_ptr<Foundation::NetworkParameters>& parameters) override {
    // The parameters arrive as the Foundation base type, while the gate takes the Network type.
    // The cast gives null for any other type, which is why SetUp takes them from the test server.
    return std::make_unique<Network::OAuthGate>(std::dynamic_pointer_cast<Network::NetworkParameters>(parameters));
  }
};

class SSOWindow : public UserInterface::Testing::InterfaceWindowTest {
 protected:
  // Replaces the shell of the base fixture with one whose gate talks to the test server, so
  // sign-in runs over real requests while the other services stay fakes.
  void SetUp() override {
    InterfaceWindowTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it has to
    // be checked here before shell is used.
    if (IsSkipped() || HasFatalFailure()) return;
    server_ = std::make_unique<Network::Testing::KelvConnectTestServer>();
    server_->AddUser({42, "elena", "elena@example.org", kPassword, true, {}, {}});
    routes_ = Network::Testing::KelvConnectRestRoutes::For(*server_);
    // The shell again, on a real gate pointed at the server.
    ostrel::Object::DestroyImmediate(shell->shell->gameObject());
    // The new services and options must be in place before BuildCoreApplication, because gate()
    // below relies on the rebuilt shell holding a Network::OAuthGate.
    services_ = std::make_unique<RealGateServices>(shell->log);
    Foundation::SdkServices::SetOnlineServices(services_.get());
    Foundation::CoreApplicationOptions options;
    options.networkParameters = server_->MakeNetworkParameters();
    options.interfaceSkin = UserInterface::Testing::BuiltInSkin();
    shell->shell = Foundation::BuildCoreApplication(options);
    shell->shell->Preferences()->SetInterfaceDisplayMode(Foundation::Preferences::DisplayMode::Regular);
    // The manager stored earlier belonged to the destroyed shell; TypeLogin reads the focus
    // through this pointer.
    shell->manager = UINavigationManager::Current();
    Frame(2);
  }
  // Goes from the top down: dialogs, then the shell they use, then the window, and the server
  // last, since the gate was set up with its parameters. GoogleTest also runs this after a skipped
  // SetUp, hence the null checks on shell.
  void TearDown() override {
    for (auto* m : ostrel::FindObjectsOfType<SSOManager>(true)) ostrel::Object::DestroyImmediate(m->gameObject());
    for (auto* p : ostrel::FindObjectsOfType<UpdateEmailPopUp>(true)) ostrel::Object::DestroyImmediate(p->gameObject());
    for (auto* p : ostrel::FindObjectsOfType<ValidatedAccountPopUp>(true))
      ostrel::Object::DestroyImmediate(p->gameObject());
    if (shell && shell->shell != nullptr) ostrel::Object::DestroyImmediate(shell->shell->gameObject());
    InterfaceWindowTest::TearDown();
    server_.reset();
  }

  Network::OAuthGate& gate() { return *dynamic_cast<Network::OAuthGate*>(shell->shell->OAuthGate()); }
  // Tests the condition before each frame, so one that already holds costs no frame, and once more
  // at the end so that the last frame counts. The default allows 250 frames.
  bool Pump(const std::function<bool()>& done, int frames = 250) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      ostrel::WebRequestScheduler::PollWait(1);
      Frame();
    }
    return done();
  }
  SSOManager* dialog() { return ostrel::FindObjectOfType<SSOManager>(true); }
  Box BoxOf(const ostrel::Component* component) { return InterfaceWindowTest::BoxOf(*component->GetComponent<RectTransform>()); }
  // Samples three pixels in from the top left corner, to read a button's background rather than
  // its centred label. A box at left 100, top 40 is read at (103, 43).
  Color32 Corner(const ostrel::Component* component) {
    const Box b = BoxOf(component);
    return Pixel(b.left + 3, b.top + 3);
  }
  // Pixels in the box within `tolerance` of the colour.
  int CountNear(const Box& b, const Color32& color, int tolerance = 40) {
    int n = 0;
    // Right and bottom are exclusive: a box from 10 to 20 covers ten columns.
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x)
        if (Near(Pixel(x, y), color, tolerance)) ++n;
    return n;
  }
  void ClickOn(const ostrel::Component* component) {
    // The box is computed at the moment of the click, so a control that has moved since the last
    // frame change is still hit at its centre.
    const Box b = BoxOf(component);
    Click(b.centerX(), b.centerY());
  }
  // Opens the dialog as the gate's sign-in handler and lets it fade in.
  void OpenThroughGate() {
    // The handler must be set before the token is requested, because that request is what makes
    // the gate call it.
    gate().SetSSOHandler(&SSOManager::InstantiateSSO);
    gate().GetPrivateAccessToken(false, [this](std::shared_ptr<Network::OAuthError> error) {
      outcome = error ? -1 : 1;
    });
    ASSERT_TRUE(Pump([&] { return dialog() != nullptr; }));
    Frame(25);
  }
  // The login typed on the login panel: a click on the field, text events, Tab, the password.
  void TypeLogin(const std::string& login, const std::string& password) {
    // Expects the login panel to be the one on screen, as it clicks at the field's position. The
    // asserts on focus make sure the password is typed into the password field and not appended to
    // the login.
    SSOLoginAndPasswordPanel* panel = dialog()->_ui.LoginPanel.get();
    ClickOn(panel->_ui.inputField.get());
    Type(login);
    // Tab ends the login's edit and focuses the password; Return opens it.
    Press(SDLK_TAB);
    ASSERT_NE(shell->manager->CurrentFocusable(), nullptr);
    ASSERT_EQ(shell->manager->CurrentFocusable()->gameObject(), panel->_ui.passwordInputField->gameObject());
    Press(SDLK_RETURN);
    Frame();
    ASSERT_TRUE(panel->_ui.passwordInputField->isFocused());
    Type(password);
    Frame(2);
  }
  void SignInDirectly() {
    // Signs in without any dialog: this handler answers the gate at once with elena's credentials
    // and passes the result on as success or abort. The pop-up tests use it to start from a
    // signed-in account. ok and abort are copied into the inner callback because it may run after
    // the handler has returned.
    gate().SetSSOHandler([](Network::SSOAuthenticate auth, Network::OnSSOSucceeded ok, Network::AbortSSO abort,
                            std::optional<std::string>) {
      auth("elena", kPassword, [ok, abort](std::shared_ptr<Network::OAuthError> e) { e ? abort() : ok(); });
    });
    bool done = false;
    // done is set on an error as well, so the pump ends as soon as the request is finished,
    // whatever its result.
    gate().GetPrivateAccessToken(false, [&](std::shared_ptr<Network::OAuthError>) { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
  }

  int outcome = 0;
  std::unique_ptr<Network::Testing::KelvConnectTestServer> server_;
  std::shared_ptr<Network::Testing::KelvConnectRestRoutes> routes_;
  std::unique_ptr<RealGateServices> services_;
};

const Color32 kNormal(Palette::kButtonDefaultColor);

TEST_F(SSOWindow, SignInWithTypedLoginTabAndReturn) {
  OpenThroughGate();
  SSOBasePanel* question = dialog()->_ui.DoYouHaveAnAccountPanel.get();
  // Button 1 answers yes and leads to the login panel; button 0 answers no and leads to account
  // creation.
  ClickOn(question->_buttons[1].get());
  Frame(3);
  SSOLoginAndPasswordPanel* panel = dialog()->_ui.LoginPanel.get();
  ASSERT_TRUE(panel->IsShown());
  ostrel::canvas::Button* yes = panel->_buttons[1].get();
  EXPECT_FALSE(Near(Corner(yes), kNormal, 12)) << ToString(Corner(yes));  // the disabled tint
  TypeLogin("elena", kPassword);
  EXPECT_EQ(panel->LoginText(), "elena");
  EXPECT_EQ(panel->PasswordText(), kPassword);
  // The mask has one asterisk per character, 14 for kPassword.
  EXPECT_EQ(panel->_ui.passwordInputField->displayedText(), std::string(std::strlen(kPassword), '*'));
  Frame(2);
  EXPECT_TRUE(Near(Corner(yes), kNormal, 12)) << ToString(Corner(yes));
  Capture("sso-login.png");
  // From the password: the toggle, Back, Forgot password, then Sign in.
  for (int i = 0; i < 4; ++i) Press(SDLK_TAB);
  Frame(2);
  ASSERT_NE(shell->manager->CurrentFocusable(), nullptr);
  EXPECT_EQ(shell->manager->CurrentFocusable()->gameObject(), yes->gameObject());
  Press(SDLK_RETURN);
  // The gate's answer and the removal of the dialog may fall in different frames, so both are
  // awaited together.
  ASSERT_TRUE(Pump([&] { return outcome != 0 && dialog() == nullptr; }));
  EXPECT_EQ(outcome, 1);
}

TEST_F(SSOWindow, AWrongPasswordShowsTheErrorLineInTheInvalidColour) {
  OpenThroughGate();
  dialog()->DoYouHaveAnAccountPanel_Yes();
  Frame(2);
  TypeLogin("elena", "nope-nope");
  dialog()->LoginPanel_Yes();
  SSOLoginAndPasswordPanel* panel = dialog()->_ui.LoginPanel.get();
  ASSERT_TRUE(Pump([&] { return panel->IsErrorShown(); }));
  Frame(3);
  const Box line = BoxOf(panel->_ui.errorMessage.get());
  // The count shows that the message was really drawn in the invalid colour, which IsErrorShown
  // alone would not prove.
  EXPECT_GT(CountNear(line, Color32(Palette::kSSOInvalidColor)), 40);
  Capture("sso-bad-password.png");
  // A refused password leaves the token request waiting, so the user can try again in the same
  // dialog.
  EXPECT_EQ(outcome, 0);
}

TEST_F(SSOWindow, AServerFailureShowsTheOkPanelWithTheErrorIllustration) {
  // Scripted before the login is sent, so that correct credentials meet a 500 reply. Unlike a
  // refused password, this failure replaces the login panel with the OK panel.
  server_->ScriptTokenReply("password", {500, R"({"error":"server_error"})"});
  OpenThroughGate();
  dialog()->DoYouHaveAnAccountPanel_Yes();
  Frame(2);
  TypeLogin("elena", kPassword);
  dialog()->LoginPanel_Yes();
  SSOOKPanel* ok = dialog()->_ui.OkPanel.get();
  ASSERT_TRUE(Pump([&] { return ok->IsShown(); }));
  Frame(3);
  const Box art = BoxOf(ok->_ui.errorIllustration->GetComponent<RectTransform>());
  EXPECT_TRUE(Near(Pixel(art.left + 4, art.top + 4), Color32(Palette::kSSOInvalidColor), 6))
      << ToString(Pixel(art.left + 4, art.top + 4));
  EXPECT_FALSE(ok->_ui.standardIllustration->activeSelf());
  Capture("sso-error.png");
  ClickOn(ok->_ui.okButton.get());
  Frame(2);
  // Confirming the error leads back to the login panel with the typed name kept.
  EXPECT_TRUE(dialog()->_ui.LoginPanel->IsShown());
  EXPECT_EQ(dialog()->_ui.LoginPanel->LoginText(), "elena");
}

TEST_F(SSOWindow, AFreeAddressShowsTheAvailableLineAQuarterSecondAfterTheLastKey) {
  OpenThroughGate();
  ClickOn(dialog()->_ui.DoYouHaveAnAccountPanel->_buttons[0].get());
  Frame(2);
  SSOCreateNewAccountPanel* panel = dialog()->_ui.CreateNewAccountPanel.get();
  ASSERT_TRUE(panel->IsShown());
  ClickOn(panel->_ui.loginNameInputField.get());
  Type("new@example.org");
  // The state must be Searching directly after the typing, before any reply can have come; the
  // pump then covers both the delay and the lookup.
  EXPECT_EQ(panel->State(), LoginState::Searching);
  ASSERT_TRUE(Pump([&] { return panel->State() == LoginState::Available; }));
  Frame(3);
  const Box line = BoxOf(panel->_ui.loginNameMessage.get());
  EXPECT_GT(CountNear(line, Color32(Palette::kSSOValidColor)), 40);
  Capture("sso-available.png");
}

TEST_F(SSOWindow, UpdateEmailSubmitFollowsTheAddressAndSpinsUntilTheReply) {
  SignInDirectly();
  // The reply is held until ReleaseHeld below, which keeps the pop-up in its sending state long
  // enough to check and capture the spinner.
  routes_->ScriptReply("PUT", "/main/v1/user/me/email", 200, "", 1, true);
  bool answered = false;
  ASSERT_TRUE(SSOManager::InstantiateUpdateEmailPopUp([&](bool) { answered = true; }));
  Frame(25);
  UpdateEmailPopUp* popUp = ostrel::FindObjectOfType<UpdateEmailPopUp>(true);
  ostrel::canvas::Button* submit = popUp->_ui.submitButton.get();
  ClickOn(popUp->_ui.emailInputField.get());
  Type("new@exa");
  Frame(2);
  EXPECT_FALSE(submit->interactable());
  EXPECT_FALSE(Near(Corner(submit), kNormal, 12)) << ToString(Corner(submit));
  Type("mple.org");
  Frame(2);
  EXPECT_TRUE(submit->interactable());
  EXPECT_TRUE(Near(Corner(submit), kNormal, 12)) << ToString(Corner(submit));
  ClickOn(submit);
  ASSERT_TRUE(Pump([&] { return popUp->IsSending(); }));
  Frame(3);
  auto* spinner = submit->GetComponent<Utils::ActivityIndicatorButton>()->_spinner.get();
  ASSERT_TRUE(spinner->activeSelf());
  const Box spin = BoxOf(spinner->GetComponent<RectTransform>());
  EXPECT_GT(CountNear(spin, Color32(Palette::kSSOSpinnerColor), 30), 20);
  Capture("update-email.png");
  // Until this release no answer can arrive, so answered turning true shows that the pop-up
  // reacted to the reply itself.
  server_->server().ReleaseHeld();
  ASSERT_TRUE(Pump([&] { return answered; }));
}

TEST_F(SSOWindow, EveryPanelKeepsItsControlsInsideTheBoxAndApart) {
  OpenThroughGate();
  SSOManager* m = dialog();
  const Box container = InterfaceWindowTest::BoxOf(*m->GetComponent<ResponsivePopUp>()->container);
  struct Page {
    const char* name;
    std::function<void()> show;
  };
  // The order matters, since each step starts from the panel the previous one left open: confirm
  // hides create, validate hides confirm, and so on. The first step is empty because the dialog
  // opens on the question.
  const std::vector<Page> pages = {
      {"question", [&] {}},
      {"login", [&] { m->DoYouHaveAnAccountPanel_Yes(); }},
      {"create", [&] { m->DoYouHaveAnAccountPanel_No(); }},
      {"confirm", [&] { m->_ui.CreateNewAccountPanel->Hide(); m->_ui.ConfirmNewAccountPanel->Show(); }},
      {"validate", [&] { m->_ui.ConfirmNewAccountPanel->Hide(); m->_ui.ValidateNewAccountPanel->Show(); }},
      {"welcome", [&] { m->_ui.ValidateNewAccountPanel->Hide(); m->_ui.WelcomePanel->Show(); }},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    page.show();
    Frame(3);
    std::vector<std::pair<std::string, Box>> controls;
    for (auto* selectable : m->GetComponentsInChildren<ostrel::canvas::Selectable>(false)) {
      const Box b = BoxOf(selectable);
      EXPECT_GE(b.left, container.left);
      EXPECT_LE(b.right, container.right);
      EXPECT_GE(b.top, container.top);
      EXPECT_LE(b.bottom, container.bottom);
      // Compares the control with those already collected, so each pair is tested once.
      for (const auto& [name, other] : controls) {
        // Two boxes are apart when one ends where the other begins, or earlier, on either axis.
        // Touching edges pass: a right edge of 120 beside a left edge of 120 is no overlap.
        const bool apart = b.right <= other.left || other.right <= b.left || b.bottom <= other.top ||
                           other.bottom <= b.top;
        EXPECT_TRUE(apart) << selectable->gameObject()->name() << " overlaps " << name;
      }
      controls.emplace_back(selectable->gameObject()->name(), b);
    }
    // Without this minimum, a panel that failed to appear would pass, as the loop above would have
    // nothing to check.
    EXPECT_GE(controls.size(), 3u);
    Capture(std::string("sso-panel-") + page.name + ".png");
  }
}

TEST_F(SSOWindow, TheFourthDotIsOpaqueAfterThreeTaps) {
  SignInDirectly();
  ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp([](bool) {});
  Frame(25);
  ValidatedAccountPopUp* popUp = ostrel::FindObjectOfType<ValidatedAccountPopUp>(true);
  ASSERT_NE(popUp, nullptr);
  // Each tap on the message moves the help text on by one, so three taps reach index 3, the fourth
  // dot.
  for (int i = 0; i < 3; ++i) {
    ClickOn(popUp->_message.get());
    Frame();
  }
  EXPECT_EQ(popUp->CurrentHelpMessageIndex(), 3);
  Frame(2);
  const ostrel::Color dot = Palette::kSSODotColor, panel = Palette::kAlertPanelColor;
  // Computes the colour of a dot drawn at opacity a over the panel, per channel and rounded to a
  // byte. With d = 1, p = 0 and a = 0.25 the result is 63.75, rounded to 64.
  auto blend = [](float d, float p, float a) { return static_cast<uint8_t>(std::lround((d * a + p * (1 - a)) * 255)); };
  const Color32 quarter(blend(dot.r, panel.r, 0.25f), blend(dot.g, panel.g, 0.25f), blend(dot.b, panel.b, 0.25f), 255);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Box b = BoxOf(popUp->_messageIndexIndicator[static_cast<size_t>(i)].get());
    const Color32 px = Pixel(b.centerX(), b.centerY());
    // The current dot must show its full colour and the other three the quarter blend; the
    // tolerance of 6 leaves room for rounding in the drawing.
    EXPECT_TRUE(Near(px, i == 3 ? Color32(dot) : quarter, 6)) << ToString(px);
  }
  Capture("validated-account.png");
}

}  // namespace
}  // namespace KelvaneNet::UserInterface::SSO

#endif  // VARN_HAS_WINDOW_BACKEND
