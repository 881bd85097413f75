/*
 * Calls the native library's prepare entry point and takes ownership of the returned text through
 * the library's own free function. It then turns the JSON reply into a progress message or a
 * failure.
 */
#include "control/system_setup.h"

#include <nlohmann/json.hpp>

#include "control/native_call.h"
#include "control/native_reply.h"
#include "control/protection_reasons.h"
#include "support/json_reader.h"

namespace quorl::control {
namespace {

using json = nlohmann::json;

Result<std::string> read_preparation(const std::string& text) {
  if (text.size() > kMaxReplyBytes) return fail("系统准备返回内容无效");
  auto read = read_json(text);
  if (!read) return fail("系统准备返回格式无效");
  const json& reply = *read;
  // ok must be the boolean true; a missing or other-typed ok fails, using the reply's message only
  // when that message is a string.
  bool ok = reply.is_object() && reply.value("ok", json()) == true;
  if (!ok) {
    if (reply.is_object() && reply.value("message", json()).is_string())
      return fail(reply["message"].get<std::string>());
    return fail("系统准备未完成");
  }
  json preparation = reply.value("preparation", json());
  json schema = preparation.is_object() ? preparation.value("schema", json()) : json();
  // Only integer schema 1 passes, so a floating 1.0 fails too. The status then picks the answer,
  // and an unknown or missing status fails.
  if (!schema.is_number_integer() || schema != 1) return fail("系统准备返回版本不匹配");
  std::string reasons = protection_reasons(preparation);
  json status = preparation.value("status", json());
  if (status == "readyForValidation") return "系统准备步骤已完成，仍需实际保护验收。\n" + reasons;
  if (status == "pending") return "系统准备仍待完成。\n" + reasons;
  if (status == "failed") return fail(reasons);
  return fail("无法确认系统准备状态");
}

}  // namespace

Result<std::string> setup(NativeControl& native) {
  const auto& library = native.load();
  if (!library) return fail(library.error());
  char* reply = library->prepare();
  if (!reply) return fail("系统准备没有返回状态");
  return read_preparation(take_native_text(reply, library->free));
}

}  // namespace quorl::control
