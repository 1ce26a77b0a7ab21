/*
 * Declares two layers of types for the REST endpoints: plain structs that mirror the JSON replies,
 * and the records that callers keep. Reply text goes through ReadReply, which parses it, strips
 * nulls and fills a struct through the OSTREL_FIELDS lists near the end. A record constructor, or
 * User::Builder for accounts, then turns that struct into a record, reading date text as DateTime
 * on the way. The structs therefore follow the wire, while the records follow what callers need,
 * and the two differ in member names, defaults and in whether an absent list stays absent.
 */
#pragma once
// The records the REST endpoints hand to their callers, and the reply shapes
// they are read from (member names are the wire names). A missing member
// reads as 0, false or empty, and so does a null one; a member of the wrong
// type makes the whole reply unreadable (JsonError), which the endpoints
// report as a failed request. Records are immutable once built.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/io/json_utility.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/text/date_time.h"
#include "sdk/core/holders.h"
#include "sdk/core/localization.h"

namespace KelvaneNet::Network::RestApi {

using Json = ostrel::Json;
using Language = Foundation::Localization::Language;

// ---- Reply shapes -------------------------------------------------------------------

// The page links of a search reply: full addresses, or absent.
struct Links {
  std::optional<std::string> first;
  std::optional<std::string> last;
  std::optional<std::string> next;
  std::optional<std::string> prev;
};

// The date comes twice, as text and as a number, but User::BoardGame has room for one. The text
// member alone is enough to fill it: "2020-05-06" without registered_date_ts gives a
// registeredDate in month 5.
struct BoardGameJson {
  std::string code;
  std::string name;
  std::string registered_date;
  int64_t registered_date_ts = 0;
};

// The lower-case names must stay as they are, because they are matched against the reply; the
// camel-case forms such as nbGames exist only in User::OnlineGame.
struct OnlineGameJson {
  std::string game;
  int32_t nbgames = 0;
  int32_t karma = 0;
  float rankscore = 0.0f;
  int32_t rank = 0;
  std::string lastgame;
  std::string variant;
  int64_t lastgame_ts = 0;
};

struct PartnerJson {
  int32_t partner_id = 0;
  std::string partner_user_id;
  std::string created_at;
};

// "data"."user" of a user details reply.
struct UserDetailsJson {
  // As a plain integer this cannot tell a missing id from an id of 0. Code that needs the
  // difference has to look before this struct is filled.
  int32_t user_id = 0;
  std::string login_name;
  std::string country;
  // Not optional, so a reply without the member gives false. User::EmailValid is then present and
  // false rather than absent, and the same goes for validated and coppa.
  bool email_valid = false;
  std::string language;
  std::string time_zone;
  int32_t posted_msg_count = 0;
  int32_t last_post_id = 0;
  bool validated = false;
  std::string avatar;
  int64_t join_date_ts = 0;
  std::string join_date;
  std::string join_date_cet;
  int64_t last_visit_ts = 0;
  std::string last_visit;
  std::string last_visit_cet;
  std::string zipcode;
  std::string birthday;
  std::string email;
  std::string gender;
  bool coppa = false;
  std::string name;
  // Optional lists keep "not sent" apart from "sent but empty". User preserves that difference, so
  // its callers must test for presence before they iterate.
  std::optional<std::vector<std::string>> features;
  std::optional<std::vector<BoardGameJson>> boardgames;
  std::optional<std::vector<OnlineGameJson>> onlinegames;
  std::optional<std::vector<PartnerJson>> partners;
};

// The payload has its own optional inside the optional data of the reply. {"data":{}} gives a
// present data with an absent user, so both levels need a check before the user is read.
struct UserUserGetUserDetailsData {
  std::optional<UserDetailsJson> user;
};

// The common form of a reply: an error flag, a status number and the payload. The nested Data
// alias lets code written against any such reply type name its payload as T::Data, so a new reply
// type should provide it too.
struct UserUserGetUserDetailsDataJson {
  using Data = UserUserGetUserDetailsData;
  bool error = false;
  int32_t status = 0;
  // Stays absent when the reply carries no payload, as in {"error":false}. An error of false is
  // therefore no promise that data can be dereferenced.
  std::optional<Data> data;
};

// One user of a search page.
struct SearchUserJson {
  int32_t user_id = 0;
  std::string login_name;
  std::string avatar;
  std::optional<std::vector<std::string>> features;
  std::optional<std::vector<BoardGameJson>> boardgames;
  std::optional<std::vector<OnlineGameJson>> onlinegames;
};

struct UserSearchSearchData {
  int32_t total = 0;
  // The leading underscore is part of the wire name. Dropping it here and in the field list would
  // make the links read as absent, without an error.
  std::optional<Links> _links;
  std::optional<std::vector<SearchUserJson>> users;
};

struct UserSearchSearchDataJson {
  using Data = UserSearchSearchData;
  bool error = false;
  int32_t status = 0;
  std::optional<Data> data;
};

struct SubscriptionJson {
  int32_t id = 0;
  std::string name;
  std::string description;
};

struct UserSubscriptionGetSubscriptionJsonData {
  std::optional<std::vector<SubscriptionJson>> subscriptions;
};

// Has the same members as the other replies in a different order. Code that initialises these
// structs by position cannot be shared between them; reading from JSON goes by name and does not
// care.
struct UserSubscriptionGetSubscriptionJson {
  using Data = UserSubscriptionGetSubscriptionJsonData;
  std::optional<Data> data;
  bool error = false;
  int32_t status = 0;
};

struct UserUserSignUpData {
  int32_t user_id = 0;
  std::string login_name;
};

struct UserUserSignUpDataJson {
  using Data = UserUserSignUpData;
  bool error = false;
  int32_t status = 0;
  std::optional<Data> data;
};

// Showcase replies: part of the API's vocabulary; nothing here requests them.
struct ShowcaseProductTile {
  int32_t width = 0;
  int32_t height = 0;
  std::string image_url;
};

struct ShowcaseProductImage {
  std::string image_url;
  std::string thumb_url;
};

struct ShowcaseProductVideo {
  std::string video_url;
  std::string thumb_url;
};

struct ShowcaseProductAward {
  std::string name;
  std::string image_url;
};

struct ShowcaseProductGetBannerData {
  using Tile = ShowcaseProductTile;
  using Image = ShowcaseProductImage;
  using Video = ShowcaseProductVideo;
  using Award = ShowcaseProductAward;
  int32_t id = 0;
  std::string name;
  std::string description;
  // Text here, whereas the status of the surrounding reply is an integer. A number sent in this
  // place would be a member of the wrong type and would make the whole reply unreadable.
  std::string status;
  std::string icon_url;
  std::string banner_url;
  std::string shop_digital_url;
  std::string shop_physical_url;
  std::optional<Tile> tile;
  // These three lists are plain vectors, unlike the optional ones in UserDetailsJson, so a missing
  // list and an empty one look the same to the reader.
  std::vector<Image> images;
  std::vector<Video> videos;
  std::vector<Award> awards;
};

struct ShowcaseProductGetBannerDataJsonData {
  std::optional<ShowcaseProductGetBannerData> product;
};

struct ShowcaseProductGetBannerDataJson {
  using Data = ShowcaseProductGetBannerDataJsonData;
  int32_t status = 0;
  bool error = false;
  std::optional<Data> data;
};

struct ApiShowcaseInterstitialOrGamesData {
  std::vector<ShowcaseProductGetBannerData> products;
};

struct ApiShowcaseInterstitialOrGamesResponse {
  using Data = ApiShowcaseInterstitialOrGamesData;
  int32_t status = 0;
  bool error = false;
  std::optional<Data> data;
};

// Reads a reply shape from text. Null members are dropped first, so they read
// like missing ones. Throws ostrel::JsonError for text that is not JSON or a
// member of the wrong type.
template <class T>
T ReadReply(std::string_view text);
// The same from a parsed value.
template <class T>
T ReadReplyValue(Json value);

// Removes every null member of every object, at any depth.
void DropNullMembers(Json& value);

// The platform's general date-and-time reading for the API's dates: ISO 8601
// forms ("2021-03-04T05:06:07Z", with an offset or fractions, or a blank
// instead of "T"), and a bare date. None for anything else.
std::optional<ostrel::DateTime> ParseApiDate(std::string_view text);

// ---- Records ----------------------------------------------------------------------

// A link between the account and an account at a partner service.
class UserPartnerPartnerData {
 public:
  UserPartnerPartnerData() = default;
  // The creation date may be left out without affecting comparisons, because Equals ignores it: a
  // partner 3, "xbox-1" with a date equals one without.
  UserPartnerPartnerData(int32_t partnerId, std::optional<std::string> partnerUser,
                         std::optional<ostrel::DateTime> createdAt = std::nullopt);

  int32_t PartnerId() const { return _partnerId; }
  const std::optional<std::string>& PartnerUser() const { return _partnerUser; }
  const std::optional<ostrel::DateTime>& CreatedAt() const { return _createdAt; }

  // Partner id and partner user (ordinal) only.
  bool Equals(const UserPartnerPartnerData& other) const;
  bool operator==(const UserPartnerPartnerData& other) const { return Equals(other); }
  // Has to leave out the creation date just as Equals does, or equal links would hash differently.
  // With no partner user the result is the partner id itself, so an id of 3 hashes to 3.
  int32_t GetHashCode() const;
  // "Partner(<id>, <partner user>)".
  std::string ToString() const;

 private:
  int32_t _partnerId = 0;
  std::optional<std::string> _partnerUser;
  std::optional<ostrel::DateTime> _createdAt;
};

// An account as a read-only record. The constructor is private, so a User comes from
// User::Builder, whose Build result holds it as a shared pointer. Text, dates, flags and lists use
// an absent optional for "not known", while the three integers use -1. A new field needs a place
// in this class, in the builder and in the copy between them, and a decision on whether ToString
// may show it.
class User {
 public:
  // Replies carry the gender as the name of the enumerator, for example "FEMALE". Renaming an
  // enumerator therefore has to leave the mapping in UserGenderFromName intact, or known genders
  // would start to read as absent.
  enum class UserGender { MALE = 0, FEMALE = 1, UNSPECIFIED = 2 };

  struct BoardGame {
    std::string code;
    std::string name;
    std::optional<ostrel::DateTime> registeredDate;
    // Compares all three members, date included, so the same game registered on two dates is
    // unequal. This is stricter than User, which looks at the id alone.
    bool operator==(const BoardGame&) const = default;
  };

  struct OnlineGame {
    std::string game;
    int32_t nbGames = 0;
    int32_t karma = 0;
    float rankScore = 0.0f;
    int32_t rank = 0;
    std::optional<ostrel::DateTime> lastGame;
    std::string variant;
    // Compares memberwise, and rankScore exactly, with no tolerance: two scores that differ only
    // by rounding make the games unequal.
    bool operator==(const OnlineGame&) const = default;
  };

  // Only declared here because the private constructor needs the name. The definition comes after
  // the class, where User is complete for the Utils::Builder<User> base.
  class Builder;

  const std::optional<std::string>& Email() const { return _email; }
  const std::optional<std::string>& LoginName() const { return _loginName; }
  // Present only when the caller put it on the builder, for a sign-up for instance. A user details
  // reply has no such member, so users read from the server have none; the same is true of
  // Newsletter.
  const std::optional<std::string>& Password() const { return _password; }
  const std::optional<std::string>& Name() const { return _name; }
  const std::optional<UserGender>& Gender() const { return _gender; }
  const std::optional<ostrel::DateTime>& Birthday() const { return _birthday; }
  const std::optional<std::string>& Zipcode() const { return _zipcode; }
  const std::optional<std::string>& Country() const { return _country; }
  // The type is written RestApi::Language because the accessor of the same name hides the alias
  // inside this class. The unqualified name would find the function and not compile.
  const std::optional<RestApi::Language>& Language() const { return _language; }
  const std::optional<std::string>& TimeZone() const { return _timeZone; }
  const std::optional<bool>& Coppa() const { return _coppa; }
  const std::optional<bool>& Newsletter() const { return _newsletter; }
  const std::optional<std::string>& Avatar() const { return _avatar; }
  const std::optional<bool>& SendSignUpEmail() const { return _sendSignUpEmail; }
  const std::optional<std::string>& WC() const { return _wc; }
  int32_t UserId() const { return _userId; }
  const std::optional<bool>& EmailValid() const { return _emailValid; }
  int32_t PostedMsgCount() const { return _postedMsgCount; }
  int32_t LastPostId() const { return _lastPostId; }
  const std::optional<bool>& Validated() const { return _validated; }
  const std::optional<ostrel::DateTime>& JoinDate() const { return _joinDate; }
  const std::optional<ostrel::DateTime>& LastVisit() const { return _lastVisit; }
  const std::optional<std::vector<std::string>>& Features() const { return _features; }
  const std::optional<std::vector<BoardGame>>& Boardgames() const { return _boardGames; }
  const std::optional<std::vector<OnlineGame>>& Onlinegames() const { return _onlineGames; }
  const std::optional<std::vector<UserPartnerPartnerData>>& Partners() const { return _partners; }

  // Same user id.
  bool Equals(const User& other) const { return _userId == other._userId; }
  bool operator==(const User& other) const { return Equals(other); }
  // Using the id itself keeps the hash in step with Equals: users with id 4 hash to 4 whatever
  // their login names are.
  int32_t GetHashCode() const { return _userId; }
  // "name: value" pairs of every field but the password, then "Newsletter".
  // Holds personal data: keep it out of Info logs.
  std::string ToString() const;

 private:
  // The generic builder base creates the record, so it needs access to the private constructor.
  // Without this line Build could not construct a User.
  friend class Utils::Builder<User>;
  explicit User(const Builder& builder);

  std::optional<std::string> _email;
  std::optional<std::string> _loginName;
  std::optional<std::string> _password;
  std::optional<std::string> _name;
  std::optional<UserGender> _gender;
  std::optional<ostrel::DateTime> _birthday;
  std::optional<std::string> _zipcode;
  std::optional<std::string> _country;
  std::optional<RestApi::Language> _language;
  std::optional<std::string> _timeZone;
  std::optional<bool> _coppa;
  std::optional<bool> _newsletter;
  std::optional<std::string> _avatar;
  std::optional<bool> _sendSignUpEmail;
  std::optional<std::string> _wc;
  // Holds -1 until the builder is given an id. Since equality looks at nothing else, two users
  // that were both built without an id compare equal, which matters before putting such users in a
  // set or map.
  int32_t _userId = -1;
  std::optional<bool> _emailValid;
  int32_t _postedMsgCount = -1;
  int32_t _lastPostId = -1;
  std::optional<bool> _validated;
  std::optional<ostrel::DateTime> _joinDate;
  std::optional<ostrel::DateTime> _lastVisit;
  std::optional<std::vector<std::string>> _features;
  std::optional<std::vector<BoardGame>> _boardGames;
  std::optional<std::vector<OnlineGame>> _onlineGames;
  std::optional<std::vector<UserPartnerPartnerData>> _partners;
};

const char* UserGenderName(User::UserGender gender);
// Returns none for an unknown name instead of throwing, which is what lets the builder drop a bad
// gender and still keep the rest of the user.
std::optional<User::UserGender> UserGenderFromName(std::string_view name);

// Collects the fields of a User one at a time. The setters return the builder so that calls can be
// chained, Validate lists the broken rules without changing anything, and Build makes the record.
// Build(true) gives an error when Validate finds one, so a caller that wants the rules enforced
// must pass true.
class User::Builder : public Utils::Builder<User> {
 public:
  // Both bounds are inclusive: 5 and 50 characters pass, 4 and 51 do not. The reason text in the
  // validation error quotes the same two numbers, so a change here must show up there.
  static constexpr int kLoginNameMinimalLength = 5;
  static constexpr int kLoginNameMaximalLength = 50;
  // Inclusive as well, so names of 5 and of 80 characters pass and one of 81 fails. Names are not
  // checked for forbidden characters.
  static constexpr int kNameMinimalLength = 5;
  static constexpr int kNameMaximalLength = 80;
  // UTF-8 text; the ninth character is U+00A7.
  static constexpr std::string_view kLoginNameForbbidenCharacters = "()#|@^*%\xC2\xA7!?:;.,$~";

  // Starts with each optional absent and the integers at -1. Such a builder already passes
  // Validate, because absent names are not checked.
  Builder() = default;
  // From a user details reply's "data"."user". An unknown gender or a date
  // that does not read leaves that member absent, with a Warning.
  explicit Builder(const UserDetailsJson& user);

  Builder& Email(std::optional<std::string> value);
  Builder& LoginName(std::optional<std::string> value);
  Builder& Password(std::optional<std::string> value);
  Builder& Name(std::optional<std::string> value);
  Builder& Gender(std::optional<UserGender> value);
  Builder& Birthday(std::optional<ostrel::DateTime> value);
  Builder& Zipcode(std::optional<std::string> value);
  Builder& Country(std::optional<std::string> value);
  Builder& Language(std::optional<RestApi::Language> value);
  Builder& TimeZone(std::optional<std::string> value);
  Builder& Coppa(std::optional<bool> value);
  Builder& Newsletter(std::optional<bool> value);
  Builder& Avatar(std::optional<std::string> value);
  Builder& SendSignUpEmail(std::optional<bool> value);
  Builder& WC(std::optional<std::string> value);
  Builder& UserId(int32_t value);
  Builder& EmailValid(std::optional<bool> value);
  Builder& PostMsgCount(int32_t value);
  Builder& LastPostId(int32_t value);
  // Takes a plain bool, so once it is set this setter cannot make the field absent again; start
  // from a fresh builder for that.
  Builder& Validated(bool value);
  // Takes a date that has already been read. When the text does not parse, the call has to be
  // skipped, which leaves the join date absent; LastVisit works the same way.
  Builder& JoinDate(ostrel::DateTime value);
  Builder& LastVisit(ostrel::DateTime value);
  Builder& Features(std::optional<std::vector<std::string>> value);
  Builder& BoardGames(std::optional<std::vector<BoardGame>> value);
  Builder& OnlineGames(std::optional<std::vector<OnlineGame>> value);
  Builder& Partners(std::optional<std::vector<UserPartnerPartnerData>> value);

  // The getters show the pending values before Build. They return references into the builder, so
  // a reference lasts no longer than the builder and sees later changes to the field; copy the
  // value if it must outlive either.
  const std::optional<std::string>& GetLoginName() const { return _loginName; }
  const std::optional<std::string>& GetCountry() const { return _country; }
  const std::optional<RestApi::Language>& GetLanguage() const { return _language; }
  const std::optional<std::string>& GetTimeZone() const { return _timeZone; }
  const std::optional<std::string>& GetAvatar() const { return _avatar; }
  const std::optional<std::string>& GetZipcode() const { return _zipcode; }
  const std::optional<ostrel::DateTime>& GetBirthday() const { return _birthday; }
  const std::optional<std::string>& GetEmail() const { return _email; }
  const std::optional<UserGender>& GetGender() const { return _gender; }
  const std::optional<bool>& GetCoppa() const { return _coppa; }
  const std::optional<std::string>& GetName() const { return _name; }
  const std::optional<bool>& GetNewsletter() const { return _newsletter; }
  const std::optional<std::string>& GetPassword() const { return _password; }
  const std::optional<std::string>& GetWC() const { return _wc; }
  const std::optional<bool>& GetSendSignUpEmail() const { return _sendSignUpEmail; }
  int32_t GetUserId() const { return _userId; }
  const std::optional<bool>& GetEmailValid() const { return _emailValid; }
  int32_t GetPostedMsgCount() const { return _postedMsgCount; }
  int32_t GetLastPostId() const { return _lastPostId; }
  const std::optional<bool>& GetValidated() const { return _validated; }
  const std::optional<ostrel::DateTime>& GetJoinDate() const { return _joinDate; }
  const std::optional<ostrel::DateTime>& GetLastVisit() const { return _lastVisit; }
  const std::optional<std::vector<std::string>>& GetFeatures() const { return _features; }
  // Returns the whole list in spite of the singular name, like User::Boardgames.
  const std::optional<std::vector<BoardGame>>& GetBoardGame() const { return _boardGames; }
  const std::optional<std::vector<OnlineGame>>& GetOnlineGames() const { return _onlineGames; }
  const std::optional<std::vector<UserPartnerPartnerData>>& GetPartners() const { return _partners; }

  // Login name 5..50 characters (UTF-16 code units) without a forbidden
  // character, name 5..80; absent ones pass.
  std::optional<std::vector<BuilderErrors>> Validate() const override;

 private:
  // Lets the User constructor copy the private fields below straight from the builder.
  friend class User;
  std::optional<std::string> _email;
  std::optional<std::string> _loginName;
  std::optional<std::string> _password;
  std::optional<std::string> _name;
  std::optional<UserGender> _gender;
  std::optional<ostrel::DateTime> _birthday;
  std::optional<std::string> _zipcode;
  std::optional<std::string> _country;
  std::optional<RestApi::Language> _language;
  std::optional<std::string> _timeZone;
  std::optional<bool> _coppa;
  std::optional<bool> _newsletter;
  std::optional<std::string> _avatar;
  std::optional<bool> _sendSignUpEmail;
  std::optional<std::string> _wc;
  // The integer defaults repeat those of User, so a field nobody set reads as -1 in the builder
  // and in the record alike. Change both together.
  int32_t _userId = -1;
  std::optional<bool> _emailValid;
  int32_t _postedMsgCount = -1;
  int32_t _lastPostId = -1;
  std::optional<bool> _validated;
  std::optional<ostrel::DateTime> _joinDate;
  std::optional<ostrel::DateTime> _lastVisit;
  std::optional<std::vector<std::string>> _features;
  std::optional<std::vector<BoardGame>> _boardGames;
  std::optional<std::vector<OnlineGame>> _onlineGames;
  std::optional<std::vector<UserPartnerPartnerData>> _partners;
};

// One user of a search page.
class UserSearchResult {
 public:
  using BoardGame = User::BoardGame;
  using OnlineGame = User::OnlineGame;

  UserSearchResult() = default;
  // Takes plain vectors, so a search result has no notion of an absent list. That differs from
  // User, where Features and its neighbours may be missing, and spares callers the presence check.
  UserSearchResult(int32_t userId, std::string loginName, std::string avatar, std::vector<std::string> features,
                   std::vector<BoardGame> boardGames, std::vector<OnlineGame> onlineGames);
  // Missing lists read as empty; a date that does not read stays absent (Warning).
  explicit UserSearchResult(const SearchUserJson& user);
  // One element of a search reply's "users" (throws ostrel::JsonError).
  static UserSearchResult FromJson(const Json& element);

  int32_t UserId() const { return _userId; }
  const std::string& LoginName() const { return _loginName; }
  const std::string& Avatar() const { return _avatar; }
  const std::vector<std::string>& Features() const { return _features; }
  const std::vector<BoardGame>& Boardgames() const { return _boardGames; }
  const std::vector<OnlineGame>& Onlinegames() const { return _onlineGames; }

 private:
  std::string _loginName;
  int32_t _userId = -1;
  std::string _avatar;
  std::vector<std::string> _features;
  std::vector<BoardGame> _boardGames;
  std::vector<OnlineGame> _onlineGames;
};

// The newsletter subscriptions offered, or those of the user.
class UserSubscriptionGetSubscriptionData {
 public:
  // One subscription. Id, name and description all count in a comparison, and an absent
  // description differs from an empty one: {2, "Offers", none} is not equal to {2, "Offers", ""}.
  struct Subscription {
    int32_t Id = 0;
    std::optional<std::string> Name;
    std::optional<std::string> Description;

    bool Equals(const Subscription& other) const;
    bool operator==(const Subscription& other) const { return Equals(other); }
    // Must agree with Equals: two equal subscriptions need the same hash, or hashed lookups would
    // miss one of them.
    int32_t GetHashCode() const;
  };

  UserSubscriptionGetSubscriptionData() = default;
  // Keeps none as none. A record built this way from an absent list is not equal to one built from
  // an empty list, whereas the constructor that takes a reply yields the empty list for both.
  explicit UserSubscriptionGetSubscriptionData(std::optional<std::vector<Subscription>> subscriptions);
  // A missing list reads as empty.
  explicit UserSubscriptionGetSubscriptionData(const UserSubscriptionGetSubscriptionJson& reply);

  const std::optional<std::vector<Subscription>>& Subscriptions() const { return _subscriptions; }
  // Looks for the id alone, so a subscription whose name or description has changed is still
  // found.
  bool Contains(int32_t id) const;

  // Both absent, or the same subscriptions in any order (repeats ignored).
  bool Equals(const UserSubscriptionGetSubscriptionData& other) const;
  bool operator==(const UserSubscriptionGetSubscriptionData& other) const { return Equals(other); }
  // The same for every order of the same subscriptions.
  int32_t GetHashCode() const;

 private:
  // Absent after default construction, so callers of Subscriptions must check for presence before
  // they iterate.
  std::optional<std::vector<Subscription>> _subscriptions;
};

// The 32-bit string hash the records combine (FNV-1a over the UTF-8 bytes).
int32_t TextHash(std::string_view text);

// Lists the members that the JSON code reads for each struct. A member added to a struct but
// forgotten here would keep its default even when the reply carries it, with no error to show for
// it. The lists come after the structs they name and in the same namespace.
OSTREL_FIELDS(Links, first, last, next, prev)
OSTREL_FIELDS(BoardGameJson, code, name, registered_date, registered_date_ts)
OSTREL_FIELDS(OnlineGameJson, game, nbgames, karma, rankscore, rank, lastgame, variant, lastgame_ts)
OSTREL_FIELDS(PartnerJson, partner_id, partner_user_id, created_at)
OSTREL_FIELDS(UserDetailsJson, user_id, login_name, country, email_valid, language, time_zone, posted_msg_count,
              last_post_id, validated, avatar, join_date_ts, join_date, join_date_cet, last_visit_ts, last_visit,
              last_visit_cet, zipcode, birthday, email, gender, coppa, name, features, boardgames, onlinegames,
              partners)
OSTREL_FIELDS(UserUserGetUserDetailsData, user)
OSTREL_FIELDS(UserUserGetUserDetailsDataJson, error, status, data)
OSTREL_FIELDS(SearchUserJson, user_id, login_name, avatar, features, boardgames, onlinegames)
OSTREL_FIELDS(UserSearchSearchData, total, _links, users)
OSTREL_FIELDS(UserSearchSearchDataJson, error, status, data)
OSTREL_FIELDS(SubscriptionJson, id, name, description)
OSTREL_FIELDS(UserSubscriptionGetSubscriptionJsonData, subscriptions)
OSTREL_FIELDS(UserSubscriptionGetSubscriptionJson, data, error, status)
OSTREL_FIELDS(UserUserSignUpData, user_id, login_name)
OSTREL_FIELDS(UserUserSignUpDataJson, error, status, data)
OSTREL_FIELDS(ShowcaseProductTile, width, height, image_url)
OSTREL_FIELDS(ShowcaseProductImage, image_url, thumb_url)
OSTREL_FIELDS(ShowcaseProductVideo, video_url, thumb_url)
OSTREL_FIELDS(ShowcaseProductAward, name, image_url)
OSTREL_FIELDS(ShowcaseProductGetBannerData, id, name, description, status, icon_url, banner_url, shop_digital_url,
              shop_physical_url, tile, images, videos, awards)
OSTREL_FIELDS(ShowcaseProductGetBannerDataJsonData, product)
OSTREL_FIELDS(ShowcaseProductGetBannerDataJson, status, error, data)
OSTREL_FIELDS(ApiShowcaseInterstitialOrGamesData, products)
OSTREL_FIELDS(ApiShowcaseInterstitialOrGamesResponse, status, error, data)

template <class T>
T ReadReplyValue(Json value) {
  // The value was taken by copy or move, so removing nulls here leaves the caller's own Json
  // untouched. It has to happen before the read, since a null left in place would meet a member of
  // type int or string and count as the wrong type.
  DropNullMembers(value);
  // The braces start the record from its member defaults. The read below overwrites only what the
  // reply holds, so this is where a missing member gets its 0, false or empty value.
  T record{};
  ostrel::JsonUtility::FromJsonValueOverwrite(value, record);
  return record;
}

// Parsing comes first, so text such as "<html>" throws before any record exists. The parsed value
// is a temporary and moves into ReadReplyValue, which costs no second copy of the tree.
template <class T>
T ReadReply(std::string_view text) {
  return ReadReplyValue<T>(ostrel::JsonUtility::Parse(text));
}

}  // namespace KelvaneNet::Network::RestApi
