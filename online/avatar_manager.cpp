/*
 * Finds the avatar address for a user id, downloads and decodes the picture and hands it to a
 * widget. Loads by id go through _LoadIntoShow, which takes the address from the table or from
 * CacheURLForUserIds and then calls the address form of LoadPlayerAvatar, which tries the picture
 * list before the network. One RetrievalHandle is passed through both stages, so a single Abort
 * covers them. The asynchronous callbacks test the weak _alive token and the aborted flag before
 * touching the manager, which may be gone when a reply arrives.
 */
#include "online/avatar_manager.h"

#include <algorithm>
#include <stdexcept>

#include "online/api_records.h"
#include "online/network_parameters.h"
#include "online/oauth_gate.h"
#include "online/user_endpoints.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Utils {

using Network::RestApi::PaginatedResult;
using Network::RestApi::UserSearchResult;

// The flag is set before the requests are aborted, so a callback that runs during Abort already
// sees it and returns without reporting.
void AvatarManager::RetrievalHandle::Abort() {
  aborted = true;
  if (endpoint) endpoint->Abort();
  if (httpRequest) httpRequest->Abort();
  endpoint.reset();
  httpRequest.reset();
}

// A gate given through SetGate wins over the application's. The result is null when there is no
// application or its gate is of another type, so callers must test it.
Network::OAuthGate* AvatarManager::_Gate() const {
  if (_gate) return _gate;
  if (!Foundation::CoreApplication::HasInstance()) return nullptr;
  return dynamic_cast<Network::OAuthGate*>(Foundation::CoreApplication::Instance()->OAuthGate());
}

std::string AvatarManager::_NeutralAvatarURL() const {
  Network::OAuthGate* gate = _Gate();
  if (!gate || gate->NetworkParameters()->AvatarHost.empty()) return {};
  std::string host = gate->NetworkParameters()->AvatarHost;
  if (host.rfind("http", 0) != 0) host = "https://" + host;
  return host + kNeutralAvatarPath;
}

// Both checks throw before the table is touched, so it holds positive ids with non-empty addresses
// and nothing else.
void AvatarManager::UpdateCacheURLForUserId(int32_t userId, const std::string& url) {
  if (userId <= 0) throw std::invalid_argument("UpdateCacheURLForUserId called with invalid userId");
  if (url.empty()) throw std::invalid_argument("UpdateCacheURLForUserId called with empty url");
  _userIdToAvatarURL[userId] = url;
}

void AvatarManager::ClearCache() {
  _userIdToAvatarURL.clear();
  _cachedAvatars.clear();
}

// Fills the table for the ids it lacks, or for all of them when reloadAllURLs is set. A caller may
// pass its own handle so that the search can be aborted through it.
AvatarManager::Handle AvatarManager::CacheURLForUserIds(const std::vector<int32_t>& userIds, Completion onComplete,
                                                        bool reloadAllURLs, Handle handle) {
  if (userIds.empty()) throw std::invalid_argument("CacheURLForUserIds called without userIds");
  if (!handle) handle = std::make_shared<RetrievalHandle>();
  std::vector<int32_t> toFetch;
  for (int32_t id : userIds)
    if (reloadAllURLs || !_userIdToAvatarURL.count(id)) toFetch.push_back(id);
  // With nothing to fetch, onComplete runs before this method returns, so callers must be ready
  // for a synchronous answer.
  if (toFetch.empty()) {
    if (onComplete) onComplete(true);
    return handle;
  }
  KelvLogger::Debug(_debugModuleName, "Searching for avatar URLs", {{"userIdsToFetch", toFetch}});
  auto search = std::make_shared<Network::RestApi::UserSearchByIdEndpoint>(
      toFetch, Network::RestApi::Extras::None, 0, 100, _Gate());
  handle->endpoint = search;
  std::weak_ptr<bool> alive = _alive;
  auto onPage = std::make_shared<std::function<void(std::shared_ptr<PaginatedResult<UserSearchResult>>,
                                                    Network::WebErrorPtr)>>();
  *onPage = [this, alive, handle, onComplete, onPage](std::shared_ptr<PaginatedResult<UserSearchResult>> page,
                                                       Network::WebErrorPtr error) {
    if (alive.expired() || handle->aborted) return;
    // Addresses stored from earlier pages stay in the table even though the search as a whole
    // reports failure.
    if (error || !page) {
      if (onComplete) onComplete(false);
      return;
    }
    // Users without an avatar are skipped, because UpdateCacheURLForUserId would throw on an empty
    // address. The search still reports true, so true does not mean that each id now has an
    // address.
    for (const auto& user : page->Elements)
      if (user.UserId() > 0 && !user.Avatar().empty()) UpdateCacheURLForUserId(user.UserId(), user.Avatar());
    // The same function answers each following page, so onComplete waits for the last one.
    if (page->Next) {
      auto next = *onPage;
      page->Next(next);
      return;
    }
    handle->endpoint.reset();
    *onPage = nullptr;  // ends the self-reference
    if (onComplete) onComplete(true);
  };
  search->Execute(*onPage);
  return handle;
}

AvatarManager::Handle AvatarManager::LoadPlayerAvatar(int32_t userId, ostrel::Ref<ostrel::ui::UITexture> widget,
                                                      Completion onComplete) {
  if (userId <= 0) throw std::invalid_argument("LoadPlayerAvatar called with invalid userId");
  // The texture widget takes the sprite's texture; a null sprite, such as an unset defaultAvatar,
  // leaves the widget as it was.
  auto show = [widget](const std::shared_ptr<ostrel::Sprite>& sprite) {
    if (widget && sprite) widget->SetMainTexture(sprite->texture());
  };
  return _LoadIntoShow(userId, show, std::move(onComplete), true);
}

AvatarManager::Handle AvatarManager::LoadPlayerAvatar(int32_t userId, ostrel::Ref<ostrel::canvas::Image> image,
                                                      Completion onComplete) {
  if (userId <= 0) throw std::invalid_argument("LoadPlayerAvatar called with invalid userId");
  auto show = [image](const std::shared_ptr<ostrel::Sprite>& sprite) {
    if (image && sprite) image->SetSprite(sprite);
  };
  // The canvas form asks for the address again, then loads the picture too.
  return _LoadIntoShow(userId, show, std::move(onComplete), false);
}

// With useTable a known address leads straight to the picture. Otherwise the id is searched first,
// and the handle returned here serves the search and then the download.
AvatarManager::Handle AvatarManager::_LoadIntoShow(int32_t userId,
                                                   std::function<void(const std::shared_ptr<ostrel::Sprite>&)> show,
                                                   Completion onComplete, bool useTable) {
  if (useTable) {
    auto it = _userIdToAvatarURL.find(userId);
    if (it != _userIdToAvatarURL.end()) return LoadPlayerAvatar(userId, it->second, show, onComplete);
  }
  auto handle = std::make_shared<RetrievalHandle>();
  std::weak_ptr<bool> alive = _alive;
  CacheURLForUserIds(
      {userId},
      [this, alive, userId, show, onComplete, handle](bool found) {
        if (alive.expired() || handle->aborted) return;
        auto it = _userIdToAvatarURL.find(userId);
        // The second lookup is needed because a search can succeed for a user who has no avatar;
        // that case ends with the default picture and false.
        if (found && it != _userIdToAvatarURL.end()) {
          LoadPlayerAvatar(userId, it->second, show, onComplete, handle);
          return;
        }
        show(defaultAvatar);
        if (onComplete) onComplete(false);
      },
      true, handle);
  return handle;
}

AvatarManager::Handle AvatarManager::LoadPlayerAvatar(int32_t userId, const std::string& url,
                                                      std::function<void(const std::shared_ptr<ostrel::Sprite>&)> show,
                                                      Completion onComplete, Handle handle) {
  auto fail = [this, show, onComplete] {
    if (show) show(defaultAvatar);
    if (onComplete) onComplete(false);
  };
  // The list is keyed by user id alone, so a hit ignores the address passed in.
  for (auto it = _cachedAvatars.begin(); it != _cachedAvatars.end(); ++it) {
    if (it->userId != userId) continue;
    // splice relinks the node at the front without copying it, which keeps the list in order of
    // use.
    _cachedAvatars.splice(_cachedAvatars.begin(), _cachedAvatars, it);
    if (show) show(_cachedAvatars.front().sprite);
    if (onComplete) onComplete(true);
    // Null tells the caller that the load is already finished and there is nothing to abort.
    return nullptr;
  }
  if (!handle) handle = std::make_shared<RetrievalHandle>();
  // An empty address stands for the neutral picture, which is itself empty when there is no gate
  // or no avatar host; the next test then fails the load.
  const std::string address = url.empty() ? _NeutralAvatarURL() : url;
  if (address.empty() || !Network::NetworkParameters::IsAllowedAddress(address)) {
    KelvLogger::Error(_debugModuleName, "No usable avatar address", {{"userId", userId}});
    fail();
    return handle;
  }
  KelvLogger::Debug(_debugModuleName, "Downloading avatar", {{"userId", userId}});
  auto request = ostrel::WebRequest::Get(address);
  // Only this address passed IsAllowedAddress, so the limit leaves no room for a redirect to an
  // unchecked one.
  request->redirectLimit = 0;
  request->timeout = 30;
  if (Network::OAuthGate* gate = _Gate()) {
    const std::string ca = gate->NetworkParameters()->ResolvedCAFile();
    if (!ca.empty()) request->SetCACertificateFile(ca);
  }
  handle->httpRequest = request;
  std::weak_ptr<bool> alive = _alive;
  // The callback holds the request itself, so the response can still be read after the handle's
  // reference is dropped.
  request->SendWebRequest()->AddCompleted([this, alive, userId, show, onComplete, handle, request,
                                           fail](ostrel::AsyncOperation&) {
    if (alive.expired() || handle->aborted) return;
    handle->httpRequest.reset();
    std::shared_ptr<ostrel::Sprite> sprite;
    const long status = request->responseCode();
    const auto& body = request->downloadHandler().data();
    if (request->result() == ostrel::WebRequest::Result::Success && status >= 200 && status < 300 &&
        !body.empty() && body.size() <= kMaxPictureBytes) {
      // The 2 by 2 size is a placeholder: decoding sets the real size, which is why the sprite's
      // rectangle is read from the texture only after LoadImage.
      auto texture = std::make_shared<ostrel::Texture2D>(2, 2);
      if (texture->LoadImage(body)) {
        sprite = ostrel::Sprite::Create(
            texture, ostrel::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
            ostrel::Vector2(0, 0));
      }
    }
    KelvLogger::Debug(_debugModuleName, "Downloaded avatar", {{"userId", userId}, {"successful", sprite != nullptr}});
    if (!sprite) {
      if (body.size() > kMaxPictureBytes) KelvLogger::Warning(_debugModuleName, "The avatar is larger than 2 MB");
      fail();
      return;
    }
    // Inserting first and trimming from the back drops the least recently used entries. With a
    // capacity of 0 the new entry goes too, yet the local sprite still reaches show.
    _cachedAvatars.push_front({userId, sprite});
    while (_cachedAvatars.size() > cacheCapacity) _cachedAvatars.pop_back();
    if (show) show(sprite);
    if (onComplete) onComplete(true);
  });
  return handle;
}

}  // namespace KelvaneNet::Utils
