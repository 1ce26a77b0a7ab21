#pragma once
// The player's settings page: sound, music and narration switches and
// volumes, the interface language (a confirmation, then a live reload of
// every text), the message text size, the three camera speeds, the zoom bar
// and the classic battleboard look. Values live in the preference store;
// audio changes apply at once, the rest when the page closes inside an
// adventure. Opened from the title menu and from the in-game menu page.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/widgets/mosk_ui_popup_list.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "game_ui/services.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"

namespace ostrel::ui {
class UIGrid;
class UILabel;
class UISlider;
class UIToggle;
class UIWidget;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class StartUpMenuController;
class UIGraphicSettings;

// What a language change loads: the application object's loaders, the
// language support of the main texts and of the campaigns, and the dynamic
// font switch. The page's default goes to the application object.
class IOptionsLanguageAssets {
 public:
  virtual ~IOptionsLanguageAssets() = default;
  // The string tables of the language, merged over the current ones.
  virtual ostrel::Routine LoadLocalization(std::string code) = 0;
  virtual ostrel::Routine LoadLocalizedLogo(std::string code) = 0;
  virtual void UnloadAssets() = 0;
  virtual ostrel::Routine LoadLanguageSupport() = 0;
  // The main texts exist in the language (English always does).
  virtual bool HasMainTexts(const std::string& code) = 0;
  // Some campaign of the catalogue (the quest launcher aside) has no texts in it.
  virtual bool AnyCampaignUnsupported(const std::string& code) = 0;
  virtual void SetForceDynamicFont(bool on) = 0;
};

class UIOptionsPage : public MOSK::Common::UITweenShowHide, public IOptionsPage {
 public:
  static constexpr const char* PREFERENCE_LANGUAGE = "PREF_LANGUAGE";
  static constexpr const char* PREFERENCE_TEXTSIZE = "PREF_TEXTSIZE";
  static constexpr const char* PREFERENCE_BATTLEBOARD_CLASSIC = "PREF_BB_CLASSIC";
  static constexpr const char* PREFERENCE_SHOW_ZOOM_BAR = "PREF_SHOW_ZOOM_BAR";
  static constexpr const char* PREFERENCE_SOUNDFX = "PREF_SOUNDFX";
  static constexpr const char* PREFERENCE_SOUNDFX_LEVEL = "PREF_SOUNDFX_LEVEL";
  static constexpr const char* PREFERENCE_MUSIC = "PREF_MUSIC";
  static constexpr const char* PREFERENCE_MUSIC_LEVEL = "PREF_MUSIC_LEVEL";
  static constexpr const char* PREFERENCE_VOICEOVER = "PREF_VOICEOVER";
  static constexpr const char* PREFERENCE_ENGLISH_VOICEOVER = "PREF_ENGLISH_VOICEOVER";
  static constexpr const char* PREFERENCE_PAN_SPEED = "PREF_PAN_SPEED";
  static constexpr const char* PREFERENCE_ZOOM_SPEED = "PREF_ZOOM_SPEED";
  static constexpr const char* PREFERENCE_ORBIT_SPEED = "PREF_ORBIT_SPEED";
  static constexpr float kColorFadeTime = 0.2f;

  // The text sizes: the keys the popup shows and the values stored.
  static const std::vector<std::string>& FontSizeKeys();
  static const std::vector<std::string>& FontSizes();

  ostrel::Ref<UIGraphicSettings> GraphicSettingsDialog;
  ostrel::Ref<MOSK::Common::MOSK_UIPopupList> PopupLanguage;
  ostrel::Ref<ostrel::ui::UILabel> LabelSelectedLanguage;
  ostrel::Ref<ostrel::GameObject> DialogLanguageConfirm;
  ostrel::Ref<ostrel::ui::UILabel> LabelLanguageWarning;
  ostrel::Ref<MOSK::Common::MOSK_UIPopupList> PopupFontSize;
  ostrel::Ref<ostrel::ui::UILabel> LabelSelectedFontSize;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleSoundFX;
  ostrel::Ref<ostrel::ui::UISlider> SliderSoundFX;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleVoiceover;
  ostrel::Ref<ostrel::ui::UIWidget> WidgetVoiceoverParent;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleLocalizedVoiceover;
  ostrel::Ref<ostrel::GameObject> LocalizedVoiceoverParent;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleMusic;
  ostrel::Ref<ostrel::ui::UISlider> SliderMusic;
  ostrel::Ref<ostrel::ui::UISlider> SliderPanSpeed;
  ostrel::Ref<ostrel::ui::UISlider> SliderZoomSpeed;
  ostrel::Ref<ostrel::ui::UISlider> SliderOrbitSpeed;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleShowZoomBar;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleClassicBattleboard;
  ostrel::Ref<ostrel::GameObject> GraphicSettingsButton;
  ostrel::Ref<ostrel::GameObject> GraphicSettingsDivider;
  ostrel::Ref<ostrel::ui::UIGrid> GridAllOptions;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleDebug;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleDebugFast;
  // Labels and textures re-localized after a language change, besides the toolkit's own.
  std::vector<ostrel::Ref<ostrel::ui::UILabel>> LocalizedLabels;
  std::vector<std::string> LocalizedLabelKeys;

  // The title menu whose logo follows the language; may be empty.
  ostrel::Ref<StartUpMenuController> StartupMenu;
  // Runs after a language change (the campaign page's availability); may be empty.
  std::function<void()> RefreshCampaignAvailability;

  // Replaces the language loaders (null: the application object's).
  void SetLanguageAssets(std::shared_ptr<IOptionsLanguageAssets> assets);
  IOptionsLanguageAssets* LanguageAssets();

  void Show(bool tween) override;
  void Hide(bool tween) override;

  void OnBackButtonClicked();
  void OnDialogClosed();
  void OnGraphicSettingsClicked();
  void OnToggleSoundFxChanged();
  void OnToggleVoiceoverChanged();
  void OnToggleLocalizedVoiceoverChanged();
  void OnToggleMusicChanged();
  void OnToggleShowZoomBarChanged();
  void OnToggleClassicBattleboardChanged();
  void OnToggleDebug() {}
  void OnToggleDebugFast() {}
  void OnSliderSoundFXValueChanges();
  void OnSliderMusicValueChanges();
  void OnPopupTextSizeChanges();
  void OnPopupLanguageChanged();
  void OnLanguageChangeConfirmed();
  void OnLanguageChangeCanceled();

  static int GetSystemLanguage(const std::string& codeOrName);
  static std::optional<std::string> GetLanguageLabelForCode(const std::string& code);
  static std::optional<std::string> GetWidgetLanguageForCode(const std::string& code);
  // An item may be picked when it has data and, for a language, its main texts exist.
  bool IsItemSelectable(const MOSK::Common::MOSK_UIPopupList::ItemData& data);

  // The stored language, "en" when the stored one is not in the tables.
  static std::string StoredLanguage();
  int LanguageIndex() const { return _languageIndex; }
  int FontIndex() const { return _fontIndex; }
  const std::optional<std::string>& PendingLanguageCode() const { return _pendingLanguageCode; }
  bool IsChangingLanguage() const { return _changingLanguage; }
  // The code a popup item's data holds, or empty.
  static std::string CodeOf(const MOSK::Common::MOSK_UIPopupList::ItemData& data);

  void LoadSettingsFromDisk();
  void InitializeControls();
  void InitializeFontSize();
  void InitializeLanguage();
  void SetupLanguagePopup(const std::string& code);
  void SetupFontSizePopup();
  void UpdateLanguageWarning(const std::string& code);
  void ToggleVoiceOverVisibility(bool enable);
  void ToggleLocalizedVoiceoverVisibility(bool enable);
  void LocalizedVoiceoverVisibility(bool visible);
  void Save();
  void ApplyChanges();
  void UpdateLabels(const std::string& code);
  ostrel::Routine CoroutineChangeLanguage(std::string code);
  ostrel::Routine CoroutineCompleteinitialization();

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnDisable() override;

 private:
  // Colliders of the widgets under the parent on or off; their colours fade to white or grey.
  void SetRowEnabled(ostrel::GameObject* parent, bool enable);
  void SubscribeSelectable();
  void UnsubscribeSelectable();
  void ReloadAdventureTexts();

  int _languageIndex = 0;
  int _fontIndex = 1;
  std::optional<std::string> _pendingLanguageCode;
  bool _changingLanguage = false;
  // Filling a popup sets its value: the change handlers ignore that.
  bool _settingUp = false;
  bool _subscribed = false;
  int _languageTest = 0;
  int _fontTest = 0;
  std::shared_ptr<IOptionsLanguageAssets> _assets;
};

}  // namespace MOSK::VARN
