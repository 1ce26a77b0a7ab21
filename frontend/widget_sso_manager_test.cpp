// The sign-in dialog through the OAuth gate and the KelvConnect test server:
// the gate opens it for a private token, the test types into its fields and
// presses its buttons' handlers.
#include "frontend/widget_sso_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "varn/source_root.h"

#include "foundation/moskplayerprefs.h"
#include "online/account_settings.h"
#include "online/cloud_save_testing.h"
#include "online/rest_harness_testing.h"
#include "online/varn_cloud_save_controller.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/temp_files.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"

namespace KelvaneNet::UserInterface::SSO {
namespace {

using Network::Testing::KelvConnectTestServer;
using Network::Testing::RestHarness;
using Settings = MOSK::VARN::CloudSave::VarnKelvConnectUserSettings;

// Counts the calls instead of opening a browser, so a test can assert how often the dialog really
// asked for the profile.
class RecordingOpener : public Network::IProfileOpener {
 public:
  void OpenMyKelvaneProfileInExternalBrowser() override { ++opened; }
  int opened = 0;
};

// Wires a dialog, a fake cloud and the test server's gate together for each test. Members are
// destroyed in reverse order, so `cloud` goes before the temporary folder whose path it was given.
class WidgetSSOManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This path is process-wide state, so it is pointed at this test's own folder here and cleared
    // again in TearDown.
    ostrel::Application::SetPersistentDataPath(home.path());
    const auto table = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/localization/Main/Main_en.csv");
    // Has to stop SetUp here: the next line dereferences the optional, which is undefined when the
    // file could not be read.
    ASSERT_TRUE(table.has_value());
    ostrel::ui::Localization::LoadCSV(*table);
    ostrel::ui::Localization::SetLanguage("English");
    // Gives each test the same reminder flag, whatever an earlier one left stored.
    MOSK::Common::MOSKPlayerPrefs::SetBool(WidgetSSOManager::kLoginReminderPref, false);
    Settings::Reset();
    cloud = std::make_unique<MOSK::Core::CloudSave::testing::FakeCloud>(home.path());
    controller = ostrel::GameObject::Create("CloudSave")->AddComponent<MOSK::VARN::CloudSave::VarnCloudSaveController>();
    // The controller gets a plain pointer; the fixture keeps the ownership and must hold `cloud`
    // for as long as the controller may call it.
    controller->SetBackend(cloud.get());
    dialog = BuildWidgetSSOManager(ostrel::GameObject::Create("PanelTitlescreen"));
    ASSERT_NE(dialog, nullptr);
    // The gate finds the dialog in the scene; the aborts it receives are counted.
    rest.gate().SetSSOHandler([this](Network::SSOAuthenticate auth, Network::OnSSOSucceeded ok, Network::AbortSSO abort,
                                     std::optional<std::string> path) {
      // The abort is wrapped, not replaced: it is counted first and then passed on, because the
      // gate's waiters only learn of the closing through the original callback.
      dialog->InstantiateSSO(std::move(auth), std::move(ok),
                             [this, abort] {
                               ++aborts;
                               abort();
                             },
                             std::move(path));
    });
  }
  void TearDown() override {
    // The registered opener can be a local of the test body, already destroyed by now, so the
    // registry must not keep its address for the next test.
    Network::OnlineServicesRegistry::SetProfileOpener(nullptr);
    Settings::Reset();
    ostrel::ui::Localization::Reset();
    ostrel::Application::SetPersistentDataPath("");
  }
  // Asks the gate for a private token; the dialog opens on its welcome page.
  void Open() {
    // `outcome` stays 0 while the gate is waiting, then becomes 1 on success or -1 on an error.
    // Tests use the 0 to tell "still open" from "answered".
    rest.gate().GetPrivateAccessToken(false, [this](std::shared_ptr<Network::OAuthError> error) {
      outcome = error ? -1 : 1;
      if (error) outcomeError = error->error;
    });
    ASSERT_TRUE(rest.Pump([&] { return dialog->IsVisible(); }, 5));
    ASSERT_TRUE(dialog->PanelWelcomeDialog->gameObject()->activeSelf());
    dialog->OnSignInClicked();
    // A condition that is never true makes Pump run its full time, here 0.4 s for the change from
    // the welcome page to the login page.
    rest.Pump([] { return false; }, 0.4);
    ASSERT_TRUE(dialog->PanelLogin->gameObject()->activeSelf());
  }
  // Setting a value must run the fields' change handlers at once: tests read the button state or
  // the cleared error right after this, without pumping a frame.
  void Type(const std::string& login, const std::string& password) {
    dialog->InputUsername->SetValue(login);
    dialog->InputPassword->SetValue(password);
  }
  // Frames with real time passing, for the transfer's own time limit.
  bool PumpReal(const std::function<bool()>& done, double realSeconds) {
    // The deadline is wall-clock time. Each turn runs 0.02 s of frames and then sleeps 5 ms, so a
    // request limit counted in real seconds can expire. The condition is tested before the
    // deadline, so a result from the last turn still counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      rest.Pump([] { return false; }, 0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Looks at the page object's active flag and not at its alpha, so a page that is still fading
  // counts as shown until it is deactivated.
  bool PageShown(const ostrel::Ref<ostrel::ui::TweenAlpha>& page) { return page->gameObject()->activeSelf(); }
  std::string Error() const { return dialog->LabelErrorMessage->text(); }
  static std::string Text(const char* key) { return ostrel::ui::Localization::Get(key); }
  // Walks the token requests from the newest back and skips other grant types, giving the login of
  // the latest password sign-in, or an empty string when there was none.
  std::string SentLogin() {
    const auto forms = rest.server().TokenForms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
      if (it->count("grant_type") && it->at("grant_type") == "password") return it->count("username") ? it->at("username") : "";
    return "";
  }
  // The flag is stored as the text "True" or "False", not as a JSON boolean; the acknowledgement
  // test compares against the same spelling.
  void Acknowledge(bool acknowledged) {
    rest.routes().SetGameData(RestHarness::kUserId, "varn",
                              ostrel::Json{{"LOGIN_ACKNOWLEDGED", acknowledged ? "True" : "False"}});
  }

  ostrel::ScopedTemporaryFolder home;
  RestHarness rest;
  std::unique_ptr<MOSK::Core::CloudSave::testing::FakeCloud> cloud;
  MOSK::VARN::CloudSave::VarnCloudSaveController* controller = nullptr;
  WidgetSSOManager* dialog = nullptr;
  int aborts = 0;
  int outcome = 0;
  std::string outcomeError;
};

TEST_F(WidgetSSOManagerTest, SignInNeedsALoginOfFourCharactersAndAPassword) {
  Open();
  // The rows sit on the boundary: three characters are refused even with a password, four are
  // enough, and a single password character will do. Either field empty keeps the button disabled.
  struct Case {
    const char* login;
    const char* password;
    bool enabled;
  } cases[] = {{"abc", "pw", false}, {"abcd", "", false}, {"abcd", "p", true}, {"", "p", false}};
  for (const Case& c : cases) {
    Type(c.login, c.password);
    EXPECT_EQ(dialog->ButtonSignIn->isEnabled(), c.enabled) << c.login << " / " << c.password;
  }
  // A press with too short a login sends nothing.
  Type("abc", "pw");
  // Called directly, past the disabled button, so the check inside the method itself is what is
  // tested.
  dialog->TryLogin();
  // Leaves half a second for a request to reach the server; a count read at once would be 0 in any
  // case.
  rest.Pump([] { return false; }, 0.5);
  EXPECT_EQ(rest.server().GrantCount("password"), 0);
}

TEST_F(WidgetSSOManagerTest, TheLoginPageNamesEachFailure) {
  Open();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string typed;
    std::string password;
    std::string shown;     // the error label
    std::string code;      // the last error's code ("" any)
    // Tells at which step a row fails: 0 means the search stopped it before a password left the
    // dialog, 1 means the server was asked and refused or stayed silent.
    int grants;            // password grants sent
  } cases[] = {
      {"wrong password: 401", [] {}, "elena", "nope", Text("SSO_BAD_LOGIN"), WidgetSSOManager::kErrorWrongPassword, 1},
      {"no reply: -1",
       [this] {
         // Only token replies are held, so the search still succeeds and one grant goes out. The
         // limit of 1 s then expires well within the 5 s the loop waits.
         rest.server().HoldTokenReplies(true);
         rest.gate().PrivateRequestSender().timeoutSeconds = 1;
       },
       "elena", RestHarness::kPassword, Text("SSO_NO_CONNECTION"), "", 1},
      {"unknown login", [] {}, "nobody", "pw", Text("SSO_LOGIN_OR_EMAIL_NOT_FOUND"), WidgetSSOManager::kErrorNotFound, 0},
      {"a login search that answers another login",
       [this] {
         // The answer "elena" merely begins with the typed "elen". Taking it would send the typed
         // password with somebody else's login.
         rest.routes().ScriptReply("GET", "/main/v1/users", 200,
                                   R"({"error":false,"status":200,"data":{"total":1,"_links":{},)"
                                   R"("users":[{"user_id":42,"login_name":"elena"}]}})");
       },
       "elen", "pw", Text("SSO_LOGIN_OR_EMAIL_NOT_FOUND"), WidgetSSOManager::kErrorNotFound, 0},
      {"an e-mail search with two users",
       [this] {
         // The first user does own a plausible login, yet two results for one e-mail are
         // ambiguous, so neither may be picked.
         rest.routes().ScriptReply("GET", "/main/v1/users", 200,
                                   R"({"error":false,"status":200,"data":{"total":2,"_links":{},"users":[)"
                                   R"({"user_id":42,"login_name":"elena"},{"user_id":43,"login_name":"other"}]}})");
       },
       "elena@example.org", "pw", Text("SSO_LOGIN_OR_EMAIL_NOT_FOUND"), WidgetSSOManager::kErrorNotFound, 0},
      {"a refused value", [] {}, "el#ena", "pw", Text("SSO_INVALID_USER_OR_PASS"), WidgetSSOManager::kErrorNotFound, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's count runs on across the rows, so each row compares the difference with its own
    // expectation.
    const int before = rest.server().GrantCount("password");
    c.arrange();
    Type(c.typed, c.password);
    dialog->OnCredentialsConfirmed();
    // Expectations, not assertions, from here on: a failing row must still reach the restoring
    // steps below, or it would spoil the rows after it.
    EXPECT_TRUE(PumpReal([&] { return !Error().empty(); }, 5));
    EXPECT_EQ(Error(), c.shown);
    EXPECT_TRUE(dialog->LabelErrorMessage->gameObject()->activeSelf());
    if (!c.code.empty()) {
      EXPECT_EQ(dialog->LastErrorMessage(), c.code);
    }
    EXPECT_EQ(rest.server().GrantCount("password") - before, c.grants);
    EXPECT_TRUE(PageShown(dialog->PanelLogin));
    // Holding is switched off before the held replies are released, and the longer limit returns,
    // so the silent-server setup ends with its row.
    rest.server().HoldTokenReplies(false);
    rest.server().server().ReleaseHeld();
    rest.gate().PrivateRequestSender().timeoutSeconds = 30;
    // Typing again clears the message.
    dialog->InputUsername->SetValue(c.typed + "x");
    // The empty label is also what the next row relies on, since its wait ends as soon as any
    // error text is present.
    EXPECT_EQ(Error(), "");
  }
  EXPECT_EQ(outcome, 0);  // still waiting for a sign-in
  EXPECT_EQ(aborts, 0);
}

TEST_F(WidgetSSOManagerTest, AnEmailSignsInWithTheAccountsLoginAndAnAcknowledgedAccountOpensItsPage) {
  // Stored before the sign-in starts, so the dialog finds the account already acknowledged when it
  // looks.
  Acknowledge(true);
  Open();
  Type("elena@example.org", RestHarness::kPassword);
  dialog->OnCredentialsConfirmed();
  ASSERT_TRUE(rest.Pump([&] { return outcome != 0; }, 10));
  EXPECT_EQ(outcome, 1);
  // The grant carries the login found by the search, not the e-mail that was typed.
  EXPECT_EQ(SentLogin(), "elena");
  // The page can be visible before its labels are filled, so both are awaited. The 12 s exceed the
  // page's own 10 s wait for the details.
  ASSERT_TRUE(rest.Pump([&] { return PageShown(dialog->PanelUserInfo) && !dialog->LabelID->text().empty(); }, 12));
  EXPECT_TRUE(dialog->ConnectedIndicator->activeSelf());
  EXPECT_EQ(dialog->InputPassword->value(), "");  // the password leaves the field
  EXPECT_EQ(dialog->LabelUsername->text(), "elena");
  EXPECT_EQ(dialog->LabelID->text(), "# 42");
  EXPECT_EQ(dialog->LabelEmail->text(), "elena@example.org");
  // No name on the account: the grey placeholder.
  EXPECT_EQ(dialog->LabelName->text(), Text("UI_NAME_NOT_SET"));
  EXPECT_EQ(dialog->LabelName->color(), ostrel::Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_FALSE(PageShown(dialog->PanelLoginAcknowledgement));
  // Gives a wrongly started sync a second to show up in the recorded calls.
  rest.Pump([] { return false; }, 1);
  EXPECT_TRUE(cloud->calls.empty()) << "no sync from the dialog";

  // The cloud identity, upper-case game name first.
  dialog->OnCopyAWSIdentityClicked();
  EXPECT_EQ(ostrel::Application::systemCopyBuffer(), "VARN:eu-west-1:id");
  EXPECT_TRUE(dialog->LabelAWSIdentityCopied->gameObject()->activeSelf());

  // The profile goes through the registered opener, and nothing happens without one.
  RecordingOpener opener;
  dialog->OnEditProfileClicked();
  Network::OnlineServicesRegistry::SetProfileOpener(&opener);
  dialog->OnEditProfileClicked();
  EXPECT_EQ(opener.opened, 1);

  // Closing after the success sends no abort, and the waiter kept its token.
  dialog->OnCloseSSODialog();
  // Lets the closing finish and a late abort arrive before both are checked.
  rest.Pump([] { return false; }, 0.5);
  EXPECT_EQ(aborts, 0);
  EXPECT_FALSE(dialog->IsVisible());
  EXPECT_EQ(outcome, 1);
  EXPECT_TRUE(rest.gate().HasPrivateToken());
}

TEST_F(WidgetSSOManagerTest, DecliningTheAcknowledgementSignsOutAndAcceptingStartsTheSync) {
  Acknowledge(false);
  Open();
  Type("elena", RestHarness::kPassword);
  dialog->OnCredentialsConfirmed();
  ASSERT_TRUE(rest.Pump([&] { return PageShown(dialog->PanelLoginAcknowledgement); }, 12));
  // The gate has its token before the user answers the acknowledgement page. Declining therefore
  // has to sign out, as there is no waiting request left to abort.
  EXPECT_EQ(outcome, 1);
  dialog->OnCancelLoginAcknowledgement();
  rest.Pump([] { return false; }, 0.5);
  EXPECT_FALSE(rest.gate().HasPrivateToken());
  EXPECT_FALSE(dialog->ConnectedIndicator->activeSelf());
  EXPECT_TRUE(PageShown(dialog->PanelLogin));
  EXPECT_FALSE(PageShown(dialog->PanelLoginAcknowledgement));

  // Signing in again (the gate is asked again) and accepting this time.
  outcome = 0;
  rest.gate().GetPrivateAccessToken(false, [this](std::shared_ptr<Network::OAuthError> error) { outcome = error ? -1 : 1; });
  // Waits for the open sign-in and not for visibility as Open() does: the dialog was already in
  // use, so only this flag shows that the new request has reached it.
  ASSERT_TRUE(rest.Pump([&] { return dialog->IsSignInOpen(); }, 5)) << outcome << " " << rest.gate().HasPrivateToken();
  dialog->OnSignInClicked();
  Type("elena", RestHarness::kPassword);
  dialog->OnCredentialsConfirmed();
  ASSERT_TRUE(rest.Pump([&] { return PageShown(dialog->PanelLoginAcknowledgement); }, 12));
  dialog->OnAcknowledgedLogin();
  ASSERT_TRUE(rest.Pump([&] { return !cloud->calls.empty(); }, 5));
  EXPECT_EQ(cloud->calls.front(), "list ");
  EXPECT_TRUE(Settings::LoginAcknowledged);
  EXPECT_TRUE(dialog->ConnectedIndicator->activeSelf());
  // The save arrives some frames later, so the stored data is read anew on each try. It starts as
  // "False"; missing data or a missing key just keeps the wait going.
  EXPECT_TRUE(rest.Pump([&] {
    auto data = rest.routes().GameData(RestHarness::kUserId, "varn");
    return data && data->value("LOGIN_ACKNOWLEDGED", "") == "True";
  }, 5));
}

TEST_F(WidgetSSOManagerTest, ClosingAnOpenSignInAbortsTheGatesWaiters) {
  Open();
  dialog->OnCloseSSODialog();
  // The waiter is answered through the gate's callback, so frames may have to pass after the
  // close.
  ASSERT_TRUE(rest.Pump([&] { return outcome != 0; }, 2));
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(outcome, -1);
  EXPECT_EQ(outcomeError, Network::OAuthGate::kAbortError);
  rest.Pump([] { return false; }, 0.5);
  EXPECT_FALSE(dialog->IsVisible());
  dialog->OnCloseSSODialog();  // a second close has nothing left to abort
  EXPECT_EQ(aborts, 1);
}

TEST_F(WidgetSSOManagerTest, TheAccountPageWaitsAtMostTenSecondsForTheUserDetails) {
  // Signed in with a token but without details: the page gives up after 10 s.
  ASSERT_TRUE(rest.SignIn());
  rest.routes().ScriptReply("GET", "/main/v1/user/me", 500, R"({"error":"down"})", 100);
  // Logging out drops anything the first sign-in fetched. The second one can only meet the
  // scripted failure, which leaves a valid token without details, as the next check confirms.
  rest.gate().LogOut();
  ASSERT_TRUE(rest.SignIn());
  ASSERT_FALSE(rest.gate().UserDetails());
  dialog->OnShowUserInfoDialog();
  ASSERT_TRUE(PageShown(dialog->PanelUserInfo));
  // Stops one second short of the limit, where the id must still be blank; the 1.5 s further on
  // bring the total to 10.5 s, just past it.
  rest.Pump([] { return false; }, 9.0);
  EXPECT_EQ(dialog->LabelID->text(), "");
  ostrel::LogCapture log;
  rest.Pump([] { return false; }, 1.5);
  EXPECT_TRUE(log.Contains("No user details after 10 s"));
  // Without details the page falls back on the login name the gate remembers.
  EXPECT_EQ(dialog->LabelUsername->text(), rest.gate().LatestLoginName());
}

}  // namespace
}  // namespace KelvaneNet::UserInterface::SSO
