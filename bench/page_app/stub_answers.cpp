/*
 * Keeps a JSON table of the client's answers, one entry per learnt call, as [name, args, value] or
 * [name, args, null, message]. It serves that table to the browser ahead of the stub script at
 * kStubKey. learn reads the calls the stub missed from the browser's page, asks the client each
 * one, and appends the answers. The mutex guards table_ between the site's request handler and the
 * thread that adds answers.
 */
#include "page_app/stub_answers.h"

#include "app/asset_table.h"
#include "page_app/bench_pages.h"
#include "page_app/pages_with_script.h"

namespace quorl::bench {

void StubAnswers::serve_on(LoopbackSite& site) {
  site.answer(std::string(kStubKey), [this](const httplib::Request&, httplib::Response& response) {
    // no-store makes each page load fetch the table as it stands at that moment, so a reload after
    // learn sees the new answers.
    response.set_header("Cache-Control", "no-store");
    response.set_content(script(), "text/javascript");
  });
}

void StubAnswers::add(std::string_view name, const json& args, const Result<json>& answer) {
  std::lock_guard lock(mutex_);
  table_.push_back(answer ? json::array({name, args, *answer})
                          : json::array({name, args, nullptr, answer.error()}));
}

Result<std::size_t> StubAnswers::learn(const PageScript& browser, const AskClient& client) {
  auto missed = browser(
      "return window.__QUORL_STUB_MISSED__ ? window.__QUORL_STUB_MISSED__() : [];", json::array());
  if (!missed) return fail("reading what the stub could not answer: " + missed.error());
  if (!missed->is_array()) return fail("the stub's missed calls are not a list: " + missed->dump());
  for (const auto& call : *missed) {
    // Each missed call is read as [name, args]; at() throws if either element is absent.
    const auto name = call.at(0).get<std::string>();
    add(name, call.at(1), client(name, call.at(1)));
  }
  // The count of missed calls, every one of them added, refusals included.
  return missed->size();
}

// The table first, then the stub itself, in one script: the stub reads the table as it runs.
std::string StubAnswers::script() const {
  // The stub source is read once and shared by later calls; a missing asset yields an empty stub.
  static const std::string stub =
      app::AssetTable(app::bench_page_assets()).get("/page-api-stub.js").value_or("");
  std::lock_guard lock(mutex_);
  return "window.__QUORL_STUB_ANSWERS__ = " + table_.dump() + ";\n" + stub;
}

}  // namespace quorl::bench
