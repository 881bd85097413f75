// The page's periodic calls while the client is busy: one `native_heartbeat` and one `state`
// refresh, through the client's own command table and dispatcher on the headless framework,
// while a core-program run (`node_check`, whose core program waits until let go) and a memory
// request (`memory_call` "echo", which the memory-service stand-in holds until let go) are in
// flight, against the same calls on the same client with nothing in flight. Busy and idle
// rounds take turns. The outside parties are the real stand-ins: the control library the
// build places in the bundle, the memory service under its resources, and a core program that
// prints a state report.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/command_registry.h"
#include "app/dispatch.h"
#include "app/services.h"
#include "control/native_library.h"
#include "control/run_registry.h"
#include "core/core_state.h"
#include "framework/headless/headless_app.h"
#include "harness/options.h"
#include "harness/process_tree.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "harness/unlocked_folder.h"
#include "memory/memory_state.h"
#include "memory/memory_stop.h"
#include "support/unique_fd.h"

namespace quorl::bench {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kBench = "busy-calls";
constexpr double kTargetRatio = 2.0;
constexpr std::size_t kCallsPerRound = 10;
// Bounds on how long a broken run may hang; never part of a result.
constexpr auto kArrivalLimit = 30s;

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The folders, files and stand-in settings of one run.
class World {
 public:
  explicit World(fs::path root) : root_(std::move(root)) {}

  [[nodiscard]] Status prepare() {
    fs::create_directories(volume() / "Workspace");
    fs::create_directories(volume() / "Memory");
    if (::mkfifo(gate().c_str(), 0600) != 0) return fail("cannot make " + gate().string());
    // The state report names the workspace the control host is bound to.
    write_file(volume() / "report.json", json{{"workspace", workspace()}}.dump());
    write_file(root_ / "host.json", json{{"workspacePath", workspace()}}.dump());
    // Every core command but "state" waits at the gate until it is let go.
    write_file(core_program(),
               "#!/bin/sh\n"
               "if [ \"$1\" = state ]; then exec cat \"$QUORL_WORKSPACE/../report.json\"; fi\n"
               "read -r line < '" +
                   gate().string() + "'\necho '{}'\n");
    fs::permissions(core_program(), fs::perms::owner_all);
    write_file(root_ / "memory-scenario.json",
               json{{"methods", {{"echo", {{"hold", true}}}}}}.dump());
    // Read by the control library and the memory stand-in on their own; set before any thread.
    ::setenv("QUORL_CONTROL_HOST", (root_ / "host.json").c_str(), 1);
    ::setenv("QUORL_MEMORY_STANDIN_CONTROL", (root_ / "memory-scenario.json").c_str(), 1);
    ::setenv("QUORL_MEMORY_STANDIN_LOG", memory_log().c_str(), 1);
    return {};
  }

  fs::path volume() const { return root_ / "volume"; }
  std::string workspace() const { return (volume() / "Workspace").string(); }
  fs::path gate() const { return root_ / "gate"; }
  fs::path core_program() const { return root_ / "core-program"; }
  fs::path memory_log() const { return root_ / "memory-log.jsonl"; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

class Client {
 public:
  explicit Client(const World& world)
      : services_(std::make_unique<app::Services>(
            world.core_program(), fs::path(QUORL_RESOURCES_DIR).parent_path() / "MacOS",
            std::string(control::pinned_library_sha256()))),
        app_(std::make_unique<fw::HeadlessApp>(fw::HeadlessApp::Options{
            .app_data_dir = world.root() / "app-data",
            .home_dir = world.root() / "home",
            .resource_dir = QUORL_RESOURCES_DIR,
            .executable_dir = fs::path(QUORL_RESOURCES_DIR).parent_path() / "MacOS",
        })),
        table_(std::make_shared<app::CommandTable>(app::command_table(*services_))) {
    app_->set_handler([table = table_](fw::Request&& request) {
      return app::invoke_dispatch(*table, std::move(request));
    });
  }
  ~Client() { (void)memory::stop_memory_service(services_->memory); }

  volume::VaultState& volume() { return services_->volume; }

  std::future<fw::Reply> invoke(std::string command, json args = json::object()) {
    return app_->invoke("main", std::move(command), std::move(args));
  }
  // One call, answered successfully, timed from the page's side of the dispatcher.
  [[nodiscard]] Status call(Samples& samples, const std::string& command) {
    return samples.add_timed([&]() -> Status {
      auto reply = invoke(command).get();
      if (!reply) return fail(command + " failed: " + reply.error());
      return {};
    });
  }

 private:
  std::unique_ptr<app::Services> services_;
  std::unique_ptr<fw::HeadlessApp> app_;
  std::shared_ptr<app::CommandTable> table_;
};

// The memory service among this process's children, by its start argument.
std::optional<pid_t> memory_service_pid() {
  for (pid_t pid : descendants_of(::getpid())) {
    std::string line = read_file("/proc/" + std::to_string(pid) + "/cmdline");
    if (line.find("--quorl-memory-service") != std::string::npos) return pid;
  }
  return std::nullopt;
}

// A core-program run and a memory request, both in flight until `release`.
class Load {
 public:
  Load(Client& client, const World& world) : client_(client), world_(world) {}

  [[nodiscard]] Status start() {
    held_echoes_ = occurrences(read_file(world_.memory_log()), "\"echo\"");
    core_ = client_.invoke("node_check", {{"id", "bench"}});
    memory_ = client_.invoke("memory_call", {{"method", "echo"}, {"args", json::array({"x"})}});
    // The core program has reached the gate once the gate opens for writing.
    gate_.reset(::open(world_.gate().c_str(), O_WRONLY | O_CLOEXEC));
    if (!gate_) return fail("the core program never reached its gate");
    const auto deadline = Clock::now() + kArrivalLimit;
    while (occurrences(read_file(world_.memory_log()), "\"echo\"") <= held_echoes_) {
      if (Clock::now() > deadline) return fail("the memory request never reached the service");
      std::this_thread::sleep_for(1ms);
    }
    return {};
  }

  [[nodiscard]] Status release() {
    gate_.reset();
    auto service = memory_service_pid();
    if (!service) return fail("the memory service is not running");
    ::kill(*service, SIGUSR1);
    // The held calls only have to end; what the core program's answer means to the command
    // does not matter here.
    (void)core_.get();
    if (auto reply = memory_.get(); !reply)
      return fail("the held memory request failed: " + reply.error());
    return {};
  }

 private:
  Client& client_;
  const World& world_;
  std::size_t held_echoes_ = 0;
  std::future<fw::Reply> core_;
  std::future<fw::Reply> memory_;
  UniqueFd gate_;
};

struct Calls {
  Samples heartbeat;
  Samples state;
};

Status round_of_calls(Client& client, Calls& calls) {
  for (std::size_t i = 0; i < kCallsPerRound; ++i) {
    QUORL_TRY(client.call(calls.heartbeat, "native_heartbeat"));
    QUORL_TRY(client.call(calls.state, "state"));
  }
  return {};
}

Status busy_round(Client& client, const World& world, Calls& calls) {
  Load load(client, world);
  QUORL_TRY(load.start());
  Status measured = round_of_calls(client, calls);
  Status released = load.release();
  return measured ? released : measured;
}

void print_call(std::string_view name, const Samples& idle, const Samples& busy) {
  std::string label(name);
  print_line(kBench, label + ", idle, p50 / p99",
             milliseconds(idle.percentile(0.5)) + " / " + milliseconds(idle.percentile(0.99)));
  print_line(kBench, label + ", busy, p50 / p99",
             milliseconds(busy.percentile(0.5)) + " / " + milliseconds(busy.percentile(0.99)));
  print_line(kBench, label + ", busy / idle, p99",
             times_against(ratio(busy.percentile(0.99), idle.percentile(0.99)), kTargetRatio));
}

Status measure(std::size_t rounds) {
  auto root = TempFolder::create("quorl-bench-busy-calls");
  if (!root) return fail(root.error());
  World world(root->path());
  QUORL_TRY(world.prepare());
  Client client(world);
  auto volume = UnlockedFolder::unlock(client.volume(), world.volume());
  if (!volume) return fail(volume.error());

  // The first busy round starts the memory service; it and one idle round are not counted.
  Calls unused;
  QUORL_TRY(busy_round(client, world, unused));
  QUORL_TRY(round_of_calls(client, unused));
  Calls idle;
  Calls busy;
  for (std::size_t round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      QUORL_TRY(round_of_calls(client, idle));
      QUORL_TRY(busy_round(client, world, busy));
    } else {
      QUORL_TRY(busy_round(client, world, busy));
      QUORL_TRY(round_of_calls(client, idle));
    }
  }
  print_call("native_heartbeat", idle.heartbeat, busy.heartbeat);
  print_call("state", idle.state, busy.state);
  return {};
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  return run_benchmark(kBench, [&]() -> quorl::Status {
    return measure(QUORL_TRY(count_option(argc, argv, "--rounds", 40)));
  });
}
