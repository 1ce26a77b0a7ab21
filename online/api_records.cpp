/*
 * Converts the reply structs of the REST API into the user, search and subscription values that
 * callers hold, and gives those values text, equality and hashes. A user's reply goes into
 * User::Builder, which leaves out empty text and unreadable dates; setters can change the builder,
 * Validate reports on it, and User copies its fields as they stand. Search results and
 * subscriptions are built straight from their replies. Equality and hash of a type rest on the
 * same fields, so a change to one must be made in the other.
 */
#include "online/api_records.h"

#include <algorithm>
#include <sstream>

#include "platform/engine/text/utf.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/localization_manager.h"

namespace KelvaneNet::Network::RestApi {
namespace {

using Utils::KelvLogger;
constexpr std::string_view kModule = "User.Builder";

// The reply structs hold plain strings, where a missing member and an empty one look alike; both
// become nullopt here.
std::optional<std::string> NoneWhenEmpty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// A date member of a reply: empty is absent; one that does not read is absent
// too, with a Warning naming the member (the value itself is personal data).
// A bad birthday is common enough in old accounts to be left out quietly.
std::optional<ostrel::DateTime> ReadDate(const std::string& text, std::string_view member, bool warn = true) {
  if (text.empty()) return std::nullopt;
  auto date = ParseApiDate(text);
  if (!date && warn) KelvLogger::Warning(kModule, "Unreadable date, left out", {{"member", std::string(member)}});
  return date;
}

User::BoardGame ToBoardGame(const BoardGameJson& json) {
  return {json.code, json.name, ReadDate(json.registered_date, "registered_date")};
}

// The braces fill OnlineGame by position, so the order here has to follow the order of its
// members. A date that does not read leaves the game in the list without it.
User::OnlineGame ToOnlineGame(const OnlineGameJson& json) {
  return {json.game, json.nbgames, json.karma, json.rankscore, json.rank, ReadDate(json.lastgame, "lastgame"),
          json.variant};
}

// Out has to be named by the caller, because it appears only in the result and cannot be deduced.
// The output keeps the input's order and length.
template <class Out, class In, class F>
std::vector<Out> Convert(const std::vector<In>& in, F convert) {
  std::vector<Out> out;
  out.reserve(in.size());
  for (const In& item : in) out.push_back(convert(item));
  return out;
}

// Keeps an absent list apart from an empty one: nullopt stays nullopt, and a list of no items
// stays a list.
template <class Out, class In, class F>
std::optional<std::vector<Out>> ConvertOptional(const std::optional<std::vector<In>>& in, F convert) {
  if (!in) return std::nullopt;
  return Convert<Out>(*in, convert);
}

std::string Text(const std::optional<std::string>& value) { return value.value_or(""); }
std::string Text(const std::optional<bool>& value) {
  if (!value) return "";
  return *value ? "True" : "False";
}
std::string Text(const std::optional<ostrel::DateTime>& value) { return value ? value->ToString("o") : ""; }
std::string Text(const std::optional<User::UserGender>& value) { return value ? UserGenderName(*value) : ""; }
std::string Text(const std::optional<Language>& value) {
  return value ? Foundation::Localization::LanguageName(*value) : "";
}
std::string Text(const User::BoardGame& game) {
  return "BoardGame(" + game.code + ", " + game.name + ", " + Text(game.registeredDate) + ")";
}
std::string Text(const User::OnlineGame& game) {
  std::ostringstream out;
  out << "OnlineGame(" << game.game << ", " << game.nbGames << ", " << game.karma << ", " << game.rankScore << ", "
      << game.rank << ", " << Text(game.lastGame) << ", " << game.variant << ")";
  return out.str();
}
// List elements of type string bind here directly; otherwise each would be copied into the
// optional overload.
std::string Text(const std::string& text) { return text; }
std::string Text(const UserPartnerPartnerData& partner) { return partner.ToString(); }
// An absent list prints as nothing and an empty one as "[]"; two items print as "[a, b]". The
// element overloads must stand above this template, because for std::string the argument-dependent
// lookup searches namespace std and would not find one declared further down.
template <class T>
std::string Text(const std::optional<std::vector<T>>& list) {
  if (!list) return "";
  std::string out = "[";
  for (size_t i = 0; i < list->size(); ++i) {
    if (i > 0) out += ", ";
    out += Text((*list)[i]);
  }
  return out + "]";
}

// Both texts are compared as UTF-16 units, not bytes, so two different accented letters that share
// a UTF-8 byte do not match each other. The forbidden set should hold characters of one unit,
// since a surrogate pair would be matched by either half.
bool HasForbiddenCharacter(std::string_view text, std::string_view forbidden) {
  const std::u16string units = ostrel::Utf8ToUtf16(text);
  const std::u16string set = ostrel::Utf8ToUtf16(forbidden);
  return std::any_of(units.begin(), units.end(), [&](char16_t c) { return set.find(c) != std::u16string::npos; });
}

}  // namespace

// Works in place and at every depth, so a null reads later as a missing member. Nulls that are
// array elements stay, because removing them would shift the positions of the others:
// {"a":null,"b":[null,{"c":null}]} becomes {"b":[null,{}]}.
void DropNullMembers(Json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end();) {
      if (it->is_null()) {
        // erase returns the iterator after the removed member, so the loop advances only in the
        // other branch; advancing here too would skip a member.
        it = value.erase(it);
      } else {
        DropNullMembers(*it);
        ++it;
      }
    }
  } else if (value.is_array()) {
    for (Json& element : value) DropNullMembers(element);
  }
}

// Tries a fixed list of formats and returns the first that fits, or nullopt. The zoned formats are
// reached only when no plain one fits: "2024-05-01" is taken by the last plain format, while
// "2024-05-01T10:00:00Z" fails them all because of its Z and goes on to the zoned list.
std::optional<ostrel::DateTime> ParseApiDate(std::string_view text) {
  using ostrel::DateTime;
  using ostrel::DateTimeStyles;
  static constexpr std::string_view kZoned[] = {
      "yyyy-MM-dd'T'HH:mm:ssK", "yyyy-MM-dd'T'HH:mm:ss.FFFFFFFK", "yyyy-MM-dd HH:mm:ssK",
      "yyyy-MM-dd HH:mm:ss.FFFFFFFK", "yyyy-MM-dd'T'HH:mmK",
  };
  static constexpr std::string_view kPlain[] = {
      "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss.FFFFFFF", "yyyy-MM-dd HH:mm:ss",
      "yyyy-MM-dd HH:mm:ss.FFFFFFF", "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
  };
  // Anything over 64 bytes is refused before up to twelve parse attempts are spent on it.
  if (text.size() > 64) return std::nullopt;
  for (std::string_view format : kPlain) {
    if (auto date = DateTime::ParseExact(text, format)) return date;
  }
  for (std::string_view format : kZoned) {
    if (auto date = DateTime::ParseExact(text, format, DateTimeStyles::RoundtripKind)) return date;
  }
  return std::nullopt;
}

// FNV-1a over the bytes, giving the same result in each run, which std::hash does not promise. The
// arithmetic is unsigned because it is meant to wrap, and the bytes are read as unsigned char so
// that values above 127 are not sign-extended. Empty text gives the start value 2166136261, which
// is -2128831035 as int32_t.
int32_t TextHash(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return static_cast<int32_t>(hash);
}

// ---- UserPartnerPartnerData ----------------------------------------------------------

UserPartnerPartnerData::UserPartnerPartnerData(int32_t partnerId, std::optional<std::string> partnerUser,
                                               std::optional<ostrel::DateTime> createdAt)
    : _partnerId(partnerId), _partnerUser(std::move(partnerUser)), _createdAt(createdAt) {}

// The creation date takes no part: the same partner and partner user are equal whenever the link
// was made. An absent partner user differs from an empty one.
bool UserPartnerPartnerData::Equals(const UserPartnerPartnerData& other) const {
  return _partnerId == other._partnerId && _partnerUser == other._partnerUser;
}

// Leaves the date out as Equals does, so that equal values get equal hashes. Without a partner
// user the hash is the id itself.
int32_t UserPartnerPartnerData::GetHashCode() const {
  return _partnerUser ? (_partnerId ^ TextHash(*_partnerUser)) : _partnerId;
}

std::string UserPartnerPartnerData::ToString() const {
  return "Partner(" + std::to_string(_partnerId) + ", " + _partnerUser.value_or("") + ")";
}

// ---- User ------------------------------------------------------------------------

const char* UserGenderName(User::UserGender gender) {
  switch (gender) {
    case User::UserGender::MALE:
      return "MALE";
    case User::UserGender::FEMALE:
      return "FEMALE";
    case User::UserGender::UNSPECIFIED:
      return "UNSPECIFIED";
  }
  // Reached only by a value outside the three enumerators, for instance one cast from an integer.
  return "UNSPECIFIED";
}

// The match is exact, case included: "male" gives nullopt.
std::optional<User::UserGender> UserGenderFromName(std::string_view name) {
  if (name == "MALE") return User::UserGender::MALE;
  if (name == "FEMALE") return User::UserGender::FEMALE;
  if (name == "UNSPECIFIED") return User::UserGender::UNSPECIFIED;
  return std::nullopt;
}

// Copies each field, so the builder stays usable afterwards. Nothing is checked here; Validate is
// a separate step.
User::User(const Builder& b)
    : _email(b._email),
      _loginName(b._loginName),
      _password(b._password),
      _name(b._name),
      _gender(b._gender),
      _birthday(b._birthday),
      _zipcode(b._zipcode),
      _country(b._country),
      _language(b._language),
      _timeZone(b._timeZone),
      _coppa(b._coppa),
      _newsletter(b._newsletter),
      _avatar(b._avatar),
      _sendSignUpEmail(b._sendSignUpEmail),
      _wc(b._wc),
      _userId(b._userId),
      _emailValid(b._emailValid),
      _postedMsgCount(b._postedMsgCount),
      _lastPostId(b._lastPostId),
      _validated(b._validated),
      _joinDate(b._joinDate),
      _lastVisit(b._lastVisit),
      _features(b._features),
      _boardGames(b._boardGames),
      _onlineGames(b._onlineGames),
      _partners(b._partners) {}

// Builds "name: value" pairs joined by commas, with an empty value for an absent field. The
// password is not among the pairs, but email, name and birthday are, so the result is personal
// data and should be handled as such.
std::string User::ToString() const {
  std::vector<std::pair<const char*, std::string>> pairs = {
      {"_email", Text(_email)},
      {"_loginName", Text(_loginName)},
      {"_name", Text(_name)},
      {"_gender", Text(_gender)},
      {"_birthday", Text(_birthday)},
      {"_zipcode", Text(_zipcode)},
      {"_country", Text(_country)},
      {"_language", Text(_language)},
      {"_timeZone", Text(_timeZone)},
      {"_coppa", Text(_coppa)},
      {"_newsletter", Text(_newsletter)},
      {"_avatar", Text(_avatar)},
      {"_sendSignUpEmail", Text(_sendSignUpEmail)},
      {"_wc", Text(_wc)},
      {"_userId", std::to_string(_userId)},
      {"_emailValid", Text(_emailValid)},
      {"_postedMsgCount", std::to_string(_postedMsgCount)},
      {"_lastPostId", std::to_string(_lastPostId)},
      {"_validated", Text(_validated)},
      {"_joinDate", Text(_joinDate)},
      {"_lastVisit", Text(_lastVisit)},
      {"_features", Text(_features)},
      {"_boardGames", Text(_boardGames)},
      {"_onlineGames", Text(_onlineGames)},
      {"_partners", Text(_partners)},
      {"Newsletter", Text(_newsletter)},
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += ", ";
    out += name;
    out += ": ";
    out += value;
  }
  return out;
}

// ---- User::Builder ---------------------------------------------------------------

User::Builder::Builder(const UserDetailsJson& user) {
  _userId = user.user_id;
  _postedMsgCount = user.posted_msg_count;
  _lastPostId = user.last_post_id;
  _loginName = NoneWhenEmpty(user.login_name);
  _country = NoneWhenEmpty(user.country);
  _timeZone = NoneWhenEmpty(user.time_zone);
  _avatar = NoneWhenEmpty(user.avatar);
  _zipcode = NoneWhenEmpty(user.zipcode);
  _email = NoneWhenEmpty(user.email);
  _name = NoneWhenEmpty(user.name);
  _emailValid = user.email_valid;
  _validated = user.validated;
  _coppa = user.coppa;
  // Empty text is not looked up, so the language stays absent instead of taking whatever the
  // lookup gives for an empty name.
  if (!user.language.empty()) {
    _language = Foundation::Localization::LocalizationManager::GetLanguageFromString(user.language);
  }
  _joinDate = ReadDate(user.join_date, "join_date");
  _lastVisit = ReadDate(user.last_visit, "last_visit");
  if (!user.gender.empty()) {
    _gender = UserGenderFromName(user.gender);
    // Empty text passes without a word; only a name that was sent and not recognised is reported,
    // cut to its first 32 bytes to keep the log entry short.
    if (!_gender) KelvLogger::Warning(kModule, "Unknown gender, left out", {{"gender", user.gender.substr(0, 32)}});
  }
  _features = user.features;
  _boardGames = ConvertOptional<BoardGame>(user.boardgames, ToBoardGame);
  _onlineGames = ConvertOptional<OnlineGame>(user.onlinegames, ToOnlineGame);
  // The lambda is needed because the partner's date has to be parsed while the other two members
  // pass through unchanged.
  _partners = ConvertOptional<UserPartnerPartnerData>(user.partners, [](const PartnerJson& p) {
    return UserPartnerPartnerData(p.partner_id, p.partner_user_id, ReadDate(p.created_at, "created_at"));
  });
  _birthday = ReadDate(user.birthday, "birthday", false);
}

// The setters replace the value without checking it and return the builder, so calls can be
// chained. Passing nullopt to one that takes an optional clears the field.
User::Builder& User::Builder::Email(std::optional<std::string> value) { _email = std::move(value); return *this; }
User::Builder& User::Builder::LoginName(std::optional<std::string> value) { _loginName = std::move(value); return *this; }
User::Builder& User::Builder::Password(std::optional<std::string> value) { _password = std::move(value); return *this; }
User::Builder& User::Builder::Name(std::optional<std::string> value) { _name = std::move(value); return *this; }
User::Builder& User::Builder::Gender(std::optional<UserGender> value) { _gender = value; return *this; }
User::Builder& User::Builder::Birthday(std::optional<ostrel::DateTime> value) { _birthday = value; return *this; }
User::Builder& User::Builder::Zipcode(std::optional<std::string> value) { _zipcode = std::move(value); return *this; }
User::Builder& User::Builder::Country(std::optional<std::string> value) { _country = std::move(value); return *this; }
User::Builder& User::Builder::Language(std::optional<RestApi::Language> value) { _language = value; return *this; }
User::Builder& User::Builder::TimeZone(std::optional<std::string> value) { _timeZone = std::move(value); return *this; }
User::Builder& User::Builder::Coppa(std::optional<bool> value) { _coppa = value; return *this; }
User::Builder& User::Builder::Newsletter(std::optional<bool> value) { _newsletter = value; return *this; }
User::Builder& User::Builder::Avatar(std::optional<std::string> value) { _avatar = std::move(value); return *this; }
User::Builder& User::Builder::SendSignUpEmail(std::optional<bool> value) { _sendSignUpEmail = value; return *this; }
User::Builder& User::Builder::WC(std::optional<std::string> value) { _wc = std::move(value); return *this; }
// A plain integer cannot be cleared through its setter; zero is stored like any other number.
User::Builder& User::Builder::UserId(int32_t value) { _userId = value; return *this; }
User::Builder& User::Builder::EmailValid(std::optional<bool> value) { _emailValid = value; return *this; }
User::Builder& User::Builder::PostMsgCount(int32_t value) { _postedMsgCount = value; return *this; }
User::Builder& User::Builder::LastPostId(int32_t value) { _lastPostId = value; return *this; }
User::Builder& User::Builder::Validated(bool value) { _validated = value; return *this; }
User::Builder& User::Builder::JoinDate(ostrel::DateTime value) { _joinDate = value; return *this; }
User::Builder& User::Builder::LastVisit(ostrel::DateTime value) { _lastVisit = value; return *this; }
User::Builder& User::Builder::Features(std::optional<std::vector<std::string>> value) { _features = std::move(value); return *this; }
User::Builder& User::Builder::BoardGames(std::optional<std::vector<BoardGame>> value) { _boardGames = std::move(value); return *this; }
User::Builder& User::Builder::OnlineGames(std::optional<std::vector<OnlineGame>> value) { _onlineGames = std::move(value); return *this; }
User::Builder& User::Builder::Partners(std::optional<std::vector<UserPartnerPartnerData>> value) { _partners = std::move(value); return *this; }

// Returns nullopt when there is nothing to report, so a present list holds at least one error.
// Checking goes on after the first failure: a login name that is too long and also has a forbidden
// character gives two entries. Absent fields are skipped, not reported as missing.
std::optional<std::vector<User::Builder::BuilderErrors>> User::Builder::Validate() const {
  std::vector<BuilderErrors> errors;
  auto lengthReason = [](const char* what, int min, int max) {
    return std::string("User ") + what + " length must be not be less than " + std::to_string(min) +
           " characters and more than " + std::to_string(max) + " characters";
  };
  if (_loginName) {
    // Length is counted in UTF-16 units, not bytes: "é" takes two bytes in UTF-8 but counts as 1,
    // and an emoji of four bytes counts as 2. Both limits are themselves allowed.
    const size_t length = ostrel::Utf16Length(*_loginName);
    if (length < kLoginNameMinimalLength || length > kLoginNameMaximalLength) {
      errors.emplace_back("LoginName", lengthReason("LoginName", kLoginNameMinimalLength, kLoginNameMaximalLength));
    }
    if (HasForbiddenCharacter(*_loginName, kLoginNameForbbidenCharacters)) {
      errors.emplace_back("LoginName", "User LoginName cannot contain any character in the following set : '" +
                                           std::string(kLoginNameForbbidenCharacters) + "'");
    }
  }
  if (_name) {
    const size_t length = ostrel::Utf16Length(*_name);
    if (length < kNameMinimalLength || length > kNameMaximalLength) {
      errors.emplace_back("Name", lengthReason("Name", kNameMinimalLength, kNameMaximalLength));
    }
  }
  if (errors.empty()) return std::nullopt;
  return errors;
}

// ---- UserSearchResult ------------------------------------------------------------

UserSearchResult::UserSearchResult(int32_t userId, std::string loginName, std::string avatar,
                                   std::vector<std::string> features, std::vector<BoardGame> boardGames,
                                   std::vector<OnlineGame> onlineGames)
    : _loginName(std::move(loginName)),
      _userId(userId),
      _avatar(std::move(avatar)),
      _features(std::move(features)),
      _boardGames(std::move(boardGames)),
      _onlineGames(std::move(onlineGames)) {}

// Unlike User, a search result does not tell an absent list from an empty one: all three lists
// become empty when the reply leaves them out, so readers need no null check.
UserSearchResult::UserSearchResult(const SearchUserJson& user)
    : _loginName(user.login_name),
      _userId(user.user_id),
      _avatar(user.avatar),
      _features(user.features.value_or(std::vector<std::string>{})),
      _boardGames(Convert<BoardGame>(user.boardgames.value_or(std::vector<BoardGameJson>{}), ToBoardGame)),
      _onlineGames(Convert<OnlineGame>(user.onlinegames.value_or(std::vector<OnlineGameJson>{}), ToOnlineGame)) {}

UserSearchResult UserSearchResult::FromJson(const Json& element) {
  return UserSearchResult(ReadReplyValue<SearchUserJson>(element));
}

// ---- UserSubscriptionGetSubscriptionData -------------------------------------------

bool UserSubscriptionGetSubscriptionData::Subscription::Equals(const Subscription& other) const {
  return Id == other.Id && Name == other.Name && Description == other.Description;
}

// Absent text counts as 0, while empty text counts as its own hash, in line with Equals, which
// tells them apart. Multiplying between the two steps makes swapped name and description normally
// hash differently. With Id 1 and both texts absent the result is 397 * 397 = 157609.
int32_t UserSubscriptionGetSubscriptionData::Subscription::GetHashCode() const {
  const uint32_t name = Name ? static_cast<uint32_t>(TextHash(*Name)) : 0u;
  const uint32_t description = Description ? static_cast<uint32_t>(TextHash(*Description)) : 0u;
  uint32_t hash = static_cast<uint32_t>(Id) * 397u;
  hash ^= name;
  hash *= 397u;
  hash ^= description;
  return static_cast<int32_t>(hash);
}

UserSubscriptionGetSubscriptionData::UserSubscriptionGetSubscriptionData(
    std::optional<std::vector<Subscription>> subscriptions)
    : _subscriptions(std::move(subscriptions)) {}

UserSubscriptionGetSubscriptionData::UserSubscriptionGetSubscriptionData(
    const UserSubscriptionGetSubscriptionJson& reply) {
  // The list is stored even when the reply has no data or no subscriptions, so a value built from
  // a reply is always present, if perhaps empty. An absent list can come only from the other
  // constructor.
  std::vector<Subscription> list;
  if (reply.data && reply.data->subscriptions) {
    for (const SubscriptionJson& s : *reply.data->subscriptions) list.push_back({s.id, s.name, s.description});
  }
  _subscriptions = std::move(list);
}

// False means either that the id is not in the list or that there is no list at all.
bool UserSubscriptionGetSubscriptionData::Contains(int32_t id) const {
  if (!_subscriptions) return false;
  return std::any_of(_subscriptions->begin(), _subscriptions->end(),
                     [id](const Subscription& s) { return s.Id == id; });
}

// Compares the lists as sets. Each must lie within the other: {A} lies within {A, B} but not the
// reverse, so they differ, while {A, A, B} equals {B, A}. An absent list equals only another
// absent one, not an empty one. Each element is searched for in the other list, so the cost grows
// with the product of their lengths.
bool UserSubscriptionGetSubscriptionData::Equals(const UserSubscriptionGetSubscriptionData& other) const {
  if (!_subscriptions || !other._subscriptions) return !_subscriptions && !other._subscriptions;
  auto within = [](const std::vector<Subscription>& a, const std::vector<Subscription>& b) {
    return std::all_of(a.begin(), a.end(),
                       [&](const Subscription& s) { return std::find(b.begin(), b.end(), s) != b.end(); });
  };
  return within(*_subscriptions, *other._subscriptions) && within(*other._subscriptions, *_subscriptions);
}

int32_t UserSubscriptionGetSubscriptionData::GetHashCode() const {
  // An empty list hashes to 0 as well, though Equals tells it from an absent one; unequal values
  // may share a hash.
  if (!_subscriptions) return 0;
  // Order- and repeat-free: XOR of the distinct subscriptions' hashes.
  std::vector<Subscription> distinct;
  // Repeats must go before the XOR, because equal hashes cancel out: {A, A} would give 0 and {A}
  // the hash of A, although Equals calls the two lists equal.
  for (const Subscription& s : *_subscriptions) {
    if (std::find(distinct.begin(), distinct.end(), s) == distinct.end()) distinct.push_back(s);
  }
  uint32_t hash = 0;
  for (const Subscription& s : distinct) hash ^= static_cast<uint32_t>(s.GetHashCode());
  return static_cast<int32_t>(hash);
}

}  // namespace KelvaneNet::Network::RestApi
