#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace quorl::standin::control {

// Hands out reply texts and takes them back, counting both, so a test can prove that every
// reply was given back exactly once. A pointer that is not outstanding is counted, not freed.
class ReplyLedger {
 public:
  char* hand_out(const std::string& text, const std::optional<std::string>& counters_path);
  void take_back(char* text, const std::optional<std::string>& counters_path);

 private:
  void write_counters(const std::optional<std::string>& counters_path);

  std::mutex mutex_;
  std::set<char*> outstanding_;
  std::uint64_t allocations_ = 0;
  std::uint64_t frees_ = 0;
  std::uint64_t unknown_frees_ = 0;
};

}  // namespace quorl::standin::control
