#pragma once
// The screen (window size, DPI, safe area, display modes), quality levels and
// facts about the device and its language.
//
// The headless backend has no window: a mode change is applied at once and
// recorded (see Screen::changeLog). A real backend installs a mode handler,
// applies the request to its window and reports the outcome through
// Screen::BackendSetWindowSize and friends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/rect.h"

namespace ostrel {

enum class ScreenOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

enum class FullScreenMode {
  ExclusiveFullScreen = 0,
  FullScreenWindow = 1,
  MaximizedWindow = 2,
  Windowed = 3,
};

struct RefreshRate {
  uint32_t numerator = 60;
  uint32_t denominator = 1;
  double value() const { return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator; }
  friend bool operator==(const RefreshRate& a, const RefreshRate& b) {
    return static_cast<uint64_t>(a.numerator) * b.denominator ==
           static_cast<uint64_t>(b.numerator) * a.denominator;
  }
};

struct Resolution {
  int width = 0;
  int height = 0;
  RefreshRate refreshRateRatio;
  // Rounded to whole hertz.
  int refreshRate() const;
  // "1920 x 1080 @ 60Hz"
  std::string ToString() const;
  friend bool operator==(const Resolution& a, const Resolution& b) {
    return a.width == b.width && a.height == b.height && a.refreshRateRatio == b.refreshRateRatio;
  }
};

// Sleep timeouts with a meaning of their own; other values are seconds.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

// A mode change as requested by SetResolution or the full-screen setters.
struct ScreenModeRequest {
  int width = 0;
  int height = 0;
  FullScreenMode mode = FullScreenMode::Windowed;
  int refreshRate = 0;  // 0: keep the display's rate
};

class Screen {
 public:
  // Window size in pixels (the headless default is 1920 x 1080).
  static int width();
  static int height();
  // Dots per inch; 0 when unknown (the headless default is 96).
  static float dpi();
  // Area not covered by notches and rounded corners, in pixels from the
  // bottom left. The whole window unless the backend reports an inset area.
  static Rect safeArea();
  static ScreenOrientation orientation();
  static void SetOrientation(ScreenOrientation orientation);

  // Display modes the monitor supports, ascending by size then rate.
  static std::vector<Resolution> resolutions();
  // The display's current mode (the desktop mode unless exclusive full screen).
  static Resolution currentResolution();
  static bool fullScreen();
  // Switches between the current full-screen mode (FullScreenWindow when
  // windowed) and Windowed, keeping the size.
  static void SetFullScreen(bool fullScreen);
  static FullScreenMode fullScreenMode();
  static void SetFullScreenMode(FullScreenMode mode);
  // A width or height below 1 is refused with a logged error. refreshRate 0
  // keeps the display's rate (only used in exclusive full screen).
  static void SetResolution(int width, int height, FullScreenMode mode, int refreshRate = 0);
  static void SetResolution(int width, int height, bool fullScreen, int refreshRate = 0);

  static int sleepTimeout();
  static void SetSleepTimeout(int value);

  // --- Backend side -------------------------------------------------------
  // With a handler, requests go to it and the backend reports the outcome;
  // without one (headless), requests are applied at once.
  using ModeHandler = std::function<void(const ScreenModeRequest&)>;
  static void SetModeHandler(ModeHandler handler);
  // Every request made through the setters, oldest first (at most 64 kept).
  static std::vector<ScreenModeRequest> changeLog();
  static void BackendSetWindowSize(int width, int height);
  static void BackendSetFullScreenMode(FullScreenMode mode);
  static void BackendSetDpi(float dpi);
  // An empty optional returns to "the whole window".
  static void BackendSetSafeArea(std::optional<Rect> area);
  static void BackendSetResolutions(std::vector<Resolution> modes);
  static void BackendSetDesktopResolution(const Resolution& mode);
  // Counts size changes, so callers can detect a resize by polling.
  static int sizeVersion();

  // Back to the headless defaults (tests).
  static void ResetForTests();
};

// One quality level and the settings it applies.
struct QualityLevel {
  std::string name;
  int vSyncCount = 1;
  int antiAliasing = 0;
  int masterTextureLimit = 0;
  int anisotropicFiltering = 1;  // 0 disable, 1 enable, 2 force enable
  float lodBias = 1.0f;
};

class QualitySettings {
 public:
  // Names in order; the default levels are "Very Low", "Low", "Medium",
  // "High", "Very High" and "Ultra", starting at "High".
  static std::vector<std::string> names();
  static const std::vector<QualityLevel>& levels();
  // Replaces the level table (at least one level); the current level is clamped.
  static void SetLevels(std::vector<QualityLevel> levels, int current);
  static int GetQualityLevel();
  // Applies the level's settings. An index outside the table is refused with
  // a logged error. applyExpensiveChanges is kept for the backend.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static void IncreaseLevel(bool applyExpensiveChanges = false);
  static void DecreaseLevel(bool applyExpensiveChanges = false);
  static bool lastChangeWasExpensive();

  // 0 (no sync) to 4; other values are clamped.
  static int vSyncCount();
  static void SetVSyncCount(int value);
  // 0, 2, 4 or 8 samples; other values become the nearest lower valid one.
  static int antiAliasing();
  static void SetAntiAliasing(int value);
  // Mip levels skipped: 0 full resolution, up to 3 (other values clamped).
  static int masterTextureLimit();
  static void SetMasterTextureLimit(int value);
  static int anisotropicFiltering();
  static void SetAnisotropicFiltering(int value);
  static float lodBias();
  static void SetLodBias(float value);

  static void ResetForTests();
};

enum class DeviceType { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 };

class SystemInfo {
 public:
  static DeviceType deviceType();
  // From the firmware's product name, else "PC".
  static std::string deviceModel();
  // The host name.
  static std::string deviceName();
  // 40 lower-case hex digits, stable for the machine (a digest of the
  // machine id, so the id itself is not exposed); "n/a" when none exists.
  static std::string deviceUniqueIdentifier();
  static std::string operatingSystem();
  static int processorCount();
  // Megabytes of physical memory.
  static int systemMemorySize();
  static std::string graphicsDeviceName();
  static int graphicsMemorySize();
  static int maxTextureSize();

  // Overrides for tests and for the backend (the graphics names come from it).
  static void SetDeviceType(DeviceType type);
  static void SetDeviceModel(std::string value);
  static void SetDeviceName(std::string value);
  static void SetDeviceUniqueIdentifier(std::string value);
  static void SetGraphicsDeviceName(std::string value);
  static void SetGraphicsMemorySize(int megabytes);
  static void ResetForTests();
};

// The engine's language numbers; stored values and data use them.
enum class SystemLanguage {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Hugarian = 18,  // the engine's historical spelling, same value
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42,
};

// "English", "ChineseSimplified", "Hungarian", ...; "Unknown" for other values.
const char* SystemLanguageName(SystemLanguage language);

class SystemInfoLanguage {
 public:
  // The override when set, else the user's locale from LC_ALL, LC_MESSAGES
  // or LANG (the first that is set and not empty). "C" and "POSIX" are English.
  static SystemLanguage Get();
  static void SetOverride(SystemLanguage language);
  static void ClearOverride();
  // "pt_BR.UTF-8", "zh-Hant", "sr@latin", ... to a language.
  static SystemLanguage FromLocale(std::string_view locale);
};

}  // namespace ostrel
