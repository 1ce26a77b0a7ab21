// The sign-in dialog through the real OAuth gate against the test account
// server: the dialog is the gate's sign-in handler and the gate is asked for
// a private token, as a caller of GetPrivateAccessToken(false) would. After
// every flow, no log line, console item, label or error text holds the
// password, a token or the client secret.
#include "sdk/ui/sso_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/utility_components.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/sso_testing.h"

namespace KelvaneNet::UserInterface::SSO {
namespace {

using Network::Testing::KelvConnectTestServer;
using Network::Testing::RestHarness;

// Expected messages are looked up by key, so the assertions compare with whatever the localization
// returns and not with fixed wording.
std::string Text(std::string_view key) { return LocalizedString(key); }

// Typed as the new account's password in the sign-up flows. LeakedSecret gets it as an argument
// because it is this test's own value; the call without arguments already finds
// RestHarness::kPassword.
constexpr const char* kNewPassword = "Fresh-Passw0rd-71";

// Each test starts with the dialog open on its question panel and a caller waiting at the gate.
// The harness records that caller's result in outcome (1 success, -1 abort, 0 nothing yet) and
// counts the answers in completions, so a second answer shows up even when it has the same value.
class SSOFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { EXPECT_EQ(h().LeakedSecret({kNewPassword}), ""); }

  void Start() {
    // The old harness must be gone before the new one is built. Assigning the result of
    // make_unique alone would construct the second while the first, with its dialog and server,
    // still lived.
    harness_.reset();
    harness_ = std::make_unique<Testing::SSOHarness>();
    ASSERT_TRUE(h().OpenThroughGate());
  }
  Testing::SSOHarness& h() { return *harness_; }
  SSOManager* dialog() { return h().Dialog(); }
  // The panel accessors go through dialog(), which is null once the dialog has closed, so they may
  // be used only before Finished() has returned true.
  SSOLoginAndPasswordPanel* login() { return dialog()->_ui.LoginPanel.get(); }
  SSOCreateNewAccountPanel* create() { return dialog()->_ui.CreateNewAccountPanel.get(); }
  SSOOKPanel* ok() { return dialog()->_ui.OkPanel.get(); }
  std::string okMessage() { return ok()->_ui.message->text(); }
  std::string okTitle() { return ok()->_ui.title->text(); }
  // A hidden error line counts as no error, whatever text its label still holds.
  std::string loginError() { return login()->IsErrorShown() ? login()->_ui.errorMessage->text() : std::string(); }

  // Requests whose path begins with `prefix`, as "METHOD target".
  std::vector<std::string> Requests(const std::string& prefix) {
    std::vector<std::string> out;
    // The prefix is compared with the path, but the target is returned because it also carries the
    // query, which the search tests look into. The prefix /main/v1/user matches /main/v1/users as
    // well.
    for (const auto& r : h().server().server().Requests())
      if (r.path.rfind(prefix, 0) == 0) out.push_back(r.method + " " + r.target);
    return out;
  }
  // A closed dialog counts as idle, so waiting also ends when the flow closes it.
  bool Idle() { return dialog() == nullptr || !dialog()->HasRequestInFlight(); }
  // Until every request of the dialog answered, then a few frames.
  void Settle() {
    h().Pump([&] { return Idle(); }, 5.0);
    h().Wait(0.1);
  }
  // Returns as soon as the sign-in has been started; the search and the grant are still to come,
  // so callers follow it with Settle() or Finished().
  void SignInWith(const std::string& loginText, const std::string& password) {
    dialog()->DoYouHaveAnAccountPanel_Yes();
    login()->_ui.inputField->SetText(loginText);
    login()->_ui.passwordInputField->SetText(password);
    dialog()->LoginPanel_Yes();
  }
  // Until the gate answered and the dialog is gone (after its fade).
  bool Finished() {
    return h().Pump([&] { return h().outcome != 0 && dialog() == nullptr; }, 5.0);
  }
  // Walks question, create, confirm and validate, and stops before the sign-up request is sent,
  // which lets a caller script that request's answer afterwards.
  void CreateUpToValidation(const std::string& email) {
    dialog()->DoYouHaveAnAccountPanel_No();
    create()->_ui.loginNameInputField->SetText(email);
    create()->_ui.passwordInputField->SetText(kNewPassword);
    // The address check has to answer first, since Yes leads on to the confirm panel only for an
    // available address. The limit leaves room for the 0.25 s delay and the search.
    ASSERT_TRUE(h().Pump([&] { return create()->State() == LoginState::Available; }, 3.0));
    dialog()->ChooseALoginNamePanel_Yes();
    ASSERT_EQ(h().Shown(), "confirm");
    dialog()->_ui.ConfirmNewAccountPanel->_ui.passwordInputField->SetText(kNewPassword);
    dialog()->ConfirmAccountPanel_Yes();
    ASSERT_EQ(h().Shown(), "validate");
    dialog()->ValidateAccountPanel_OnHasRequiredAgeChange(true);
  }

  std::unique_ptr<Testing::SSOHarness> harness_;
};

// Sign-in is a search followed by a password grant, and the cases stop it at different points: a
// forbidden character sends neither, an unknown address sends only the search, and a wrong
// password sends both.
TEST_F(SSOFlowTest, LoginOutcomesFollowTheSearchAndTheGrant) {
  struct Case {
    const char* name;
    std::string login, password;
    std::function<void(KelvConnectTestServer&)> script;
    std::string panels;  // after the answers
    int outcome;         // the gate's: 1 success, 0 none
    std::string error;   // the login line's or the OK panel's message holds it
    std::string search;  // the search's query, "" for none
    int grants;
  };
  const std::string pw = RestHarness::kPassword;
  const std::vector<Case> cases = {
      {"e-mail", "elena@example.org", pw, {}, "none", 1, "", "email=elena%40example.org", 1},
      {"login name", "elena", pw, {}, "none", 1, "", "login=elena", 1},
      {"forbidden character", "elena!", pw, {}, "login", 0, Text("SSO.LoginPanel.LoginEmailInvalidMessage"), "", 0},
      {"wrong password", "elena", "wrong-pass-1", {}, "login", 0, Text("SSO.Error.BadLoginPasswordCombination"),
       "login=elena", 1},
      {"server failure", "elena", pw,
       [](KelvConnectTestServer& s) { s.ScriptTokenReply("password", {500, R"({"error":"server_error"})"}); }, "ok", 0,
       Text("SSO.Error.UnableToConnect"), "login=elena", 1},
      {"not found", "nobody@example.org", pw, {}, "login", 0, Text("SSO.Error.LoginOrEmailNotFound"),
       "email=nobody%40example.org", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness per case makes the request list and the grant count start from zero.
    Start();
    EXPECT_EQ(h().Shown(), "question");
    if (c.script) c.script(h().server());
    SignInWith(c.login, c.password);
    if (c.outcome == 1) {
      ASSERT_TRUE(Finished());
      EXPECT_EQ(h().outcome, 1);
      EXPECT_EQ(h().completions, 1);
    } else {
      Settle();
      EXPECT_EQ(h().outcome, 0);
      EXPECT_EQ(h().Shown(), c.panels);
      if (c.panels == "login") {
        EXPECT_EQ(loginError(), c.error);
        // The sign-in button must stop waiting after a refusal, or the user could not see that
        // another try is possible.
        EXPECT_FALSE(login()->_buttons[1]->GetComponent<Utils::ActivityIndicatorButton>()->Waiting());
      } else {
        EXPECT_NE(okMessage().find(c.error), std::string::npos) << okMessage();
        EXPECT_EQ(ok()->Type(), SSOOKPanel::MessageType::Error);
        EXPECT_TRUE(ok()->_ui.errorIllustration->activeSelf());
        // Leaving the error panel leads back to the login panel with the typed login kept.
        ok()->OnOkButtonClicked();
        EXPECT_EQ(h().Shown(), "login");
        EXPECT_EQ(login()->LoginText(), c.login);
      }
    }
    // The requests belong to the harness's server, so they can be read even after the dialog has
    // closed.
    const auto searches = Requests("/main/v1/users");
    if (c.search.empty()) {
      EXPECT_TRUE(searches.empty());
    } else {
      ASSERT_EQ(searches.size(), 1u);
      EXPECT_NE(searches[0].find(c.search), std::string::npos) << searches[0];
    }
    EXPECT_EQ(h().server().GrantCount("password"), c.grants);
  }
}

TEST_F(SSOFlowTest, AWrongPasswordSelectsTheLoginFieldAndKeepsTheDialog) {
  SignInWith("elena", "wrong-pass-1");
  Settle();
  EXPECT_TRUE(login()->_ui.inputField->isFocused());
  // Caret position 5 is the end of the five letters of elena.
  EXPECT_EQ(login()->_ui.inputField->caretPosition(), 5);
  // A second try with the right password goes through.
  login()->_ui.passwordInputField->SetText(RestHarness::kPassword);
  dialog()->LoginPanel_Yes();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(h().outcome, 1);
}

TEST_F(SSOFlowTest, APasswordResetSearchesThenResetsOnce) {
  dialog()->DoYouHaveAnAccountPanel_Yes();
  login()->_ui.inputField->SetText("elena@example.org");
  dialog()->LoginPanel_ResetPassword();
  // Checked before any frame is pumped, so the button has to show waiting from the call itself and
  // not from the answer.
  EXPECT_TRUE(login()->_buttons[2]->GetComponent<Utils::ActivityIndicatorButton>()->Waiting());
  Settle();
  ASSERT_EQ(h().Shown(), "ok");
  EXPECT_EQ(okTitle(), Text("SSO.PasswordReset.Title"));
  EXPECT_EQ(ok()->Type(), SSOOKPanel::MessageType::Standard);
  // The 42 in the path is the user id found by the search. Comparing the whole list also proves
  // that the reset was sent exactly once.
  EXPECT_EQ(Requests("/main/v1/user/42/password"), std::vector<std::string>{"DELETE /main/v1/user/42/password"});
  ok()->OnOkButtonClicked();
  EXPECT_EQ(h().Shown(), "login");
  EXPECT_EQ(login()->LoginText(), "elena@example.org");
  // A reset does not answer the gate; the sign-in stays open.
  EXPECT_EQ(h().outcome, 0);
}

TEST_F(SSOFlowTest, AResetWithoutALoginLeavesWaitingAndSendsNothing) {
  dialog()->DoYouHaveAnAccountPanel_Yes();
  login()->_ui.inputField->SetText("");
  dialog()->LoginPanel_ResetPassword();
  for (const auto& button : login()->_buttons) {
    // The buttons need not all carry an activity indicator, hence the null test in the check that
    // follows.
    EXPECT_TRUE(button->interactable());
    EXPECT_FALSE(button->GetComponent<Utils::ActivityIndicatorButton>() &&
                 button->GetComponent<Utils::ActivityIndicatorButton>()->Waiting());
  }
  h().Wait(0.3);
  // This prefix covers both the user search and the reset, so neither was sent.
  EXPECT_TRUE(Requests("/main/v1/user").empty());
  EXPECT_EQ(h().Shown(), "login");
}

TEST_F(SSOFlowTest, TheNewAccountCheckWaitsAQuarterSecondAfterTheLastKey) {
  dialog()->DoYouHaveAnAccountPanel_No();
  ASSERT_EQ(h().Shown(), "create");
  // The keys come 0.1 s apart, less than the 0.25 s delay. The check for the first text would be
  // due at 0.25 s, yet nothing has been sent at 0.3 s, so each key restarts the delay; the last
  // one's check is due at about 0.45 s.
  for (const char* text : {"new@example.or", "new@example.orgx", "new@example.org"}) {
    create()->_ui.loginNameInputField->SetText(text);
    EXPECT_EQ(create()->State(), LoginState::Searching);
    h().Wait(0.1);
  }
  EXPECT_TRUE(Requests("/main/v1/users").empty());  // 0.1 s after the last key
  ASSERT_TRUE(h().Pump([&] { return create()->State() == LoginState::Available; }, 2.0));
  const auto searches = Requests("/main/v1/users");
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_NE(searches[0].find("email=new%40example.org"), std::string::npos) << searches[0];
  EXPECT_EQ(create()->_ui.loginNameMessage->text(), Text("SSO.CreateNewAccountPanel.LoginNameAvailable"));
}

TEST_F(SSOFlowTest, ATakenAddressIsUnavailableAndKeepsYesDisabled) {
  dialog()->DoYouHaveAnAccountPanel_No();
  create()->_ui.loginNameInputField->SetText("elena@example.org");
  // With a password filled in, the taken address is what keeps Yes disabled.
  create()->_ui.passwordInputField->SetText(kNewPassword);
  ASSERT_TRUE(h().Pump([&] { return create()->State() == LoginState::Unavailable; }, 2.0));
  EXPECT_FALSE(create()->IsYesInteractable());
  // Calling the handler directly bypasses the disabled button, so the handler itself has to
  // refuse.
  dialog()->ChooseALoginNamePanel_Yes();
  EXPECT_EQ(h().Shown(), "create");
}

TEST_F(SSOFlowTest, SignUpOutcomes) {
  // Ticking the newsletter starts the sign-up straight from the validate panel. Left unticked, Yes
  // leads to the welcome panel, and declining there starts it.
  enum class Path { Newsletter, WelcomeNo };
  struct Case {
    const char* name;
    Path path;
    std::function<void(Testing::SSOHarness&)> script;
    bool success;                 // the gate gets success once OK is pressed
    std::string message;          // the OK panel's message
    std::string afterOk;          // panels after OK ("none": the dialog closed)
  };
  // The panel after OK depends on how far the flow got: a failed sign-in after the account was
  // created, or an API error, returns to the question, while a lost connection returns to validate
  // with the sign-up still to be sent.
  const std::vector<Case> cases = {
      {"newsletter ticked", Path::Newsletter, {}, true, Text("SSO.AccountCreationSuccess.Message"), "none"},
      {"welcome, no", Path::WelcomeNo, {}, true, Text("SSO.AccountCreationSuccess.Message"), "none"},
      {"sign-in fails", Path::Newsletter,
       [](Testing::SSOHarness& s) {
         s.server().ScriptTokenReply("password", {401, R"({"error":"invalid_grant","error_description":"no"})"});
       },
       false, Text("SSO.AccountCreationSuccess.LoginErrorMessage"), "question"},
      {"API error", Path::Newsletter,
       [](Testing::SSOHarness& s) {
         s.rest().routes().ScriptReply("POST", "/main/v2/user", 409,
                                       R"({"error":"conflict","status":409,"error_code":"API011"})");
       },
       false, Text("SSO.Error.UnexpectedSignUpError"), "question"},
      {"no connection", Path::Newsletter,
       [](Testing::SSOHarness& s) { s.gate().NetworkParameters()->RestAPIHostName = "http://127.0.0.1:1"; }, false,
       Text("SSO.Error.UnableToConnect"), "validate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    CreateUpToValidation("fresh@example.org");
    // Scripts run only now because the address check before it needs a working server; the
    // unreachable host would have stopped the flow at the create panel.
    if (c.script) c.script(h());
    if (c.path == Path::Newsletter) {
      dialog()->_ui.ValidateNewAccountPanel->_ui.userSubscribeNewsletterToggle->SetIsOn(true);
      dialog()->ValidateAccountPanel_Yes();
      EXPECT_EQ(h().Shown(), "validate");  // the welcome panel is skipped
    } else {
      dialog()->ValidateAccountPanel_Yes();
      ASSERT_EQ(h().Shown(), "welcome");
      dialog()->WelcomePanel_No();
      ASSERT_EQ(h().Shown(), "ok");
      // On this path the OK panel appears before the answers, so its button stays disabled until
      // the result is known.
      EXPECT_FALSE(ok()->_ui.okButton->interactable());
    }
    // The panel alone is no sign of completion on the welcome path, where it is already up; the
    // enabled button is.
    ASSERT_TRUE(h().Pump([&] { return Idle() && h().Shown() == "ok" && ok()->_ui.okButton->interactable(); }, 5.0));
    EXPECT_EQ(okMessage(), c.message);
    EXPECT_EQ(h().outcome, 0);  // nothing reaches the gate before OK
    ok()->OnOkButtonClicked();
    // A second press must neither answer the gate again nor move on from the panel the first one
    // led to.
    ok()->OnOkButtonClicked();
    if (c.success) {
      ASSERT_TRUE(Finished());
      EXPECT_EQ(h().outcome, 1);
      EXPECT_EQ(h().completions, 1);
      EXPECT_EQ(h().server().GrantCount("password"), 1);
      // Only an address was typed; the account is found under fresh, the part before the @.
      const auto user = h().server().FindUserByLogin("fresh");
      ASSERT_TRUE(user.has_value());
      EXPECT_EQ(user->email, "fresh@example.org");
    } else {
      EXPECT_EQ(h().Shown(), c.afterOk);
      EXPECT_EQ(h().outcome, 0);
    }
  }
}

TEST_F(SSOFlowTest, WelcomeNoReportsSuccessOnlyAfterTheTokenReply) {
  CreateUpToValidation("fresh@example.org");
  dialog()->ValidateAccountPanel_Yes();
  // Set before the sign-up starts, because the grant follows it without further input.
  h().server().HoldTokenReplies(true);
  dialog()->WelcomePanel_No();
  // The server counts the grant on arrival, so this waits until the token request is pending with
  // its reply held back.
  ASSERT_TRUE(h().Pump([&] { return h().server().GrantCount("password") == 1; }, 5.0));
  h().Wait(0.3);
  EXPECT_EQ(h().Shown(), "ok");
  EXPECT_FALSE(ok()->_ui.okButton->interactable());
  EXPECT_TRUE(ok()->_ui.okButton->GetComponent<Utils::ActivityIndicatorButton>()->Waiting());
  ok()->OnOkButtonClicked();  // not usable: nothing to run yet
  EXPECT_EQ(h().outcome, 0);
  // Holding is switched off first, then the reply already held is let go.
  h().server().HoldTokenReplies(false);
  h().server().server().ReleaseHeld();
  ASSERT_TRUE(h().Pump([&] { return ok()->_ui.okButton->interactable(); }, 5.0));
  ok()->OnOkButtonClicked();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(h().outcome, 1);
}

TEST_F(SSOFlowTest, AbortDuringSignUpClosesOnceAndTheReleasedReplyDoesNothing) {
  CreateUpToValidation("fresh@example.org");
  h().rest().routes().ScriptReply("POST", "/main/v2/user", 201, R"({"error":false,"status":201,"data":{"user_id":7}})",
                                  1, true);
  dialog()->_ui.ValidateNewAccountPanel->_ui.userSubscribeNewsletterToggle->SetIsOn(true);
  dialog()->ValidateAccountPanel_Yes();
  // Waiting for the request to arrive makes the abort hit a sign-up that is really in flight.
  ASSERT_TRUE(h().Pump([&] { return !Requests("/main/v2/user").empty(); }, 5.0));
  dialog()->Abort();
  dialog()->Abort();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(h().outcome, -1);
  EXPECT_EQ(h().completions, 1);
  // The late reply reports a created account, which would normally lead to a password grant. The
  // count of 0 shows that it was ignored.
  h().server().server().ReleaseHeld();
  h().Wait(0.5);
  EXPECT_EQ(h().completions, 1);
  EXPECT_EQ(h().server().GrantCount("password"), 0);
}

TEST_F(SSOFlowTest, ASecondOpenIsRefusedAndTheFirstGoesOn) {
  ostrel::LogCapture log;
  SSOManager* first = dialog();
  bool secondAborted = false;
  SSOManager::InstantiateSSO([](const std::string&, const std::string&, Network::OAuthCallback) {}, [] {},
                             [&] { secondAborted = true; }, std::nullopt);
  EXPECT_TRUE(log.Contains("Try to InstantiateSSO twice"));
  EXPECT_EQ(ostrel::FindObjectsOfType<SSOManager>(true).size(), 1u);
  EXPECT_EQ(dialog(), first);
  // The refused call does not run its own abort callback, and the first dialog still completes its
  // sign-in.
  EXPECT_FALSE(secondAborted);
  SignInWith("elena", RestHarness::kPassword);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(h().outcome, 1);
}

TEST_F(SSOFlowTest, LeavingOrAbortingDropsTheRequestsAndTheDebounce) {
  // Back from the login panel while its search is held: the answer changes nothing.
  h().rest().routes().ScriptReply("GET", "/main/v1/users", 200,
                                  R"({"error":false,"status":200,"data":{"total":1,"users":[{"user_id":42,)"
                                  R"("login_name":"elena"}]}})",
                                  1, true);
  SignInWith("elena", RestHarness::kPassword);
  ASSERT_TRUE(h().Pump([&] { return !Requests("/main/v1/users").empty(); }, 5.0));
  dialog()->LoginPanel_No();
  EXPECT_EQ(h().Shown(), "question");
  EXPECT_FALSE(dialog()->HasRequestInFlight());
  // The held answer names a valid user and would lead on to authentication if the panel change had
  // not dropped the search.
  h().server().server().ReleaseHeld();
  h().Wait(0.5);
  EXPECT_EQ(h().Shown(), "question");
  EXPECT_EQ(h().server().GrantCount("password"), 0);
  // Abort within the quarter second after a key: no check is sent.
  dialog()->DoYouHaveAnAccountPanel_No();
  create()->_ui.loginNameInputField->SetText("late@example.org");
  // At 0.1 s the 0.25 s delay is still running, so Abort has to cancel a check that has not been
  // sent yet.
  h().Wait(0.1);
  dialog()->Abort();
  ASSERT_TRUE(Finished());
  h().Wait(0.5);
  EXPECT_EQ(Requests("/main/v1/users").size(), 1u);  // the login's only
  EXPECT_EQ(h().outcome, -1);
}

TEST_F(SSOFlowTest, ASkinWithoutTheDialogAbortsTheSignIn) {
  harness_.reset();
  // Built by hand instead of through Start(), because the skin has to be changed before the gate
  // opens the dialog.
  harness_ = std::make_unique<Testing::SSOHarness>();
  h().rest().shell()->InterfaceSkin->ssoPrefab.clear();
  ostrel::LogCapture log;
  h().OpenThroughGate();
  ASSERT_TRUE(h().Pump([&] { return h().outcome != 0; }, 2.0));
  EXPECT_EQ(h().outcome, -1);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "No sign-in template in the interface skin"));
}

TEST_F(SSOFlowTest, TheScanFindsASecretInALogLineOrALabel) {
  EXPECT_EQ(h().LeakedSecret({kNewPassword}), "");
  // Plants the password on purpose: the empty result expected in TearDown means something only if
  // the scan can find one.
  Utils::KelvLogger::Info("Probe", std::string("token ") + kNewPassword);
  EXPECT_NE(h().LeakedSecret({kNewPassword}), "");
  // The fresh harness leaves the planted log line behind, so the label is tested on its own and
  // TearDown's scan passes.
  Start();
  ok()->_ui.title->SetText(RestHarness::kPassword);
  EXPECT_NE(h().LeakedSecret(), "");
  ok()->_ui.title->SetText("");
}

TEST_F(SSOFlowTest, TheCloseButtonAndCancelAbortTheSignIn) {
  dialog()->DoYouHaveAnAccountPanel_Yes();
  // The layer's back action has to end like Abort(): one answer to the gate, with outcome -1.
  dialog()->GetComponent<FocusableLayer>()->OnBackAction.Invoke();
  ASSERT_TRUE(Finished());
  EXPECT_EQ(h().outcome, -1);
  EXPECT_EQ(h().completions, 1);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface::SSO
