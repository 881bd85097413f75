#include "support/json_reader.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorl {
namespace {

using json = nlohmann::json;
using Event = json::parse_event_t;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The library's description without its tag ("[json.exception.parse_error.101] ").
std::string description(const json::exception& error) {
  std::string text = error.what();
  if (text.starts_with("[")) {
    auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// Watches the reader's events: refuses nesting past the limit and, under the strict rules, a
// member name given twice. A refused container is dropped at once, so nothing deep is built
// while the rest of the text is read through.
class Watch {
 public:
  explicit Watch(JsonRules rules) : rules_(rules) {}

  bool operator()(int depth, Event event, json& parsed) {
    if (refusal_) return false;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (depth >= kMaxJsonDepth) {
          refusal_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
          return false;
        }
        if (event == Event::object_start && rules_ == JsonRules::Strict)
          open_objects_.emplace_back();
        return true;
      case Event::object_end:
        if (rules_ == JsonRules::Strict && !open_objects_.empty()) open_objects_.pop_back();
        return true;
      case Event::key:
        if (rules_ == JsonRules::Strict && !open_objects_.empty() &&
            !open_objects_.back().insert(parsed.get<std::string>()).second)
          refusal_ = "member " + parsed.dump() + " given twice";
        return !refusal_;
      default:
        return true;
    }
  }

  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  JsonRules rules_;
  std::vector<std::set<std::string>> open_objects_;
  std::optional<std::string> refusal_;
};

}  // namespace

Result<json> read_json(std::string_view text, JsonRules rules) {
  if (rules == JsonRules::Strict && text.starts_with(kByteOrderMark))
    return fail("a byte-order mark before the value");
  Watch watch(rules);
  json value;
  try {
    value = json::parse(text.begin(), text.end(), std::ref(watch));
  } catch (const json::exception& error) {
    // What came first in the text is reported: a refusal made on the way to a syntax error.
    if (watch.refusal()) return fail(*watch.refusal());
    return fail(description(error));
  }
  if (watch.refusal()) return fail(*watch.refusal());
  return value;
}

}  // namespace quorl
