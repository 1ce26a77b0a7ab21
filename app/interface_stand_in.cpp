/*
 * Assembles the interface's panels, transition cover and input blocker under one root, then
 * answers the scenario's and the start-up's calls on them. Build keeps the root inactive until the
 * parts are in place; Awake and OnDestroy bracket the time in which the component is registered as
 * a service. Message dialogs are not held here but looked up in the current popups on each call.
 * The cover has two separate controls, the tween's value and its panel's alpha, and both must be
 * up for it to show.
 */
#include "app/interface_stand_in.h"

#include "foundation/mosktools.h"
#include "frontend/frontend_ui.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"

namespace varn {

using ostrel::GameObject;
namespace UITools = ostrel::ui::UITools;

namespace {
// Not an owner: Awake sets it, and OnDestroy clears it only if it still points to the dying
// instance, so a newer one is not lost.
InterfaceStandIn* g_current = nullptr;
constexpr int kUILayer = 5;
}  // namespace

InterfaceStandIn* InterfaceStandIn::Current() { return g_current; }

InterfaceStandIn* InterfaceStandIn::Build() {
  // One interface root: the popups' when the "UI" scene built it.
  MOSK::VARN::InterfacePopups* popups = MOSK::VARN::InterfacePopups::Current();
  // A root taken over from the popups keeps its own layer and camera; the block below makes them
  // just for a new root.
  GameObject* root = popups != nullptr ? popups->gameObject() : nullptr;
  if (root == nullptr) {
    root = GameObject::Create("UI Root");
    root->SetLayer(kUILayer);
    root->AddComponent<ostrel::ui::UIRoot>();
    root->AddComponent<ostrel::ui::UIPanel>();
    GameObject* camera = UITools::AddChild(root, "UICamera");
    camera->AddComponent<ostrel::ui::UICamera>();
  }
  // A reused root may already be live, so it is switched off while parts are added and switched on
  // again at the end, whatever its state was before.
  root->SetActive(false);
  auto* self = root->AddComponent<InterfaceStandIn>();
  self->UIRootObject = root;

  self->PanelTitlescreen = UITools::AddChild(root, "PanelTitlescreen");
  self->PanelMapScene = UITools::AddChild(root, "PanelMapScene");
  self->PanelRestScene = UITools::AddChild(root, "PanelRestScene");
  // With the title panel left on, this is the same state that ResetForScene gives for the title
  // screen.
  self->PanelMapScene->SetActive(false);
  self->PanelRestScene->SetActive(false);

  GameObject* cover = UITools::AddChild(root, "SceneTransitioner");
  self->SceneTransitionerPanel = cover->AddComponent<ostrel::ui::UIPanel>();
  self->SceneTransitionerPanel->SetDepth(kCoverDepth);
  ostrel::ui::UISprite* black = UITools::AddSprite(cover, nullptr, "White", 0);
  black->SetDimensions(1400, 800);
  black->SetColor(ostrel::Color(0, 0, 0, 1));
  auto* tween = black->gameObject()->AddComponent<ostrel::ui::TweenAlpha>();
  tween->from = 0.0f;
  tween->to = 1.0f;
  tween->duration = kCoverTime;
  tween->ignoreTimeScale = false;
  tween->SetEnabled(false);
  // The sprite is opaque black and the disabled tween will not move it, so factor 0 is applied
  // once by hand. Without this the interface would start behind a black cover.
  tween->Sample(0.0f, false);
  self->SceneTransitioner = tween;

  GameObject* blocker = UITools::AddChild(root, "Panel_InputBlocker");
  blocker->AddComponent<ostrel::ui::UIPanel>()->SetDepth(kBlockerDepth);
  // A bare widget shows nothing; its collider takes the pointer over an area well beyond the 1400
  // x 800 cover. Its panel's depth of 100 puts it above the cover's 90.
  auto* swallow = UITools::AddWidget<ostrel::ui::UIWidget>(blocker, 0, "Collider");
  swallow->SetDimensions(4000, 4000);
  UITools::AddWidgetCollider(swallow->gameObject());
  blocker->SetActive(false);
  self->Panel_InputBlocker = blocker;

  MOSK::VARN::FrontEndUI::BuildTitlescreenPanel(self->PanelTitlescreen.get());
  root->SetActive(true);
  return self;
}

void InterfaceStandIn::Awake() {
  g_current = this;
  // An interface that already serves the scenario keeps its place.
  if (MOSK::VARN::ScenarioServices::UIGame() == nullptr) MOSK::VARN::ScenarioServices::SetUIGame(this);
  MOSK::VARN::StartupServices::SetInterface(this);
  frontEnd_ = std::make_unique<MOSK::VARN::FrontEndStartupProvider>();
}

void InterfaceStandIn::OnDestroy() {
  if (g_current == this) g_current = nullptr;
  // Withdraws only its own registration, so another interface in that place stays, and no pointer
  // to this object is left there.
  if (MOSK::VARN::ScenarioServices::UIGame() == this) MOSK::VARN::ScenarioServices::SetUIGame(nullptr);
  MOSK::VARN::StartupServices::SetInterface(nullptr);
  frontEnd_.reset();
}

namespace {
// Takes a pointer to the member so that the four accessors share one lookup. The result is null
// when there are no popups or the chosen reference is empty, and callers have to expect that.
MOSK::VARN::MessagePopup* Popup(ostrel::Ref<MOSK::VARN::MessagePopup> MOSK::VARN::InterfacePopups::*which) {
  MOSK::VARN::InterfacePopups* popups = MOSK::VARN::InterfacePopups::Current();
  return popups != nullptr ? (popups->*which).get() : nullptr;
}
}  // namespace

MOSK::VARN::IMessagePopup* InterfaceStandIn::MessageDialog() {
  return Popup(&MOSK::VARN::InterfacePopups::MessageDialog);
}
MOSK::VARN::IMessagePopup* InterfaceStandIn::MessageDialogEnemyActivation() {
  return Popup(&MOSK::VARN::InterfacePopups::MessageDialogEnemyActivation);
}
MOSK::VARN::IMessagePopup* InterfaceStandIn::MessageDialogTutorialGameScene() {
  return Popup(&MOSK::VARN::InterfacePopups::MessageDialogTutorialGameScene);
}
MOSK::VARN::IMessagePopup* InterfaceStandIn::MessageDialogTutorialRestScene() {
  return Popup(&MOSK::VARN::InterfacePopups::MessageDialogTutorialRestScene);
}

bool InterfaceStandIn::IsShowingMessage() const {
  MOSK::VARN::InterfacePopups* popups = MOSK::VARN::InterfacePopups::Current();
  if (popups == nullptr) return false;
  // CloseAllMessageDialogs walks the same four popups; a new one has to be added to both lists and
  // given an accessor.
  for (const auto* dialog : {&popups->MessageDialog, &popups->MessageDialogEnemyActivation,
                             &popups->MessageDialogTutorialGameScene, &popups->MessageDialogTutorialRestScene})
    if (*dialog && (*dialog)->IsShowingMessage()) return true;
  return false;
}

void InterfaceStandIn::CloseAllMessageDialogs() {
  MOSK::VARN::InterfacePopups* popups = MOSK::VARN::InterfacePopups::Current();
  if (popups == nullptr) return;
  // Popups that show nothing are skipped, so they get no Close call.
  for (auto* dialog : {&popups->MessageDialog, &popups->MessageDialogEnemyActivation,
                       &popups->MessageDialogTutorialGameScene, &popups->MessageDialogTutorialRestScene})
    if (*dialog && (*dialog)->IsShowingMessage()) (*dialog)->Close(true, nullptr);
}

// Shows at most one of the three panels: MapRoom turns the map panel on and the other two off, and
// a scene that is none of the three hides them all.
void InterfaceStandIn::ResetForScene(MOSK::VARN::Scene scene) {
  gate_.ClearLists();
  using MOSK::VARN::Scene;
  if (PanelTitlescreen) PanelTitlescreen->SetActive(scene == Scene::Titlescreen);
  if (PanelMapScene) PanelMapScene->SetActive(scene == Scene::MapRoom);
  if (PanelRestScene) PanelRestScene->SetActive(scene == Scene::Rest);
}

// A plain switch, not a count: after two calls with true, one call with false lets input through
// again.
void InterfaceStandIn::SetInputBlocker(bool on) {
  if (Panel_InputBlocker) Panel_InputBlocker->SetActive(on);
}

bool InterfaceStandIn::InputBlockerOn() const { return Panel_InputBlocker && Panel_InputBlocker->activeSelf(); }

// Forward runs the cover from clear to black in 0.35 seconds, reverse uncovers the scene. The
// routine ends when the tween's own routine does, or at once when there is no cover.
ostrel::Routine InterfaceStandIn::PlaySceneTransition(bool forward, bool reset) {
  ostrel::Ref<ostrel::ui::TweenAlpha> cover = SceneTransitioner;
  if (!cover) co_return;
  // The panel's alpha may have been lowered through SetSceneTransitionerPanelAlpha, and the fade
  // would then not be seen.
  if (SceneTransitionerPanel) SceneTransitionerPanel->SetAlpha(1.0f);
  ostrel::Routine play = forward ? MOSK::Common::MOSKTools::CoroutinePlayForward(cover.get(), reset)
                                 : MOSK::Common::MOSKTools::CoroutinePlayReverse(cover.get(), reset);
  co_await std::move(play);
}

void InterfaceStandIn::CoverSceneTransitionAtOnce() {
  SetSceneTransitionerPanelAlpha(1.0f);
  SetSceneTransitionerValue(1.0f);
}

void InterfaceStandIn::SetSceneTransitionerValue(float value) {
  if (!SceneTransitioner) return;
  // A running tween would overwrite the value on its next update, so it is stopped first. Sample
  // applies the value, 0 for clear and 1 for black, and SetTweenFactor stores it so that a later
  // play without reset goes on from there.
  SceneTransitioner->SetEnabled(false);
  SceneTransitioner->Sample(value, false);
  SceneTransitioner->SetTweenFactor(value);
}

void InterfaceStandIn::SetSceneTransitionerPanelAlpha(float alpha) {
  if (SceneTransitionerPanel) SceneTransitionerPanel->SetAlpha(alpha);
}

}  // namespace varn
