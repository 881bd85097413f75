#include "core/revocation_notice.h"

#include <unistd.h>

namespace quorl::core {

bool vault_has_notice(fw::AppHandle& app) {
  auto folder = app.app_data_dir();
  if (folder.empty()) return false;
  // unlink, not a general remove: a folder that happens to carry the name is not a notice.
  return ::unlink((folder / kRevocationNoticeFile).c_str()) == 0;
}

}  // namespace quorl::core
