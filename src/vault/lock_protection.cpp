#include "vault/lock_protection.h"

#include <string>

#include "support/diagnostics.h"
#include "support/process.h"
#include "vault/build_paths.h"
#include "vault/workspace_messages.h"

namespace quorl::vault {

Result<volume::LockProcess> start_lock_protection(const std::filesystem::path& mount_folder,
                                                  std::int64_t device) {
  auto child = process::spawn({
      .program = "/bin/sh",
      .args = {"-c", std::string(kLockProtectionScript), "quorl-volume", mount_folder.string(),
               std::to_string(device)},
      .stdin_stream = process::Stream::Pipe,
      .stdout_stream = process::Stream::Null,
      .stderr_stream = process::Stream::Null,
      // A hang-up or interrupt sent to the client's process group (a closed terminal, a
      // session manager ending the group) must not end this process too: only its input
      // decides when it acts.
      .session = process::Session::Own,
  });
  if (!child) {
    log_failure("cannot start the lock protection of " + mount_folder.string(), child.error());
    return fail(kCannotProtect);
  }
  return volume::LockProcess{.child = std::move(*child)};
}

void end_lock_protection(volume::LockProcess& lock_process) {
  auto& input = lock_process.child.stdin_fd();
  if (input) {
    (void)process::write_all(input.get(), "closed\n");
    input.reset();
  }
  if (lock_process.child.pid() > 0) (void)lock_process.child.wait();
}

}  // namespace quorl::vault
