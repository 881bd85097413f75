#pragma once

#include <filesystem>

#include "context_source.h"
#include "support/result.h"

namespace quorl::embed {

struct ContextInputs {
  std::filesystem::path config_file;          // the application's configuration
  std::filesystem::path capabilities_folder;  // every "*.json" in it is a capability
  std::filesystem::path manifests_folder;     // every "*.json" in it is a permission manifest
  // The folder that the configuration's bundle icons are relative to.
  std::filesystem::path project_root;
};

// Reads and checks every input and resolves the permission table; the default window icon is
// the first PNG among the bundle icons.
[[nodiscard]] Result<ContextData> load_context(const ContextInputs& inputs);

}  // namespace quorl::embed
