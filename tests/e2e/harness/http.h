#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::e2e {

struct HttpReply {
  long status = 0;
  std::string body;
};

// One HTTP request to a loopback server; the body, when not empty, is sent as JSON.
[[nodiscard]] Result<HttpReply> http_request(std::string_view method, const std::string& url,
                                             const std::string& body);

// A TCP port on 127.0.0.1 that the system just handed out and that is free again.
[[nodiscard]] Result<int> free_loopback_port();

}  // namespace quorl::e2e
