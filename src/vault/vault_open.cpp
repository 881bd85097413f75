#include "vault/vault_open.h"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "account/account_messages.h"
#include "memory/app_lock_state.h"
#include "memory/memory_state.h"
#include "vault/attach_workspace.h"
#include "vault/disk_image_tool.h"
#include "vault/lock_protection.h"
#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

// The token every request of the command uses: nobody signed in is a failure here.
Result<std::string> signed_in_token(account::Account& account) {
  auto token = QUORL_TRY(account::read_token(account));
  if (!token) return fail(account::kNotSignedIn);
  return std::move(*token);
}

// The attach runs on a blocking thread; an abnormal end there becomes a plain failure.
Result<AttachedVolume> attach_on_blocking_thread(fw::AppHandle& app, std::string_view password,
                                                 std::string_view sub,
                                                 const account::ServiceOptions& service) {
  return app.runtime().run_blocking([&]() -> Result<AttachedVolume> {
    try {
      return attach_workspace(app, password, sub, service);
    } catch (const std::exception& error) {
      return fail(std::string("打开工作区时出现意外错误：") + error.what());
    }
  });
}

Result<volume::LockProcess> protect_or_detach(const AttachedVolume& attached) {
  auto lock_process = start_lock_protection(attached.mount_folder, attached.device);
  if (lock_process) return lock_process;
  QUORL_TRY(detach_volume(attached.mount_folder));
  return fail(kCannotProtect);
}

// A record the volume state refused (the client quitting, a poisoned lock): the open detaches its
// own volume and ends the protection in order. Should the detach fail, the record is dropped
// with the open, and the lock-protection process detaches the volume by itself.
void give_back(volume::VaultRecord& refused) {
  if (detach_volume(refused.root)) end_lock_protection(refused.lock_process);
}

}  // namespace

void notify_memory_service(fw::AppHandle& app, memory::Memory& memory) {
  memory::send_app_lock_state(app, memory);
}

void start_app_lock_notifier(fw::AppHandle& app, memory::Memory& memory) {
  try {
    // The application handle and the memory state live as long as the process, so the thread
    // may keep them.
    std::thread([&app, &memory] { notify_memory_service(app, memory); }).detach();
  } catch (const std::system_error&) {
    // No thread for the notice: the workspace is open all the same, and the memory service
    // starts with the pages' first request instead.
  }
}

Result<json> vault_challenge(const Workspace& workspace, const account::ServiceOptions& service) {
  account::Account& account = workspace.account;
  auto held = account.operation_lock.lock();
  QUORL_TRY(workspace.volume.require_no_workspace());
  auto client = QUORL_TRY(account::account_http_client(service));
  auto base_url = QUORL_TRY(account::account_base_url(service));
  auto token = QUORL_TRY(signed_in_token(account));
  return account::request_binding_challenge(client, base_url, token);
}

Status vault_open(fw::AppHandle& app, const Workspace& workspace, const json& proof,
                  account::Enroll enroll, std::string_view password, const OpenOptions& options) {
  account::Account& account = workspace.account;
  auto held = account.operation_lock.lock();
  QUORL_TRY(workspace.volume.require_no_workspace());
  auto token = QUORL_TRY(signed_in_token(account));
  auto client = QUORL_TRY(account::account_http_client(options.service));
  auto base_url = QUORL_TRY(account::account_base_url(options.service));

  auto profile = QUORL_TRY(account::fetch_profile(client, base_url, token));
  base_url = QUORL_TRY(account::account_base_url(options.service));
  auto binding_id =
      QUORL_TRY(account::open_workspace_request(client, base_url, token, proof, enroll));

  // From the attach until the fill a volume may be attached that no record holds: a quit that
  // comes meanwhile waits for this open to end.
  auto opening = QUORL_TRY(workspace.volume.begin_opening());
  auto attached = QUORL_TRY(attach_on_blocking_thread(app, password, profile.sub, options.service));
  auto lock_process = QUORL_TRY(protect_or_detach(attached));

  volume::VaultRecord record{
      .root = attached.mount_folder,
      .token = std::move(token),
      .lock_process = std::move(lock_process),
      .grace_deadline = volume::plus_seconds(volume::monotonic_now(), volume::kGraceSeconds),
      .device = attached.device,
      .binding_id = binding_id,
      .closing = false};
  const pid_t protection = record.lock_process.child.pid();
  // A refused record stays here (fill takes it only on success).
  if (auto filled = workspace.volume.fill(std::move(record)); !filled) {
    give_back(record);
    return filled;
  }
  if (options.watch_protection) options.watch_protection(app, workspace, protection);
  // A quit that came right after the fill closes the workspace at once: no service is started
  // into it.
  if (options.notify_app_lock && !workspace.volume.quitting())
    options.notify_app_lock(app, workspace.memory);
  return {};
}

}  // namespace quorl::vault
