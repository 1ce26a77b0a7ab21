/*
 * Runs AvatarManager against a local test server that answers both the user search and the picture
 * downloads. Each test gets a new harness, manager and widget from SetUp, starts a load, and pumps
 * the harness until the completion has set an optional. Counting the requests under "/avatars/"
 * shows whether a picture came from the cache or from the network.
 */
#include "online/avatar_manager.h"

#include <gtest/gtest.h>

#include "online/online_testing.h"
#include "online/rest_harness_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/player_prefs_testing.h"

namespace KelvaneNet::Utils {
namespace {

using Network::Testing::RestHarness;

// Builds a real, decodable PNG of one colour, so the download path runs its actual decoder.
std::string Png(int size, ostrel::Color color) {
  ostrel::Texture2D texture(size, size);
  std::vector<ostrel::Color> pixels(static_cast<size_t>(size * size), color);
  texture.SetPixels(pixels);
  texture.Apply();
  const auto bytes = texture.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

class AvatarManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness = std::make_unique<RestHarness>();
    auto& server = harness->server();
    for (int id : {42, 43, 44}) {
      // A user the server already knows is updated and an unknown one is added, so the three ids
      // exist whatever the server starts with.
      auto user = server.FindUser(id).value_or(Network::Testing::KelvConnectTestServer::UserRecord{
          id, "user" + std::to_string(id), "u" + std::to_string(id) + "@example.org", "pw", true, {}, {}});
      user.avatar = server.baseUrl() + "/avatars/" + std::to_string(id) + ".png";
      if (server.FindUser(id)) server.UpdateUser(user);
      else server.AddUser(user);
    }
    // One handler serves the three outcomes: an error status, a good status with an undecodable
    // body, and a 4 by 4 picture.
    server.server().On("GET", "/avatars/*", [](const ostrel::TestRequest& request, ostrel::TestResponse& response) {
      if (request.path == "/avatars/404.png") {
        response.status = 404;
        response.body = "missing";
      } else if (request.path == "/avatars/garbage.png") {
        response.body = "this is not a picture";
      } else {
        response.body = Png(4, ostrel::Color(1, 0, 0, 1));
        response.contentType = "image/png";
      }
    });
    ostrel::GameObject* go = ostrel::GameObject::Create("Avatars");
    manager = go->AddComponent<AvatarManager>();
    manager->SetGate(&harness->gate());
    // A distinct sprite object lets the failure test compare pointers to tell that the default was
    // shown.
    manager->defaultAvatar = ostrel::Sprite::Create(std::make_shared<ostrel::Texture2D>(2, 2), ostrel::Rect(0, 0, 2, 2));
    widget = go->AddComponent<ostrel::ui::UITexture>();
  }

  // Searches also reach this server, so only the avatar paths are counted.
  int Downloads() const {
    int count = 0;
    for (const auto& request : harness->server().server().Requests())
      if (request.path.rfind("/avatars/", 0) == 0) ++count;
    return count;
  }

  ostrel::testing::TemporaryPlayerPrefs prefs;
  std::unique_ptr<RestHarness> harness;
  AvatarManager* manager = nullptr;
  ostrel::ui::UITexture* widget = nullptr;
};

TEST_F(AvatarManagerTest, DownloadsOnceThenAnswersFromTheCache) {
  std::optional<bool> first, second;
  EXPECT_NE(manager->LoadPlayerAvatar(42, widget, [&](bool ok) { first = ok; }), nullptr);
  ASSERT_TRUE(harness->Pump([&] { return first.has_value(); }));
  EXPECT_TRUE(*first);
  ASSERT_NE(widget->mainTexture(), nullptr);
  // The width of 4 shows that the decoded picture arrived, not the 2 by 2 default.
  EXPECT_EQ(widget->mainTexture()->width(), 4);
  // A cached picture returns no handle and completes inside the call, so the next check needs no
  // pumping.
  EXPECT_EQ(manager->LoadPlayerAvatar(42, widget, [&](bool ok) { second = ok; }), nullptr);
  EXPECT_EQ(second, true);
  EXPECT_EQ(Downloads(), 1);

  // The canvas form loads the picture too and calls back.
  ostrel::GameObject* canvasObject = ostrel::GameObject::Create("Banner");
  auto* image = canvasObject->AddComponent<ostrel::canvas::Image>();
  std::optional<bool> canvas;
  manager->LoadPlayerAvatar(43, ostrel::Ref<ostrel::canvas::Image>(image), [&](bool ok) { canvas = ok; });
  ASSERT_TRUE(harness->Pump([&] { return canvas.has_value(); }));
  EXPECT_TRUE(*canvas);
  ASSERT_NE(image->sprite(), nullptr);
  EXPECT_EQ(image->sprite()->pivot(), ostrel::Vector2(0, 0));

  // After a clear the address is searched again.
  manager->ClearCache();
  // ClearCache empties the table as well as the pictures, so the load below must search before it
  // downloads.
  EXPECT_FALSE(manager->HasURLFor(42));
  std::optional<bool> third;
  manager->LoadPlayerAvatar(42, widget, [&](bool ok) { third = ok; });
  ASSERT_TRUE(harness->Pump([&] { return third.has_value(); }));
  EXPECT_TRUE(*third);
  EXPECT_TRUE(manager->HasURLFor(42));
}

TEST_F(AvatarManagerTest, BadPicturesShowTheDefaultAndAreNotCached) {
  struct Row {
    std::string name;
    std::string url;
  };
  const std::vector<Row> rows = {
      {"not found", harness->server().baseUrl() + "/avatars/404.png"},
      {"not a picture", harness->server().baseUrl() + "/avatars/garbage.png"},
      {"plain http off loopback", "http://avatars.example.org/42.png"},
  };
  // User 7 is loaded by address, which bypasses the search. The last row is refused before any
  // request is sent, so its completion has already run when Pump is called.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<bool> ok;
    std::shared_ptr<ostrel::Sprite> shown;
    manager->LoadPlayerAvatar(
        7, row.url, [&](const std::shared_ptr<ostrel::Sprite>& sprite) { shown = sprite; }, [&](bool r) { ok = r; });
    ASSERT_TRUE(harness->Pump([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
    EXPECT_EQ(shown, manager->defaultAvatar);
    EXPECT_EQ(manager->CachedPictureCount(), 0u);
  }
  // Bad arguments throw at once and do not go through the completion.
  EXPECT_THROW(manager->LoadPlayerAvatar(0, widget, nullptr), std::invalid_argument);
  EXPECT_THROW(manager->CacheURLForUserIds({}, nullptr, false), std::invalid_argument);
  EXPECT_THROW(manager->UpdateCacheURLForUserId(3, ""), std::invalid_argument);
}

TEST_F(AvatarManagerTest, KeepsTheMostRecentlyUsedPictures) {
  // With room for two, loading 42, 43 and 42 again leaves 42 in front of 43, after two downloads.
  manager->cacheCapacity = 2;
  auto load = [&](int id) {
    std::optional<bool> ok;
    manager->LoadPlayerAvatar(id, widget, [&](bool r) { ok = r; });
    EXPECT_TRUE(harness->Pump([&] { return ok.has_value(); }));
  };
  load(42);
  load(43);
  load(42);  // a hit: 42 moves to the front
  const int before = Downloads();
  load(44);  // evicts 43, the least recently used
  EXPECT_EQ(manager->CachedPictureCount(), 2u);
  // 42 survived the eviction, so the count is still 3; loading 43 again then needs a fourth
  // download.
  load(42);
  EXPECT_EQ(Downloads(), before + 1);
  load(43);
  EXPECT_EQ(Downloads(), before + 2);
}

}  // namespace
}  // namespace KelvaneNet::Utils
