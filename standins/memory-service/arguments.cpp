/*
 * Reads request arguments out of JSON and turns any missing or mistyped value into a Refusal
 * carrying the user-facing text, which is how every handler rejects input.
 */
#include "arguments.h"

namespace memory_standin {
namespace {

// Answers a shared static null for a non-object or an absent key, so an explicit null member
// cannot be told from a missing one and both take the caller's fallback.
const json& member(const json& object, std::string_view key) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  auto found = object.find(std::string(key));
  return found == object.end() ? kNull : *found;
}

[[noreturn]] void wrong_type(std::string_view key, std::string_view expected) {
  refuse("参数无效：" + std::string(key) + " 应为" + std::string(expected));
}

}  // namespace

void refuse(std::string_view text) {
  throw Refusal(std::string(text));
}

const json& argument(const json& args, std::size_t index) {
  static const json kNull;
  // An out-of-range index and a non-array args both yield the static null.
  return args.is_array() && index < args.size() ? args[index] : kNull;
}

const json& object_argument(const json& args, std::size_t index) {
  const json& value = argument(args, index);
  if (!value.is_object()) refuse("参数无效：需要一个对象");
  return value;
}

std::string text_argument(const json& args, std::size_t index, std::string_view what) {
  const json& value = argument(args, index);
  if (!value.is_string()) refuse("参数无效：缺少" + std::string(what));
  return value.get<std::string>();
}

std::string text_member(const json& object, std::string_view key, std::string_view fallback) {
  const json& value = member(object, key);
  if (value.is_null()) return std::string(fallback);
  if (!value.is_string()) wrong_type(key, "文本");
  return value.get<std::string>();
}

bool bool_member(const json& object, std::string_view key, bool fallback) {
  const json& value = member(object, key);
  if (value.is_null()) return fallback;
  if (!value.is_boolean()) wrong_type(key, "是或否");
  return value.get<bool>();
}

std::int64_t int_member(const json& object, std::string_view key, std::int64_t fallback) {
  const json& value = member(object, key);
  if (value.is_null()) return fallback;
  // Integers of either signedness are read directly; a float is accepted only when it has no
  // fraction, e.g. 5.0 reads as 5 while 5.5 is refused.
  if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (number == static_cast<double>(static_cast<std::int64_t>(number)))
      return static_cast<std::int64_t>(number);
  }
  wrong_type(key, "整数");
}

}  // namespace memory_standin
