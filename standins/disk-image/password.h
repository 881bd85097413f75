#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::disk_image {

// Reads the password from `fd` up to its NUL byte (or the end of input when none comes).
// An empty password, or one longer than the tool accepts, is refused.
[[nodiscard]] Result<std::string> read_password(int fd);

// gocryptfs reads its password only up to the first line feed and trims it, so every byte of
// the user's password is handed over as two lower-case hexadecimal digits. create and attach
// encode the same way, so the same password always opens the same volume.
std::string encode_for_gocryptfs(std::string_view password);

}  // namespace quorl::disk_image
