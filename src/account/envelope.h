#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/http_client.h"
#include "account/service_failure.h"
#include "support/result.h"

namespace quorl::account {

using json = nlohmann::json;

// What the `data` of an answer must be.
enum class DataForm {
  Any,           // present, any value (null included)
  NullOrAbsent,  // absent or null
  Boolean,
  Token,    // {"access_token": text}
  Profile,  // {"sub", "displayName", "email"}: all texts
  Binding,  // {"id": a UUID in text}
};

// The answer rules shared by every request, applied after the request's own special statuses:
// 401/403 "登录已失效，请重新登录"; other non-2xx "无法连接账号服务，请重试"; an unreadable body,
// anything but an envelope {code, data} of the expected form, or a code other than 0:
// "账号服务返回了无效响应". Answers `data` (null when absent).
// A 401 or 403 fails as FailureKind::SignInExpired.
[[nodiscard]] ServiceResult<json> decode_envelope(const HttpAnswer& answer, DataForm form);

}  // namespace quorl::account
