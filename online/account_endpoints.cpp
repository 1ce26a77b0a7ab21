/*
 * Builds the account requests for subscriptions, per-game data, feature tags and partner links,
 * and reads their replies. Each constructor checks its arguments and throws std::invalid_argument
 * on bad ones, then sets the URL, method and parameters that the Endpoint base works with. Where a
 * reply carries data, ProcessResponse parses the response text and hands the result to the
 * callback with a null error. Partner linking also has its own error type, which the PartnerError
 * functions split into one entry per partner.
 */
#include "online/account_endpoints.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/engine/io/json_utility.h"
#include "platform/engine/text/utf.h"

namespace KelvaneNet::Network::RestApi {
namespace {

// Empty text counts as blank, since all_of is true for an empty range. The cast is needed because
// isspace is undefined for negative char values, which bytes outside ASCII can have.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Gives "/fr" for "fr" and nothing for a missing or blank language, so the result can be appended
// to a URL as it is.
std::string LanguageSuffix(const std::optional<std::string>& language) {
  if (!language || IsBlank(*language)) return "";
  return "/" + *language;
}

// Hands its argument back so that it can check inside a member initialiser, before the constructor
// body runs.
const std::string& RequireGame(const std::string& game) {
  if (game.empty()) throw std::invalid_argument("'game' argument cannot be null or empty");
  return game;
}

// Starts from an explicit array, so an empty list becomes [] and not null.
Json StringList(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& item : list) out.push_back(item);
  return out;
}

}  // namespace

// ---- Subscriptions -------------------------------------------------------------------

SubscriptionsGetListEndpoint::SubscriptionsGetListEndpoint(std::optional<std::string> language,
                                                           Network::OAuthGate* gate)
    : Endpoint<UserSubscriptionGetSubscriptionData>(true, gate) {
  _DebugModuleName += ".Subscription.GetSubscription";
  const std::string suffix = LanguageSuffix(language);
  // This list needs a language in its path, so a missing or blank one falls back to "/en".
  _URL = std::string(_endpoint) + (suffix.empty() ? "/en" : suffix);
}

// The reply is parsed before the callback is entered, so an exception from ReadReply leaves this
// method without the callback having run.
void SubscriptionsGetListEndpoint::ProcessResponse(const Callback& callback) {
  callback(std::make_shared<UserSubscriptionGetSubscriptionData>(
               ReadReply<UserSubscriptionGetSubscriptionJson>(_HTTPResponse.DataAsText())),
           nullptr);
}

UserSubscriptionsGetListEndpoint::UserSubscriptionsGetListEndpoint(std::optional<std::string> language,
                                                                   Network::OAuthGate* gate)
    : Endpoint<UserSubscriptionGetSubscriptionData>(true, gate) {
  _DebugModuleName += ".User.Subscription.GetSubscription";
  // Unlike the general list above, no language means no suffix at all.
  _URL = std::string(_endpoint) + LanguageSuffix(language);
}

void UserSubscriptionsGetListEndpoint::ProcessResponse(const Callback& callback) {
  callback(std::make_shared<UserSubscriptionGetSubscriptionData>(
               ReadReply<UserSubscriptionGetSubscriptionJson>(_HTTPResponse.DataAsText())),
           nullptr);
}

// A missing list is refused, but an empty one is valid and sends an empty set of subscriptions.
// The unsubscribe endpoint depends on that difference.
UserSubscriptionsEditSubscriptionsEndpoint::UserSubscriptionsEditSubscriptionsEndpoint(
    std::optional<std::vector<int32_t>> subscriptionIds, std::optional<std::string> language, Network::OAuthGate* gate)
    : Endpoint<>(true, gate) {
  if (!subscriptionIds) throw std::invalid_argument("'subscriptionID' argument cannot be null");
  _DebugModuleName += ".User.Subscription.EditSubscription";
  _URL = std::string(_endpoint) + LanguageSuffix(language);
  _HttpMethod = "PUT";
  // An explicit array keeps the field a list when there are no ids.
  Json ids = Json::array();
  for (int32_t id : *subscriptionIds) ids.push_back(id);
  Hashtable body = Hashtable::object();
  body["subscriptions"] = std::move(ids);
  _Parameters = std::move(body);
}

// Unsubscribing is an edit with no ids left: the base constructor builds a PUT whose body is
// {"subscriptions": []}. Only the module name is extended here, after the part the base has
// already added.
UserSubscriptionsUnsubscribeEndpoint::UserSubscriptionsUnsubscribeEndpoint(std::optional<std::string> language,
                                                                           Network::OAuthGate* gate)
    : UserSubscriptionsEditSubscriptionsEndpoint(std::vector<int32_t>{}, std::move(language), gate) {
  _DebugModuleName += ".User.Subcription.Unsubscription";
}

// ---- Per-game data -------------------------------------------------------------------

GameData ReadGameData(std::string_view replyText, std::string_view game) {
  // Takes the object under "data" and then under the game's name. A level that is missing or not
  // an object gives an empty result, the same as a game without data.
  const Json reply = ostrel::JsonUtility::Parse(replyText);
  GameData data;
  if (!reply.is_object()) return data;
  auto all = reply.find("data");
  if (all == reply.end() || !all->is_object()) return data;
  auto mine = all->find(std::string(game));
  if (mine == all->end() || !mine->is_object()) return data;
  for (auto it = mine->begin(); it != mine->end(); ++it) {
    // A value that is not a string keeps its key but has no value. For
    // {"data":{"g":{"a":"1","b":2}}} and game "g", a holds "1" and b is empty, so callers can tell
    // b from an absent key.
    data[it.key()] = it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
  }
  return data;
}

// The game is kept as a member because ProcessResponse needs it to find its object in the reply.
UserGameDataGetEndpoint::UserGameDataGetEndpoint(std::string game, int32_t userId, Network::OAuthGate* gate)
    : Endpoint<GameData>(true, gate), _game(RequireGame(game)) {
  _DebugModuleName += ".User.Game.GetGameData";
  _URL = "/main/v1/user/" + std::to_string(userId) + "/data/" + _game;
}

// The same request for the signed-in user, with "me" in place of a numeric id.
UserGameDataGetEndpoint::UserGameDataGetEndpoint(std::string game, Network::OAuthGate* gate)
    : Endpoint<GameData>(true, gate), _game(RequireGame(game)) {
  _DebugModuleName += ".User.Game.GetGameData";
  _URL = "/main/v1/user/me/data/" + _game;
}

void UserGameDataGetEndpoint::ProcessResponse(const Callback& callback) {
  callback(std::make_shared<GameData>(ReadGameData(_HTTPResponse.DataAsText(), _game)), nullptr);
}

UserGameDataSetEndpoint::UserGameDataSetEndpoint(std::string game, const GameData& keyAndValue,
                                                 Network::OAuthGate* gate)
    : Endpoint<GameData>(true, gate), _game(RequireGame(game)) {
  // Rejected before the URL and body are built, so there is no request without pairs.
  if (keyAndValue.empty()) throw std::invalid_argument("'keyAndValue' argument cannot be null or empty");
  for (const auto& [key, value] : keyAndValue) {
    // Lengths count UTF-16 units, so a character outside the basic plane counts as two, and a
    // length equal to the limit is accepted. The test for a missing value must come before the one
    // that dereferences it.
    if (ostrel::Utf16Length(key) > static_cast<size_t>(kMaxKeyLength) || !value ||
        ostrel::Utf16Length(*value) > static_cast<size_t>(kMaxValueLength)) {
      throw std::invalid_argument(
          "'keyAndValue' argument cannot contain a key whose length is longer than 32 bytes or a value whose "
          "length is longer than 2048 bytes");
    }
  }
  _DebugModuleName += ".User.GameData.SetGameData";
  _URL = "/main/v1/user/me/data/" + _game;
  _HttpMethod = "POST";
  Hashtable body = Hashtable::object();
  // The loop above has refused pairs without a value, so the dereference has something to read.
  for (const auto& [key, value] : keyAndValue) body[key] = *value;
  _Parameters = std::move(body);
}

// The reply to a set has the same shape as the reply to a get and is read by the same function.
void UserGameDataSetEndpoint::ProcessResponse(const Callback& callback) {
  callback(std::make_shared<GameData>(ReadGameData(_HTTPResponse.DataAsText(), _game)), nullptr);
}

UserGameDataRemoveEndpoint::UserGameDataRemoveEndpoint(std::string game, std::vector<std::string> keys,
                                                       Network::OAuthGate* gate)
    : Endpoint<>(true, gate) {
  // Called for its check alone. No reply data is read for this endpoint, so the game is needed
  // only in the URL.
  RequireGame(game);
  if (keys.empty()) throw std::invalid_argument("'keys' argument cannot be null or empty");
  // Kept for _SetRequestParameters, which writes the body later. The parameter is empty after the
  // move, so the lines below read the member.
  _keys = std::move(keys);
  _DebugModuleName += ".User.GameData.RemoveGameGameData";
  _URL = "/main/v1/user/me/data/" + game;
  _HttpMethod = "DELETE";
  // Logged as the parameters of the sending; the body itself is the bare list.
  Hashtable logged = Hashtable::object();
  logged["keys"] = StringList(_keys);
  _Parameters = std::move(logged);
}

// Replaces the body that would come from _Parameters: for the keys a and b it writes ["a","b"] and
// not {"keys":["a","b"]}. The request object must already exist when this is called.
void UserGameDataRemoveEndpoint::_SetRequestParameters() {
  _HTTPRequest->SetBody(ostrel::JsonUtility::Dump(StringList(_keys), false));
}

// ---- Feature tags --------------------------------------------------------------------

namespace {
// One non-empty list is enough; only two empty ones are refused. This guarantees _Init at least
// one entry for the body.
void RequireFeatures(const std::vector<std::string>& add, const std::vector<std::string>& remove) {
  if (add.empty() && remove.empty()) {
    throw std::invalid_argument(
        "'featuresToAdd' and 'featuresToRemove' arguments are both optional, but both cannot be omitted");
  }
}
}  // namespace

// Addresses a user by id and passes false to the base, where the variant for the current user
// passes true. Apart from that and the URL, both share _Init.
UserOnlineFeatureAddRemoveFeaturesEndpoint::UserOnlineFeatureAddRemoveFeaturesEndpoint(
    int32_t userId, const std::vector<std::string>& featuresToAdd, const std::vector<std::string>& featuresToRemove,
    Network::OAuthGate* gate)
    : Endpoint<>(false, gate) {
  RequireFeatures(featuresToAdd, featuresToRemove);
  _URL = "/main/v1/user/" + std::to_string(userId) + "/features";
  _Init(featuresToAdd, featuresToRemove);
}

UserOnlineFeatureAddRemoveFeaturesEndpoint::UserOnlineFeatureAddRemoveFeaturesEndpoint(
    const std::vector<std::string>& featuresToAdd, const std::vector<std::string>& featuresToRemove,
    Network::OAuthGate* gate)
    : Endpoint<>(true, gate) {
  RequireFeatures(featuresToAdd, featuresToRemove);
  _URL = "/main/v1/user/me/features";
  _Init(featuresToAdd, featuresToRemove);
}

// An empty list is left out of the body instead of being sent as []. Adding "x" and removing
// nothing gives {"add":["x"]}.
void UserOnlineFeatureAddRemoveFeaturesEndpoint::_Init(const std::vector<std::string>& add,
                                                       const std::vector<std::string>& remove) {
  _DebugModuleName += ".User.OnlineFeatures.PatchOnlineFeature";
  _HttpMethod = std::string(KHttpVervPatch);
  Hashtable body = Hashtable::object();
  if (!add.empty()) body["add"] = StringList(add);
  if (!remove.empty()) body["remove"] = StringList(remove);
  _Parameters = std::move(body);
}

// The scope decides the flag given to the base: true for Private, false for anything else. The URL
// and body are the same either way.
UserOnlineFeatureGiveEndpoint::UserOnlineFeatureGiveEndpoint(std::string tag, Scope scope, Network::OAuthGate* gate)
    : Endpoint<>(scope == Scope::Private, gate) {
  // A tag made only of white space is refused as well as an empty one.
  if (IsBlank(tag)) throw std::invalid_argument("'tag' parameters can not be empty");
  _DebugModuleName += ".User.OnlineFeatures.GiveFeature";
  _URL = "/main/v2/user/me/features";
  _HttpMethod = "POST";
  Hashtable body = Hashtable::object();
  body["tag"] = std::move(tag);
  _Parameters = std::move(body);
}

// ---- Partners ------------------------------------------------------------------------

UserPartnerLinkUnlinkPartnersEndpoint::UserPartnerLinkUnlinkPartnersEndpoint(
    const std::vector<UserPartnerPartnerData>& partnersToLink,
    const std::vector<UserPartnerPartnerData>& partnersToUnlink, Network::OAuthGate* gate)
    : Endpoint<>(true, gate) {
  // Linking only or unlinking only is fine; a request that does neither is not.
  if (partnersToLink.empty() && partnersToUnlink.empty()) {
    throw std::invalid_argument("'add' and 'remove' arrays cannot both be null or empty");
  }
  _DebugModuleName += ".User.Partner.PatchPartnerLink";
  _URL = "/main/v1/user/me/link";
  _HttpMethod = "PUT";
  _usePutAsPatch = true;
  auto list = [](const std::vector<UserPartnerPartnerData>& partners) {
    Json out = Json::array();
    for (const auto& p : partners) {
      Json item = Json::object();
      item["partner"] = p.PartnerId();
      // A partner without a user still gets the field, as an empty string, so every item has both
      // keys.
      item["partner_user"] = p.PartnerUser().value_or("");
      out.push_back(std::move(item));
    }
    return out;
  };
  Hashtable body = Hashtable::object();
  // Both keys are sent even when one list is empty, in contrast to the feature tags, which omit an
  // empty list.
  body["add"] = list(partnersToLink);
  body["remove"] = list(partnersToUnlink);
  _Parameters = std::move(body);
}

// Parses the body into the type that keeps errors per partner, which ExtractAddPartnerError and
// ExtractRemovePartnerError take as input.
WebErrorPtr UserPartnerLinkUnlinkPartnersEndpoint::_ParseError() {
  const std::string body = _HTTPResponse.DataAsText();
  try {
    return std::make_shared<ApiResponseLinkUnlinkMultipleError>(ApiResponseLinkUnlinkMultipleError::FromJson(body));
  } catch (const ostrel::JsonError&) {
    // Logs at most the first 4096 bytes, so a large reply does not flood the log. The bare throw
    // then passes the same exception on to the caller.
    Utils::KelvLogger::Error(_DebugModuleName, "Json bad format", {{"Json", body.substr(0, 4096)}});
    throw;
  }
}

PartnerError::PartnerError(UserPartnerPartnerData partner, std::string apiErrorCode, std::string apiErrorDescription,
                           std::optional<ExtraDetails> extraDetails)
    : _partner(std::move(partner)),
      _apiErrorCode(std::move(apiErrorCode)),
      _apiErrorDescription(std::move(apiErrorDescription)),
      _extraDetails(std::move(extraDetails)) {}

// No value means the error has no remove section; an empty vector means the section is there but
// lists nothing. A null error is accepted and also gives no value.
std::optional<std::vector<PartnerError>> PartnerError::ExtractRemovePartnerError(
    const ApiResponseLinkUnlinkMultipleError* error) {
  if (!error || !error->error_details || !error->error_details->remove) return std::nullopt;
  std::vector<PartnerError> out;
  for (const auto& d : *error->error_details->remove) {
    // Entries for removal are built without extra details; only the add errors below fill them.
    out.emplace_back(UserPartnerPartnerData(d.partner, d.partner_user), d.error_code, d.error_description);
  }
  return out;
}

// Follows the same rule for no value and an empty vector as the remove version.
std::optional<std::vector<PartnerError>> PartnerError::ExtractAddPartnerError(
    const ApiResponseLinkUnlinkMultipleError* error) {
  if (!error || !error->error_details || !error->error_details->add) return std::nullopt;
  std::vector<PartnerError> out;
  for (const auto& d : *error->error_details->add) {
    std::optional<ExtraDetails> extra;
    // The conflicting login and id are copied only when the entry has details, so an empty extra
    // means that none were reported.
    if (d.error_details) extra = ExtraDetails{d.error_details->conflict_login, d.error_details->conflict_id};
    out.emplace_back(UserPartnerPartnerData(d.partner, d.partner_user), d.error_code, d.error_description, extra);
  }
  return out;
}

// CreatedAt is compared in addition to the partner's own equality, so two errors for the same
// partner with different creation times are not equal.
bool PartnerError::operator==(const PartnerError& other) const {
  return _partner == other._partner && _partner.CreatedAt() == other._partner.CreatedAt() &&
         _apiErrorCode == other._apiErrorCode && _apiErrorDescription == other._apiErrorDescription &&
         _extraDetails == other._extraDetails;
}

}  // namespace KelvaneNet::Network::RestApi
