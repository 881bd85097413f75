#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace quorl::embed {

using json = nlohmann::json;

// Members of a JSON object read with their type checked; `where` names the object in messages.
[[nodiscard]] Result<std::string> text_member(const json& object, std::string_view key,
                                              std::string_view where);
[[nodiscard]] Result<bool> flag_member(const json& object, std::string_view key,
                                       std::string_view where);
// A whole number from 1 to 65535: a window dimension.
[[nodiscard]] Result<int> size_member(const json& object, std::string_view key,
                                      std::string_view where);
[[nodiscard]] Result<std::vector<std::string>> text_list_member(const json& object,
                                                                std::string_view key,
                                                                std::string_view where);
[[nodiscard]] Result<json> parse_json(std::string_view text, std::string_view where);

}  // namespace quorl::embed
