#include "startup/ui_startup_process.h"

#include "foundation/moskdebug.h"
#include "platform/engine/core/application.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "startup/persistent_game_object.h"

using ostrel::GameObject;
using ostrel::ui::UIButton;
using ostrel::ui::UILabel;

namespace {

GameObject* Child(GameObject* parent, const std::string& name) {
  GameObject* child = GameObject::Create(name, parent->scene());
  child->transform()->SetParent(parent->transform(), false);
  return child;
}

UILabel* Label(GameObject* parent, const std::string& name, const std::string& text) {
  auto* label = Child(parent, name)->AddComponent<UILabel>();
  label->SetText(text);
  return label;
}

void Button(GameObject* group, const std::string& name, const std::string& text, UIStartupProcess* owner,
            void (UIStartupProcess::*handler)()) {
  GameObject* object = Child(group, name);
  Label(object, "Label", text);
  auto* button = object->AddComponent<UIButton>();
  ostrel::ui::EventDelegate::Add(button->onClick, owner, [owner, handler] { (owner->*handler)(); });
}

}  // namespace

UIStartupProcess* UIStartupProcess::Create(ostrel::Scene* scene) {
  GameObject* root = GameObject::Create("UIStartupProcess", scene);
  // Built inactive so that the fields are set before the component wakes.
  root->SetActive(false);
  auto* self = root->AddComponent<UIStartupProcess>();
  self->LoadingStatusText = Label(root, "LoadingStatusText", "");
  self->LoadingPercentageText = Label(root, "LoadingPercentageText", "");

  self->NoInternetPopup = Child(root, "NoInternetPopup");
  Label(self->NoInternetPopup, "Message", "No internet connection. Please connect and try again.");
  self->NoInternetRetryAndQuitButtonGroup = Child(self->NoInternetPopup, "RetryAndQuit");
  Button(self->NoInternetRetryAndQuitButtonGroup, "Retry", "Retry", self, &UIStartupProcess::NoInternetRetryClicked);
  Button(self->NoInternetRetryAndQuitButtonGroup, "Quit", "Quit", self, &UIStartupProcess::PopupQuitClicked);
  self->NoInternetRetryOnlyButtonGroup = Child(self->NoInternetPopup, "RetryOnly");
  Button(self->NoInternetRetryOnlyButtonGroup, "Retry", "Retry", self, &UIStartupProcess::NoInternetRetryClicked);

  self->AdditionalDownloadPopup = Child(root, "AdditionalDownloadPopup");
  self->AdditionalDownloadText =
      Label(self->AdditionalDownloadPopup, "AdditionalDownloadText", "New content is available ({0} MB). Download it now?");
  self->AdditionalDownloadProceedAndQuitButtonGroup = Child(self->AdditionalDownloadPopup, "ProceedAndQuit");
  Button(self->AdditionalDownloadProceedAndQuitButtonGroup, "Proceed", "Proceed", self,
         &UIStartupProcess::AdditionalDownloadProceedClicked);
  Button(self->AdditionalDownloadProceedAndQuitButtonGroup, "Quit", "Quit", self, &UIStartupProcess::PopupQuitClicked);
  self->AdditionalDownloadProceedOnlyButtonGroup = Child(self->AdditionalDownloadPopup, "ProceedOnly");
  Button(self->AdditionalDownloadProceedOnlyButtonGroup, "Proceed", "Proceed", self,
         &UIStartupProcess::AdditionalDownloadProceedClicked);
  self->_authoredDownloadText = self->AdditionalDownloadText->text();

  // The start state, also before Start runs.
  self->NoInternetPopup->SetActive(false);
  self->AdditionalDownloadPopup->SetActive(false);
  self->LoadingPercentageText->gameObject()->SetActive(false);
  root->SetActive(true);
  return self;
}

void UIStartupProcess::Start() {
  if (!IsRegisteredCopy()) return;
  if (AdditionalDownloadText && _authoredDownloadText.empty()) _authoredDownloadText = AdditionalDownloadText->text();
  UpdateLoadingStatusText("Loading Assets...");
  if (LoadingPercentageText) {
    LoadingPercentageText->SetText("");
    LoadingPercentageText->gameObject()->SetActive(false);
  }
  if (NoInternetPopup) NoInternetPopup->SetActive(false);
  if (AdditionalDownloadPopup) AdditionalDownloadPopup->SetActive(false);
  // Every platform this build runs on can quit.
  for (GameObject* group : {NoInternetRetryAndQuitButtonGroup, AdditionalDownloadProceedAndQuitButtonGroup})
    if (group) group->SetActive(true);
  for (GameObject* group : {NoInternetRetryOnlyButtonGroup, AdditionalDownloadProceedOnlyButtonGroup})
    if (group) group->SetActive(false);
}

void UIStartupProcess::UpdateLoadingStatusText(const std::string& newStatusText) {
  if (LoadingStatusText) LoadingStatusText->SetText(newStatusText);
}

std::string UIStartupProcess::FormatPercentage(double completedAmnt, double totalAmnt) {
  const double percent = totalAmnt > 0 ? completedAmnt / totalAmnt * 100.0 : 0.0;
  auto whole = [](double v) { return static_cast<long long>(ostrel::RoundHalfToEven(v)); };
  return ostrel::Format("{0} MB/{1} MB ({2}%)", whole(completedAmnt), whole(totalAmnt), whole(percent));
}

void UIStartupProcess::UpdateLoadingPercentageText(double completedAmnt, double totalAmnt) {
  if (!LoadingPercentageText) return;
  LoadingPercentageText->gameObject()->SetActive(true);
  LoadingPercentageText->SetText(FormatPercentage(completedAmnt, totalAmnt));
}

void UIStartupProcess::ShowNoConnectionFailPopup() {
  if (NoInternetPopup) NoInternetPopup->SetActive(true);
}

ostrel::Routine UIStartupProcess::ShowAdditionalDownloadPopup(std::string downloadSize) {
  _downloadAccepted = false;
  if (AdditionalDownloadText) {
    // Formats the authored text each time, so a second showing has the new size.
    AdditionalDownloadText->SetText(ostrel::Format(_authoredDownloadText, downloadSize));
  }
  if (AdditionalDownloadPopup) AdditionalDownloadPopup->SetActive(true);
  while (!_downloadAccepted) co_await ostrel::NextFrame{};
  if (AdditionalDownloadPopup) AdditionalDownloadPopup->SetActive(false);
}

void UIStartupProcess::NoInternetRetryClicked() {
  // Everything of the failed start goes, so that the reloaded first scene
  // builds exactly one fresh application object and loading screen.
  if (MOSK::VARN::PersistentGameObject::IsInitialized())
    ostrel::Object::Destroy(MOSK::VARN::PersistentGameObject::Instance()->gameObject());
  // Both go at the end of this frame, before the new scene is built.
  ostrel::Object::Destroy(gameObject());
  ostrel::SceneManager::LoadSceneAsync("Start", ostrel::LoadSceneMode::Single);
}

void UIStartupProcess::AdditionalDownloadProceedClicked() { _downloadAccepted = true; }

void UIStartupProcess::PopupQuitClicked() { ostrel::Application::Quit(); }
