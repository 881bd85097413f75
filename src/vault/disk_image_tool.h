#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorl::vault {

// The tool's command lines, every word in order; the path that ends each one is added by the
// caller (the temporary image for create, the image for attach).
std::vector<std::string> create_command_words();
std::vector<std::string> attach_command_words(const std::filesystem::path& mount_folder);

// Runs the tool with `words` and `path`, writing the password and then one NUL byte to its
// input. A wrong password and a full disk give the same message.
[[nodiscard]] Status run_hdiutil_with_password(const std::vector<std::string>& words,
                                               const std::filesystem::path& path,
                                               std::string_view password);

// Runs "info -plist" and answers the property list it prints.
[[nodiscard]] Result<std::string> read_status_report();

// Detaches the volume mounted at `mount_folder`; a volume still in use stays attached and
// this fails.
[[nodiscard]] Status detach_volume(const std::filesystem::path& mount_folder);

}  // namespace quorl::vault
