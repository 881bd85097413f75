#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// How the stand-in answers one method, overriding its normal behaviour.
struct MethodScenario {
  std::optional<std::string> error;  // reply {"id":…,"error":…}
  std::optional<json> result;        // reply {"id":…,"result":…}
  std::vector<std::string> lines;    // written instead of a reply; "{id}" becomes the request id
  int delay_ms = 0;                  // the reply is written this much later
  bool no_reply = false;             // nothing is ever written
  bool hold = false;                 // written when SIGUSR1 arrives, newest first
  bool close_input = false;          // the stand-in closes its input before answering
  std::optional<int> exit_status;    // exits right after writing, without a reply of its own
};

// The fault knobs of one run, read from the control file at start.
struct Scenario {
  int start_delay_ms = 0;
  // Written at start; the usual start is the one ready line.
  std::vector<std::string> start_lines{R"({"ready":true})"};
  std::optional<int> exit_after_start;
  // How long the stand-in keeps running after its input ended (or it closed it).
  int linger_ms = 0;
  // The first wait after too many wrong PINs.
  int retry_base_ms = 30'000;
  std::map<std::string, MethodScenario> methods;
};

// The control file: the variable QUORL_MEMORY_STANDIN_CONTROL names it, else
// "standin-control.json" in the data folder. A missing file is the usual behaviour; an
// unreadable one is an error text.
std::filesystem::path control_file(const std::filesystem::path& data_dir);
std::optional<Scenario> load_scenario(const std::filesystem::path& path, std::string& error);
// One knob of the control file as the file stands now, for the knobs read at each use rather
// than once at start; null when the file, or the key in it, is missing.
json live_knob(const std::filesystem::path& data_dir, const std::string& key);

}  // namespace memory_standin
