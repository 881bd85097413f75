#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace quorl::e2e {

// The whole of the file `name` in /proc/PID, or nothing once the process is gone. Any process on
// the machine may end between the open and the read, which then fails (ESRCH); libstdc++'s
// stream iterators turn that failure into an exception, so the file is read with read(2) and a
// failed read answers nothing, as a process that has gone.
[[nodiscard]] std::optional<std::string> read_process_file(pid_t pid, std::string_view name);

}  // namespace quorl::e2e
