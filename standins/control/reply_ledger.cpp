/*
 * Allocates NUL-terminated copies of reply texts with malloc, keeps each pointer in a set under
 * one mutex, and frees a pointer only when the set holds it. After each hand-out or take-back, the
 * counters file is rewritten when it is named.
 */
#include "reply_ledger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

namespace quorl::standin::control {

char* ReplyLedger::hand_out(const std::string& text,
                            const std::optional<std::string>& counters_path) {
  // The text ends at its first NUL, as a C string does.
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  // If the allocation fails, nothing is recorded or counted.
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  std::lock_guard lock(mutex_);
  outstanding_.insert(copy);
  ++allocations_;
  write_counters(counters_path);
  return copy;
}

void ReplyLedger::take_back(char* text, const std::optional<std::string>& counters_path) {
  std::lock_guard lock(mutex_);
  // A pointer given back twice, or never handed out, erases nothing and only raises unknownFrees.
  if (outstanding_.erase(text) == 1) {
    std::free(text);
    ++frees_;
  } else {
    ++unknown_frees_;
  }
  write_counters(counters_path);
}

void ReplyLedger::write_counters(const std::optional<std::string>& counters_path) {
  if (!counters_path) return;
  nlohmann::json counters = {{"allocations", allocations_},
                             {"frees", frees_},
                             {"outstanding", outstanding_.size()},
                             {"unknownFrees", unknown_frees_}};
  // Replaced whole, so a reader never sees half a file.
  std::string temporary = *counters_path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << counters.dump();
  }
  // The caller's lock is still held here, so two writers never share the temporary file.
  std::rename(temporary.c_str(), counters_path->c_str());
}

}  // namespace quorl::standin::control
