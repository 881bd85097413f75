#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::account {

// Checks the account service's address: it must be a bare HTTPS origin, written exactly as the
// origin serialises (lower-case host, no default port, no slash, path, query or user).
// "账号服务返回了无效响应" when it is not a URL at all, "账号服务地址配置无效" when it is one
// but not such an origin; otherwise the text itself, to which callers append paths.
[[nodiscard]] Result<std::string> check_base_url(std::string_view constant);

}  // namespace quorl::account
