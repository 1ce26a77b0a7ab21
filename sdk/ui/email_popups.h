#pragma once
// The account's e-mail pop-ups: the update-e-mail pop-up the OAuth gate asks
// for when the address is not valid, and the validated-account reminder
// (send the confirmation again, change the address, check again), opened
// through a check with a grace period in days. Each keeps at most one
// request in flight and completes once.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "online/user_endpoints.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/input_field.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/text/date_time.h"

namespace KelvaneNet::Network::RestApi {
class User;
}

namespace KelvaneNet::UserInterface {
class ToggleButton;
}

namespace KelvaneNet::Utils {
class ActivityIndicatorButton;
}

namespace KelvaneNet::UserInterface::SSO {

// Fades the pop-up of `component` out, destroys its object, then runs `after`.
class ClosingPopUp : public ostrel::Behaviour {
 public:
  void Close(std::function<void()> after);
  bool IsClosing() const { return _closing; }
  void OnDestroy() override;

 protected:
  bool _closing = false;

 private:
  std::function<void()> _afterDestroy;
};

class UpdateEmailPopUp : public ClosingPopUp {
 public:
  static constexpr std::string_view _kModuleName = "UpdateEmailPopUp";
  struct UI {
    ostrel::Ref<ostrel::canvas::InputField> emailInputField;
    ostrel::Ref<ToggleButton> subscribeToNewsletterButton;
    ostrel::Ref<ostrel::canvas::Button> submitButton;
  };
  UI _ui;

  void Init(std::function<void(bool)> onComplete);
  std::string Email() const;
  void SetEmail(const std::string& email);
  bool AreRequirementsMet() const;
  bool IsSending() const { return static_cast<bool>(_endpoint); }

  void OnEmailValueChanged(const std::string& text);
  void OnEmailEndEdit(const std::string& text);
  void OnYesButtonClicked();
  void OnNoButtonClicked();

  void Awake() override;

 private:
  void RefreshSubmit();
  void Complete(bool updated);
  std::function<void(bool)> _onComplete;
  std::shared_ptr<Network::RestApi::UserEmailNewsletterUpdateEndpoint> _endpoint;
  bool _completed = false;
};

class ValidatedAccountPopUp : public ClosingPopUp {
 public:
  static constexpr std::string_view _kModuleName = "ValidatedAccountPopUp";
  static constexpr int _helpMessagesCount = 4;

  ostrel::Ref<ostrel::GameObject> _confirmAccountPanel;
  ostrel::Ref<ostrel::canvas::RichTextLabel> _message;
  std::vector<ostrel::Ref<ostrel::canvas::Image>> _messageIndexIndicator;
  ostrel::Ref<Utils::ActivityIndicatorButton> _sendAgainButton;
  ostrel::Ref<Utils::ActivityIndicatorButton> _changeEmailButton;
  ostrel::Ref<Utils::ActivityIndicatorButton> _tryAgainButton;
  ostrel::Ref<ostrel::GameObject> _changeEmailPanel;
  ostrel::Ref<ostrel::canvas::InputField> _emailInputField;
  ostrel::Ref<ostrel::GameObject> _errorIndicator;
  ostrel::Ref<ostrel::canvas::RichTextLabel> _errorMessage;
  ostrel::Ref<ostrel::canvas::Button> _submitButton;

  // Completion true at once when the account is validated, or not validated
  // but joined less than the allowed days ago (device local time); else the pop-up.
  static void CheckRequiredValidatedAccount(std::function<void(bool)> completion,
                                            double numberOfDaysAllowedWithoutAccountConfirmation);
  // The same decision for a user and a moment (tests).
  static bool IsAccountAcceptable(const Network::RestApi::User* user, double allowedDays, const ostrel::DateTime& now);
  static void _InstantiateValidatedAccountPopUp(std::function<void(bool)> completion);
  void _Init(std::function<void(bool)> completion) { _completion = std::move(completion); }

  void OnCloseButtonClicked();
  void OnMessageButtonClicked();
  void OnSendAgainButtonClicked();
  void OnChangeEmailButtonClicked();
  void OnTryAgainButtonClicked();
  void OnEmailValueChanged(const std::string& text);
  void OnConfirmEmailChangeClicked();
  void OnCancelEmailChangeClicked();
  bool _IsNewEmailValid() const;

  int CurrentHelpMessageIndex() const { return _currentHelpMessageIndex; }
  bool IsSending() const { return static_cast<bool>(_endpoint); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void _UpdateHelpMessage();
  void Dismiss(bool success);
  void SetActionsUsable(bool usable);
  void ShowError(const std::string& text);
  void AbortRequest();

  int32_t _currentHelpMessageIndex = 0;
  std::function<void(bool)> _completion;
  std::shared_ptr<Network::RestApi::UserEmailNewsletterUpdateEmailEndpoint> _endpoint;
  int _subscription = -1;
  bool _refreshing = false;
};

}  // namespace KelvaneNet::UserInterface::SSO
