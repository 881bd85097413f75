#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::standin {

// The IPv4 loopback address a host names: a dotted address in 127.0.0.0/8, or "localhost"
// (taken as 127.0.0.1 without asking any resolver). Nothing for every other host.
std::optional<std::string> loopback_address(std::string_view host);

// Opens and closes a TCP connection to a loopback address. The message is the system's.
[[nodiscard]] Status probe_tcp(const std::string& address, int port,
                               std::chrono::milliseconds timeout);

}  // namespace quorl::standin
