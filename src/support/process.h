#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"
#include "support/unique_fd.h"

namespace quorl::process {

// Where one of the child's standard streams goes: the null device, a pipe to the parent, or the
// parent's own stream, shared.
enum class Stream { Null, Pipe, Inherit };

struct SpawnOptions {
  // Started directly; the search path is consulted only when it has no "/".
  std::filesystem::path program;
  // The arguments after the program's own name.
  std::vector<std::string> args;
  // The child's whole environment as "NAME=value" entries; empty optional: the client's own.
  std::optional<std::vector<std::string>> env;
  Stream stdin_stream = Stream::Null;
  Stream stdout_stream = Stream::Pipe;
  Stream stderr_stream = Stream::Pipe;
  // When set, standard output and standard error are appended to this file instead.
  std::optional<std::filesystem::path> output_file;
};

// A started child: its pid and the parent's ends of the pipes that were asked for.
class Child {
 public:
  Child() = default;
  Child(pid_t pid, UniqueFd in, UniqueFd out, UniqueFd err)
      : pid_(pid), stdin_(std::move(in)), stdout_(std::move(out)), stderr_(std::move(err)) {}
  Child(Child&&) noexcept = default;
  Child& operator=(Child&&) noexcept = default;

  pid_t pid() const { return pid_; }
  UniqueFd& stdin_fd() { return stdin_; }
  UniqueFd& stdout_fd() { return stdout_; }
  UniqueFd& stderr_fd() { return stderr_; }

  // Waits for this child (never any other) and answers its raw wait status.
  [[nodiscard]] Result<int> wait();
  // The raw wait status if the child has ended, nothing while it runs.
  [[nodiscard]] Result<std::optional<int>> try_wait();

 private:
  pid_t pid_ = -1;
  UniqueFd stdin_;
  UniqueFd stdout_;
  UniqueFd stderr_;
};

// Starts a child with posix_spawn: descriptors 3 and up closed, empty signal mask,
// SIGPIPE back to its default. The error is the system's description of the failure; a program,
// argument or environment entry holding a NUL byte is refused as an invalid argument.
[[nodiscard]] Result<Child> spawn(const SpawnOptions& options);

struct Output {
  std::string stdout_text;
  std::string stderr_text;
  int wait_status = 0;
};

// Writes `input` (when given) and closes the child's input, then reads standard output and
// standard error together to their ends and waits for the child. A failed write is ignored.
[[nodiscard]] Result<Output> communicate(Child& child, const std::optional<std::string>& input);

// Writes all of `data`; a closed reader is an ordinary error (EPIPE), never a signal.
[[nodiscard]] Status write_all(int fd, std::string_view data);

// The client's environment with `set` entries replaced or added and `remove` names dropped.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& set,
                                          const std::vector<std::string>& remove = {});

// True when the wait status says the child exited with status 0.
bool exited_successfully(int wait_status);

}  // namespace quorl::process
