#pragma once
// Process-wide application state: folders, identity, platform, play and quit
// state, command line, and the hooks through which the backend opens URLs and
// reaches the clipboard (the headless backend leaves them unset and the calls
// are recorded instead). Also the log listeners.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/debug.h"

namespace ostrel {

enum class NetworkReachability;  // web_request.h
enum class SystemLanguage;       // screen.h

enum class RuntimePlatform {
  OSXPlayer = 1,
  WindowsPlayer = 2,
  IPhonePlayer = 8,
  Android = 11,
  LinuxPlayer = 13,
};

// The platform's fixed name ("LinuxPlayer", "Android", ...). Stored keys use it
// as a prefix, so these names never change.
const char* RuntimePlatformName(RuntimePlatform platform);

class Application {
 public:
  using LogCallback =
      std::function<void(const std::string& condition, const std::string& stackTrace, LogType type)>;

  // --- Folders -------------------------------------------------------------
  // $VARN_HOME when set, else $XDG_DATA_HOME/varn, else ~/.local/share/varn;
  // SetPersistentDataPath (the command line) overrides it, an empty path
  // returns to the environment. The folder is created (0700) on first use.
  static std::string persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // Read-only shipped data: the override, else "data" beside the executable,
  // else the source tree's "data".
  static std::string dataPath();
  static void SetDataPath(std::string path);
  // Writable cache (bundles, downloads): the override, else $VARN_HOME/cache,
  // else $XDG_CACHE_HOME/varn, else ~/.cache/varn. Created (0700) on use.
  static std::string temporaryCachePath();
  static void SetTemporaryCachePath(std::string path);
  // The engine log file, empty when none is set (see Debug::SetLogFile).
  static std::string consoleLogPath();

  // --- Identity and platform ----------------------------------------------
  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform platform);
  // e.g. "Linux 6.1.0-18-amd64 x86_64".
  static std::string operatingSystem();
  static std::string productName();
  static void SetProductName(std::string value);
  static std::string companyName();
  static void SetCompanyName(std::string value);
  static std::string version();
  static void SetVersion(std::string value);
  static std::string engineVersion();
  static void SetEngineVersion(std::string value);
  static std::string identifier();
  static void SetIdentifier(std::string value);

  // --- Run state -------------------------------------------------------------
  // True while the engine loop runs (set by the loop).
  static bool isPlaying();
  static void SetIsPlaying(bool value);
  static bool isEditor() { return false; }
  static bool isFocused();
  static void SetIsFocused(bool value);
  static bool runInBackground();
  static void SetRunInBackground(bool value);
  // -1: the platform default.
  static int targetFrameRate();
  static void SetTargetFrameRate(int value);

  // Records the request and calls the quit handler when one is set.
  static void Quit(int exitCode = 0);
  static bool quitRequested();
  static int exitCode();
  static void SetQuitHandler(std::function<void(int exitCode)> handler);
  // True once the application has begun to shut down (set by the loop).
  static bool isQuitting();
  static void SetQuitting(bool value);
  // Clears quit request, exit code and quitting flag (tests, restarts).
  static void ResetQuit();

  // The process's arguments, program name first. Read from /proc when never set.
  static std::vector<std::string> GetCommandLineArgs();
  static void SetCommandLineArgs(int argc, const char* const* argv);
  static void SetCommandLineArgs(std::vector<std::string> args);

  // --- Browser and clipboard -------------------------------------------------
  // Opens an https address in the system browser through the backend's hook.
  // Other schemes are refused with a logged error (the address itself is not
  // logged, it may carry a token). Accepted addresses are recorded.
  static bool OpenURL(std::string_view url);
  static void SetOpenURLHandler(std::function<void(const std::string& url)> handler);
  // The most recent accepted addresses, oldest first (at most 64).
  static std::vector<std::string> openedURLs();
  static void ClearOpenedURLs();

  // Whether the internet can be reached and how (NetworkStatus; defined with
  // it in web/web_request.cpp).
  static NetworkReachability internetReachability();
  // The user's language (SystemInfoLanguage; defined with it in world/screen.cpp).
  static SystemLanguage systemLanguage();

  // The clipboard through the backend's hooks; without hooks the value is kept here.
  static std::string systemCopyBuffer();
  static void SetSystemCopyBuffer(std::string_view text);
  static void SetClipboardHandler(std::function<std::string()> get,
                                  std::function<void(const std::string&)> set);

  // --- Log listeners ---------------------------------------------------------
  // Called on the thread that wrote the entry, for every entry. A listener that
  // logs does not receive its own nested entries. Returns an id for Remove.
  static int AddLogMessageReceivedThreaded(LogCallback callback);
  static void RemoveLogMessageReceivedThreaded(int id);
  // Called on the main thread: entries written on the main thread at once,
  // entries from other threads queued until DispatchMainThreadLog, which the
  // frame loop calls once per frame (the queue keeps at most 10000 entries).
  static int AddLogMessageReceived(LogCallback callback);
  static void RemoveLogMessageReceived(int id);
  // Delivers the queued entries in the order they were written. Main thread only;
  // does nothing on another thread.
  static void DispatchMainThreadLog();
};

}  // namespace ostrel
