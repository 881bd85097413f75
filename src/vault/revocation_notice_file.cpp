/*
 * Writes the binding identifier, formatted by uuid::format, into the revocation notice file in the
 * application-data folder, with a fixed message on failure.
 */
#include "vault/revocation_notice_file.h"

#include <fcntl.h>

#include "core/revocation_notice.h"
#include "support/process.h"
#include "support/unique_fd.h"
#include "support/uuid.h"

namespace quorl::vault {

Status write_revocation_notice(const std::filesystem::path& app_data_dir,
                               const volume::Uuid& binding_id) {
  constexpr std::string_view kNotWritten = "本机资料已锁定，请在 VELUN 设置重试解绑";
  if (app_data_dir.empty()) return fail("无法确定应用数据目录");
  auto path = app_data_dir / core::kRevocationNoticeFile;
  // O_TRUNC empties any earlier notice, and the 0666 mode is narrowed by the process umask.
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return fail(kNotWritten);
  if (!process::write_all(file.get(), uuid::format(binding_id))) return fail(kNotWritten);
  return {};
}

}  // namespace quorl::vault
