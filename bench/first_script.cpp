// Start to first script of the vault page: the client's framework opening the vault page
// against WebKitGTK's own MiniBrowser showing the same page (the same bytes and the same
// security policy, served over loopback HTTP), launched in turn. Each launch is timed from just
// before the process is started to the moment the page's first script runs. Needs a display
// and a session bus (scripts/bench provides both).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

#include "app/app_context.h"
#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "page_app/loopback_site.h"
#include "page_app/pages_with_script.h"
#include "support/process.h"

namespace quorl::bench {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBench = "first-script";
constexpr std::string_view kAnnouncement = "first-script\n";
constexpr double kTargetRatio = 1.0;
// Bounds on how long a broken launch may hang the run; never part of a result.
constexpr auto kLaunchLimit = 60s;
// Lets the web engine's helper processes of one launch go before the next one starts.
constexpr auto kPauseBetweenLaunches = 300ms;

// Serves the marked vault page as the framework would, and notes when the marker's beacon
// arrives.
class PageServer {
 public:
  PageServer() : site_(marked_vault_page()) {
    site_.answer(kMarkerBeaconPath, [this](const httplib::Request&, httplib::Response& response) {
      note_beacon();
      response.status = 204;
    });
  }

  [[nodiscard]] Status start() { return site_.start(); }
  std::string url(std::string_view path) const { return site_.url(path); }

  void expect_beacon() {
    std::lock_guard lock(mutex_);
    beacon_.reset();
  }
  std::optional<Clock::time_point> wait_for_beacon(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    arrived_.wait_until(lock, deadline, [&] { return beacon_.has_value(); });
    return beacon_;
  }

 private:
  void note_beacon() {
    auto now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      if (!beacon_) beacon_ = now;
    }
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Clock::time_point> beacon_;
  // Last, so that it stops serving before the beacon's state goes.
  LoopbackSite site_;
};

// Both are ended the same way once their first script has run: how long an orderly exit takes
// is not part of the measurement (and on a bare session bus it can wait out a bus timeout).
void stop(process::Child& child) {
  ::kill(child.pid(), SIGTERM);
  (void)child.wait();
}

// Reads the child's output until the announcement, or nothing at the deadline or its end.
std::optional<Clock::time_point> wait_for_announcement(process::Child& child,
                                                       Clock::time_point deadline) {
  std::string seen;
  char buffer[512];
  while (seen.find(kAnnouncement) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return std::nullopt;
    pollfd ready{.fd = child.stdout_fd().get(), .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t count = ::read(ready.fd, buffer, sizeof buffer);
    if (count == 0) return std::nullopt;
    if (count > 0) seen.append(buffer, static_cast<std::size_t>(count));
  }
  return Clock::now();
}

class Launcher {
 public:
  Launcher(std::filesystem::path client, std::filesystem::path browser,
           const std::filesystem::path& home)
      : client_(std::move(client)),
        browser_(std::move(browser)),
        // Both start from the same kind of private, persistent profile.
        env_(process::environment_with({{"HOME", (home / "home").string()},
                                        {"XDG_DATA_HOME", (home / "data").string()},
                                        {"XDG_CACHE_HOME", (home / "cache").string()},
                                        {"XDG_CONFIG_HOME", (home / "config").string()},
                                        {"XDG_STATE_HOME", (home / "state").string()}})) {}

  [[nodiscard]] Status start() { return server_.start(); }

  [[nodiscard]] Result<Duration> client_launch() {
    auto start = Clock::now();
    auto child = process::spawn({.program = client_,
                                 .env = env_,
                                 .stdout_stream = process::Stream::Pipe,
                                 .stderr_stream = process::Stream::Null});
    if (!child) return fail("cannot start " + client_.string() + ": " + child.error());
    auto ran = wait_for_announcement(*child, start + kLaunchLimit);
    stop(*child);
    return elapsed_until(start, ran, client_);
  }

  [[nodiscard]] Result<Duration> browser_launch() {
    server_.expect_beacon();
    auto start = Clock::now();
    auto child = process::spawn({.program = browser_,
                                 .args = {server_.url("/vault.html")},
                                 .env = env_,
                                 .stdout_stream = process::Stream::Null,
                                 .stderr_stream = process::Stream::Null});
    if (!child) return fail("cannot start " + browser_.string() + ": " + child.error());
    auto ran = server_.wait_for_beacon(start + kLaunchLimit);
    stop(*child);
    return elapsed_until(start, ran, browser_);
  }

 private:
  static Result<Duration> elapsed_until(Clock::time_point start,
                                        std::optional<Clock::time_point> ran,
                                        const std::filesystem::path& program) {
    if (!ran) return fail("the vault page's first script never ran in " + program.string());
    std::this_thread::sleep_for(kPauseBetweenLaunches);
    return std::chrono::duration_cast<Duration>(*ran - start);
  }

  std::filesystem::path client_;
  std::filesystem::path browser_;
  std::vector<std::string> env_;
  PageServer server_;
};

// One launch of each, in the order given.
Status launch_pair(Launcher& launcher, Samples& client, Samples& minibrowser, bool client_first) {
  for (int turn = 0; turn < 2; ++turn) {
    bool client_turn = (turn == 0) == client_first;
    auto took = client_turn ? launcher.client_launch() : launcher.browser_launch();
    if (!took) return fail(took.error());
    (client_turn ? client : minibrowser).add(*took);
  }
  return {};
}

Status measure(std::size_t launches) {
  const std::filesystem::path browser = QUORL_BENCH_MINIBROWSER;
  if (!std::filesystem::is_regular_file(browser))
    return fail("WebKitGTK's MiniBrowser is not installed at " + browser.string());
  auto home = TempFolder::create("quorl-bench-first-script");
  if (!home) return fail(home.error());
  Launcher launcher(QUORL_BENCH_FIRST_SCRIPT_APP, browser, home->path());
  QUORL_TRY(launcher.start());

  // The first launch of each fills the profile and the system's caches; it is not counted.
  Samples unused;
  QUORL_TRY(launch_pair(launcher, unused, unused, true));
  Samples client;
  Samples minibrowser;
  // The two take turns at going first.
  for (std::size_t i = 0; i < launches; ++i)
    QUORL_TRY(launch_pair(launcher, client, minibrowser, i % 2 == 0));

  print_line(kBench, "client framework, vault page, median", milliseconds(client.median()));
  print_line(kBench, "MiniBrowser, same page over HTTP, median",
             milliseconds(minibrowser.median()));
  print_line(kBench, "client / MiniBrowser",
             times_against(ratio(client.median(), minibrowser.median()), kTargetRatio));
  return {};
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  return run_benchmark(kBench, [&]() -> quorl::Status {
    return measure(QUORL_TRY(count_option(argc, argv, "--launches", 5)));
  });
}
