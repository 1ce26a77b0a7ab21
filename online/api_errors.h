#pragma once
// The REST API's error values: the error body it returns, its two detail
// kinds, the error codes callers test, and the failure of a record's
// validation. All derive from WebError and travel as WebErrorPtr.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/api_records.h"
#include "online/web_error.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Network::RestApi {

struct ApiErrorCodes {
  static constexpr std::string_view API_ERR_EMAIL_CONFLICT = "API011";
  static constexpr std::string_view API_ERR_PARTNER_LINK_CONFLICT = "API012";
  static constexpr std::string_view API_ERR_LOGIN_CONFLICT = "API013";
};

// The error body: "error", "status", "error_code", "error_description".
class ApiResponseError : public WebError {
 public:
  ApiResponseError() = default;
  ApiResponseError(std::string error, int status, std::string errorCode, std::string errorDescription);
  // Reads a failure body. Throws ostrel::JsonError for text that is not JSON;
  // a member of another type reads as missing ("error" empty, status -1).
  static ApiResponseError FromJson(std::string_view text);

  std::string error_code;
  std::string error_description;
};

// The per-partner details of a failed partner link.
struct ApiResponseRemoveDetail {
  int32_t partner = 0;
  std::string partner_user;
  std::string error_code;
  std::string error_description;
};
struct ApiResponseConflictDetails {
  int32_t conflict_id = 0;
  std::string conflict_login;
};
struct ApiResponseAddDetail {
  int32_t partner = 0;
  std::string partner_user;
  std::string error_code;
  std::string error_description;
  std::optional<ApiResponseConflictDetails> error_details;
};
struct ApiResponseLinkUnlinkDetails {
  std::optional<std::vector<ApiResponseAddDetail>> add;
  std::optional<std::vector<ApiResponseRemoveDetail>> remove;
};

// The partner-link endpoint's failure: what went wrong per partner.
class ApiResponseLinkUnlinkMultipleError : public ApiResponseError {
 public:
  using RemoveDetail = ApiResponseRemoveDetail;
  using ConflictDetails = ApiResponseConflictDetails;
  using AddDetail = ApiResponseAddDetail;
  using ErrorDetails = ApiResponseLinkUnlinkDetails;

  // As ApiResponseError::FromJson; details that do not read are left out.
  static ApiResponseLinkUnlinkMultipleError FromJson(std::string_view text);

  std::optional<ErrorDetails> error_details;
};

struct ApiResponseRemoveAwardDetails {
  std::vector<std::string> not_owned_awards;
  std::vector<std::string> invalid_awards;
};

// Part of the API's vocabulary; nothing here produces it.
class ApiResponseRemoveAwardError : public ApiResponseError {
 public:
  using ErrorDetails = ApiResponseRemoveAwardDetails;
  static ApiResponseRemoveAwardError FromJson(std::string_view text);

  std::optional<ErrorDetails> error_details;
};

// A reply whose record failed its builder's validation.
class UserError : public WebError {
 public:
  using BuildingError = Utils::Builder<User>::BuilderErrors;
  static constexpr const char* kBuildError = "Error when building the result.";

  explicit UserError(std::vector<BuildingError> errors = {});
  std::vector<BuildingError> BuildingErrors;
};

// The error's fields as a table, for the failure log.
Utils::Hashtable ErrorTable(const WebError& error);

OSTREL_FIELDS(ApiResponseRemoveDetail, partner, partner_user, error_code, error_description)
OSTREL_FIELDS(ApiResponseConflictDetails, conflict_id, conflict_login)
OSTREL_FIELDS(ApiResponseAddDetail, partner, partner_user, error_code, error_description, error_details)
OSTREL_FIELDS(ApiResponseLinkUnlinkDetails, add, remove)
OSTREL_FIELDS(ApiResponseRemoveAwardDetails, not_owned_awards, invalid_awards)

}  // namespace KelvaneNet::Network::RestApi
