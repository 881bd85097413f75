#pragma once

// The account service's HTTP API as plain functions: each takes the client and the checked
// base URL of the operation that calls it, and answers the record or one fixed message.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/http_client.h"
#include "account/service_failure.h"
#include "support/result.h"
#include "support/uuid.h"

namespace quorl::account {

using json = nlohmann::json;

struct Profile {
  std::string sub;
  std::string display_name;
  std::string email;
};

// The profile as the pages receive it: exactly `sub`, `displayName`, `email`, in this order.
nlohmann::ordered_json profile_json(const Profile& profile);

struct TokenExchange {
  std::string code;
  std::string code_verifier;
  std::string redirect_uri;
};

enum class Enroll { No, Yes };

// Messages when a request cannot be sent: "无法连接账号服务，请重试" for the first three,
// "请先登录并解锁账号工作区" for the workspace requests.

// POST /api/v1/client-session/token (no bearer): the new access token.
[[nodiscard]] Result<std::string> exchange_token(const AccountHttpClient& client,
                                                 std::string_view base_url,
                                                 const TokenExchange& exchange);

// GET /api/v1/client-session/quorl/me.
[[nodiscard]] ServiceResult<Profile> fetch_profile(const AccountHttpClient& client,
                                                   std::string_view base_url,
                                                   std::string_view token);

// POST /api/v1/client-session/quorl/logout; status 401 counts as done.
[[nodiscard]] Status logout_request(const AccountHttpClient& client, std::string_view base_url,
                                    std::string_view token);

// POST /api/v1/client-session/quorl/workspace/challenge: the `data`, whatever it is.
[[nodiscard]] Result<json> request_binding_challenge(const AccountHttpClient& client,
                                                     std::string_view base_url,
                                                     std::string_view token);

// The open-workspace body: `message`, `publicKey` and `signature` copied from `proof` as they
// are (null when `proof` is no object or lacks one), and this device's `name`.
json open_workspace_body(const json& proof);

// POST /api/v1/client-session/quorl/workspace/open (or "open?enroll=true") with the body above:
// the binding's identifier. Status 404: "此账号尚未绑定本机，请选择“绑定并打开”".
[[nodiscard]] Result<uuid::Bytes> open_workspace_request(const AccountHttpClient& client,
                                                         std::string_view base_url,
                                                         std::string_view token, const json& proof,
                                                         Enroll enroll);

// GET /api/v1/client-session/quorl/workspace/<binding>: whether the binding still holds.
[[nodiscard]] ServiceResult<bool> check_binding(const AccountHttpClient& client,
                                                std::string_view base_url, std::string_view token,
                                                const uuid::Bytes& binding_id);

// DELETE /api/v1/client-session/quorl/workspace/<binding>; status 404 counts as done.
[[nodiscard]] Status unbind_request(const AccountHttpClient& client, std::string_view base_url,
                                    std::string_view token, const uuid::Bytes& binding_id);

}  // namespace quorl::account
