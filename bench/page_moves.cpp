// The real client's page moves, against WebKitGTK's own MiniBrowser showing the same files from
// a loopback HTTP server with the page API answered by a stub that holds the client's own
// answers. Both are driven by WebKitWebDriver and observed through the driver, in the page, by
// the new page's own clock: from its navigation start (performance.timeOrigin) to the first
// moment a probe, asked again and again, sees it drawn with its data.
//
// The client is the executable in a world of every real stand-in, taken the user's road (sign
// in, bind, open with the password) to its workspace, which then gets a little data. Each round,
// on each side: the vault page is loaded and made ready, the vault page goes on to the workspace
// page as it does once the workspace has opened, and the workspace page's memory entry is
// clicked. The sides take turns at going first; the first round is not counted. Needs a
// display and a session bus (scripts/bench provides both).
#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "page_app/page_road.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kBench = "page-moves";
constexpr double kTargetRatio = 1.0;

struct MoveSamples {
  Samples scripts_ran;
  Samples drawn;

  void add(const MoveTimes& times) {
    scripts_ran.add(times.scripts_ran);
    drawn.add(times.drawn);
  }
};

struct Side {
  PageScript page;
  MoveSamples to_workspace;
  MoveSamples to_memory;
};

// One round on one side: the vault page, then both moves.
Status round(Side& side, bool counted) {
  QUORL_TRY(load_vault(side.page, Clock::now() + kPageLimit));
  auto to_workspace = QUORL_TRY(make_move(side.page, kToWorkspace, Clock::now() + kPageLimit));
  auto to_memory = QUORL_TRY(make_move(side.page, kToMemory, Clock::now() + kPageLimit));
  if (counted) {
    side.to_workspace.add(to_workspace);
    side.to_memory.add(to_memory);
  }
  return {};
}

void report_move(std::string_view move, const MoveSamples& client, const MoveSamples& browser) {
  const std::string name(move);
  print_line(kBench, "client, " + name + ", scripts ran",
             milliseconds(client.scripts_ran.median()));
  print_line(kBench, "MiniBrowser, " + name + ", scripts ran",
             milliseconds(browser.scripts_ran.median()));
  print_line(kBench, "client, " + name + ", drawn", milliseconds(client.drawn.median()));
  print_line(kBench, "MiniBrowser, " + name + ", drawn", milliseconds(browser.drawn.median()));
  print_line(kBench, name + ", client / MiniBrowser",
             times_against(ratio(client.drawn.median(), browser.drawn.median()), kTargetRatio));
}

Status measure(std::size_t rounds) {
  auto sides = QUORL_TRY(open_both_sides("quorl-bench-page-moves", true));
  Side client{.page = sides.client->page()};
  Side browser{.page = sides.browser->page()};
  for (std::size_t i = 0; i <= rounds; ++i) {
    bool client_first = i % 2 == 0;
    QUORL_TRY(round(client_first ? client : browser, i > 0));
    QUORL_TRY(round(client_first ? browser : client, i > 0));
  }
  report_move(kToWorkspace.name, client.to_workspace, browser.to_workspace);
  report_move(kToMemory.name, client.to_memory, browser.to_memory);
  return {};
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  return run_benchmark(kBench, [&]() -> quorl::Status {
    return measure(QUORL_TRY(count_option(argc, argv, "--rounds", 10)));
  });
}
