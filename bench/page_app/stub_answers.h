#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "page_app/bench_driver.h"
#include "page_app/loopback_site.h"
#include "support/result.h"

namespace quorl::bench {

// The client's own answers for the page-API stub, by command and arguments, served with the
// stub so that a plain browser shows the pages with the same data the client showed. The table
// is learnt at run time: the stub notes every call it could not answer, and the client is asked
// the same call.
class StubAnswers {
 public:
  using json = nlohmann::json;
  // Calls a command in the client's page: its value, or the message it was refused with.
  using AskClient = std::function<Result<json>(std::string_view name, const json& args)>;

  // From now on `site` serves the stub with this table before it (only before site.start()).
  void serve_on(LoopbackSite& site);
  // The stub answers the call with the value, or refuses it with the message.
  void add(std::string_view name, const json& args, const Result<json>& answer);
  // Asks the client every call the stub of `browser`'s page could not answer and adds its
  // answers (refusals too); answers how many were added.
  [[nodiscard]] Result<std::size_t> learn(const PageScript& browser, const AskClient& client);

 private:
  std::string script() const;

  mutable std::mutex mutex_;
  json table_ = json::array();
};

}  // namespace quorl::bench
