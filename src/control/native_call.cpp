/*
 * Sends one JSON request through the loaded library's call entry and checks the reply. The request
 * is serialised and bounded first. The reply text is copied and handed back to the library, then
 * must hold a true `ok` and a `response` object with integer schema 1 and a string outcome.
 */
#include "control/native_call.h"

#include "control/native_reply.h"
#include "support/json_reader.h"

namespace quorl::control {
namespace {

Result<std::string> encode_request(const json& request) {
  std::string text;
  try {
    // dump throws on strings that are not valid UTF-8; that becomes a failure here.
    text = request.dump();
  } catch (const json::exception&) {
    return fail("控制请求编码失败");
  }
  if (text.size() > kMaxRequestBytes) return fail("控制请求过长");
  // The library reads a NUL-terminated text, so an embedded NUL would cut the request short.
  if (text.find('\0') != std::string::npos) return fail("控制请求无效");
  return text;
}

bool is_integer_one(const json& value) {
  // A number written with a fraction or an exponent (1.0, 1e0) is a float here and does not count.
  return value.is_number_integer() && value == 1;
}

Result<json> read_reply(const std::string& text) {
  if (text.size() > kMaxReplyBytes) return fail("原生控制响应过长");
  auto read = read_json(text);
  if (!read) return fail("原生控制响应格式无效");
  json& reply = *read;
  bool ok = reply.is_object() && reply.contains("ok") && reply["ok"].is_boolean() &&
            reply["ok"].get<bool>();
  if (!ok) {
    // A refusal answers the host's message when it gives one as a string.
    if (reply.is_object() && reply.contains("message") && reply["message"].is_string())
      return fail(reply["message"].get<std::string>());
    return fail("系统保护宿主尚未就绪");
  }
  auto response = reply.find("response");
  if (response == reply.end() || !response->is_object()) return fail("原生控制没有返回状态");
  auto schema = response->find("schema");
  auto outcome = response->find("outcome");
  if (schema == response->end() || !is_integer_one(*schema) || outcome == response->end() ||
      !outcome->is_string())
    return fail("原生控制响应版本不匹配");
  return std::move(*response);
}

}  // namespace

Result<json> native_call(NativeControl& native, json request) {
  const auto& library = native.load();
  if (!library) return fail(library.error());
  auto text = QUORL_TRY(encode_request(request));
  char* reply = library->call(text.c_str());
  if (!reply) return fail("原生控制没有返回结果");
  return read_reply(take_native_text(reply, library->free));
}

}  // namespace quorl::control
