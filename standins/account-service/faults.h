#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quorl::standin {

// Fault knobs for the client's tests, read from a JSON control file at every request and
// connection (a missing file means no faults):
//
//   {"rules": [{"method": "GET", "path": "/api/v1/client-session/quorl/me",
//               "status": 500, "body": "raw text", "delay_ms": 100,
//               "truncate": true, "times": 1}],
//    "drop_connections": 2}
//
// A rule matches a request by method and exact path (each optional). `delay_ms` holds the
// answer back; `status` and/or `body` replace the answer (status alone gets an envelope with
// that code, body alone status 200); `truncate` announces more body than it sends and closes;
// `times` limits how often the rule applies. `drop_connections` aborts that many TLS
// handshakes, so the client gets no answer at all. Counts start again whenever the file changes.
struct ForcedAnswer {
  int status = 200;
  std::string body;
  bool truncate = false;
};

struct FaultPlan {
  std::chrono::milliseconds delay{0};
  std::optional<ForcedAnswer> answer;
};

class FaultControl {
 public:
  explicit FaultControl(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

  FaultPlan plan_for(const std::string& method, const std::string& path);
  // True when this new connection is to be dropped.
  bool drop_connection();

 private:
  std::string current_text();

  std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
  std::string last_text_;
  std::map<size_t, int> rule_uses_;
  int dropped_ = 0;
};

}  // namespace quorl::standin
