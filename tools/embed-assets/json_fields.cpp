/*
 * Typed readers for JSON object members. Each one looks the key up through member, which yields
 * null for a non-object or a missing key, and turns a missing or mistyped value into a failure
 * whose message wrong builds from the caller's `where`. parse_json reports bad text as a failure
 * instead of throwing.
 */
#include "json_fields.h"

namespace quorl::embed {

namespace {

// Example: wrong("capability x", "local", "true or false") gives: capability x: "local" must be
// true or false.
std::string wrong(std::string_view where, std::string_view key, std::string_view expected) {
  return std::string(where) + ": \"" + std::string(key) + "\" must be " + std::string(expected);
}

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

Result<std::string> text_member(const json& object, std::string_view key, std::string_view where) {
  const json* value = member(object, key);
  if (!value || !value->is_string()) return fail(wrong(where, key, "a text"));
  return value->get<std::string>();
}

Result<bool> flag_member(const json& object, std::string_view key, std::string_view where) {
  const json* value = member(object, key);
  if (!value || !value->is_boolean()) return fail(wrong(where, key, "true or false"));
  return value->get<bool>();
}

Result<int> size_member(const json& object, std::string_view key, std::string_view where) {
  const json* value = member(object, key);
  // A float such as 2.0 is not a number_integer and fails, and so do 0 and 70000; the range check
  // keeps get<int> within range.
  if (!value || !value->is_number_integer() || *value < 1 || *value > 65535)
    return fail(wrong(where, key, "a whole number from 1 to 65535"));
  return value->get<int>();
}

Result<std::vector<std::string>> text_list_member(const json& object, std::string_view key,
                                                  std::string_view where) {
  const json* value = member(object, key);
  if (!value || !value->is_array()) return fail(wrong(where, key, "a list of texts"));
  std::vector<std::string> texts;
  for (const json& item : *value) {
    // One non-text item fails the whole list, and no partial list is returned.
    if (!item.is_string()) return fail(wrong(where, key, "a list of texts"));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Result<json> parse_json(std::string_view text, std::string_view where) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(std::string(where) + ": not valid JSON");
  return value;
}

}  // namespace quorl::embed
