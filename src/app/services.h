#pragma once

#include <filesystem>

#include "account/account_state.h"
#include "control/native_library.h"
#include "control/run_registry.h"
#include "core/core_state.h"
#include "memory/memory_state.h"
#include "vault/workspace.h"
#include "volume/vault_state.h"

namespace quorl::app {

// The services of the process: built once at start-up and handed by reference to the commands,
// hooks and background work that use them. Each command receives the ones it needs; none is
// looked up at run time.
struct Services {
  // `core_path` is the settled core program; `executable_dir` the folder whose bundle holds the
  // control library, which is checked against `library_sha256`.
  Services(std::filesystem::path core_path, std::filesystem::path executable_dir,
           std::string library_sha256);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // What opening, watching, closing and leaving the workspace reach.
  vault::Workspace workspace();

  volume::VaultState volume;
  account::Account account;
  memory::Memory memory;
  core::Core core;
  control::NativeControl control;
};

}  // namespace quorl::app
