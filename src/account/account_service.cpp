/*
 * Builds each account-service request from the checked base URL, sends it, and passes the answer
 * to decode_envelope with the data form the caller expects. send replaces the client's failure
 * with the caller's fixed message. Status codes that an operation treats as already done (401 on
 * logout, 404 on unbind) are handled before decoding. A 404 on opening a workspace becomes its own
 * message. Session calls use the session path and workspace calls use the longer workspace path.
 */
#include "account/account_service.h"

#include "account/account_build_config.h"
#include "account/account_messages.h"
#include "account/envelope.h"

namespace quorl::account {
namespace {

constexpr std::string_view kSessionPath = "/api/v1/client-session/";
constexpr std::string_view kWorkspacePath = "/api/v1/client-session/quorl/workspace/";

// Sends one request; a request that cannot be sent answers `unsent`.
Result<HttpAnswer> send(const AccountHttpClient& client, HttpRequest request,
                        std::string_view unsent) {
  auto answer = client.send(request);
  // The client's own error is dropped, so the caller only ever sees `unsent`.
  if (!answer) return fail(std::string(unsent));
  return answer;
}

HttpRequest with_bearer(Method method, std::string url, std::string_view token) {
  return {.method = method, .url = std::move(url), .bearer = std::string(token)};
}

// The member is returned as it is, whatever its type. A missing member, or a proof that is no
// object, gives null, so the body always has all four keys.
json member_or_null(const json& proof, std::string_view key) {
  if (!proof.is_object()) return nullptr;
  auto found = proof.find(key);
  return found == proof.end() ? json(nullptr) : *found;
}

}  // namespace

nlohmann::ordered_json profile_json(const Profile& profile) {
  nlohmann::ordered_json out;
  out["sub"] = profile.sub;
  out["displayName"] = profile.display_name;
  out["email"] = profile.email;
  return out;
}

// nlohmann::json keeps object keys sorted, so the body serialises as message, name, publicKey,
// signature.
json open_workspace_body(const json& proof) {
  return {{"message", member_or_null(proof, "message")},
          {"name", std::string(build::kDeviceName)},
          {"publicKey", member_or_null(proof, "publicKey")},
          {"signature", member_or_null(proof, "signature")}};
}

Result<std::string> exchange_token(const AccountHttpClient& client, std::string_view base_url,
                                   const TokenExchange& exchange) {
  // The service reads these members in this order, which is also the sorted order.
  json body = {{"client_id", "quorl"},
               {"code", exchange.code},
               {"code_verifier", exchange.code_verifier},
               {"redirect_uri", exchange.redirect_uri}};
  // No bearer here: the code and its verifier stand in for the token that does not exist yet.
  auto answer = send(client,
                     {.method = Method::Post,
                      .url = std::string(base_url) + std::string(kSessionPath) + "token",
                      .json_body = body.dump()},
                     kCannotReachService);
  if (!answer) return fail(answer.error());
  auto data = QUORL_TRY(decode_envelope(*answer, DataForm::Token));
  return data.at("access_token").get<std::string>();
}

ServiceResult<Profile> fetch_profile(const AccountHttpClient& client, std::string_view base_url,
                                     std::string_view token) {
  auto url = std::string(base_url) + std::string(kSessionPath) + "quorl/me";
  auto answer = QUORL_TRY(send(client, with_bearer(Method::Get, url, token), kCannotReachService));
  auto data = QUORL_TRY(decode_envelope(answer, DataForm::Profile));
  return Profile{.sub = data.at("sub").get<std::string>(),
                 .display_name = data.at("displayName").get<std::string>(),
                 .email = data.at("email").get<std::string>()};
}

Status logout_request(const AccountHttpClient& client, std::string_view base_url,
                      std::string_view token) {
  auto url = std::string(base_url) + std::string(kSessionPath) + "quorl/logout";
  auto answer = QUORL_TRY(send(client, with_bearer(Method::Post, url, token), kCannotReachService));
  // The token is gone on the service either way.
  if (answer.status == 401) return {};
  QUORL_TRY(decode_envelope(answer, DataForm::NullOrAbsent));
  return {};
}

Result<json> request_binding_challenge(const AccountHttpClient& client, std::string_view base_url,
                                       std::string_view token) {
  auto url = std::string(base_url) + std::string(kWorkspacePath) + "challenge";
  auto answer =
      QUORL_TRY(send(client, with_bearer(Method::Post, url, token), kWorkspaceRequestUnsent));
  return decode_envelope(answer, DataForm::Any);
}

Result<uuid::Bytes> open_workspace_request(const AccountHttpClient& client,
                                           std::string_view base_url, std::string_view token,
                                           const json& proof, Enroll enroll) {
  // Example: with enroll set, the URL ends in "/workspace/open?enroll=true"; without it, in
  // "/workspace/open".
  auto url = std::string(base_url) + std::string(kWorkspacePath) +
             (enroll == Enroll::Yes ? "open?enroll=true" : "open");
  auto request = with_bearer(Method::Post, url, token);
  request.json_body = open_workspace_body(proof).dump();
  auto answer = QUORL_TRY(send(client, std::move(request), kWorkspaceRequestUnsent));
  // Checked before decoding, so a missing binding answers kDeviceNotBound and not whatever the
  // envelope would report.
  if (answer.status == 404) return fail(kDeviceNotBound);
  auto data = QUORL_TRY(decode_envelope(answer, DataForm::Binding));
  return *uuid::parse(data.at("id").get_ref<const std::string&>());
}

ServiceResult<bool> check_binding(const AccountHttpClient& client, std::string_view base_url,
                                  std::string_view token, const uuid::Bytes& binding_id) {
  // check_binding and unbind_request use this same URL, the workspace path plus the formatted
  // binding identifier, with GET and DELETE respectively.
  auto url = std::string(base_url) + std::string(kWorkspacePath) + uuid::format(binding_id);
  auto answer =
      QUORL_TRY(send(client, with_bearer(Method::Get, url, token), kWorkspaceRequestUnsent));
  auto data = QUORL_TRY(decode_envelope(answer, DataForm::Boolean));
  return data.get<bool>();
}

Status unbind_request(const AccountHttpClient& client, std::string_view base_url,
                      std::string_view token, const uuid::Bytes& binding_id) {
  auto url = std::string(base_url) + std::string(kWorkspacePath) + uuid::format(binding_id);
  auto answer =
      QUORL_TRY(send(client, with_bearer(Method::Delete, url, token), kWorkspaceRequestUnsent));
  // Nothing left to remove.
  if (answer.status == 404) return {};
  QUORL_TRY(decode_envelope(answer, DataForm::NullOrAbsent));
  return {};
}

}  // namespace quorl::account
