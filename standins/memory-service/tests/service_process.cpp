/*
 * Starts the service program as a child process and talks to it over its stdin and stdout in JSON
 * lines: each request is one line holding `args`, `id` and `method`, and each reply or event comes
 * back as one line. `Volume` supplies the directory tree the child is pointed at and writes files
 * into it. The constructor blocks until the child sends a ready line, so every call runs against a
 * started service. `call` matches replies by id and gathers the event lines that arrive before its
 * reply. `buffer_` keeps bytes read past the last full line, and `next_line`, `call` and
 * `next_event` all read from it. The destructor closes both pipes and then waits for the child to
 * exit.
 */
#include "service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace memory_standin::testing {
namespace {

// Only bounds how long a broken run hangs; never what a test checks.
constexpr int kPatienceMs = 60'000;

// Returns the text before the first `=`, or the whole entry if it has none.
std::string_view name_of(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// The service's environment: what this test inherits, less what names a volume or a test's
// own choice, then the volume's variables and the test's.
std::vector<std::string> environment_of(const Volume& volume, Launch launch) {
  auto root = volume.root();
  // An empty opener falls back to the opener in the volume's bin directory.
  std::string opener =
      launch.opener.empty() ? (volume.bin() / "opener").string() : std::move(launch.opener);
  std::vector<std::string> set = {
      "PATH=" + volume.bin().string() + ":/usr/bin:/bin",
      "QUORL_ACCOUNT_VOLUME=" + root.string(),
      "RECALLORY_USER_DATA=" + volume.memory().string(),
      "RECALLORY_BRAIN_ROOT=" + volume.brain().string(),
      "CODEX_HOME=" + (root / "Clients/Codex").string(),
      "CLAUDE_CONFIG_DIR=" + (root / "Clients/Claude").string(),
      "QUORL_MEMORY_STANDIN_OPENER=" + opener,
  };
  // The test's own entries join `set`, so they also push out any inherited variable of the same
  // name.
  for (auto& entry : launch.env) set.push_back(std::move(entry));
  auto left_out = [&](std::string_view entry) {
    auto name = name_of(entry);
    if (name.starts_with("QUORL_") || name.starts_with("RECALLORY_")) return true;
    for (const auto& own : set)
      if (name_of(own) == name) return true;
    for (const auto& withheld : launch.withheld)
      if (withheld == name) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry)
    if (!left_out(*entry)) env.emplace_back(*entry);
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

}  // namespace

// Creates the data directory and its parents when the volume is constructed.
Volume::Volume() {
  std::filesystem::create_directories(memory());
}

std::filesystem::path Volume::write(const std::filesystem::path& path,
                                    std::string_view text) const {
  // Creates parent directories, then overwrites the file in binary mode.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes the knobs as JSON into a control file in the data directory.
void Volume::control(const json& knobs) const {
  write(memory() / "standin-control.json", knobs.dump());
}

ServiceProcess::ServiceProcess(const Volume& volume, Launch launch) {
  int to_child[2], from_child[2];
  // O_CLOEXEC keeps the pipe ends out of the child after exec. The dup2 copies onto stdin and
  // stdout do not carry the flag, so only those survive.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe2 failed");
  auto env = environment_of(volume, std::move(launch));
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = QUORL_MEMORY_STANDIN_PATH;
  std::string data = "--user-data-dir=" + volume.memory().string();
  char* argv[] = {program.data(), const_cast<char*>("--quorl-memory-service"), data.data(),
                  nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // After the spawn, the parent closes the child's ends. Without this, the parent would never see
  // end-of-file when the child exits, and the child would never see it when `input_` closes.
  int started = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  input_ = to_child[1];
  output_ = from_child[0];
  if (started != 0) throw std::runtime_error("the stand-in did not start");
  // The child's first line must be an object with `ready` set to true.
  auto ready = next_line();
  if (!ready || (*ready)["ready"] != true)
    throw std::runtime_error("the stand-in did not announce that it is ready");
}

ServiceProcess::~ServiceProcess() {
  ::close(input_);
  ::close(output_);
  int status = 0;
  // Closing `input_` first gives the child end-of-file on stdin. The wait is retried on EINTR and
  // skipped once `kill` has set `pid_` to -1.
  while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void ServiceProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // Reaps the killed child and marks it gone, so the destructor does not wait again.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

// Returns lines already buffered before reading more. Each wait for data lasts at most
// `kPatienceMs`. Parsing does not throw, so a malformed line comes back as a discarded value.
// Timeout, poll failure, end of file and read errors give nullopt.
std::optional<json> ServiceProcess::next_line() {
  for (;;) {
    auto feed = buffer_.find('\n');
    if (feed != std::string::npos) {
      std::string line = buffer_.substr(0, feed);
      buffer_.erase(0, feed + 1);
      return json::parse(line, nullptr, false);
    }
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, kPatienceMs) <= 0) return std::nullopt;
    char chunk[65536];
    ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

long long ServiceProcess::send(std::string_view method, json args) {
  // Ids start at 1 and increase per process. The write loop handles partial writes and retries on
  // EINTR.
  long long id = ++next_id_;
  std::string line = json{{"args", std::move(args)}, {"id", id}, {"method", method}}.dump() + "\n";
  for (std::string_view rest = line; !rest.empty();) {
    ssize_t written = ::write(input_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error("the stand-in closed its input");
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return id;
}

Reply ServiceProcess::call(std::string_view method, json args) {
  long long id = send(method, std::move(args));
  std::vector<json> events;
  for (;;) {
    auto value = next_line();
    if (!value) throw std::runtime_error("no reply to " + std::string(method));
    // Events that arrive before the reply are kept. Lines without an id, or with another call's
    // id, are skipped.
    if (value->contains("event")) {
      events.push_back(std::move(*value));
      continue;
    }
    if (!value->contains("id") || (*value)["id"] != id) continue;
    Reply reply = reply_of(*value);
    reply.events = std::move(events);
    return reply;
  }
}

std::optional<json> ServiceProcess::next_event() {
  // Drops every non-event line it reads, including replies.
  for (auto value = next_line(); value; value = next_line())
    if (value->contains("event")) return value;
  return std::nullopt;
}

Reply reply_of(const json& line) {
  Reply reply;
  // A string `error` makes the reply an error. Otherwise `result` is taken, or null if it is
  // absent.
  if (line.contains("error") && line["error"].is_string())
    reply.error = line["error"];
  else
    reply.result = line.value("result", json());
  return reply;
}

std::vector<json> payloads(const std::vector<json>& events, std::string_view name) {
  std::vector<json> found;
  // Takes events whose name matches. A missing payload is collected as null.
  for (const auto& event : events)
    if (event.value("event", "") == name) found.push_back(event.value("payload", json()));
  return found;
}

}  // namespace memory_standin::testing
