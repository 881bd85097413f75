#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"
#include "standin_log.h"
#include "store.h"

namespace memory_standin {

// The stand-in's one thread: reads request lines from standard input, answers each through the
// method table (or the scenario's knobs), writes replies, events and the start lines to
// standard output, runs the store's timers, keeps delayed replies on a timer and held replies
// until SIGUSR1, and ends after its input ended (or it closed it) and the linger passed.
class ServiceLoop {
 public:
  ServiceLoop(Scenario scenario, Store& store, StandinLog& log);
  // Answers the exit status.
  int run();

 private:
  using Clock = std::chrono::steady_clock;
  struct Scheduled {
    Clock::time_point due;
    std::vector<std::string> lines;
    std::optional<int> exit_status;
  };

  void handle_line(std::string_view line);
  std::vector<std::string> reply_lines(std::string_view method, const json& id, const json& args,
                                       const MethodScenario* knobs);
  void input_ended();
  void release_held();
  // Writes what is due; answers an exit status when one of them ends the stand-in.
  std::optional<int> write_due();
  void write_lines(const std::vector<std::string>& lines);
  void run_store_timers();
  int poll_timeout_ms() const;

  Scenario scenario_;
  Store& store_;
  StandinLog& log_;
  std::vector<Scheduled> scheduled_;
  std::vector<std::vector<std::string>> held_;
  bool input_open_ = true;
  std::optional<Clock::time_point> end_at_;
  std::string pending_input_;
  int signal_fd_ = -1;
};

}  // namespace memory_standin
