/*
 * Turns one line of the memory service's output into a variant the reader can act on. The text is
 * read as JSON with the lenient rules, and anything but an object is ignored. The keys are then
 * tested in a fixed order: ready, id, event and error. So an object holding both an id and an
 * event is taken as a reply.
 */
#include "memory/service_line.h"

#include <optional>

#include "support/json_reader.h"

namespace quorl::memory {
namespace {

const json* member(const json& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A request identifier: a non-negative integer that fits in 64 bits; 3.0 and "3" are not.
std::optional<std::uint64_t> request_id(const json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // A negative integer fails the >= 0 test, and a float or a string fails both tests.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::string_view> page_event(std::string_view service_event) {
  if (service_event == "lock") return "memory-lock";
  if (service_event == "change") return "memory-change";
  return std::nullopt;
}

json payload_of(const json& object) {
  const json* payload = member(object, "payload");
  return payload ? *payload : json(nullptr);
}

}  // namespace

ServiceLine classify_line(std::string_view line) {
  auto read = read_json(line);
  if (!read || !read->is_object()) return IgnoredLine{};
  const json& value = *read;

  if (const json* ready = member(value, "ready"); ready && *ready == json(true))
    return ReadySignal{};

  if (auto id = request_id(member(value, "id"))) {
    const json* error = member(value, "error");
    // A string error wins over any result. An error that is not a string is ignored, and the
    // result, or null when absent, becomes the reply.
    if (error && error->is_string()) return ServiceReply{*id, fail(error->get<std::string>())};
    const json* result = member(value, "result");
    return ServiceReply{*id, result ? *result : json(nullptr)};
  }

  if (const json* event = member(value, "event"); event && event->is_string()) {
    auto name = page_event(event->get_ref<const std::string&>());
    // Event names other than the two mapped ones are dropped, not forwarded.
    if (!name) return IgnoredLine{};
    return ServiceEvent{std::string(*name), payload_of(value)};
  }

  if (const json* error = member(value, "error"); error && error->is_string())
    return ClosingText{error->get<std::string>()};

  return IgnoredLine{};
}

}  // namespace quorl::memory
