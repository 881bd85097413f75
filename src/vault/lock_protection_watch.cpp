#include "vault/lock_protection_watch.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "support/diagnostics.h"
#include "vault/lock_and_restart.h"
#include "vault/lock_protection.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

// Returns once `pid` has ended (or is no child of ours any more), without reaping it: whoever
// holds its handle, the close or the renewal below, waits for it, so its pid stays taken until
// then and can never name another process.
void wait_for_end_unreaped(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

}  // namespace

Result<volume::LockProcess> protect_again(const volume::VaultRecord& record) {
  return start_lock_protection(record.root, record.device);
}

void keep_lock_protection(fw::AppHandle& app, const Workspace& workspace, pid_t pid,
                          const ProtectionWatchOptions& options) {
  for (;;) {
    wait_for_end_unreaped(pid);
    auto renewed = workspace.volume.renew_lock_process(pid, options.restart);
    if (!renewed) {
      log_failure("the lock protection ended and cannot be started again; locking the workspace",
                  renewed.error());
      // A close refused because the volume is in use changes nothing, so it is tried again.
      while (lock_and_restart(app, workspace) == Locked::CloseFailed)
        std::this_thread::sleep_for(options.retry_period);
      return;
    }
    if (!*renewed) return;  // closed, or being closed: the end was asked for
    log_failure("the lock protection (process " + std::to_string(pid) + ") ended on its own",
                "restarted as process " + std::to_string(**renewed));
    pid = **renewed;
  }
}

void watch_lock_protection(fw::AppHandle& app, const Workspace& workspace, pid_t pid) {
  try {
    std::thread([&app, workspace, pid] { keep_lock_protection(app, workspace, pid); }).detach();
  } catch (const std::system_error& error) {
    // No thread to spare: the protection still guards the volume after the client's end; only
    // its own end goes unnoticed.
    log_failure("cannot watch the lock protection", error.what());
  }
}

}  // namespace quorl::vault
