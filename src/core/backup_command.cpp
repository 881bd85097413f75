/*
 * Maps a backup request to the core program's argument words and runs the program, answering its
 * output.
 */
#include "core/backup_command.h"

#include <optional>
#include <vector>

#include "core/core_runner.h"

namespace quorl::core {
namespace {

using Words = std::vector<std::string>;

// create and archive pass the environment only, and the next three also pass the argument. export
// maps to export-encrypted with the argument and the folder. Anything else, including other letter
// case, gives nothing.
std::optional<Words> backup_words(const BackupRequest& request) {
  const auto& [action, environment, argument, folder] = request;
  if (action == "create" || action == "archive") return Words{"backup", action, environment};
  if (action == "delete" || action == "import" || action == "restore")
    return Words{"backup", action, environment, argument};
  if (action == "export") return Words{"backup", "export-encrypted", environment, argument, folder};
  return std::nullopt;
}

}  // namespace

Result<std::string> backup(const Core& core, const BackupRequest& request) {
  auto words = backup_words(request);
  if (!words) return fail(kInvalidBackupAction);
  return run_core_program(core, std::move(*words), std::nullopt);
}

}  // namespace quorl::core
