#pragma once

#include <string>
#include <string_view>

namespace quorl::account {

enum class SignInPage { SignIn, Register };

// application/x-www-form-urlencoded bytes: letters, digits and "*-._" as they are, a space as
// "+", every other byte as "%XX" with upper-case digits.
std::string form_encode(std::string_view text);

// The authorisation page: the base URL, "/connect", and the pairs client_id, redirect_uri,
// code_challenge, code_challenge_method, state and (for the registration page) mode.
std::string authorize_url(std::string_view base_url, std::string_view redirect_uri,
                          std::string_view verifier, std::string_view state, SignInPage page);

}  // namespace quorl::account
