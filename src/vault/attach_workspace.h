#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "account/http_client.h"
#include "framework/app.h"
#include "support/result.h"

namespace quorl::vault {

// The account's volume, attached and confirmed.
struct AttachedVolume {
  std::filesystem::path mount_folder;
  std::int64_t device = 0;
};

// Creates the account's encrypted image on first use, attaches it at its private mount folder
// and confirms the mount. Blocks for as long as the disk-image tool runs: call it on a blocking
// thread. Folders made on the way and a newly created image stay when a later step fails.
[[nodiscard]] Result<AttachedVolume> attach_workspace(fw::AppHandle& app, std::string_view password,
                                                      std::string_view sub,
                                                      const account::ServiceOptions& service = {});

// 8 to 1024 bytes, no NUL byte: the tool reads the password up to its NUL.
[[nodiscard]] Status check_password_rule(std::string_view password);

}  // namespace quorl::vault
