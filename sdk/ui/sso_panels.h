#pragma once
// The panels of the SDK's sign-in dialog. They hold no flow: SSOManager
// decides which one shows and answers their buttons. Each Show resets its
// panel (fields emptied, toggles off, waiting mode left), except the login
// panel, which keeps its password when shown again with a login.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/dropdown.h"
#include "platform/canvas/input_field.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/math/color.h"

namespace KelvaneNet::Network {
class OAuthGate;
}

namespace KelvaneNet::UserInterface::SSO {

// The localized text of a key (the key itself without a localization manager).
std::string LocalizedString(std::string_view key);
// The shell's OAuth gate, if any.
Network::OAuthGate* ShellOAuthGate();

class SSOBasePanel : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "SSOBasePanel";

  // 0 back (No), 1 on (Yes), 2 the panel's extra action.
  std::vector<ostrel::Ref<ostrel::canvas::Button>> _buttons;
  ostrel::Ref<ostrel::GameObject> _topPanel;

  virtual void Show();
  virtual void Hide();
  void SwitchWaitingPanelMode(bool waiting, int waitingButtonIndex);
  bool IsShown() const { return gameObject()->activeSelf(); }
  ostrel::canvas::Button* ButtonAt(size_t index) const {
    return index < _buttons.size() ? _buttons[index].get() : nullptr;
  }
  // Button 1's interactable state (false without one).
  bool IsYesInteractable() const;

 protected:
  void SetButtonInteractable(size_t index, bool interactable);
};

// The masking rule of every panel's password field: masked while the toggle is on.
void ApplyPasswordMasking(ostrel::canvas::InputField* field, const ostrel::canvas::Toggle* toggle);
void SyncToggleFromMasking(ostrel::canvas::Toggle* toggle, const ostrel::canvas::InputField* field);

class SSOLoginAndPasswordPanel : public SSOBasePanel {
 public:
  struct UI {
    ostrel::Ref<ostrel::canvas::InputField> inputField;
    ostrel::Ref<ostrel::canvas::Toggle> showPasswordToggle;
    ostrel::Ref<ostrel::GameObject> errorIndicator;
    ostrel::Ref<ostrel::canvas::RichTextLabel> errorMessage;
    ostrel::Ref<ostrel::canvas::InputField> passwordInputField;
  };
  UI _ui;

  std::string LoginText() const;
  void SetLoginText(const std::string& text);
  std::string PasswordText() const;
  void SetPasswordText(const std::string& text);
  bool AreLoginRequirementsMet() const;
  bool AreRequirementsMet() const;

  void Show() override { Show(std::nullopt); }
  void Show(const std::optional<std::string>& initialLogin);
  void DisplayErrorMessage(const std::string& text);
  void SelectInputFieldContent();
  void OnValueChanged(const std::string& text);
  void ToggleInputFieldContentType();
  bool IsErrorShown() const;

  void Awake() override;

 private:
  void UpdateUI();
};

enum class LoginState { Empty = 0, Searching = 1, Available = 2, Unavailable = 3, BadFormat = 4 };

class SSOCreateNewAccountPanel : public SSOBasePanel {
 public:
  struct UI {
    ostrel::Ref<ostrel::canvas::InputField> loginNameInputField;  // the e-mail address
    ostrel::Color validLoginNameColor = ostrel::Color::green;
    ostrel::Color invalidLoginNameColor = ostrel::Color::red;
    ostrel::Ref<ostrel::GameObject> searchingLoginNameSpinner;
    ostrel::Ref<ostrel::canvas::RichTextLabel> loginNameMessage;
    ostrel::Ref<ostrel::canvas::InputField> passwordInputField;
    ostrel::Ref<ostrel::canvas::Toggle> showPasswordToggle;
    ostrel::Color strongPasswordColor = ostrel::Color::green;
    ostrel::Color mediumPasswordColor = ostrel::Color::yellow;
    ostrel::Color weakPasswordColor = ostrel::Color::red;
    ostrel::Ref<ostrel::canvas::RichTextLabel> passwordMessage;
  };
  UI _ui;

  std::string Email() const;
  void SetEmail(const std::string& email);
  std::string Password() const;
  void SetPassword(const std::string& password);
  // Accounts are created without a login name.
  std::optional<std::string> Login() const { return std::nullopt; }
  LoginState State() const { return _currentState; }
  bool AreRequirementsMet() const;

  void Show() override;
  void ShowLoginNameState(LoginState state);
  void ShowPasswordStrength(int level);
  void ToggleInputFieldContentType();

  void Awake() override;

 private:
  void RefreshYes();
  LoginState _currentState = LoginState::Empty;
};

class SSOConfirmNewAccountPanel : public SSOBasePanel {
 public:
  struct UI {
    ostrel::Ref<ostrel::canvas::InputField> passwordInputField;  // the confirmation
    ostrel::Ref<ostrel::canvas::Toggle> showPasswordToggle;
    ostrel::Color strongPasswordColor = ostrel::Color::green;
    ostrel::Color mediumPasswordColor = ostrel::Color::yellow;
    ostrel::Color weakPasswordColor = ostrel::Color::red;
    ostrel::Ref<ostrel::canvas::RichTextLabel> passwordMessage;
    ostrel::Ref<ostrel::canvas::Dropdown> locationDropdown;
  };
  UI _ui;

  std::string Password() const;
  void SetPassword(const std::string& password);
  // The drop-down's caption; the dialog sends it nowhere.
  std::string Location() const;
  bool AreRequirementsMet() const;

  void Show() override;
  void ShowPasswordNotMatchinMessage();
  void HideNotMachingMessage();
  void ShowMatchingPasswords(bool matching);
  void LocationOption(int index);
  void ToggleInputFieldContentType();
  bool IsMismatchShown() const;

  void Awake() override;
};

class SSOValidateNewAccountPanel : public SSOBasePanel {
 public:
  struct UI {
    ostrel::Ref<ostrel::canvas::Toggle> userHasRequiredAgeToggle;
    ostrel::Ref<ostrel::canvas::Toggle> userSubscribeNewsletterToggle;
  };
  UI _ui;

  bool SubscribeToNewsletter() const;
  void SetSubscribeToNewsletter(bool subscribe);
  bool AreRequirementsMet() const;

  void Show() override;
  void HasRequiredAge(bool on);

 private:
  void RefreshYes();
};

class SSOWelcomePanel : public SSOBasePanel {
 public:
  static constexpr std::string_view _kModuleName = "SSOWelcomePanel";
  bool AreRequirementsMet() const { return true; }
  void Show() override { Show(false); }
  // The flag plays no part.
  void Show(bool resetEmail);
  void OnValueChanged(const std::string& text);
  // Subscribes the signed-in user to every offered newsletter; results go to
  // the engine's log only.
  void SubscribeToNewsletters(bool subscribe);
};

class SSOOKPanel : public ostrel::Behaviour {
 public:
  enum class MessageType { Standard = 0, Error = 1 };
  struct UI {
    ostrel::Ref<ostrel::canvas::RichTextLabel> title;
    ostrel::Ref<ostrel::canvas::RichTextLabel> message;
    ostrel::Ref<ostrel::GameObject> standardIllustration;
    ostrel::Ref<ostrel::GameObject> errorIllustration;
    ostrel::Ref<ostrel::canvas::Button> okButton;
  };
  UI _ui;

  void Show(const std::string& title, const std::string& message, std::function<void()> okAction,
            MessageType type);
  void Hide();
  void OnOkButtonClicked();
  // The OK button waits (spinner, not usable) until an answer is known.
  void SetOkWaiting(bool waiting);
  bool IsShown() const { return gameObject()->activeSelf(); }
  bool HasAction() const { return static_cast<bool>(_onOkAction); }
  MessageType Type() const { return _type; }

 private:
  std::function<void()> _onOkAction;
  MessageType _type = MessageType::Standard;
};

}  // namespace KelvaneNet::UserInterface::SSO
