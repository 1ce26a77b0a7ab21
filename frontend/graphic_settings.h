#pragma once
// Screen resolution, full screen, rendering quality and vertical sync: kept
// in the preference store and applied through the screen and the quality
// settings. GraphicSettings (a scene singleton of the interface root) owns
// the values and the lists of choices; UIGraphicSettings is the dialog that
// edits them. The options page keeps the dialog's button hidden, so players
// do not reach it in this build; both are complete all the same.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/singleton_behaviour.h"
#include "foundation/widgets/mosk_ui_popup_list.h"
#include "foundation/widgets/ui_scrollable_popup_list.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "platform/engine/world/screen.h"

namespace ostrel::ui {
class UILabel;
class UIToggle;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class GraphicSettings : public MOSK::Common::SingletonBehaviour<GraphicSettings> {
 public:
  static constexpr const char* PREFERENCE_FULLSCREEN = "PREF_FULLSCREEN";
  static constexpr const char* PREFERENCE_RESOLUTION_WIDTH = "PREF_RESOLUTION_WIDTH";
  static constexpr const char* PREFERENCE_RESOLUTION_HEIGHT = "PREF_RESOLUTION_HEIGHT";
  static constexpr const char* PREFERENCE_QUALITY = "PREF_QUALITY";
  static constexpr const char* PREFERENCE_V_SYNC = "PREF_V_SYNC";

  std::string Resolution() const;
  // "W x H"; a text that does not read so, with positive numbers, is refused with a logged error.
  void SetResolution(const std::string& text);
  bool Fullscreen() const;
  void SetFullscreen(bool value);
  int Quality() const;
  void SetQuality(int level);
  bool VSync() const;
  void SetVSync(bool value);

  const std::vector<std::string>& ResolutionLabels() const { return _resolutionLabels; }
  int ResolutionIndex() const { return _resolutionIndex; }
  std::vector<std::string> LocalizedQualityLabels() const;
  static int QualityCount();

  static std::string FormattedResolution(int width, int height);
  // The engine's text of the mode cut at its "@" (the refresh rate), trailing blanks removed.
  static std::string FormattedResolution(const ostrel::Resolution& resolution);
  // Width and height of a "W x H" text; nothing for another text.
  static std::optional<std::pair<int, int>> ParseResolution(const std::string& text);

  void Initialize() override;
  void InitializeResolutions();
  void InitializeQualityLevels();

 private:
  std::vector<std::string> _resolutionLabels;
  int _resolutionIndex = -1;
  std::vector<std::string> _qualityLabels;
};

class UIGraphicSettings : public MOSK::Common::UITweenShowHide {
 public:
  ostrel::Ref<ostrel::ui::UIToggle> ToggleFullScreen;
  ostrel::Ref<MOSK::Common::UIScrollablePopupList> ScrollablePopupResolution;
  ostrel::Ref<ostrel::ui::UILabel> LabelSelectedResolution;
  ostrel::Ref<MOSK::Common::MOSK_UIPopupList> PopupQuality;
  ostrel::Ref<ostrel::ui::UILabel> LabelSelectedQuality;
  ostrel::Ref<ostrel::ui::UIToggle> ToggleVSync;

  void Show(bool tween) override;
  void Hide(bool tween) override;
  void LoadSettings();
  void SetupResolutionPopup(const std::string& current);
  void SetupQualityPopup(int current);

  void OnBackButtonClicked();
  void OnToggleFullscreenChanged();
  void OnPopupResolutionChanged();
  void OnPopupQualityChanged();
  void OnToggleVSyncChanged();

 private:
  GraphicSettings* Settings() const;
  // Filling the popups sets their values: the handlers ignore that.
  bool _settingUp = false;
};

// The graphics dialog of four rows under the parent (inactive until shown).
UIGraphicSettings* BuildGraphicSettingsDialog(ostrel::GameObject* parent);

}  // namespace MOSK::VARN
