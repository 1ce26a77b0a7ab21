/*
 * Exercises the static Application state against real environment variables and real folders. The
 * fixture gives each test a scratch directory and afterwards drops the path overrides, while
 * ScopedEnv puts changed variables back. Because the state belongs to the process, a handler that
 * captures a test's locals has to be cleared before that test returns. LogCapture is how the tests
 * see which errors were logged, and what those entries must not contain.
 */
#include "platform/engine/core/application.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/engine/core/log_capture.h"

namespace ostrel {
namespace {
namespace fs = std::filesystem;

// Sets (or unsets, with nullopt) environment variables and restores them.
class ScopedEnv {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    // Only the first Set of a name saves the old value, so setting it again still restores what
    // was there before this object. A saved nullopt means the variable was absent, which is kept
    // apart from present but empty.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/ostrel-app-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The overrides are static and would otherwise point the next test at the folder removed
    // below. An empty path clears them.
    Application::SetPersistentDataPath("");
    Application::SetTemporaryCachePath("");
    Application::SetDataPath("");
    fs::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(ApplicationTest, PersistentAndCacheFoldersFollowTheEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> varn_home, xdg_data, xdg_cache, home;
    std::string persistent, cache;  // relative to the test folder
  };
  const Case cases[] = {
      {"VARN_HOME wins", "/v", "/xd", "/xc", "/h", "/v", "/v/cache"},
      {"XDG folders", std::nullopt, "/xd", "/xc", "/h", "/xd/varn", "/xc/varn"},
      {"empty VARN_HOME is unset", "", "/xd", std::nullopt, "/h", "/xd/varn", "/h/.cache/varn"},
      {"home fallbacks", std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.local/share/varn",
       "/h/.cache/varn"},
      {"relative XDG ignored", std::nullopt, "relative", "relative", "/h", "/h/.local/share/varn",
       "/h/.cache/varn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    // Moves absolute values below the test folder and case name, so "/v" in the first case becomes
    // dir_ + "/VARN_HOME wins/v". Unset, empty and relative values pass through untouched, because
    // those forms are themselves the input being tested.
    auto rooted = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
      if (!v || v->empty() || v->front() != '/') return v;
      return dir_ + "/" + c.name + *v;
    };
    env.Set("VARN_HOME", rooted(c.varn_home));
    env.Set("XDG_DATA_HOME", rooted(c.xdg_data));
    env.Set("XDG_CACHE_HOME", rooted(c.xdg_cache));
    env.Set("HOME", rooted(c.home));
    std::string base = dir_ + "/" + c.name;
    EXPECT_EQ(Application::persistentDataPath(), base + c.persistent);
    EXPECT_EQ(Application::temporaryCachePath(), base + c.cache);
    struct stat st {};
    // Nothing here creates the folder, so a successful stat shows that asking for the path did.
    // The 0777 mask drops the file type bits from st_mode before comparing permissions.
    ASSERT_EQ(stat((base + c.persistent).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST_F(ApplicationTest, OverridesWinAndCanBeCleared) {
  ScopedEnv env;
  env.Set("VARN_HOME", dir_ + "/env");
  // The "./" segment checks that an override is normalised, since the expected path lacks it.
  Application::SetPersistentDataPath(dir_ + "/cli/./data");
  EXPECT_EQ(Application::persistentDataPath(), dir_ + "/cli/data");
  EXPECT_TRUE(fs::is_directory(dir_ + "/cli/data"));
  Application::SetPersistentDataPath("");
  EXPECT_EQ(Application::persistentDataPath(), dir_ + "/env");

  // A file where the folder should be: logged, path still given.
  std::string blocked = dir_ + "/file";
  { std::ofstream(blocked) << "x"; }
  LogCapture capture;
  // A directory cannot be created below a regular file, whatever the user's permissions, so this
  // failure also occurs when the tests run as root.
  Application::SetPersistentDataPath(blocked + "/sub");
  EXPECT_EQ(Application::persistentDataPath(), blocked + "/sub");
  EXPECT_TRUE(capture.Contains(LogType::Error, "Cannot create the persistent-data folder"));

  // Holds only while no data override is set and no "data" folder sits beside the test binary, as
  // both come before the source tree.
  EXPECT_EQ(Application::dataPath(), std::string(VARN_SOURCE_ROOT) + "/data");
  Application::SetDataPath(dir_ + "/shipped");
  EXPECT_EQ(Application::dataPath(), dir_ + "/shipped");
}

TEST_F(ApplicationTest, OpenURLAcceptsOnlyHttpsAndNeverLogsTheAddress) {
  std::vector<std::string> opened;
  Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  Application::ClearOpenedURLs();
  LogCapture capture;
  EXPECT_TRUE(Application::OpenURL("https://example.org/rules?lang=de"));
  EXPECT_TRUE(Application::OpenURL("HTTPS://example.org/#code=1&access_token=SECRET1"));
  const char* refused[] = {"http://example.org/", "javascript:alert(1)", "file:///etc/passwd",
                           "https://", "https:///path", "https://exa mple.org/",
                           "https://example.org/\nx", "mailto:token=SECRET2", ""};
  for (const char* url : refused) EXPECT_FALSE(Application::OpenURL(url)) << url;
  // Drops the lambda that refers to the local vector, and makes the next call take the route
  // without a handler.
  Application::SetOpenURLHandler(nullptr);
  EXPECT_TRUE(Application::OpenURL("https://headless.example/"));

  // The uppercase scheme is accepted, yet the handler receives the address exactly as passed.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/rules?lang=de",
                                              "HTTPS://example.org/#code=1&access_token=SECRET1"}));
  // Two addresses went through the handler and one without it; all three are recorded, the refused
  // ones are not.
  EXPECT_EQ(Application::openedURLs().size(), 3u);
  EXPECT_EQ(Application::openedURLs().back(), "https://headless.example/");
  EXPECT_EQ(capture.Count(LogType::Error), std::size(refused));
  // The closing bracket makes this match the scheme "http" and not "https".
  EXPECT_TRUE(capture.Contains("scheme http)"));
  // SECRET1 was in an accepted address and SECRET2 in a refused one, so neither route may log it.
  EXPECT_FALSE(capture.Contains("SECRET"));
  EXPECT_FALSE(capture.Contains("example.org"));
}

TEST_F(ApplicationTest, QuitClipboardArgumentsAndIdentity) {
  // Starts at a value different from the exit code 3, so a handler that never ran is noticed.
  int handled = -1;
  Application::SetQuitHandler([&](int code) { handled = code; });
  EXPECT_FALSE(Application::quitRequested());
  Application::Quit(3);
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(Application::exitCode(), 3);
  EXPECT_EQ(handled, 3);
  // The handler holds a reference to the local above and must not outlive it.
  Application::SetQuitHandler(nullptr);
  Application::ResetQuit();
  EXPECT_FALSE(Application::quitRequested());

  Application::SetSystemCopyBuffer("code 1234");
  EXPECT_EQ(Application::systemCopyBuffer(), "code 1234");
  std::string backend = "from the system";
  // With hooks installed, reads and writes go to this string instead of the value kept by
  // Application, so "code 1234" is no longer returned.
  Application::SetClipboardHandler([&] { return backend; }, [&](const std::string& t) { backend = t; });
  EXPECT_EQ(Application::systemCopyBuffer(), "from the system");
  Application::SetSystemCopyBuffer("copied");
  EXPECT_EQ(backend, "copied");
  Application::SetClipboardHandler(nullptr, nullptr);

  // Must come before SetCommandLineArgs, since the real process arguments are read only while none
  // have been set. The check also needs the binary's name to contain "application_test".
  auto args = Application::GetCommandLineArgs();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("application_test"), std::string::npos);
  // The array has no terminating null, so the count of 3 alone bounds the read.
  const char* argv[] = {"varn", "--headless", "--data-dir=/x"};
  Application::SetCommandLineArgs(3, argv);
  EXPECT_EQ(Application::GetCommandLineArgs(),
            (std::vector<std::string>{"varn", "--headless", "--data-dir=/x"}));

  EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
  // Pins the number as well as the name, so reordering the enum is noticed.
  EXPECT_EQ(static_cast<int>(RuntimePlatform::LinuxPlayer), 13);
  EXPECT_STREQ(RuntimePlatformName(Application::platform()), "LinuxPlayer");
  Application::SetPlatform(RuntimePlatform::Android);
  EXPECT_STREQ(RuntimePlatformName(Application::platform()), "Android");
  Application::SetPlatform(RuntimePlatform::LinuxPlayer);
  // These are the defaults, so they have to be read before a setter changes them.
  EXPECT_EQ(Application::productName(), "Varn");
  EXPECT_EQ(Application::companyName(), "Ostrel");
  EXPECT_EQ(Application::version(), "0.0.0");
  Application::SetVersion("1.2.3");
  EXPECT_EQ(Application::version(), "1.2.3");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(Application::operatingSystem().rfind("Linux ", 0), 0u);
  EXPECT_FALSE(Application::isEditor());
}

}  // namespace
}  // namespace ostrel
