/*
 * Holds the process-wide application settings behind the Application functions: folders, identity
 * texts, run flags, arguments, and the browser and clipboard hooks. They live in one AppState,
 * whose mutex guards the texts, lists and handlers, while the run flags are atomics read without
 * it. Handlers are copied under the lock and called after its release, so they can call back into
 * Application. The persistent and cache folders are worked out anew on each request, from an
 * override, then the environment, then the home folder, and are created if needed.
 */
#include "platform/engine/core/application.h"
#include "varn/source_root.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/engine/core/debug.h"

#ifndef VARN_SOURCE_ROOT
// With this fallback the last choice for the data folder is "./data", relative to the working
// directory.
#define VARN_SOURCE_ROOT "."
#endif

namespace ostrel {
namespace {

// When more addresses are opened, the oldest are dropped from the record.
constexpr size_t kOpenedUrlLimit = 64;

struct AppState {
  std::mutex mutex;
  // An empty text means that no override is set; the same holds for the next two.
  std::string persistent_override;
  std::string data_override;
  std::string cache_override;
  // The last folder made successfully, which lets EnsureFolder skip the file system when the same
  // path is asked for again.
  std::string last_created_persistent;
  std::string last_created_cache;
#if defined(__ANDROID__)
  RuntimePlatform platform = RuntimePlatform::Android;
#elif defined(__APPLE__)
  RuntimePlatform platform = RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
  RuntimePlatform platform = RuntimePlatform::WindowsPlayer;
#else
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
#endif
  std::string product = "Varn";
  std::string company = "Ostrel";
  std::string version = "0.0.0";
  std::string engine_version = "0.1.0";
  std::string identifier = "com.ostrel.varn";
  // Tells a list that was set, even an empty one, from none set, in which case the arguments are
  // read from the system.
  bool args_set = false;
  std::vector<std::string> args;
  std::function<void(int)> quit_handler;
  std::function<void(const std::string&)> open_url_handler;
  std::deque<std::string> opened_urls;
  std::function<std::string()> clipboard_get;
  std::function<void(const std::string&)> clipboard_set;
  std::string clipboard;

  std::atomic<bool> playing{false};
  std::atomic<bool> focused{true};
  std::atomic<bool> run_in_background{false};
  std::atomic<int> target_frame_rate{-1};
  std::atomic<bool> quit_requested{false};
  std::atomic<int> exit_code{0};
  std::atomic<bool> quitting{false};
};

AppState& State() {
  static AppState* state = new AppState();  // read by threads during exit
  return *state;
}

// An unset variable and an empty one give the same result, so callers test only for empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // Without HOME the user database is asked; if that has no answer either, the result is empty and
  // callers fall back to a relative folder.
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  // On failure the path is returned as given. Otherwise "/a/b/../c/" becomes "/a/c": the ".." is
  // resolved on the text alone, without following links, and the closing slash is removed, except
  // for the root "/".
  if (ec) return path;
  std::string out = abs.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Creates the folder and missing parents, owner-only (mkdir -p -m 0700).
// Returns 0 or the errno of the failure.
int CreatePrivateFolder(const std::string& path) {
  struct stat st {};
  // An existing folder needs no work and keeps its permissions; a file in its place is reported as
  // ENOTDIR.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  size_t pos = 0;
  // Takes one more path part on each pass. "/a/b" yields an empty part, which is skipped, then
  // "/a", then "/a/b".
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string partial = path.substr(0, next);
    // EEXIST is accepted because parents usually exist already, and another thread or process may
    // create a folder in the meantime.
    if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    pos = next + 1;
  }
  // mkdir also reports EEXIST when the last part is a file, so the result is checked once more.
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// lastCreated must be a member of AppState, as it is guarded by that mutex. The lock is not held
// while the folder is made, so two threads may both try, which CreatePrivateFolder tolerates.
// After a failure lastCreated stays as it was, and the next request tries again. After a success
// the folder is not looked at again while the path stays the same.
void EnsureFolder(std::string& lastCreated, const std::string& path, const char* what) {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (lastCreated == path) return;
  }
  if (int error = CreatePrivateFolder(path); error == 0) {
    std::lock_guard<std::mutex> lock(State().mutex);
    lastCreated = path;
  } else {
    Debug::LogError(std::string("Cannot create the ") + what + " folder " + path + ": " +
                    std::strerror(error));
  }
}

// The first source that has a value wins: override, VARN_HOME, XDG_DATA_HOME, home folder, working
// directory. A relative VARN_HOME is accepted and made absolute, while a relative XDG value is
// passed over.
std::string ResolvePersistentPath() {
  {
    AppState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.persistent_override.empty()) return s.persistent_override;
  }
  if (std::string home = Env("VARN_HOME"); !home.empty()) return Absolute(home);
  // XDG base directories ignore relative values.
  if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
    return Absolute(xdg + "/varn");
  }
  std::string home = HomeFolder();
  if (home.empty()) return Absolute(".varn");
  return Absolute(home + "/.local/share/varn");
}

std::string ResolveCachePath() {
  {
    AppState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.cache_override.empty()) return s.cache_override;
  }
  // VARN_HOME moves both folders together: with /srv/v the data goes to /srv/v and the cache to
  // /srv/v/cache.
  if (std::string home = Env("VARN_HOME"); !home.empty()) return Absolute(home + "/cache");
  if (std::string xdg = Env("XDG_CACHE_HOME"); !xdg.empty() && xdg.front() == '/') {
    return Absolute(xdg + "/varn");
  }
  std::string home = HomeFolder();
  if (home.empty()) return Absolute(".varn-cache");
  return Absolute(home + "/.cache/varn");
}

// Relies on Linux's /proc. Where the link cannot be read the result is empty, and dataPath goes on
// to the source folder.
std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

bool IsHttpsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  // An address must be longer than the scheme, which also keeps the indexing below in range.
  if (url.size() <= kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  // A host must follow, and no control characters or blanks anywhere (the
  // backend may hand the address to a shell-like launcher).
  char first = url[kScheme.size()];
  if (first == '/' || first == '?' || first == '#') return false;
  // The unsigned type matters: as negative values, bytes from 0x80 up would pass for control
  // characters and be refused.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string SchemeOf(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon > 16) return "(none)";
  std::string scheme(url.substr(0, colon));
  for (unsigned char c : scheme) {
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "(none)";
  }
  return scheme;
}

}  // namespace

const char* RuntimePlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
  }
  // Reached only for a value outside the enumerators listed above.
  return "LinuxPlayer";
}

// --- Folders -------------------------------------------------------------------

std::string Application::persistentDataPath() {
  std::string path = ResolvePersistentPath();
  // The path is returned even if the folder cannot be made; the failure is only logged. Passing
  // the member by reference needs no lock here, since EnsureFolder takes it before reading or
  // writing the text.
  EnsureFolder(State().last_created_persistent, path, "persistent-data");
  return path;
}

void Application::SetPersistentDataPath(std::string path) {
  // An empty path removes the override. Another is made absolute now, so a later change of working
  // directory does not move the folder.
  std::string value = path.empty() ? std::string() : Absolute(path);
  AppState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.persistent_override = std::move(value);
}

// Picks the override, then a "data" folder beside the executable, then the one in the source tree.
// Unlike the persistent and cache folders, it is never created here.
std::string Application::dataPath() {
  {
    AppState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.data_override.empty()) return s.data_override;
  }
  std::error_code ec;
  std::string beside = ExecutableFolder();
  // The overload with an error code does not throw; a folder that cannot be examined counts as
  // absent.
  if (!beside.empty() && std::filesystem::is_directory(beside + "/data", ec)) {
    return beside + "/data";
  }
  return std::string(VARN_SOURCE_ROOT) + "/data";
}

void Application::SetDataPath(std::string path) {
  std::string value = path.empty() ? std::string() : Absolute(path);
  AppState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.data_override = std::move(value);
}

std::string Application::temporaryCachePath() {
  std::string path = ResolveCachePath();
  EnsureFolder(State().last_created_cache, path, "cache");
  return path;
}

void Application::SetTemporaryCachePath(std::string path) {
  std::string value = path.empty() ? std::string() : Absolute(path);
  AppState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.cache_override = std::move(value);
}

std::string Application::consoleLogPath() { return Debug::logFile(); }

// --- Identity ---------------------------------------------------------------------

RuntimePlatform Application::platform() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().platform;
}

void Application::SetPlatform(RuntimePlatform platform) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().platform = platform;
}

std::string Application::operatingSystem() {
  utsname u{};
  // If uname fails, a plain system name stands in for the usual name, release and machine.
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

// Defines a getter and setter pair for one text of AppState. The getter returns a copy made under
// the lock, because a reference could be changed by another thread while the caller reads it.
#define OSTREL_TEXT_PROPERTY(Getter, Setter, field)            \
  std::string Application::Getter() {                          \
    std::lock_guard<std::mutex> lock(State().mutex);           \
    return State().field;                                      \
  }                                                            \
  void Application::Setter(std::string value) {                \
    std::lock_guard<std::mutex> lock(State().mutex);           \
    State().field = std::move(value);                          \
  }

OSTREL_TEXT_PROPERTY(productName, SetProductName, product)
OSTREL_TEXT_PROPERTY(companyName, SetCompanyName, company)
OSTREL_TEXT_PROPERTY(version, SetVersion, version)
OSTREL_TEXT_PROPERTY(engineVersion, SetEngineVersion, engine_version)
OSTREL_TEXT_PROPERTY(identifier, SetIdentifier, identifier)
#undef OSTREL_TEXT_PROPERTY

// --- Run state ----------------------------------------------------------------------

bool Application::isPlaying() { return State().playing.load(); }
void Application::SetIsPlaying(bool value) { State().playing.store(value); }
bool Application::isFocused() { return State().focused.load(); }
void Application::SetIsFocused(bool value) { State().focused.store(value); }
bool Application::runInBackground() { return State().run_in_background.load(); }
void Application::SetRunInBackground(bool value) { State().run_in_background.store(value); }
int Application::targetFrameRate() { return State().target_frame_rate.load(); }
void Application::SetTargetFrameRate(int value) { State().target_frame_rate.store(value); }

void Application::Quit(int exitCode) {
  AppState& s = State();
  // The code is stored before the flag, so a thread that sees quitRequested() true also finds the
  // exit code that goes with it.
  s.exit_code.store(exitCode);
  s.quit_requested.store(true);
  std::function<void(int)> handler;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    handler = s.quit_handler;
  }
  // Quit only records the request and tells the handler. It neither ends the process nor sets the
  // quitting flag, which has its own setter.
  if (handler) handler(exitCode);
}

bool Application::quitRequested() { return State().quit_requested.load(); }
int Application::exitCode() { return State().exit_code.load(); }

void Application::SetQuitHandler(std::function<void(int)> handler) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().quit_handler = std::move(handler);
}

bool Application::isQuitting() { return State().quitting.load(); }
void Application::SetQuitting(bool value) { State().quitting.store(value); }

// Clears the request, code and quitting flag but leaves the quit handler in place.
void Application::ResetQuit() {
  State().quit_requested.store(false);
  State().exit_code.store(0);
  State().quitting.store(false);
}

std::vector<std::string> Application::GetCommandLineArgs() {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().args_set) return State().args;
  }
  std::vector<std::string> args;
  // The kernel separates the arguments with NUL characters, hence the delimiter below. If the file
  // cannot be opened the list is empty. The result is not stored, so each call reads again until
  // arguments are set.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

void Application::SetCommandLineArgs(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // A null argv gives an empty list, and null entries are skipped.
  for (int i = 0; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr) args.emplace_back(argv[i]);
  }
  SetCommandLineArgs(std::move(args));
}

void Application::SetCommandLineArgs(std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().args = std::move(args);
  State().args_set = true;
}

// --- Browser and clipboard ------------------------------------------------------------

bool Application::OpenURL(std::string_view url) {
  if (!IsHttpsUrl(url)) {
    // The log receives only the scheme, not the address.
    Debug::LogError("Refusing to open an address that is not https (scheme " + SchemeOf(url) + ")");
    return false;
  }
  std::string address(url);
  std::function<void(const std::string&)> handler;
  {
    AppState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The address is recorded whether or not a handler is set.
    s.opened_urls.push_back(address);
    while (s.opened_urls.size() > kOpenedUrlLimit) s.opened_urls.pop_front();
    handler = s.open_url_handler;
  }
  if (handler) handler(address);
  // True means that the address was accepted; with no handler set, nothing has been opened.
  return true;
}

void Application::SetOpenURLHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().open_url_handler = std::move(handler);
}

std::vector<std::string> Application::openedURLs() {
  std::lock_guard<std::mutex> lock(State().mutex);
  // Copied under the lock, oldest address first.
  return {State().opened_urls.begin(), State().opened_urls.end()};
}

void Application::ClearOpenedURLs() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().opened_urls.clear();
}

std::string Application::systemCopyBuffer() {
  std::function<std::string()> get;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    get = State().clipboard_get;
    // Without a getter the text kept here is the clipboard. It is copied while the lock is still
    // held, whereas a getter is called after the lock is released.
    if (!get) return State().clipboard;
  }
  return get();
}

void Application::SetSystemCopyBuffer(std::string_view text) {
  std::function<void(const std::string&)> set;
  std::string value(text);
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // The text is kept here even when a setter passes it on, so it can still be read back when no
    // getter is installed.
    State().clipboard = value;
    set = State().clipboard_set;
  }
  if (set) set(value);
}

void Application::SetClipboardHandler(std::function<std::string()> get,
                                      std::function<void(const std::string&)> set) {
  // Both handlers change under one lock. An empty get makes reads use the stored text, and an
  // empty set makes writes stay in it.
  std::lock_guard<std::mutex> lock(State().mutex);
  State().clipboard_get = std::move(get);
  State().clipboard_set = std::move(set);
}

}  // namespace ostrel
