/*
 * Drives two e-mail dialogs from their button and input handlers, with the account state read from
 * the shell's OAuth gate. A handler checks its guards, builds an endpoint, marks the button as
 * waiting and keeps the endpoint in _endpoint; the reply is accepted while that same endpoint is
 * still stored. The update dialog reports through its callback and leaves closing to its owner.
 * The validated-account dialog reports through Dismiss, which fades it out, destroys it and then
 * runs the completion. Callbacks hold a Ref instead of a raw this, because the dialog may be gone
 * when they run.
 */
#include "sdk/ui/email_popups.h"

#include <exception>

#include "online/api_records.h"
#include "online/oauth_gate.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "sdk/core/core_application.h"
#include "sdk/core/email_format_validator.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/kelv_tester.h"
#include "sdk/core/utility_components.h"
#include "sdk/ui/alert.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/sso_panels.h"
#include "sdk/ui/templates.h"

namespace KelvaneNet::UserInterface::SSO {

namespace R = Network::RestApi;
using Utils::KelvLogger;

namespace {

void SetActive(const ostrel::Ref<ostrel::GameObject>& object, bool active) {
  if (ostrel::GameObject* go = object.get()) go->SetActive(active);
}

void SetWaiting(const ostrel::Ref<Utils::ActivityIndicatorButton>& button, bool waiting) {
  if (Utils::ActivityIndicatorButton* b = button.get()) b->SetWaiting(waiting);
}

// Finds the waiting indicator that sits on the same object as a plain button. It gives null when
// the button is unset or has no such component, so callers test the result before use.
Utils::ActivityIndicatorButton* IndicatorOf(const ostrel::Ref<ostrel::canvas::Button>& button) {
  ostrel::canvas::Button* b = button.get();
  return b != nullptr ? b->GetComponent<Utils::ActivityIndicatorButton>() : nullptr;
}

bool IsValid(const std::string& email) { return !email.empty() && Utils::EmailFormatValidator::IsValidEmail(email); }

std::shared_ptr<const R::User> CurrentUser() {
  Network::OAuthGate* gate = ShellOAuthGate();
  return gate != nullptr ? gate->UserDetails() : nullptr;
}

// Empty both when nobody is signed in and when the user record has no address. Callers that must
// tell the two apart need CurrentUser.
std::optional<std::string> CurrentEmail() {
  auto user = CurrentUser();
  return user ? user->Email() : std::nullopt;
}

}  // namespace

// --- ClosingPopUp ---------------------------------------------------------------------

void ClosingPopUp::Close(std::function<void()> after) {
  if (_closing) return;
  _closing = true;
  ostrel::Ref<ClosingPopUp> self(this);
  // `after` is parked in the object and run from OnDestroy, so it starts when the pop-up is really
  // being destroyed and not merely when destruction is requested. If the object vanished during
  // the fade, self resolves to null and `after` does not run.
  auto destroy = [self, after] {
    ClosingPopUp* p = self.get();
    if (p == nullptr) return;
    p->_afterDestroy = after;
    ostrel::Object::Destroy(p->gameObject());
  };
  // Without a ResponsivePopUp there is nothing to fade, so destruction is requested at once.
  if (auto* popUp = GetComponent<ResponsivePopUp>()) popUp->FadeOut(destroy);
  else destroy();
}

// Destruction that did not come through Close finds _afterDestroy empty and runs nothing. The
// callback is moved to a local and the member cleared before the call, so it cannot run a second
// time.
void ClosingPopUp::OnDestroy() {
  if (!_afterDestroy) return;
  std::function<void()> after = std::move(_afterDestroy);
  _afterDestroy = nullptr;
  after();
}

// --- UpdateEmailPopUp -----------------------------------------------------------------

void UpdateEmailPopUp::Awake() {
  if (!_ui.emailInputField || !_ui.submitButton)
    KelvLogger::Error(_kModuleName, "The template did not set the pop-up's fields");
}

// Clearing _completed arms the pop-up for one more answer. The refresh gives the submit button a
// state that matches whatever text the template starts with.
void UpdateEmailPopUp::Init(std::function<void(bool)> onComplete) {
  _onComplete = std::move(onComplete);
  _completed = false;
  RefreshSubmit();
}

std::string UpdateEmailPopUp::Email() const {
  const ostrel::canvas::InputField* field = _ui.emailInputField.get();
  return field != nullptr ? field->text() : std::string();
}

void UpdateEmailPopUp::SetEmail(const std::string& email) {
  if (ostrel::canvas::InputField* field = _ui.emailInputField.get()) field->SetText(email);
  RefreshSubmit();
}

bool UpdateEmailPopUp::AreRequirementsMet() const { return IsValid(Email()); }

void UpdateEmailPopUp::RefreshSubmit() {
  ostrel::canvas::Button* submit = _ui.submitButton.get();
  // While a request is in flight the button keeps the disabled state set at sending, even if the
  // text is edited to another valid address.
  if (submit == nullptr || _endpoint) return;
  submit->SetInteractable(AreRequirementsMet());
}

void UpdateEmailPopUp::OnEmailValueChanged(const std::string&) { RefreshSubmit(); }

// Ending the edit submits just like a click, so it passes through the same guards; an invalid
// address is silently ignored.
void UpdateEmailPopUp::OnEmailEndEdit(const std::string&) { OnYesButtonClicked(); }

void UpdateEmailPopUp::OnYesButtonClicked() {
  // One request at a time: an edit's end and a click would otherwise send two.
  if (_endpoint || _completed || _closing || !AreRequirementsMet()) return;
  const ToggleButton* newsletter = _ui.subscribeToNewsletterButton.get();
  std::shared_ptr<R::UserEmailNewsletterUpdateEndpoint> endpoint;
  // The endpoint's constructor can throw. Nothing has been marked as waiting at that point, so the
  // failure is logged and reported as false with no state to undo.
  try {
    endpoint = std::make_shared<R::UserEmailNewsletterUpdateEndpoint>(Email(), newsletter != nullptr && newsletter->IsOn(),
                                                                      ShellOAuthGate());
  } catch (const std::exception& refused) {
    KelvLogger::Error(_kModuleName, refused.what());
    Complete(false);
    return;
  }
  if (auto* indicator = IndicatorOf(_ui.submitButton)) indicator->SetWaiting(true);
  if (ostrel::canvas::Button* submit = _ui.submitButton.get()) submit->SetInteractable(false);
  _endpoint = endpoint;
  // The raw pointer serves as an identity tag and is not dereferenced. Capturing the shared_ptr
  // instead would make the callback an owner of its own endpoint.
  const R::UserEmailNewsletterUpdateEndpoint* raw = endpoint.get();
  ostrel::Ref<UpdateEmailPopUp> self(this);
  endpoint->Execute([self, raw](Network::WebErrorPtr error) {
    UpdateEmailPopUp* p = self.get();
    // After No, _endpoint is empty and differs from raw, so a late reply changes nothing and
    // cannot report a second result.
    if (p == nullptr || p->_endpoint.get() != raw) return;
    // The reset must come before RefreshSubmit, which returns early while _endpoint is set and
    // would leave the button disabled.
    p->_endpoint.reset();
    if (auto* indicator = IndicatorOf(p->_ui.submitButton)) indicator->SetWaiting(false);
    p->RefreshSubmit();
    p->Complete(error == nullptr);
  });
}

void UpdateEmailPopUp::OnNoButtonClicked() {
  // Moving the pointer out empties the member before Abort runs, so a reply raised from inside
  // Abort would already fail the identity check in the callback.
  if (auto endpoint = std::move(_endpoint)) endpoint->Abort();
  _endpoint.reset();
  Complete(false);
}

// The flag is set before the callback runs, so a callback that leads back here, or a second press
// of No, reports nothing more. The pop-up stays open until the receiver of the result calls Close.
void UpdateEmailPopUp::Complete(bool updated) {
  if (_completed) return;
  _completed = true;
  if (_onComplete) _onComplete(updated);
}

// --- ValidatedAccountPopUp ------------------------------------------------------------

bool ValidatedAccountPopUp::IsAccountAcceptable(const R::User* user, double allowedDays, const ostrel::DateTime& now) {
  if (user == nullptr) return false;
  if (user->Validated() && *user->Validated()) return true;
  // The record's date carries no zone: it is read as the device's local time.
  if (!user->JoinDate()) return false;
  // The limit itself is excluded: with 7 allowed days, an account 6.9 days old passes and one
  // exactly 7.0 days old does not. Fractions of a day count, since TotalDays is not rounded.
  return (now - *user->JoinDate()).TotalDays() < allowedDays;
}

// An acceptable account gets its answer before this call returns. Otherwise the completion travels
// to the pop-up and runs after that has been dismissed and destroyed.
void ValidatedAccountPopUp::CheckRequiredValidatedAccount(std::function<void(bool)> completion,
                                                          double numberOfDaysAllowedWithoutAccountConfirmation) {
  auto user = CurrentUser();
  if (IsAccountAcceptable(user.get(), numberOfDaysAllowedWithoutAccountConfirmation, ostrel::DateTime::Now())) {
    if (completion) completion(true);
    return;
  }
  _InstantiateValidatedAccountPopUp(std::move(completion));
}

void ValidatedAccountPopUp::_InstantiateValidatedAccountPopUp(std::function<void(bool)> completion) {
  if (ostrel::FindObjectOfType<ValidatedAccountPopUp>(true) != nullptr) {
    Utils::KelvTester::Test(false, Utils::KelvLogger::Severity::Error, _kModuleName, "Try to ValidatedAccountPopUp twice");
    return;
  }
  Foundation::CoreApplication* app =
      Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance() : nullptr;
  const auto skin = app != nullptr ? app->InterfaceSkin : nullptr;
  ostrel::GameObject* go = InstantiateInterfaceTemplate(
      skin ? std::string_view(skin->validatedAccountPopUpPrefab) : std::string_view(), _kModuleName);
  ValidatedAccountPopUp* popUp = go != nullptr ? go->GetComponent<ValidatedAccountPopUp>() : nullptr;
  if (popUp == nullptr) {
    // The template was created but lacks the expected component, so the object is destroyed here
    // instead of being left on screen without a controller.
    if (go != nullptr) ostrel::Object::Destroy(go);
    KelvLogger::Error(_kModuleName, "No validated-account template in the interface skin: the pop-up is not shown");
    return;
  }
  popUp->_Init(std::move(completion));
}

// Each enabling returns to the confirm panel but keeps the help message index, so the text resumes
// where it was.
void ValidatedAccountPopUp::OnEnable() {
  SetActive(_confirmAccountPanel, true);
  SetActive(_changeEmailPanel, false);
  _UpdateHelpMessage();
  SetActionsUsable(true);
  // A subscription id below zero means not subscribed. The check keeps repeated enabling from
  // adding a second handler.
  if (Network::OAuthGate* gate = ShellOAuthGate(); gate != nullptr && _subscription < 0) {
    ostrel::Ref<ValidatedAccountPopUp> self(this);
    _subscription = gate->OnUserDetailsUpdated.Add([self](const std::shared_ptr<const R::User>& user) {
      ValidatedAccountPopUp* p = self.get();
      // The dismissal Try again started already reports the outcome.
      if (p == nullptr || p->_closing || p->_refreshing) return;
      // Details can also be updated by something other than Try again. If they then show a
      // validated account, the pop-up answers true without a click.
      if (user && user->Validated() && *user->Validated()) p->Dismiss(true);
    });
  }
}

void ValidatedAccountPopUp::OnDisable() {
  // The gate is left alone while the application quits. Otherwise the id goes back to -1, so the
  // next OnEnable subscribes again.
  if (_subscription < 0 || ostrel::Application::isQuitting()) return;
  if (Network::OAuthGate* gate = ShellOAuthGate()) gate->OnUserDetailsUpdated.Remove(_subscription);
  _subscription = -1;
}

// Index 0 takes the default branch. Message 2 has the current address appended, or nothing when
// there is none. The dot whose position equals the index gets alpha 1 and the others 0.25, with
// their colour kept; unset dots are skipped.
void ValidatedAccountPopUp::_UpdateHelpMessage() {
  std::string text;
  switch (_currentHelpMessageIndex) {
    case 1: text = LocalizedString("SSO.ValidatedAccountMessageBoxController.HelpMessage1"); break;
    case 2:
      text = LocalizedString("SSO.ValidatedAccountMessageBoxController.HelpMessage2") + CurrentEmail().value_or("");
      break;
    case 3: text = LocalizedString("SSO.ValidatedAccountMessageBoxController.HelpMessage3"); break;
    default: text = LocalizedString("SSO.ValidatedAccountMessageBoxController.Message"); break;
  }
  if (ostrel::canvas::RichTextLabel* label = _message.get()) label->SetText(text);
  for (size_t i = 0; i < _messageIndexIndicator.size(); ++i) {
    ostrel::canvas::Image* dot = _messageIndexIndicator[i].get();
    if (dot == nullptr) continue;
    ostrel::Color color = dot->color();
    color.a = static_cast<int>(i) == _currentHelpMessageIndex ? 1.0f : 0.25f;
    dot->SetColor(color);
  }
}

void ValidatedAccountPopUp::OnMessageButtonClicked() {
  // The remainder wraps the index: with four messages, 3 is followed by 0.
  _currentHelpMessageIndex = (_currentHelpMessageIndex + 1) % _helpMessagesCount;
  _UpdateHelpMessage();
}

void ValidatedAccountPopUp::SetActionsUsable(bool usable) {
  // Without user details there is no address to send to or to change.
  const bool hasUser = CurrentUser() != nullptr && CurrentEmail().has_value();
  if (auto* b = _sendAgainButton.get()) b->SetInteractable(usable && hasUser);
  if (auto* b = _changeEmailButton.get()) b->SetInteractable(usable && hasUser);
  // Try again does not depend on a user, because it is the action that can fetch the missing
  // details.
  if (auto* b = _tryAgainButton.get()) b->SetInteractable(usable);
}

void ValidatedAccountPopUp::AbortRequest() {
  if (auto endpoint = std::move(_endpoint)) endpoint->Abort();
  _endpoint.reset();
}

// The sole way to report an outcome here. The request is aborted first, then the completion moves
// into the closing callback, because the members are going away by the time it runs. Later calls
// stop at _closing, so one result is delivered.
void ValidatedAccountPopUp::Dismiss(bool success) {
  if (_closing) return;
  AbortRequest();
  std::function<void(bool)> completion = std::move(_completion);
  _completion = nullptr;
  Close([completion, success] {
    if (completion) completion(success);
  });
}

void ValidatedAccountPopUp::OnCloseButtonClicked() { Dismiss(false); }

void ValidatedAccountPopUp::OnSendAgainButtonClicked() {
  if (_closing) return;
  const std::optional<std::string> email = CurrentEmail();
  if (!email) return;
  AbortRequest();
  std::shared_ptr<R::UserEmailNewsletterUpdateEmailEndpoint> endpoint;
  try {
    // Sending again submits the unchanged current address through the same endpoint that changes
    // it.
    endpoint = std::make_shared<R::UserEmailNewsletterUpdateEmailEndpoint>(*email, ShellOAuthGate());
  } catch (const std::exception& refused) {
    KelvLogger::Error(_kModuleName, refused.what());
    return;
  }
  SetWaiting(_sendAgainButton, true);
  SetActionsUsable(false);
  _endpoint = endpoint;
  const auto* raw = endpoint.get();
  ostrel::Ref<ValidatedAccountPopUp> self(this);
  // Success and failure end alike: the indicator stops and the buttons become usable, with the
  // pop-up still open.
  endpoint->Execute([self, raw](Network::WebErrorPtr) {
    ValidatedAccountPopUp* p = self.get();
    if (p == nullptr || p->_closing || p->_endpoint.get() != raw) return;
    p->_endpoint.reset();
    SetWaiting(p->_sendAgainButton, false);
    p->SetActionsUsable(true);
  });
}

void ValidatedAccountPopUp::OnTryAgainButtonClicked() {
  if (_closing || _refreshing) return;
  Network::OAuthGate* gate = ShellOAuthGate();
  SetWaiting(_tryAgainButton, true);
  SetActionsUsable(false);
  // While this is set, the details subscription ignores updates, so the refresh started here is
  // judged once, in `done`.
  _refreshing = true;
  ostrel::Ref<ValidatedAccountPopUp> self(this);
  auto done = [self] {
    ValidatedAccountPopUp* p = self.get();
    if (p == nullptr) return;
    // Cleared even when the pop-up is already closing; only the button work is skipped in that
    // case.
    p->_refreshing = false;
    if (p->_closing) return;
    SetWaiting(p->_tryAgainButton, false);
    auto user = CurrentUser();
    if (user && user->Validated() && *user->Validated()) p->Dismiss(true);
    else p->SetActionsUsable(true);
  };
  // With no gate there is nothing to fetch, so `done` runs directly and restores the buttons.
  if (gate != nullptr) gate->UpdateUserDetails(done, false);
  else done();
}

void ValidatedAccountPopUp::OnChangeEmailButtonClicked() {
  const std::optional<std::string> email = CurrentEmail();
  if (_closing || !email) return;
  SetActive(_confirmAccountPanel, false);
  SetActive(_changeEmailPanel, true);
  SetActive(_errorIndicator, false);
  // The text is set without a change event, so the handler is called by hand on the next line to
  // bring the submit button up to date.
  if (ostrel::canvas::InputField* field = _emailInputField.get()) field->SetTextWithoutNotify(*email);
  OnEmailValueChanged(*email);
}

bool ValidatedAccountPopUp::_IsNewEmailValid() const {
  const ostrel::canvas::InputField* field = _emailInputField.get();
  return field != nullptr && IsValid(field->text());
}

void ValidatedAccountPopUp::OnEmailValueChanged(const std::string&) {
  if (ostrel::canvas::Button* submit = _submitButton.get()) submit->SetInteractable(!_endpoint && _IsNewEmailValid());
}

void ValidatedAccountPopUp::ShowError(const std::string& text) {
  if (ostrel::canvas::RichTextLabel* label = _errorMessage.get()) label->SetText(text);
  SetActive(_errorIndicator, true);
}

void ValidatedAccountPopUp::OnConfirmEmailChangeClicked() {
  if (_closing || _endpoint || !_IsNewEmailValid()) return;
  // The direct dereference relies on _IsNewEmailValid, which has just returned false for a missing
  // field.
  const std::string email = _emailInputField->text();
  // An exact, case-sensitive comparison. With no current address the right side is empty and
  // cannot equal a valid one, so the request goes ahead.
  if (email == CurrentEmail().value_or("")) {
    ShowError(LocalizedString("SSO.ValidatedAccountMessageBoxController.ChangeEmailIdentical"));
    return;
  }
  SetActive(_errorIndicator, false);
  std::shared_ptr<R::UserEmailNewsletterUpdateEmailEndpoint> endpoint;
  try {
    endpoint = std::make_shared<R::UserEmailNewsletterUpdateEmailEndpoint>(email, ShellOAuthGate());
  } catch (const std::exception& refused) {
    KelvLogger::Error(_kModuleName, refused.what());
    return;
  }
  if (auto* indicator = IndicatorOf(_submitButton)) indicator->SetWaiting(true);
  if (ostrel::canvas::Button* submit = _submitButton.get()) submit->SetInteractable(false);
  _endpoint = endpoint;
  const auto* raw = endpoint.get();
  ostrel::Ref<ValidatedAccountPopUp> self(this);
  endpoint->Execute([self, raw](Network::WebErrorPtr error) {
    ValidatedAccountPopUp* p = self.get();
    if (p == nullptr || p->_closing || p->_endpoint.get() != raw) return;
    p->_endpoint.reset();
    if (auto* indicator = IndicatorOf(p->_submitButton)) indicator->SetWaiting(false);
    // Runs after the reset because it reads _endpoint to decide whether the button is usable; its
    // argument is ignored.
    p->OnEmailValueChanged("");
    if (error) {
      // HTTP 409, a conflict, shows the same text as entering the current address. Other errors
      // fill the first {0} of the general format: "Failed: {0}" with "[500]" becomes "Failed:
      // [500]". A format without the placeholder is shown unchanged.
      if (error->status == 409)
        p->ShowError(LocalizedString("SSO.ValidatedAccountMessageBoxController.ChangeEmailIdentical"));
      else {
        std::string format = LocalizedString("Standard.Error.MessageFormat");
        const size_t at = format.find("{0}");
        if (at != std::string::npos) format.replace(at, 3, error->ToString());
        p->ShowError(format);
      }
      return;
    }
    SetActive(p->_confirmAccountPanel, true);
    SetActive(p->_changeEmailPanel, false);
    // The new address is known to the server but not yet to the gate, so the details are fetched
    // again. This also closes the pop-up if the account turns out to be validated.
    p->OnTryAgainButtonClicked();
  });
}

void ValidatedAccountPopUp::OnCancelEmailChangeClicked() {
  AbortRequest();
  // The aborted request's callback is ignored, so the indicator has to be stopped here.
  if (auto* indicator = IndicatorOf(_submitButton)) indicator->SetWaiting(false);
  SetActive(_confirmAccountPanel, true);
  SetActive(_changeEmailPanel, false);
}

}  // namespace KelvaneNet::UserInterface::SSO
