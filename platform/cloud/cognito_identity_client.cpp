/*
 * Trades an identity id and its provider tokens for temporary AWS credentials with one unsigned
 * JSON POST. GetCredentialsForIdentity builds the body with RequestBody, sends it and returns an
 * operation without waiting; the completion callback passes status and body to ParseReply and
 * finishes that operation. Nothing here retries, so a caller that wants another try must call
 * again.
 */
#include "platform/cloud/cognito_identity_client.h"

#include <nlohmann/json.hpp>

#include "platform/engine/core/debug.h"
#include "platform/engine/web/web_request.h"

namespace ostrel::cloud {

CognitoIdentityClient::CognitoIdentityClient(Config config) : config_(std::move(config)) {}

std::string CognitoIdentityClient::RequestBody(const std::string& identityId,
                                               const std::map<std::string, std::string>& logins) {
  // The ordered type keeps insertion order, so IdentityId is written before Logins:
  // {"IdentityId":"x","Logins":{"p":"t"}}. Without logins the second member is left out, not sent
  // empty.
  nlohmann::ordered_json body = {{"IdentityId", identityId}};
  if (!logins.empty()) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [provider, token] : logins) map[provider] = token;
    body["Logins"] = map;
  }
  return body.dump();
}

CloudOutcome CognitoIdentityClient::ParseReply(long status, std::string_view body, CognitoCredentialsResult* result) {
  // The 1 MiB cap is checked before parsing and holds for error replies too.
  if (body.size() > (1u << 20)) return CloudOutcome::Transport("MalformedReply", "The reply is too large", status);
  // With exceptions off, bad JSON yields a discarded value. text() reads that as having no
  // members, so an HTML error page still becomes a service error below.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  // An absent member, a member that is not a string and a non-object parent all give an empty
  // string, so the checks below need to test for empty alone.
  auto text = [](const nlohmann::json& object, const char* name) -> std::string {
    if (!object.is_object()) return {};
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  // Status is judged before the shape of the body: a 502 with no readable "__type" becomes the
  // code "HttpError502".
  if (status < 200 || status > 299) {
    std::string type = text(json, "__type");
    // "com.amazonaws.cognito.identity.model#NotAuthorizedException" -> the name after '#'.
    if (const size_t hash = type.rfind('#'); hash != std::string::npos) type = type.substr(hash + 1);
    std::string message = text(json, "message");
    if (message.empty()) message = text(json, "Message");
    return CloudOutcome::Service(status, type.empty() ? "HttpError" + std::to_string(status) : type, message);
  }
  if (json.is_discarded() || !json.is_object())
    return CloudOutcome::Transport("MalformedReply", "The reply is not a JSON object", status);
  CognitoCredentialsResult parsed;
  parsed.identityId = text(json, "IdentityId");
  auto credentials = json.find("Credentials");
  if (credentials == json.end() || !credentials->is_object())
    return CloudOutcome::Transport("MalformedReply", "The reply has no credentials", status);
  parsed.credentials.accessKeyId = text(*credentials, "AccessKeyId");
  parsed.credentials.secretKey = text(*credentials, "SecretKey");
  parsed.credentials.sessionToken = text(*credentials, "SessionToken");
  // The expiration is optional: when it is absent or not a number the field stays 0, which means
  // unknown.
  if (auto expiration = credentials->find("Expiration"); expiration != credentials->end() && expiration->is_number())
    parsed.credentials.expiration = expiration->get<double>();
  // The caller's result is written after this check, so a failed parse leaves it untouched.
  if (parsed.identityId.empty() || parsed.credentials.accessKeyId.empty() || parsed.credentials.secretKey.empty() ||
      parsed.credentials.sessionToken.empty())
    return CloudOutcome::Transport("MalformedReply", "The reply lacks a credential", status);
  if (result) *result = std::move(parsed);
  return CloudOutcome::Success(status, 1);
}

std::shared_ptr<CognitoCredentialsOperation> CognitoIdentityClient::GetCredentialsForIdentity(
    const std::string& identityId, const std::map<std::string, std::string>& logins) const {
  auto op = std::make_shared<CognitoCredentialsOperation>();
  // The operation is finished before it is returned, so the caller sees this refusal the same way
  // as a failed request.
  if (config_.endpoint.empty() || identityId.empty()) {
    Debug::LogError("CognitoIdentityClient: no endpoint or identity to ask for");
    op->Finish(CloudOutcome::Transport("InvalidRequest", "No endpoint or identity"));
    return op;
  }
  auto request = WebRequest::Post(config_.endpoint, RequestBody(identityId, logins), "application/x-amz-json-1.1");
  request->SetRequestHeader("x-amz-target", "AWSCognitoIdentityService.GetCredentialsForIdentity");
  request->SetRequestHeader("x-amz-content-sha256", "UNSIGNED-PAYLOAD");
  request->SetRequestHeader("x-amz-user-agent", "aws-sdk-js/2.1228.0 callback");
  request->timeout = config_.timeoutSeconds;
  // Redirects are not followed, which keeps the login tokens in the body from going to another
  // host.
  request->redirectLimit = 0;
  if (!config_.caFile.empty()) request->SetCACertificateFile(config_.caFile);
  // The callback owns the operation and the request but does not capture this, so the client may
  // be destroyed while the call is running.
  request->SendWebRequest()->AddCompleted([op, request](AsyncOperation&) {
    const auto result = request->result();
    // An HTTP error status is not caught here; it goes on to ParseReply, which can read the
    // service's own error code from the body.
    if (result == WebRequest::Result::ConnectionError || result == WebRequest::Result::DataProcessingError) {
      Debug::LogWarning("CognitoIdentityClient: GetCredentialsForIdentity failed: " + request->error());
      op->Finish(CloudOutcome::Transport(request->timedOut() ? "Timeout" : "ConnectionError", request->error()));
      return;
    }
    CognitoCredentialsResult parsed;
    CloudOutcome outcome = ParseReply(request->responseCode(), request->downloadHandler().text(), &parsed);
    if (!outcome.ok())
      Debug::LogWarning("CognitoIdentityClient: GetCredentialsForIdentity failed: " + outcome.code + " (HTTP " +
                        std::to_string(request->responseCode()) + ")");
    op->Finish(std::move(outcome), std::move(parsed));
  });
  return op;
}

}  // namespace ostrel::cloud
