#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// A request the service turns down, with the text the user sees. Thrown by a handler (or by
// the argument readers below) and turned into the request's "error" by the dispatcher, so a
// handler reads straight down and never half-applies a change.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void refuse(std::string_view text);

// The positional argument at `index`, or null when there are fewer.
const json& argument(const json& args, std::size_t index);
// The object at `index`; refuses anything else.
const json& object_argument(const json& args, std::size_t index);
// A text at `index`; refuses anything else.
std::string text_argument(const json& args, std::size_t index, std::string_view what);

// Members of an argument object. Missing members read as the fallback; a member of the wrong
// type is refused, naming it.
std::string text_member(const json& object, std::string_view key, std::string_view fallback = {});
bool bool_member(const json& object, std::string_view key, bool fallback);
std::int64_t int_member(const json& object, std::string_view key, std::int64_t fallback);

}  // namespace memory_standin
