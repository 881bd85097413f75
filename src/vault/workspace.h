#pragma once

namespace quorl::volume {
class VaultState;
}
namespace quorl::account {
struct Account;
}
namespace quorl::memory {
class Memory;
}
namespace quorl::core {
struct Core;
}
namespace quorl::control {
class NativeControl;
}

namespace quorl::vault {

// What opening, watching, closing and leaving the workspace reach: the volume itself, the
// account session whose operation lock they hold, and what works inside the volume and must
// stop before it is detached (the environment runs through the control library, the memory
// service). Built once at start-up; the referenced services live as long as the process.
struct Workspace {
  volume::VaultState& volume;
  account::Account& account;
  memory::Memory& memory;
  core::Core& core;
  control::NativeControl& control;
};

}  // namespace quorl::vault
