// Memory of the real client with its workspace page open, right after the page is drawn and
// while the page's own timers run (the heartbeat each second, the state read every 15 s, the
// account check each minute), against WebKitGTK's own MiniBrowser showing the same page from a
// loopback HTTP server with the page API answered by a stub that holds the client's answers.
// Both are open side by side for the same period and sampled together about every 30 s: the
// sum of the proportional set sizes of the client and its web engine's processes (not the
// stand-ins it started), and of MiniBrowser and everything it started.
//
//   quorl_bench_page_memory [--minutes N] [--seconds N]     (default 10 minutes)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "harness/options.h"
#include "harness/report.h"
#include "page_app/page_road.h"

namespace quorl::bench {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBench = "page-memory";
constexpr double kTargetRatio = 1.0;
constexpr auto kSampleEvery = 30s;

struct Series {
  std::vector<TreeMemory> samples;

  const TreeMemory& first() const { return samples.front(); }
  const TreeMemory& last() const { return samples.back(); }
  std::size_t highest_kib() const {
    std::size_t highest = 0;
    for (const auto& sample : samples) highest = std::max(highest, sample.pss_kib);
    return highest;
  }
};

double in_mib(double kib) {
  return kib / 1024.0;
}

// "+1.2 MiB (+0.3 %)"
std::string growth(const Series& series) {
  const double from = static_cast<double>(series.first().pss_kib);
  const double by = static_cast<double>(series.last().pss_kib) - from;
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f MiB (%+.1f %%)", in_mib(by),
                from == 0 ? 0.0 : 100.0 * by / from);
  return text;
}

double pss_ratio(const TreeMemory& client, const TreeMemory& browser) {
  return browser.pss_kib == 0
             ? 0.0
             : static_cast<double>(client.pss_kib) / static_cast<double>(browser.pss_kib);
}

std::string period_text(std::chrono::seconds period) {
  return period.count() % 60 == 0 ? std::to_string(period.count() / 60) + " min"
                                  : std::to_string(period.count()) + " s";
}

void report(const Series& client, const Series& browser, std::chrono::seconds period) {
  const std::string after = "after " + period_text(period);
  print_line(kBench, "client, workspace page drawn, PSS", describe(client.first()));
  print_line(kBench, "MiniBrowser, workspace page drawn, PSS", describe(browser.first()));
  print_line(kBench, "drawn, client / MiniBrowser",
             times_against(pss_ratio(client.first(), browser.first()), kTargetRatio));
  print_line(kBench, "client, " + after + ", PSS", describe(client.last()));
  print_line(kBench, "MiniBrowser, " + after + ", PSS", describe(browser.last()));
  print_line(kBench, after + ", client / MiniBrowser",
             times_against(pss_ratio(client.last(), browser.last()), kTargetRatio));
  char highest[96];
  std::snprintf(highest, sizeof highest, "client %.1f MiB, MiniBrowser %.1f MiB (%zu samples)",
                in_mib(static_cast<double>(client.highest_kib())),
                in_mib(static_cast<double>(browser.highest_kib())), client.samples.size());
  print_line(kBench, "highest sample", highest);
  print_line(kBench, "client, growth over " + period_text(period), growth(client));
  print_line(kBench, "MiniBrowser, growth over " + period_text(period), growth(browser));
}

Status measure(std::chrono::seconds period) {
  auto sides = QUORL_TRY(open_both_sides("quorl-bench-page-memory", false));
  auto& client = sides.client;
  auto& browser = sides.browser;

  // Both show a freshly loaded workspace page, drawn with its data, before the first sample.
  for (const PageScript& page : {client->page(), browser->page()}) {
    QUORL_TRY(load_vault(page, Clock::now() + kPageLimit));
    QUORL_TRY(make_move(page, kToWorkspace, Clock::now() + kPageLimit));
  }
  Series client_series, browser_series;
  const auto start = Clock::now();
  for (auto at = start;; at += kSampleEvery) {
    std::this_thread::sleep_until(std::min(at, start + period));
    client_series.samples.push_back(client->memory());
    browser_series.samples.push_back(browser->memory());
    if (client_series.last().processes == 0 || browser_series.last().processes == 0)
      return fail(client_series.last().processes == 0 ? "the client has gone"
                                                      : "MiniBrowser has gone");
    if (at >= start + period) break;
  }
  // The pages must still be the drawn workspace pages: a page that failed meanwhile would
  // make its side look small.
  for (const PageScript& page : {client->page(), browser->page()}) {
    auto drawn = page(kToWorkspace.drawn, nlohmann::json::array());
    if (!drawn || !drawn->is_object()) return fail("a workspace page no longer shows its data");
  }
  report(client_series, browser_series, period);
  return {};
}

// The period: --seconds when given, else --minutes.
quorl::Result<std::chrono::seconds> period_option(int argc, char** argv) {
  auto minutes = QUORL_TRY(count_option(argc, argv, "--minutes", 10));
  auto seconds = QUORL_TRY(count_option(argc, argv, "--seconds", 0));
  if (seconds > 0) return std::chrono::seconds(seconds);
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::minutes(minutes));
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  return run_benchmark(
      kBench, [&]() -> quorl::Status { return measure(QUORL_TRY(period_option(argc, argv))); });
}
