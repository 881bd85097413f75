#include "settings_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace memory_standin::testing {
namespace {

using json = nlohmann::json;

// Only bounds how long a broken run hangs; never what a test checks.
constexpr int kPatienceMs = 60'000;

bool inherited(std::string_view entry) {
  for (std::string_view prefix :
       {"PATH=", "QUORL_", "RECALLORY_",
        "CODEX_HOME=", "CLAUDE_CONFIG_DIR=", "XDG_CONFIG_HOME=", "DISPLAY=", "WAYLAND_DISPLAY="})
    if (entry.starts_with(prefix)) return false;
  return true;
}

}  // namespace

SettingsService::SettingsService(const Volume& volume, std::vector<std::string> extra) {
  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe2 failed");
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry)
    if (inherited(*entry)) env.emplace_back(*entry);
  auto root = volume.root();
  env.push_back("PATH=" + volume.bin().string() + ":/usr/bin:/bin");
  env.push_back("QUORL_ACCOUNT_VOLUME=" + root.string());
  env.push_back("RECALLORY_USER_DATA=" + volume.memory().string());
  env.push_back("RECALLORY_BRAIN_ROOT=" + volume.brain().string());
  env.push_back("CODEX_HOME=" + (root / "Clients/Codex").string());
  env.push_back("CLAUDE_CONFIG_DIR=" + (root / "Clients/Claude").string());
  env.push_back("QUORL_MEMORY_STANDIN_OPENER=/bin/true");
  env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
  for (auto& entry : extra) env.push_back(std::move(entry));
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
  int started = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  input_ = to_child[1];
  output_ = from_child[0];
  if (started != 0) throw std::runtime_error("the stand-in did not start");
  auto ready = next_line();
  if (!ready || (*ready)["ready"] != true)
    throw std::runtime_error("the stand-in did not announce that it is ready");
}

SettingsService::~SettingsService() {
  ::close(input_);
  ::close(output_);
  int status = 0;
  while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::optional<json> SettingsService::next_line() {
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

long long SettingsService::send(std::string_view method, json args) {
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

Reply SettingsService::await(long long id) {
  while (!replies_.contains(id)) {
    auto value = next_line();
    if (!value) throw std::runtime_error("no reply to request " + std::to_string(id));
    if (value->contains("event")) {
      events_.push_back(std::move(*value));
      continue;
    }
    if (!value->contains("id") || !(*value)["id"].is_number_integer()) continue;
    Reply reply;
    if (value->contains("error") && (*value)["error"].is_string())
      reply.error = (*value)["error"];
    else
      reply.result = value->value("result", json());
    reply.events = std::exchange(events_, {});
    replies_[(*value)["id"].get<long long>()] = std::move(reply);
  }
  auto reply = std::move(replies_[id]);
  replies_.erase(id);
  return reply;
}

json SettingsService::ok(std::string_view method, json args) {
  Reply reply = call(method, std::move(args));
  EXPECT_FALSE(reply.error) << method << ": " << reply.error.value_or("");
  return reply.result.value_or(json());
}

void script_pickers(const Volume& volume, const json& answers) {
  volume.write(volume.memory() / "standin-pickers.json", answers.dump());
}

void enable_test_mode(const Volume& volume) {
  volume.write(volume.memory() / "settings.json", R"({"testMode":true})");
}

}  // namespace memory_standin::testing
