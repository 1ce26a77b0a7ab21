/*
 * Moves product tags and yes/no settings between the device and the signed-in account. Each
 * operation looks up the OAuth gate, builds an endpoint and executes it with a callback. Writes
 * return at once and only log a failure later, while reads are routines that wait for the user
 * details and then for the endpoint to finish. Tag checks use the gate's cached user details, so
 * they see a change only after the refresh that follows a successful write.
 */
#include "online/account_settings.h"

#include <algorithm>
#include <cctype>

#include "content/user_collection.h"
#include "online/oauth_gate.h"
#include "platform/engine/core/time.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"

namespace MOSK::Common::CloudSave {
namespace {

using KelvaneNet::Network::OAuthGate;
using KelvaneNet::Network::WebError;
using KelvaneNet::Network::WebErrorPtr;
using KelvaneNet::Utils::KelvLogger;
namespace RestApi = KelvaneNet::Network::RestApi;

// The cast gives null both for an application without a gate and for one whose gate is of another
// type, so callers have a single null to test.
OAuthGate* ShellGate(std::string_view module) {
  if (!KelvaneNet::Foundation::CoreApplication::HasInstance()) {
    KelvLogger::Error(module, "No CoreApplication: no OAuth gate for the account");
    return nullptr;
  }
  auto* gate = dynamic_cast<OAuthGate*>(KelvaneNet::Foundation::CoreApplication::Instance()->OAuthGate());
  if (gate == nullptr) KelvLogger::Error(module, "The CoreApplication has no OAuth gate");
  return gate;
}

// Used for log texts: the loaded details win, then the gate's latest known login name, then an
// empty string.
std::string LoginName(OAuthGate* gate) {
  if (gate && gate->UserDetails() && gate->UserDetails()->LoginName()) return *gate->UserDetails()->LoginName();
  return gate ? gate->LatestLoginName() : std::string();
}

// Prefers the API's own code, such as "API012", and falls back to the general error text when the
// error is of another type or its code is empty.
std::string ErrorCode(const WebError& error) {
  if (const auto* api = error.ToChildError<RestApi::ApiResponseError>(); api && !api->error_code.empty()) {
    return api->error_code;
  }
  return error.error;
}

// Makes an endpoint; a refusal (no gate, bad argument) is logged and gives none.
template <class T, class... Args>
std::shared_ptr<T> Make(std::string_view module, Args&&... args) {
  // Endpoint constructors throw on bad arguments. Catching here keeps exceptions away from
  // callers, which only have to test the pointer.
  try {
    return std::make_shared<T>(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    KelvLogger::Error(module, std::string("Request not sent: ") + e.what());
    return nullptr;
  }
}

}  // namespace

// ---- Feature tags --------------------------------------------------------------------

OAuthGate* KelvConnectOnlineFeatures::Gate() { return ShellGate(_kModuleName); }

void KelvConnectOnlineFeatures::AddTag(const std::string& tag) {
  OAuthGate* gate = Gate();
  if (!gate) return;
  // This endpoint takes no user id, so a tag can be given before the user details are loaded,
  // unlike in RemoveTag.
  auto endpoint = Make<RestApi::UserOnlineFeatureGiveEndpoint>(_kModuleName, tag, RestApi::Scope::Private, gate);
  if (!endpoint) return;
  // The tag is copied because the callback runs after this method may have returned. The gate is
  // held as a plain pointer and has to outlive the request.
  endpoint->Execute([gate, tag](WebErrorPtr error) {
    if (error) {
      KelvLogger::Error(_kModuleName, "Error " + std::to_string(error->status) + " while adding '" + tag +
                                          "' to user " + LoginName(gate) + " : " + ErrorCode(*error));
      return;
    }
    // Until this refresh is done, HasTag still answers from the old list, and a repeated add would
    // send a second request.
    gate->UpdateUserDetails(&DisplayOnlineFeatures, true);
  });
}

void KelvConnectOnlineFeatures::RemoveTag(const std::string& tag) {
  OAuthGate* gate = Gate();
  if (!gate || !gate->UserDetails()) return;
  // The first list holds the tags to add, the second those to remove. The user id comes from the
  // details checked above.
  auto endpoint = Make<RestApi::UserOnlineFeatureAddRemoveFeaturesEndpoint>(
      _kModuleName, gate->UserDetails()->UserId(), std::vector<std::string>{}, std::vector<std::string>{tag}, gate);
  if (!endpoint) return;
  endpoint->Execute([gate, tag](WebErrorPtr error) {
    if (error) {
      KelvLogger::Error(_kModuleName, "Error " + std::to_string(error->status) + " while removing '" + tag +
                                          "' from user " + LoginName(gate) + " : " + ErrorCode(*error));
      return;
    }
    gate->UpdateUserDetails(&DisplayOnlineFeatures, true);
  });
}

// Answers from the cached details without a request. False also covers "not known yet", when there
// is no gate, no details or no feature list, and nothing is logged for it.
bool KelvConnectOnlineFeatures::HasTag(std::string_view tag) {
  if (!KelvaneNet::Foundation::CoreApplication::HasInstance()) return false;
  auto* gate = dynamic_cast<OAuthGate*>(KelvaneNet::Foundation::CoreApplication::Instance()->OAuthGate());
  if (!gate || !gate->UserDetails() || !gate->UserDetails()->Features()) return false;
  const auto& features = *gate->UserDetails()->Features();
  return std::find(features.begin(), features.end(), tag) != features.end();
}

void KelvConnectOnlineFeatures::DisplayOnlineFeatures() {}

// ---- Settings ------------------------------------------------------------------------

OAuthGate* KelvConnectUserSettings::Gate() { return ShellGate(_kModuleName); }

std::optional<bool> KelvConnectUserSettings::ParseAccountText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // Trimming moves a view, and only the remaining text is copied for lowering: " TRUE " becomes
  // "TRUE", then "true". A text such as "1" gives none. The casts to unsigned char matter because
  // the character functions are undefined for negative values.
  std::string_view value = *text;
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

// Finds the gate itself so that callbacks need not capture one. Without a gate the failure is
// still logged, with an empty user name.
void KelvConnectUserSettings::LogFailure(const WebError& error) {
  OAuthGate* gate = KelvaneNet::Foundation::CoreApplication::HasInstance()
                        ? dynamic_cast<OAuthGate*>(KelvaneNet::Foundation::CoreApplication::Instance()->OAuthGate())
                        : nullptr;
  KelvLogger::Error(_kModuleName, "Error " + std::to_string(error.status) + " while updating UserSettings for user '" +
                                      LoginName(gate) + "' : " + ErrorCode(error));
}

void KelvConnectUserSettings::SetUserSettingToAccount(const std::string& userSetting, bool enabled) {
  // Sends a table of one entry, for example LOGIN_ACKNOWLEDGED with "True".
  SetOnAccount(std::string(VARN::CloudSave::CloudSaveConstants::VARN_APP_ID), {{userSetting, ToAccountText(enabled)}});
}

void KelvConnectUserSettings::SetOnAccount(const std::string& appId, const RestApi::GameData& userPrefs) {
  OAuthGate* gate = Gate();
  if (!gate) return;
  auto endpoint = Make<RestApi::UserGameDataSetEndpoint>(_kModuleName, appId, userPrefs, gate);
  if (!endpoint) return;
  // The returned table is ignored and the caller is not told of the outcome; a failure shows only
  // in the log.
  endpoint->Execute([](std::shared_ptr<RestApi::GameData>, WebErrorPtr error) {
    if (error) LogFailure(*error);
  });
}

ostrel::Routine KelvConnectUserSettings::WaitForUserDetails(OAuthGate* gate, bool* arrived) {
  *arrived = false;
  const float start = ostrel::Time::time();
  // The details are tested before the time, so details already present end the wait without losing
  // a frame. The seconds in the log text are written out and must follow the constant.
  while (!gate->UserDetails()) {
    if (ostrel::Time::time() - start >= kUserDetailsWaitSeconds) {
      KelvLogger::Error(_kModuleName, "No user details after 10 s: the account's settings were not read");
      co_return;
    }
    co_await ostrel::NextFrame();
  }
  *arrived = true;
}

// The strings are taken by value because the routine goes on after the call that created it. The
// result pointer must stay valid until the routine ends, as the callback writes through it.
ostrel::Routine KelvConnectUserSettings::GetFromAccount(std::string appId, std::string userSetting,
                                                        std::optional<bool>* result) {
  *result = std::nullopt;
  OAuthGate* gate = Gate();
  if (!gate) co_return;
  // Built before the wait, so a refused argument ends the routine at once instead of after up to
  // ten seconds.
  auto endpoint = Make<RestApi::UserGameDataGetEndpoint>(_kModuleName, appId, gate);
  if (!endpoint) co_return;
  bool arrived = false;
  co_await WaitForUserDetails(gate, &arrived);
  if (!arrived) co_return;
  // The frame loop after this call keeps the routine open until the endpoint is finished, so the
  // caller resumes with the result settled.
  endpoint->Execute([result, userSetting](std::shared_ptr<RestApi::GameData> data, WebErrorPtr error) {
    if (error) {
      LogFailure(*error);
      return;
    }
    if (!data) return;
    auto it = data->find(userSetting);
    if (it != data->end()) *result = ParseAccountText(it->second);
  });
  while (!endpoint->IsFinished()) co_await ostrel::NextFrame();
}

ostrel::Routine KelvConnectUserSettings::GetUserSettingFromAccount(std::string userSetting, bool* result) {
  // Lives in this routine's frame, which stays suspended during the inner read, so its address
  // remains valid.
  std::optional<bool> value;
  co_await GetFromAccount(std::string(VARN::CloudSave::CloudSaveConstants::VARN_APP_ID), std::move(userSetting),
                          &value);
  *result = value.value_or(false);
}

}  // namespace MOSK::Common::CloudSave

namespace MOSK::VARN::CloudSave {
namespace {
using KelvaneNet::Network::WebErrorPtr;
using KelvaneNet::Utils::KelvLogger;
namespace RestApi = KelvaneNet::Network::RestApi;
}  // namespace

void VarnKelvConnectOnlineFeatures::SyncUserCollection() {
  KelvaneNet::Network::OAuthGate* gate = Gate();
  // Without details HasTag would be false for every product, and each owned one would be sent
  // again.
  if (!gate || !gate->UserDetails()) return;
  bool changed = false;
  // A copy: adding to the collection changes the owned view, not this list.
  const auto products = UserCollectionManager::GetProducts(false, true);
  for (const auto& ref : products) {
    ProductModel* product = ref.get();
    if (product == nullptr) continue;
    const std::string tag = ProductTag(product->Id());
    const bool onAccount = HasTag(tag);
    const bool owned = UserCollectionManager::IsOwned(product);
    // Equal states need nothing. A tag missing on the account starts its own request, which is not
    // waited for; a product missing on the device is added at once.
    if (owned && !onAccount) {
      AddTag(tag);
    } else if (onAccount && !owned) {
      UserCollectionManager::AddToUserCollection(product);
      changed = true;
    }
  }
  // Done once after the loop, and only if the device gained something. Saving comes first so that
  // the reload finds the additions.
  if (changed) {
    UserCollectionManager::SaveUserCollection();
    UserCollectionManager::LoadUserCollection();
  }
}

void VarnKelvConnectOnlineFeatures::AddProductToAccount(int productId) {
  const std::string tag = ProductTag(productId);
  // Without user details HasTag is false, so this still sends the tag, while the removal below
  // does nothing.
  if (!HasTag(tag)) AddTag(tag);
}

void VarnKelvConnectOnlineFeatures::RemoveProductFromAccount(int productId) {
  const std::string tag = ProductTag(productId);
  if (HasTag(tag)) RemoveTag(tag);
}

void VarnKelvConnectUserSettings::SetLoginAcknowledgedToAccount(bool enabled) {
  // Writes to the account only; the device's LoginAcknowledged is left as it is.
  SetUserSettingToAccount(std::string(kLoginAcknowledged), enabled);
}

ostrel::Routine VarnKelvConnectUserSettings::CoroutineGetLoginAcknowledgedFromAccount() {
  // A false flag may just mean "not read yet", so it is read again on each call.
  if (LoginAcknowledged) co_return;
  co_await CoroutineGetUserSettingFromAccount(std::string(kLoginAcknowledged));
}

ostrel::Routine VarnKelvConnectUserSettings::CoroutineGetUserSettingFromAccount(std::string userSetting) {
  KelvaneNet::Network::OAuthGate* gate = Gate();
  if (!gate) {
    LoginAcknowledged = false;
    co_return;
  }
  std::shared_ptr<RestApi::UserGameDataGetEndpoint> endpoint;
  // Caught here because a refusal must also clear the flag, so that an earlier true does not
  // survive a read that never started.
  try {
    endpoint = std::make_shared<RestApi::UserGameDataGetEndpoint>(std::string(CloudSaveConstants::VARN_APP_ID), gate);
  } catch (const std::exception& e) {
    KelvLogger::Error(_kModuleName, std::string("Request not sent: ") + e.what());
    LoginAcknowledged = false;
    co_return;
  }
  bool arrived = false;
  co_await WaitForUserDetails(gate, &arrived);
  if (!arrived) {
    LoginAcknowledged = false;
    co_return;
  }
  endpoint->Execute([userSetting](std::shared_ptr<RestApi::GameData> data, WebErrorPtr error) {
    if (error) {
      LogFailure(*error);
      LoginAcknowledged = false;
      return;
    }
    if (!data || data->empty()) return;
    auto it = data->find(userSetting);
    if (it == data->end()) return;
    // A key that is present with an unreadable value, such as "yes" or a number, counts as false,
    // unlike a missing key.
    LoginAcknowledged = ParseAccountText(it->second).value_or(false);
  });
  while (!endpoint->IsFinished()) co_await ostrel::NextFrame();
}

}  // namespace MOSK::VARN::CloudSave
