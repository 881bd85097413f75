#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "harness/process_tree.h"
#include "page_app/bench_driver.h"
#include "road/road_world.h"
#include "support/result.h"

namespace quorl::bench {

// The client executable in a world of every real stand-in, driven by WebKitWebDriver, taken
// the user's road to its open workspace, which holds a little data: a network node, an
// environment and a confirmed memory record.
class RoadClient {
 public:
  using json = nlohmann::json;

  // Signs in, binds and opens the workspace by clicking; the workspace page is then shown.
  [[nodiscard]] static Result<std::unique_ptr<RoadClient>> open_workspace();

  // Runs scripts in the client's page.
  PageScript page();
  // Calls a command through the client's page API: its value, or its refusal as a failure.
  [[nodiscard]] Result<json> ask(std::string_view name, const json& args);
  // The client and its web engine's processes (not the stand-ins it started); nothing once the
  // client has gone.
  TreeMemory memory() const;

 private:
  RoadClient();
  [[nodiscard]] Status fill();

  e2e::RoadWorld world_;
  // Kept from the start: the world knows the client by its program file, which a build may
  // replace while the client runs.
  pid_t pid_ = 0;
};

}  // namespace quorl::bench
