/*
 * Normalizes identifier text to canonical UUID form, lowering the letter case of a URN prefix
 * before handing the text to the shared parser.
 */
#include "control/uuid_text.h"

namespace quorl::control {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";

bool starts_with_any_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<uuid::Bytes> read_uuid(std::string_view text) {
  // The shared reader takes the URN prefix in lower case only.
  if (starts_with_any_case(text, kUrnPrefix))
    return uuid::parse(std::string(kUrnPrefix) + std::string(text.substr(kUrnPrefix.size())));
  return uuid::parse(text);
}

std::optional<std::string> canonical_uuid(std::string_view text) {
  auto bytes = read_uuid(text);
  if (!bytes) return std::nullopt;
  return uuid::format(*bytes);
}

}  // namespace quorl::control
