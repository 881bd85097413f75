#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

namespace quorl::standin {

// One JSON line per answered request: time, method, path (no query: it may carry a code),
// whether a bearer token came along, and the status. Never a password, code or token.
class RequestLog {
 public:
  explicit RequestLog(const std::optional<std::filesystem::path>& file);
  void record(const std::string& method, const std::string& path, bool bearer, int status);

 private:
  std::mutex mutex_;
  std::optional<std::ofstream> out_;
};

}  // namespace quorl::standin
