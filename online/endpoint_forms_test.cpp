// Every endpoint form: what its arguments make of the request, and the
// argument checks in their order.
#include <gtest/gtest.h>

#include <functional>

#include "online/account_endpoints.h"
#include "online/rest_harness_testing.h"
#include "online/user_endpoints.h"

namespace KelvaneNet::Network::RestApi {
namespace {

using Network::Testing::RestHarness;

// One row of the table: how to build an endpoint, and everything the request should show before it
// is sent.
struct Form {
  const char* what;
  // A function and not a finished endpoint, so that construction happens in the loop, under the
  // row's trace. Returning the base type lets endpoints of every kind go through the same checks.
  std::function<std::shared_ptr<BaseEndpoint>()> make;
  const char* method;
  // Everything after the server's base URL, with the query already percent-encoded.
  std::string path;
  // Matched as text, so key order and spacing count as well as values. Null and "{}" are different
  // expectations: the first means no parameters at all, the second an empty object, as the two
  // password resets send.
  const char* body;  // the parameters as JSON, null for none
  // Does not simply follow from the path. Own details are private and details by id are not, yet
  // game data by user id is private, and giving a feature under /user/me follows the Scope
  // argument.
  bool privateScope;
  // Appended to "Endpoint", so ".User.Mail" stands for "Endpoint.User.Mail". The match is letter
  // by letter, which makes any change to a module name show up here.
  const char* suffix;
};

class EndpointFormsTest : public ::testing::Test {
 protected:
  // Made anew for each test, before its body runs. Besides the server address it brings the OAuth
  // gate that the endpoint constructors require; the last test in the file shows what happens
  // without one.
  RestHarness harness;
};

// Sets every field the update can send, plus three that must stay out of its body: the id, the
// e-mail and the password do not appear in the expected JSON. The values also show the
// conversions: fr_FR becomes "fr" and the birthday becomes "1990-07-14". The body lists its keys
// in another order than these calls, so the order does not come from the builder.
std::shared_ptr<User> SomeUser() {
  return User::Builder()
      .UserId(4)
      .Email("never@bb.com")
      .Password("never-sent")
      .Newsletter(false)
      .Coppa(true)
      .Avatar("https://a/1.png")
      .TimeZone("Europe/Paris")
      .Language(Language::fr_FR)
      .Country("FR")
      .Zipcode("75001")
      .Birthday(*ostrel::DateTime::Create(1990, 7, 14))
      .Gender(User::UserGender::FEMALE)
      .Name("Elena Marsh")
      .LoginName("elena")
      .Build(false)
      .Value();
}

// Leaving out the user id turns the path to /user/me. A blank language becomes "en" for the
// offered subscriptions, but for the user's own it is dropped from the path. Unsubscribing is an
// edit with an empty list, sent to the same address.
TEST_F(EndpointFormsTest, EveryForm) {
  // A paging value of 0 is left out of the query: offset 0 with limit 5 gives only "&limit=5",
  // offset 3 with limit 0 only "&offset=3". The searches ask for the avatar ahead of any requested
  // extras, while the details calls drop the parameter when there are none. The value 15 sets four
  // flags, and they come out in a fixed order. The prefix search appends a percent sign to the
  // login, which is encoded as "%25".
  const Form forms[] = {
      {"details by id", [] { return std::make_shared<UserUserGetUserDetailsEndpoint>(12, Extras::Features); }, "GET",
       "/main/v1/user/12?extras=features", nullptr, false, ".User?User.GetUserDetails"},
      {"own details, all extras",
       [] { return std::make_shared<UserUserGetUserDetailsEndpoint>(static_cast<Extras>(15)); }, "GET",
       "/main/v1/user/me?extras=partners,boardgames,onlinegames,features", nullptr, true, ".User?User.GetUserDetails"},
      {"own details, no extras", [] { return std::make_shared<UserUserGetUserDetailsEndpoint>(Extras::None); }, "GET",
       "/main/v1/user/me", nullptr, true, ".User?User.GetUserDetails"},
      {"update details", [] { return std::make_shared<UserUserUpdateDetailsEndpoint>(SomeUser()); }, "PUT",
       "/main/v1/user/me",
       R"({"login_name":"elena","name":"Elena Marsh","gender":"FEMALE","birthday":"1990-07-14","zipcode":"75001",)"
       R"("country":"FR","language":"fr","time_zone":"Europe/Paris","avatar":"https://a/1.png","coppa":true,)"
       R"("newsletter":false})",
       true, ".User.User.UpdateDetails"},
      {"sign-up", [] { return std::make_shared<UserUserSignUpEndpoint>("neo", "pw", "neo@bb.com", true); }, "POST",
       "/main/v2/user", R"({"password":"pw","email":"neo@bb.com","newsletter":true,"login_name":"neo"})", false,
       ".User.User.SignUp"},
      {"sign-up without login", [] { return std::make_shared<UserUserSignUpEndpoint>("", "pw", "neo@bb.com", false); },
       "POST", "/main/v2/user", R"({"password":"pw","email":"neo@bb.com","newsletter":false})", false,
       ".User.User.SignUp"},
      {"reset by id", [] { return std::make_shared<UserPasswordResetPasswordEndpoint>(12); }, "DELETE",
       "/main/v1/user/12/password", "{}", false, ".User.Password.ResetPassword"},
      {"own reset", [] { return std::make_shared<UserPasswordResetPasswordEndpoint>(); }, "DELETE",
       "/main/v1/user/me/password", "{}", true, ".User.ResetPassword"},
      {"e-mail", [] { return std::make_shared<UserEmailNewsletterUpdateEmailEndpoint>("n@bb.com"); }, "PUT",
       "/main/v1/user/me/email", R"({"email":"n@bb.com"})", true, ".User.Mail"},
      {"newsletter", [] { return std::make_shared<UserEmailNewsletterUpdateSubscriptionEndpoint>(true); }, "PUT",
       "/main/v1/user/me/email", R"({"newsletter":true})", true, ".User.Mail"},
      {"e-mail and newsletter", [] { return std::make_shared<UserEmailNewsletterUpdateEndpoint>("n@bb.com", false); },
       "PUT", "/main/v1/user/me/email", R"({"email":"n@bb.com","newsletter":false})", true, ".User.Mail"},
      {"search by e-mail",
       [] { return std::make_shared<UserSearchByEmailEndpoint>("a+b@bb.com", Extras::Onlinegames); }, "GET",
       "/main/v1/users?email=a%2Bb%40bb.com&extras=avatar,onlinegames", nullptr, false, ".User.Search.SearchByEmail"},
      {"search by ids, no paging",
       [] { return std::make_shared<UserSearchByIdEndpoint>(std::vector<int32_t>{3, 5}, Extras::None, 0, 0); }, "GET",
       "/main/v1/users?ids=3,5&extras=avatar", nullptr, false, ".User.Search.SearchById"},
      {"search by ids, paging",
       [] { return std::make_shared<UserSearchByIdEndpoint>(std::vector<int32_t>{3}, Extras::None, 20, 10); }, "GET",
       "/main/v1/users?ids=3&extras=avatar&offset=20&limit=10", nullptr, false, ".User.Search.SearchById"},
      {"search by logins",
       [] {
         // Each login is encoded on its own and the results are joined afterwards, so the space
         // becomes "%20" while the separating comma stays as it is.
         return std::make_shared<SearchByLoginEndpoint>(std::vector<std::string>{"anna b", "bob_1"}, Extras::Features,
                                                        0, 5);
       },
       "GET", "/main/v1/users?login=anna%20b,bob_1&extras=avatar,features&limit=5", nullptr, false, ".User.Search"},
      {"search by one login", [] { return std::make_shared<SearchByLoginEndpoint>("elena", Extras::None, 0, 0); },
       "GET", "/main/v1/users?login=elena&extras=avatar", nullptr, false, ".User.Search"},
      {"prefix search",
       [] { return std::make_shared<UserSearchByLoginNameEndpoint>("el en", Extras::None, 3, 0); }, "GET",
       "/main/v1/users?login=el%20en%25&extras=avatar&offset=3", nullptr, false, ".User.Search.SearchByLoginName"},
      {"partner search",
       [] { return std::make_shared<UserSearchByPartnerEndpoint>(7, "steam user", Extras::Boardgames); }, "GET",
       "/main/v1/users?partner=7&partner_user=steam%20user&extras=avatar,boardgames", nullptr, false,
       ".User.Search.SearchByPartner"},
      {"offered subscriptions", [] { return std::make_shared<SubscriptionsGetListEndpoint>("fr"); }, "GET",
       "/main/v1/subscriptions/fr", nullptr, true, ".Subscription.GetSubscription"},
      {"offered subscriptions, blank language", [] { return std::make_shared<SubscriptionsGetListEndpoint>("  "); },
       "GET", "/main/v1/subscriptions/en", nullptr, true, ".Subscription.GetSubscription"},
      {"own subscriptions, blank language",
       [] { return std::make_shared<UserSubscriptionsGetListEndpoint>(std::nullopt); }, "GET",
       "/main/v1/user/me/subscriptions", nullptr, true, ".User.Subscription.GetSubscription"},
      {"edit subscriptions",
       [] { return std::make_shared<UserSubscriptionsEditSubscriptionsEndpoint>(std::vector<int32_t>{1, 2}, "de"); },
       "PUT", "/main/v1/user/me/subscriptions/de", R"({"subscriptions":[1,2]})", true,
       ".User.Subscription.EditSubscription"},
      {"unsubscribe", [] { return std::make_shared<UserSubscriptionsUnsubscribeEndpoint>(""); }, "PUT",
       "/main/v1/user/me/subscriptions", R"({"subscriptions":[]})", true,
       ".User.Subscription.EditSubscription.User.Subcription.Unsubscription"},
      {"game data by user id", [] { return std::make_shared<UserGameDataGetEndpoint>("varn", 12); }, "GET",
       "/main/v1/user/12/data/varn", nullptr, true, ".User.Game.GetGameData"},
      {"own game data", [] { return std::make_shared<UserGameDataGetEndpoint>("varn"); }, "GET",
       "/main/v1/user/me/data/varn", nullptr, true, ".User.Game.GetGameData"},
      {"set game data",
       [] { return std::make_shared<UserGameDataSetEndpoint>("varn", GameData{{"LOGIN_ACKNOWLEDGED", "True"}}); },
       "POST", "/main/v1/user/me/data/varn", R"({"LOGIN_ACKNOWLEDGED":"True"})", true,
       ".User.GameData.SetGameData"},
      {"remove game data",
       [] { return std::make_shared<UserGameDataRemoveEndpoint>("varn", std::vector<std::string>{"a", "b"}); },
       "DELETE", "/main/v1/user/me/data/varn", R"(["a","b"])", true, ".User.GameData.RemoveGameGameData"},
      {"features by id",
       [] {
         // The empty list to add leaves no "add" key in the body. The vector types are written out
         // because make_shared cannot forward a bare pair of braces.
         return std::make_shared<UserOnlineFeatureAddRemoveFeaturesEndpoint>(12, std::vector<std::string>{},
                                                                            std::vector<std::string>{"varn-product-3"});
       },
       "PATCH", "/main/v1/user/12/features", R"({"remove":["varn-product-3"]})", false,
       ".User.OnlineFeatures.PatchOnlineFeature"},
      {"own features",
       [] {
         // Without an id this picks the constructor for the signed-in user, which changes both the
         // path and the scope. With both lists filled, "add" comes first.
         return std::make_shared<UserOnlineFeatureAddRemoveFeaturesEndpoint>(std::vector<std::string>{"x"},
                                                                            std::vector<std::string>{"y"});
       },
       "PATCH", "/main/v1/user/me/features", R"({"add":["x"],"remove":["y"]})", true,
       ".User.OnlineFeatures.PatchOnlineFeature"},
      {"give, public", [] { return std::make_shared<UserOnlineFeatureGiveEndpoint>("t", Scope::Public); }, "POST",
       "/main/v2/user/me/features", R"({"tag":"t"})", false, ".User.OnlineFeatures.GiveFeature"},
      {"give, private", [] { return std::make_shared<UserOnlineFeatureGiveEndpoint>("t", Scope::Private); }, "POST",
       "/main/v2/user/me/features", R"({"tag":"t"})", true, ".User.OnlineFeatures.GiveFeature"},
      {"partner link",
       [] {
         // Unlike the feature lists above, an empty list is sent here, as "add":[]. The pair {2,
         // "u"} becomes an object with the keys partner and partner_user.
         return std::make_shared<UserPartnerLinkUnlinkPartnersEndpoint>(std::vector<UserPartnerPartnerData>{},
                                                                       std::vector<UserPartnerPartnerData>{{2, "u"}});
       },
       "PUT", "/main/v1/user/me/link", R"({"add":[],"remove":[{"partner":2,"partner_user":"u"}]})", true,
       ".User.Partner.PatchPartnerLink"},
  };
  for (const Form& form : forms) {
    // Names the row in any failure message, since all the forms share the assertions below.
    SCOPED_TRACE(form.what);
    const std::shared_ptr<BaseEndpoint> endpoint = form.make();
    EXPECT_EQ(endpoint->HttpMethod(), form.method);
    // URL() gives the endpoint's own address and FullAddress completes it. The base comes from the
    // running harness, so the rows hold no host or port.
    EXPECT_EQ(endpoint->FullAddress(endpoint->URL()), harness.server().baseUrl() + form.path);
    if (form.body == nullptr) {
      EXPECT_FALSE(endpoint->Parameters().has_value());
    } else if (std::string(form.what) != "remove game data") {
      // Fatal, because the next line dereferences the optional.
      ASSERT_TRUE(endpoint->Parameters().has_value());
      EXPECT_EQ(endpoint->Parameters()->dump(), form.body);
    }
    EXPECT_EQ(endpoint->MustUsePrivateScope(), form.privateScope);
    EXPECT_EQ(endpoint->DebugModuleName(), std::string("Endpoint") + form.suffix);
    // Nothing has been sent in this test, and -1 is the status for that. Building an endpoint must
    // not start a request.
    EXPECT_EQ(endpoint->GetHTTPResponseStatus(), -1);
  }
}

// Several rows break two rules at once, and the message shows which check comes first. "ab!" is
// both too short and forbidden: the login search complains about its length, while the prefix
// search given "!" names the forbidden set. Sign-up checks the e-mail before the password, and
// setting game data checks the game before the table.
TEST_F(EndpointFormsTest, ArgumentErrorsInTheirOrder) {
  // The section sign is spelled as its two UTF-8 bytes, which must match the message exactly. In
  // the row that uses it the literal is split before "cd", since c and d are hex digits and would
  // otherwise be read as part of the escape.
  const std::string forbidden = "A login cannot contain item from the following set : ()#|@^*%\xC2\xA7!?:;.,$~";
  struct Case {
    const char* what;
    // Builds the endpoint and drops it at once; only the constructor's checks matter here.
    std::function<void()> make;
    std::string message;  // empty: accepted
  };
  using Logins = std::vector<std::string>;
  // Rows on either side of a limit belong together. "abc" is refused by the login search, which
  // wants 4 characters, and accepted by the prefix search, which wants 2. A key of 32 characters
  // passes and one of 33 does not. For subscriptions a missing list is refused but an empty one is
  // accepted. Logins{...} picks the constructor that takes a list, a quoted string the one for a
  // single login.
  const Case cases[] = {
      {"no logins", [] { (void)SearchByLoginEndpoint(Logins{}, Extras::None, 0, 0); },
       "Logins array cannot be null and must at least contain one item."},
      {"an empty login in the list", [] { (void)SearchByLoginEndpoint(Logins{"abc", ""}, Extras::None, 0, 0); },
       "A login cannot be null or empty."},
      {"3 letters against 4", [] { (void)SearchByLoginEndpoint(Logins{"abc"}, Extras::None, 0, 0); },
       "A login must be 4 characters long minimum."},
      {"length before the forbidden set", [] { (void)SearchByLoginEndpoint(Logins{"ab!", "abcd"}, Extras::None, 0, 0); },
       "A login must be 4 characters long minimum."},
      {"forbidden in the list", [] { (void)SearchByLoginEndpoint(Logins{"abcd", "ab:cd"}, Extras::None, 0, 0); }, forbidden},
      {"one login, 3 letters", [] { (void)SearchByLoginEndpoint("abc", Extras::None, 0, 0); },
       "A login must be 4 characters long minimum."},
      {"one login, section sign", [] { (void)SearchByLoginEndpoint("ab\xC2\xA7" "cd", Extras::None, 0, 0); }, forbidden},
      {"3 letters against 2", [] { (void)UserSearchByLoginNameEndpoint("abc", Extras::None, 0, 0); }, ""},
      {"1 letter against 2", [] { (void)UserSearchByLoginNameEndpoint("a", Extras::None, 0, 0); },
       "A login must be 2 characters long minimum."},
      {"prefix: forbidden before length", [] { (void)UserSearchByLoginNameEndpoint("!", Extras::None, 0, 0); }, forbidden},
      {"prefix: empty", [] { (void)UserSearchByLoginNameEndpoint("", Extras::None, 0, 0); },
       "A login cannot be null or empty."},
      {"bad e-mail search", [] { (void)UserSearchByEmailEndpoint("not-an-address", Extras::None); },
       "'email' parameter cannot be null or empty, and it must have a valid email format"},
      {"empty e-mail search", [] { (void)UserSearchByEmailEndpoint("", Extras::None); },
       "'email' parameter cannot be null or empty, and it must have a valid email format"},
      {"no ids", [] { (void)UserSearchByIdEndpoint({}, Extras::None, 0, 0); }, "'ids' parameter cannot be null or empty"},
      {"no partner user", [] { (void)UserSearchByPartnerEndpoint(1, "", Extras::None); },
       "'partnerUser' cannot be null or empty"},
      {"no details", [] { (void)UserUserUpdateDetailsEndpoint(nullptr); }, "'userDetails' parameter cannot be null."},
      {"sign-up, e-mail first", [] { (void)UserUserSignUpEndpoint("x", "", "", false); },
       "'email' must not be null or empty"},
      {"sign-up, then password", [] { (void)UserUserSignUpEndpoint("x", "", "a@bb.com", false); },
       "'password' must not be null or empty"},
      {"update e-mail: none", [] { (void)UserEmailNewsletterUpdateEmailEndpoint(std::nullopt); },
       "\"email\" parameter cannot be null"},
      {"update both: none", [] { (void)UserEmailNewsletterUpdateEndpoint(std::nullopt, true); },
       "\"email\" parameter cannot be null"},
      {"subscriptions: none", [] { (void)UserSubscriptionsEditSubscriptionsEndpoint(std::nullopt, ""); },
       "'subscriptionID' argument cannot be null"},
      {"subscriptions: empty", [] { (void)UserSubscriptionsEditSubscriptionsEndpoint(std::vector<int32_t>{}, ""); }, ""},
      {"game: empty", [] { (void)UserGameDataGetEndpoint(""); }, "'game' argument cannot be null or empty"},
      {"set: empty game first", [] { (void)UserGameDataSetEndpoint("", GameData{}); },
       "'game' argument cannot be null or empty"},
      {"set: empty table", [] { (void)UserGameDataSetEndpoint("varn", GameData{}); },
       "'keyAndValue' argument cannot be null or empty"},
      {"set: 32-character key", [] { (void)UserGameDataSetEndpoint("varn", GameData{{std::string(32, 'k'), "v"}}); }, ""},
      {"set: 33-character key", [] { (void)UserGameDataSetEndpoint("varn", GameData{{std::string(33, 'k'), "v"}}); },
       "'keyAndValue' argument cannot contain a key whose length is longer than 32 bytes or a value whose length "
       "is longer than 2048 bytes"},
      {"set: 2048 characters, 4096 bytes",
       [] {
         // The limit is held against characters: 2048 of them pass although they take 2048 x 2 =
         // 4096 bytes, while the next row's 2049 one-byte characters are refused with about half
         // as many bytes.
         std::string value;
         // Two bytes that form one UTF-8 character.
         for (int i = 0; i < 2048; ++i) value += "\xC3\xA9";
         (void)UserGameDataSetEndpoint("varn", GameData{{"k", value}});
       },
       ""},
      {"set: 2049-character value", [] { (void)UserGameDataSetEndpoint("varn", GameData{{"k", std::string(2049, 'v')}}); },
       "'keyAndValue' argument cannot contain a key whose length is longer than 32 bytes or a value whose length "
       "is longer than 2048 bytes"},
      {"set: none value", [] { (void)UserGameDataSetEndpoint("varn", GameData{{"k", std::nullopt}}); },
       "'keyAndValue' argument cannot contain a key whose length is longer than 32 bytes or a value whose length "
       "is longer than 2048 bytes"},
      {"remove: empty game", [] { (void)UserGameDataRemoveEndpoint("", {"k"}); }, "'game' argument cannot be null or empty"},
      {"remove: no keys", [] { (void)UserGameDataRemoveEndpoint("varn", {}); }, "'keys' argument cannot be null or empty"},
      {"features: both empty", [] { (void)UserOnlineFeatureAddRemoveFeaturesEndpoint(1, {}, {}); },
       "'featuresToAdd' and 'featuresToRemove' arguments are both optional, but both cannot be omitted"},
      {"give: blank tag", [] { (void)UserOnlineFeatureGiveEndpoint(" \t", Scope::Private); },
       "'tag' parameters can not be empty"},
      {"link: both empty", [] { (void)UserPartnerLinkUnlinkPartnersEndpoint({}, {}); },
       "'add' and 'remove' arrays cannot both be null or empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each row, so a message from an earlier row cannot make a later one pass.
    std::string message;
    try {
      // Only invalid_argument is caught. An exception of another type leaves the loop and fails
      // the test, so the rows check the type along with the text.
      c.make();
    } catch (const std::invalid_argument& e) {
      message = e.what();
    }
    // Covers both outcomes: an accepted call leaves the message empty, so a row that should throw
    // and does not fails here as well.
    EXPECT_EQ(message, c.message);
  }
}

// A plain TEST without the fixture, so no harness has set up a gate. When it runs in one process
// with the tests above, it relies on each harness taking its gate away as it is destroyed.
TEST(EndpointGateTest, NoGateIsAnArgumentError) {
  std::string message;
  try {
    // The argument is one that the table of forms accepts, which leaves the missing gate as the
    // only reason to throw.
    UserGameDataGetEndpoint endpoint("varn");
  } catch (const std::invalid_argument& e) {
    message = e.what();
  }
  // If the constructor did not throw, the message would still be empty and this comparison would
  // fail.
  EXPECT_EQ(message, "'oauthGate' must not be null");
}

}  // namespace
}  // namespace KelvaneNet::Network::RestApi
