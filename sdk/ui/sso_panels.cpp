/*
 * Implements the panels of the sign-in dialog: each one reads its fields, decides whether its
 * buttons may be used and shows messages, while results such as an address lookup or a password
 * comparison are handed in by the caller. Field access goes through small null-tolerant helpers,
 * so an unassigned widget reads as empty or is skipped. Derived Show methods reset their widgets,
 * call the base Show, which enables the buttons, and then narrow button 1 to the panel's own
 * requirements. The welcome panel additionally sends two chained network requests, and the OK
 * panel stands apart from the base class with a one-shot action.
 */
#include "sdk/ui/sso_panels.h"

#include <memory>
#include <vector>

#include "online/account_endpoints.h"
#include "online/api_records.h"
#include "online/oauth_gate.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "sdk/core/core_application.h"
#include "sdk/core/email_format_validator.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/localization_manager.h"
#include "sdk/core/utility_components.h"

namespace KelvaneNet::UserInterface::SSO {

using ostrel::canvas::InputField;
using Utils::KelvLogger;

// HasInstance is asked before Instance, so text can be requested while no application exists; the
// label then shows the raw key.
std::string LocalizedString(std::string_view key) {
  Foundation::CoreApplication* app =
      Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance() : nullptr;
  if (app != nullptr && app->LocalizationManager() != nullptr) return app->LocalizationManager()->GetLocalizedText(key);
  return std::string(key);
}

// Null has three causes here: no application, no gate in it, or a gate that is not a
// Network::OAuthGate, since the dynamic_cast then fails. Callers must check the result.
Network::OAuthGate* ShellOAuthGate() {
  Foundation::CoreApplication* app =
      Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance() : nullptr;
  return app != nullptr ? dynamic_cast<Network::OAuthGate*>(app->OAuthGate()) : nullptr;
}

namespace {

void SetActive(const ostrel::Ref<ostrel::GameObject>& object, bool active) {
  if (ostrel::GameObject* go = object.get()) go->SetActive(active);
}

// An unassigned field reads as empty text, so the requirement checks built on it fail and leave
// the button disabled.
std::string TextOf(const ostrel::Ref<InputField>& field) {
  const InputField* f = field.get();
  return f != nullptr ? f->text() : std::string();
}

// Change listeners are not notified, so code that sets text this way must refresh the buttons
// itself, as the Show methods do.
void SetTextOf(const ostrel::Ref<InputField>& field, const std::string& text) {
  if (InputField* f = field.get()) f->SetTextWithoutNotify(text);
}

// Without a color the label keeps the one it last had. The label's object is activated as well,
// undoing an earlier HideLabel.
void ShowLabel(const ostrel::Ref<ostrel::canvas::RichTextLabel>& label, const std::string& text,
               const std::optional<ostrel::Color>& color = std::nullopt) {
  ostrel::canvas::RichTextLabel* l = label.get();
  if (l == nullptr) return;
  l->SetText(text);
  if (color) l->SetColor(*color);
  l->gameObject()->SetActive(true);
}

void HideLabel(const ostrel::Ref<ostrel::canvas::RichTextLabel>& label) {
  if (ostrel::canvas::RichTextLabel* l = label.get()) l->gameObject()->SetActive(false);
}

}  // namespace

// Without a toggle the field stays masked, so a panel lacking that widget never reveals the
// password. The label update is forced so that text already typed is redrawn under the new content
// type.
void ApplyPasswordMasking(InputField* field, const ostrel::canvas::Toggle* toggle) {
  if (field == nullptr) return;
  const bool masked = toggle == nullptr || toggle->isOn();
  field->SetContentType(masked ? InputField::ContentType::Password : InputField::ContentType::Standard);
  field->ForceLabelUpdate();
}

// The reverse direction of ApplyPasswordMasking: the field is the source and the toggle follows.
// Show methods use it so that the toggle matches the field's present masking, without raising the
// toggle's change event.
void SyncToggleFromMasking(ostrel::canvas::Toggle* toggle, const InputField* field) {
  if (toggle == nullptr || field == nullptr) return;
  toggle->SetIsOnWithoutNotify(field->contentType() == InputField::ContentType::Password);
}

// --- SSOBasePanel ---------------------------------------------------------------------

void SSOBasePanel::Show() {
  // Leaving waiting mode makes every assigned button interactable, whatever the panel's
  // requirements. Derived panels must therefore set their button states after this call, not
  // before it.
  SwitchWaitingPanelMode(false, -1);
  gameObject()->SetActive(true);
  SetActive(_topPanel, true);
}

// Only visibility changes; fields, button states and messages stay as they are until the next
// Show. The top panel is a separate object and has to be switched along with this one.
void SSOBasePanel::Hide() {
  gameObject()->SetActive(false);
  SetActive(_topPanel, false);
}

// Waiting blocks all buttons but spins only the chosen one. With three buttons and (true, 1),
// button 1 shows its indicator and 0, 1 and 2 are all disabled; (false, -1) stops the indicators
// and enables all three.
void SSOBasePanel::SwitchWaitingPanelMode(bool waiting, int waitingButtonIndex) {
  // This only warns: -1 matches no button, so the panel is still blocked, but without a spinner to
  // show why.
  if (waiting && waitingButtonIndex == -1)
    KelvLogger::Warning(_kModuleName,
                        "In " + gameObject()->name() + " you may want to specify a \"waitingButtonIndex\"");
  for (size_t i = 0; i < _buttons.size(); ++i) {
    ostrel::canvas::Button* button = _buttons[i].get();
    if (button == nullptr) continue;
    // A button with an indicator component is switched through that component, which handles both
    // the spinner and the interactable state; a plain button has only the latter.
    if (auto* indicator = button->GetComponent<Utils::ActivityIndicatorButton>()) {
      indicator->SetWaiting(waiting && static_cast<int>(i) == waitingButtonIndex);
      indicator->SetInteractable(!waiting);
    } else {
      button->SetInteractable(!waiting);
    }
  }
}

bool SSOBasePanel::IsYesInteractable() const {
  const ostrel::canvas::Button* yes = ButtonAt(1);
  return yes != nullptr && yes->interactable();
}

// An index with no button behind it is ignored, so a panel may lack the optional buttons.
void SSOBasePanel::SetButtonInteractable(size_t index, bool interactable) {
  if (ostrel::canvas::Button* button = ButtonAt(index)) button->SetInteractable(interactable);
}

// --- SSOLoginAndPasswordPanel ---------------------------------------------------------

void SSOLoginAndPasswordPanel::Awake() {
  Utils::ModifyInputFieldOnEndEditBehaviour::ModifyBehaviour(_ui.inputField.get());
  Utils::ModifyInputFieldOnEndEditBehaviour::ModifyBehaviour(_ui.passwordInputField.get());
}

std::string SSOLoginAndPasswordPanel::LoginText() const { return TextOf(_ui.inputField); }
void SSOLoginAndPasswordPanel::SetLoginText(const std::string& text) { SetTextOf(_ui.inputField, text); }
std::string SSOLoginAndPasswordPanel::PasswordText() const { return TextOf(_ui.passwordInputField); }
void SSOLoginAndPasswordPanel::SetPasswordText(const std::string& text) { SetTextOf(_ui.passwordInputField, text); }

// At least four chars are needed: "abc" fails and "abcd" passes. The size counts chars of the
// std::string, not displayed letters.
bool SSOLoginAndPasswordPanel::AreLoginRequirementsMet() const { return LoginText().size() > 3; }
bool SSOLoginAndPasswordPanel::AreRequirementsMet() const {
  return AreLoginRequirementsMet() && !PasswordText().empty();
}

// The argument has three cases. No value keeps the login text but clears the password, an empty
// string clears both, and a login such as "anna" replaces the login text and keeps the password.
void SSOLoginAndPasswordPanel::Show(const std::optional<std::string>& initialLogin) {
  if (initialLogin) SetLoginText(*initialLogin);
  SetActive(_ui.errorIndicator, false);
  SyncToggleFromMasking(_ui.showPasswordToggle.get(), _ui.passwordInputField.get());
  if (!initialLogin || initialLogin->empty()) SetPasswordText("");
  SSOBasePanel::Show();
  // Must follow the base Show, which has just enabled all buttons regardless of the field
  // contents.
  UpdateUI();
}

// Runs on each reported edit, so an old error vanishes as soon as the user types. With login
// "anna" and no password, button 1 is disabled while button 2, which needs the login alone, is
// enabled.
void SSOLoginAndPasswordPanel::UpdateUI() {
  SetActive(_ui.errorIndicator, false);
  SetButtonInteractable(1, AreRequirementsMet());
  SetButtonInteractable(2, AreLoginRequirementsMet());
}

void SSOLoginAndPasswordPanel::OnValueChanged(const std::string&) { UpdateUI(); }

// Call this after Show or an edit, since both go through UpdateUI, which hides the indicator
// again. An empty text serves as the request to hide it.
void SSOLoginAndPasswordPanel::DisplayErrorMessage(const std::string& text) {
  if (text.empty()) {
    SetActive(_ui.errorIndicator, false);
    return;
  }
  SetActive(_ui.errorIndicator, true);
  if (auto* label = _ui.errorMessage.get()) label->SetText(text);
}

bool SSOLoginAndPasswordPanel::IsErrorShown() const {
  const ostrel::GameObject* indicator = _ui.errorIndicator.get();
  return indicator != nullptr && indicator->activeSelf();
}

// Focuses the login field, then moves to the end of its text so that typing continues after what
// is already there.
void SSOLoginAndPasswordPanel::SelectInputFieldContent() {
  InputField* field = _ui.inputField.get();
  if (field == nullptr) return;
  field->Select();
  field->ActivateInputField();
  field->MoveTextEnd();
}

void SSOLoginAndPasswordPanel::ToggleInputFieldContentType() {
  ApplyPasswordMasking(_ui.passwordInputField.get(), _ui.showPasswordToggle.get());
}

// --- SSOCreateNewAccountPanel ---------------------------------------------------------

void SSOCreateNewAccountPanel::Awake() {
  Utils::ModifyInputFieldOnEndEditBehaviour::ModifyBehaviour(_ui.loginNameInputField.get());
  Utils::ModifyInputFieldOnEndEditBehaviour::ModifyBehaviour(_ui.passwordInputField.get());
}

std::string SSOCreateNewAccountPanel::Email() const { return TextOf(_ui.loginNameInputField); }
void SSOCreateNewAccountPanel::SetEmail(const std::string& email) { SetTextOf(_ui.loginNameInputField, email); }
std::string SSOCreateNewAccountPanel::Password() const { return TextOf(_ui.passwordInputField); }
void SSOCreateNewAccountPanel::SetPassword(const std::string& password) {
  SetTextOf(_ui.passwordInputField, password);
}

// A well-formed address is not enough: the state must also be Available, which arrives through
// ShowLoginNameState. SetEmail leaves the state alone, so after a change of address the caller has
// to report a new state.
bool SSOCreateNewAccountPanel::AreRequirementsMet() const {
  const std::string email = Email();
  return !email.empty() && Utils::EmailFormatValidator::IsValidEmail(email) && !Password().empty() &&
         _currentState == LoginState::Available;
}

void SSOCreateNewAccountPanel::Show() {
  SetEmail("");
  SetPassword("");
  _currentState = LoginState::Empty;
  ShowLoginNameState(LoginState::Empty);
  // -1 lies outside the levels 0 to 4 and so hides the strength message.
  ShowPasswordStrength(-1);
  SyncToggleFromMasking(_ui.showPasswordToggle.get(), _ui.passwordInputField.get());
  SSOBasePanel::Show();
  // The calls above already refreshed button 1, but the base Show enabled it again; with the
  // fields empty this disables it.
  RefreshYes();
}

// Records the state as well as drawing it, so this is how a lookup result reaches
// AreRequirementsMet. The spinner shows only while Searching; Empty falls to the default branch,
// which hides both message and spinner.
void SSOCreateNewAccountPanel::ShowLoginNameState(LoginState state) {
  _currentState = state;
  switch (state) {
    case LoginState::Searching:
      HideLabel(_ui.loginNameMessage);
      SetActive(_ui.searchingLoginNameSpinner, true);
      break;
    case LoginState::Available:
      ShowLabel(_ui.loginNameMessage, LocalizedString("SSO.CreateNewAccountPanel.LoginNameAvailable"),
                _ui.validLoginNameColor);
      SetActive(_ui.searchingLoginNameSpinner, false);
      break;
    case LoginState::Unavailable:
      ShowLabel(_ui.loginNameMessage, LocalizedString("SSO.CreateNewAccountPanel.LoginNameUnAvailable"),
                _ui.invalidLoginNameColor);
      SetActive(_ui.searchingLoginNameSpinner, false);
      break;
    case LoginState::BadFormat:
      ShowLabel(_ui.loginNameMessage, LocalizedString("SSO.Error.LoginOrEmailBadlyFormatted"),
                _ui.invalidLoginNameColor);
      SetActive(_ui.searchingLoginNameSpinner, false);
      break;
    default:
      HideLabel(_ui.loginNameMessage);
      SetActive(_ui.searchingLoginNameSpinner, false);
      break;
  }
  RefreshYes();
}

void SSOCreateNewAccountPanel::ShowPasswordStrength(int level) {
  // Levels 0 and 1 use the weak color, 2 the medium one, 3 and 4 the strong one. Level 3, for
  // example, looks up the key ending in "PasswordLevel3".
  if (level >= 0 && level <= 4) {
    const ostrel::Color color =
        level <= 1 ? _ui.weakPasswordColor : level == 2 ? _ui.mediumPasswordColor : _ui.strongPasswordColor;
    ShowLabel(_ui.passwordMessage, LocalizedString("SSO.CreateNewAccountPanel.PasswordLevel" + std::to_string(level)),
              color);
  } else {
    HideLabel(_ui.passwordMessage);
  }
  // The level itself does not gate button 1, so a weak password is accepted; the refresh picks up
  // whether the password is now empty.
  RefreshYes();
}

void SSOCreateNewAccountPanel::RefreshYes() { SetButtonInteractable(1, AreRequirementsMet()); }

void SSOCreateNewAccountPanel::ToggleInputFieldContentType() {
  ApplyPasswordMasking(_ui.passwordInputField.get(), _ui.showPasswordToggle.get());
}

// --- SSOConfirmNewAccountPanel --------------------------------------------------------

void SSOConfirmNewAccountPanel::Awake() {
  Utils::ModifyInputFieldOnEndEditBehaviour::ModifyBehaviour(_ui.passwordInputField.get());
}

std::string SSOConfirmNewAccountPanel::Password() const { return TextOf(_ui.passwordInputField); }
void SSOConfirmNewAccountPanel::SetPassword(const std::string& password) {
  SetTextOf(_ui.passwordInputField, password);
}

std::string SSOConfirmNewAccountPanel::Location() const {
  const ostrel::canvas::Dropdown* dropdown = _ui.locationDropdown.get();
  if (dropdown == nullptr) return {};
  if (const ostrel::canvas::Text* caption = dropdown->captionText.get()) return caption->text();
  return {};
}

// Only checks that something was typed. Whether it equals the first password is decided by the
// caller and passed to ShowMatchingPasswords.
bool SSOConfirmNewAccountPanel::AreRequirementsMet() const { return !Password().empty(); }

void SSOConfirmNewAccountPanel::Show() {
  SetPassword("");
  if (ostrel::canvas::Dropdown* dropdown = _ui.locationDropdown.get()) dropdown->SetValueWithoutNotify(0);
  SyncToggleFromMasking(_ui.showPasswordToggle.get(), _ui.passwordInputField.get());
  HideNotMachingMessage();
  SSOBasePanel::Show();
  // The password was just emptied, so this turns button 1 off after the base Show turned it on.
  SetButtonInteractable(1, AreRequirementsMet());
}

void SSOConfirmNewAccountPanel::ShowPasswordNotMatchinMessage() {
  ShowLabel(_ui.passwordMessage, LocalizedString("SSO.Error.ConfirmationNotMatchingPassword"),
            _ui.weakPasswordColor);
}

void SSOConfirmNewAccountPanel::HideNotMachingMessage() { HideLabel(_ui.passwordMessage); }

// The mismatch is not stored separately; the active flag of the label's object is the state, set
// and cleared by the two message methods above.
bool SSOConfirmNewAccountPanel::IsMismatchShown() const {
  const ostrel::canvas::RichTextLabel* label = _ui.passwordMessage.get();
  return label != nullptr && label->gameObject()->activeSelf();
}

// Changes only button 1; the mismatch message has its own methods. A match still leaves the button
// disabled when the confirmation is empty, as when both passwords are empty.
void SSOConfirmNewAccountPanel::ShowMatchingPasswords(bool matching) {
  SetButtonInteractable(1, matching && AreRequirementsMet());
}

void SSOConfirmNewAccountPanel::LocationOption(int index) {
  ostrel::canvas::Dropdown* dropdown = _ui.locationDropdown.get();
  if (dropdown == nullptr) return;
  // Out-of-range indexes are dropped and the current choice stays. Unlike the reset in Show, this
  // uses the notifying setter.
  if (index >= 0 && index < static_cast<int>(dropdown->options().size())) dropdown->SetValue(index);
}

void SSOConfirmNewAccountPanel::ToggleInputFieldContentType() {
  ApplyPasswordMasking(_ui.passwordInputField.get(), _ui.showPasswordToggle.get());
}

// --- SSOValidateNewAccountPanel -------------------------------------------------------

bool SSOValidateNewAccountPanel::SubscribeToNewsletter() const {
  const ostrel::canvas::Toggle* toggle = _ui.userSubscribeNewsletterToggle.get();
  return toggle != nullptr && toggle->isOn();
}

void SSOValidateNewAccountPanel::SetSubscribeToNewsletter(bool subscribe) {
  if (auto* toggle = _ui.userSubscribeNewsletterToggle.get()) toggle->SetIsOnWithoutNotify(subscribe);
}

// An unassigned age toggle counts as not confirmed, which keeps button 1 disabled.
bool SSOValidateNewAccountPanel::AreRequirementsMet() const {
  const ostrel::canvas::Toggle* toggle = _ui.userHasRequiredAgeToggle.get();
  return toggle != nullptr && toggle->isOn();
}

void SSOValidateNewAccountPanel::Show() {
  if (auto* toggle = _ui.userHasRequiredAgeToggle.get()) toggle->SetIsOnWithoutNotify(false);
  // The subscription starts switched off on each showing, so it takes a deliberate choice by the
  // user; it does not affect button 1.
  SetSubscribeToNewsletter(false);
  SSOBasePanel::Show();
  RefreshYes();
}

// The toggle is set without notification, so this can serve as its change handler without
// triggering itself again.
void SSOValidateNewAccountPanel::HasRequiredAge(bool on) {
  if (auto* toggle = _ui.userHasRequiredAgeToggle.get()) toggle->SetIsOnWithoutNotify(on);
  RefreshYes();
}

void SSOValidateNewAccountPanel::RefreshYes() { SetButtonInteractable(1, AreRequirementsMet()); }

// --- SSOWelcomePanel ------------------------------------------------------------------

void SSOWelcomePanel::Show(bool) {
  SSOBasePanel::Show();
  SetButtonInteractable(0, true);
  SetButtonInteractable(1, true);
}

// The text is ignored: this panel has no requirements, so both buttons stay enabled.
void SSOWelcomePanel::OnValueChanged(const std::string&) {
  SetButtonInteractable(0, true);
  SetButtonInteractable(1, true);
}

namespace {

// The user as the log names them: by id, never by address.
std::string LoggedUser(const Network::OAuthGate* gate) {
  // The conditional produces a temporary, which the const reference keeps alive until the function
  // returns. A missing gate or missing details give "user #?".
  const auto& details = gate != nullptr ? gate->UserDetails() : nullptr;
  return details ? "user #" + std::to_string(details->UserId()) : std::string("user #?");
}

}  // namespace

// Works in two steps: fetch the list of offered subscriptions, then send all their ids in one
// update. False returns at once and does not unsubscribe anyone. The gate is held as a raw pointer
// in both callbacks, so it must outlive both requests.
void SSOWelcomePanel::SubscribeToNewsletters(bool subscribe) {
  if (!subscribe) return;
  namespace R = Network::RestApi;
  Network::OAuthGate* gate = ShellOAuthGate();
  if (gate == nullptr) {
    ostrel::Debug::LogError("No OAuth gate: the newsletter subscriptions are not sent");
    return;
  }
  std::shared_ptr<R::SubscriptionsGetListEndpoint> list;
  // Creating the endpoint can throw; the failure is logged here so that it does not reach the
  // caller.
  try {
    list = std::make_shared<R::SubscriptionsGetListEndpoint>(std::nullopt, gate);
  } catch (const std::exception& refused) {
    ostrel::Debug::LogError(std::string("The newsletter list request was refused: ") + refused.what());
    return;
  }
  // Capturing list in its own callback keeps the endpoint alive after this function returns, for
  // as long as the callback is held. The edit request below does the same.
  list->Execute([gate, list](std::shared_ptr<R::UserSubscriptionGetSubscriptionData> data, Network::WebErrorPtr error) {
    // An answer with neither error nor data counts as a failure too, logged with status -1 and
    // code "no_data".
    if (error || !data) {
      const int status = error ? error->status : -1;
      const std::string code = error ? error->error : std::string("no_data");
      ostrel::Debug::LogError("Error " + std::to_string(status) +
                              " while gathering the list of available subscription newsletter : " + code);
      return;
    }
    // Entries with ids 3 and 7 give {3, 7}. If the answer carries no list, the vector stays empty
    // and the update is still sent.
    std::vector<int32_t> ids;
    if (data->Subscriptions())
      for (const auto& s : *data->Subscriptions()) ids.push_back(s.Id);
    std::shared_ptr<R::UserSubscriptionsEditSubscriptionsEndpoint> edit;
    // This runs inside the list request's callback, so the outer try no longer covers it and a
    // second one is needed.
    try {
      edit = std::make_shared<R::UserSubscriptionsEditSubscriptionsEndpoint>(ids, std::nullopt, gate);
    } catch (const std::exception& refused) {
      ostrel::Debug::LogError(std::string("The newsletter update was refused: ") + refused.what());
      return;
    }
    edit->Execute([gate, edit](Network::WebErrorPtr e) {
      if (e) {
        ostrel::Debug::LogError("Error " + std::to_string(e->status) + " while gathering newsletter for user '" +
                                LoggedUser(gate) + "' : " + e->error);
      } else {
        ostrel::Debug::Log("Newsletters subscriptions for user '" + LoggedUser(gate) + "' : has been updated");
      }
    });
  });
}

// --- SSOOKPanel -----------------------------------------------------------------------

void SSOOKPanel::Show(const std::string& title, const std::string& message, std::function<void()> okAction,
                      MessageType type) {
  if (auto* label = _ui.title.get()) label->SetText(title);
  if (auto* label = _ui.message.get()) label->SetText(message);
  SetActive(_ui.standardIllustration, type == MessageType::Standard);
  SetActive(_ui.errorIllustration, type == MessageType::Error);
  // Replaces an earlier action that was never run. An empty function is allowed and makes the OK
  // button do nothing.
  _onOkAction = std::move(okAction);
  _type = type;
  SetOkWaiting(false);
  gameObject()->SetActive(true);
}

// The stored action is kept, so HasAction can still be true while the panel is hidden.
void SSOOKPanel::Hide() { gameObject()->SetActive(false); }

void SSOOKPanel::OnOkButtonClicked() {
  if (!_onOkAction) return;
  // The action is taken out before it runs, so a second click does nothing, and an action that
  // calls Show again can store a new one without it being cleared afterwards. The explicit null is
  // needed because a moved-from std::function has an unspecified value.
  std::function<void()> action = std::move(_onOkAction);
  _onOkAction = nullptr;
  action();
}

void SSOOKPanel::SetOkWaiting(bool waiting) {
  ostrel::canvas::Button* ok = _ui.okButton.get();
  if (ok == nullptr) return;
  if (auto* indicator = ok->GetComponent<Utils::ActivityIndicatorButton>()) indicator->SetWaiting(waiting);
  // Set on the button in either case, so it is blocked while waiting even when it has no indicator
  // component.
  ok->SetInteractable(!waiting);
}

}  // namespace KelvaneNet::UserInterface::SSO
