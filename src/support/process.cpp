#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

extern char** environ;

namespace quorl::process {
namespace {

std::string system_error(int error) {
  return std::strerror(error);
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail("pipe2: " + system_error(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// One child stream: the child's end is dup2'ed to `target`, the parent keeps the other end.
struct StreamPlan {
  std::optional<Pipe> pipe;
};

Result<StreamPlan> plan_stream(Stream stream) {
  if (stream != Stream::Pipe) return StreamPlan{};
  auto pipe = QUORL_TRY(make_pipe());
  return StreamPlan{std::move(pipe)};
}

// The child's `target` stream as `stream` asks: its end of the pipe, the null device, or left as
// the parent's own.
void add_stream(posix_spawn_file_actions_t* actions, Stream stream, const std::optional<Pipe>& pipe,
                int target, int flags) {
  if (pipe) {
    posix_spawn_file_actions_adddup2(
        actions, flags == O_RDONLY ? pipe->read.get() : pipe->write.get(), target);
  } else if (stream == Stream::Null) {
    posix_spawn_file_actions_addopen(actions, target, "/dev/null", flags, 0);
  }
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A text ends at its first NUL on its way into the child, which would then act on a shorter
// value than the caller gave (another record's identifier, another path).
bool passes_unchanged(const SpawnOptions& options) {
  auto whole = [](const std::string& text) { return !text.contains('\0'); };
  return whole(options.program.native()) && std::ranges::all_of(options.args, whole) &&
         (!options.env || std::ranges::all_of(*options.env, whole)) &&
         (!options.output_file || whole(options.output_file->native()));
}

// The stops a terminal or a session sends to a whole process group.
constexpr std::string_view kGroupStops = "HUP,INT,TERM";
constexpr int kGroupStopSignals[] = {SIGHUP, SIGINT, SIGTERM};

// A child of its own session is still in the client's process group from its start until its
// setsid, and a stop sent to that group meanwhile waits in it for its signal mask to open just
// before its program runs: it would end the child there, cut short before it began. So the
// child starts with those stops blocked, and two runs of env(1) in its new session first drop
// any that waits (ignoring a signal discards it) and then give them their default handling
// and unblock them: the program itself starts exactly as it would have.
std::vector<std::string> own_session_words(const SpawnOptions& options) {
  return {"/usr/bin/env", "--ignore-signal=" + std::string(kGroupStops), "/usr/bin/env",
          "--default-signal=" + std::string(kGroupStops), options.program.string()};
}

// What starting `program` directly would refuse, asked before it is started behind env(1),
// which could only report it by its exit status: 0 when nothing stands in the way. env(1) would
// read a program holding a "=" as a variable and one starting with a "-" as its own option.
int start_refusal(const std::filesystem::path& program) {
  if (program.native().contains('=') || program.native().starts_with('-')) return EINVAL;
  if (program.native().find('/') == std::string::npos) return 0;  // env searches the path
  struct stat status {};
  if (::stat(program.c_str(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode) || ::access(program.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

}  // namespace

Result<Child> spawn(const SpawnOptions& options) {
  if (!passes_unchanged(options)) return fail(system_error(EINVAL));
  const bool own_session = options.session == Session::Own;
  if (int refusal = own_session ? start_refusal(options.program) : 0; refusal != 0)
    return fail(system_error(refusal));
  auto in = QUORL_TRY(plan_stream(options.stdin_stream));
  auto out = QUORL_TRY(plan_stream(options.output_file ? Stream::Null : options.stdout_stream));
  auto err = QUORL_TRY(plan_stream(options.output_file ? Stream::Null : options.stderr_stream));

  FileActions file_actions;
  auto* actions = &file_actions.actions;
  add_stream(actions, options.stdin_stream, in.pipe, STDIN_FILENO, O_RDONLY);
  if (options.output_file) {
    posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, options.output_file->c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    add_stream(actions, options.stdout_stream, out.pipe, STDOUT_FILENO, O_WRONLY);
    add_stream(actions, options.stderr_stream, err.pipe, STDERR_FILENO, O_WRONLY);
  }
  posix_spawn_file_actions_addclosefrom_np(actions, 3);

  SpawnAttributes spawn_attributes;
  auto* attributes = &spawn_attributes.attributes;
  sigset_t start_mask;
  sigemptyset(&start_mask);
  if (own_session)
    for (int signal : kGroupStopSignals) sigaddset(&start_mask, signal);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(attributes, &start_mask);
  posix_spawnattr_setsigdefault(attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (own_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(attributes, flags);

  std::vector<std::string> argv_texts =
      own_session ? own_session_words(options) : std::vector{options.program.string()};
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  auto argv = pointers_to(argv_texts);
  std::vector<std::string> env_texts = options.env ? *options.env : environment_with({});
  auto envp = pointers_to(env_texts);

  pid_t pid = -1;
  const char* program = argv_texts.front().c_str();
  int error = std::string_view(program).find('/') == std::string_view::npos
                  ? posix_spawnp(&pid, program, actions, attributes, argv.data(), envp.data())
                  : posix_spawn(&pid, program, actions, attributes, argv.data(), envp.data());
  if (error != 0) return fail(system_error(error));

  // The parent's copies of the child's ends go now, or the readers would never see the end.
  auto parent_end = [](std::optional<Pipe>& pipe, bool parent_writes) {
    if (!pipe) return UniqueFd();
    return parent_writes ? std::move(pipe->write) : std::move(pipe->read);
  };
  UniqueFd stdin_end = parent_end(in.pipe, true);
  UniqueFd stdout_end = parent_end(out.pipe, false);
  UniqueFd stderr_end = parent_end(err.pipe, false);
  return Child(pid, std::move(stdin_end), std::move(stdout_end), std::move(stderr_end));
}

Result<int> Child::wait() {
  // waitpid with -1 or 0 would take whichever child ends first, another thread's among them.
  if (pid_ <= 0) return fail(system_error(ECHILD));
  int status = 0;
  for (;;) {
    if (::waitpid(pid_, &status, 0) == pid_) return status;
    if (errno != EINTR) return fail(system_error(errno));
  }
}

Result<std::optional<int>> Child::try_wait() {
  if (pid_ <= 0) return fail(system_error(ECHILD));
  int status = 0;
  for (;;) {
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) return std::optional<int>(status);
    if (got == 0) return std::optional<int>();
    if (errno != EINTR) return fail(system_error(errno));
  }
}

namespace {

// One write(2) that a vanished reader answers with EPIPE, never with SIGPIPE: the signal is
// blocked for this thread during the write and the one the write raised is taken back, so the
// caller does not depend on the program ignoring SIGPIPE. A SIGPIPE that was already pending
// before is left alone.
ssize_t write_without_sigpipe(int fd, std::string_view data) {
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);
  sigset_t pending;
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  ssize_t written = ::write(fd, data.data(), data.size());
  int write_error = errno;
  if (written < 0 && write_error == EPIPE && !was_pending) {
    timespec no_wait{};
    while (sigtimedwait(&sigpipe, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = write_error;
  return written;
}

}  // namespace

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = write_without_sigpipe(fd, data);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(system_error(errno));
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

namespace {

// Feeds the child's input and reads both of its outputs at the same time, each to its end, so
// that no pipe can fill up and leave the child and the client waiting for each other. A failed
// write ends the input (the child no longer reads it); a failed read is the answer.
Status exchange(Child& child, std::string_view input, Output& output) {
  char buffer[65536];
  while (child.stdin_fd() || child.stdout_fd() || child.stderr_fd()) {
    pollfd fds[3];
    UniqueFd* owners[3];
    std::string* sinks[3];
    nfds_t count = 0;
    auto watch = [&](UniqueFd& fd, short events, std::string* sink) {
      if (!fd) return;
      fds[count] = {fd.get(), events, 0};
      owners[count] = &fd;
      sinks[count++] = sink;
    };
    watch(child.stdin_fd(), POLLOUT, nullptr);
    watch(child.stdout_fd(), POLLIN, &output.stdout_text);
    watch(child.stderr_fd(), POLLIN, &output.stderr_text);
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return fail("poll: " + system_error(errno));
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (sinks[i] == nullptr) {
        ssize_t written = write_without_sigpipe(fds[i].fd, input);
        if (written > 0) input.remove_prefix(static_cast<size_t>(written));
        bool failed = written < 0 && errno != EINTR && errno != EAGAIN;
        if (failed || input.empty()) owners[i]->reset();
        continue;
      }
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0) {
        owners[i]->reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        return fail("read: " + system_error(errno));
      }
    }
  }
  return {};
}

}  // namespace

Result<Output> communicate(Child& child, const std::optional<std::string>& input) {
  std::string_view to_write =
      input && child.stdin_fd() ? std::string_view(*input) : std::string_view();
  // The input goes in as the pipe takes it, never waiting for room, while the outputs are read.
  if (!to_write.empty() && ::fcntl(child.stdin_fd().get(), F_SETFL, O_NONBLOCK) != 0) {
    // Not expected with a pipe; the text then goes in whole before the outputs are read.
    (void)write_all(child.stdin_fd().get(), to_write);
    to_write = {};
  }
  if (to_write.empty()) child.stdin_fd().reset();
  Output output;
  auto exchanged = exchange(child, to_write, output);
  // After a failure the child must not stay blocked on a pipe that nobody serves any more.
  child.stdin_fd().reset();
  child.stdout_fd().reset();
  child.stderr_fd().reset();
  auto status = QUORL_TRY(child.wait());
  if (!exchanged) return fail(exchanged.error());
  output.wait_status = status;
  return output;
}

std::vector<std::string> environment_with(const std::map<std::string, std::string>& set,
                                          const std::vector<std::string>& remove) {
  auto replaced = [&](std::string_view entry) {
    auto name = entry.substr(0, entry.find('='));
    if (set.contains(std::string(name))) return true;
    for (const auto& removed : remove)
      if (removed == name) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry)
    if (!replaced(*entry)) env.emplace_back(*entry);
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

bool exited_successfully(int wait_status) {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

void reap_in_background(Child child) {
  try {
    std::thread([child = std::move(child)]() mutable { (void)child.wait(); }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace quorl::process
