/*
 * Builds the surroundings the sign-in dialog needs in a test, opens it through a real gate and
 * reads back what the scene holds. OpenThroughGate starts a private token request; its callback
 * records the result in outcome and completions whenever the gate finishes. Shown and
 * ReadableTexts look the scene up afresh at each call, so a test may call them while dialogs come
 * and go. Frames advance through the REST harness's Pump, which Wait also uses to let time pass.
 */
#include "sdk/ui/sso_testing.h"

#include "platform/canvas/input_field.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "sdk/core/core_application.h"
#include "sdk/ui/interface_services.h"
#include "sdk/ui/interface_testing.h"
#include "sdk/ui/navigation.h"

namespace KelvaneNet::UserInterface::SSO::Testing {

SSOHarness::Services::Services() {
  InstallSdkInterfaceServices();
  ostrel::Input::SetAxes(NavigationInputAxes());
}

SSOHarness::Services::~Services() { UninstallSdkInterfaceServices(); }

// services_ is declared before rest_, so the interface services are installed before the shell is
// built and are uninstalled after it is gone.
SSOHarness::SSOHarness() : rest_(std::make_unique<Network::Testing::RestHarness>()) {
  rest_->shell()->InterfaceSkin = UserInterface::Testing::BuiltInSkin();
  ostrel::GameObject* go = ostrel::GameObject::Create("EventSystem");
  ostrel::Object::DontDestroyOnLoad(go);
  go->AddComponent<ostrel::canvas::EventSystem>();
  console_ = std::make_unique<Foundation::Console>(1000);
  console_->StartListening();
}

SSOHarness::~SSOHarness() {
  console_->StopListening();
  for (auto* m : ostrel::FindObjectsOfType<SSOManager>(true)) ostrel::Object::DestroyImmediate(m->gameObject());
  for (auto* p : ostrel::FindObjectsOfType<UpdateEmailPopUp>(true)) ostrel::Object::DestroyImmediate(p->gameObject());
  for (auto* p : ostrel::FindObjectsOfType<ValidatedAccountPopUp>(true))
    ostrel::Object::DestroyImmediate(p->gameObject());
  // Dialogs and pop-ups are destroyed above while their shell still exists. The explicit reset
  // then ends the shell before console_, which reverse member order would otherwise destroy first.
  rest_.reset();
}

void SSOHarness::Wait(double seconds) {
  double waited = 0;
  // Each call of the predicate that returns false counts as 0.02 s. Wait(0.1) adds five steps and
  // ends on the sixth call; 1e-6 absorbs the rounding of the repeated sums. The extra second keeps
  // the time limit from ending the wait first.
  rest_->Pump([&] { return waited >= seconds - 1e-6 ? true : (waited += 0.02, false); }, seconds + 1.0);
}

bool SSOHarness::OpenThroughGate() {
  gate().SetSSOHandler(&SSOManager::InstantiateSSO);
  gate().GetPrivateAccessToken(false, [this](std::shared_ptr<Network::OAuthError> error) {
    ++completions;
    outcome = error ? -1 : 1;
  });
  // Returns once the dialog exists, while the token request may still be waiting for the user.
  return Pump([&] { return Dialog() != nullptr; }, 2.0);
}

SSOManager* SSOHarness::Dialog() const { return ostrel::FindObjectOfType<SSOManager>(true); }

std::string SSOHarness::Shown() const {
  SSOManager* m = Dialog();
  if (m == nullptr) return "none";
  std::string out;
  auto add = [&](const char* name, ostrel::Behaviour* panel) {
    if (panel == nullptr || !panel->gameObject()->activeSelf()) return;
    if (!out.empty()) out += "+";
    out += name;
  };
  add("question", m->_ui.DoYouHaveAnAccountPanel.get());
  add("login", m->_ui.LoginPanel.get());
  add("create", m->_ui.CreateNewAccountPanel.get());
  add("confirm", m->_ui.ConfirmNewAccountPanel.get());
  add("validate", m->_ui.ValidateNewAccountPanel.get());
  add("welcome", m->_ui.WelcomePanel.get());
  add("ok", m->_ui.OkPanel.get());
  return out;
}

std::vector<std::string> SSOHarness::ReadableTexts() const {
  std::vector<std::string> texts;
  for (const auto& entry : rest_->logs().entries()) texts.push_back(entry.message);
  for (int i = 0; i < console_->Size(); ++i) {
    texts.push_back(console_->ItemAtIndex(i).CompleteLogString());
    texts.push_back(console_->ItemAtIndex(i).CompleteStackTrace());
  }
  for (auto* text : ostrel::FindObjectsOfType<ostrel::canvas::Text>(true)) {
    // A field's label shows its mask; its own text is checked below.
    texts.push_back(text->text());
  }
  for (auto* field : ostrel::FindObjectsOfType<ostrel::canvas::InputField>(true)) {
    // Typed text is taken from Standard fields alone, but displayed text from all of them, so a
    // password field that failed to mask its characters would still show up in the scan.
    if (field->contentType() == ostrel::canvas::InputField::ContentType::Standard) texts.push_back(field->text());
    texts.push_back(field->displayedText());
  }
  return texts;
}

std::string SSOHarness::LeakedSecret(const std::vector<std::string>& extra) const {
  std::vector<std::string> secrets = rest_->Secrets();
  secrets.insert(secrets.end(), extra.begin(), extra.end());
  for (const std::string& text : ReadableTexts())
    for (const std::string& secret : secrets)
      if (!secret.empty() && text.find(secret) != std::string::npos) return secret + " in: " + text.substr(0, 200);
  return "";
}

}  // namespace KelvaneNet::UserInterface::SSO::Testing
