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
#include <signal.h>

#include <chrono>

#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "page_app/page_road.h"
#include "page_app/road_client.h"
#include "page_app/stubbed_browser.h"

namespace quorl::bench {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBench = "page-moves";
constexpr double kTargetRatio = 1.0;
// Bounds on how long a broken round may hang the run; never part of a result.
constexpr auto kPageLimit = 60s;

struct Side {
  PageScript page;
  Samples to_workspace;
  Samples to_memory;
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

void report_move(std::string_view move, const Samples& client, const Samples& browser) {
  const std::string name(move);
  print_line(kBench, "client, " + name + ", median", milliseconds(client.median()));
  print_line(kBench, "MiniBrowser, " + name + ", median", milliseconds(browser.median()));
  print_line(kBench, name + ", client / MiniBrowser",
             times_against(ratio(client.median(), browser.median()), kTargetRatio));
}

Status measure(std::size_t rounds) {
  auto home = TempFolder::create("quorl-bench-page-moves");
  if (!home) return fail(home.error());
  auto client = QUORL_TRY(RoadClient::open_workspace());
  auto browser = QUORL_TRY(StubbedBrowser::start(home->path()));
  QUORL_TRY(learn_road(browser->answers(), browser->page(), *client, true));

  Side client_side{.page = client->page()};
  Side browser_side{.page = browser->page()};
  for (std::size_t i = 0; i <= rounds; ++i) {
    bool client_first = i % 2 == 0;
    QUORL_TRY(round(client_first ? client_side : browser_side, i > 0));
    QUORL_TRY(round(client_first ? browser_side : client_side, i > 0));
  }
  report_move(kToWorkspace.name, client_side.to_workspace, browser_side.to_workspace);
  report_move(kToMemory.name, client_side.to_memory, browser_side.to_memory);
  return {};
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  signal(SIGPIPE, SIG_IGN);
  auto rounds = count_option(argc, argv, "--rounds", 10);
  return finish(kBench, rounds ? measure(*rounds) : quorl::fail(rounds.error()));
}
