// Page-API round trip: a page of our own, shown in the client's framework with the client's
// context, calls a trivial command many times through window.__QUORL__ and reports how long it
// took; the commands go through the client's command table and dispatcher. Prints its lines and
// ends the application.
#include <signal.h>

#include <memory>
#include <optional>
#include <string>

#include "app/command_table.h"
#include "app/dispatch.h"
#include "framework/builder.h"
#include "harness/report.h"
#include "page_app/bench_context.h"
#include "page_app/bench_pages.h"
#include "page_app/round_trip_recorder.h"

namespace quorl::bench {
namespace {

using json = nlohmann::json;

constexpr std::string_view kBench = "page-api";
// The p50 of the two one-at-a-time phases is printed against this 0.5 ms target.
constexpr auto kTargetMedian = std::chrono::microseconds(500);
constexpr double kTargetCallsPerSecond = 10000;
constexpr int kSequentialCalls = 3000;
// The overlapping phase keeps 32 ping calls pending at once, and its rate is printed against 10000
// calls per second.
constexpr int kOverlappingCalls = 30000;
constexpr int kInFlight = 32;

// This order is the order the page runs the phases, since bench_plan hands them over as listed.
// The warm-up phase is recorded but never reported.
std::vector<RoundTripPhase> phases() {
  return {
      {.name = "warm-up", .command = "bench_ping", .calls = 500},
      {.name = "sync", .command = "bench_ping", .calls = kSequentialCalls},
      {.name = "async", .command = "bench_ping_async", .calls = kSequentialCalls},
      {.name = "sync-overlapping",
       .command = "bench_ping",
       .calls = kOverlappingCalls,
       .in_flight = kInFlight},
  };
}

// Only pings are timestamped; bench_plan, bench_phase and bench_report add no arrivals, so they
// never widen a gap between pings.
bool is_ping(std::string_view command) {
  return command == "bench_ping" || command == "bench_ping_async";
}

// A phase missing from the page's elapsedMs object counts as 0 ms; {"sync": 1.5} gives 1.5 ms for
// sync, converted to Duration.
Duration page_elapsed(const json& elapsed_ms, const std::string& phase) {
  double ms = elapsed_ms.value(phase, 0.0);
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms));
}

void print_one_at_a_time(const RoundTripRecorder& recorder, const json& elapsed_ms,
                         const std::string& phase, std::string_view label) {
  // Latency comes from native-side gaps between arrivals, while the rate uses the page's own
  // elapsed time for the whole phase; for example, 3000 calls in 600 ms give 5000 calls per
  // second.
  Samples trips = recorder.round_trips(phase);
  std::string name(label);
  print_line(kBench, name + ", p50", milliseconds_against(trips.median(), kTargetMedian));
  print_line(kBench, name + ", p90", milliseconds(trips.percentile(0.9)));
  print_line(kBench, name + ", one at a time",
             per_second(kSequentialCalls, page_elapsed(elapsed_ms, phase), "calls"));
}

void report(fw::AppHandle& app, const RoundTripRecorder& recorder,
            const std::optional<std::string>& error, const json& elapsed_ms) {
  // An error reported by the page replaces every timing line, and the application exits with
  // status 1.
  if (error) {
    print_line(kBench, "failed in the page", *error);
    app.request_exit(1);
    return;
  }
  print_one_at_a_time(recorder, elapsed_ms, "sync", "sync command");
  print_one_at_a_time(recorder, elapsed_ms, "async", "async command");
  print_line(kBench, "sync command, " + std::to_string(kInFlight) + " in flight",
             per_second_against(kOverlappingCalls, page_elapsed(elapsed_ms, "sync-overlapping"),
                                "calls", kTargetCallsPerSecond));
  app.request_exit(0);
}

app::CommandTable bench_commands(std::shared_ptr<RoundTripRecorder> recorder) {
  app::CommandTable table;
  // The pings do no work and answer null, so a round trip measures only the page API and the
  // dispatcher. The two pings differ only in Run::Sync versus Run::Async.
  auto nothing = [](app::Args&) -> fw::Reply { return json(nullptr); };
  table.add({"bench_ping", app::Run::Sync, nothing});
  table.add({"bench_ping_async", app::Run::Async, nothing});
  // Every lambda holds the same shared recorder that main's invoke handler timestamps into.
  table.add({"bench_plan", app::Run::Sync,
             [recorder](app::Args&) -> fw::Reply { return recorder->plan(); }});
  // The page announces each phase before its calls, and begin_phase opens a new arrival list for
  // the pings that follow. A missing name fails the call once args.ok() is checked.
  table.add({"bench_phase", app::Run::Sync, [recorder](app::Args& args) -> fw::Reply {
               auto name = args.text("name");
               if (!args.ok()) return fail(args.error());
               recorder->begin_phase(name);
               return json(nullptr);
             }});
  // This is the page's last call. The report is printed, and exit is requested from inside the
  // command.
  table.add({"bench_report", app::Run::Sync, [recorder](app::Args& args) -> fw::Reply {
               auto error = args.optional_text("error");
               auto elapsed_ms = args.value("elapsedMs");
               if (!args.ok()) return fail(args.error());
               report(args.app(), *recorder, error, elapsed_ms);
               return json(nullptr);
             }});
  return table;
}

}  // namespace
}  // namespace quorl::bench

int main() {
  using namespace quorl;
  // With SIGPIPE ignored, a write to a closed pipe or socket returns an error instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);
  auto recorder = std::make_shared<bench::RoundTripRecorder>(bench::phases());
  auto commands = std::make_shared<app::CommandTable>(bench::bench_commands(recorder));
  fw::Builder builder;
  // Requests arrive on the main thread, so the arrival is taken before any dispatching work.
  builder.invoke_handler([recorder, commands](fw::Request&& request) {
    if (bench::is_ping(request.command)) recorder->arrived();
    return app::invoke_dispatch(*commands, std::move(request));
  });
  // round-trip.html is served from the benchmark's own asset table, not the client's, while the
  // context is otherwise built as the client's.
  auto application = builder.build(bench::bench_app_context(
      "round-trip.html", std::make_shared<app::AssetTable>(app::bench_page_assets())));
  if (!application)
    return bench::finish(bench::kBench, fail("cannot start: " + application.error()));
  (*application)->run([](fw::AppHandle&, fw::RunEvent) {});
}
