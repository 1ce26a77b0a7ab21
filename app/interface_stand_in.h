#pragma once
// The "UI" scene's interface until the in-game display's root lands: on the
// interface root (the one the "UI" scene built, else its own root and event
// camera), the input blocker, the scene-transition cover, and the title, map
// and rest panels, the title panel holding the front end's title screen. It
// serves the scenario as its interface, with the root's message popups as its
// dialogs, and the start-up as its interface services, unless another
// interface registered first.

#include <memory>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "scenario/services.h"
#include "scenario/ui_element_gate.h"
#include "startup/services.h"

namespace ostrel::ui {
class TweenAlpha;
class UIPanel;
class UIRoot;
}  // namespace ostrel::ui

namespace MOSK::VARN {
class FrontEndStartupProvider;
}

namespace varn {

class InterfaceStandIn : public ostrel::Behaviour, public MOSK::VARN::IUIGame, public MOSK::VARN::IInterfaceServices {
 public:
  static constexpr float kCoverTime = 0.35f;
  static constexpr int kCoverDepth = 90;
  static constexpr int kBlockerDepth = 100;

  ostrel::Ref<ostrel::GameObject> Panel_InputBlocker;
  ostrel::Ref<ostrel::ui::TweenAlpha> SceneTransitioner;
  ostrel::Ref<ostrel::ui::UIPanel> SceneTransitionerPanel;
  ostrel::Ref<ostrel::GameObject> PanelTitlescreen, PanelMapScene, PanelRestScene;
  ostrel::Ref<ostrel::GameObject> UIRootObject;

  // Builds the interface in the active scene.
  static InterfaceStandIn* Build();
  // The one that lives now, or null.
  static InterfaceStandIn* Current();

  // IUIGame: the message dialogs are the "UI" scene's popups when they exist.
  bool CanClickElement(MOSK::Common::UI_Element element) const override { return gate_.CanClickElement(element); }
  MOSK::VARN::IMessagePopup* MessageDialog() override;
  MOSK::VARN::IMessagePopup* MessageDialogEnemyActivation() override;
  MOSK::VARN::IMessagePopup* MessageDialogTutorialGameScene() override;
  MOSK::VARN::IMessagePopup* MessageDialogTutorialRestScene() override;
  MOSK::VARN::IThreatMeter* ThreatMeter() override { return nullptr; }
  MOSK::VARN::INewRoundVisual* RoundVisual() override { return nullptr; }
  MOSK::VARN::ITileCallout* TileCallout() override { return nullptr; }
  MOSK::VARN::IHeroMenuDialog* HeroMenuDialog() override { return nullptr; }
  bool IsShowingMessage() const override;
  bool IsLocked() const override { return gate_.IsLocked(); }
  void SetIsLocked(bool locked) override { gate_.SetIsLocked(locked); }
  void AddForcedElement(MOSK::Common::UI_Element e) override { gate_.AddForcedElement(e); }
  void RemoveForcedElement(MOSK::Common::UI_Element e) override { gate_.RemoveForcedElement(e); }
  void ClearForcedElements() override { gate_.ClearForcedElements(); }
  void AddLockedElement(MOSK::Common::UI_Element e) override { gate_.AddLockedElement(e); }
  void RemoveLockedElement(MOSK::Common::UI_Element e) override { gate_.RemoveLockedElement(e); }
  MOSK::Common::UI_Element LastTutorialClicked() const override { return gate_.LastTutorialClicked(); }
  void SetLastTutorialClicked(MOSK::Common::UI_Element e) override { gate_.SetLastTutorialClicked(e); }
  bool IsLoreTweening() const override { return false; }
  void SetCityPageVisibility(bool) override {}
  void SetAutoSavingVisible(bool) override {}
  void SetObjectiveKey(const std::string&) override {}
  void SetObjectiveText(const std::string&) override {}
  void AddAdventureRule(const std::string&) override {}
  void ClearAdventureRules() override {}
  void AnimateLoreGain(int, const std::string&) override {}
  void CloseAllMessageDialogs() override;
  void ResetForScene(MOSK::VARN::Scene scene) override;
  void SetInputBlocker(bool on) override;
  void SetLoadingScreenMessage(const std::string&) override {}
  ostrel::Routine PlaySceneTransition(bool forward, bool reset) override;
  void SetMessageFontSize(const std::string&) override {}
  void CoverSceneTransitionAtOnce() override;

  // IInterfaceServices.
  void SetSceneTransitionerValue(float value) override;
  void SetSceneTransitionerPanelAlpha(float alpha) override;
  bool SetMainCameraPostEffectEnabled(bool) override { return false; }

  bool InputBlockerOn() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  MOSK::VARN::UIElementGate gate_;
  std::unique_ptr<MOSK::VARN::FrontEndStartupProvider> frontEnd_;
};

}  // namespace varn
