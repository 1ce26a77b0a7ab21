#pragma once
// Every move between the title menu and the screens that hang off it runs
// through the transitioner: it owns the black fade that hides each switch,
// holds the interface's input blocker, swaps the backdrop (title-screen
// visuals or the blurred campaign map), starts the next screen's music and
// hands over to the next screen's show routine.

#include <functional>
#include <string>

#include "frontend/menu_screen.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "scenario/services.h"

namespace ostrel::ui {
class TweenAlpha;
class UIButton;
class UIPanel;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class GameSetupController;
class StartUpMenuController;

class MenuTransitioner : public ostrel::Behaviour {
 public:
  static constexpr float kPanelFadeTime = 0.35f;
  static constexpr const char* kRulesUrlKey = "VARN_RULES_URL";

  // The black fade: forward goes from clear to black.
  ostrel::Ref<ostrel::ui::TweenAlpha> _spriteDarkening;
  ostrel::Ref<GameSetupController> GameSetup;
  ostrel::Ref<ostrel::ui::TweenAlpha> CollectionWarningDialogue;
  ostrel::Ref<StartUpMenuController> StartupMenu;
  // Screens that come later register here; without one their route does nothing.
  IMenuScreen* CollectionManagerMenu = nullptr;
  IMenuScreen* Credits = nullptr;

  // Title-button handlers.
  void DisplaySetupMenu();
  void DisplayLoadCampaign();
  void DisplayCollectionManager();
  void DisplayCredits();
  void HideCredits();
  void ReturnFromCollectionManager();
  void HideWarningDialogue();
  void DisplayMainMenu();
  void QuitApplication();
  // Opens the localized rules address; only https addresses open.
  static bool OpenWebRules();

  ostrel::Routine CoroutineDisplayMainMenu();
  // Back to the title menu, then the message of the key (a load that failed).
  ostrel::Routine CoroutineDisplayMainMenuWithMessage(std::string messageKey);
  ostrel::Routine CoroutineTransition(ostrel::Routine first, ostrel::Routine second);
  // Stops every routine of the transitioner, then fades the menu behind the black.
  ostrel::Routine HideMenuBlackFade(ostrel::GameObject* menuToHide, float duration, ISelectionMenu* asPage = nullptr);
  ostrel::Routine CoroutinePanelFadeHide(ostrel::Ref<ostrel::GameObject> menuToHide, float fadeDuration,
                                         ISelectionMenu* asPage);
  ostrel::Routine MapSceneVisibility(bool show);
  ostrel::Routine CoroutineFadeInFromBlack(bool delay, bool wait);
  ostrel::Routine CoroutineFadeOutToBlack();
  ostrel::Routine CoroutineLoadProductImages();
  ostrel::Routine CoroutineUnloadProductImages();

  ostrel::Routine CoroutineNavToGameSetup(bool load);
  ostrel::Routine CoroutineNavToCredits();
  ostrel::Routine CoroutineCreditsToTitlescreen();
  ostrel::Routine CoroutineTitlescreenToCollection();
  ostrel::Routine CoroutineCollectionToTitlescreen();
  ostrel::Routine CoroutineHideWarningDialogue();

  // The black fade's alpha (0 clear, 1 black).
  float BlackFadeAlpha() const;
  void SetBlackFadeAlpha(float alpha);

 protected:
  void OnEnable() override;

 private:
  ostrel::Routine FadeOutTitlePanel();
  ostrel::Routine ShowTitleMenuReturning();
};

// Holds the title menu's New campaign and Load campaign buttons so that the
// cloud sync can lock them while it runs, and serves the title menu's show
// to the scene moves (the menu itself may be inactive until then).
class TitlescreenController : public ostrel::Behaviour, public ITitleButtons, public IStartUpMenu {
 public:
  ostrel::Ref<StartUpMenuController> StartupController;
  ostrel::Ref<ostrel::ui::UIButton> ButtonNewCampaign;
  ostrel::Ref<ostrel::ui::UIButton> ButtonLoadCampaign;
  // Whether a new campaign can start (its first page exists); unset: always.
  std::function<bool()> NewCampaignAvailable;

  void SetButtonsInteractivity(bool interactable) override;
  bool ButtonsInteractable() const override;
  // IStartUpMenu: the title menu's Show.
  void Show() override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace MOSK::VARN
