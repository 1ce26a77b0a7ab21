/*
 * Reads the display mode and aspect from the running shell, looked up afresh on each call, and
 * attaches handlers to its change events. The free functions go through CurrentPreferences, so a
 * missing shell ends in their fallback values. A subscription instead holds a reference to its
 * shell, because Clear must remove the handlers from the same shell that Subscribe added them to.
 */
#include "sdk/ui/interface_preferences.h"

#include "platform/engine/world/screen.h"
#include "sdk/core/localization_manager.h"

namespace KelvaneNet::UserInterface {

Foundation::Preferences* CurrentPreferences() {
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  Foundation::CoreApplication* app = Foundation::CoreApplication::Instance();
  return app != nullptr ? app->Preferences() : nullptr;
}

DisplayMode CurrentDisplayMode() {
  Foundation::Preferences* prefs = CurrentPreferences();
  return prefs != nullptr ? prefs->InterfaceDisplayMode() : DisplayMode::Unknown;
}

float CurrentAspect() {
  if (Foundation::Preferences* prefs = CurrentPreferences()) return prefs->Aspect();
  const int h = ostrel::Screen::height();
  return h > 0 ? static_cast<float>(ostrel::Screen::width()) / static_cast<float>(h) : 0.0f;
}

// An exact match returns at once, while later Unknown entries overwrite the fallback. With modes
// Unknown, Regular, Unknown, asking for Regular gives 1, asking for a mode not listed gives 2, and
// asking for Unknown itself gives 0.
int FindDisplayModeEntry(int count, DisplayMode mode, const std::function<DisplayMode(int)>& modeOf) {
  int fallback = -1;
  for (int i = 0; i < count; ++i) {
    const DisplayMode m = modeOf(i);
    if (m == mode) return i;
    if (m == DisplayMode::Unknown) fallback = i;
  }
  return fallback;
}

bool PreferencesSubscription::Subscribe(int events, std::function<void()> handler) {
  // Each event has room for one id, so old handlers must go before new ids overwrite theirs.
  Clear();
  if (!Foundation::CoreApplication::HasInstance()) return false;
  Foundation::CoreApplication* app = Foundation::CoreApplication::Instance();
  if (app == nullptr) return false;
  app_ = app;
  if (Foundation::Preferences* prefs = app->Preferences()) {
    if (events & Aspect) aspect_ = prefs->AspectDidChange.Add(handler);
    if (events & Orientation) orientation_ = prefs->InterfaceOrientationDidChange.Add(handler);
    if (events & DisplayModeChange) mode_ = prefs->InterfaceDisplayModeDidChange.Add(handler);
  }
  if (events & Language)
    if (auto* localization = app->LocalizationManager())
      language_ = localization->OnLanguageChanged.Add([handler](Foundation::Localization::LocalizationManager*) { handler(); });
  // Also true when the shell has no preferences and nothing was added.
  return true;
}

void PreferencesSubscription::Clear() {
  Foundation::CoreApplication* app = app_.get();
  if (app != nullptr && !Foundation::CoreApplication::IsQuitting()) {
    if (Foundation::Preferences* prefs = app->Preferences()) {
      if (aspect_ >= 0) prefs->AspectDidChange.Remove(aspect_);
      if (orientation_ >= 0) prefs->InterfaceOrientationDidChange.Remove(orientation_);
      if (mode_ >= 0) prefs->InterfaceDisplayModeDidChange.Remove(mode_);
    }
    if (language_ >= 0)
      if (auto* localization = app->LocalizationManager()) localization->OnLanguageChanged.Remove(language_);
  }
  // Reset even when removal was skipped, so a second Clear finds no ids to remove.
  app_ = ostrel::Ref<Foundation::CoreApplication>();
  aspect_ = orientation_ = mode_ = language_ = -1;
}

}  // namespace KelvaneNet::UserInterface
