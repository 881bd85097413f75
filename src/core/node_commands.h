#pragma once

#include <string>
#include <string_view>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::core {

// The proxy nodes kept by the core program. Every command runs it once and answers its
// trimmed standard output; a failure of the run is passed on unchanged.

inline constexpr std::string_view kInvalidAuthMode = "认证方式无效";

struct NodeFields {
  std::string name;
  std::string region;
  std::string kind;
  std::string host;
  std::string port;
  std::string username;
  std::string password;
};

// The password travels on standard input, and only when there is a user name.
[[nodiscard]] Result<std::string> node_add(const Core& core, const NodeFields& node);
[[nodiscard]] Result<std::string> node_edit(const Core& core, std::string_view id,
                                            std::string_view name, std::string_view region);
[[nodiscard]] Result<std::string> node_remove(const Core& core, std::string_view id);

struct NodeAuth {
  std::string id;
  // "none", "password", "link" or "qr", exactly; anything else is refused before running.
  std::string mode;
  std::string value;
  std::string username;
};
[[nodiscard]] Result<std::string> node_auth(const Core& core, const NodeAuth& auth);

[[nodiscard]] Result<std::string> node_check(const Core& core, std::string_view id);

// A node from a share link, which travels trimmed on standard input.
[[nodiscard]] Result<std::string> node_import(const Core& core, std::string_view name,
                                              std::string_view region, std::string_view link);
// A node from a picture of a QR code; the client passes the picture's path on unopened.
[[nodiscard]] Result<std::string> node_import_qr(const Core& core, std::string_view name,
                                                 std::string_view region, std::string_view image);

}  // namespace quorl::core
