/*
 * Keeps screen, quality, device and language settings in function-local statics, which the static
 * classes read and write. A screen setter builds a ScreenModeRequest; Request logs it and then
 * either passes it to the installed handler or applies it through the Backend setters, which
 * update the fields the getters return. The setters for single quality values change a working
 * copy of the selected level and leave the level table alone. Device facts and the language come
 * from Linux and the environment at each call unless an override is set, and mutexes guard those
 * overrides.
 */
#include "platform/engine/world/screen.h"

#include <openssl/evp.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"

namespace ostrel {

// ---------------------------------------------------------------- Resolution

int Resolution::refreshRate() const { return static_cast<int>(std::lround(refreshRateRatio.value())); }

// Goes through refreshRate(), so a fractional rate prints as whole hertz: 60000/1001 is about
// 59.94 and shows as 60Hz.
std::string Resolution::ToString() const {
  return std::to_string(width) + " x " + std::to_string(height) + " @ " +
         std::to_string(refreshRate()) + "Hz";
}

// ---------------------------------------------------------------- Screen

namespace {

constexpr size_t kMaxChangeLog = 64;

// Listed in the order that BackendSetResolutions sorts by. This list isn't sorted at run time, so
// a new size has to go in its proper place.
std::vector<Resolution> DefaultModes() {
  std::vector<Resolution> modes;
  const int sizes[][2] = {{800, 600},   {1024, 768},  {1280, 720},  {1280, 1024},
                          {1366, 768},  {1600, 900},  {1920, 1080}};
  for (const auto& s : sizes) modes.push_back({s[0], s[1], {60, 1}});
  return modes;
}

// The initializers are the headless defaults. ResetForTests assigns a fresh object, so a new field
// is reset too as long as it has an initializer here.
struct ScreenState {
  int width = 1920;
  int height = 1080;
  float dpi = 96.0f;
  // Empty means the whole window. The rectangle is then worked out at each read, so it follows a
  // resize.
  std::optional<Rect> safeArea;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  FullScreenMode mode = FullScreenMode::Windowed;
  std::vector<Resolution> modes = DefaultModes();
  Resolution desktop{1920, 1080, {60, 1}};
  // Kept apart from desktop so that leaving exclusive full screen needs no restoring:
  // currentResolution() just picks the other field.
  Resolution exclusive{1920, 1080, {60, 1}};
  int sleepTimeout = SleepTimeout::SystemSetting;
  Screen::ModeHandler handler;
  std::vector<ScreenModeRequest> log;
  int sizeVersion = 0;
};

// The state is built on the first call, so it is ready even when used during the start-up of other
// static objects.
ScreenState& S() {
  static ScreenState state;
  return state;
}

void Record(const ScreenModeRequest& r) {
  auto& log = S().log;
  log.push_back(r);
  // The 65th entry pushes out the oldest, so the log stays bounded however long the program runs.
  if (log.size() > kMaxChangeLog) log.erase(log.begin());
}

// Logs before acting, so a request shows up in changeLog() even if the handler doesn't carry it
// out.
void Request(const ScreenModeRequest& r) {
  Record(r);
  ScreenState& s = S();
  // With a handler, nothing else is stored here. The getters keep returning the old size and mode
  // until the backend reports new ones, so a repeated setter call before that report issues
  // another request.
  if (s.handler) {
    s.handler(r);
    return;
  }
  Screen::BackendSetFullScreenMode(r.mode);
  if (r.mode == FullScreenMode::ExclusiveFullScreen) {
    // A positive rate becomes a ratio over 1, such as 144/1. Zero takes the desktop's ratio as it
    // is, so a fractional desktop rate isn't rounded.
    RefreshRate rate = r.refreshRate > 0 ? RefreshRate{static_cast<uint32_t>(r.refreshRate), 1}
                                         : s.desktop.refreshRateRatio;
    s.exclusive = {r.width, r.height, rate};
  }
  Screen::BackendSetWindowSize(r.width, r.height);
}

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }

Rect Screen::safeArea() {
  const ScreenState& s = S();
  if (s.safeArea) return *s.safeArea;
  return Rect(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height));
}

ScreenOrientation Screen::orientation() { return S().orientation; }
void Screen::SetOrientation(ScreenOrientation orientation) { S().orientation = orientation; }

std::vector<Resolution> Screen::resolutions() { return S().modes; }

Resolution Screen::currentResolution() {
  const ScreenState& s = S();
  // In the other modes, including FullScreenWindow, the display stays in its desktop mode whatever
  // size the window has.
  return s.mode == FullScreenMode::ExclusiveFullScreen ? s.exclusive : s.desktop;
}

// MaximizedWindow counts as full screen here, so SetFullScreen(true) does nothing in that mode,
// and SetFullScreen(false) leaves it for Windowed.
bool Screen::fullScreen() { return S().mode != FullScreenMode::Windowed; }

void Screen::SetFullScreen(bool fullScreen) {
  ScreenState& s = S();
  if (fullScreen == Screen::fullScreen()) return;
  // The trailing 0 asks to keep the display's rate.
  Request({s.width, s.height, fullScreen ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed, 0});
}

FullScreenMode Screen::fullScreenMode() { return S().mode; }

void Screen::SetFullScreenMode(FullScreenMode mode) {
  ScreenState& s = S();
  if (mode == s.mode) return;
  Request({s.width, s.height, mode, 0});
}

// Unlike the two full-screen setters, this one doesn't compare with the current state, so asking
// for the present size and mode still logs a request and calls the handler.
void Screen::SetResolution(int width, int height, FullScreenMode mode, int refreshRate) {
  if (width < 1 || height < 1) {
    Debug::LogError("Screen.SetResolution: invalid size " + std::to_string(width) + " x " +
                    std::to_string(height) + ".");
    return;
  }
  // A number cast to the enum can lie outside its named values; such a mode is refused before it
  // is logged or stored.
  switch (mode) {
    case FullScreenMode::ExclusiveFullScreen:
    case FullScreenMode::FullScreenWindow:
    case FullScreenMode::MaximizedWindow:
    case FullScreenMode::Windowed:
      break;
    default:
      Debug::LogError("Screen.SetResolution: unknown full-screen mode " +
                      std::to_string(static_cast<int>(mode)) + ".");
      return;
  }
  // A negative rate is turned into 0 and so means the same as leaving it out.
  Request({width, height, mode, std::max(0, refreshRate)});
}

void Screen::SetResolution(int width, int height, bool fullScreen, int refreshRate) {
  // True selects FullScreenWindow, not the exclusive mode. The rate still goes into the request,
  // but without a handler it has no effect on the stored resolution.
  SetResolution(width, height, fullScreen ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed,
                refreshRate);
}

int Screen::sleepTimeout() { return S().sleepTimeout; }
void Screen::SetSleepTimeout(int value) { S().sleepTimeout = value; }

void Screen::SetModeHandler(ModeHandler handler) { S().handler = std::move(handler); }
std::vector<ScreenModeRequest> Screen::changeLog() { return S().log; }

// Clamps before comparing, so width() and height() stay at 1 or more, and a report of 0 x 0 in a
// window that is already 1 x 1 isn't counted as a resize. sizeVersion moves only on a real change,
// which keeps pollers from reacting to repeated reports.
void Screen::BackendSetWindowSize(int width, int height) {
  ScreenState& s = S();
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == s.width && height == s.height) return;
  s.width = width;
  s.height = height;
  ++s.sizeVersion;
}

void Screen::BackendSetFullScreenMode(FullScreenMode mode) { S().mode = mode; }
// NaN fails the comparison with 0, and negative or infinite values are caught too; all of them end
// up as 0, the value for an unknown density.
void Screen::BackendSetDpi(float dpi) { S().dpi = dpi >= 0.0f && std::isfinite(dpi) ? dpi : 0.0f; }
void Screen::BackendSetSafeArea(std::optional<Rect> area) { S().safeArea = area; }

void Screen::BackendSetResolutions(std::vector<Resolution> modes) {
  // Rates are compared as quotients, so 60000/1001 sorts before 60/1 although its numerator is
  // larger.
  std::sort(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    return a.refreshRateRatio.value() < b.refreshRateRatio.value();
  });
  S().modes = std::move(modes);
}

void Screen::BackendSetDesktopResolution(const Resolution& mode) { S().desktop = mode; }
int Screen::sizeVersion() { return S().sizeVersion; }

// Also drops the installed handler and the log, so requests are applied directly again.
void Screen::ResetForTests() { S() = ScreenState(); }

// ---------------------------------------------------------------- QualitySettings

namespace {

// The values follow the field order of QualityLevel: vSyncCount, antiAliasing, masterTextureLimit,
// anisotropicFiltering, lodBias. Reordering that struct would silently shift them. Very Low is the
// one level that skips a mip level.
std::vector<QualityLevel> DefaultLevels() {
  return {
      {"Very Low", 0, 0, 1, 0, 0.3f}, {"Low", 0, 0, 0, 0, 0.4f},  {"Medium", 1, 0, 0, 1, 0.7f},
      {"High", 1, 2, 0, 1, 1.0f},     {"Very High", 1, 4, 0, 1, 1.5f}, {"Ultra", 1, 4, 0, 1, 2.0f},
  };
}

struct QualityState {
  std::vector<QualityLevel> levels = DefaultLevels();
  int current = 3;
  // A working copy of the selected level. Its index has to agree with current above, where 3 is
  // "High".
  QualityLevel active = DefaultLevels()[3];
  bool lastExpensive = false;
};

QualityState& Q() {
  static QualityState state;
  return state;
}

// Rounds down to a supported sample count: 6 gives 4, 16 gives 8, and 1 or a negative number gives
// 0.
int NearestAntiAliasing(int value) {
  if (value >= 8) return 8;
  if (value >= 4) return 4;
  if (value >= 2) return 2;
  return 0;
}

}  // namespace

std::vector<std::string> QualitySettings::names() {
  std::vector<std::string> out;
  for (const auto& l : Q().levels) out.push_back(l.name);
  return out;
}

// Returns a reference to the live table, so a later SetLevels changes what the caller sees and
// invalidates references to its elements.
const std::vector<QualityLevel>& QualitySettings::levels() { return Q().levels; }

void QualitySettings::SetLevels(std::vector<QualityLevel> levels, int current) {
  // Has to come before the clamp below, which would otherwise get an upper limit of -1, under its
  // lower limit of 0.
  if (levels.empty()) {
    Debug::LogError("QualitySettings.SetLevels: at least one quality level is needed.");
    return;
  }
  QualityState& q = Q();
  q.levels = std::move(levels);
  // With three levels, a current of 9 selects index 2 and a negative one selects 0.
  q.current = std::clamp(current, 0, static_cast<int>(q.levels.size()) - 1);
  q.active = q.levels[static_cast<size_t>(q.current)];
  // Only the working copy is corrected; levels() still returns the numbers as they were passed in.
  q.active.antiAliasing = NearestAntiAliasing(q.active.antiAliasing);
  q.active.vSyncCount = std::clamp(q.active.vSyncCount, 0, 4);
}

int QualitySettings::GetQualityLevel() { return Q().current; }

// Copies the whole level again, so values changed through the single setters are lost, even when
// the index is the current one.
void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  QualityState& q = Q();
  if (index < 0 || index >= static_cast<int>(q.levels.size())) {
    Debug::LogError("QualitySettings.SetQualityLevel: no quality level " + std::to_string(index) + ".");
    return;
  }
  q.current = index;
  q.active = q.levels[static_cast<size_t>(index)];
  q.active.antiAliasing = NearestAntiAliasing(q.active.antiAliasing);
  q.active.vSyncCount = std::clamp(q.active.vSyncCount, 0, 4);
  q.lastExpensive = applyExpensiveChanges;
}

// At the highest level this does nothing: no error is logged and lastChangeWasExpensive() keeps
// its earlier answer. DecreaseLevel behaves the same at index 0.
void QualitySettings::IncreaseLevel(bool applyExpensiveChanges) {
  int next = Q().current + 1;
  if (next < static_cast<int>(Q().levels.size())) SetQualityLevel(next, applyExpensiveChanges);
}

void QualitySettings::DecreaseLevel(bool applyExpensiveChanges) {
  int next = Q().current - 1;
  if (next >= 0) SetQualityLevel(next, applyExpensiveChanges);
}

bool QualitySettings::lastChangeWasExpensive() { return Q().lastExpensive; }

int QualitySettings::vSyncCount() { return Q().active.vSyncCount; }
void QualitySettings::SetVSyncCount(int value) { Q().active.vSyncCount = std::clamp(value, 0, 4); }
int QualitySettings::antiAliasing() { return Q().active.antiAliasing; }
void QualitySettings::SetAntiAliasing(int value) { Q().active.antiAliasing = NearestAntiAliasing(value); }
int QualitySettings::masterTextureLimit() { return Q().active.masterTextureLimit; }
void QualitySettings::SetMasterTextureLimit(int value) { Q().active.masterTextureLimit = std::clamp(value, 0, 3); }
int QualitySettings::anisotropicFiltering() { return Q().active.anisotropicFiltering; }
void QualitySettings::SetAnisotropicFiltering(int value) {
  Q().active.anisotropicFiltering = std::clamp(value, 0, 2);
}
float QualitySettings::lodBias() { return Q().active.lodBias; }
void QualitySettings::SetLodBias(float value) {
  // A value that is zero, negative or not finite is ignored and the old bias stays, unlike the
  // integer setters, which clamp.
  Q().active.lodBias = std::isfinite(value) && value > 0.0f ? value : Q().active.lodBias;
}

void QualitySettings::ResetForTests() { Q() = QualityState(); }

// ---------------------------------------------------------------- SystemInfo

namespace {

// Returns an empty string for a missing file as well as for a blank line, so callers need a single
// check before falling back. Trailing white space is removed.
std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::string Sha1Hex(const std::string& text) {
  // Sized for the largest digest OpenSSL produces; SHA-1 fills 20 bytes and length reports that
  // number, which gives 40 digits.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of the byte goes first, so 0xa7 becomes "a7".
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

// An empty optional means that no override was set and the real value is used. An override holding
// an empty string still counts as set and is returned as it is.
struct SystemState {
  std::optional<DeviceType> deviceType;
  std::optional<std::string> model, name, uid, graphicsName;
  std::optional<int> graphicsMemory;
};

SystemState& Sys() {
  static SystemState state;
  return state;
}

// This mutex isn't recursive, so a function holding it must not call another SystemInfo method
// that locks it, or it would block on itself.
std::mutex& SysMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

DeviceType SystemInfo::deviceType() {
  std::lock_guard<std::mutex> lock(SysMutex());
  return Sys().deviceType.value_or(DeviceType::Desktop);
}

std::string SystemInfo::deviceModel() {
  std::lock_guard<std::mutex> lock(SysMutex());
  if (Sys().model) return *Sys().model;
  std::string product = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
  return product.empty() ? "PC" : product;
}

std::string SystemInfo::deviceName() {
  std::lock_guard<std::mutex> lock(SysMutex());
  if (Sys().name) return *Sys().name;
  char host[256] = {};
  // The last byte is kept out of the call and stays zero, so host is terminated even if a long
  // name is cut off.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  return host;
}

std::string SystemInfo::deviceUniqueIdentifier() {
  std::lock_guard<std::mutex> lock(SysMutex());
  if (Sys().uid) return *Sys().uid;
  std::string id = ReadFirstLine("/etc/machine-id");
  // Tried only when the first file yields nothing. Both paths feed the same digest, so equal
  // contents give the same identifier.
  if (id.empty()) id = ReadFirstLine("/var/lib/dbus/machine-id");
  if (id.empty()) return "n/a";
  std::string digest = Sha1Hex(id);
  // If hashing fails the answer is "n/a", not the raw machine id.
  return digest.empty() ? "n/a" : digest;
}

std::string SystemInfo::operatingSystem() {
  struct utsname u {};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

int SystemInfo::processorCount() {
  // The standard library may return 0 when it can't tell; callers get at least 1 and can divide
  // work by it.
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

int SystemInfo::systemMemorySize() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts blocks of mem_unit bytes. The cast widens it before the multiplication, so the
  // product doesn't overflow where long has 32 bits. For example, 4194304 blocks of 4096 bytes are
  // 16 GiB and give 16384.
  unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
  return static_cast<int>(bytes / (1024ull * 1024ull));
}

std::string SystemInfo::graphicsDeviceName() {
  std::lock_guard<std::mutex> lock(SysMutex());
  // This name and the memory size below aren't queried from the system; without an override they
  // read "Null Device" and 0.
  return Sys().graphicsName.value_or("Null Device");
}

int SystemInfo::graphicsMemorySize() {
  std::lock_guard<std::mutex> lock(SysMutex());
  return Sys().graphicsMemory.value_or(0);
}

int SystemInfo::maxTextureSize() { return 16384; }

void SystemInfo::SetDeviceType(DeviceType type) {
  std::lock_guard<std::mutex> lock(SysMutex());
  Sys().deviceType = type;
}
void SystemInfo::SetDeviceModel(std::string value) {
  std::lock_guard<std::mutex> lock(SysMutex());
  Sys().model = std::move(value);
}
void SystemInfo::SetDeviceName(std::string value) {
  std::lock_guard<std::mutex> lock(SysMutex());
  Sys().name = std::move(value);
}
void SystemInfo::SetDeviceUniqueIdentifier(std::string value) {
  std::lock_guard<std::mutex> lock(SysMutex());
  Sys().uid = std::move(value);
}
void SystemInfo::SetGraphicsDeviceName(std::string value) {
  std::lock_guard<std::mutex> lock(SysMutex());
  Sys().graphicsName = std::move(value);
}
void SystemInfo::SetGraphicsMemorySize(int megabytes) {
  std::lock_guard<std::mutex> lock(SysMutex());
  Sys().graphicsMemory = megabytes;
}
void SystemInfo::ResetForTests() {
  std::lock_guard<std::mutex> lock(SysMutex());
  Sys() = SystemState();
}

// ---------------------------------------------------------------- SystemLanguage

const char* SystemLanguageName(SystemLanguage language) {
  // Indexed by the enum's number, so the order must match SystemLanguage exactly: 43 names for 0
  // to 42. Hugarian shares the value 18 and therefore comes out as "Hungarian".
  static const char* const names[] = {
      "Afrikaans", "Arabic",     "Basque",     "Belarusian", "Bulgarian", "Catalan",
      "Chinese",   "Czech",      "Danish",     "Dutch",      "English",   "Estonian",
      "Faroese",   "Finnish",    "French",     "German",     "Greek",     "Hebrew",
      "Hungarian", "Icelandic",  "Indonesian", "Italian",    "Japanese",  "Korean",
      "Latvian",   "Lithuanian", "Norwegian",  "Polish",     "Portuguese", "Romanian",
      "Russian",   "SerboCroatian", "Slovak",  "Slovenian",  "Spanish",   "Swedish",
      "Thai",      "Turkish",    "Ukrainian",  "Vietnamese", "ChineseSimplified",
      "ChineseTraditional", "Unknown"};
  int i = static_cast<int>(language);
  // Catches numbers outside the enum before they are used as an index.
  if (i < 0 || i > static_cast<int>(SystemLanguage::Unknown)) return "Unknown";
  return names[i];
}

namespace {

std::mutex& LangMutex() {
  static std::mutex m;
  return m;
}
// Callers hold LangMutex while they use the returned reference.
std::optional<SystemLanguage>& LangOverride() {
  static std::optional<SystemLanguage> value;
  return value;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Reduces the locale to a lower-case language and a remainder: "pt_BR.UTF-8" becomes "pt_br", then
// "pt" and "br". Outside Chinese the remainder is ignored, so "pt_PT" gives Portuguese as well.
SystemLanguage SystemInfoLanguage::FromLocale(std::string_view locale) {
  std::string l = Lower(locale);
  // Drop the encoding and modifier ("de_DE.UTF-8@euro").
  if (size_t at = l.find('@'); at != std::string::npos) l.resize(at);
  if (size_t dot = l.find('.'); dot != std::string::npos) l.resize(dot);
  if (l.empty()) return SystemLanguage::Unknown;
  // Compared after the encoding is cut off, so "C.UTF-8" counts as English too.
  if (l == "c" || l == "posix") return SystemLanguage::English;
  std::replace(l.begin(), l.end(), '-', '_');
  // Without an underscore the search finds nothing and substr takes the whole string, so "ja"
  // leaves the remainder empty.
  std::string lang = l.substr(0, l.find('_'));
  std::string rest = l.size() > lang.size() ? l.substr(lang.size() + 1) : std::string();

  if (lang == "zh") {
    // The script is searched for inside the remainder, while a region must match it entirely. So
    // "zh_HK" is Traditional, but "zh-Hans-HK" has the remainder "hans_hk", fails this test and is
    // found to be Simplified below. Plain "zh" falls through to Chinese.
    if (rest.find("hant") != std::string::npos || rest == "tw" || rest == "hk" || rest == "mo")
      return SystemLanguage::ChineseTraditional;
    if (rest.find("hans") != std::string::npos || rest == "cn" || rest == "sg")
      return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
  }
  struct Entry {
    const char* code;
    SystemLanguage language;
  };
  // Several codes may lead to one language: "iw" and "in" are older codes for Hebrew and
  // Indonesian, and "nb" and "nn" are the two written forms of Norwegian. Codes must be lower
  // case, since the input has been lowered, and they match in full, so "fil" isn't taken for "fi".
  static const Entry table[] = {
      {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},
      {"eu", SystemLanguage::Basque},     {"be", SystemLanguage::Belarusian},
      {"bg", SystemLanguage::Bulgarian},  {"ca", SystemLanguage::Catalan},
      {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},
      {"nl", SystemLanguage::Dutch},      {"en", SystemLanguage::English},
      {"et", SystemLanguage::Estonian},   {"fo", SystemLanguage::Faroese},
      {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},
      {"de", SystemLanguage::German},     {"el", SystemLanguage::Greek},
      {"he", SystemLanguage::Hebrew},     {"iw", SystemLanguage::Hebrew},
      {"hu", SystemLanguage::Hungarian},  {"is", SystemLanguage::Icelandic},
      {"id", SystemLanguage::Indonesian}, {"in", SystemLanguage::Indonesian},
      {"it", SystemLanguage::Italian},    {"ja", SystemLanguage::Japanese},
      {"ko", SystemLanguage::Korean},     {"lv", SystemLanguage::Latvian},
      {"lt", SystemLanguage::Lithuanian}, {"no", SystemLanguage::Norwegian},
      {"nb", SystemLanguage::Norwegian},  {"nn", SystemLanguage::Norwegian},
      {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese},
      {"ro", SystemLanguage::Romanian},   {"ru", SystemLanguage::Russian},
      {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
      {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian},
      {"sk", SystemLanguage::Slovak},     {"sl", SystemLanguage::Slovenian},
      {"es", SystemLanguage::Spanish},    {"sv", SystemLanguage::Swedish},
      {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},
      {"uk", SystemLanguage::Ukrainian},  {"vi", SystemLanguage::Vietnamese},
  };
  for (const auto& e : table)
    if (lang == e.code) return e.language;
  return SystemLanguage::Unknown;
}

SystemLanguage SystemInfoLanguage::Get() {
  {
    // The inner block releases the lock before the environment is read.
    std::lock_guard<std::mutex> lock(LangMutex());
    if (LangOverride()) return *LangOverride();
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that isn't empty decides, even if its language isn't in the table: an
    // unrecognized LC_ALL gives Unknown although LANG might name a known language.
    if (value != nullptr && value[0] != '\0') return FromLocale(value);
  }
  return SystemLanguage::Unknown;
}

void SystemInfoLanguage::SetOverride(SystemLanguage language) {
  std::lock_guard<std::mutex> lock(LangMutex());
  LangOverride() = language;
}

void SystemInfoLanguage::ClearOverride() {
  std::lock_guard<std::mutex> lock(LangMutex());
  LangOverride().reset();
}

// Forwards to the lookup above, so an override set there also changes what the application
// reports.
SystemLanguage Application::systemLanguage() { return SystemInfoLanguage::Get(); }

}  // namespace ostrel
