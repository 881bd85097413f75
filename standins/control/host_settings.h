#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorl::standin::control {

using json = nlohmann::json;

// The environment variable that names the host's control file. The file is read again on every
// call, so a test may rewrite it between two calls. Its members (all optional):
//   "phase"                the host's overall phase (default "ready")
//   "reasons"              texts that explain the phase (default none)
//   "workspacePath"        the workspace folder the host is bound to (default: not reported)
//   "configurationSHA256"  the digest reported for every environment
//   "preparation"          {"status": …, "reasons": […]} of the prepare entry
//   "log"                  a file that receives every request text, one per line
//   "counters"             a file kept at {"allocations","frees","outstanding","unknownFrees"}
//   "faults"               a list; the first entry whose "operation" (and "environmentID", when
//                          given) matches the request changes the answer:
//       "reply": "null"    answer NULL
//       "text"             answer exactly this text
//       "file"             answer the bytes of this file
//       "message"          answer {"ok":false,"message":…}
//       "outcome"          refuse with this outcome (and "reasons")
//     these four replace the host's work: it does not act on the request. These only change the
//     answer of a host that has acted:
//       "reasons"          reasons put into the observation
//       "observation"      members merged into the observation
//       "delayMs"          wait this long before answering
//       "gate"             a FIFO: before answering, open it for reading and read to its end, so
//                          a test that opens it for writing knows the host got this far and
//                          releases the answer by closing it
inline constexpr const char* kControlFileVariable = "QUORL_CONTROL_HOST";

struct Fault {
  std::string operation;
  std::optional<std::string> environment_id;
  bool null_reply = false;
  std::optional<std::string> text;
  std::optional<std::string> file;
  std::optional<std::string> message;
  std::optional<std::string> outcome;
  std::optional<json> reasons;
  std::optional<json> observation;
  std::chrono::milliseconds delay{0};
  std::optional<std::string> gate;

  bool replaces_work() const { return null_reply || text || file || message || outcome; }
};

struct HostSettings {
  std::string phase = "ready";
  json reasons = json::array();
  std::optional<std::string> workspace_path;
  std::string configuration_sha256 =
      "5d41402abc4b2a76b9719d911017c592e3b0c44298fc1c149afbf4c8996fb924";
  std::string preparation_status = "readyForValidation";
  json preparation_reasons = json::array();
  std::optional<std::string> log_path;
  std::optional<std::string> counters_path;
  std::vector<Fault> faults;
};

// The settings of the control file named by kControlFileVariable; the defaults when the variable
// is unset. A file that cannot be read leaves the host "failed" with the reason why.
HostSettings read_host_settings();

// The fault that applies to `operation` and `request`, if any.
const Fault* find_fault(const HostSettings& settings, std::string_view operation,
                        const json& request);

}  // namespace quorl::standin::control
