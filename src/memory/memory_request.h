#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "memory/memory_state.h"
#include "support/result.h"

namespace quorl::memory {

using json = nlohmann::json;

// The longest request line, without its line feed, that is sent to the service.
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

// Sends one request to the project-memory service, starting the service when none runs, and
// answers its result or a message. Blocks the calling thread: up to the ready wait while a
// service starts, then up to the reply wait. Needs an unlocked workspace.
[[nodiscard]] Result<json> memory_request(fw::AppHandle& app, Memory& memory,
                                          std::string_view method, json args);

// The request line: {"args":…,"id":…,"method":…} with every object's keys sorted, plus a line
// feed; refused when longer than kMaxRequestBytes.
[[nodiscard]] Result<std::string> request_line(std::uint64_t id, std::string_view method,
                                               json args);

}  // namespace quorl::memory
