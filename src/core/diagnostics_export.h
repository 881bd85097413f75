#pragma once

#include <sys/types.h>
#include <time.h>

#include <string>
#include <string_view>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::core {

inline constexpr std::string_view kRelativeDiagnosticsFolder = "请选择绝对路径的保存目录";
inline constexpr std::string_view kClockBeforeEpoch = "无法读取系统时间";

// "Quorl-diagnostics-{nanoseconds since the epoch}-{pid}.json"; refused for a time before the
// epoch.
[[nodiscard]] Result<std::string> diagnostics_file_name(timespec since_epoch, pid_t pid);

// Has the core program write a diagnostics summary into `directory` (an absolute path) under
// a name of its own and answers where it went.
[[nodiscard]] Result<std::string> diagnostics_export(const Core& core, std::string_view directory);

}  // namespace quorl::core
