#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace quorl::memory {

using json = nlohmann::json;

// The service announced that it is ready ({"ready":true}).
struct ReadySignal {};
// The answer to the request with `id`.
struct ServiceReply {
  std::uint64_t id = 0;
  Result<json> reply;
};
// An event for the project-memory pages: "memory-lock" or "memory-change".
struct ServiceEvent {
  std::string name;
  json payload;
};
// The text the waiting requests get if the output ends after this line.
struct ClosingText {
  std::string text;
};
// Anything else: not an object, not JSON, or an object the client does not act on.
struct IgnoredLine {};

using ServiceLine = std::variant<IgnoredLine, ReadySignal, ServiceReply, ServiceEvent, ClosingText>;

// What one line of the service's output means; the first matching rule wins: ready, reply,
// event, closing text.
ServiceLine classify_line(std::string_view line);

}  // namespace quorl::memory
