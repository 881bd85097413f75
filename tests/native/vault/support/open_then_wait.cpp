// Opens a workspace volume the way the client does (attach, lock protection, volume state),
// says so on its output and waits to be killed: the client that dies while a workspace is open.
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "framework/headless/headless_app.h"
#include "vault/attach_workspace.h"
#include "vault/lock_protection.h"
#include "volume/vault_state.h"

int main(int argc, char** argv) {
  using namespace quorl;
  if (argc != 4) {
    std::cerr << "usage: open_then_wait APP-DATA HOME PASSWORD\n";
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  fw::HeadlessApp app({.app_data_dir = argv[1], .home_dir = argv[2]});
  auto volume = vault::attach_workspace(app, argv[3], "user-1");
  if (!volume) {
    std::cout << "failed " << volume.error() << std::endl;
    return 1;
  }
  auto lock_process = vault::start_lock_protection(volume->mount_folder, volume->device);
  if (!lock_process) {
    std::cout << "failed " << lock_process.error() << std::endl;
    return 1;
  }
  // The volume state of this process, as the client keeps its one for as long as it runs.
  static volume::VaultState state;
  auto filled = state.fill({.root = volume->mount_folder,
                            .token = "token",
                            .lock_process = std::move(*lock_process),
                            .grace_deadline = volume::plus_seconds(volume::monotonic_now(), 60),
                            .device = volume->device,
                            .binding_id = {},
                            .closing = false});
  if (!filled) {
    std::cout << "failed " << filled.error() << std::endl;
    return 1;
  }
  std::cout << "open " << volume->mount_folder.string() << std::endl;
  for (;;) ::pause();
}
