/*
 * Builds and runs the loading screen: a status line, a download percentage and three popups for a
 * stopped start, a download offer and a problem notice. Create assembles the widget tree in code
 * and wires each button to a method of the component. The start-up code then drives the screen
 * through the Update and Show methods, while clicks set a flag, hide a panel, reload the first
 * scene or quit. The two problems last shown are remembered so that their messages can be
 * rewritten when the language changes.
 */
#include "startup/ui_startup_process.h"

#include "foundation/moskdebug.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "startup/persistent_game_object.h"

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::UIButton;
using ostrel::ui::UILabel;
using ostrel::ui::UISprite;
using ostrel::ui::UITools::AddChild;

namespace {

// The widget layer of the game's interface.
constexpr int kUILayer = 5;

GameObject* Child(GameObject* parent, const std::string& name, float x = 0, float y = 0) {
  GameObject* child = AddChild(parent, name);
  child->transform()->SetLocalPosition(Vector3(x, y, 0));
  return child;
}

// Sprites without an atlas draw with the window's built-in art of that name.
UISprite* Box(GameObject* parent, const char* sprite, int width, int height, int depth, const Color& color) {
  UISprite* box = ostrel::ui::UITools::AddSprite(parent, nullptr, sprite, depth);
  box->SetType(UISprite::Type::Sliced);
  box->SetDimensions(width, height);
  box->SetColor(color);
  return box;
}

// The text shrinks to fit the given width and height, so a long translation stays inside its box
// and fontSize is an upper limit.
UILabel* Label(GameObject* parent, const std::string& name, const std::string& text, int width, int height,
               int fontSize, int depth, const Color& color, float x = 0, float y = 0) {
  auto* label = ostrel::ui::UITools::AddWidget<UILabel>(parent, depth, name);
  label->transform()->SetLocalPosition(Vector3(x, y, 0));
  label->SetOverflowMethod(UILabel::Overflow::ShrinkContent);
  label->SetAlignment(UILabel::Alignment::Center);
  label->SetDimensions(width, height);
  label->SetFontSize(fontSize);
  label->SetColor(color);
  label->SetText(text);
  return label;
}

// Places the button at x within its group and uses two depths, the face at depth and the caption
// one above it, so the caption is not covered.
void Button(GameObject* group, const std::string& name, const std::string& text, float x, UIStartupProcess* owner,
            void (UIStartupProcess::*handler)(), int depth) {
  GameObject* object = Child(group, name, x, 0);
  UISprite* face = object->AddComponent<UISprite>();
  face->SetSpriteName("Button");
  face->SetType(UISprite::Type::Sliced);
  face->SetDimensions(200, 56);
  face->SetDepth(depth);
  Label(object, "Label", text, 180, 40, 24, depth + 1, Color(0.1f, 0.1f, 0.1f, 1.0f));
  // Without a collider the event camera has nothing to hit and the button gets no clicks.
  ostrel::ui::UITools::AddWidgetCollider(object);
  auto* button = object->AddComponent<UIButton>();
  // The delegate is also given the owner, while the lambda calls the handler through the plain
  // pointer.
  ostrel::ui::EventDelegate::Add(button->onClick, owner, [owner, handler] { (owner->*handler)(); });
}

// A framed popup: a screen-wide shade that keeps clicks off what is behind,
// the panel and its message.
GameObject* Popup(GameObject* root, const std::string& name, int depth, UILabel** message, const std::string& text) {
  // Takes depth to depth + 2 for shade, panel and message; the callers put their buttons at depth
  // + 4 and the captions at depth + 5. With bases of 20, 30 and 40 the popups never interleave:
  // the first ends at 25, below the next shade at 30. The message label is handed back through the
  // pointer so that its text can change later.
  GameObject* popup = Child(root, name);
  UISprite* shade = Box(popup, "White", 4096, 4096, depth, Color(0, 0, 0, 0.6f));
  ostrel::ui::UITools::AddWidgetCollider(shade->gameObject());
  Box(popup, "Panel", 720, 320, depth + 1, Color::white);
  *message = Label(popup, "Message", text, 640, 150, 26, depth + 2, Color(0.12f, 0.12f, 0.12f, 1.0f), 0, 50);
  return popup;
}

}  // namespace

UIStartupProcess* UIStartupProcess::Create(ostrel::Scene* scene) {
  GameObject* root = GameObject::Create("UIStartupProcess", scene);
  root->SetLayer(kUILayer);
  // Built inactive so that the fields are set before the component wakes.
  root->SetActive(false);
  // The tree the window draws (a root that scales it, the panel that lists
  // its widgets) and the event camera that brings clicks to the buttons.
  root->AddComponent<ostrel::ui::UIRoot>();
  root->AddComponent<ostrel::ui::UIPanel>();
  AddChild(root, "EventCamera")->AddComponent<ostrel::ui::UICamera>();
  auto* self = root->AddComponent<UIStartupProcess>();
  // The opaque backdrop has depth 0, the status labels 2 and the popups 20 or more, so each covers
  // what lies under it.
  Box(root, "White", 4096, 4096, 0, Color(0.05f, 0.06f, 0.08f, 1.0f));
  const Color light(0.92f, 0.92f, 0.92f, 1.0f);
  self->LoadingStatusText = Label(root, "LoadingStatusText", "", 900, 44, 30, 2, light, 0, -220);
  self->LoadingPercentageText = Label(root, "LoadingPercentageText", "", 900, 36, 24, 2, light, 0, -270);

  self->NoInternetPopup = Popup(root, "NoInternetPopup", 20, &self->NoInternetText,
                                MOSK::VARN::StartupProblemText(MOSK::VARN::StartupProblem::Offline));
  // Each of the first two popups has two button groups at the same place, one with Quit and one
  // without. Only one may be active at a time, or the buttons would overlap; Start makes that
  // choice.
  self->NoInternetRetryAndQuitButtonGroup = Child(self->NoInternetPopup, "RetryAndQuit", 0, -100);
  Button(self->NoInternetRetryAndQuitButtonGroup, "Retry", "Retry", -120, self, &UIStartupProcess::NoInternetRetryClicked, 24);
  Button(self->NoInternetRetryAndQuitButtonGroup, "Quit", "Quit", 120, self, &UIStartupProcess::PopupQuitClicked, 24);
  self->NoInternetRetryOnlyButtonGroup = Child(self->NoInternetPopup, "RetryOnly", 0, -100);
  Button(self->NoInternetRetryOnlyButtonGroup, "Retry", "Retry", 0, self, &UIStartupProcess::NoInternetRetryClicked, 24);

  self->AdditionalDownloadPopup = Popup(root, "AdditionalDownloadPopup", 30, &self->AdditionalDownloadText,
                                        "New content is available ({0} MB). Download it now?");
  self->AdditionalDownloadProceedAndQuitButtonGroup = Child(self->AdditionalDownloadPopup, "ProceedAndQuit", 0, -100);
  Button(self->AdditionalDownloadProceedAndQuitButtonGroup, "Proceed", "Proceed", -120, self,
         &UIStartupProcess::AdditionalDownloadProceedClicked, 34);
  Button(self->AdditionalDownloadProceedAndQuitButtonGroup, "Quit", "Quit", 120, self, &UIStartupProcess::PopupQuitClicked, 34);
  self->AdditionalDownloadProceedOnlyButtonGroup = Child(self->AdditionalDownloadPopup, "ProceedOnly", 0, -100);
  Button(self->AdditionalDownloadProceedOnlyButtonGroup, "Proceed", "Proceed", 0, self,
         &UIStartupProcess::AdditionalDownloadProceedClicked, 34);
  // Keeps the text while it still contains {0}. Once a size has been filled in, the label no
  // longer has the placeholder.
  self->_authoredDownloadText = self->AdditionalDownloadText->text();

  self->ProblemNotice = Popup(root, "ProblemNotice", 40, &self->ProblemNoticeText, "");
  // Problem texts can change, so this popup starts with an empty message and gets one when it is
  // shown.
  Button(Child(self->ProblemNotice, "Buttons", 0, -100), "OK", "OK", 0, self, &UIStartupProcess::ProblemNoticeOkClicked, 44);

  // The start state, also before Start runs.
  self->NoInternetPopup->SetActive(false);
  self->AdditionalDownloadPopup->SetActive(false);
  self->ProblemNotice->SetActive(false);
  self->LoadingPercentageText->gameObject()->SetActive(false);
  // Activated last, when the widget fields are filled and the popups hidden, so nothing flashes up
  // and the component's callbacks find their labels.
  root->SetActive(true);
  return self;
}

void UIStartupProcess::OnEnable() {
  // The listener holds a Ref instead of the bare pointer, so a language change that comes after
  // the screen is gone finds null and does nothing.
  ostrel::Ref<UIStartupProcess> self(this);
  _localizeListener = ostrel::ui::Localization::onLocalize().Add([self] {
    if (UIStartupProcess* screen = self.get()) screen->RefreshProblemTexts();
  });
}

void UIStartupProcess::OnDisable() {
  // Zero stands for no listener; resetting it keeps a second OnDisable from removing the same one
  // twice.
  if (_localizeListener != 0) ostrel::ui::Localization::onLocalize().Remove(_localizeListener);
  _localizeListener = 0;
}

void UIStartupProcess::RefreshProblemTexts() {
  // Rewritten even while the popup is hidden, so it has the right language when it opens.
  if (NoInternetText) NoInternetText->SetText(MOSK::VARN::StartupProblemText(_stopProblem));
  if (ProblemNoticeText && _noticeProblem != MOSK::VARN::StartupProblem::None)
    ProblemNoticeText->SetText(MOSK::VARN::StartupProblemText(_noticeProblem));
}

void UIStartupProcess::Start() {
  // A copy that is not the registered one leaves its widgets as they are.
  if (!IsRegisteredCopy()) return;
  // Create has already stored this text; the label is read only when the component was set up
  // another way.
  if (AdditionalDownloadText && _authoredDownloadText.empty()) _authoredDownloadText = AdditionalDownloadText->text();
  UpdateLoadingStatusText("Loading Assets...");
  if (LoadingPercentageText) {
    LoadingPercentageText->SetText("");
    LoadingPercentageText->gameObject()->SetActive(false);
  }
  // Pointers are tested throughout because a screen may lack some of these widgets.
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

// The percentage comes from the unrounded amounts, then each number is rounded on its own, halves
// going to the even neighbour. 2.5 of 10 gives "2 MB/10 MB (25%)", and 3.5 of 10 gives "4 MB/10 MB
// (35%)". A total of zero or less counts as 0% instead of dividing by it.
std::string UIStartupProcess::FormatPercentage(double completedAmnt, double totalAmnt) {
  const double percent = totalAmnt > 0 ? completedAmnt / totalAmnt * 100.0 : 0.0;
  auto whole = [](double v) { return static_cast<long long>(ostrel::RoundHalfToEven(v)); };
  return ostrel::Format("{0} MB/{1} MB ({2}%)", whole(completedAmnt), whole(totalAmnt), whole(percent));
}

void UIStartupProcess::UpdateLoadingPercentageText(double completedAmnt, double totalAmnt) {
  if (!LoadingPercentageText) return;
  // The label stays hidden until the first progress report, so no empty figures show before a
  // download.
  LoadingPercentageText->gameObject()->SetActive(true);
  LoadingPercentageText->SetText(FormatPercentage(completedAmnt, totalAmnt));
}

void UIStartupProcess::ShowNoConnectionFailPopup(MOSK::VARN::StartupProblem problem) {
  // The popup needs a reason to display, so None is treated as Offline.
  _stopProblem = problem == MOSK::VARN::StartupProblem::None ? MOSK::VARN::StartupProblem::Offline : problem;
  if (NoInternetText) NoInternetText->SetText(MOSK::VARN::StartupProblemText(_stopProblem));
  // The notice has a higher depth and would cover this popup and its Retry button.
  if (ProblemNotice) ProblemNotice->SetActive(false);
  if (NoInternetPopup) NoInternetPopup->SetActive(true);
}

void UIStartupProcess::ShowProblemNotice(MOSK::VARN::StartupProblem problem) {
  if (problem == MOSK::VARN::StartupProblem::None) return;
  // Keeps the worst problem so far: after ServerError (2), a later Offline (1) leaves the server
  // message in place. Pressing OK hides the panel but does not clear this value.
  _noticeProblem = MOSK::VARN::Worse(_noticeProblem, problem);
  if (ProblemNoticeText) ProblemNoticeText->SetText(MOSK::VARN::StartupProblemText(_noticeProblem));
  if (ProblemNotice) ProblemNotice->SetActive(true);
}

// Waits, frame by frame, until the player accepts. The size is taken by value because the
// coroutine can outlive the caller's argument.
ostrel::Routine UIStartupProcess::ShowAdditionalDownloadPopup(std::string downloadSize) {
  // Cleared first, or the click that accepted an earlier offer would also accept this one.
  _downloadAccepted = false;
  if (AdditionalDownloadText) {
    // Formats the authored text each time, so a second showing has the new size.
    AdditionalDownloadText->SetText(ostrel::Format(_authoredDownloadText, downloadSize));
  }
  if (AdditionalDownloadPopup) AdditionalDownloadPopup->SetActive(true);
  while (!_downloadAccepted) co_await ostrel::NextFrame{};
  if (AdditionalDownloadPopup) AdditionalDownloadPopup->SetActive(false);
}

// Starts over from the first scene instead of resuming the failed download.
void UIStartupProcess::NoInternetRetryClicked() {
  // Everything of the failed start goes, so that the reloaded first scene
  // builds exactly one fresh application object and loading screen.
  if (MOSK::VARN::PersistentGameObject::IsInitialized())
    ostrel::Object::Destroy(MOSK::VARN::PersistentGameObject::Instance()->gameObject());
  // Both go at the end of this frame, before the new scene is built.
  ostrel::Object::Destroy(gameObject());
  // This object is already marked for destruction here, so nothing after this call should rely on
  // the screen.
  ostrel::SceneManager::LoadSceneAsync("Start", ostrel::LoadSceneMode::Single);
}

// Only sets the flag; the waiting ShowAdditionalDownloadPopup sees it when it next resumes and
// closes the popup itself.
void UIStartupProcess::AdditionalDownloadProceedClicked() { _downloadAccepted = true; }

void UIStartupProcess::ProblemNoticeOkClicked() {
  if (ProblemNotice) ProblemNotice->SetActive(false);
}

// Shared by the Quit buttons of the connection and download popups.
void UIStartupProcess::PopupQuitClicked() { ostrel::Application::Quit(); }
