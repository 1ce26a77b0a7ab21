#pragma once
// The root of the whole screen interface: the panels of every screen, the
// cover of scene moves, the input blocker, the message popups and the
// heads-up display. It decides which display elements may be clicked, which
// popup is on top and whether a message shows, and registers itself for
// every library below that talks to the interface while it lives.

#include <string>
#include <vector>

#include "foundation/singleton_behaviour.h"
#include "foundation/widgets/interface_services.h"
#include "map/services.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "scenario/services.h"
#include "scenario/ui_element_gate.h"
#include "startup/services.h"

namespace ostrel {
class GameObject;
}
namespace ostrel::ui {
class TweenAlpha;
class UIButton;
class UILabel;
class UIPanel;
class UITable;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class EnemyMenu;
class NewRoundVisual;
class UIMenuPageController;
class UITileCallout;
class UIZoomScrollBar;
class InterfacePopups;
class MessagePopup;
class UIThreatMeter;
class UILocalizationPacket;

using Common::UI_Element;

enum class GamePageType : int { None = 0, Skills = 1, Inventory = 2, Log = 3, City = 4, Menu = 5, City_HeroSelect = 6 };

struct HUDLockFlags {
  bool Training = true;
  bool Inventory = true;
  bool Log = true;
  bool MainMenu = true;
  bool TrainingInventoryLogFullscreen = true;
  HUDLockFlags() = default;
  explicit HUDLockFlags(bool value)
      : Training(value), Inventory(value), Log(value), MainMenu(value), TrainingInventoryLogFullscreen(value) {}
};

class UI_Game : public Common::SingletonBehaviour<UI_Game>, public IUIGame {
 public:
  static constexpr const char* kCameraControlsPref = "CAMERA_CONTROLS_DISCOVERED";
  static constexpr const char* kShowZoomBarPref = "PREF_SHOW_ZOOM_BAR";
  // Seconds of the scene cover's fade.
  static constexpr float kTransitionSeconds = 0.5f;
  // Seconds the lore gain floats.
  static constexpr float kLoreFloatSeconds = 1.5f;


  // Panels of the screens (the builder of the "UI" scene sets them; any may be empty).
  ostrel::Ref<ostrel::GameObject> PanelTitlescreen;
  ostrel::Ref<ostrel::GameObject> PanelSharedGameWorldmap;
  ostrel::Ref<ostrel::GameObject> PanelGame;
  ostrel::Ref<ostrel::ui::TweenAlpha> SceneTransitioner;
  ostrel::Ref<ostrel::GameObject> PanelLoadingScreen;
  ostrel::Ref<ostrel::GameObject> PanelRestScene;
  ostrel::Ref<ostrel::GameObject> PanelMapScene;
  ostrel::Ref<ostrel::GameObject> PanelCutscene;
  ostrel::Ref<ostrel::GameObject> InputBlocker;
  ostrel::Ref<ostrel::GameObject> LabelAutoSaving;
  ostrel::Ref<ostrel::GameObject> CameraControlsNotification;
  ostrel::Ref<ostrel::GameObject> ScrollBarZoom;
  ostrel::Ref<ostrel::ui::UIButton> ButtonEndRound;
  ostrel::Ref<ostrel::ui::UIButton> ButtonProvoke;
  ostrel::Ref<ostrel::ui::UIButton> ButtonMenu;
  ostrel::Ref<ostrel::ui::UIButton> ButtonHeroMenu;
  ostrel::Ref<UILocalizationPacket> LabelLoadingScreenMessage;
  ostrel::Ref<UILocalizationPacket> LabelObjective;
  std::vector<ostrel::Ref<ostrel::ui::UILabel>> LabelAdventureRules;
  ostrel::Ref<ostrel::ui::UITable> TableAdventureRules;
  ostrel::Ref<ostrel::ui::UILabel> LabelLoreGain;
  ostrel::Ref<ostrel::GameObject> LoreDetailWindow;
  ostrel::Ref<ostrel::ui::UILabel> LabelLoreDetail;
  ostrel::Ref<UIThreatMeter> ThreatMeterWidget;
  ostrel::Ref<EnemyMenu> EnemyBar;
  ostrel::Ref<NewRoundVisual> NewRoundBanner;
  ostrel::Ref<UITileCallout> TileCalloutWidget;
  ostrel::Ref<UIMenuPageController> MenuPage;
  ostrel::Ref<UIZoomScrollBar> ZoomBar;
  // Shown while provoke mode waits for the group to provoke.
  ostrel::Ref<ostrel::GameObject> ProvokeBanner;
  // True while the random spawn animates: IsShowingMessage answers true.
  bool IsSpawnRandomAnimating = false;

  // True when the instance exists with its popups.
  static bool IsValid();
  // Activates an inactive object so that its creation callbacks run and,
  // unless keepActive, deactivates it again. Null is ignored.
  static void StartGameObject(ostrel::GameObject* go, bool keepActive);

  // --- Element gate
  bool IsForcedElement(UI_Element element) const;
  void AddForcedElement(UI_Element element) override;
  void RemoveForcedElement(UI_Element element) override;
  void ClearForcedElements() override;
  void AddLockedElement(UI_Element element) override;
  void RemoveLockedElement(UI_Element element) override;
  void ClearLockedElements();
  bool CanClickElement(UI_Element element) const override;
  void OnElementClicked(UI_Element element) override;
  // The element the last accepted click went to; tutorial waits read and reset it.
  UI_Element LastTutorialClicked() const override { return _gate.LastTutorialClicked(); }
  void SetLastTutorialClicked(UI_Element element) override { _gate.SetLastTutorialClicked(element); }

  // --- Messages
  bool IsShowingTutorialMessage() const;
  bool IsTopMessagePopup(const MessagePopup* popup) const;
  // The font size in points a size name gives; 24 (logged) for any other text.
  static int FontSizeFor(const std::string& size);

  // --- Pages
  GamePageType CurrentPage() const { return _currentPage; }
  void SetMenuPageVisibility(bool visible);
  void SetCityPageVisibility(bool visible) override;
  void HideMenus(bool tween);
  bool IsLoreTweening() const override { return _loreTweening; }
  // The running lore total the floating text shows.
  int LoreTotal() const { return _loreTotal; }

  // --- Buttons of the display
  void OnEndRoundButtonClicked();
  void OnMenuButtonClicked();
  // Fills the hero menu for the party (the menu's own page shows it).
  void OnHeroMenuButtonClicked();
  void OnProvokeButtonClicked();
  void OnCameraControlsNotificationClicked();
  // The lore detail window's close button: it fades out, then goes with its text.
  void OnCloseLoreGainDetail();
  void OnHideLoreDetailsDelegate();
  bool CanProvoke() const;
  void SetProvokeBannerVisible(bool visible);

  // --- IUIGame
  IMessagePopup* MessageDialog() override;
  IMessagePopup* MessageDialogEnemyActivation() override;
  IMessagePopup* MessageDialogTutorialGameScene() override;
  IMessagePopup* MessageDialogTutorialRestScene() override;
  IThreatMeter* ThreatMeter() override;
  INewRoundVisual* RoundVisual() override;
  ITileCallout* TileCallout() override;
  IHeroMenuDialog* HeroMenuDialog() override { return &_heroMenu; }
  bool IsShowingMessage() const override;
  bool IsLocked() const override { return _gate.IsLocked(); }
  void SetIsLocked(bool locked) override { _gate.SetIsLocked(locked); }
  void SetAutoSavingVisible(bool visible) override;
  void SetObjectiveKey(const std::string& key) override;
  void SetObjectiveText(const std::string& text) override;
  void AddAdventureRule(const std::string& resolvedText) override;
  void ClearAdventureRules() override;
  void AnimateLoreGain(int loreAmount, const std::string& gainedSource) override;
  void CloseAllMessageDialogs() override;
  void ResetForScene(Scene scene) override;
  // Only the title screen has runtime assets: the wizard's pictures and campaign page.
  void UnloadRuntimeAssets(Scene scene);
  void SetInputBlocker(bool on) override;
  void SetLoadingScreenMessage(const std::string& key) override;
  ostrel::Routine PlaySceneTransition(bool forward, bool reset) override;
  void SetMessageFontSize(const std::string& fontsize) override;
  void SetPanelLoadingScreenActive(bool on) override;
  void SetPanelGameActive(bool on) override;
  void CoverSceneTransitionAtOnce() override;

  // The cover's value (1: covered) and its panel's alpha.
  void SetSceneTransitionerValue(float value);
  void SetSceneTransitionerPanelAlpha(float alpha);

 protected:
  void Initialize() override;
  void Shutdown() override;
  void Update() override;

 private:
  // The heads-up display parts not drawn yet: they take the calls and keep the values.
  class HeldThreatMeter : public IThreatMeter {
   public:
    void AddMarker(int) override {}
    void HighlightMarker(int, bool) override {}
    void RemoveMarker(int, bool) override {}
    void Reset() override {}
    void ResetHighlightMarker() override {}
    void SetGlobalDarkness(bool) override {}
    void SetMaxThreat(int) override {}
    void SetThreat(int, bool) override {}
    void UpdateMarkerPositions() override {}
  };
  class HeldRoundVisual : public INewRoundVisual {
   public:
    void SetPhaseTitle(const std::string&) override {}
    void Show(bool) override {}
    void Hide(bool) override {}
  };
  class HeldTileCallout : public ITileCallout {
   public:
    void Load(const TileModel*, const ostrel::Vector3&) override {}
    void Show() override {}
    void Hide() override {}
  };
  class HeldHeroMenu : public IHeroMenuDialog {
   public:
    void Load() override {}
    void PerformLastStand(Hero*, int) override {}
  };
  // The map's view of the display.
  class MapHud : public IGameHud {
   public:
    bool IsInitialized() const override { return UI_Game::IsInitialized(); }
    void SetLoadingScreenMessage(const std::string& key) override;
    bool IsShowingMessage() const override;
  };
  // The start-up's view of the display.
  class StartupInterface : public IInterfaceServices {
   public:
    void SetMessageFontSize(const std::string& fontSize) override;
    void SetSceneTransitionerValue(float value) override;
    void SetSceneTransitionerPanelAlpha(float alpha) override;
    bool SetMainCameraPostEffectEnabled(bool) override { return false; }
  };

  InterfacePopups* Popups() const;
  static bool Showing(const MessagePopup* popup);
  ostrel::Routine CoroutineAnimateGained(int amount);
  static std::string LoreText(int amount);
  std::string LoreLine(int amount, const std::string& source) const;

  // The lock and the forced and locked lists (usable from Initialize on).
  UIElementGate _gate;
  bool _listsMade = false;
  bool _loreTweening = false;
  bool _showLoreDetail = false;
  int _loreTotal = 0;
  int _closeLoreDetailsHandler = 0;
  GamePageType _currentPage = GamePageType::None;
  HeldThreatMeter _threat;
  HeldRoundVisual _round;
  HeldTileCallout _callout;
  HeldHeroMenu _heroMenu;
  MapHud _mapHud;
  StartupInterface _startup;
};

}  // namespace MOSK::VARN
