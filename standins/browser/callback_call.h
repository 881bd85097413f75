#pragma once

#include <string>

#include "browser_options.h"
#include "sign_in_page.h"

namespace quorl::standin::browser {

// Calls the loopback return as `mode` shapes it and answers everything the client replied
// (empty when the connection failed or nothing came).
std::string call_back(const Redirect& redirect, const std::string& mode, const Options& options);

}  // namespace quorl::standin::browser
