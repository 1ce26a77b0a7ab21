/*
 * Checks error values through the base pointer that callbacks receive, then the parsing of token
 * replies into OAuthError. Both tests run tables of rows, with the text or body attached to a
 * failed check.
 */
#include "online/web_error.h"

#include <gtest/gtest.h>

#include "online/oauth_error.h"

namespace KelvaneNet::Network {
namespace {

TEST(WebErrorTest, TextFormsAndDownCasts) {
  struct Row {
    std::shared_ptr<WebError> error;
    std::string text;
    bool isOAuth;
  };
  const std::vector<Row> rows = {
      {std::make_shared<WebError>(), "[-1] ", false},
      {std::make_shared<WebError>("request_failure", 404), "[404] request_failure", false},
      {WebError::MakeTimeoutError(), "[-1] timeout", false},
      {OAuthError::MakeSilentAuthError(), "[-1] no_private_token", true},
      {OAuthError::MakePublicKeyPinningError(), "[-1] public_key_pinning_error", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.error->ToString(), row.text);
    // The named accessor and the template must agree on each row; a plain WebError gives null from
    // both.
    EXPECT_EQ(row.error->GetOAuthError() != nullptr, row.isOAuth) << row.text;
    EXPECT_EQ(row.error->ToChildError<OAuthError>() != nullptr, row.isOAuth) << row.text;
  }
  EXPECT_EQ(OAuthError::MakeNoResponseError()->error_description, "There was no response");
  EXPECT_EQ(OAuthError::MakeAbortedError()->error, "aborted_by_user");
}

TEST(WebErrorTest, ReadsTokenErrorReplies) {
  // A body that is no JSON object gives no value, while an object without an error field parses
  // with an empty one. The status may be a number or a numeric string, and 99999999999 doesn't fit
  // an int, so the status stays -1.
  struct Row {
    std::string body;
    bool parsed;
    std::string error;
    int status;
  } rows[] = {
      {R"({"error":"invalid_grant","status":400,"error_description":"bad"})", true, "invalid_grant", 400},
      {R"({"error":"invalid_grant","status":"401"})", true, "invalid_grant", 401},
      {R"({"error":"x","status":99999999999})", true, "x", -1},
      {R"({"access_token":"a"})", true, "", -1},
      {R"([1,2])", false, "", -1},
      {"not json", false, "", -1},
      {"", false, "", -1},
  };
  for (const auto& row : rows) {
    auto parsed = OAuthError::FromJson(row.body);
    ASSERT_EQ(parsed.has_value(), row.parsed) << row.body;
    if (!parsed) continue;
    EXPECT_EQ(parsed->error, row.error) << row.body;
    EXPECT_EQ(parsed->status, row.status) << row.body;
  }
}

}  // namespace
}  // namespace KelvaneNet::Network
