#pragma once
// The smaller widgets of the heads-up display: the round and phase banner,
// the in-game menu page, the callout over a revealed tile, the tutorial
// arrows that point at display elements, and the pass/fail toggle of a
// virtue test.

#include <string>
#include <vector>

#include "actions/services.h"
#include "content/enums.h"
#include "content/models.h"
#include "foundation/singleton_behaviour.h"
#include "foundation/widgets/interface_services.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "scenario/game_services.h"
#include "scenario/services.h"

namespace ostrel {
class Transform;
}
namespace ostrel::ui {
class TweenAlpha;
class TweenScale;
class UIButton;
class UILabel;
class UISprite;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class UILocalizationPacket;

class NewRoundVisual : public Common::UITweenShowHide, public INewRoundVisual {
 public:
  ostrel::Ref<ostrel::ui::TweenScale> AdditionalTween;
  ostrel::Ref<UILocalizationPacket> PhaseTitle;

  void SetPhaseTitle(const std::string& key) override;
  void Show(bool tween) override;
  void Hide(bool tween) override { UITweenShowHide::Hide(tween); }
  const std::string& Key() const { return _key; }

 private:
  std::string _key;
};

class UIMenuPageController : public Common::UITweenShowHide {
 public:
  ostrel::Ref<ostrel::GameObject> ButtonSurrender;
  std::vector<ostrel::Ref<ostrel::ui::UIButton>> SaveButtons;
  ostrel::Ref<Common::UITweenShowHide> DialogSurrenderConfirmation;
  ostrel::Ref<Common::UITweenShowHide> DialogCameraControls;

  void Show(bool tween) override;
  void Hide(bool tween) override;
  // Shown, or on its way in.
  bool IsShownOrShowing() const { return IsVisible() || (IsTransitioning() && _isTweeningForward); }
  void OnRulesButtonClicked();
  void OnOptionsButtonClicked();
  void OnCameraControlsClicked();
  void OnCameraControlsClose();
  void OnQuitCampaignButtonClicked();
  void OnSurrenderButtonClicked();
  void OnSurrenderConfirmation();
  void OnSurrenderCancelled();
  // The page's own close: hidden tweened, no page recorded on the display.
  void OnResumeClicked();

  // Whether the address may be opened in the browser: https with a host.
  static bool IsOpenableRulesUrl(const std::string& url);

 protected:
  void Update() override;
};

class UITileCallout : public ostrel::Behaviour, public ITileCallout {
 public:
  ostrel::Vector3 WorldPos;
  ostrel::Ref<ostrel::ui::UILabel> LabelTileCode;
  ostrel::Ref<ostrel::ui::UILabel> LabelProductSet;
  ostrel::Ref<ostrel::ui::TweenScale> TweenerShowHide;
  ostrel::Ref<ostrel::ui::TweenScale> TweenerLoop;

  // The glyph of a tile's box in the callout's icon font.
  static std::string BoxGlyph(TileBox box);

  void Load(const TileModel* tile, const ostrel::Vector3& worldPosition) override;
  void Show() override;
  void Hide() override;
  void OnTweenerShowHideFinished();
  // Over the world position as the board camera sees it, in the interface camera's space.
  void FollowWorldPosition();

 protected:
  void Awake() override;
  void LateUpdate() override { FollowWorldPosition(); }
};

class UITutorialHighlightController : public Common::SingletonBehaviour<UITutorialHighlightController>,
                                      public Actions::ITutorialArrows {
 public:
  using ArrowDirection = Actions::ArrowDirection;

  std::vector<ostrel::Ref<ostrel::GameObject>> Arrows;
  ostrel::Ref<ostrel::Transform> PositionObjectiveLabel, PositionPartyManagementButton, PositionOptionsButton,
      PositionThreatBar, PositionEndRoundButton, PositionEnemyBar, PositionProvokeButton,
      PositionOpenCombatDialogButton, PositionXPBanner, PositionItemsButton, PositionMapButton;

  void ClearAll() override;
  void ShowArrow(Common::UI_Element element, ArrowDirection direction, bool reset, const ostrel::Color& colour) override;
  ostrel::Vector3 GetWidgetPosition(Common::UI_Element element) const;
  int UsedCount() const { return _usedCount; }
  // Degrees about the screen axis an arrow of the direction is turned by.
  static float ArrowAngle(ArrowDirection direction) { return 90.0f - 45.0f * static_cast<float>(direction); }

 protected:
  void Initialize() override;
  void Shutdown() override;

 private:
  int _usedCount = 0;
};

class UIVirtueButton : public ostrel::Behaviour {
 public:
  ostrel::Event<> VirtueTestInputMade;
  ostrel::Ref<ostrel::ui::TweenAlpha> FailedGlow;
  ostrel::Ref<ostrel::ui::TweenAlpha> PassedGlow;
  ostrel::Ref<ostrel::ui::UIButton> ButtonToggleResult;
  ostrel::Ref<UILocalizationPacket> _labelVirtue;
  std::vector<ostrel::Ref<ostrel::ui::UISprite>> _spritesTraits;
  bool HasInput = false;
  bool HasPassed = false;

  void LoadModel(const VirtueModel* virtue, bool hasVirtue, const std::vector<VirtueTraits>& traits);
  void ResetVirtue();
  void OnButtonPassedClicked() { Enter(true); }
  void OnButtonFailedClicked() { Enter(false); }
  void OnVirtueClicked();
  // "Resource_Might" and the like; empty for a value outside the table.
  static std::string GetSpriteName(VirtueTraits trait);

 private:
  void Enter(bool passed);
  void ShowGlows(bool passed);
};

}  // namespace MOSK::VARN

namespace ostrel::ui {
class UISlider;
}

namespace MOSK::VARN {

// The zoom slider at the display's right edge: the game controller writes
// the camera's zoom into it each frame without notifying; a player's drag
// zooms the camera.
class UIZoomScrollBar : public ostrel::Behaviour, public IZoomScrollBar {
 public:
  ostrel::Ref<ostrel::ui::UISlider> Slider;

  void SetValue(float value) override;
  void SetVisible(bool visible) override;
  // The slider's own change (a drag or a key): the camera follows it.
  void OnSliderChanged();
  float Value() const;

 private:
  bool _writing = false;
};

}  // namespace MOSK::VARN
