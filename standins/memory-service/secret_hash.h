#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// A secret (the app lock's PIN or its recovery code) as it is kept on disk: a random salt and a
// slow salted digest (PBKDF2-HMAC-SHA256), never the secret itself.
// {"salt": hex, "hash": hex, "iterations": n}
json hash_secret(std::string_view secret);
bool secret_matches(const json& kept, std::string_view secret);

// A new recovery code: five groups of four letters and digits that cannot be mistaken for each
// other, joined by "-".
std::string new_recovery_code();
// How a typed recovery code is compared: upper case, without blanks and hyphens.
std::string normalized_recovery_code(std::string_view typed);

}  // namespace memory_standin
