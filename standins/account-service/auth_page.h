#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorl::standin {

// What the client put into the authorisation address; the page carries it through its form.
struct AuthorizationRequest {
  std::string client_id;
  std::string redirect_uri;
  std::string code_challenge;
  std::string code_challenge_method;
  std::string state;
  std::string mode;  // "register" for the registration form
};

// Why the request cannot be served, or nothing when it can.
std::optional<std::string> authorization_problem(const AuthorizationRequest& request);

// The sign-in (or registration) form with the request in hidden fields.
std::string render_authorization_page(const AuthorizationRequest& request, std::string_view error);

std::string render_error_page(std::string_view message);

}  // namespace quorl::standin
