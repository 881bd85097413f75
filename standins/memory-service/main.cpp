// The project-memory service as it stands on this machine: the start handshake, the line
// protocol and the methods the project-memory pages send, with the user's data kept in the
// volume (the service's own state in its data folder, the libraries as folders of files), and
// fault knobs for the client's tests. It ends when its input ends.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string_view>

#include "app_lock.h"
#include "scenario.h"
#include "service_loop.h"
#include "settings/scheduled_runs.h"
#include "standin_log.h"
#include "store.h"

namespace {

constexpr std::string_view kServiceFlag = "--quorl-memory-service";
constexpr std::string_view kUserDataFlag = "--user-data-dir=";

// A failure before the handshake reaches the client as the text of an "error" line.
int refuse(std::string_view text) {
  std::cout << memory_standin::json{{"error", text}}.dump() << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGUSR1 releases held replies; it is taken through a signalfd, so it is blocked first.
  sigset_t held_signal;
  sigemptyset(&held_signal);
  sigaddset(&held_signal, SIGUSR1);
  sigprocmask(SIG_BLOCK, &held_signal, nullptr);
  // A client that stopped reading is noticed as a failed write, not as a sudden death.
  signal(SIGPIPE, SIG_IGN);

  bool service_mode = false;
  std::filesystem::path data_dir;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == kServiceFlag) service_mode = true;
    if (arg.starts_with(kUserDataFlag)) data_dir = arg.substr(kUserDataFlag.size());
  }
  if (!service_mode || data_dir.empty())
    return refuse("用法：Recallory --quorl-memory-service --user-data-dir=目录");

  std::error_code error;
  std::filesystem::create_directories(data_dir, error);
  if (error) return refuse("无法创建资料目录：" + error.message());

  memory_standin::StandinLog log(data_dir);
  log.launch(argc, argv);
  std::string scenario_error;
  auto scenario =
      memory_standin::load_scenario(memory_standin::control_file(data_dir), scenario_error);
  if (!scenario) return refuse(scenario_error);

  memory_standin::Store store(memory_standin::Places::from_environment(data_dir),
                              {.retry_base = std::chrono::milliseconds(scenario->retry_base_ms)});
  memory_standin::app_lock::start(store);
  memory_standin::settings::start(store);
  memory_standin::ServiceLoop loop(std::move(*scenario), store, log);
  int status = loop.run();
  log.record({{"exit", status}});
  return status;
}
