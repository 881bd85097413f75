// Memory-service request round trip: memory_request with the stand-in service's "echo" method
// against one line written to `cat` through two pipes and read back, alternated request by
// request. The difference is what the bridge and the service add on top of the pipes: the
// volume check, the service lock, the pending-request table, the reader thread and the JSON on
// both sides.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "framework/headless/headless_app.h"
#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "harness/unlocked_folder.h"
#include "memory/memory_request.h"
#include "memory/memory_stop.h"
#include "support/process.h"

namespace quorl::bench {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view kBench = "memory";
constexpr std::string_view kMethod = "echo";
constexpr std::size_t kWarmUpRequests = 200;
constexpr auto kTargetMedian = std::chrono::microseconds(200);
// Only bounds how long a broken run would hang at the end; never part of a result.
constexpr auto kReaderEndLimit = 20s;

json request_args() {
  return json::array({"ping"});
}

// A child that echoes whatever it reads: the pipes' own round trip, with nothing on top.
class EchoChild {
 public:
  [[nodiscard]] static Result<std::unique_ptr<EchoChild>> start() {
    auto child = process::spawn({
        .program = "cat",
        .stdin_stream = process::Stream::Pipe,
        .stdout_stream = process::Stream::Pipe,
        .stderr_stream = process::Stream::Null,
    });
    if (!child) return fail("cannot start cat: " + child.error());
    return std::unique_ptr<EchoChild>(new EchoChild(std::move(*child)));
  }
  ~EchoChild() {
    child_.stdin_fd().reset();
    (void)child_.wait();
  }

  [[nodiscard]] Status round_trip(std::string_view line) {
    if (auto written = process::write_all(child_.stdin_fd().get(), line); !written)
      return fail("write to cat: " + written.error());
    return read_back(line.size());
  }

 private:
  explicit EchoChild(process::Child child) : child_(std::move(child)) {}

  // `cat` may hand the line back in pieces.
  Status read_back(std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      ssize_t count = ::read(child_.stdout_fd().get(), buffer_, sizeof buffer_);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return fail(std::string("read from cat: ") + std::strerror(errno));
      if (count == 0) return fail("cat ended early");
      got += static_cast<std::size_t>(count);
    }
    return {};
  }

  process::Child child_;
  char buffer_[4096];
};

// The bridge with its own headless application, whose resources hold the stand-in service.
class Bridge {
 public:
  Bridge(volume::VaultState& state, const std::filesystem::path& root)
      : app_(std::make_unique<fw::HeadlessApp>(fw::HeadlessApp::Options{
            .app_data_dir = root / "app-data",
            .home_dir = root / "home",
            .resource_dir = QUORL_RESOURCES_DIR,
            .executable_dir = std::filesystem::path(QUORL_RESOURCES_DIR).parent_path() / "MacOS",
        })),
        memory_(std::make_shared<memory::Memory>(state)) {}

  ~Bridge() {
    (void)memory::stop_memory_service(*memory_);
    // The reader thread reports the service's end to the application, so the application must
    // outlive it; one that never ends keeps the application for the rest of the process.
    if (!reader_ended()) (void)app_.release();
  }

  [[nodiscard]] Status request() {
    auto reply = memory::memory_request(*app_, *memory_, kMethod, request_args());
    if (!reply) return fail("memory_request: " + reply.error());
    return {};
  }

 private:
  bool reader_ended() const {
    auto deadline = Clock::now() + kReaderEndLimit;
    while (Clock::now() < deadline) {
      for (const auto& event : app_->events())
        if (event.name == "memory-disconnected") return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  std::unique_ptr<fw::HeadlessApp> app_;
  std::shared_ptr<memory::Memory> memory_;
};

void print_samples(std::string_view label, const Samples& samples) {
  print_line(kBench, std::string(label) + ", p50", milliseconds(samples.percentile(0.5)));
  print_line(kBench, std::string(label) + ", p90", milliseconds(samples.percentile(0.9)));
}

Status measure_side_by_side(Bridge& bridge, EchoChild& echo, std::size_t requests) {
  auto line = memory::request_line(1, kMethod, request_args());
  if (!line) return fail(line.error());
  auto bridge_request = [&] { return bridge.request(); };
  auto pipe_round_trip = [&] { return echo.round_trip(*line); };

  // The first request starts the service; it and a few more are not counted.
  for (std::size_t i = 0; i < kWarmUpRequests; ++i) {
    QUORL_TRY(bridge_request());
    QUORL_TRY(pipe_round_trip());
  }
  Samples bridge_samples;
  Samples pipe_samples;
  for (std::size_t i = 0; i < requests; ++i) {
    QUORL_TRY(bridge_samples.add_timed(bridge_request));
    QUORL_TRY(pipe_samples.add_timed(pipe_round_trip));
  }

  print_samples("memory_request \"echo\" to the stand-in", bridge_samples);
  print_samples("one line through cat, two pipes", pipe_samples);
  print_line(kBench, "memory_request p50 vs target",
             milliseconds_against(bridge_samples.median(), kTargetMedian));
  print_line(kBench, "bridge / raw pipes, p50",
             times(ratio(bridge_samples.median(), pipe_samples.median())));
  return {};
}

Status measure(std::size_t requests) {
  auto root = TempFolder::create("quorl-bench-memory");
  if (!root) return fail(root.error());
  std::filesystem::create_directories(root->path() / "Memory");
  std::filesystem::create_directories(root->path() / "Workspace");
  volume::VaultState state;
  auto unlocked = UnlockedFolder::unlock(state, root->path());
  if (!unlocked) return fail(unlocked.error());
  auto echo = EchoChild::start();
  if (!echo) return fail(echo.error());
  Bridge bridge(state, root->path());
  return measure_side_by_side(bridge, **echo, requests);
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  // Set before any thread starts and inherited by the service: the stand-in logs every request
  // line for the tests, and that file append belongs to the stand-in, not to the bridge.
  setenv("QUORL_MEMORY_STANDIN_LOG", "/dev/null", 1);
  unsetenv("QUORL_MEMORY_STANDIN_CONTROL");
  // As the client does at start, a write to a closed pipe is an error value, not our end.
  return run_benchmark(kBench, [&]() -> quorl::Status {
    return measure(QUORL_TRY(count_option(argc, argv, "--requests", 5000)));
  });
}
