#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorl::standin {

// Who may read the written file.
enum class Privacy { Shared, OwnerOnly };

// A fault the client's tests can ask for: the process dies after the new content is on disk
// under its temporary name and before it replaces the old file.
enum class CrashPoint { None, BeforeRename };

struct AtomicWrite {
  std::filesystem::path target;
  std::string_view content;
  Privacy privacy = Privacy::Shared;
  CrashPoint crash = CrashPoint::None;
};

// Writes a temporary file beside the target, flushes it to disk and renames it over the
// target, so readers and a crash see either the old content or the new, never a mixture.
[[nodiscard]] Status write_atomically(const AtomicWrite& write);

// Removes temporary files that a crashed writer of `target` left behind.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace quorl::standin
