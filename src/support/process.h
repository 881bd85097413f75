#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/result.h"
#include "support/unique_fd.h"

namespace quorl::process {

// Where one of the child's standard streams goes: the null device, a pipe to the parent, or the
// parent's own stream, shared.
enum class Stream { Null, Pipe, Inherit };

// The child's session: the client's own (and its process group), or a new one of its own, which
// signals to the client's group or terminal never reach.
enum class Session { Shared, Own };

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
  Session session = Session::Shared;
};

// A started child: its pid and the parent's ends of the pipes that were asked for.
class Child {
 public:
  Child() = default;
  Child(pid_t pid, UniqueFd in, UniqueFd out, UniqueFd err)
      : pid_(pid), stdin_(std::move(in)), stdout_(std::move(out)), stderr_(std::move(err)) {}
  // A moved-from Child keeps no pid, so that it can never wait for the process a second time
  // (by then the pid may name another child of the client).
  Child(Child&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        stdin_(std::move(other.stdin_)),
        stdout_(std::move(other.stdout_)),
        stderr_(std::move(other.stderr_)) {}
  Child& operator=(Child&& other) noexcept {
    pid_ = std::exchange(other.pid_, -1);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
    return *this;
  }

  pid_t pid() const { return pid_; }
  UniqueFd& stdin_fd() { return stdin_; }
  UniqueFd& stdout_fd() { return stdout_; }
  UniqueFd& stderr_fd() { return stderr_; }

  // Waits for this child (never any other) and answers its raw wait status; a Child without a
  // pid (default-made or moved from) fails with ECHILD.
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
// argument, environment entry or output file holding a NUL byte is refused as an invalid
// argument. A child of its own session starts through env(1), so its program also may not hold
// a "=" nor start with a "-".
[[nodiscard]] Result<Child> spawn(const SpawnOptions& options);

struct Output {
  std::string stdout_text;
  std::string stderr_text;
  int wait_status = 0;
};

// Writes `input` (when given) to the child's input and closes it, while reading standard output
// and standard error together to their ends, then waits for the child. Feeding and reading go
// side by side, so a child that answers before it has read all its input cannot stall on a full
// pipe. A failed write is ignored; a failed read is the answer.
[[nodiscard]] Result<Output> communicate(Child& child, const std::optional<std::string>& input);

// Writes all of `data`; a closed reader is an ordinary error (EPIPE), never a signal, even in a
// program that keeps SIGPIPE's default action.
[[nodiscard]] Status write_all(int fd, std::string_view data);

// The client's environment with `set` entries replaced or added and `remove` names dropped.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& set,
                                          const std::vector<std::string>& remove = {});

// Waits for `child` on a thread of its own, without a time limit or a signal, so that nobody
// has to wait for it and it does not stay behind as a zombie. Without a thread to spare it is
// left to be reaped when the client ends.
void reap_in_background(Child child);

// True when the wait status says the child exited with status 0.
bool exited_successfully(int wait_status);

}  // namespace quorl::process
