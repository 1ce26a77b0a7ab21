// The account e-mail pop-ups against the test account server.
#include "sdk/ui/email_popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/api_records.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "sdk/core/kelv_tester.h"
#include "sdk/core/utility_components.h"
#include "sdk/ui/alert.h"
#include "sdk/ui/sso_manager.h"
#include "sdk/ui/sso_testing.h"

namespace KelvaneNet::UserInterface::SSO {
namespace {

namespace R = Network::RestApi;
using Network::Testing::RestHarness;

// The signed-in user's details reply with "validated" false and no join date.
constexpr const char* kNotValidated =
    R"({"error":false,"status":200,"data":{"user":{"user_id":42,"login_name":"elena",)"
    R"("email":"elena@example.org","email_valid":true,"validated":false}}})";

// Gives each case its own harness with a test server, an OAuth gate and a signed-out start; cases
// that need a user call SignIn themselves.
class EmailPopUpsTest : public ::testing::Test {
 protected:
  // Returns the bodies of the matching requests in the order the server lists them. The size of
  // the result therefore counts the calls, and an empty result shows that nothing was sent.
  std::vector<std::string> Requests(const std::string& method, const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : h.server().server().Requests())
      if (r.method == method && r.path == path) out.push_back(r.body);
    return out;
  }
  // Both lookups search again on each call and give null once the pop-up is destroyed, which is
  // what the Pump conditions wait for. A pointer kept from an earlier call must not be used after
  // that.
  UpdateEmailPopUp* update() { return ostrel::FindObjectOfType<UpdateEmailPopUp>(true); }
  ValidatedAccountPopUp* validated() { return ostrel::FindObjectOfType<ValidatedAccountPopUp>(true); }

  Testing::SSOHarness h;
};

// Checks the button and AreRequirementsMet side by side, so the two cannot drift apart.
TEST_F(EmailPopUpsTest, UpdateSubmitIsUsableExactlyForAValidAddress) {
  ASSERT_TRUE(SSOManager::InstantiateUpdateEmailPopUp([](bool) {}));
  ASSERT_NE(update(), nullptr);
  // The template sets every part the pop-up needs.
  EXPECT_FALSE(h.rest().logs().Contains(ostrel::LogType::Error, "UpdateEmailPopUp"));
  struct Case {
    const char* email;
    bool usable;
  };
  for (const Case c : {Case{"", false}, Case{"elena", false}, Case{"elena@example", false},
                       Case{"el..ena@example.org", false}, Case{"new@example.org", true}, Case{"a@b.c", false},
                       Case{"\"el ena\"@example.org", true}}) {
    SCOPED_TRACE(c.email);
    // Setting the text must raise the change event by itself; no handler is called here, so this
    // also covers the template's wiring to the refresh.
    update()->_ui.emailInputField->SetText(c.email);
    EXPECT_EQ(update()->_ui.submitButton->interactable(), c.usable);
    EXPECT_EQ(update()->AreRequirementsMet(), c.usable);
  }
}

// Pressing Return ends the edit and sends, and the click that follows finds a request in flight.
// One PUT and one true result must come out of the pair.
TEST_F(EmailPopUpsTest, ReturnThenAClickSendOneRequestAndCompleteOnce) {
  ASSERT_TRUE(h.rest().SignIn());
  std::vector<bool> results;
  ASSERT_TRUE(SSOManager::InstantiateUpdateEmailPopUp([&](bool updated) { results.push_back(updated); }));
  UpdateEmailPopUp* popUp = update();
  popUp->_ui.emailInputField->SetText("new@example.org");
  popUp->_ui.subscribeToNewsletterButton->SetIsOn(true);
  popUp->OnEmailEndEdit("new@example.org");
  // Both checks run before any pumping, so the waiting state must be set within the handler and
  // not when the reply arrives.
  EXPECT_TRUE(popUp->_ui.submitButton->GetComponent<Utils::ActivityIndicatorButton>()->Waiting());
  EXPECT_FALSE(popUp->_ui.submitButton->interactable());
  popUp->OnYesButtonClicked();
  // The completion refreshes the user details, then the pop-up fades and goes.
  ASSERT_TRUE(h.Pump([&] { return !results.empty() && update() == nullptr; }, 5.0));
  // The extra wait gives a second completion or request time to show up before the counts are
  // checked.
  h.Wait(0.3);
  EXPECT_EQ(results, std::vector<bool>{true});
  const auto puts = Requests("PUT", "/main/v1/user/me/email");
  ASSERT_EQ(puts.size(), 1u);
  // The body must carry both the typed address and the toggle's state, since one request updates
  // the two together.
  EXPECT_NE(puts[0].find("\"email\":\"new@example.org\""), std::string::npos) << puts[0];
  EXPECT_NE(puts[0].find("\"newsletter\":true"), std::string::npos) << puts[0];
  EXPECT_EQ(Requests("GET", "/main/v1/user/me").size(), 2u);  // the sign-in's, then the refresh
  // Looks at the server's own record, so the change is confirmed beyond the request having been
  // sent.
  EXPECT_EQ(h.server().FindUser(42)->email, "new@example.org");
}

// Covers No pressed while the request is in flight, followed by a reply that comes too late.
TEST_F(EmailPopUpsTest, NoAbortsTheRequestAndAnswersFalseOnce) {
  ASSERT_TRUE(h.rest().SignIn());
  // The reply is held on the server until ReleaseHeld below, which keeps the request open for as
  // long as the case needs.
  h.rest().routes().ScriptReply("PUT", "/main/v1/user/me/email", 200, "", 1, true);
  std::vector<bool> results;
  ASSERT_TRUE(SSOManager::InstantiateUpdateEmailPopUp([&](bool updated) { results.push_back(updated); }));
  update()->_ui.emailInputField->SetText("new@example.org");
  update()->OnYesButtonClicked();
  // Waiting for the server to see the PUT makes sure that No interrupts a real request and not one
  // still about to be sent.
  ASSERT_TRUE(h.Pump([&] { return !Requests("PUT", "/main/v1/user/me/email").empty(); }, 5.0));
  update()->OnNoButtonClicked();
  // The pop-up is still alive while it fades, so this second press reaches it and must be stopped
  // by the completed flag.
  update()->OnNoButtonClicked();
  ASSERT_TRUE(h.Pump([&] { return update() == nullptr; }, 5.0));
  // Released after the pop-up is gone: the late success must not turn into a second result or a
  // refresh of the details.
  h.server().server().ReleaseHeld();
  h.Wait(0.5);
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(Requests("GET", "/main/v1/user/me").size(), 1u);  // no refresh after No
}

// A second request to open must be refused without disturbing the first pop-up or its callback.
TEST_F(EmailPopUpsTest, ASecondUpdatePopUpIsRefused) {
  int calls = 0;
  ASSERT_TRUE(SSOManager::InstantiateUpdateEmailPopUp([&](bool) { ++calls; }));
  ostrel::LogCapture log;
  // The two callbacks add different amounts, so the final total tells them apart: 1 means that the
  // first ran once, while 11 would mean that both ran.
  EXPECT_FALSE(SSOManager::InstantiateUpdateEmailPopUp([&](bool) { calls += 10; }));
  EXPECT_TRUE(log.Contains(ostrel::LogType::Error, "Try to InstantiateUpdateEmailPopUp twice"));
  EXPECT_EQ(ostrel::FindObjectsOfType<UpdateEmailPopUp>(true).size(), 1u);
  update()->OnNoButtonClicked();
  ASSERT_TRUE(h.Pump([&] { return update() == nullptr; }, 5.0));
  EXPECT_EQ(calls, 1);
}

// Goes through the gate instead of opening the pop-up directly. A user whose address is flagged as
// not valid signs in, and asking for a token must bring up the prompt.
TEST_F(EmailPopUpsTest, TheGateOpensThePromptForAnAddressThatIsNotValid) {
  InstallUpdateEmailPrompt();
  auto user = *h.server().FindUser(42);
  user.emailValid = false;
  h.server().UpdateUser(user);
  // Stands in for the login dialog by answering at once with the test user's credentials.
  h.gate().SetSSOHandler([](Network::SSOAuthenticate auth, Network::OnSSOSucceeded ok, Network::AbortSSO,
                            std::optional<std::string>) {
    auth("elena", RestHarness::kPassword, [ok](std::shared_ptr<Network::OAuthError>) { ok(); });
  });
  int done = 0;
  h.gate().GetPrivateAccessToken(false, [&](std::shared_ptr<Network::OAuthError>) { ++done; });
  ASSERT_TRUE(h.Pump([&] { return update() != nullptr; }, 5.0));
  update()->OnNoButtonClicked();
  // Declining must still let the token request finish, and exactly once; otherwise its caller
  // would wait forever.
  ASSERT_TRUE(h.Pump([&] { return done == 1 && update() == nullptr; }, 5.0));
  // The prompt is registered statically and outlives the fixture, so it is removed here to keep it
  // out of later cases.
  Network::OnlineServicesRegistry::SetUpdateEmailPrompt(nullptr);
}

// An empty optional leaves the field unset in the record, which lets the cases tell "absent" from
// "false".
std::shared_ptr<R::User> UserWith(std::optional<bool> validated, std::optional<ostrel::DateTime> joined) {
  R::User::Builder builder;
  builder.UserId(42).Email("elena@example.org").LoginName("elena");
  if (validated) builder.Validated(*validated);
  if (joined) builder.JoinDate(*joined);
  return builder.Build(false).Value();
}

TEST_F(EmailPopUpsTest, TheGracePeriodCountsDaysFromTheJoinDate) {
  // One fixed moment is used both for building the dates and for judging them. With a second clock
  // reading, the case at exactly 7.0 days would no longer sit on the limit.
  const ostrel::DateTime now = ostrel::DateTime::Now();
  // A day is 864,000,000,000 ticks, so 7 days go back 6,048,000,000,000 ticks.
  auto daysAgo = [&](double days) { return now.AddTicks(-static_cast<int64_t>(days * 864000000000.0)); };
  struct Case {
    const char* name;
    std::shared_ptr<R::User> user;
    bool passes;
  };
  // The first two cases lie on either side of the limit. The 400-day case shows that validation
  // overrides age, and the cases without a date show that an unknown age does not pass.
  for (const Case& c : {Case{"6.9 days", UserWith(false, daysAgo(6.9)), true},
                        Case{"7.0 days", UserWith(false, daysAgo(7.0)), false},
                        Case{"no join date", UserWith(std::nullopt, std::nullopt), false},
                        Case{"not validated, no join date", UserWith(false, std::nullopt), false},
                        Case{"validated long ago", UserWith(true, daysAgo(400)), true},
                        Case{"no user", nullptr, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidatedAccountPopUp::IsAccountAcceptable(c.user.get(), 7.0, now), c.passes);
  }
  // Without user details the check opens the pop-up; a validated user passes.
  int opened = 0;
  ValidatedAccountPopUp::CheckRequiredValidatedAccount([&](bool) { ++opened; }, 7.0);
  EXPECT_NE(validated(), nullptr);
  // The completion has to wait for the pop-up's outcome, so opening it must not call back yet.
  EXPECT_EQ(opened, 0);
  // Removed directly, without Dismiss, so that no pop-up is left for the lookup after the second
  // check, which expects none.
  ostrel::Object::DestroyImmediate(validated()->gameObject());
  ASSERT_TRUE(h.rest().SignIn());
  std::vector<bool> results;
  ValidatedAccountPopUp::CheckRequiredValidatedAccount([&](bool ok) { results.push_back(ok); }, 7.0);
  // No pumping before this check: an acceptable account is answered inside the call.
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(validated(), nullptr);
}

TEST_F(EmailPopUpsTest, TheHelpMessageCyclesAndTheCurrentDotIsOpaque) {
  ASSERT_TRUE(h.rest().SignIn());
  ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp([](bool) {});
  ValidatedAccountPopUp* popUp = validated();
  ASSERT_NE(popUp, nullptr);
  const std::vector<std::string> texts = {
      LocalizedString("SSO.ValidatedAccountMessageBoxController.Message"),
      LocalizedString("SSO.ValidatedAccountMessageBoxController.HelpMessage1"),
      LocalizedString("SSO.ValidatedAccountMessageBoxController.HelpMessage2") + "elena@example.org",
      LocalizedString("SSO.ValidatedAccountMessageBoxController.HelpMessage3")};
  // Five rounds for four messages: the fifth has index 4 % 4 = 0 and proves that the cycle returns
  // to the first text.
  for (int tap = 0; tap <= 4; ++tap) {
    SCOPED_TRACE(tap);
    const int index = tap % 4;
    EXPECT_EQ(popUp->CurrentHelpMessageIndex(), index);
    EXPECT_EQ(popUp->_message->text(), texts[static_cast<size_t>(index)]);
    // Looks at every dot in each round, so a dot that stayed opaque after its turn would be
    // caught.
    for (int dot = 0; dot < 4; ++dot)
      EXPECT_FLOAT_EQ(popUp->_messageIndexIndicator[static_cast<size_t>(dot)]->color().a, dot == index ? 1.0f : 0.25f);
    popUp->OnMessageButtonClicked();
  }
}

// Walks the change-address panel through three refusals: the current address, stopped locally,
// then a 409 and a 500 from the server. The panel must stay open each time so the user can correct
// the entry.
TEST_F(EmailPopUpsTest, ChangingTheAddressHandlesTheIdenticalOneAndAConflict) {
  ASSERT_TRUE(h.rest().SignIn());
  ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp([](bool) {});
  ValidatedAccountPopUp* popUp = validated();
  popUp->OnChangeEmailButtonClicked();
  EXPECT_TRUE(popUp->_changeEmailPanel->activeSelf());
  EXPECT_FALSE(popUp->_confirmAccountPanel->activeSelf());
  EXPECT_EQ(popUp->_emailInputField->text(), "elena@example.org");
  const std::string identical = LocalizedString("SSO.ValidatedAccountMessageBoxController.ChangeEmailIdentical");
  // The current address: the message, and nothing sent.
  popUp->OnConfirmEmailChangeClicked();
  EXPECT_TRUE(popUp->_errorIndicator->activeSelf());
  EXPECT_EQ(popUp->_errorMessage->text(), identical);
  // A request sent by mistake would need a moment to reach the server, so the empty list is
  // checked after a short wait.
  h.Wait(0.2);
  EXPECT_TRUE(Requests("PUT", "/main/v1/user/me/email").empty());
  struct Case {
    int status;
    std::string message;
  };
  // The conflict must show the same text as the local check. For the 500 it is enough that the
  // status appears somewhere in the formatted message.
  for (const Case& c : {Case{409, identical}, Case{500, "[500]"}}) {
    SCOPED_TRACE(c.status);
    h.rest().routes().ScriptReply("PUT", "/main/v1/user/me/email", c.status,
                                  R"({"error":"conflict","status":)" + std::to_string(c.status) + "}");
    // Differs from the signed-in address, so the local comparison lets it through to the scripted
    // reply.
    popUp->_emailInputField->SetText("other@example.org");
    popUp->OnConfirmEmailChangeClicked();
    popUp->OnConfirmEmailChangeClicked();  // one request at a time
    // The endpoint is cleared and the error shown within the same callback, so once IsSending
    // turns false the panel can be checked without further waiting.
    ASSERT_TRUE(h.Pump([&] { return !popUp->IsSending(); }, 5.0));
    EXPECT_TRUE(popUp->_changeEmailPanel->activeSelf());
    EXPECT_TRUE(popUp->_errorIndicator->activeSelf());
    EXPECT_NE(popUp->_errorMessage->text().find(c.message), std::string::npos) << popUp->_errorMessage->text();
  }
  // Two in total, one for each scripted status: neither the doubled confirmations nor the
  // identical address added any.
  EXPECT_EQ(Requests("PUT", "/main/v1/user/me/email").size(), 2u);
  popUp->OnCancelEmailChangeClicked();
  EXPECT_TRUE(popUp->_confirmAccountPanel->activeSelf());
}

// Two paths could report the refreshed details, the gate's update event and the Try again
// callback. A single true result shows that they do not both answer.
TEST_F(EmailPopUpsTest, TryAgainFindingTheAccountValidatedCompletesOnce) {
  // Scripted for the sign-in's fetch of the details. The later refresh gets the server's normal
  // record, in which the account is validated.
  h.rest().routes().ScriptReply("GET", "/main/v1/user/me", 200, kNotValidated);
  ASSERT_TRUE(h.rest().SignIn());
  ASSERT_TRUE(h.gate().UserDetails());
  ASSERT_FALSE(h.gate().UserDetails()->Validated().value_or(true));
  std::vector<bool> results;
  // The scripted user is not validated and has no join date, so the grace period cannot apply and
  // the pop-up opens.
  ValidatedAccountPopUp::CheckRequiredValidatedAccount([&](bool ok) { results.push_back(ok); }, 7.0);
  ValidatedAccountPopUp* popUp = validated();
  ASSERT_NE(popUp, nullptr);
  popUp->OnTryAgainButtonClicked();
  EXPECT_FALSE(popUp->_sendAgainButton->Interactable());
  EXPECT_FALSE(popUp->_tryAgainButton->Interactable());
  EXPECT_TRUE(popUp->_tryAgainButton->Waiting());
  ASSERT_TRUE(h.Pump([&] { return validated() == nullptr; }, 5.0));
  // Leaves time for a second result after the pop-up has gone.
  h.Wait(0.5);
  EXPECT_EQ(results, std::vector<bool>{true});
}

// Nobody signs in here, so there is no address to send to or to change.
TEST_F(EmailPopUpsTest, WithoutAUserOnlyCloseAndTryAgainAreUsable) {
  std::vector<bool> results;
  ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp([&](bool ok) { results.push_back(ok); });
  ValidatedAccountPopUp* popUp = validated();
  ASSERT_NE(popUp, nullptr);
  EXPECT_FALSE(popUp->_sendAgainButton->Interactable());
  EXPECT_FALSE(popUp->_changeEmailButton->Interactable());
  EXPECT_TRUE(popUp->_tryAgainButton->Interactable());
  // Calling the handlers directly bypasses the disabled buttons and shows that the handlers
  // themselves refuse without an address.
  popUp->OnSendAgainButtonClicked();
  popUp->OnChangeEmailButtonClicked();
  EXPECT_FALSE(popUp->_changeEmailPanel->activeSelf());
  h.Wait(0.2);
  EXPECT_TRUE(Requests("PUT", "/main/v1/user/me/email").empty());
  popUp->OnCloseButtonClicked();
  // The second close arrives during the fade and is ignored, so false is reported once.
  popUp->OnCloseButtonClicked();
  ASSERT_TRUE(h.Pump([&] { return validated() == nullptr; }, 5.0));
  EXPECT_EQ(results, std::vector<bool>{false});
}

// Follows one resend from the click to the reply and checks the buttons on both sides of it.
TEST_F(EmailPopUpsTest, SendAgainAsksForTheMailOnceAndReenablesTheButtons) {
  ASSERT_TRUE(h.rest().SignIn());
  ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp([](bool) {});
  ValidatedAccountPopUp* popUp = validated();
  popUp->OnSendAgainButtonClicked();
  EXPECT_TRUE(popUp->_sendAgainButton->Waiting());
  // The other actions are blocked too while the mail is requested, not just the button that was
  // pressed.
  EXPECT_FALSE(popUp->_changeEmailButton->Interactable());
  ASSERT_TRUE(h.Pump([&] { return !popUp->IsSending(); }, 5.0));
  EXPECT_FALSE(popUp->_sendAgainButton->Waiting());
  EXPECT_TRUE(popUp->_changeEmailButton->Interactable());
  const auto puts = Requests("PUT", "/main/v1/user/me/email");
  ASSERT_EQ(puts.size(), 1u);
  // The resend must carry the signed-in user's own address, as no new one was typed.
  EXPECT_NE(puts[0].find("elena@example.org"), std::string::npos);
}

// Opening a second pop-up goes through the failed-condition handler, so the case swaps in one that
// records what it receives.
TEST_F(EmailPopUpsTest, ASecondValidatedAccountPopUpReportsAnErrorAndOpensNothing) {
  ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp([](bool) {});
  std::vector<std::string> reports;
  auto previous = Utils::KelvTester::FailedConditionHandler();
  Utils::KelvTester::SetFailedConditionHandler(
      [&](Utils::KelvLogger::Severity severity, std::string_view module, std::string_view message, std::optional<int>) {
        reports.push_back(std::to_string(static_cast<int>(severity)) + " " + std::string(module) + ": " +
                          std::string(message));
      });
  ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp([](bool) {});
  // Put back before the checks, because the recording handler refers to a local vector that ends
  // with this function.
  Utils::KelvTester::SetFailedConditionHandler(previous);
  // The leading 5 is the numeric value of the Error severity. The exact list also proves that
  // opening the first pop-up twice was reported once.
  EXPECT_EQ(reports, std::vector<std::string>{"5 ValidatedAccountPopUp: Try to ValidatedAccountPopUp twice"});
  EXPECT_EQ(ostrel::FindObjectsOfType<ValidatedAccountPopUp>(true).size(), 1u);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface::SSO
