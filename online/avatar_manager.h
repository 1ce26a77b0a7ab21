#pragma once
// Account avatars for picture widgets: a table from user id to avatar address
// (filled by searching users by id) and a most-recently-used list of decoded
// pictures. Lives on the shell's scene object; emptied on every resume.
//
// Addresses must be https (plain http only to loopback hosts); bodies are at
// most 2 MB. A failed or undecodable download shows `defaultAvatar`, reports
// false and caches nothing.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/engine/core/component.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/web/web_request.h"
#include "platform/widgets/ui_sprite.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Network {
class OAuthGate;
namespace RestApi {
class BaseEndpoint;
}
}  // namespace KelvaneNet::Network

namespace KelvaneNet::Utils {

class AvatarManager : public ostrel::Behaviour, public Foundation::IAvatarManager {
 public:
  static constexpr const char* _debugModuleName = "AvatarManager";
  static constexpr const char* kNeutralAvatarPath = "/builtin/avatar-neutral.jpg";
  static constexpr std::size_t kMaxPictureBytes = 2u << 20;

  struct Avatar {
    int32_t userId = 0;
    std::shared_ptr<ostrel::Sprite> sprite;
  };

  // A load in flight; Abort ends its search and its download, and no
  // completion follows.
  class RetrievalHandle {
   public:
    void Abort();
    std::shared_ptr<Network::RestApi::BaseEndpoint> endpoint;
    std::shared_ptr<ostrel::WebRequest> httpRequest;
    bool aborted = false;
  };
  using Handle = std::shared_ptr<RetrievalHandle>;
  using Completion = std::function<void(bool)>;

  std::shared_ptr<ostrel::Sprite> defaultAvatar;
  uint32_t cacheCapacity = 100;

  // The widget form: the picture goes into the texture widget.
  Handle LoadPlayerAvatar(int32_t userId, ostrel::Ref<ostrel::ui::UITexture> widget, Completion onComplete);
  // The canvas form: the picture goes into the image, then the completion runs.
  Handle LoadPlayerAvatar(int32_t userId, ostrel::Ref<ostrel::canvas::Image> image, Completion onComplete);
  // By known address: the cache, else a download. `show` receives the picture.
  Handle LoadPlayerAvatar(int32_t userId, const std::string& url,
                          std::function<void(const std::shared_ptr<ostrel::Sprite>&)> show, Completion onComplete,
                          Handle handle = nullptr);
  Handle CacheURLForUserIds(const std::vector<int32_t>& userIds, Completion onComplete, bool reloadAllURLs,
                            Handle handle = nullptr);
  void UpdateCacheURLForUserId(int32_t userId, const std::string& url);
  void ClearCache() override;

  // Tests and the login banner.
  std::size_t CachedPictureCount() const { return _cachedAvatars.size(); }
  bool HasURLFor(int32_t userId) const { return _userIdToAvatarURL.count(userId) > 0; }
  // The gate whose settings give the neutral avatar's host (the shell's when none).
  void SetGate(Network::OAuthGate* gate) { _gate = gate; }

 private:
  Handle _LoadIntoShow(int32_t userId, std::function<void(const std::shared_ptr<ostrel::Sprite>&)> show,
                       Completion onComplete, bool useTable);
  std::string _NeutralAvatarURL() const;
  Network::OAuthGate* _Gate() const;

  std::map<int32_t, std::string> _userIdToAvatarURL;
  std::list<Avatar> _cachedAvatars;
  Network::OAuthGate* _gate = nullptr;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

 public:
  ~AvatarManager() override { *_alive = false; }
};

}  // namespace KelvaneNet::Utils
