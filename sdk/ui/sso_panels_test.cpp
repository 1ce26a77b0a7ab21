// The sign-in dialog's panels, on the built template.
#include "sdk/ui/sso_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/reflection.h"
#include "sdk/core/utility_components.h"
#include "sdk/ui/interface_palette.h"
#include "platform/canvas/canvas.h"
#include "platform/engine/io/object_template.h"
#include "sdk/core/localized_text.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/sso_manager.h"
#include "sdk/ui/sso_templates.h"
#include "sdk/ui/sso_testing.h"

namespace KelvaneNet::UserInterface::SSO {
namespace {

using ostrel::canvas::InputField;

// Drives the panels of the built sign-in dialog by calling their methods and setting their
// widgets' text, then reads back what a user would see. For each test SetUp opens a fresh dialog
// with callbacks that do nothing and takes its manager from the harness. A test reaches a panel
// through manager->_ui, and usually calls Show before it changes or checks anything. Most checks
// are made straight after the call; the newsletter test also signs in to the harness's REST side
// and pumps until a log line appears.
class SSOPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SSOManager::InstantiateSSO([](const std::string&, const std::string&, Network::OAuthCallback) {}, [] {}, [] {},
                               std::nullopt);
    manager = h.Dialog();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use manager
    // without checking it again.
    ASSERT_NE(manager, nullptr);
  }
  // Gives false both for an idle button and for one built without an indicator, such as the login
  // page's Back button.
  static bool Waiting(ostrel::canvas::Button* button) {
    auto* indicator = button->GetComponent<Utils::ActivityIndicatorButton>();
    return indicator != nullptr && indicator->Waiting();
  }

  // The harness is built before SetUp runs and lasts for the whole test; manager only borrows the
  // dialog it found.
  Testing::SSOHarness h;
  SSOManager* manager = nullptr;
};

// Loads each template on its own, with no manager call in between, so it checks what the builders
// alone produce.
TEST_F(SSOPanelsTest, EachTemplateRootIsAModalPopUpWhoseControlsAreAllFocusable) {
  for (std::string_view path : {kSSOTemplate, kUpdateEmailPopUpTemplate, kValidatedAccountPopUpTemplate}) {
    SCOPED_TRACE(std::string(path));
    ostrel::GameObject* root = ostrel::Instantiate(ostrel::ObjectTemplate::Load(path));
    ASSERT_NE(root, nullptr);
    auto* canvas = root->GetComponent<ostrel::canvas::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder(), Palette::kPopUpSortOrder);
    EXPECT_NE(root->GetComponent<ostrel::canvas::CanvasScaler>(), nullptr);
    EXPECT_NE(root->GetComponent<ostrel::canvas::CanvasGroup>(), nullptr);
    EXPECT_NE(root->GetComponent<ResponsivePopUp>(), nullptr);
    auto* layer = root->GetComponent<FocusableLayer>();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->modal);
    EXPECT_TRUE(layer->HasBackAction());
    int selectables = 0;
    std::vector<std::string> alone;
    // Inactive objects have to be counted too: the builders leave most pages hidden, and the
    // expected "OkButton" sits on one of them.
    for (auto* selectable : root->GetComponentsInChildren<ostrel::canvas::Selectable>(true)) {
      // Drop-down items are made when the list opens; the template's item is no control of the page.
      if (selectable->gameObject()->name() == "Item") continue;
      ++selectables;
      auto* focusable = selectable->GetComponent<Focusable>();
      EXPECT_NE(focusable, nullptr) << selectable->gameObject()->name();
      // Chain::Close joins the last control to the first, so a missing next means that the control
      // is alone in its chain.
      if (focusable != nullptr && !focusable->next) alone.push_back(selectable->gameObject()->name());
    }
    EXPECT_GT(selectables, 3);
    // Only single controls stand alone: the dialog's close button and the OK panel's button.
    if (path == kSSOTemplate) {
      // Sorting frees the check from hierarchy order: the builder makes OkButton before Close, yet
      // "Close" is expected first.
      std::sort(alone.begin(), alone.end());
      EXPECT_EQ(alone, (std::vector<std::string>{"Close", "OkButton"}));
    } else {
      // The chains of these two pop-ups hold at least three controls each and are closed, so no
      // control lacks a next.
      EXPECT_TRUE(alone.empty());
    }
    // Static texts are localized.
    EXPECT_GT(root->GetComponentsInChildren<Foundation::Localization::LocalizedText>(true).size(), 3u);
    // Removes this root before the next template is built, so two modal layers of this test never
    // exist together.
    ostrel::Object::DestroyImmediate(root);
  }
}

// Four characters of login are enough for Reset, while Yes needs a password as well. "abcd" with
// no password gives Reset only; "abc" with "pw" gives neither.
TEST_F(SSOPanelsTest, LoginRequirementsDriveYesAndReset) {
  struct Case {
    const char* login;
    const char* password;
    bool yes, reset;
  };
  SSOLoginAndPasswordPanel* login = manager->_ui.LoginPanel.get();
  login->Show(std::nullopt);
  for (const Case c : {Case{"abcd", "", false, true}, Case{"abc", "", false, false}, Case{"abc", "pw", false, false},
                       Case{"abcd", "pw", true, true}, Case{"", "pw", false, false}}) {
    SCOPED_TRACE(std::string(c.login) + "/" + c.password);
    login->_ui.inputField->SetText(c.login);
    login->_ui.passwordInputField->SetText(c.password);
    // Index 1 is the sign-in button and index 2 the password reset, as BuildSSO stores them, which
    // differs from their order on screen.
    EXPECT_EQ(login->_buttons[1]->interactable(), c.yes);
    EXPECT_EQ(login->_buttons[2]->interactable(), c.reset);
  }
}

// A login passed to Show replaces the text and keeps the password. With nullopt the typed "kept"
// stays but the password goes, and with an empty string both end up empty.
TEST_F(SSOPanelsTest, TheLoginPanelKeepsThePasswordOnlyWhenShownWithALogin) {
  SSOLoginAndPasswordPanel* login = manager->_ui.LoginPanel.get();
  struct Case {
    std::optional<std::string> initial;
    std::string login, password;
  };
  for (const Case& c : {Case{std::string("elena"), "elena", "typed-1"}, Case{std::nullopt, "kept", ""},
                        Case{std::string(""), "", ""}}) {
    // Show changes both fields and the error, so each row has to put the same starting state back.
    login->_ui.inputField->SetText("kept");
    login->_ui.passwordInputField->SetText("typed-1");
    login->DisplayErrorMessage("old error");
    login->Show(c.initial);
    EXPECT_EQ(login->LoginText(), c.login);
    EXPECT_EQ(login->PasswordText(), c.password);
    EXPECT_FALSE(login->IsErrorShown());
  }
}

// Levels 0 to 4 show a line; 5 and -1 lie just outside that range and must hide it.
TEST_F(SSOPanelsTest, PasswordStrengthLevelsAndTheirColours) {
  SSOCreateNewAccountPanel* create = manager->_ui.CreateNewAccountPanel.get();
  create->Show();
  struct Case {
    int level;
    bool shown;
    ostrel::Color color;
  };
  for (const Case& c : {Case{5, false, {}}, Case{-1, false, {}}, Case{0, true, Palette::kSSOInvalidColor},
                        Case{1, true, Palette::kSSOInvalidColor}, Case{2, true, Palette::kSSOMediumColor},
                        Case{3, true, Palette::kSSOValidColor}, Case{4, true, Palette::kSSOValidColor}}) {
    SCOPED_TRACE(c.level);
    create->ShowPasswordStrength(c.level);
    auto* line = create->_ui.passwordMessage.get();
    EXPECT_EQ(line->gameObject()->activeSelf(), c.shown);
    // Rows that expect a hidden line carry no colour or text to compare.
    if (!c.shown) continue;
    EXPECT_EQ(line->text(), LocalizedString("SSO.CreateNewAccountPanel.PasswordLevel" + std::to_string(c.level)));
    EXPECT_EQ(line->color(), c.color);
  }
}

// The spinner belongs to the search alone and the message to a finished check, so no row shows
// both; an empty address shows neither.
TEST_F(SSOPanelsTest, LoginStatesShowTheirLineAndSpinner) {
  SSOCreateNewAccountPanel* create = manager->_ui.CreateNewAccountPanel.get();
  create->Show();
  struct Case {
    LoginState state;
    bool message, spinner;
    std::string key;
    ostrel::Color color;
  };
  for (const Case& c :
       {Case{LoginState::Searching, false, true, "", {}},
        Case{LoginState::Available, true, false, "SSO.CreateNewAccountPanel.LoginNameAvailable", Palette::kSSOValidColor},
        Case{LoginState::Unavailable, true, false, "SSO.CreateNewAccountPanel.LoginNameUnAvailable",
             Palette::kSSOInvalidColor},
        Case{LoginState::BadFormat, true, false, "SSO.Error.LoginOrEmailBadlyFormatted", Palette::kSSOInvalidColor},
        Case{LoginState::Empty, false, false, "", {}}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    create->ShowLoginNameState(c.state);
    EXPECT_EQ(create->_ui.loginNameMessage->gameObject()->activeSelf(), c.message);
    EXPECT_EQ(create->_ui.searchingLoginNameSpinner->activeSelf(), c.spinner);
    if (c.message) {
      EXPECT_EQ(create->_ui.loginNameMessage->text(), LocalizedString(c.key));
      EXPECT_EQ(create->_ui.loginNameMessage->color(), c.color);
    }
  }
  // Yes needs a valid address, a password and an available address.
  create->SetEmail("new@example.org");
  create->SetPassword("pw");
  create->ShowLoginNameState(LoginState::Unavailable);
  EXPECT_FALSE(create->IsYesInteractable());
  create->ShowLoginNameState(LoginState::Available);
  EXPECT_TRUE(create->IsYesInteractable());
  create->SetPassword("");
  // The state is set again after the password was emptied, so Yes is read after a refresh that
  // sees both values.
  create->ShowLoginNameState(LoginState::Available);
  EXPECT_FALSE(create->IsYesInteractable());
}

// The confirmation is compared with the password held by the create-account page, by case and
// length: "secret-1" and "Secret-1 " both count as a mismatch. An empty field allows no Yes but
// shows no mismatch either.
TEST_F(SSOPanelsTest, TheConfirmationMatchesThePasswordExactly) {
  manager->DoYouHaveAnAccountPanel_No();
  manager->_ui.CreateNewAccountPanel->SetPassword("Secret-1");
  SSOConfirmNewAccountPanel* confirm = manager->_ui.ConfirmNewAccountPanel.get();
  confirm->Show();
  struct Case {
    const char* text;
    bool yes, mismatch;
  };
  for (const Case c : {Case{"", false, false}, Case{"secret-1", false, true}, Case{"Secret-1", true, false},
                       Case{"Secret-1 ", false, true}}) {
    SCOPED_TRACE(c.text);
    // Hides the line left by the previous row, so a mismatch seen below comes from this row's
    // text.
    confirm->HideNotMachingMessage();
    confirm->_ui.passwordInputField->SetText(c.text);
    EXPECT_EQ(confirm->IsYesInteractable(), c.yes);
    EXPECT_EQ(confirm->IsMismatchShown(), c.mismatch);
  }
  // Options count from zero: 0 is "-", 1 is "Europe" and 2 is "North America". The indices 99 and
  // -1 fall outside the seven options and leave 2 selected.
  confirm->LocationOption(2);
  EXPECT_EQ(confirm->Location(), "North America");
  confirm->LocationOption(99);
  confirm->LocationOption(-1);
  EXPECT_EQ(confirm->_ui.locationDropdown->value(), 2);
}

TEST_F(SSOPanelsTest, ASecondOkClickDoesNothing) {
  int ran = 0;
  SSOOKPanel* ok = manager->_ui.OkPanel.get();
  ok->Show("T", "M", [&] { ++ran; }, SSOOKPanel::MessageType::Standard);
  EXPECT_TRUE(ok->_ui.standardIllustration->activeSelf());
  EXPECT_FALSE(ok->_ui.errorIllustration->activeSelf());
  // The handler is called directly, past the button, so the panel itself has to ignore the second
  // call.
  ok->OnOkButtonClicked();
  ok->OnOkButtonClicked();
  EXPECT_EQ(ran, 1);
}

TEST_F(SSOPanelsTest, WaitingModeSpinsOneButtonAndDisablesThemAll) {
  SSOLoginAndPasswordPanel* login = manager->_ui.LoginPanel.get();
  login->Show(std::string("abcd"));
  login->SwitchWaitingPanelMode(true, 1);
  // One letter per button puts the three states into one comparison, and a failure shows at once
  // which button spins.
  EXPECT_EQ(std::string() + (Waiting(login->_buttons[0].get()) ? "w" : "-") +
                (Waiting(login->_buttons[1].get()) ? "w" : "-") + (Waiting(login->_buttons[2].get()) ? "w" : "-"),
            "-w-");
  for (const auto& b : login->_buttons) EXPECT_FALSE(b->interactable());
  login->SwitchWaitingPanelMode(false, -1);
  // Leaving the waiting mode enables all the buttons, sign-in included, although this test never
  // types a password.
  for (const auto& b : login->_buttons) {
    EXPECT_TRUE(b->interactable());
    EXPECT_FALSE(Waiting(b.get()));
  }
  // The capture starts only here, so the warning must come from the next call, which asks for
  // waiting without naming a button.
  ostrel::LogCapture log;
  login->SwitchWaitingPanelMode(true, -1);
  EXPECT_TRUE(log.Contains(ostrel::LogType::Warning, "In LoginPanel you may want to specify a \"waitingButtonIndex\""));
}

// Toggle on means masked: "abc1" is displayed as four asterisks, and switching it off brings the
// text back.
TEST_F(SSOPanelsTest, TheToggleMasksThePasswordField) {
  SSOLoginAndPasswordPanel* login = manager->_ui.LoginPanel.get();
  login->Show(std::nullopt);
  login->_ui.passwordInputField->SetText("abc1");
  EXPECT_TRUE(login->_ui.showPasswordToggle->isOn());
  EXPECT_EQ(login->_ui.passwordInputField->displayedText(), "****");
  login->_ui.showPasswordToggle->SetIsOn(false);
  EXPECT_EQ(login->_ui.passwordInputField->contentType(), InputField::ContentType::Standard);
  EXPECT_EQ(login->_ui.passwordInputField->displayedText(), "abc1");
  login->_ui.showPasswordToggle->SetIsOn(true);
  EXPECT_EQ(login->_ui.passwordInputField->displayedText(), "****");
  // Every panel's Show sets the toggle from the masking.
  login->_ui.showPasswordToggle->SetIsOnWithoutNotify(false);
  login->Show(std::nullopt);
  EXPECT_TRUE(login->_ui.showPasswordToggle->isOn());
}

TEST_F(SSOPanelsTest, TheNewsletterSubscriptionNamesTheUserByIdInTheLog) {
  // The sign-in comes first because the subscriptions checked below are those of a user, here
  // number 42.
  ASSERT_TRUE(h.rest().SignIn());
  h.rest().routes().SetOfferedSubscriptions(ostrel::Json::array(
      {ostrel::Json{{"id", 3}, {"name", "News"}, {"description", "d"}},
       ostrel::Json{{"id", 5}, {"name", "Offers"}, {"description", "d"}}}));
  SSOWelcomePanel* welcome = manager->_ui.WelcomePanel.get();
  welcome->SubscribeToNewsletters(false);
  // Gives a request that should not have been sent time to arrive before the empty list is
  // checked.
  h.Wait(0.2);
  EXPECT_TRUE(h.rest().routes().UserSubscriptions(42).empty());
  welcome->SubscribeToNewsletters(true);
  // The update runs asynchronously, so the log is polled for up to five seconds; afterwards both
  // offered ids, 3 and 5, are subscribed.
  ASSERT_TRUE(h.Pump([&] { return h.rest().logs().Contains("has been updated"); }, 5.0));
  EXPECT_EQ(h.rest().routes().UserSubscriptions(42), (std::vector<int>{3, 5}));
  EXPECT_TRUE(h.rest().logs().Contains("Newsletters subscriptions for user 'user #42' : has been updated"));
  // Makes the request for the offered list fail, so the second attempt stops there and logs the
  // status.
  h.rest().routes().ScriptReply("GET", "/main/v1/subscriptions/en", 500, R"({"error":"boom","status":500})");
  welcome->SubscribeToNewsletters(true);
  ASSERT_TRUE(h.Pump([&] { return h.rest().logs().Contains("while gathering the list"); }, 5.0));
  EXPECT_TRUE(h.rest().logs().Contains(ostrel::LogType::Error, "Error 500 while gathering the list of available "
                                                               "subscription newsletter"));
  for (const auto& entry : h.rest().logs().entries()) {
    // Leaving out the first letter matches both "Newsletter" and "newsletter".
    if (entry.message.find("ewsletter") != std::string::npos) {
      EXPECT_EQ(entry.message.find("elena@example.org"), std::string::npos) << entry.message;
    }
  }
}

}  // namespace
}  // namespace KelvaneNet::UserInterface::SSO
