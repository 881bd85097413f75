#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "page_app/bench_driver.h"
#include "page_app/page_probes.h"
#include "page_app/road_client.h"
#include "page_app/stub_answers.h"
#include "page_app/stubbed_browser.h"
#include "support/result.h"

namespace quorl::bench {

// How long a page may take to show what is waited for before the run is taken for broken;
// never part of a result.
inline constexpr std::chrono::seconds kPageLimit{60};

// Loads the vault page afresh and waits until it is ready for input.
[[nodiscard]] Status load_vault(const PageScript& page, Clock::time_point deadline);
// The times of one move on the new page's time line, from its navigation start.
struct MoveTimes {
  Duration scripts_ran;  // its scripts ran and DOMContentLoaded was handled
  Duration drawn;        // the first probe that saw it drawn with its data
};
// Makes `move` and answers its times.
[[nodiscard]] Result<MoveTimes> make_move(const PageScript& page, const PageMove& move,
                                          Clock::time_point deadline);

// Fills `answers` with the client's answers for everything the pages ask on the road from the
// vault page to the workspace page (and on to the memory pages when `to_memory`): the baseline
// goes the road, the stub notes what it could not answer, the client is asked the same, and the
// road is gone again until the stub had every answer and each page was drawn with its data.
[[nodiscard]] Status learn_road(StubAnswers& answers, const PageScript& browser, RoadClient& client,
                                bool to_memory);

// Both sides of a page benchmark: the client at its open workspace, and the baseline whose
// stub has learnt the client's answers for the road (to the memory pages too when
// `to_memory`), its profile in a private folder named after `name`.
struct BothSides {
  TempFolder home;
  std::unique_ptr<RoadClient> client;
  std::unique_ptr<StubbedBrowser> browser;
};
[[nodiscard]] Result<BothSides> open_both_sides(std::string_view name, bool to_memory);

}  // namespace quorl::bench
