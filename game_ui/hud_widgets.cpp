/*
 * Turns game state into what the display's widgets show, and player clicks into orders to the
 * game. Scenario code pushes data in through calls such as Load, ShowArrow and SetValue, while
 * button handlers call the level loader, the game controller or a dialog. Those shared objects are
 * looked up anew at each call and may be absent, so handlers test for them first. Actions that
 * leave or end the game also depend on CanSave. Visibility often changes through tweens, so a
 * widget can stay active for some frames after it is told to hide.
 */
#include "game_ui/hud_widgets.h"

#include <algorithm>

#include "content/ui_localization_packet.h"
#include "foundation/moskdebug.h"
#include "game_ui/audio_controller.h"
#include "game_ui/services.h"
#include "game_ui/ui_game.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/world/camera.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {

namespace {

// Asks IsInitialized before Instance. Without a controller the result is null, and callers hand it
// on to VARN_AudioExtension as it is.
Common::AudioController* Audio() {
  return Common::AudioController::IsInitialized() ? Common::AudioController::Instance() : nullptr;
}

// The one gate for the save buttons, quitting and surrendering; with no current game data it
// answers false.
bool CanSave() {
  GameData* data = GameData::Current();
  return data != nullptr && data->CanSave();
}

// Plays a tween over its whole length whatever state it was in: the factor is first put at the
// starting end, 0 for forward and 1 for backward. Without that, a half-finished tween would go on
// from the middle. A null tween is ignored.
void Restart(ostrel::ui::UITweener* tween, bool forward) {
  if (tween == nullptr) return;
  tween->SetTweenFactor(forward ? 0.0f : 1.0f);
  tween->Play(forward);
}

}  // namespace

// --- NewRoundVisual -----------------------------------------------------------------------------

void NewRoundVisual::SetPhaseTitle(const std::string& key) {
  // Kept because Show picks the stinger by this key, so the title has to be set before the banner
  // is shown.
  _key = key;
  if (PhaseTitle) PhaseTitle->UpdateLocalization(key);
}

void NewRoundVisual::Show(bool tween) {
  // Restarted on every Show, even when the banner itself appears without a tween.
  if (AdditionalTween) Restart(AdditionalTween.get(), true);
  UITweenShowHide::Show(tween);
  VARN_AudioExtension::PlayPhaseStinger(Audio(), _key);
}

// --- UIMenuPageController -----------------------------------------------------------------------

void UIMenuPageController::Update() {
  // Polled each frame, since saving can become possible or impossible while the page is open. Only
  // buttons whose state differs are touched.
  const bool can = CanSave();
  for (const auto& b : SaveButtons)
    if (b && b->isEnabled() != can) b->SetIsEnabled(can);
}

void UIMenuPageController::Show(bool tween) {
  UITweenShowHide::Show(tween);
  if (ButtonSurrender) {
    // Decided once per Show: the button appears only in the game scene, with a current adventure
    // whose model can fail. A later change is not seen until the page is shown again.
    GameController* gc = GameController::Current();
    Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
    ButtonSurrender->SetActive(LevelLoaderScenes::CurrentScene() == Scene::Game && adventure != nullptr &&
                               adventure->Model && adventure->Model->CanFail);
  }
  // Only a tweened opening clicks; an instant Show or Hide, as used to set the page's state, stays
  // silent.
  if (tween) VARN_AudioExtension::PlayMenuButtonClick(Audio(), true);
}

void UIMenuPageController::Hide(bool tween) {
  UITweenShowHide::Hide(tween);
  if (tween) VARN_AudioExtension::PlayMenuButtonClick(Audio(), false);
}

bool UIMenuPageController::IsOpenableRulesUrl(const std::string& url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size() || url.compare(0, kScheme.size(), kScheme) != 0) return false;
  // A host must follow, and nothing that a shell or a browser could read as more than one address.
  const char host = url[kScheme.size()];
  if (host == '/' || host == ':' || host == '@') return false;
  // Unsigned, so bytes from 0x80 up compare as large values; as negative signed chars they would
  // fall under the space test and be refused.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
  return true;
}

void UIMenuPageController::OnRulesButtonClicked() {
  VARN_AudioExtension::PlayDefaultClickSound(Audio());
  // A missing text comes back as its own key, which fails the check below and is logged instead of
  // opened.
  const std::string url = ostrel::ui::Localization::Get("VARN_RULES_URL");
  if (!IsOpenableRulesUrl(url)) {
    // The address is localization data: only a secure web address leaves the application.
    Common::MOSKDebug::LogError("The rules address is not an https address and is not opened: " + url);
    return;
  }
  ostrel::Application::OpenURL(url);
}

void UIMenuPageController::OnOptionsButtonClicked() {
  if (IOptionsPage* page = GameUIServices::OptionsPage()) page->Show(true);
}

void UIMenuPageController::OnCameraControlsClicked() {
  if (DialogCameraControls) DialogCameraControls->Show(true);
}

void UIMenuPageController::OnCameraControlsClose() {
  if (DialogCameraControls) DialogCameraControls->Hide(true);
  // Calls the base class directly, so the page closes along with the help but without the closing
  // click of its own Hide.
  UITweenShowHide::Hide(true);
}

void UIMenuPageController::OnQuitCampaignButtonClicked() {
  // Checked here as well as on the button, whose enabled state is only refreshed in Update and may
  // lag behind the game.
  if (!CanSave()) return;
  VARN_AudioExtension::PlayDefaultClickSound(Audio());
  if (LevelLoader* loader = LevelLoader::Current()) {
    // Each scene has its own way back to the title screen. In any other scene no change is
    // started, yet the page still closes.
    if (LevelLoaderScenes::CurrentScene() == Scene::Game)
      loader->GameToTitlescreen();
    else if (LevelLoaderScenes::CurrentScene() == Scene::Rest)
      loader->RestSceneToTitlescreen();
  }
  Hide(true);
}

void UIMenuPageController::OnSurrenderButtonClicked() {
  if (CanSave() && DialogSurrenderConfirmation) DialogSurrenderConfirmation->Show(true);
}

void UIMenuPageController::OnResumeClicked() {
  // The display closes its menus itself when it exists; hiding just this page is the fallback.
  if (UI_Game::IsInitialized())
    UI_Game::Instance()->HideMenus(true);
  else
    Hide(true);
}

void UIMenuPageController::OnSurrenderCancelled() {
  if (DialogSurrenderConfirmation) DialogSurrenderConfirmation->Hide(true);
}

void UIMenuPageController::OnSurrenderConfirmation() {
  // Asked again because the game may have stopped being savable while the confirmation was open;
  // in that case dialog and page stay as they are.
  if (!CanSave()) return;
  if (DialogSurrenderConfirmation) DialogSurrenderConfirmation->Hide(false);
  Hide(true);
  if (LevelLoaderScenes::CurrentScene() == Scene::Game)
    if (GameController* gc = GameController::Current()) gc->SignalEndGame(false, true);
}

// --- UITileCallout ------------------------------------------------------------------------------

std::string UITileCallout::BoxGlyph(TileBox box) {
  // Boxes without a glyph of their own, the core set among them, fall to the default.
  switch (box) {
    case TileBox::Veilroad:
      return "\xEF\x91\xB6";  // U+F476
    case TileBox::Emberfront:
      return "\xEF\x91\xBA";  // U+F47A
    default:
      return "\xC2\xA2";  // the cent sign
  }
}

void UITileCallout::Awake() {
  if (!TweenerShowHide) return;
  // The callback holds a Ref instead of a bare this and tests it whenever the tween finishes, in
  // case the callout is gone by then.
  ostrel::Ref<UITileCallout> self(this);
  TweenerShowHide->AddOnFinished([self] {
    if (self) self->OnTweenerShowHideFinished();
  });
}

void UITileCallout::Load(const TileModel* tile, const ostrel::Vector3& worldPosition) {
  // Stored before the null test: a null tile still moves the callout but leaves its old texts.
  WorldPos = worldPosition;
  if (tile == nullptr) return;
  if (LabelTileCode) LabelTileCode->SetText(tile->Id());
  if (LabelProductSet) LabelProductSet->SetText(BoxGlyph(tile->GetTileBox()));
}

void UITileCallout::Show() {
  gameObject()->SetActive(true);
  // The loop rests while the show tween runs, so two scale tweens don't work at once;
  // OnTweenerShowHideFinished starts it again.
  if (TweenerLoop) TweenerLoop->SetEnabled(false);
  Restart(TweenerShowHide.get(), true);
  // Placed at once rather than waiting for LateUpdate, so the callout does not start out at its
  // former tile.
  FollowWorldPosition();
  VARN_AudioExtension::PlayShowTile(Audio());
}

void UITileCallout::Hide() {
  if (TweenerLoop) TweenerLoop->SetEnabled(false);
  // With no tween, or under an inactive parent, no finish callback can be counted on to switch the
  // object off, so it is done directly.
  if (!TweenerShowHide || !gameObject()->activeInHierarchy()) {
    gameObject()->SetActive(false);
    return;
  }
  Restart(TweenerShowHide.get(), false);
}

void UITileCallout::OnTweenerShowHideFinished() {
  if (!TweenerShowHide) return;
  // One callback serves both directions, and the factor tells them apart: 0 means the backward run
  // of Hide has ended, 1 the forward run of Show.
  if (TweenerShowHide->tweenFactor() <= 0.0f) {
    gameObject()->SetActive(false);
    return;
  }
  TweenerShowHide->SetEnabled(false);
  if (TweenerLoop) TweenerLoop->SetEnabled(true);
}

void UITileCallout::FollowWorldPosition() {
  GameController* gc = GameController::Current();
  ostrel::Component* world = gc != nullptr ? gc->CameraWorld.get() : nullptr;
  ostrel::Camera* board = world != nullptr ? world->GetComponent<ostrel::Camera>() : nullptr;
  // The controller's board camera comes first, the main camera is the fallback.
  if (board == nullptr) board = ostrel::Camera::main();
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  ostrel::Camera* ui = hud != nullptr ? hud->GetComponent<ostrel::Camera>() : nullptr;
  // If both turn out to be the same camera there is nothing to convert between; the callout then
  // keeps its position.
  if (board == nullptr || ui == nullptr || board == ui) return;
  ostrel::Vector3 screen = board->WorldToScreenPoint(WorldPos);
  // The depth seen by the board camera means nothing to the interface camera, so z is zeroed
  // before the conversion and again after it.
  screen.z = 0.0f;
  ostrel::Vector3 at = ui->ScreenToWorldPoint(screen);
  at.z = 0.0f;
  transform()->SetPosition(at);
}

// --- UITutorialHighlightController --------------------------------------------------------------

void UITutorialHighlightController::Initialize() {
  ClearAll();
  Actions::ActionServices::SetTutorialArrows(this);
}

void UITutorialHighlightController::Shutdown() {
  // Withdraws only its own registration, so a controller that has since taken its place stays
  // registered.
  if (Actions::ActionServices::TutorialArrowsIfAny() == this) Actions::ActionServices::SetTutorialArrows(nullptr);
}

void UITutorialHighlightController::ClearAll() {
  for (const auto& arrow : Arrows)
    if (arrow) arrow->SetActive(false);
  _usedCount = 0;
}

ostrel::Vector3 UITutorialHighlightController::GetWidgetPosition(Common::UI_Element element) const {
  using E = Common::UI_Element;
  // Points at the Ref member rather than its target, so an unlisted element and an unassigned
  // anchor are both caught by the one test after the switch.
  const ostrel::Ref<ostrel::Transform>* anchor = nullptr;
  switch (element) {
    case E::Objective: anchor = &PositionObjectiveLabel; break;
    case E::PartyManagementButton: anchor = &PositionPartyManagementButton; break;
    case E::OptionsButton: anchor = &PositionOptionsButton; break;
    case E::ThreatEvent: anchor = &PositionThreatBar; break;
    case E::EndRoundButton: anchor = &PositionEndRoundButton; break;
    case E::EnemyBar: anchor = &PositionEnemyBar; break;
    case E::ProvokeButton: anchor = &PositionProvokeButton; break;
    case E::OpenCombatDialogButton: anchor = &PositionOpenCombatDialogButton; break;
    case E::XPBanner: anchor = &PositionXPBanner; break;
    case E::ItemsButton: anchor = &PositionItemsButton; break;
    case E::MapButton: anchor = &PositionMapButton; break;
    default: break;
  }
  // The origin is a usable answer: ShowArrow still places and shows an arrow there.
  if (anchor == nullptr || !*anchor) return ostrel::Vector3(0, 0, 0);
  return (*anchor)->position();
}

void UITutorialHighlightController::ShowArrow(Common::UI_Element element, ArrowDirection direction, bool reset,
                                              const ostrel::Color& colour) {
  // Clearing comes before the capacity test, so a reset call finds room even when the pool was
  // full.
  if (reset) ClearAll();
  if (_usedCount >= static_cast<int>(Arrows.size())) {
    Common::MOSKDebug::LogError("No more tutorial arrows to reserve!");
    return;
  }
  ostrel::GameObject* arrow = Arrows[static_cast<size_t>(_usedCount)].get();
  if (arrow == nullptr) return;
  const ostrel::Vector3 at = GetWidgetPosition(element);
  arrow->transform()->SetPosition(ostrel::Vector3(at.x, at.y, 0));
  // ArrowAngle steps 45 degrees clockwise per enumerator from N at 90: S is the fourth step, 90 -
  // 180 = -90.
  arrow->transform()->SetLocalRotation(ostrel::Quaternion::Euler(0, 0, ArrowAngle(direction)));
  if (auto* sprite = arrow->GetComponentInChildren<ostrel::ui::UISprite>(true)) sprite->SetColor(colour);
  // Activated last, so the arrow never appears with the place, turn or colour of its previous use.
  arrow->SetActive(true);
  ++_usedCount;
}

// --- UIVirtueButton -----------------------------------------------------------------------------

std::string UIVirtueButton::GetSpriteName(VirtueTraits trait) {
  switch (trait) {
    case VirtueTraits::Might: return "Resource_Might";
    case VirtueTraits::Spirit: return "Resource_Spirit";
    case VirtueTraits::Wisdom: return "Resource_Wisdom";
    case VirtueTraits::Focus: return "Resource_Focus";
  }
  return {};
}

void UIVirtueButton::ShowGlows(bool passed) {
  if (PassedGlow) PassedGlow->gameObject()->SetActive(passed);
  if (FailedGlow) FailedGlow->gameObject()->SetActive(!passed);
}

void UIVirtueButton::LoadModel(const VirtueModel* virtue, bool hasVirtue, const std::vector<VirtueTraits>& traits) {
  if (_labelVirtue && virtue != nullptr) _labelVirtue->UpdateLocalization(virtue->KeyName);
  for (size_t i = 0; i < _spritesTraits.size(); ++i) {
    const auto& sprite = _spritesTraits[i];
    if (!sprite) continue;
    // Sprites and traits pair up by index. With three sprites and one trait, the last two sprites
    // are hidden; traits beyond the sprite count are not shown.
    const std::string name = i < traits.size() ? GetSpriteName(traits[i]) : std::string();
    sprite->gameObject()->SetActive(!name.empty());
    if (!name.empty()) sprite->SetSpriteName(name);
  }
  // A virtue the hero already has counts as a passed result, but VirtueTestInputMade is not
  // raised. Without it, only HasPassed changes; ResetVirtue is what clears glows and input.
  if (hasVirtue) {
    HasInput = true;
    ShowGlows(true);
    if (ButtonToggleResult) ButtonToggleResult->SetIsEnabled(true);
  }
  HasPassed = hasVirtue;
}

void UIVirtueButton::ResetVirtue() {
  HasInput = false;
  HasPassed = false;
  if (PassedGlow) PassedGlow->gameObject()->SetActive(false);
  if (FailedGlow) FailedGlow->gameObject()->SetActive(false);
  if (ButtonToggleResult) ButtonToggleResult->SetIsEnabled(false);
  transform()->SetLocalScale(ostrel::Vector3(1, 1, 1));
}

void UIVirtueButton::Enter(bool passed) {
  // Repeating the same result does nothing. HasInput is part of the test because HasPassed starts
  // false, and a first "failed" would otherwise look like a repeat.
  if (HasInput && HasPassed == passed) return;
  HasInput = true;
  HasPassed = passed;
  ShowGlows(passed);
  Restart(passed ? PassedGlow.get() : FailedGlow.get(), true);
  Restart(passed ? FailedGlow.get() : PassedGlow.get(), false);
  if (ButtonToggleResult) ButtonToggleResult->SetIsEnabled(true);
  // Raised last, so listeners read the new HasInput and HasPassed.
  VirtueTestInputMade.Invoke();
}

void UIVirtueButton::OnVirtueClicked() {
  // Flips a result already entered, without raising the event again.
  HasPassed = !HasPassed;
  ShowGlows(HasPassed);
}

}  // namespace MOSK::VARN

namespace MOSK::VARN {

void UIZoomScrollBar::SetValue(float value) {
  if (!Slider) return;
  // While this is set OnSliderChanged returns at once, so the game's own writes don't come back as
  // zoom orders. It backs up the false passed to Set.
  _writing = true;
  Slider->Set(std::clamp(value, 0.0f, 1.0f), false);
  _writing = false;
}

float UIZoomScrollBar::Value() const { return Slider ? Slider->value() : 0.0f; }

void UIZoomScrollBar::SetVisible(bool visible) { gameObject()->SetActive(visible); }

void UIZoomScrollBar::OnSliderChanged() {
  if (_writing || !Slider) return;
  GameController* gc = GameController::Current();
  // Slider and zoom run in opposite directions: a slider at 0.25 asks for a zoom of 0.75.
  if (ICameraController* camera = gc != nullptr ? gc->CurrentCamera() : nullptr) camera->ForceZoom(1.0f - Slider->value());
}

}  // namespace MOSK::VARN
