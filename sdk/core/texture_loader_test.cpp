/*
 * Runs TextureLoader against a local web server and real files, with an engine ticked by hand. The
 * fixture redirects the persistent-data folder to a temporary one, starts the load routine on a
 * host component and ticks until the callback has stored its result. Tests then compare that
 * result with the target's state and the captured log. The loader's test settings and the
 * persistent path are shared by the process, so SetUp and TearDown reset them around each test.
 */
#include "sdk/core/texture_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/web/web_test_server_testing.h"

namespace KelvaneNet::Utils {
namespace {

namespace fs = std::filesystem;
using ostrel::GameObject;

// Gives a valid PNG of a known size; the tests look at dimensions and bytes, not at pixel colours.
std::vector<uint8_t> Png(int w, int h) {
  ostrel::Texture2D t(w, h);
  return t.EncodeToPNG();
}

// Holds the engine, the log capture and the last callback result. Load writes called_, ok_ and
// bytes_, and each new Load overwrites them.
class TextureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_persistent_ = ostrel::Application::persistentDataPath();
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Removing it first clears what an aborted run with the same id may have left.
    home_ = fs::temp_directory_path() / ("varn-texture-loader-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    ostrel::Application::SetPersistentDataPath(home_.string());
    host_ = GameObject::Create("host")->AddComponent<ostrel::Behaviour>();
    // Back to the defaults: https only and no extra CA file. A test that needs more switches it on
    // itself.
    TextureLoader::testSettings() = {};
  }
  void TearDown() override {
    TextureLoader::testSettings() = {};
    // Restored before the folder is deleted, so the application path does not point at a removed
    // folder.
    ostrel::Application::SetPersistentDataPath(old_persistent_);
    fs::remove_all(home_);
  }
  // Starts the routine and ticks until the callback ran (or a bound is hit).
  void Load(const std::string& url, ostrel::canvas::Graphic* image) {
    // Cleared first, or the result of an earlier Load in the same test would end the loop at once.
    called_ = false;
    host_->StartCoroutine(TextureLoader::LoadTexture(url, image, [this](bool ok, const std::vector<uint8_t>& bytes) {
      called_ = true;
      ok_ = ok;
      bytes_ = bytes;
    }));
    // Each round advances engine time by 0.01 s and sleeps 2 ms of real time, which the server and
    // the connection need to make progress. The bound is 1000 rounds, so a callback that does not
    // come fails the test after at least 2 s instead of hanging it.
    for (int i = 0; i < 1000 && !called_; ++i) {
      engine_.Tick(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(called_) << url;
  }
  template <typename T>
  T* Target(bool active = false) {
    GameObject* go = GameObject::Create("avatar");
    auto* t = go->AddComponent<T>();
    // Starts disabled, and by default on an inactive object, so a test that finds both switched on
    // knows that the loader did it.
    t->SetEnabled(false);
    go->SetActive(active);
    return t;
  }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (home_ / name).string();
    EXPECT_TRUE(ostrel::File::WriteAllBytes(path, bytes));
    return path;
  }

  // Declared first, so the engine exists before the other members and is destroyed after them.
  ostrel::Engine engine_;
  ostrel::LogCapture log_;
  ostrel::Behaviour* host_ = nullptr;
  fs::path home_;
  std::string old_persistent_;
  bool called_ = false, ok_ = false;
  std::vector<uint8_t> bytes_;
};

TEST_F(TextureLoaderTest, HttpsDownloadFillsAnImageWithASpriteAtPivotZero) {
  ostrel::TestWebServer server(ostrel::TestWebServer::Mode::Tls);
  const std::vector<uint8_t> png = Png(3, 2);
  server.On("GET", "/avatar.png", [&](const ostrel::TestRequest&, ostrel::TestResponse& r) {
    r.body.assign(png.begin(), png.end());
    r.contentType = "image/png";
  });
  // The server's certificate is accepted only because the loader is pointed at this file for the
  // test.
  TextureLoader::testSettings().caCertificateFile = ostrel::TestWebServer::CertificateFile();
  auto* image = Target<ostrel::canvas::Image>();
  Load(server.baseUrl() + "/avatar.png", image);
  EXPECT_TRUE(ok_);
  // The callback receives the bytes as they were sent, not the decoded pixels.
  EXPECT_EQ(bytes_, png);
  ASSERT_TRUE(image->sprite());
  // The sprite spans the whole 3 by 2 texture.
  EXPECT_EQ(image->sprite()->rect(), ostrel::Rect(0, 0, 3, 2));
  EXPECT_EQ(image->sprite()->pivot(), ostrel::Vector2(0, 0));
  ASSERT_TRUE(image->sprite()->texture());
  EXPECT_EQ(image->sprite()->texture()->anisoLevel(), 1);  // only local files get 16
  EXPECT_TRUE(image->enabled());
  EXPECT_TRUE(image->gameObject()->activeSelf());
}

TEST_F(TextureLoaderTest, DownloadBranchesAndFlags) {
  ostrel::TestWebServer server;
  const std::vector<uint8_t> png = Png(4, 4);
  server.On("GET", "/ok.png", [&](const ostrel::TestRequest&, ostrel::TestResponse& r) { r.body.assign(png.begin(), png.end()); });
  server.On("GET", "/garbage", [](const ostrel::TestRequest&, ostrel::TestResponse& r) { r.body = "not an image"; });
  // Sends a valid PNG with status 500, so the failure can only come from the status and not from
  // decoding.
  server.On("GET", "/error.png", [&](const ostrel::TestRequest&, ostrel::TestResponse& r) {
    r.status = 500;
    r.body.assign(png.begin(), png.end());
  });
  TextureLoader::testSettings().allowPlainHttp = true;
  struct Case {
    const char* path;
    bool raw;
    bool ok;
    const char* error;
  };
  // "/garbage" arrives with success and fails at decoding, hence the other message. "/missing.png"
  // has no handler on the server and must end as a failed download.
  const Case cases[] = {
      {"/ok.png", true, true, nullptr},
      {"/ok.png", false, true, nullptr},
      {"/garbage", true, false, "Something was wrong with the image or the texture"},
      {"/error.png", true, false, "Download failed"},
      {"/missing.png", false, false, "Download failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Without this, an error logged by the previous case could satisfy the check for this one.
    log_.Clear();
    // The cast gives both arms of the conditional the common base type.
    ostrel::canvas::Graphic* target = c.raw ? static_cast<ostrel::canvas::Graphic*>(Target<ostrel::canvas::RawImage>())
                                            : Target<ostrel::canvas::Image>();
    Load(server.baseUrl() + c.path, target);
    EXPECT_EQ(ok_, c.ok);
    if (c.error) {
      EXPECT_TRUE(log_.Contains(ostrel::LogType::Error, c.error));
    }
    if (c.ok && c.raw) {
      ASSERT_TRUE(static_cast<ostrel::canvas::RawImage*>(target)->texture());
      EXPECT_EQ(static_cast<ostrel::canvas::RawImage*>(target)->texture()->width(), 4);
    }
  }
  // A target that is neither an Image nor a RawImage is a failure.
  log_.Clear();
  // The download and the decoding both succeed here, so the type of the target is the only reason
  // left to fail.
  Load(server.baseUrl() + "/ok.png", Target<ostrel::canvas::Text>());
  EXPECT_FALSE(ok_);
  EXPECT_TRUE(log_.Contains(ostrel::LogType::Error, "Parameter 'image' is not of type Image or RawImage"));
  // A connection error.
  const std::string dead = server.baseUrl() + "/ok.png";
  // The address was built while the server ran. After the stop nothing answers there, so this
  // covers a connection failure instead of an error reply.
  server.Stop();
  log_.Clear();
  Load(dead, Target<ostrel::canvas::Image>());
  EXPECT_FALSE(ok_);
  EXPECT_TRUE(log_.Contains(ostrel::LogType::Error, "Download failed"));
}

TEST_F(TextureLoaderTest, RefusedAddressesAndPaths) {
  ostrel::TestWebServer server;
  // The address would answer if asked, which gives the request count at the end its meaning.
  server.On("GET", "/ok.png", [](const ostrel::TestRequest&, ostrel::TestResponse& r) { r.body = "x"; });
  fs::create_directories(home_ / "inner");
  const std::string outside = (fs::temp_directory_path() / ("varn-outside-" + std::to_string(::getpid()) + ".png")).string();
  // A real PNG that could be read and decoded, so only the folder check can refuse it.
  ostrel::File::WriteAllBytes(outside, Png(2, 2));
  // The link lies inside the allowed folder but leads out of it. It is refused because the loader
  // compares resolved paths.
  fs::create_symlink(outside, home_ / "link.png");
  // The ftp address does not start with "http", so it is handled as a local path and refused as
  // one. The path through "inner" climbs two levels and ends at the outside file. The empty string
  // is refused before any folder is compared.
  const std::string refused[] = {
      server.baseUrl() + "/ok.png",  // plain http without the test setting
      "ftp://example.com/a.png",
      "/etc/hostname",
      outside,
      (home_ / "inner" / ".." / ".." / fs::path(outside).filename()).string(),
      (home_ / "link.png").string(),
      "",
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(url);
    log_.Clear();
    Load(url, Target<ostrel::canvas::Image>());
    EXPECT_FALSE(ok_);
    // Exactly one error shows that the routine stops at the refusal and does not go on to log a
    // later failure as well.
    EXPECT_EQ(log_.Count(ostrel::LogType::Error), 1u);
  }
  // The plain http address was refused before a request was sent.
  EXPECT_EQ(server.RequestCount(), 0u);
  fs::remove(outside);
}

TEST_F(TextureLoaderTest, LocalFilesInsideThePersistentFolder) {
  const std::string good = WriteFile("avatar.png", Png(5, 3));
  auto* raw = Target<ostrel::canvas::RawImage>();
  Load(good, raw);
  EXPECT_TRUE(ok_);
  ASSERT_TRUE(raw->texture());
  EXPECT_EQ(raw->texture()->width(), 5);
  // Local files get level 16, unlike the download above, which stays at 1.
  EXPECT_EQ(raw->texture()->anisoLevel(), 16);
  // Unreadable and undecodable files call back false with an Error.
  log_.Clear();
  // A file that does not exist still passes the folder check, because resolving a path tolerates a
  // missing tail. The failure comes from reading it.
  Load((home_ / "missing.png").string(), Target<ostrel::canvas::RawImage>());
  EXPECT_FALSE(ok_);
  EXPECT_TRUE(log_.Contains(ostrel::LogType::Error, "Could not read the file"));
  // Has the start and end bytes that StartWithJPEGHeader looks for, yet holds no image.
  // LoadTexture relies on decoding and does not ask the header checks.
  const std::string bad = WriteFile("bad.jpg", {0xFF, 0xD8, 0x00, 0xFF, 0xD9});
  Load(bad, Target<ostrel::canvas::RawImage>());
  EXPECT_FALSE(ok_);
  // The callback still gets the file's 5 bytes when decoding fails.
  EXPECT_EQ(bytes_.size(), 5u);
}

TEST(TextureLoaderHeaders, JpegAndPngChecks) {
  // Both markers are present, but the length must be more than 4, so this is the longest input
  // refused for its size.
  const std::vector<uint8_t> four = {0xFF, 0xD8, 0xFF, 0xD9};
  const std::vector<uint8_t> five = {0xFF, 0xD8, 0x00, 0xFF, 0xD9};
  const std::vector<uint8_t> wrongEnd = {0xFF, 0xD8, 0x00, 0xFF, 0xD8};
  EXPECT_FALSE(TextureLoader::StartWithJPEGHeader(&four));
  EXPECT_TRUE(TextureLoader::StartWithJPEGHeader(&five));
  EXPECT_FALSE(TextureLoader::StartWithJPEGHeader(&wrongEnd));
  EXPECT_FALSE(TextureLoader::StartWithJPEGHeader(nullptr));
  const std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // One byte short of the signature, so the length check has to reject it before the comparison
  // reads an eighth byte.
  const std::vector<uint8_t> seven(png.begin(), png.end() - 1);
  EXPECT_TRUE(TextureLoader::StartWithPNGHeader(&png));
  EXPECT_FALSE(TextureLoader::StartWithPNGHeader(&seven));
  EXPECT_FALSE(TextureLoader::StartWithPNGHeader(&five));
  EXPECT_FALSE(TextureLoader::StartWithPNGHeader(nullptr));
}

TEST(TextureLoaderPaths, ResourcePath) {
  EXPECT_EQ(TextureLoader::GetResourcePath("/game/Assets/Resources/Avatars/default.png"), "Avatars/default");
  // Backslashes are turned before the folder is searched for, so a Windows path gives the same
  // result as the one above.
  EXPECT_EQ(TextureLoader::GetResourcePath("C:\\Game\\Assets\\Resources\\Avatars\\default.png"), "Avatars/default");
  // The dot belongs to a folder name, not to an extension, so it stays.
  EXPECT_EQ(TextureLoader::GetResourcePath("Assets/Resources/a.b/c"), "a.b/c");
  EXPECT_EQ(TextureLoader::GetResourcePath("no/such/folder.png"), "");
}

}  // namespace
}  // namespace KelvaneNet::Utils
