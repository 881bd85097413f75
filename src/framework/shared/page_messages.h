#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "support/result.h"

namespace quorl::fw {

// A request as the page API posts it: the JSON text {"command": name, "args": value}.
struct PageRequest {
  std::string command;
  json args;
};

[[nodiscard]] Result<PageRequest> parse_page_request(std::string_view text);

// The reply the page API reads: {"value": …} or {"error": message}. Text that is not valid
// UTF-8 is repaired rather than refused, so a reply is always delivered.
std::string encode_reply(const Reply& reply);

// A value as JSON text for a page, repairing invalid UTF-8 the same way.
std::string to_page_json(const json& value);

}  // namespace quorl::fw
