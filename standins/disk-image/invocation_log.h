#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace quorl::disk_image {

inline constexpr std::string_view kLogVariable = "QUORL_DISK_IMAGE_LOG";

// The log named by QUORL_DISK_IMAGE_LOG, when set.
std::optional<std::filesystem::path> invocation_log_path();

// Appends one JSON line {"argv": [...], "pid": N, "ppid": N}; the parent tells who ran the
// tool. The password never reaches argv, so the log never holds it.
void log_invocation(const std::filesystem::path& log, std::span<const std::string_view> words);

}  // namespace quorl::disk_image
