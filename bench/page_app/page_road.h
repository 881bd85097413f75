#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "harness/samples.h"
#include "page_app/bench_driver.h"
#include "page_app/page_probes.h"
#include "page_app/road_client.h"
#include "page_app/stub_answers.h"
#include "support/result.h"

namespace quorl::bench {

// Loads the vault page afresh and waits until it is ready for input.
[[nodiscard]] Status load_vault(const PageScript& page, Clock::time_point deadline);
// Makes `move` and answers the time from the new page's navigation start to the first probe
// that sees it drawn with its data.
[[nodiscard]] Result<Duration> make_move(const PageScript& page, const PageMove& move,
                                         Clock::time_point deadline);

// Fills `answers` with the client's answers for everything the pages ask on the road from the
// vault page to the workspace page (and on to the memory pages when `to_memory`): the baseline
// goes the road, the stub notes what it could not answer, the client is asked the same, and the
// road is gone again until the stub had every answer and each page was drawn with its data.
[[nodiscard]] Status learn_road(StubAnswers& answers, const PageScript& browser, RoadClient& client,
                                bool to_memory);

}  // namespace quorl::bench
