/*
 * Args pulls typed values out of a request's JSON arguments and words its refusals the way the
 * JSON reader words its messages, using describe, floating and debug_quoted to name the value it
 * got. CommandTable maps names to commands, and the reply overloads turn results into replies.
 */
#include "app/command_table.h"

#include <charconv>
#include <cstdio>

namespace quorl::app {
namespace {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The shortest digits that read back as `value`, laid out as the JSON reader writes a number in
// its messages: plainly while the point falls within 16 digits or behind at most 4 zeros
// ("2.0", "0.001"), else as digits and a power of ten ("1e300", "1.5e-7").
std::string floating(double value) {
  // Scientific to_chars without a precision gives the shortest digits that read back exactly, so
  // 0.001 becomes "1e-03".
  char scientific[32];
  auto end = std::to_chars(scientific, scientific + sizeof scientific, value,
                           std::chars_format::scientific)
                 .ptr;
  std::string_view text(scientific, end);
  std::string out;
  if (text.starts_with('-')) {
    out = "-";
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  auto power = text.substr(e + 1);
  // from_chars does not accept a leading plus sign, so it is stripped before the exponent is
  // parsed.
  if (power.starts_with('+')) power.remove_prefix(1);
  int exponent = 0;
  std::from_chars(power.data(), power.data() + power.size(), exponent);

  // 2.0 gives digits "2" and exponent 0, so point 1 ≥ length 1 and the result is "2.0". 0.001
  // gives point −2 and the result "0." + "00" + "1". 1e300 gives point 301, past 16, so it falls
  // through to the power-of-ten form.
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  if (point >= length && point <= 16) return out + digits + std::string(point - length, '0') + ".0";
  if (point > 0 && point <= 16) return out + digits.substr(0, point) + "." + digits.substr(point);
  if (point > -5 && point <= 0) return out + "0." + std::string(-point, '0') + digits;
  out += digits.front();
  if (length > 1) out += "." + digits.substr(1);
  // std::to_string drops the exponent's leading zeros, so "1.5e-07" comes out as "1.5e-7".
  return out + "e" + std::to_string(exponent);
}

// How the JSON reader names a value that came where another kind was expected.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + floating(value.get<double>()) + "`";
    case json::value_t::string:
      return "string " + debug_quoted(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

// Answers null when the arguments are not an object or lack the key, so arguments that are not an
// object report every key as missing.
const json* Args::member(std::string_view key) {
  if (!request_.args.is_object()) return nullptr;
  auto found = request_.args.find(key);
  return found == request_.args.end() ? nullptr : &*found;
}

void Args::refuse(std::string_view key, std::string reason) {
  error_ =
      "invalid args `" + std::string(key) + "` for command `" + request_.command + "`: " + reason;
}

template <class T, class Accept, class Convert>
T Args::take(std::string_view key, std::string_view expected, Accept accept, Convert convert) {
  // After the first failure, each later take returns a default value, so a body can take all its
  // arguments and check ok() once.
  if (error_) return T{};
  const json* found = member(key);
  if (!found) {
    // For command x and key id this gives "invalid args `id` for command `x`: command x missing
    // required key id".
    refuse(key, "command " + request_.command + " missing required key " + std::string(key));
    return T{};
  }
  if (!accept(*found)) {
    refuse(key, "invalid type: " + describe(*found) + ", expected " + std::string(expected));
    return T{};
  }
  return convert(*found);
}

std::string Args::text(std::string_view key) {
  return take<std::string>(
      key, "a string", [](const json& v) { return v.is_string(); },
      [](const json& v) { return v.get<std::string>(); });
}

std::optional<std::string> Args::optional_text(std::string_view key) {
  if (error_) return std::nullopt;
  const json* found = member(key);
  // A null value counts as absent here, whereas text refuses null as an invalid type.
  if (!found || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    refuse(key, "invalid type: " + describe(*found) + ", expected a string");
    return std::nullopt;
  }
  return found->get<std::string>();
}

bool Args::flag(std::string_view key) {
  return take<bool>(
      key, "a boolean", [](const json& v) { return v.is_boolean(); },
      [](const json& v) { return v.get<bool>(); });
}

// Any present value is accepted, including null, so only a missing key fails.
json Args::value(std::string_view key) {
  return take<json>(
      key, "any valid JSON value", [](const json&) { return true; },
      [](const json& v) { return v; });
}

json Args::array(std::string_view key) {
  return take<json>(
      key, "a sequence", [](const json& v) { return v.is_array(); },
      [](const json& v) { return v; });
}

void CommandTable::add(Command command) {
  // The name is copied first because the command itself is moved into the map.
  auto name = command.name;
  commands_.insert_or_assign(std::move(name), std::move(command));
}

const Command* CommandTable::find(std::string_view name) const {
  auto found = commands_.find(name);
  return found == commands_.end() ? nullptr : &found->second;
}

fw::Reply reply(Result<std::string> result) {
  if (!result) return fail(std::move(result.error()));
  return json(std::move(*result));
}

fw::Reply reply(Status result) {
  if (!result) return fail(std::move(result.error()));
  return json(nullptr);
}

fw::Reply reply(Result<bool> result) {
  if (!result) return fail(std::move(result.error()));
  return json(*result);
}

fw::Reply reply(Result<json> result) {
  if (!result) return fail(std::move(result.error()));
  return fw::ReplyValue(std::move(*result));
}

}  // namespace quorl::app
