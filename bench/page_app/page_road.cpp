/*
 * Drives a page along the road between pages: load_vault and make_move each run a script in the
 * old page and then poll a probe until the new page is ready or drawn. learn_road seeds the stub
 * with the client's first answers, then has the baseline go the road again and again so the stub
 * can learn, from the client, what it could not answer. open_both_sides opens the client, then the
 * baseline, matches the baseline's viewport to the client's, and only then learns the road.
 */
#include "page_app/page_road.h"

#include <thread>

namespace quorl::bench {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Bounds on a learning pass: a page without an answer it needs is never drawn.
constexpr auto kLearnLimit = 15s;
constexpr int kLearnPasses = 5;
// The pages' own timers (the heartbeat each second) ask their first calls meanwhile.
constexpr auto kTimersSettle = 1500ms;

// What the client answers on any page for the vault page's first questions and the workspace
// page's first read.
constexpr std::string_view kFirstAnswers[] = {"account_status", "vault_has_notice", "state"};

// A missing key reads as 0, so a probe without `scripts` gives a zero duration.
double number(const json& answer, const char* key) {
  return answer.value(key, 0.0);
}

// Page clocks are fractional milliseconds, and duration_cast truncates toward zero to Duration's
// tick.
Duration from_ms(double ms) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms));
}

}  // namespace

Status load_vault(const PageScript& page, Clock::time_point deadline) {
  auto moved = page(
      "window.__quorlBenchLeaving = true;"
      "location.assign(new URL('/vault.html', location.href).href);"
      "return true;",
      json::array());
  if (!moved) return fail("loading the vault page: " + moved.error());
  auto ready = poll_page(page, kVaultReadyProbe, json::array(), deadline);
  if (!ready) return fail("the vault page never became ready for input: " + ready.error());
  return {};
}

Result<MoveTimes> make_move(const PageScript& page, const PageMove& move,
                            Clock::time_point deadline) {
  auto triggered = page(move.trigger, json::array());
  if (!triggered) return fail(std::string(move.name) + ": " + triggered.error());
  // Only a literal true counts; kToMemory's trigger answers false when the sidebar entry is
  // missing.
  if (*triggered != json(true))
    return fail(std::string(move.name) + ": the old page could not make the move");
  auto drawn = poll_page(page, move.drawn, json::array(), deadline);
  if (!drawn) return fail(std::string(move.name) + ": " + drawn.error());
  return MoveTimes{.scripts_ran = from_ms(number(*drawn, "scripts")),
                   .drawn = from_ms(number(*drawn, "now"))};
}

Status learn_road(StubAnswers& answers, const PageScript& browser, RoadClient& client,
                  bool to_memory) {
  for (auto name : kFirstAnswers) {
    auto answer = client.ask(name, json::object());
    if (!answer) return fail("the client's " + std::string(name) + ": " + answer.error());
    answers.add(name, json::object(), *answer);
  }
  auto ask_client = [&](std::string_view name, const json& args) { return client.ask(name, args); };
  std::string last;
  for (int pass = 0; pass < kLearnPasses; ++pass) {
    // Each pass starts from a freshly loaded vault page, so every pass goes the same road.
    QUORL_TRY(load_vault(browser, Clock::now() + kPageLimit));
    std::size_t learnt = 0;
    bool drawn = true;
    for (const PageMove* move : {&kToWorkspace, &kToMemory}) {
      // Without to_memory, the pass ends after the workspace move.
      if (move == &kToMemory && !to_memory) break;
      auto moved = make_move(browser, *move, Clock::now() + kLearnLimit);
      // A move that is not drawn, for want of an answer, still lets the stub learn below before
      // the next pass.
      if (!moved) {
        drawn = false;
        last = moved.error();
      }
      // The wait lets the pages' timers make their first calls, so those are learnt in this pass
      // too.
      std::this_thread::sleep_for(kTimersSettle);
      learnt += QUORL_TRY(answers.learn(browser, ask_client));
    }
    // The road is learnt only when every move was drawn and no learn call in the pass counted
    // anything new; otherwise another pass runs, up to kLearnPasses.
    if (drawn && learnt == 0) return {};
  }
  return fail("the baseline's pages were never drawn with the client's answers: " + last);
}

Result<BothSides> open_both_sides(std::string_view name, bool to_memory) {
  auto home = QUORL_TRY(TempFolder::create(name));
  auto client = QUORL_TRY(RoadClient::open_workspace());
  auto browser = QUORL_TRY(StubbedBrowser::start(home.path()));
  auto viewport = QUORL_TRY(client->page()("return [innerWidth, innerHeight];", json::array()));
  QUORL_TRY(browser->match_viewport(viewport.at(0).get<int>(), viewport.at(1).get<int>()));
  QUORL_TRY(learn_road(browser->answers(), browser->page(), *client, to_memory));
  return BothSides{std::move(home), std::move(client), std::move(browser)};
}

}  // namespace quorl::bench
