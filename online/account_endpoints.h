#pragma once
// The endpoints of what hangs off an account: newsletter subscriptions,
// per-game key-value data, feature tags and links to partner accounts.
// Constructors check their arguments (std::invalid_argument with the texts
// below, before anything is sent); the last argument is the OAuth gate (none:
// the shell's). Lengths are counted in UTF-16 code units.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/api_errors.h"
#include "online/api_records.h"
#include "online/rest_endpoint.h"

namespace KelvaneNet::Network::RestApi {

// ---- Subscriptions -------------------------------------------------------------------

class SubscriptionsGetListEndpoint : public Endpoint<UserSubscriptionGetSubscriptionData> {
 public:
  static constexpr std::string_view _endpoint = "/main/v1/subscriptions";
  // An empty or blank language asks for the English list.
  explicit SubscriptionsGetListEndpoint(std::optional<std::string> language, Network::OAuthGate* gate = nullptr);

 protected:
  void ProcessResponse(const Callback& callback) override;
};

class UserSubscriptionsGetListEndpoint : public Endpoint<UserSubscriptionGetSubscriptionData> {
 public:
  static constexpr std::string_view _endpoint = "/main/v1/user/me/subscriptions";
  explicit UserSubscriptionsGetListEndpoint(std::optional<std::string> language, Network::OAuthGate* gate = nullptr);

 protected:
  void ProcessResponse(const Callback& callback) override;
};

class UserSubscriptionsEditSubscriptionsEndpoint : public Endpoint<> {
 public:
  static constexpr std::string_view _endpoint = "/main/v1/user/me/subscriptions";
  // An empty list unsubscribes from everything; none is refused.
  UserSubscriptionsEditSubscriptionsEndpoint(std::optional<std::vector<int32_t>> subscriptionIds,
                                             std::optional<std::string> language, Network::OAuthGate* gate = nullptr);
};

class UserSubscriptionsUnsubscribeEndpoint : public UserSubscriptionsEditSubscriptionsEndpoint {
 public:
  explicit UserSubscriptionsUnsubscribeEndpoint(std::optional<std::string> language,
                                                Network::OAuthGate* gate = nullptr);
};

// ---- Per-game data -------------------------------------------------------------------

// A game's keys and values; a value that is not a JSON text reads as none.
using GameData = std::map<std::string, std::optional<std::string>>;

class UserGameDataGetEndpoint : public Endpoint<GameData> {
 public:
  UserGameDataGetEndpoint(std::string game, int32_t userId, Network::OAuthGate* gate = nullptr);
  explicit UserGameDataGetEndpoint(std::string game, Network::OAuthGate* gate = nullptr);

  const std::string& Game() const { return _game; }

 protected:
  // A reply without "data" or without the game's object gives an empty table
  // (a user with no data yet).
  void ProcessResponse(const Callback& callback) override;

 private:
  std::string _game;
};

class UserGameDataSetEndpoint : public Endpoint<GameData> {
 public:
  static constexpr int kMaxKeyLength = 32;
  static constexpr int kMaxValueLength = 2048;
  UserGameDataSetEndpoint(std::string game, const GameData& keyAndValue, Network::OAuthGate* gate = nullptr);

 protected:
  void ProcessResponse(const Callback& callback) override;

 private:
  std::string _game;
};

class UserGameDataRemoveEndpoint : public Endpoint<> {
 public:
  UserGameDataRemoveEndpoint(std::string game, std::vector<std::string> keys, Network::OAuthGate* gate = nullptr);

 protected:
  // The body is the JSON list of the keys.
  void _SetRequestParameters() override;

 private:
  std::vector<std::string> _keys;
};

// The game-data reply's table for one game (throws ostrel::JsonError for a
// body that is not JSON).
GameData ReadGameData(std::string_view replyText, std::string_view game);

// ---- Feature tags --------------------------------------------------------------------

class UserOnlineFeatureAddRemoveFeaturesEndpoint : public Endpoint<> {
 public:
  // Public: the user of that id.
  UserOnlineFeatureAddRemoveFeaturesEndpoint(int32_t userId, const std::vector<std::string>& featuresToAdd,
                                             const std::vector<std::string>& featuresToRemove,
                                             Network::OAuthGate* gate = nullptr);
  // Private: the signed-in user.
  UserOnlineFeatureAddRemoveFeaturesEndpoint(const std::vector<std::string>& featuresToAdd,
                                             const std::vector<std::string>& featuresToRemove,
                                             Network::OAuthGate* gate = nullptr);

 private:
  void _Init(const std::vector<std::string>& add, const std::vector<std::string>& remove);
};

class UserOnlineFeatureGiveEndpoint : public Endpoint<> {
 public:
  UserOnlineFeatureGiveEndpoint(std::string tag, Scope scope, Network::OAuthGate* gate = nullptr);
};

// ---- Partners ------------------------------------------------------------------------

class UserPartnerLinkUnlinkPartnersEndpoint : public Endpoint<> {
 public:
  UserPartnerLinkUnlinkPartnersEndpoint(const std::vector<UserPartnerPartnerData>& partnersToLink,
                                        const std::vector<UserPartnerPartnerData>& partnersToUnlink,
                                        Network::OAuthGate* gate = nullptr);

 protected:
  // A failure body is read as an ApiResponseLinkUnlinkMultipleError.
  WebErrorPtr _ParseError() override;
};

// One partner's part of a failed link or unlink.
class PartnerError {
 public:
  struct ExtraDetails {
    std::string _conflictLogin;
    int32_t _conflictId = 0;
    bool operator==(const ExtraDetails&) const = default;
  };

  PartnerError(UserPartnerPartnerData partner, std::string apiErrorCode, std::string apiErrorDescription,
               std::optional<ExtraDetails> extraDetails = std::nullopt);

  // None for none.
  static std::optional<std::vector<PartnerError>> ExtractRemovePartnerError(
      const ApiResponseLinkUnlinkMultipleError* error);
  static std::optional<std::vector<PartnerError>> ExtractAddPartnerError(
      const ApiResponseLinkUnlinkMultipleError* error);

  const UserPartnerPartnerData& Partner() const { return _partner; }
  const std::string& ApiErrorCode() const { return _apiErrorCode; }
  const std::string& ApiErrorDescription() const { return _apiErrorDescription; }
  const std::optional<ExtraDetails>& Details() const { return _extraDetails; }

  bool operator==(const PartnerError& other) const;

 private:
  UserPartnerPartnerData _partner;
  std::string _apiErrorCode;
  std::string _apiErrorDescription;
  std::optional<ExtraDetails> _extraDetails;
};

}  // namespace KelvaneNet::Network::RestApi
