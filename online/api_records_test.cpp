/*
 * Checks the path from reply text to finished record, and the rules of the records themselves.
 * Most of the input is JSON written in place, read with ReadReply and turned into a User, a
 * subscription list or a search result; other records are built directly to compare them. The
 * larger tests are tables whose rows name the input and the expected outcome, so a new rule
 * usually means a new row. Log output is part of what is checked for users, because a value that
 * gets dropped may have to leave a warning.
 */
#include "online/api_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/core/sdk_services_testing.h"

namespace KelvaneNet::Network::RestApi {
namespace {

using Foundation::Testing::LogRecorder;

// Wraps the text of one user object in a full reply, so the cases go through the same two optional
// levels as a real one. The closing "}}" ends data and then the reply; the argument must bring its
// own braces.
std::shared_ptr<User> UserFromReply(const std::string& userJson) {
  const auto reply = ReadReply<UserUserGetUserDetailsDataJson>(R"({"error":false,"status":200,"data":{"user":)" +
                                                                 userJson + "}}");
  // An EXPECT rather than an ASSERT, because gtest's fatal assertions return void and this
  // function returns a pointer.
  EXPECT_TRUE(reply.data && reply.data->user);
  return User::Builder(*reply.data->user).Build(false).Value();
}

struct DetailsCase {
  const char* what;
  std::string user;
  std::function<void(const User&)> check;
  // Null means more than "no warning expected": the case then requires that nothing at all was
  // logged.
  const char* warning;  // a Warning line that must be logged, or null
};

TEST(UserRecordTest, DetailsReplies) {
  const DetailsCase cases[] = {
      {"empty login", R"({"user_id":7,"login_name":""})",
       [](const User& u) {
         EXPECT_EQ(u.UserId(), 7);
         EXPECT_FALSE(u.LoginName().has_value());
       },
       nullptr},
      {"no email_valid", R"({"user_id":7,"login_name":"alice"})",
       [](const User& u) {
         // A flag missing from the reply is present and false in the record, not absent. The
         // presence check is an ASSERT so that the dereference after it cannot run on an empty
         // optional.
         ASSERT_TRUE(u.EmailValid().has_value());
         EXPECT_FALSE(*u.EmailValid());
         ASSERT_TRUE(u.Validated().has_value());
         ASSERT_TRUE(u.Coppa().has_value());
         EXPECT_EQ(u.LoginName(), "alice");
       },
       nullptr},
      {"French", R"({"language":"fr"})", [](const User& u) { EXPECT_EQ(u.Language(), Language::fr_FR); }, nullptr},
      {"empty language", R"({"language":""})", [](const User& u) { EXPECT_FALSE(u.Language().has_value()); },
       nullptr},
      {"known gender", R"({"gender":"FEMALE"})",
       [](const User& u) { EXPECT_EQ(u.Gender(), User::UserGender::FEMALE); }, nullptr},
      {"unknown gender", R"({"gender":"ROBOT","login_name":"alice"})",
       [](const User& u) {
         // The bad gender costs only that one member; the login name that came with it must
         // survive.
         EXPECT_FALSE(u.Gender().has_value());
         EXPECT_EQ(u.LoginName(), "alice");
       },
       "Unknown gender"},
      {"bad join date", R"({"join_date":"last tuesday","last_visit":"2021-03-04T05:06:07Z"})",
       [](const User& u) {
         EXPECT_FALSE(u.JoinDate().has_value());
         ASSERT_TRUE(u.LastVisit().has_value());
         EXPECT_EQ(u.LastVisit()->Year(), 2021);
         EXPECT_EQ(u.LastVisit()->Hour(), 5);
       },
       "Unreadable date"},
      {"bad birthday", R"({"birthday":"soon","join_date":"2020-01-02 10:11:12"})",
       [](const User& u) {
         // An unreadable birthday is dropped silently, unlike an unreadable join date, so this row
         // expects an empty log.
         EXPECT_FALSE(u.Birthday().has_value());
         ASSERT_TRUE(u.JoinDate().has_value());
         EXPECT_EQ(u.JoinDate()->Day(), 2);
       },
       nullptr},
      {"nulls read as missing", R"({"user_id":3,"login_name":null,"email_valid":null,"features":null})",
       [](const User& u) {
         EXPECT_EQ(u.UserId(), 3);
         EXPECT_FALSE(u.LoginName().has_value());
         EXPECT_EQ(u.EmailValid(), false);
         EXPECT_FALSE(u.Features().has_value());
       },
       nullptr},
      {"lists", R"({"features":["varn-product-1"],"boardgames":[{"code":"MOS","name":"Varn","registered_date":"2020-05-06"}],
                   "onlinegames":[{"game":"g","nbgames":4,"rankscore":1.5,"lastgame":"bad"}],
                   "partners":[{"partner_id":2,"partner_user_id":"p-9","created_at":""}]})",
       [](const User& u) {
         ASSERT_TRUE(u.Features().has_value());
         EXPECT_EQ(*u.Features(), std::vector<std::string>{"varn-product-1"});
         ASSERT_TRUE(u.Boardgames() && u.Boardgames()->size() == 1);
         EXPECT_EQ((*u.Boardgames())[0].registeredDate->Month(), 5);
         ASSERT_TRUE(u.Onlinegames() && u.Onlinegames()->size() == 1);
         EXPECT_EQ((*u.Onlinegames())[0].nbGames, 4);
         // The last game's date "bad" does not parse and stays absent, but the game itself remains
         // in the list with its count of 4.
         EXPECT_FALSE((*u.Onlinegames())[0].lastGame.has_value());
         ASSERT_TRUE(u.Partners() && u.Partners()->size() == 1);
         // Holds although the expected partner is given no date, since equality covers only the
         // partner id and the partner user.
         EXPECT_EQ((*u.Partners())[0], UserPartnerPartnerData(2, "p-9"));
       },
       "Unreadable date"},
      {"no lists", R"({"user_id":1})",
       [](const User& u) {
         EXPECT_FALSE(u.Features().has_value());
         EXPECT_FALSE(u.Partners().has_value());
         EXPECT_FALSE(u.Password().has_value());
         EXPECT_FALSE(u.Newsletter().has_value());
       },
       nullptr},
  };
  for (const DetailsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder for each row keeps the lines of one case from satisfying or spoiling the
    // log check of the next.
    LogRecorder log;
    const std::shared_ptr<User> user = UserFromReply(c.user);
    ASSERT_NE(user, nullptr);
    c.check(*user);
    if (c.warning) {
      EXPECT_TRUE(log.Contains(c.warning));
    } else {
      EXPECT_EQ(log.Lines().size(), 0u) << (log.Lines().empty() ? "" : log.Lines()[0]);
    }
  }
}

TEST(UserRecordTest, AMemberOfTheWrongTypeMakesTheReplyUnreadable) {
  // The wrong type sits three levels down, yet the whole read throws; no partly filled reply comes
  // back.
  EXPECT_THROW(ReadReply<UserUserGetUserDetailsDataJson>(R"({"data":{"user":{"user_id":"seven"}}})"),
               ostrel::JsonError);
  EXPECT_THROW(ReadReply<UserUserGetUserDetailsDataJson>("<html>"), ostrel::JsonError);
  const auto noUser = ReadReply<UserUserGetUserDetailsDataJson>(R"({"data":{}})");
  ASSERT_TRUE(noUser.data.has_value());
  EXPECT_FALSE(noUser.data->user.has_value());
  EXPECT_FALSE(ReadReply<UserUserGetUserDetailsDataJson>(R"({"error":false})").data.has_value());
}

TEST(UserRecordTest, ValidationBoundaries) {
  struct Case {
    std::optional<std::string> login;
    std::optional<std::string> name;
    std::vector<std::string> badFields;
  };
  // Each row isolates one rule where it can. "abcde!" has six characters, so only the character
  // rule fails, while "ab!" breaks length and character rules and must report LoginName twice. The
  // U+00A7 row needs the two bytes C2 A7 recognised as one character; matching single bytes would
  // also reject U+00E7, which is C3 A7.
  const Case cases[] = {
      {"abcd", std::nullopt, {"LoginName"}},
      {"abcde", std::nullopt, {}},
      {std::string(50, 'a'), std::nullopt, {}},
      {std::string(51, 'a'), std::nullopt, {"LoginName"}},
      {"abcde!", std::nullopt, {"LoginName"}},
      {"abcde\xC2\xA7", std::nullopt, {"LoginName"}},
      {"ab!", std::nullopt, {"LoginName", "LoginName"}},
      // Five characters, ten bytes: lengths count characters, not bytes.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt, {}},
      {std::nullopt, std::string(80, 'n'), {}},
      {std::nullopt, std::string(81, 'n'), {"Name"}},
      {std::nullopt, "name", {"Name"}},
      {"abc", "abc", {"LoginName", "Name"}},
      {std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login.value_or("<none>") + " / " + c.name.value_or("<none>"));
    User::Builder builder;
    builder.LoginName(c.login).Name(c.name);
    const auto errors = builder.Validate();
    std::vector<std::string> fields;
    if (errors) {
      for (const auto& e : *errors) fields.push_back(e.badField);
    }
    EXPECT_EQ(fields, c.badFields);
    // Ties Build(true) to Validate: the build must fail for the rows with bad fields and succeed
    // for the others.
    EXPECT_EQ(builder.Build(true).HasError(), !c.badFields.empty());
  }
  // "abc!" has four characters and a forbidden one, so it yields both messages. Their order is
  // fixed too: length first, then characters.
  const auto errors = User::Builder().LoginName("abc!").Validate();
  ASSERT_TRUE(errors && errors->size() == 2);
  EXPECT_EQ((*errors)[0].reason,
            "User LoginName length must be not be less than 5 characters and more than 50 characters");
  EXPECT_EQ((*errors)[1].reason,
            "User LoginName cannot contain any character in the following set : '()#|@^*%\xC2\xA7!?:;.,$~'");
}

TEST(UserRecordTest, EqualityByIdAndATextFormWithoutThePassword) {
  // The first two share id 4 but differ in login name, and the third has the same login name under
  // id 5, so the comparison can only come out right if it uses the id alone.
  auto a = User::Builder().UserId(4).LoginName("alice").Password("s3cret-Pa55").Newsletter(true).Build(false).Value();
  auto b = User::Builder().UserId(4).LoginName("other").Build(false).Value();
  auto c = User::Builder().UserId(5).LoginName("alice").Build(false).Value();
  EXPECT_EQ(*a, *b);
  EXPECT_FALSE(*a == *c);
  EXPECT_EQ(a->GetHashCode(), 4);
  const std::string text = a->ToString();
  EXPECT_EQ(text.find("s3cret-Pa55"), std::string::npos) << text;
  EXPECT_EQ(text.find("_password"), std::string::npos);
  // Checks that the text ends this way: the last occurrence must start exactly 16 characters
  // before the end. If the words were missing, rfind would return npos and the check would fail.
  EXPECT_EQ(text.rfind("Newsletter: True"), text.size() - std::string("Newsletter: True").size()) << text;
  // A result of 0 means the text starts with this. The absent e-mail prints as nothing after its
  // label, and _name follows _loginName directly, with no trace of the password between them.
  EXPECT_EQ(text.find("_email: , _loginName: alice, _name: "), 0u) << text;
}

TEST(SubscriptionRecordTest, EqualityIgnoresOrderAndRepeats) {
  using Data = UserSubscriptionGetSubscriptionData;
  const Data::Subscription news{1, "News", "Monthly"};
  const Data::Subscription offers{2, "Offers", std::nullopt};
  const Data ab(std::vector<Data::Subscription>{news, offers});
  // Holds offers twice on purpose. A hash that simply XORed the elements would cancel the pair and
  // leave news alone, so the hash check below would fail for it.
  const Data ba(std::vector<Data::Subscription>{offers, news, offers});
  const Data a(std::vector<Data::Subscription>{news});
  const Data empty(std::vector<Data::Subscription>{});
  const Data absent(std::nullopt);
  EXPECT_EQ(ab, ba);
  EXPECT_EQ(ab.GetHashCode(), ba.GetHashCode());
  EXPECT_FALSE(ab == a);
  // An empty list says there are no subscriptions, an absent one that nothing is known, and the
  // two must stay distinct.
  EXPECT_FALSE(empty == absent);
  EXPECT_EQ(absent, Data(std::nullopt));
  // The extra parentheses keep the commas inside the braces from being taken as separators between
  // macro arguments.
  EXPECT_FALSE((news == Data::Subscription{1, "News", "Weekly"}));
  EXPECT_TRUE(ab.Contains(2));
  EXPECT_FALSE(a.Contains(2));

  const Data fromReply(ReadReply<UserSubscriptionGetSubscriptionJson>(
      R"({"data":{"subscriptions":[{"id":2,"name":"Offers"},{"id":1,"name":"News","description":"Monthly"}]}})"));
  // A missing description reads as an empty one.
  EXPECT_EQ(fromReply, Data(std::vector<Data::Subscription>{news, {2, "Offers", ""}}));
  // The same two ids as in ab, but offers has an empty description here and an absent one there.
  EXPECT_FALSE(fromReply == ab);
  // A reply without the list reads as no subscriptions.
  EXPECT_EQ(Data(ReadReply<UserSubscriptionGetSubscriptionJson>(R"({"error":false})")), empty);
}

TEST(PartnerRecordTest, EqualityHashAndText) {
  // Only this record gets a date, so the equality and hash checks below also prove that the date
  // plays no part in either.
  const UserPartnerPartnerData a(3, "xbox-1", ParseApiDate("2020-01-01"));
  EXPECT_EQ(a, UserPartnerPartnerData(3, "xbox-1"));
  EXPECT_FALSE(a == UserPartnerPartnerData(3, "xbox-2"));
  EXPECT_FALSE(a == UserPartnerPartnerData(4, "xbox-1"));
  EXPECT_EQ(UserPartnerPartnerData(3, std::nullopt).GetHashCode(), 3);
  EXPECT_EQ(a.GetHashCode(), UserPartnerPartnerData(3, "xbox-1").GetHashCode());
  EXPECT_EQ(a.ToString(), "Partner(3, xbox-1)");
}

TEST(SearchRecordTest, MissingListsReadAsEmpty) {
  // Starts from a bare element of the users list, without the surrounding reply. The game has
  // nothing but a code, which must be enough to keep it in the list.
  const UserSearchResult user = UserSearchResult::FromJson(
      Json::parse(R"({"user_id":12,"login_name":"bob","avatar":"https://a/b.png","boardgames":[{"code":"X"}]})"));
  EXPECT_EQ(user.UserId(), 12);
  EXPECT_EQ(user.LoginName(), "bob");
  EXPECT_EQ(user.Avatar(), "https://a/b.png");
  EXPECT_TRUE(user.Features().empty());
  ASSERT_EQ(user.Boardgames().size(), 1u);
  EXPECT_EQ(user.Boardgames()[0].code, "X");
  EXPECT_TRUE(user.Onlinegames().empty());
  EXPECT_THROW(UserSearchResult::FromJson(Json::parse(R"({"user_id":[1]})")), ostrel::JsonError);
}

TEST(ApiDateTest, Forms) {
  struct Case {
    const char* text;
    bool readable;
  };
  // "2021-02-30" has the right form but is no real day, so form alone is not enough. The last row
  // shows that the whole text must be used up: a valid date followed by other characters is
  // refused.
  const Case cases[] = {{"2021-03-04T05:06:07Z", true},      {"2021-03-04T05:06:07+02:00", true},
                        {"2021-03-04T05:06:07.123Z", true},  {"2021-03-04 05:06:07", true},
                        {"2021-03-04", true},                {"2021-02-30", false},
                        {"04/03/2021", false},               {"", false},
                        {"2021-03-04T05:06:07Zjunk", false}};
  for (const Case& c : cases) EXPECT_EQ(ParseApiDate(c.text).has_value(), c.readable) << c.text;
}

}  // namespace
}  // namespace KelvaneNet::Network::RestApi
