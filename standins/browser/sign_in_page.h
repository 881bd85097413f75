#pragma once

#include <expected>
#include <string>

#include "browser_options.h"

namespace quorl::standin::browser {

// Where the service sends the browser after sign-in: the loopback return's parts.
struct Redirect {
  int port = 0;
  std::string code;
  std::string state;
};

// Loads the authorisation page, fills in its form (signs in, or registers when the page is the
// registration form) and reads the address the service redirects to.
std::expected<Redirect, std::string> follow_sign_in_page(const Options& options);

}  // namespace quorl::standin::browser
