// Start of the client executable itself to its vault page, against WebKitGTK's own MiniBrowser
// showing the same files from a loopback HTTP server (with a page-API stub in place of the
// native side). Both are started the same way: by WebKitWebDriver, as a new session, and
// observed the same way: through the driver, in the page, by the page's own clock.
//
// A launch is timed from just before the session is asked for (the driver then starts the
// program) to two moments the page reports on its wall-clock time line:
//  - its scripts ran: the navigation's domInteractive, the end of the parse, which in the vault
//    page comes right after its classic scripts at the end of the body have run;
//  - ready for input: the sign-in or unlock controls shown, no button disabled, no status
//    text: the page has had its first answers. The driver asks for this again and again; the
//    moment is the page's clock at the first answer that sees it.
// At that moment the proportional set size of the whole process tree the driver started
// (program, web and network processes, helpers) is read too. Needs a display and a session
// bus (scripts/bench provides both).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/app_context.h"
#include "harness/options.h"
#include "harness/process_tree.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "page_app/bench_driver.h"
#include "page_app/loopback_site.h"
#include "page_app/page_probes.h"
#include "page_app/pages_with_script.h"
#include "page_app/stubbed_browser.h"
#include "support/process.h"

namespace quorl::bench {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view kBench = "client-start";
constexpr double kTargetRatio = 1.0;
// Bounds on how long a broken launch may hang the run; never part of a result.
constexpr auto kLaunchLimit = 60s;

double epoch_ms(std::chrono::system_clock::time_point at) {
  return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

Duration from_ms(double ms) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms));
}

struct Launch {
  Duration scripts_ran;
  Duration ready;
  TreeMemory memory;
};

struct Program {
  std::string binary;
  std::vector<std::string> args;
  std::string page;  // opened through the driver once the session is there; empty: none
};

// The client's page area, taken at its launches: MiniBrowser's window is made to show the same
// before the memory is read, since the drawing buffers grow with the window.
struct Viewport {
  int width = 0;
  int height = 0;
};

// Lets a resized window draw again before its memory is read; the client waits as long.
constexpr auto kRedrawPause = 500ms;

// After the page was ready: the client's view is noted, MiniBrowser's is made the same.
Status same_view(BenchDriver& driver, bool is_client, std::optional<Viewport>& client_view) {
  if (is_client) {
    auto inner = QUORL_TRY(driver.execute("return [innerWidth, innerHeight];"));
    client_view = Viewport{inner.at(0).get<int>(), inner.at(1).get<int>()};
  } else if (client_view) {
    QUORL_TRY(driver.match_viewport(client_view->width, client_view->height));
  }
  std::this_thread::sleep_for(kRedrawPause);
  return {};
}

// Asks the page until it is ready; answers the page's report.
Result<json> wait_until_ready(BenchDriver& driver, Clock::time_point deadline) {
  auto ready = poll_page(
      [&](std::string_view script, const json& args) { return driver.execute(script, args); },
      kVaultReadyProbe, json::array(), deadline);
  if (!ready) return fail("the vault page never became ready for input: " + ready.error());
  return ready;
}

Result<Launch> launch(BenchDriver& driver, const Program& program, bool is_client,
                      std::optional<Viewport>& client_view) {
  // Timed from the session request that started the program: a try that failed is not part
  // of the launch.
  auto start = driver.open(program.binary, program.args);
  Status opened = start ? Status{} : Status(std::unexpected(start.error()));
  if (opened && !program.page.empty()) opened = driver.navigate(program.page);
  if (!opened) {
    driver.close();
    return std::unexpected(opened.error());
  }
  auto ready = wait_until_ready(driver, Clock::now() + kLaunchLimit);
  Status viewed = ready ? same_view(driver, is_client, client_view) : Status{};
  TreeMemory memory = memory_of(descendants_of(driver.pid()));
  driver.close();
  if (!ready) return fail(program.binary + ": " + ready.error());
  if (!viewed) return fail(program.binary + ": " + viewed.error());
  double origin = ready->value("origin", 0.0) - epoch_ms(*start);
  return Launch{.scripts_ran = from_ms(origin + ready->value("interactive", 0.0)),
                .ready = from_ms(origin + ready->value("now", 0.0)),
                .memory = memory};
}

struct Side {
  Samples scripts_ran;
  Samples ready;
  std::vector<TreeMemory> memory;

  void add(const Launch& launch) {
    scripts_ran.add(launch.scripts_ran);
    ready.add(launch.ready);
    memory.push_back(launch.memory);
  }
  // The launch with the median whole-tree PSS (the lower of the two middle ones).
  TreeMemory median_memory() const {
    auto sorted = memory;
    std::ranges::sort(sorted, {}, &TreeMemory::pss_kib);
    return sorted.empty() ? TreeMemory{} : sorted[(sorted.size() - 1) / 2];
  }
};

void report(const Side& client, const Side& browser) {
  print_line(kBench, "client, scripts ran, median", milliseconds(client.scripts_ran.median()));
  print_line(kBench, "MiniBrowser, scripts ran, median",
             milliseconds(browser.scripts_ran.median()));
  print_line(kBench, "scripts ran, client / MiniBrowser",
             times_against(ratio(client.scripts_ran.median(), browser.scripts_ran.median()),
                           kTargetRatio));
  print_line(kBench, "client, ready for input, median", milliseconds(client.ready.median()));
  print_line(kBench, "MiniBrowser, ready for input, median", milliseconds(browser.ready.median()));
  print_line(kBench, "ready for input, client / MiniBrowser",
             times_against(ratio(client.ready.median(), browser.ready.median()), kTargetRatio));
  auto client_memory = client.median_memory();
  auto browser_memory = browser.median_memory();
  print_line(kBench, "client, PSS at ready, median", describe(client_memory));
  print_line(kBench, "MiniBrowser, PSS at ready, median", describe(browser_memory));
  double pss_ratio = browser_memory.pss_kib == 0 ? 0.0
                                                 : static_cast<double>(client_memory.pss_kib) /
                                                       static_cast<double>(browser_memory.pss_kib);
  print_line(kBench, "PSS at ready, client / MiniBrowser", times_against(pss_ratio, kTargetRatio));
}

Status measure(std::size_t launches) {
  const std::filesystem::path browser_binary = QUORL_BENCH_MINIBROWSER;
  if (!std::filesystem::is_regular_file(browser_binary))
    return fail("WebKitGTK's MiniBrowser is not installed at " + browser_binary.string());
  auto home = TempFolder::create("quorl-bench-client-start");
  if (!home) return fail(home.error());
  // The client's pages with the page-API stub, as the framework would serve them.
  LoopbackSite server(stubbed_pages());
  QUORL_TRY(server.start());
  const auto& root = home->path();
  // Both start from the same kind of private, persistent profile.
  auto env = private_profile_env(root);
  auto driver = BenchDriver::start(env, root / "driver.log");
  if (!driver) return fail(driver.error());

  // Both learn they are driven from "--automation". The client opens its vault page itself;
  // MiniBrowser is sent there by the driver as soon as the session is there (given the address
  // on its command line, it would open a second window beside the driven one).
  const Program client{QUORL_BENCH_CLIENT, {"--automation"}, ""};
  const Program browser{browser_binary.string(), {"--automation"}, server.url("/vault.html")};
  // The first launch of each fills the profile and the system's caches; it is not counted.
  Side client_side, browser_side, unused;
  std::optional<Viewport> client_view;
  for (std::size_t i = 0; i <= launches; ++i) {
    // The two take turns at going first.
    bool client_first = i % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      bool client_turn = (turn == 0) == client_first;
      auto took = launch(**driver, client_turn ? client : browser, client_turn, client_view);
      if (!took) return fail(took.error());
      (i == 0 ? unused : client_turn ? client_side : browser_side).add(*took);
    }
  }
  report(client_side, browser_side);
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
