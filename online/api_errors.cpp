/*
 * Builds typed error values from REST failure bodies and flattens an error of the WebError family
 * into a table for the log. Each FromJson parses the text into an object, reads the four common
 * members and, for the two detailed kinds, adds the details if they can be read. Members that are
 * missing or of the wrong type turn into defaults, so a strange body still gives an error to
 * report.
 */
#include "online/api_errors.h"

#include "online/oauth_error.h"
#include "platform/engine/io/json_utility.h"

namespace KelvaneNet::Network::RestApi {
namespace {

std::string TextMember(const Json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The value is read as 64 bits and range-checked before narrowing: 2147483648 gives the fallback
// instead of a wrapped negative number.
int IntMember(const Json& body, const char* name, int fallback) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_number_integer()) return fallback;
  const int64_t value = it->get<int64_t>();
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int>(value) : fallback;
}

// JSON that is not an object, such as an array, becomes an empty object, so the readers find no
// members and use their defaults.
Json ParseObject(std::string_view text) {
  Json body = ostrel::JsonUtility::Parse(text);
  if (!body.is_object()) return Json::object();
  DropNullMembers(body);
  return body;
}

void ReadBase(const Json& body, ApiResponseError& error) {
  error.error = TextMember(body, "error");
  error.status = IntMember(body, "status", -1);
  error.error_code = TextMember(body, "error_code");
  error.error_description = TextMember(body, "error_description");
}

template <class Details>
std::optional<Details> ReadDetails(const Json& body) {
  auto it = body.find("error_details");
  if (it == body.end() || !it->is_object()) return std::nullopt;
  Details details;
  try {
    ostrel::JsonUtility::FromJsonValueOverwrite(*it, details);
  } catch (const ostrel::JsonError&) {
    // A failure part way through may leave details half filled, so the whole value is dropped.
    return std::nullopt;
  }
  return details;
}

}  // namespace

ApiResponseError::ApiResponseError(std::string error, int status, std::string errorCode, std::string errorDescription)
    : WebError(std::move(error), status),
      error_code(std::move(errorCode)),
      error_description(std::move(errorDescription)) {}

ApiResponseError ApiResponseError::FromJson(std::string_view text) {
  ApiResponseError error;
  ReadBase(ParseObject(text), error);
  return error;
}

ApiResponseLinkUnlinkMultipleError ApiResponseLinkUnlinkMultipleError::FromJson(std::string_view text) {
  const Json body = ParseObject(text);
  ApiResponseLinkUnlinkMultipleError error;
  ReadBase(body, error);
  error.error_details = ReadDetails<ErrorDetails>(body);
  return error;
}

ApiResponseRemoveAwardError ApiResponseRemoveAwardError::FromJson(std::string_view text) {
  const Json body = ParseObject(text);
  ApiResponseRemoveAwardError error;
  ReadBase(body, error);
  error.error_details = ReadDetails<ErrorDetails>(body);
  return error;
}

UserError::UserError(std::vector<BuildingError> errors)
    : WebError(kBuildError, -1), BuildingErrors(std::move(errors)) {}

// Checks run from general to specific, and a match adds its members to the table. Details are
// added only when present, so a missing "error_details" entry means that none were read.
Utils::Hashtable ErrorTable(const WebError& error) {
  Utils::Hashtable table = Utils::Hashtable::object();
  table["error"] = error.error;
  table["status"] = error.status;
  if (const auto* oauth = error.ToChildError<OAuthError>()) table["error_description"] = oauth->error_description;
  if (const auto* api = error.ToChildError<ApiResponseError>()) {
    table["error_code"] = api->error_code;
    table["error_description"] = api->error_description;
  }
  if (const auto* link = error.ToChildError<ApiResponseLinkUnlinkMultipleError>(); link && link->error_details) {
    table["error_details"] = ostrel::JsonUtility::ToJsonValue(*link->error_details);
  }
  if (const auto* award = error.ToChildError<ApiResponseRemoveAwardError>(); award && award->error_details) {
    table["error_details"] = ostrel::JsonUtility::ToJsonValue(*award->error_details);
  }
  if (const auto* user = error.ToChildError<UserError>()) {
    Utils::Hashtable list = Utils::Hashtable::object();
    for (size_t i = 0; i < user->BuildingErrors.size(); ++i) {
      // The list is an object keyed by position: two errors give the keys "0" and "1".
      list[std::to_string(i)] = {{"badField", user->BuildingErrors[i].badField},
                                 {"reason", user->BuildingErrors[i].reason}};
    }
    table["BuildingErrors"] = std::move(list);
  }
  return table;
}

}  // namespace KelvaneNet::Network::RestApi
