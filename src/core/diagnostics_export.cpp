/*
 * Names a diagnostics file from the wall-clock time in nanoseconds and the process id, then asks
 * the core program to write that file into an absolute folder.
 */
#include "core/diagnostics_export.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/core_runner.h"

namespace quorl::core {
namespace {

// Builds the base-ten digits of a 128-bit value, least significant first, then reverses them; the
// do loop makes zero give "0".
std::string decimal(unsigned __int128 value) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

Result<std::string> diagnostics_file_name(timespec since_epoch, pid_t pid) {
  if (since_epoch.tv_sec < 0) return fail(kClockBeforeEpoch);
  // Seconds since the epoch times 10^9 overflow 64 bits long before time_t does.
  auto nanoseconds = static_cast<unsigned __int128>(since_epoch.tv_sec) * 1'000'000'000u +
                     static_cast<unsigned __int128>(since_epoch.tv_nsec);
  // Example: 1 second and 5 nanoseconds with pid 42 give "Quorl-diagnostics-1000000005-42.json".
  return "Quorl-diagnostics-" + decimal(nanoseconds) + "-" + std::to_string(pid) + ".json";
}

Result<std::string> diagnostics_export(const Core& core, std::string_view directory) {
  // Only a leading slash is checked here; whether the folder exists is not.
  if (!directory.starts_with('/')) return fail(kRelativeDiagnosticsFolder);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  auto name = diagnostics_file_name(now, ::getpid());
  if (!name) return fail(std::move(name.error()));
  // Joining adds a "/" only where the folder does not already end with one.
  std::string file = (std::filesystem::path(directory) / *name).string();
  QUORL_TRY(run_core_program(core, {"diagnostics", "export", file}, std::nullopt));
  return "已导出本地诊断摘要：" + file;
}

}  // namespace quorl::core
