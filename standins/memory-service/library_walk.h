#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "file_facts.h"

namespace memory_standin {

// An entry met walking a library: the entry, its path relative to the library's root, and
// whether it is a link (a link is never followed).
struct WalkedEntry {
  const std::filesystem::directory_entry& entry;
  std::string relative;
  bool link = false;
};

// Walks the library below its root, passing over what it may not read, never into protected
// folders (hidden ones, the history) nor deeper than `max_depth`. `visit` meets every entry but
// the folders walked into, and answers false to end the walk. Answers the walk's own failure.
std::error_code walk_library(const LibraryView& view, int max_depth,
                             const std::function<bool(const WalkedEntry&)>& visit);

}  // namespace memory_standin
