/*
 * Builds the requests of the user API and reads some of their replies. A constructor does the
 * whole preparation: it checks its arguments, throws std::invalid_argument for a bad one, and
 * fills in the address, method and body that the base endpoint later sends. The bool handed to the
 * base is true for the "me" paths, which act on the signed-in user, and false for the others.
 * Outcomes after sending reach the callback as a value or an error.
 */
#include "online/user_endpoints.h"

#include <stdexcept>

#include "platform/engine/io/json_utility.h"
#include "platform/engine/text/utf.h"
#include "platform/engine/web/uri.h"
#include "sdk/core/email_format_validator.h"
#include "sdk/core/localization_manager.h"

namespace KelvaneNet::Network::RestApi {
namespace {

std::string Escaped(std::string_view value) { return ostrel::Uri::PercentEncode(value); }

// Counts UTF-16 units, not bytes: "é" takes two bytes but counts 1, and an emoji of four bytes
// counts 2. The login length checks depend on this.
size_t Length(std::string_view text) { return ostrel::Utf16Length(text); }

}  // namespace

// Zero and negative values are left out: (0, 2) gives "&limit=2", (20, 10) gives
// "&offset=20&limit=10", and (0, 0) gives nothing. The result starts with "&", so it must follow
// an address that already has its "?" part.
std::string PagingQuery(int32_t offset, int32_t limit) {
  std::string query;
  if (offset > 0) query += "&offset=" + std::to_string(offset);
  if (limit > 0) query += "&limit=" + std::to_string(limit);
  return query;
}

// ---- Details ---------------------------------------------------------------------

UserUserGetUserDetailsEndpoint::UserUserGetUserDetailsEndpoint(int32_t userId, Extras extras,
                                                               Network::OAuthGate* gate)
    : Endpoint<User>(false, gate) {
  _DebugModuleName += ".User?User.GetUserDetails";
  _URL = "/main/v1/user/" + std::to_string(userId) + UserDetailsExtrasQuery(extras);
}

UserUserGetUserDetailsEndpoint::UserUserGetUserDetailsEndpoint(Extras extras, Network::OAuthGate* gate)
    : Endpoint<User>(true, gate) {
  _DebugModuleName += ".User?User.GetUserDetails";
  _URL = "/main/v1/user/me" + UserDetailsExtrasQuery(extras);
}

// Runs the callback once on each path below: with an error and no user, or with the user and no
// error.
void UserUserGetUserDetailsEndpoint::ProcessResponse(const Callback& callback) {
  const auto reply = ReadReply<UserUserGetUserDetailsDataJson>(_HTTPResponse.DataAsText());
  // A reply can be readable and still lack the user, so both levels are tested before the builder
  // dereferences them.
  if (!reply.data || !reply.data->user) {
    callback(nullptr, _ReplyUnreadable("no \"data\".\"user\""));
    return;
  }
  auto built = User::Builder(*reply.data->user).Build(false);
  if (built.HasError()) {
    // Copied into a shared object because the build result ends with this method, while the
    // callback may keep the error.
    callback(nullptr, std::make_shared<UserError>(*built.Error()));
    return;
  }
  callback(built.Value(), nullptr);
}

UserUserUpdateDetailsEndpoint::UserUserUpdateDetailsEndpoint(std::shared_ptr<const User> userDetails,
                                                             Network::OAuthGate* gate)
    : Endpoint<>(true, gate) {
  // Must come before the dereference below. The user is needed only during construction: the body
  // holds copies, so the request does not depend on it afterwards.
  if (!userDetails) throw std::invalid_argument("'userDetails' parameter cannot be null.");
  _DebugModuleName += ".User.User.UpdateDetails";
  _URL = "/main/v1/user/me";
  _HttpMethod = "PUT";
  Hashtable body = Hashtable::object();
  const User& u = *userDetails;
  // From here on a detail goes into the body only when it has a value, so the request names just
  // what is known. The test is for presence, not truth: a newsletter choice of false is still sent
  // as false.
  if (u.LoginName()) body["login_name"] = *u.LoginName();
  if (u.Name()) body["name"] = *u.Name();
  if (u.Gender()) body["gender"] = UserGenderName(*u.Gender());
  // Only the date is sent, for example 2001-03-09, without a time of day.
  if (u.Birthday()) body["birthday"] = u.Birthday()->ToString("yyyy-MM-dd");
  if (u.Zipcode()) body["zipcode"] = *u.Zipcode();
  if (u.Country()) body["country"] = *u.Country();
  if (u.Language()) {
    // The language is sent as its code, not as the name or number of the enum value.
    body["language"] = Foundation::Localization::LocalizationManager::GetLanguageCode(*u.Language());
  }
  if (u.TimeZone()) body["time_zone"] = *u.TimeZone();
  if (u.Avatar()) body["avatar"] = *u.Avatar();
  if (u.Coppa()) body["coppa"] = *u.Coppa();
  if (u.Newsletter()) body["newsletter"] = *u.Newsletter();
  _Parameters = std::move(body);
}

// ---- Sign-up and passwords -------------------------------------------------------------

UserUserSignUpEndpoint::UserUserSignUpEndpoint(std::string loginName, std::string password, std::string email,
                                               bool newsletter, Network::OAuthGate* gate)
    : Endpoint<UserUserSignUpDataJson>(false, gate) {
  // Only emptiness is checked here; unlike the search by e-mail, the format of the address is not.
  if (email.empty()) throw std::invalid_argument("'email' must not be null or empty");
  if (password.empty()) throw std::invalid_argument("'password' must not be null or empty");
  _DebugModuleName += ".User.User.SignUp";
  _URL = "/main/v2/user";
  _HttpMethod = "POST";
  Hashtable body = Hashtable::object();
  body["password"] = std::move(password);
  body["email"] = std::move(email);
  body["newsletter"] = newsletter;
  // An empty login name is left out instead of being sent as an empty text, which leaves the name
  // to the server.
  if (!loginName.empty()) body["login_name"] = std::move(loginName);
  _Parameters = std::move(body);
}

// Passes the reply on without testing its "data", so the callback must check that before using it.
void UserUserSignUpEndpoint::ProcessResponse(const Callback& callback) {
  callback(std::make_shared<UserUserSignUpDataJson>(ReadReply<UserUserSignUpDataJson>(_HTTPResponse.DataAsText())),
           nullptr);
}

// Resets the password of the user with that id. The overload without an id uses the "me" path and
// passes true to the base.
UserPasswordResetPasswordEndpoint::UserPasswordResetPasswordEndpoint(int32_t userId, Network::OAuthGate* gate)
    : Endpoint<>(false, gate) {
  _DebugModuleName += ".User.Password.ResetPassword";
  _URL = "/main/v1/user/" + std::to_string(userId) + "/password";
  _HttpMethod = "DELETE";
  // The request has no fields to send, so its parameters are an empty object.
  _Parameters = Hashtable::object();
}

UserPasswordResetPasswordEndpoint::UserPasswordResetPasswordEndpoint(Network::OAuthGate* gate)
    : Endpoint<>(true, gate) {
  _DebugModuleName += ".User.ResetPassword";
  _URL = "/main/v1/user/me/password";
  _HttpMethod = "DELETE";
  _Parameters = Hashtable::object();
}

// ---- E-mail and newsletter -----------------------------------------------------------

EmailAndNewsletterEndpoint::EmailAndNewsletterEndpoint(std::optional<std::string> email,
                                                       std::optional<bool> newsletter, Network::OAuthGate* gate)
    : Endpoint<>(true, gate) {
  _DebugModuleName += ".User.Mail";
  _URL = "/main/v1/user/me/email";
  _HttpMethod = "PUT";
  Hashtable body = Hashtable::object();
  // Only absence leaves a field out: an empty address that is present is sent as it is, and so is
  // a newsletter value of false. With both absent the body is an empty object.
  if (email) body["email"] = std::move(*email);
  if (newsletter) body["newsletter"] = *newsletter;
  _Parameters = std::move(body);
}

namespace {
// Returns its argument so that the check can stand inside the base initialiser and throw before
// the base is built. It refuses only an absent address; an empty one passes. The reference stays
// good because it refers to the constructor's own parameter.
const std::optional<std::string>& RequireEmail(const std::optional<std::string>& email) {
  if (!email) throw std::invalid_argument("\"email\" parameter cannot be null");
  return email;
}
}  // namespace

UserEmailNewsletterUpdateEmailEndpoint::UserEmailNewsletterUpdateEmailEndpoint(std::optional<std::string> email,
                                                                               Network::OAuthGate* gate)
    : EmailAndNewsletterEndpoint(RequireEmail(email), std::nullopt, gate) {}

// Passes no address, so the body holds the newsletter choice alone and leaves the e-mail
// unmentioned.
UserEmailNewsletterUpdateSubscriptionEndpoint::UserEmailNewsletterUpdateSubscriptionEndpoint(bool newsletter,
                                                                                             Network::OAuthGate* gate)
    : EmailAndNewsletterEndpoint(std::nullopt, newsletter, gate) {}

UserEmailNewsletterUpdateEndpoint::UserEmailNewsletterUpdateEndpoint(std::optional<std::string> email,
                                                                     bool newsletter, Network::OAuthGate* gate)
    : EmailAndNewsletterEndpoint(RequireEmail(email), newsletter, gate) {}

// ---- Searches ------------------------------------------------------------------------

namespace {
// Stricter than RequireEmail: this address becomes the search term, so it must be non-empty and
// well formed.
const std::string& RequireValidEmail(const std::string& email) {
  if (email.empty() || !Utils::EmailFormatValidator::IsValidEmail(email)) {
    throw std::invalid_argument(
        "'email' parameter cannot be null or empty, and it must have a valid email format");
  }
  return email;
}
const std::vector<int32_t>& RequireIds(const std::vector<int32_t>& ids) {
  if (ids.empty()) throw std::invalid_argument("'ids' parameter cannot be null or empty");
  return ids;
}
}  // namespace

UserSearchByEmailEndpoint::UserSearchByEmailEndpoint(std::string email, Extras extras, Network::OAuthGate* gate)
    : EndpointWithPaginatedResponse<UserSearchResult>(false, gate) {
  RequireValidEmail(email);
  _DebugModuleName += ".User.Search.SearchByEmail";
  // Encoding keeps the address one single value: a plus sign becomes %2B, where a bare one could
  // be read as a space.
  _URL = "/main/v1/users?email=" + Escaped(email) + SearchExtrasQuery(extras);
}

UserSearchByIdEndpoint::UserSearchByIdEndpoint(const std::vector<int32_t>& ids, Extras extras, int32_t offset,
                                               int32_t limit, Network::OAuthGate* gate)
    : EndpointWithPaginatedResponse<UserSearchResult>(false, gate) {
  RequireIds(ids);
  _DebugModuleName += ".User.Search.SearchById";
  std::string joined;
  // Ids keep their order and duplicates. For 50, 51 and 52 with offset 0 and limit 2, the query is
  // "ids=50,51,52", then any extras, then "&limit=2".
  for (int32_t id : ids) {
    if (!joined.empty()) joined += ",";
    joined += std::to_string(id);
  }
  _URL = "/main/v1/users?ids=" + joined + SearchExtrasQuery(extras) + PagingQuery(offset, limit);
}

BaseSearchByLoginEndpoint::BaseSearchByLoginEndpoint(Network::OAuthGate* gate)
    : EndpointWithPaginatedResponse<UserSearchResult>(false, gate) {}

// Appends to the address, so call it once, after the "?login=" part is in place.
void BaseSearchByLoginEndpoint::_AppendTail(Extras extras, int32_t offset, int32_t limit) {
  _URL += SearchExtrasQuery(extras) + PagingQuery(offset, limit);
  _HttpMethod = "GET";
}

// Compares UTF-16 units because a search by bytes could match half a character: "é" and "à" share
// their first UTF-8 byte, so forbidding one would refuse the other. An empty login has no
// forbidden character.
bool BaseSearchByLoginEndpoint::HasForbiddenCharacter(std::string_view login) {
  const std::u16string units = ostrel::Utf8ToUtf16(login);
  const std::u16string forbidden = ostrel::Utf8ToUtf16(kForbiddenChars);
  return units.find_first_of(forbidden) != std::u16string::npos;
}

std::string BaseSearchByLoginEndpoint::TooShortMessage(int minimum) {
  return "A login must be " + std::to_string(minimum) + " characters long minimum.";
}

std::string BaseSearchByLoginEndpoint::ForbiddenMessage() {
  return std::string(kForbiddenCharacterException) + std::string(kForbiddenChars);
}

namespace {
// The checks of one login of SearchByLoginEndpoint: empty, length, forbidden set.
void CheckLogin(const std::string& login, int minimum, bool forbiddenFirst,
                bool (*forbidden)(std::string_view), const std::string& tooShort, const std::string& forbiddenText) {
  if (login.empty()) throw std::invalid_argument(std::string(BaseSearchByLoginEndpoint::kNullOrEmptyLoginException));
  // The minimum must not be negative, as the cast would turn it into a huge length.
  const bool shortLogin = Length(login) < static_cast<size_t>(minimum);
  // The order decides only which message a login gets that is both too short and holds a forbidden
  // character; either way it is refused.
  if (forbiddenFirst) {
    if (forbidden(login)) throw std::invalid_argument(forbiddenText);
    if (shortLogin) throw std::invalid_argument(tooShort);
  } else {
    if (shortLogin) throw std::invalid_argument(tooShort);
    if (forbidden(login)) throw std::invalid_argument(forbiddenText);
  }
}
}  // namespace

SearchByLoginEndpoint::SearchByLoginEndpoint(const std::vector<std::string>& logins, Extras extras, int32_t offset,
                                             int32_t limit, Network::OAuthGate* gate)
    : BaseSearchByLoginEndpoint(gate) {
  // Refused first, since the loops below would all pass on an empty list and leave a search
  // without a login.
  if (logins.empty()) throw std::invalid_argument(std::string(kEmptyLoginArrayException));
  // Each check runs over the whole list before the next one.
  for (const std::string& login : logins) {
    if (login.empty()) throw std::invalid_argument(std::string(kNullOrEmptyLoginException));
  }
  // As the passes are separate, a short login at the end of the list is reported before a
  // forbidden character at its start.
  for (const std::string& login : logins) {
    if (Length(login) < static_cast<size_t>(kLoginMinimalLength)) {
      throw std::invalid_argument(TooShortMessage(kLoginMinimalLength));
    }
  }
  for (const std::string& login : logins) {
    if (HasForbiddenCharacter(login)) throw std::invalid_argument(ForbiddenMessage());
  }
  _DebugModuleName += ".User.Search";
  std::string joined;
  for (const std::string& login : logins) {
    if (!joined.empty()) joined += ",";
    // Each login is encoded before joining, so the commas between logins stay plain separators,
    // while one inside a login would become %2C.
    joined += Escaped(login);
  }
  _URL = "/main/v1/users?login=" + joined;
  _AppendTail(extras, offset, limit);
}

SearchByLoginEndpoint::SearchByLoginEndpoint(const std::string& login, Extras extras, int32_t offset, int32_t limit,
                                             Network::OAuthGate* gate)
    : BaseSearchByLoginEndpoint(gate) {
  // Length comes before the forbidden set, so one login gives the same error here as in a list.
  CheckLogin(login, kLoginMinimalLength, false, &HasForbiddenCharacter, TooShortMessage(kLoginMinimalLength),
             ForbiddenMessage());
  _DebugModuleName += ".User.Search";
  _URL = "/main/v1/users?login=" + Escaped(login);
  _AppendTail(extras, offset, limit);
}

UserSearchByLoginNameEndpoint::UserSearchByLoginNameEndpoint(const std::string& beginning, Extras extras,
                                                             int32_t offset, int32_t limit, Network::OAuthGate* gate)
    : BaseSearchByLoginEndpoint(gate) {
  // Here the forbidden set comes first: a short beginning with a forbidden character gets the
  // forbidden message, not the length one.
  CheckLogin(beginning, kLoginMinimalLength, true, &HasForbiddenCharacter, TooShortMessage(kLoginMinimalLength),
             ForbiddenMessage());
  _DebugModuleName += ".User.Search.SearchByLoginName";
  // The "%" stands for the rest of the name. It is added after the checks, so it counts neither
  // towards the length nor as a forbidden character, and is then encoded: "elena" is sent as
  // "elena%25".
  _URL = "/main/v1/users?login=" + Escaped(beginning + "%");
  _AppendTail(extras, offset, limit);
}

UserSearchByPartnerEndpoint::UserSearchByPartnerEndpoint(int32_t partnerId, const std::string& partnerUser,
                                                         Extras extras, Network::OAuthGate* gate)
    : EndpointWithPaginatedResponse<UserSearchResult>(false, gate) {
  // Only the partner's user name is checked; the partner id goes into the query as given.
  if (partnerUser.empty()) throw std::invalid_argument("'partnerUser' cannot be null or empty");
  _DebugModuleName += ".User.Search.SearchByPartner";
  _URL = "/main/v1/users?partner=" + std::to_string(partnerId) + "&partner_user=" + Escaped(partnerUser) +
         SearchExtrasQuery(extras);
}

}  // namespace KelvaneNet::Network::RestApi
