/*
 * Reads test faults from a JSON file under one mutex at every request and new connection,
 * resetting use counts whenever the text changes. A missing or unparsable file means no faults.
 */
#include "faults.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quorl::standin {
namespace {
using json = nlohmann::json;
}

// Needs mutex_ held. No file, or an unreadable one, gives empty text; any change, the file
// vanishing included, restarts rule and drop counts.
std::string FaultControl::current_text() {
  std::string text;
  if (file_) {
    std::ifstream in(*file_);
    std::stringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  if (text != last_text_) {
    last_text_ = text;
    rule_uses_.clear();
    dropped_ = 0;
  }
  return text;
}

FaultPlan FaultControl::plan_for(const std::string& method, const std::string& path) {
  std::lock_guard held(mutex_);
  json control = json::parse(current_text(), nullptr, false);
  FaultPlan plan;
  if (!control.is_object() || !control.contains("rules") || !control["rules"].is_array())
    return plan;
  const auto& rules = control["rules"];
  for (size_t index = 0; index < rules.size(); ++index) {
    const auto& rule = rules[index];
    if (!rule.is_object()) continue;
    if (rule.contains("method") && rule["method"] != method) continue;
    if (rule.contains("path") && rule["path"] != path) continue;
    // A rule with times 2 serves the first two matching requests; the third skips it and may reach
    // a later rule. Counts are keyed by array index.
    if (rule.contains("times") && rule_uses_[index] >= rule.value("times", 0)) continue;
    ++rule_uses_[index];
    plan.delay = std::chrono::milliseconds(rule.value("delay_ms", 0));
    if (rule.contains("status") || rule.contains("body") || rule.contains("truncate")) {
      ForcedAnswer answer;
      answer.status = rule.value("status", 200);
      answer.body = rule.contains("body")
                        ? rule.value("body", "")
                        : json{{"code", answer.status}, {"message", "forced"}}.dump();
      answer.truncate = rule.value("truncate", false);
      plan.answer = answer;
    }
    return plan;
  }
  return plan;
}

bool FaultControl::drop_connection() {
  std::lock_guard held(mutex_);
  json control = json::parse(current_text(), nullptr, false);
  if (!control.is_object()) return false;
  // With drop_connections 2, the first two handshakes since the file changed fail.
  if (dropped_ >= control.value("drop_connections", 0)) return false;
  ++dropped_;
  return true;
}

}  // namespace quorl::standin
