/*
 * Checks how the account endpoints turn reply bodies into results, and what some of them send. The
 * first two tests feed JSON straight to the parsing code, with no request behind it. The last one
 * runs whole requests against a fake transport: a reply is queued, Execute starts the request, and
 * the harness is pumped until the endpoint reports that it is finished. Only then are the values
 * captured by the callback looked at.
 */
#include "online/account_endpoints.h"

#include <gtest/gtest.h>

#include "online/rest_harness_testing.h"
#include "online/rest_transport_testing.h"

namespace KelvaneNet::Network::RestApi {
namespace {

using Network::Testing::RestHarness;
using RestApi::Testing::FakeRestTransport;

// ReadGameData has two levels of tolerance. A wrong shape around the game's object gives an empty
// table, while a wrong value inside it keeps its key and loses only the value.
TEST(GameDataReplyTest, Table) {
  struct Case {
    const char* what;
    const char* reply;
    GameData expected;
  };
  const Case cases[] = {
      {"texts", R"({"data":{"varn":{"LOGIN_ACKNOWLEDGED":"True","b":""}}})", {{"LOGIN_ACKNOWLEDGED", "True"}, {"b", ""}}},
      {"a number, a bool, an object", R"({"data":{"varn":{"n":3,"b":true,"o":{}}}})",
       {{"n", std::nullopt}, {"b", std::nullopt}, {"o", std::nullopt}}},
      {"another game only", R"({"data":{"other":{"a":"1"}}})", {}},
      {"no data", R"({"error":false,"status":200})", {}},
      {"data not an object", R"({"data":[1]})", {}},
      {"game not an object", R"({"data":{"varn":"x"}})", {}},
      {"not an object", R"([])", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadGameData(c.reply, "varn"), c.expected) << c.what;
  // Text that does not parse throws, unlike "[]" above, which is valid JSON of the wrong shape and
  // gives an empty table.
  EXPECT_THROW(ReadGameData("<html>", "varn"), ostrel::JsonError);
}

TEST(PartnerErrorTest, TheFailureBodyPerPartner) {
  // One entry on each side: the added partner carries conflict details, the removed one has none,
  // so both forms of PartnerError are covered.
  const auto error = ApiResponseLinkUnlinkMultipleError::FromJson(
      R"({"error":"conflict","status":409,"error_code":"API012","error_description":"linked elsewhere",)"
      R"("error_details":{"add":[{"partner":3,"partner_user":"p1","error_code":"API012","error_description":"d",)"
      R"("error_details":{"conflict_id":77,"conflict_login":"other"}}],)"
      R"("remove":[{"partner":4,"partner_user":"p2","error_code":"API004","error_description":"none"}]}})");
  EXPECT_EQ(error.error_code, "API012");
  const auto added = PartnerError::ExtractAddPartnerError(&error);
  ASSERT_TRUE(added && added->size() == 1);
  // ExtraDetails takes the login first and the id second, the reverse of their order in the JSON.
  EXPECT_EQ((*added)[0], PartnerError(UserPartnerPartnerData(3, "p1"), "API012", "d",
                                      PartnerError::ExtraDetails{"other", 77}));
  const auto removed = PartnerError::ExtractRemovePartnerError(&error);
  ASSERT_TRUE(removed && removed->size() == 1);
  EXPECT_EQ((*removed)[0], PartnerError(UserPartnerPartnerData(4, "p2"), "API004", "none"));
  // Only the description differs here, so equality has to compare it as well as the partner and
  // the code.
  EXPECT_FALSE((*removed)[0] == PartnerError(UserPartnerPartnerData(4, "p2"), "API004", "other"));
  EXPECT_FALSE(PartnerError::ExtractAddPartnerError(nullptr).has_value());
  // Details of the wrong shape are left out; the rest of the error stays.
  const auto odd = ApiResponseLinkUnlinkMultipleError::FromJson(R"({"error":"x","error_details":{"add":"no"}})");
  EXPECT_EQ(odd.error, "x");
  EXPECT_FALSE(PartnerError::ExtractAddPartnerError(&odd).has_value());
}

class AccountEndpointsTest : public ::testing::Test {
 protected:
  RestHarness harness;
  FakeRestTransport transport;
};

TEST_F(AccountEndpointsTest, RepliesAndBodiesOnTheWire) {
  // Signing in comes first because the requests below go through the OAuth gate.
  ASSERT_TRUE(harness.SignIn());
  // The remove's body is the bare list of keys.
  transport.Queue(204, "");
  auto remove = std::make_shared<UserGameDataRemoveEndpoint>("varn", std::vector<std::string>{"a", "b"});
  bool removed = false;
  // The callbacks capture locals by reference, so each endpoint is pumped to its end before those
  // locals are read or go out of scope.
  remove->Execute([&](WebErrorPtr error) { removed = error == nullptr; });
  ASSERT_TRUE(harness.Pump([&] { return remove->IsFinished(); }));
  EXPECT_TRUE(removed);
  EXPECT_EQ(transport.sent().back().body, R"(["a","b"])");
  EXPECT_EQ(transport.sent().back().method, "DELETE");

  // A user without data yet reads as an empty table.
  transport.Queue(200, R"({"error":false,"status":200})");
  auto get = std::make_shared<UserGameDataGetEndpoint>("varn");
  std::shared_ptr<GameData> data;
  get->Execute([&](std::shared_ptr<GameData> d, WebErrorPtr) { data = d; });
  ASSERT_TRUE(harness.Pump([&] { return get->IsFinished(); }));
  // A missing table and an empty one are different results: no data yet must still hand over an
  // object.
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->empty());

  // Subscriptions; a reply of the wrong shape is a failure, never a crash.
  transport.Queue(200, R"({"data":{"subscriptions":[{"id":1,"name":"News","description":"d"}]}})");
  // Both replies are queued before the loop and used in order: round 0 gets the list, round 1 the
  // object where a list belongs.
  transport.Queue(200, R"({"data":{"subscriptions":{"id":"one"}}})");
  for (int round = 0; round < 2; ++round) {
    auto list = std::make_shared<SubscriptionsGetListEndpoint>("fr");
    std::shared_ptr<UserSubscriptionGetSubscriptionData> subscriptions;
    WebErrorPtr failure;
    list->Execute([&](auto s, WebErrorPtr e) {
      subscriptions = s;
      failure = e;
    });
    ASSERT_TRUE(harness.Pump([&] { return list->IsFinished(); }));
    if (round == 0) {
      ASSERT_NE(subscriptions, nullptr);
      EXPECT_TRUE(subscriptions->Contains(1));
    } else {
      EXPECT_EQ(subscriptions, nullptr);
      ASSERT_NE(failure, nullptr);
      // The status stays 200 because the HTTP exchange itself worked; the error text alone tells
      // that the body could not be used.
      EXPECT_EQ(failure->error, "request_failure");
      EXPECT_EQ(failure->status, 200);
    }
  }

  // The partner link reads its failure body as the per-partner error.
  transport.Queue(409, R"({"error":"conflict","status":409,"error_code":"API012",)"
                       R"("error_details":{"remove":[{"partner":4,"partner_user":"p2"}]}})");
  auto link = std::make_shared<UserPartnerLinkUnlinkPartnersEndpoint>(std::vector<UserPartnerPartnerData>{{4, "p2"}},
                                                                     std::vector<UserPartnerPartnerData>{});
  WebErrorPtr linkError;
  link->Execute([&](WebErrorPtr e) { linkError = e; });
  ASSERT_TRUE(harness.Pump([&] { return link->IsFinished(); }));
  ASSERT_NE(linkError, nullptr);
  // The callback only gets the base error type. The cast gives a result only if the endpoint built
  // the per-partner error from the body.
  const auto* multiple = linkError->ToChildError<ApiResponseLinkUnlinkMultipleError>();
  ASSERT_NE(multiple, nullptr);
  ASSERT_TRUE(PartnerError::ExtractRemovePartnerError(multiple).has_value());
}

}  // namespace
}  // namespace KelvaneNet::Network::RestApi
