#pragma once

#include <string>
#include <string_view>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::core {

inline constexpr std::string_view kInvalidBackupAction = "备份操作无效";

struct BackupRequest {
  // "create", "archive", "delete", "import", "restore" or "export", exactly.
  std::string action;
  std::string environment;
  // The backup's identifier, or for "import" the path of the backup package.
  std::string argument;
  // Where "export" writes the encrypted backup.
  std::string folder;
};

// One backup operation on an environment's browser data, run by the core program; any other
// action is refused before anything runs.
[[nodiscard]] Result<std::string> backup(const Core& core, const BackupRequest& request);

}  // namespace quorl::core
