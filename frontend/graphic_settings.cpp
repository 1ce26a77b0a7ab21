/*
 * Keeps window size, full screen, quality and vertical sync in the player preferences, applies
 * changes to the engine, and runs the dialog that edits them. The value getters read the
 * preferences on each call, with a default when nothing is stored; setters both apply and store.
 * Initialization builds the lists of choices and sends nothing to the screen. Size and full screen
 * are coupled: a size other than the display's ends full screen, and turning full screen on
 * selects the display's size. The dialog's handlers pass a choice on, then read the result back
 * into the other controls.
 */
#include "frontend/graphic_settings.h"

#include <algorithm>
#include <charconv>

#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "frontend/frontend_audio.h"
#include "frontend/widget_building.h"
#include "game_ui/interface_art.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/text/format.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKDebug;
using MOSK::Common::MOSKPlayerPrefs;

using ostrel::Screen;
using ostrel::ui::Localization;

namespace {

std::string TrimEnd(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string TrimStart(std::string s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The whole text must be one positive number: from_chars takes no leading blank or plus sign, and
// trailing text, overflow, zero or a negative value gives nothing.
std::optional<int> PositiveInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value <= 0) return std::nullopt;
  return value;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// Labels, the stored size and the popup's selection are matched as text, so both overloads must
// keep to this exact spelling.
std::string GraphicSettings::FormattedResolution(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::string GraphicSettings::FormattedResolution(const ostrel::Resolution& resolution) {
  std::string text = resolution.ToString();
  const size_t at = text.find('@');
  if (at != std::string::npos) text.resize(at);
  return TrimEnd(text);
}

// Splits at the first 'x' and allows blanks around either number. "800x600" gives 800 and 600; in
// "12 x 3 x 4" the right part "3 x 4" is not one number, so the text is refused.
std::optional<std::pair<int, int>> GraphicSettings::ParseResolution(const std::string& text) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const std::optional<int> width = PositiveInt(TrimStart(TrimEnd(text.substr(0, x))));
  const std::optional<int> height = PositiveInt(TrimEnd(TrimStart(text.substr(x + 1))));
  if (!width || !height) return std::nullopt;
  return std::make_pair(*width, *height);
}

void GraphicSettings::Initialize() {
  InitializeResolutions();
  InitializeQualityLevels();
}

void GraphicSettings::InitializeResolutions() {
  // Modes that differ just in refresh rate share a label: 1920 x 1080 at 60 and at 144 Hz makes
  // one entry, at the place of the first.
  for (const ostrel::Resolution& r : Screen::resolutions()) {
    const std::string label = FormattedResolution(r);
    if (std::find(_resolutionLabels.begin(), _resolutionLabels.end(), label) == _resolutionLabels.end())
      _resolutionLabels.push_back(label);
  }
  // With no stored size Resolution() falls back to the screen's present width and height, so this
  // looks up the window as it stands.
  auto it = std::find(_resolutionLabels.begin(), _resolutionLabels.end(), Resolution());
  _resolutionIndex = it == _resolutionLabels.end() ? -1 : static_cast<int>(it - _resolutionLabels.begin());
  if (_resolutionIndex < 0) {
    // A stored size the screen does not list gives way to the screen's own; the
    // screen itself is left as it is until the player or the options apply it.
    const ostrel::Resolution current = Screen::currentResolution();
    MOSKPlayerPrefs::SetInt(PREFERENCE_RESOLUTION_WIDTH, current.width);
    MOSKPlayerPrefs::SetInt(PREFERENCE_RESOLUTION_HEIGHT, current.height);
    // Looked up again because Resolution() now reads the size just stored; the index stays -1 if
    // that is not listed either.
    it = std::find(_resolutionLabels.begin(), _resolutionLabels.end(), Resolution());
    _resolutionIndex = it == _resolutionLabels.end() ? -1 : static_cast<int>(it - _resolutionLabels.begin());
  }
}

// The dialog takes a position in this list as the engine's quality level, so the engine's order is
// kept and its names need to be distinct.
void GraphicSettings::InitializeQualityLevels() {
  for (const std::string& name : ostrel::QualitySettings::names())
    if (std::find(_qualityLabels.begin(), _qualityLabels.end(), name) == _qualityLabels.end())
      _qualityLabels.push_back(name);
}

std::string GraphicSettings::Resolution() const {
  return FormattedResolution(MOSKPlayerPrefs::GetInt(PREFERENCE_RESOLUTION_WIDTH, Screen::width()),
                             MOSKPlayerPrefs::GetInt(PREFERENCE_RESOLUTION_HEIGHT, Screen::height()));
}

void GraphicSettings::SetResolution(const std::string& text) {
  const std::optional<std::pair<int, int>> size = ParseResolution(text);
  if (!size) {
    MOSKDebug::LogError("GraphicSettings: \"" + text + "\" is not a resolution of the form W x H");
    return;
  }
  const auto [width, height] = *size;
  // A refused text has returned above, so it changes neither the preferences nor the screen.
  MOSKPlayerPrefs::SetInt(PREFERENCE_RESOLUTION_WIDTH, width);
  MOSKPlayerPrefs::SetInt(PREFERENCE_RESOLUTION_HEIGHT, height);
  const ostrel::Resolution current = Screen::currentResolution();
  // Must come before the screen call, which reads Fullscreen(). The test also ends the mutual
  // calls: SetFullscreen(true) passes the display's own size, which does not get in here, and
  // SetFullscreen(false) does not call SetResolution.
  if (width != current.width || height != current.height) SetFullscreen(false);
  Screen::SetResolution(width, height, Fullscreen());
  const std::string label = FormattedResolution(width, height);
  auto it = std::find(_resolutionLabels.begin(), _resolutionLabels.end(), label);
  _resolutionIndex = it == _resolutionLabels.end() ? -1 : static_cast<int>(it - _resolutionLabels.begin());
}

bool GraphicSettings::Fullscreen() const { return MOSKPlayerPrefs::GetBool(PREFERENCE_FULLSCREEN, true); }

void GraphicSettings::SetFullscreen(bool value) {
  // Screen and preference must both agree before the call is skipped: with nothing stored the
  // preference reads true even while the screen is windowed.
  if (value == Screen::fullScreen() && value == Fullscreen()) return;
  ostrel::FullScreenMode mode = ostrel::FullScreenMode::Windowed;
  if (value) {
    // Full screen takes the display's own size.
    MOSKPlayerPrefs::SetBool(PREFERENCE_FULLSCREEN, true);
    // Needs the preference to be true already, because SetResolution hands Fullscreen() on to the
    // screen.
    SetResolution(FormattedResolution(Screen::currentResolution()));
    mode = ostrel::FullScreenMode::FullScreenWindow;
  }
  Screen::SetFullScreen(value);
  Screen::SetFullScreenMode(mode);
  MOSKPlayerPrefs::SetBool(PREFERENCE_FULLSCREEN, value);
}

int GraphicSettings::QualityCount() { return static_cast<int>(ostrel::QualitySettings::names().size()); }

// A stored level may lie outside the present list: with six levels a stored 9 reads as 5. The
// inner max keeps clamp's upper bound from falling below 0 when there are no levels.
int GraphicSettings::Quality() const {
  const int stored = MOSKPlayerPrefs::GetInt(PREFERENCE_QUALITY, QualityCount() - 1);
  return std::clamp(stored, 0, std::max(0, QualityCount() - 1));
}

void GraphicSettings::SetQuality(int level) {
  if (level < 0 || level >= QualityCount()) {
    MOSKDebug::LogError("GraphicSettings: no quality level " + std::to_string(level));
    return;
  }
  ostrel::QualitySettings::SetQualityLevel(level);
  MOSKPlayerPrefs::SetInt(PREFERENCE_QUALITY, level);
}

bool GraphicSettings::VSync() const { return MOSKPlayerPrefs::GetBool(PREFERENCE_V_SYNC, true); }

void GraphicSettings::SetVSync(bool value) {
  ostrel::QualitySettings::SetVSyncCount(value ? 1 : 0);
  MOSKPlayerPrefs::SetBool(PREFERENCE_V_SYNC, value);
}

std::vector<std::string> GraphicSettings::LocalizedQualityLabels() const {
  std::vector<std::string> out;
  for (const std::string& name : _qualityLabels) out.push_back(Localization::Get("UI_" + Upper(name)));
  return out;
}

// --- The dialog ---------------------------------------------------------------------------

GraphicSettings* UIGraphicSettings::Settings() const {
  return GraphicSettings::IsInitialized() ? GraphicSettings::Instance() : nullptr;
}

void UIGraphicSettings::Show(bool tween) {
  LoadSettings();
  UITweenShowHide::Show(tween);
  VARN_AudioExtension::PlayDefaultWindowOpen(FrontEndAudio());
  if (GraphicSettings* s = Settings()) {
    SetupResolutionPopup(s->Resolution());
    SetupQualityPopup(s->Quality());
  }
}

void UIGraphicSettings::Hide(bool tween) { UITweenShowHide::Hide(tween); }

void UIGraphicSettings::LoadSettings() {
  GraphicSettings* s = Settings();
  if (s == nullptr) return;
  // The false keeps Set from notifying, so loading neither plays a sound nor applies anything.
  if (ToggleFullScreen) ToggleFullScreen->Set(s->Fullscreen(), false);
  if (ToggleVSync) ToggleVSync->Set(s->VSync(), false);
  if (ScrollablePopupResolution) {
    // SetValue does notify, so the flag has to stand around it.
    _settingUp = true;
    ScrollablePopupResolution->SetValue(s->Resolution());
    _settingUp = false;
  }
}

void UIGraphicSettings::SetupResolutionPopup(const std::string& current) {
  GraphicSettings* s = Settings();
  if (ScrollablePopupResolution && s) ScrollablePopupResolution->items = s->ResolutionLabels();
  if (LabelSelectedResolution) LabelSelectedResolution->SetText(current);
}

void UIGraphicSettings::SetupQualityPopup(int current) {
  GraphicSettings* s = Settings();
  if (s == nullptr) return;
  // Translated afresh on each call, so a change of language shows the next time the dialog opens.
  const std::vector<std::string> labels = s->LocalizedQualityLabels();
  const std::string shown = current >= 0 && current < static_cast<int>(labels.size()) ? labels[current] : "";
  if (MOSK::Common::MOSK_UIPopupList* popup = PopupQuality.get()) {
    _settingUp = true;
    popup->Clear();
    for (const std::string& label : labels) popup->AddItem(label, MOSK::Common::MOSK_UIPopupList::MakeData(label));
    if (!shown.empty()) popup->SetValue(shown);
    _settingUp = false;
  }
  if (LabelSelectedQuality) LabelSelectedQuality->SetText(shown);
}

void UIGraphicSettings::OnToggleFullscreenChanged() {
  GraphicSettings* s = Settings();
  if (!ToggleFullScreen || s == nullptr) return;
  VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
  s->SetFullscreen(ToggleFullScreen->value());
  // Turning full screen on has switched to the display's size, so the size controls must follow.
  // Turning it off keeps the stored size.
  if (s->Fullscreen()) {
    if (ScrollablePopupResolution) {
      _settingUp = true;
      ScrollablePopupResolution->SetValue(s->Resolution());
      _settingUp = false;
    }
    if (LabelSelectedResolution) LabelSelectedResolution->SetText(s->Resolution());
  }
}

void UIGraphicSettings::OnPopupResolutionChanged() {
  GraphicSettings* s = Settings();
  if (!ScrollablePopupResolution || s == nullptr || _settingUp) return;
  const std::string selection = ScrollablePopupResolution->value();
  // Choosing the size already in use stops here, before the sound and a needless screen change.
  if (selection.empty() || selection == s->Resolution()) return;
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  s->SetResolution(selection);
  // Read back instead of copied from the selection, so the label shows what is really stored.
  if (LabelSelectedResolution) LabelSelectedResolution->SetText(s->Resolution());
  // The new size may have ended full screen; false keeps this from re-entering
  // OnToggleFullscreenChanged.
  if (ToggleFullScreen) ToggleFullScreen->Set(s->Fullscreen(), false);
}

void UIGraphicSettings::OnPopupQualityChanged() {
  GraphicSettings* s = Settings();
  if (!PopupQuality || s == nullptr || _settingUp) return;
  const std::string selection = PopupQuality->value();
  if (selection.empty()) return;
  const auto& items = PopupQuality->items;
  // The popup holds translated text, so the level is recovered from the position: the second item
  // is level 1. The first match wins, so the translations must differ from each other.
  const auto it = std::find(items.begin(), items.end(), selection);
  if (it == items.end()) return;
  const int level = static_cast<int>(it - items.begin());
  if (level == s->Quality()) return;
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  s->SetQuality(level);
  if (LabelSelectedQuality) LabelSelectedQuality->SetText(selection);
}

void UIGraphicSettings::OnToggleVSyncChanged() {
  GraphicSettings* s = Settings();
  if (!ToggleVSync || s == nullptr) return;
  VARN_AudioExtension::PlayCheckBoxSound(FrontEndAudio());
  s->SetVSync(ToggleVSync->value());
}

void UIGraphicSettings::OnBackButtonClicked() {
  if (ScrollablePopupResolution) ScrollablePopupResolution->Close();
  Hide(true);
}

}  // namespace MOSK::VARN
