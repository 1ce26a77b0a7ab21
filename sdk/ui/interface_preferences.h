#pragma once
// What the SDK's interface components read of the shell: its Preferences
// (display mode, aspect) and their change events. The shell may be gone (a
// stopped or destroyed shell, tests without one): then the mode reads
// Unknown, the aspect the screen's, and subscriptions quietly do nothing.

#include <functional>
#include <string_view>

#include "platform/engine/core/object.h"
#include "sdk/core/core_application.h"
#include "sdk/core/preferences.h"

namespace KelvaneNet::UserInterface {

using DisplayMode = Foundation::Preferences::DisplayMode;

// The shell's preferences; none without a shell.
Foundation::Preferences* CurrentPreferences();
// Unknown without preferences.
DisplayMode CurrentDisplayMode();
// The preferences' aspect, else the screen's width over its height (0 without a screen).
float CurrentAspect();

// The per-mode lookup of the interface: the first entry of the mode, else the
// last entry of mode Unknown, else none (-1). `modeOf(i)` gives entry i's mode.
int FindDisplayModeEntry(int count, DisplayMode mode, const std::function<DisplayMode(int)>& modeOf);

// Subscriptions to the shell's preference events, dropped again by Clear (or
// when it goes). Clear leaves the events alone once the shell is gone, or
// while the application quits.
class PreferencesSubscription {
 public:
  enum Events { Aspect = 1, Orientation = 2, DisplayModeChange = 4, Language = 8 };
  PreferencesSubscription() = default;
  ~PreferencesSubscription() { Clear(); }
  PreferencesSubscription(const PreferencesSubscription&) = delete;
  PreferencesSubscription& operator=(const PreferencesSubscription&) = delete;

  // Subscribes `handler` to the chosen events; true when a shell was there.
  bool Subscribe(int events, std::function<void()> handler);
  void Clear();

 private:
  ostrel::Ref<Foundation::CoreApplication> app_;
  int aspect_ = -1, orientation_ = -1, mode_ = -1, language_ = -1;
};

}  // namespace KelvaneNet::UserInterface
