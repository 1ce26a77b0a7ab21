/*
 * Fills the page's controls from the stored preferences when it shows, and stores and applies them
 * when it hides. Audio switches, volumes and the text size act at once, while camera speeds, the
 * zoom bar and the battleboard style reach a running game only on hiding. A language pick waits
 * for a confirm dialog, except for English, and then a routine loads the files, switches the texts
 * and stores the code. Saving works from _languageIndex and _fontIndex, so every path that changes
 * a choice must update them. _settingUp mutes the popup handlers while the lists are filled.
 */
#include "frontend/options_page.h"

#include <algorithm>

#include "content/log_entry.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_audio.h"
#include "frontend/frontend_ui.h"
#include "frontend/graphic_settings.h"
#include "frontend/start_up_menu_controller.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_widget.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/game_services.h"
#include "scenario/master_message_cache.h"
#include "scenario/save_load_utility.h"
#include "scenario/services.h"
#include "scenario/terrain_token_mode.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKDebug;
using MOSK::Common::MOSKPlayerPrefs;

using MOSK::Common::MOSK_UIPopupList;
using ostrel::ui::Localization;

namespace {

// The application object's loaders; without the object each step does nothing, logged once.
class PersistentLanguageAssets : public IOptionsLanguageAssets {
 public:
  // The code is taken by value so that the coroutine owns its copy; the caller's string may be
  // gone when the load resumes.
  ostrel::Routine LoadLocalization(std::string code) override {
    if (PersistentGameObject* app = App()) {
      ostrel::Routine r = app->CoroutineLoadLocalization(code, true);
      co_await std::move(r);
    }
  }
  ostrel::Routine LoadLocalizedLogo(std::string code) override {
    if (PersistentGameObject* app = App()) {
      ostrel::Routine r = app->CoroutineLoadLocalizedLogo(code);
      co_await std::move(r);
    }
  }
  void UnloadAssets() override {
    if (PersistentGameObject* app = App()) app->UnloadAssets();
  }
  ostrel::Routine LoadLanguageSupport() override {
    if (PersistentGameObject* app = App()) {
      ostrel::Routine r = app->CoroutineLoadLanguageSupportAsset();
      co_await std::move(r);
    }
  }
  bool HasMainTexts(const std::string& code) override {
    // English counts as present even without the application object, so there is always one
    // language to pick. Without the object the others are refused.
    if (code == "en") return true;
    PersistentGameObject* app = App();
    return app != nullptr && app->IsLanguageSupportedForMainTexts(code);
  }
  // Without the application object the answer is false, so no warning shows.
  bool AnyCampaignUnsupported(const std::string& code) override {
    PersistentGameObject* app = App();
    return app != nullptr && app->IsAnyCampaignUnsupported(code);
  }
  void SetForceDynamicFont(bool on) override {
    if (PersistentGameObject* app = App()) app->ForceDynamicFont = on;
    // An unchanged setting ends here, which saves laying out every label again. The application's
    // flag is written before this check, so it is kept up to date either way.
    if (ostrel::ui::FontFallback::forced() == on) return;
    ostrel::ui::FontFallback::SetForced(on);
    // Every label lays out again with the faces it now draws with.
    for (ostrel::ui::UILabel* label : ostrel::FindObjectsOfType<ostrel::ui::UILabel>(true)) label->ProcessText();
  }

 private:
  PersistentGameObject* App() {
    if (PersistentGameObject::IsInitialized()) return PersistentGameObject::Instance();
    if (!warned_) ostrel::Debug::LogWarning("UIOptionsPage: no application object; the language files are not loaded");
    warned_ = true;
    return nullptr;
  }
  bool warned_ = false;
};

// Gives the position of the first match, or -1 when there is none: in the text sizes "Large" gives
// 2 and an unknown word gives -1.
int IndexOf(const std::vector<std::string>& list, const std::string& value) {
  auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// A missing control is skipped, so a page that lacks some of the toggles still loads.
template <class T>
void SetToggle(const ostrel::Ref<T>& toggle, bool value) {
  if (!toggle) return;
  // A toggle takes its start value when its object first wakes: keep the two alike.
  toggle->startsActive = value;
  toggle->Set(value, false);
}

}  // namespace

// Runs parallel to FontSizes: index 2 is UI_LARGE here and Large there. _fontIndex is used for
// both lists, so they must keep the same order and length.
const std::vector<std::string>& UIOptionsPage::FontSizeKeys() {
  static const std::vector<std::string> keys = {"UI_SMALL", "UI_DEFAULT", "UI_LARGE"};
  return keys;
}

// These words are what the preference stores. Renaming one makes an already stored value unknown,
// and the page then falls back to Default at index 1.
const std::vector<std::string>& UIOptionsPage::FontSizes() {
  static const std::vector<std::string> sizes = {"Small", "Default", "Large"};
  return sizes;
}

void UIOptionsPage::Awake() { GameUIServices::SetOptionsPage(this); }

void UIOptionsPage::OnDestroy() {
  // Clears the registration only while it still points to this page, so a page that has registered
  // since stays in place.
  if (GameUIServices::OptionsPageIfAny() == this) GameUIServices::SetOptionsPage(nullptr);
}

void UIOptionsPage::OnDisable() {
  UITweenShowHide::OnDisable();
  // A change cut short by the page closing must not lock the next one out.
  _changingLanguage = false;
}

// Passing null brings the standard loaders back, because LanguageAssets creates them whenever none
// are set.
void UIOptionsPage::SetLanguageAssets(std::shared_ptr<IOptionsLanguageAssets> assets) { _assets = std::move(assets); }

// The returned pointer does not pass on ownership; the object lives as long as _assets or another
// owner holds it.
IOptionsLanguageAssets* UIOptionsPage::LanguageAssets() {
  if (!_assets) _assets = std::make_shared<PersistentLanguageAssets>();
  return _assets.get();
}

// Falls back to English without touching the preference; the next Save writes the code that was
// really used. The static remembers the last bad value, so repeated calls with the same one log a
// single error.
std::string UIOptionsPage::StoredLanguage() {
  const std::string stored = MOSKPlayerPrefs::GetString(PREFERENCE_LANGUAGE, "en");
  if (IndexOf(FrontEndLanguages::Codes(), stored) >= 0) return stored;
  static std::string logged;
  if (logged != stored) MOSKDebug::LogError("UIOptionsPage: the stored language \"" + stored + "\" is unknown; English is used");
  logged = stored;
  return "en";
}

int UIOptionsPage::GetSystemLanguage(const std::string& codeOrName) {
  return static_cast<int>(FrontEndLanguages::GetSystemLanguage(codeOrName));
}

std::optional<std::string> UIOptionsPage::GetLanguageLabelForCode(const std::string& code) {
  return FrontEndLanguages::GetLanguageLabelForCode(code);
}

std::optional<std::string> UIOptionsPage::GetWidgetLanguageForCode(const std::string& code) {
  return FrontEndLanguages::GetWidgetLanguageForCode(code);
}

// The cast is unchecked, so every popup item must carry a std::string, as both setup methods
// ensure. An item without data gives an empty string, which the change handlers treat as no
// choice.
std::string UIOptionsPage::CodeOf(const MOSK_UIPopupList::ItemData& data) {
  if (!data) return {};
  return *std::static_pointer_cast<const std::string>(data);
}

// Serves both popups. A value that is no language code is taken for a text size and is always
// selectable, so a text size must never have the same spelling as a code.
bool UIOptionsPage::IsItemSelectable(const MOSK_UIPopupList::ItemData& data) {
  if (!data) return false;
  const std::string code = CodeOf(data);
  if (IndexOf(FrontEndLanguages::Codes(), code) < 0) return true;  // a text size
  return LanguageAssets()->HasMainTexts(code);
}

// --- Show -----------------------------------------------------------------------------

void UIOptionsPage::Show(bool tween) {
  // Has to come first: the popups are set up from _fontIndex, and the narration rows below follow
  // the toggles loaded here.
  LoadSettingsFromDisk();
  UITweenShowHide::Show(tween);
  InitializeControls();
  InitializeFontSize();
  InitializeLanguage();
  ToggleVoiceOverVisibility(ToggleSoundFX ? ToggleSoundFX->value() : true);
  LocalizedVoiceoverVisibility(StoredLanguage() != "en");
  VARN_AudioExtension::PlayDefaultWindowOpen(FrontEndAudio());
  SubscribeSelectable();
}

void UIOptionsPage::LoadSettingsFromDisk() {
  const std::string language = StoredLanguage();
  _languageIndex = IndexOf(FrontEndLanguages::Codes(), language);
  std::string size = MOSKPlayerPrefs::GetString(PREFERENCE_TEXTSIZE, "Default");
  _fontIndex = IndexOf(FontSizes(), size);
  if (_fontIndex < 0) {
    static std::string logged;
    if (logged != size) MOSKDebug::LogError("UIOptionsPage: the stored text size \"" + size + "\" is unknown; Default is used");
    logged = size;
    // The index must be valid from here on, because the setup of the popup uses it without a range
    // check.
    _fontIndex = 1;
  }
  // The narration switches start as the audio controller reads them: on in English.
  const bool english = language == "en";
  SetToggle(ToggleSoundFX, MOSKPlayerPrefs::GetBool(PREFERENCE_SOUNDFX, true));
  if (SliderSoundFX) SliderSoundFX->Set(MOSKPlayerPrefs::GetFloat(PREFERENCE_SOUNDFX_LEVEL, 0.5f), false);
  SetToggle(ToggleMusic, MOSKPlayerPrefs::GetBool(PREFERENCE_MUSIC, true));
  if (SliderMusic) SliderMusic->Set(MOSKPlayerPrefs::GetFloat(PREFERENCE_MUSIC_LEVEL, 0.5f), false);
  // The language only decides when nothing is stored: with "ko" and no stored choice both
  // narration switches start off, while a stored value wins in any language.
  SetToggle(ToggleVoiceover, MOSKPlayerPrefs::GetBool(PREFERENCE_VOICEOVER, english));
  SetToggle(ToggleLocalizedVoiceover, MOSKPlayerPrefs::GetBool(PREFERENCE_ENGLISH_VOICEOVER, english));
  if (SliderPanSpeed) SliderPanSpeed->Set(MOSKPlayerPrefs::GetFloat(PREFERENCE_PAN_SPEED, 0.5f), false);
  if (SliderZoomSpeed) SliderZoomSpeed->Set(MOSKPlayerPrefs::GetFloat(PREFERENCE_ZOOM_SPEED, 0.5f), false);
  if (SliderOrbitSpeed) SliderOrbitSpeed->Set(MOSKPlayerPrefs::GetFloat(PREFERENCE_ORBIT_SPEED, 0.5f), false);
  SetToggle(ToggleShowZoomBar, MOSKPlayerPrefs::GetBool(PREFERENCE_SHOW_ZOOM_BAR, false));
  SetToggle(ToggleClassicBattleboard, MOSKPlayerPrefs::GetBool(PREFERENCE_BATTLEBOARD_CLASSIC, false));
}

void UIOptionsPage::InitializeControls() {
  if (GraphicSettingsButton) GraphicSettingsButton->SetActive(false);
  if (GraphicSettingsDivider) GraphicSettingsDivider->SetActive(false);
  // Runs after the button and its divider are hidden, so the layout sees them as inactive.
  if (GridAllOptions) GridAllOptions->Reposition();
  if (ToggleDebug) ToggleDebug->gameObject()->SetActive(false);
  if (ToggleDebugFast) ToggleDebugFast->gameObject()->SetActive(false);
}

void UIOptionsPage::InitializeFontSize() { SetupFontSizePopup(); }

void UIOptionsPage::SetupFontSizePopup() {
  const std::string& key = FontSizeKeys()[_fontIndex];
  if (MOSK_UIPopupList* popup = PopupFontSize.get()) {
    // Filling the list or setting its value can raise the change event. The flag makes the
    // handlers return early, so setting up never stores a preference or starts a language change.
    _settingUp = true;
    popup->Clear();
    // The items are localization keys, and the data beside each holds the word to store: UI_LARGE
    // is shown translated, Large is saved.
    popup->isLocalized = true;
    for (size_t i = 0; i < FontSizes().size(); ++i)
      popup->AddItem(FontSizeKeys()[i], MOSK_UIPopupList::MakeData(FontSizes()[i]));
    popup->itemNames = FontSizes();
    // The value is matched by item text, so it takes the key and not the stored word.
    popup->SetValue(key);
    _settingUp = false;
  }
  if (LabelSelectedFontSize) LabelSelectedFontSize->SetText(Localization::Get(key));
}

void UIOptionsPage::InitializeLanguage() {
  const std::string language = StoredLanguage();
  SetupLanguagePopup(language);
  UpdateLanguageWarning(language);
  StartCoroutine(CoroutineCompleteinitialization());
}

ostrel::Routine UIOptionsPage::CoroutineCompleteinitialization() { co_await ostrel::WaitForEndOfFrame(); }

void UIOptionsPage::SetupLanguagePopup(const std::string& code) {
  const std::vector<std::string>& codes = FrontEndLanguages::Codes();
  if (MOSK_UIPopupList* popup = PopupLanguage.get()) {
    _settingUp = true;
    popup->Clear();
    // Language names are shown as they are, not looked up as keys.
    popup->isLocalized = false;
    // The label is read without a check, so every code in the list needs one; a new language must
    // be added to both.
    for (const std::string& c : codes)
      popup->AddItem(*GetLanguageLabelForCode(c), MOSK_UIPopupList::MakeData(c));
    popup->itemNames = codes;
    // An unknown code selects the first entry, since -1 must not be used as an index.
    const int index = std::max(0, IndexOf(codes, code));
    popup->SetValue(*GetLanguageLabelForCode(codes[index]));
    _settingUp = false;
  }
  if (LabelSelectedLanguage) LabelSelectedLanguage->SetText(GetLanguageLabelForCode(code).value_or(""));
}

void UIOptionsPage::UpdateLanguageWarning(const std::string& code) {
  // The warning is about the language being picked, not the one still active.
  if (LabelLanguageWarning) LabelLanguageWarning->gameObject()->SetActive(LanguageAssets()->AnyCampaignUnsupported(code));
}

void UIOptionsPage::SubscribeSelectable() {
  // Hide leaves the tests attached while a popup is open, so the next Show can arrive with them
  // still in place. The flag prevents a second set.
  if (_subscribed) return;
  // The test can outlast a hidden page, so it holds a Ref instead of a bare pointer and refuses
  // every item once the page is gone.
  ostrel::Ref<UIOptionsPage> self(this);
  auto test = [self](const MOSK_UIPopupList::ItemData& data) { return self && self->IsItemSelectable(data); };
  if (PopupLanguage) _languageTest = PopupLanguage->AddIsItemSelectable(test);
  if (PopupFontSize) _fontTest = PopupFontSize->AddIsItemSelectable(test);
  _subscribed = true;
}

void UIOptionsPage::UnsubscribeSelectable() {
  if (!_subscribed) return;
  if (PopupLanguage) PopupLanguage->RemoveIsItemSelectable(_languageTest);
  if (PopupFontSize) PopupFontSize->RemoveIsItemSelectable(_fontTest);
  _subscribed = false;
}

// --- Narration rows -----------------------------------------------------------------------

void UIOptionsPage::SetRowEnabled(ostrel::GameObject* parent, bool enable) {
  if (parent == nullptr) return;
  const ostrel::Color target = enable ? ostrel::Color::white : ostrel::Color(0.5f, 0.5f, 0.5f, 1.0f);
  // Only widgets with a collider, the parts that take clicks, are switched and tinted; plain
  // decoration in the row keeps its colour.
  for (ostrel::ui::UIWidget* w : parent->GetComponentsInChildren<ostrel::ui::UIWidget>(true)) {
    ostrel::Collider* collider = w->gameObject()->GetComponent<ostrel::Collider>();
    if (collider == nullptr) continue;
    collider->SetEnabled(enable);
    if (w->alpha() > 0.0f) {
      // Only the colour changes and the widget's own alpha is kept: at alpha 0.6, disabling fades
      // it to 0.5, 0.5, 0.5, 0.6. A fully transparent widget gets no fade, though its collider is
      // still switched.
      ostrel::Color to = target;
      to.a = w->color().a;
      ostrel::ui::TweenColor::Begin(w->gameObject(), kColorFadeTime, to);
    }
  }
}

// Second link in a chain from sound effects to narration to English narration. With all three on,
// switching effects off turns both others off, tells the audio controller and greys both rows.
// Switching effects on again frees the narration row but leaves its toggle off, so the English row
// stays grey until the player turns narration on.
void UIOptionsPage::ToggleVoiceOverVisibility(bool enable) {
  if (ostrel::ui::UIToggle* toggle = ToggleVoiceover.get()) {
    if (!enable && toggle->value()) {
      toggle->Set(false, true);
      if (auto* audio = FrontEndAudio()) audio->SetIsVoiceoverON(toggle->value());
    }
  }
  SetRowEnabled(WidgetVoiceoverParent ? WidgetVoiceoverParent->gameObject() : nullptr, enable);
  // Read after the forced switch-off above, so the next row follows the new value. Without a
  // toggle it follows the argument.
  ToggleLocalizedVoiceoverVisibility(ToggleVoiceover ? ToggleVoiceover->value() : enable);
}

void UIOptionsPage::ToggleLocalizedVoiceoverVisibility(bool enable) {
  if (ostrel::ui::UIToggle* toggle = ToggleLocalizedVoiceover.get()) {
    if (!enable && toggle->value()) {
      toggle->Set(false, true);
      if (auto* audio = FrontEndAudio()) audio->SetPlayEnglishVoiceoverIfUnavailable(toggle->value());
    }
  }
  SetRowEnabled(LocalizedVoiceoverParent.get(), enable);
}

// Removes or returns the whole row by language, apart from the greying, which depends on the other
// switches.
void UIOptionsPage::LocalizedVoiceoverVisibility(bool visible) {
  if (LocalizedVoiceoverParent) LocalizedVoiceoverParent->SetActive(visible);
}

// --- Change handlers ---------------------------------------------------------------------

void UIOptionsPage::OnToggleSoundFxChanged() {
  if (!ToggleSoundFX) return;
  // The sound is requested before the new setting reaches the audio controller, so it plays under
  // the old one.
  VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
  const bool on = ToggleSoundFX->value();
  if (auto* audio = FrontEndAudio()) audio->SetIsFXON(on);
  ToggleVoiceOverVisibility(on);
}

void UIOptionsPage::OnToggleVoiceoverChanged() {
  if (!ToggleVoiceover) return;
  VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
  const bool on = ToggleVoiceover->value();
  if (auto* audio = FrontEndAudio()) audio->SetIsVoiceoverON(on);
  ToggleLocalizedVoiceoverVisibility(on);
}

void UIOptionsPage::OnToggleLocalizedVoiceoverChanged() {
  if (!ToggleLocalizedVoiceover) return;
  VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
  if (auto* audio = FrontEndAudio()) audio->SetPlayEnglishVoiceoverIfUnavailable(ToggleLocalizedVoiceover->value());
}

void UIOptionsPage::OnToggleMusicChanged() {
  if (!ToggleMusic) return;
  VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
  if (auto* audio = FrontEndAudio()) audio->SetIsMusicON(ToggleMusic->value());
}

// Only makes the sound. The value stays in the toggle until Hide stores it and passes it to the
// running game; the battleboard switch works the same way.
void UIOptionsPage::OnToggleShowZoomBarChanged() {
  if (ToggleShowZoomBar) VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
}

void UIOptionsPage::OnToggleClassicBattleboardChanged() {
  if (ToggleClassicBattleboard) VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
}

// The volume follows the slider at once so the player can hear it, but it is stored only when the
// page hides.
void UIOptionsPage::OnSliderSoundFXValueChanges() {
  if (!SliderSoundFX) return;
  if (auto* audio = FrontEndAudio()) audio->SetSoundFXVolume(SliderSoundFX->value());
}

void UIOptionsPage::OnSliderMusicValueChanges() {
  if (!SliderMusic) return;
  if (auto* audio = FrontEndAudio()) audio->SetMusicVolume(SliderMusic->value());
}

void UIOptionsPage::OnPopupTextSizeChanges() {
  if (!PopupFontSize || _settingUp) return;
  const std::string size = CodeOf(PopupFontSize->data());
  const int index = IndexOf(FontSizes(), size);
  // Covers an item without data as well as an unknown word; neither changes anything.
  if (index < 0) return;
  MOSKPlayerPrefs::SetString(PREFERENCE_TEXTSIZE, size);
  // Kept in step with the preference just written, or Save would put the old size back when the
  // page hides.
  _fontIndex = index;
  if (LabelSelectedFontSize) LabelSelectedFontSize->SetText(Localization::Get(FontSizeKeys()[index]));
  if (IUIGame* ui = ScenarioServices::UIGame()) ui->SetMessageFontSize(size);
}

// --- Language -----------------------------------------------------------------------------

void UIOptionsPage::OnPopupLanguageChanged() {
  if (!PopupLanguage || _settingUp) return;
  const std::string code = CodeOf(PopupLanguage->data());
  // Picking the language already in use does nothing: no sound, no dialog, no reload.
  if (code.empty() || code == StoredLanguage()) return;
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  // Must be set before the confirm below, which returns at once when nothing is pending.
  _pendingLanguageCode = code;
  // English goes straight to the change, with no warning and no dialog.
  if (code == "en") {
    OnLanguageChangeConfirmed();
    return;
  }
  UpdateLanguageWarning(code);
  if (DialogLanguageConfirm) DialogLanguageConfirm->SetActive(true);
}

void UIOptionsPage::OnLanguageChangeConfirmed() {
  // One change at a time: a second confirm while one runs is ignored.
  if (!_pendingLanguageCode || _changingLanguage) return;
  // Copied because the routine clears the pending code before it ends.
  const std::string code = *_pendingLanguageCode;
  if (LabelSelectedLanguage) LabelSelectedLanguage->SetText(GetLanguageLabelForCode(code).value_or(""));
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  // Set before the routine starts. StartCoroutine runs it up to its first wait, and if nothing has
  // to wait it finishes and clears the flag inside that call; setting it afterwards would lock out
  // every later change.
  _changingLanguage = true;
  StartCoroutine(CoroutineChangeLanguage(code));
}

void UIOptionsPage::OnLanguageChangeCanceled() {
  // With nothing pending, a late confirm has no effect.
  _pendingLanguageCode.reset();
  if (DialogLanguageConfirm) {
    DialogLanguageConfirm->SetActive(false);
    VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), false);
  }
  // The popup goes back to the language in use.
  SetupLanguagePopup(StoredLanguage());
}

// Each load is awaited before the next step. The preference is written only after the last wait,
// so a change cut short while loading leaves the old language stored.
ostrel::Routine UIOptionsPage::CoroutineChangeLanguage(std::string code) {
  IOptionsLanguageAssets* assets = LanguageAssets();
  ostrel::Routine tables = assets->LoadLocalization(code);
  co_await std::move(tables);
  ostrel::Routine logo = assets->LoadLocalizedLogo(code);
  co_await std::move(logo);
  // Inside an adventure the loaded assets belong to the running game: keep them.
  if (GameController::Current() == nullptr) assets->UnloadAssets();
  ostrel::Routine support = assets->LoadLanguageSupport();
  co_await std::move(support);

  if (StartUpMenuController* menu = StartupMenu.get()) {
    menu->SetLogo(code, true);
    menu->LanguageChanged = true;
  }
  // Must precede UpdateLabels, which fetches its texts through Localization. A code without a
  // widget language falls back to English.
  Localization::SetLanguage(GetWidgetLanguageForCode(code).value_or("English"));
  if (PersistentGameObject::IsInitialized())
    PersistentGameObject::Instance()->ChangeAudioManagerLanguage(
        static_cast<ostrel::SystemLanguage>(GetSystemLanguage(code)));
  UpdateLabels(code);
  _pendingLanguageCode.reset();
  if (DialogLanguageConfirm) DialogLanguageConfirm->SetActive(false);
  // Save writes the language from this index, so leaving it behind would undo the change when the
  // page hides.
  _languageIndex = std::max(0, IndexOf(FrontEndLanguages::Codes(), code));
  if (LabelSelectedFontSize) LabelSelectedFontSize->SetText(Localization::Get(FontSizeKeys()[_fontIndex]));
  MOSKPlayerPrefs::SetString(PREFERENCE_LANGUAGE, code);
  LocalizedVoiceoverVisibility(code != "en");
  // Every change to a language other than English starts with English narration off, even if it
  // was on before; the player can switch it back on.
  if (code != "en" && ToggleLocalizedVoiceover) ToggleLocalizedVoiceover->Set(false, true);
  SetupLanguagePopup(code);
  if (RefreshCampaignAvailability) RefreshCampaignAvailability();
  // Cleared last, so a confirm that arrives during any step above is still ignored.
  _changingLanguage = false;
}

void UIOptionsPage::UpdateLabels(const std::string& code) {
  // Turned on for zh and ko and off for any other code, so going from zh to en returns to the
  // normal faces. It comes before the new texts so they are set with the right faces.
  LanguageAssets()->SetForceDynamicFont(code == "zh" || code == "ko");
  // Labels and keys are paired by position and the shorter list ends the loop: five labels with
  // four keys update four.
  for (size_t i = 0; i < LocalizedLabels.size() && i < LocalizedLabelKeys.size(); ++i)
    if (LocalizedLabels[i]) LocalizedLabels[i]->SetText(Localization::Get(LocalizedLabelKeys[i]));
  Localization::Notify();
  if (GameController::Current() != nullptr) ReloadAdventureTexts();
}

// The objective and the rules are kept in the record as compressed log entries rather than
// finished text, so they can be resolved again in the new language without replaying anything.
void UIOptionsPage::ReloadAdventureTexts() {
  GameData* data = GameData::Current();
  if (data == nullptr) return;
  if (MasterMessageCache* cache = data->GetCurrentMessageCache())
    cache->Reload(SaveLoadUtility::GetLogFilePath(data->CurrentSaveIndex(), false));
  SerializedGame* record = data->Record();
  IUIGame* ui = ScenarioServices::UIGame();
  // The message cache has already been reloaded by now; only the texts on screen need both the
  // record and the game's interface.
  if (record == nullptr || ui == nullptr) return;
  auto resolve = [](const std::string& compressed) -> std::string {
    std::optional<MOSK::Common::LogEntry> entry = MasterMessageCache::DecompressMessage(compressed);
    return entry ? entry->ResolveLocalization() : std::string();
  };
  const std::string objective = record->CurrentObjective.empty() ? std::string() : resolve(record->CurrentObjective);
  // Reached with no recorded objective as well as with one that cannot be resolved; both show the
  // default line.
  if (objective.empty())
    ui->SetObjectiveKey("UI_DEFAULT_OBJECTIVE");
  else
    ui->SetObjectiveText(objective);
  // Cleared first, or the rules would stand in the list twice, once in each language.
  ui->ClearAdventureRules();
  for (const std::string& rule : record->CurrentAdventureRules) {
    const std::string text = resolve(rule);
    // A rule that cannot be resolved is left out instead of adding a blank entry.
    if (!text.empty()) ui->AddAdventureRule(text);
  }
}

// --- Hide ---------------------------------------------------------------------------------

void UIOptionsPage::Hide(bool tween) {
  // A page that is not shown holds no values read from the store: it stores and applies nothing.
  if (!IsVisible() && !IsTransitioning()) return;
  Save();
  ApplyChanges();
  UITweenShowHide::Hide(tween);
  // An open popup still needs the test for its items, so the tests are removed only when both
  // lists are closed.
  const bool popupOpen = (PopupLanguage && PopupLanguage->isOpen()) || (PopupFontSize && PopupFontSize->isOpen());
  if (!popupOpen) UnsubscribeSelectable();
}

void UIOptionsPage::Save() {
  const std::vector<std::string>& codes = FrontEndLanguages::Codes();
  // An index outside the list falls back to the first language, and below to 1, which is Default.
  const int language = _languageIndex >= 0 && _languageIndex < static_cast<int>(codes.size()) ? _languageIndex : 0;
  const int size = _fontIndex >= 0 && _fontIndex < static_cast<int>(FontSizes().size()) ? _fontIndex : 1;
  // Taken from the index and not from the popup, so a language still waiting for its confirm is
  // not stored.
  MOSKPlayerPrefs::SetString(PREFERENCE_LANGUAGE, codes[language]);
  MOSKPlayerPrefs::SetString(PREFERENCE_TEXTSIZE, FontSizes()[size]);
  // From here on a missing control leaves its stored value as it was.
  if (ToggleSoundFX) MOSKPlayerPrefs::SetBool(PREFERENCE_SOUNDFX, ToggleSoundFX->value());
  if (SliderSoundFX) MOSKPlayerPrefs::SetFloat(PREFERENCE_SOUNDFX_LEVEL, SliderSoundFX->value());
  if (ToggleMusic) MOSKPlayerPrefs::SetBool(PREFERENCE_MUSIC, ToggleMusic->value());
  if (SliderMusic) MOSKPlayerPrefs::SetFloat(PREFERENCE_MUSIC_LEVEL, SliderMusic->value());
  if (ToggleVoiceover) MOSKPlayerPrefs::SetBool(PREFERENCE_VOICEOVER, ToggleVoiceover->value());
  if (ToggleLocalizedVoiceover) MOSKPlayerPrefs::SetBool(PREFERENCE_ENGLISH_VOICEOVER, ToggleLocalizedVoiceover->value());
  if (SliderPanSpeed) MOSKPlayerPrefs::SetFloat(PREFERENCE_PAN_SPEED, SliderPanSpeed->value());
  if (SliderZoomSpeed) MOSKPlayerPrefs::SetFloat(PREFERENCE_ZOOM_SPEED, SliderZoomSpeed->value());
  if (SliderOrbitSpeed) MOSKPlayerPrefs::SetFloat(PREFERENCE_ORBIT_SPEED, SliderOrbitSpeed->value());
  if (ToggleShowZoomBar) MOSKPlayerPrefs::SetBool(PREFERENCE_SHOW_ZOOM_BAR, ToggleShowZoomBar->value());
  if (ToggleClassicBattleboard)
    MOSKPlayerPrefs::SetBool(PREFERENCE_BATTLEBOARD_CLASSIC, ToggleClassicBattleboard->value());
}

void UIOptionsPage::ApplyChanges() {
  GameController* game = GameController::Current();
  if (game == nullptr) return;  // the cameras read the stored speeds when they are set up
  for (ostrel::Component* component : {game->CameraWorld.get(), game->CameraBattleboard.get()}) {
    // The cast gives null for a camera that is not set as well as for one without this interface,
    // and both are skipped.
    auto* camera = dynamic_cast<ICameraController*>(component);
    if (camera == nullptr) continue;
    if (SliderPanSpeed) camera->SetPanSpeedPercentage(SliderPanSpeed->value());
    if (SliderZoomSpeed) camera->SetZoomSpeedPercentage(SliderZoomSpeed->value());
    if (SliderOrbitSpeed) camera->SetOrbitSpeedPercentage(SliderOrbitSpeed->value());
  }
  Adventure* adventure = game->CurrentAdventure();
  // The switch is inverted: classic on means terrain tokens off. Other kinds of adventure are left
  // alone, and the stored choice is kept for later.
  if (adventure && adventure->Type() == AdventureTypes::Battleboard && ToggleClassicBattleboard)
    SetTerrainTokenMode(adventure, !ToggleClassicBattleboard->value());
  if (ToggleShowZoomBar)
    if (IZoomScrollBar* bar = GameSceneServices::ZoomScrollBar()) bar->SetVisible(ToggleShowZoomBar->value());
  // Brings the audio controller in line with the final state of the switches. The volumes are not
  // repeated, since their sliders pass on each change.
  if (auto* audio = FrontEndAudio()) {
    if (ToggleMusic) audio->SetIsMusicON(ToggleMusic->value());
    if (ToggleSoundFX) audio->SetIsFXON(ToggleSoundFX->value());
    if (ToggleVoiceover) audio->SetIsVoiceoverON(ToggleVoiceover->value());
    if (ToggleLocalizedVoiceover) audio->SetPlayEnglishVoiceoverIfUnavailable(ToggleLocalizedVoiceover->value());
  }
}

void UIOptionsPage::OnBackButtonClicked() {
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  Hide(true);
}

// Closing the dialog another way saves and applies just as the back button does, but without the
// click sound.
void UIOptionsPage::OnDialogClosed() { Hide(true); }

void UIOptionsPage::OnGraphicSettingsClicked() {
  if (GraphicSettingsDialog) GraphicSettingsDialog->Show(true);
}

}  // namespace MOSK::VARN
