/*
 * Builds the HTML for the authorisation step: it checks a request against a fixed client, a
 * loopback callback and an S256 challenge, then renders the sign-in or registration form, or an
 * error page. Outside values go through escaped() before they reach markup.
 */
#include "auth_page.h"

#include <regex>

namespace quorl::standin {
namespace {

// Each character is mapped once, so a user's "&lt;" becomes "&amp;lt;" and shows as typed; empty
// input gives an empty string.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Name and value are both escaped, so a state such as a"b lands as value="a&quot;b" and cannot
// close the attribute.
std::string hidden(std::string_view name, std::string_view value) {
  return "<input type=\"hidden\" name=\"" + escaped(name) + "\" value=\"" + escaped(value) +
         "\">\n";
}

// The body goes in unescaped, so callers must escape outside text first.
std::string page(std::string_view title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\"><title>" +
         escaped(title) + "</title></head>\n<body>\n<h1>" + escaped(title) + "</h1>\n" + body +
         "</body></html>\n";
}

}  // namespace

std::optional<std::string> authorization_problem(const AuthorizationRequest& request) {
  static const std::regex kLoopback(R"(http://127\.0\.0\.1:[0-9]{1,5}/velun/callback)");
  // 43 base64url characters is the unpadded encoding of a 32-byte SHA-256 digest, the length S256
  // yields.
  static const std::regex kChallenge(R"([A-Za-z0-9_-]{43})");
  if (request.client_id != "quorl") return "unknown client_id";
  if (!std::regex_match(request.redirect_uri, kLoopback)) return "redirect_uri not allowed";
  if (request.code_challenge_method != "S256") return "code_challenge_method must be S256";
  if (!std::regex_match(request.code_challenge, kChallenge)) return "malformed code_challenge";
  if (request.state.empty()) return "missing state";
  if (!request.mode.empty() && request.mode != "register") return "unknown mode";
  return std::nullopt;
}

// A non-empty error shows in an alert above the fields; the request returns in hidden inputs, even
// an empty mode.
std::string render_authorization_page(const AuthorizationRequest& request, std::string_view error) {
  const bool registering = request.mode == "register";
  std::string form = "<form method=\"post\" action=\"/connect\">\n";
  form += hidden("client_id", request.client_id);
  form += hidden("redirect_uri", request.redirect_uri);
  form += hidden("code_challenge", request.code_challenge);
  form += hidden("code_challenge_method", request.code_challenge_method);
  form += hidden("state", request.state);
  form += hidden("mode", request.mode);
  if (!error.empty()) form += "<p role=\"alert\">" + escaped(error) + "</p>\n";
  if (registering)
    form += "<label>昵称 <input name=\"display_name\" autocomplete=\"nickname\"></label>\n";
  form +=
      "<label>邮箱 <input name=\"email\" type=\"email\" required></label>\n"
      "<label>密码 <input name=\"password\" type=\"password\" minlength=\"8\" required></label>\n";
  form += registering ? "<button type=\"submit\">注册</button>\n"
                      : "<button type=\"submit\">登录</button>\n";
  form += "</form>\n";
  return page(registering ? "注册 VELUN 账号" : "登录 VELUN", form);
}

std::string render_error_page(std::string_view message) {
  return page("无法继续", "<p role=\"alert\">" + escaped(message) + "</p>\n");
}

}  // namespace quorl::standin
