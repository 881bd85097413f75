#include "framework/shared/page_messages.h"

#include "support/json_reader.h"

namespace quorl::fw {

Result<PageRequest> parse_page_request(std::string_view text) {
  auto message = read_json(text);
  // The reader's own reason (a syntax error, nesting past the limit) says more than any summary.
  if (!message) return fail("invalid page request: " + message.error());
  if (!message->is_object()) return fail("invalid page request: not a JSON object");
  auto command = message->find("command");
  if (command == message->end() || !command->is_string())
    return fail("invalid page request: no command name");
  auto args = message->find("args");
  return PageRequest{.command = command->get<std::string>(),
                     .args = args == message->end() ? json::object() : std::move(*args)};
}

std::string to_page_json(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string encode_reply(const Reply& reply) {
  // The envelope is ordered too: wrapping the value in a `json` would sort the members that the
  // command wrote in a fixed order.
  using Envelope = nlohmann::ordered_json;
  const auto envelope = reply ? Envelope{{"value", *reply}} : Envelope{{"error", reply.error()}};
  return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quorl::fw
