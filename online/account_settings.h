#pragma once
// User state kept on the publisher's account so that it follows the user
// from device to device: the products the user declared (one feature tag
// each) and the sign-in acknowledgement flag in the game's per-game data.
// All static, main thread only; requests go through the shell's OAuth gate.

#include <optional>
#include <string>
#include <string_view>

#include "online/account_endpoints.h"
#include "platform/engine/core/routine.h"

namespace KelvaneNet::Network {
class OAuthGate;
}

namespace MOSK::Common::CloudSave {

class KelvConnectOnlineFeatures {
 public:
  static constexpr std::string_view _kModuleName = "KelvConnectOnlineFeatures";

  // Gives the tag to the signed-in user; on success the user details are
  // fetched again, which brings the tag into Features.
  static void AddTag(const std::string& tag);
  // Removes the tag from the signed-in user (nothing without user details).
  static void RemoveTag(const std::string& tag);
  // The signed-in user's Features hold the tag.
  static bool HasTag(std::string_view tag);
  // Runs after each refresh of the details that AddTag or RemoveTag asked for.
  static void DisplayOnlineFeatures();

 protected:
  // The shell's gate; none (logged) without one.
  static KelvaneNet::Network::OAuthGate* Gate();
};

class KelvConnectUserSettings {
 public:
  static constexpr std::string_view _kModuleName = "KelvConnectUserSettings";
  // Seconds of game time the reads wait for the user details.
  static constexpr float kUserDetailsWaitSeconds = 10.0f;

  static void SetUserSettingToAccount(const std::string& userSetting, bool enabled);
  static void SetOnAccount(const std::string& appId, const KelvaneNet::Network::RestApi::GameData& userPrefs);
  // Reads one setting; `result` is none after a failure, without the key or
  // with a value that is not a bool.
  static ostrel::Routine GetFromAccount(std::string appId, std::string userSetting, std::optional<bool>* result);
  // The same for the game's data, none counting as false.
  static ostrel::Routine GetUserSettingFromAccount(std::string userSetting, bool* result);

  // "True" or "False" as stored on the account.
  static std::string ToAccountText(bool value) { return value ? "True" : "False"; }
  // "true" or "false" in any case, blanks around allowed; none otherwise.
  static std::optional<bool> ParseAccountText(const std::optional<std::string>& text);

 protected:
  static KelvaneNet::Network::OAuthGate* Gate();
  // Waits (bounded) for the gate's user details; false when they did not come.
  static ostrel::Routine WaitForUserDetails(KelvaneNet::Network::OAuthGate* gate, bool* arrived);
  static void LogFailure(const KelvaneNet::Network::WebError& error);
};

}  // namespace MOSK::Common::CloudSave

namespace MOSK::VARN::CloudSave {

struct CloudSaveConstants {
  // The game's key in the account's per-game data.
  static constexpr std::string_view VARN_APP_ID = "varn";
};

class VarnKelvConnectOnlineFeatures : public Common::CloudSave::KelvConnectOnlineFeatures {
 public:
  static constexpr std::string_view kProductTag = "varn-product-";
  static std::string ProductTag(int productId) { return std::string(kProductTag) + std::to_string(productId); }

  // Both sides end up with the union: a product declared on the account is
  // declared on the device (saved and reloaded), and a product declared on
  // the device gets its tag. Never removes a declaration.
  static void SyncUserCollection();
  static void AddProductToAccount(int productId);
  static void RemoveProductFromAccount(int productId);
};

class VarnKelvConnectUserSettings : public Common::CloudSave::KelvConnectUserSettings {
 public:
  static constexpr std::string_view kLoginAcknowledged = "LOGIN_ACKNOWLEDGED";
  // The device's copy of the signed-in user's flag.
  static inline bool LoginAcknowledged = false;

  static void Reset() { LoginAcknowledged = false; }
  static void SetLoginAcknowledgedToAccount(bool enabled);
  // Reads the flag unless it is already true.
  static ostrel::Routine CoroutineGetLoginAcknowledgedFromAccount();
  // Reads a setting of the game's data into LoginAcknowledged: a failure (a
  // token failure included) or user details that do not come within 10 s
  // make it false; no data or no such key leave it as it is.
  static ostrel::Routine CoroutineGetUserSettingFromAccount(std::string userSetting);
};

}  // namespace MOSK::VARN::CloudSave
