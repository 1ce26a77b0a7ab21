#pragma once
// The title menu: the logo, two border bars and the column of title buttons.
// A full show runs the start-up dialogs (first-start companion reminder,
// content update once per version, account introduction once ever), then
// the entrance, during which the account connects (non-silently once ever,
// silently after); a returning show only fades the finished menu in. A
// successful connection starts the post-login process: the login
// acknowledgement, the cloud sync of the slots and the collection sync.

#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "scenario/services.h"

class Connect;

namespace ostrel::ui {
class TweenAlpha;
class TweenScale;
class TweenPosition;
class UIPanel;
class UIWidget;
class UITexture;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class SlidingElement;
class TitleLogoAnimation;
class MenuTransitioner;

class StartUpMenuController : public ostrel::Behaviour, public IStartUpMenu {
 public:
  static constexpr const char* PREF_IS_FIRST_STARTUP = "PREF_IS_FIRST_STARTUP";
  static constexpr const char* PREF_LAST_VERSION = "PREF_LAST_VERSION";
  static constexpr const char* PREF_KELVANE_NET_INTRO_REMINDER = "PREF_KELVANE_NET_INTRO_REMINDER";
  static constexpr const char* PREF_KELVANE_NET_LOGIN_REMINDER = "PREF_KELVANE_NET_LOGIN_REMINDER";
  static constexpr const char* kDefaultLastVersion = "v1.0.0";
  static constexpr float kChainDelay = 0.25f;
  static constexpr float kEntranceDelay = 1.25f;
  static constexpr float kButtonsDelay = 1.5f;
  static constexpr float kButtonInterval = 0.2f;
  static constexpr float kButtonsTail = 0.45f;
  static constexpr float kReturnFadeTime = 0.7f;

  ostrel::Ref<ostrel::ui::TweenScale> CompanionScale;
  ostrel::Ref<ostrel::ui::TweenAlpha> CompanionAlpha;
  ostrel::Ref<ostrel::ui::TweenScale> ContentUpdateScale;
  ostrel::Ref<ostrel::ui::TweenAlpha> ContentUpdateAlpha;
  ostrel::Ref<ostrel::ui::TweenScale> KelvConnectIntroScale;
  ostrel::Ref<ostrel::ui::TweenAlpha> KelvConnectIntroAlpha;
  std::vector<ostrel::Ref<SlidingElement>> MenuButtons;
  ostrel::Ref<TitleLogoAnimation> TitleLogo;
  // The alternative logo's texture image.
  ostrel::Ref<ostrel::ui::UITexture> AlternativeLogoImage;
  ostrel::Ref<ostrel::ui::UIWidget> WidgetFadeIn;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenTopBorder;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenBottomBorder;
  ostrel::Ref<Connect> KelvConnect;
  ostrel::Ref<MenuTransitioner> Transitioner;
  ostrel::Ref<ostrel::ui::UIPanel> MenuPanel;
  // The options page comes later; without it the button does nothing.
  std::function<void()> ShowOptionsPage;

  bool _companionReminderDone = false;
  bool _contentUpdateDone = false;
  bool _kelvConnectDone = false;
  bool LanguageChanged = false;
  int autoCloseTimer = 20;

  // IStartUpMenu.
  void Show() override;
  ostrel::Routine CoroutineShow(bool shortAnim);
  void SetLogo(const std::string& languageCode, bool isUpdate);
  void ButtonsVisibility(bool show);
  void ResetForAnimation();
  void HideLogo();
  ostrel::ui::UIPanel* Panel() const;

  void ShowCompanionReminder();
  void ShowContentUpdate();
  void ShowKelvConnectIntro();
  void HideCompanionReminder();
  void HideContentUpdate();
  void HideKelvConnectIntro();
  // Closes the start-up dialog on screen, if any.
  void KeyboardDismissScreen();
  static bool DisplayContentUpdate();
  static bool DisplayKelvConnectIntro();
  static void UpdateAppVersion();

  void OnKelvConnectionSuccessful();
  void OnKelvConnectConnectionFailed();
  void OnOptionsButtonClicked();
  void OpenWebRules();
  void OnQuitGameClicked();

  bool IsPostLoginRunning() const { return postLoginRunning_; }
  // True while one of the three start-up dialogs is open.
  bool IsDialogOpen() const;

  ostrel::Routine CoroutineStartupMenu(bool firstStartup);
  ostrel::Routine CoroutineStartUpAnimation();
  ostrel::Routine CoroutineAnimateButtons();
  ostrel::Routine CoroutineShortAnimation();
  ostrel::Routine CoroutinePostLoginProcess();

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Dialog { Companion, ContentUpdate, Intro };
  void OpenDialog(Dialog d);
  ostrel::Routine CoroutineHide(Dialog d);
  ostrel::Routine CoroutineAutoClose(Dialog d);
  bool& DoneFlag(Dialog d);
  ostrel::ui::TweenAlpha* AlphaOf(Dialog d) const;
  ostrel::ui::TweenScale* ScaleOf(Dialog d) const;
  bool UseAlternativeLogo() const;

  bool postLoginRunning_ = false;
  int connectSuccess_ = -1;
  int connectFailure_ = -1;
};

}  // namespace MOSK::VARN
