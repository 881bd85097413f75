#pragma once

#include "command_line.h"
#include "gocryptfs.h"
#include "knobs.h"
#include "support/result.h"

namespace quorl::disk_image {

struct VerbContext {
  Knobs knobs;
  ToolOutput output;
  int password_fd = 0;
};

// Carries out one command; the failure text is printed by the caller.
[[nodiscard]] Status run_command(const Command& command, const VerbContext& context);

}  // namespace quorl::disk_image
