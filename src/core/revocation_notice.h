#pragma once

#include <string_view>

#include "framework/app.h"

namespace quorl::core {

// Left in the application-data folder when unbinding this device failed on the account
// service, so that the vault page can tell the user once.
inline constexpr std::string_view kRevocationNoticeFile = "pending-device-revocation";

// Takes the notice: true when the file was there and is now gone, false otherwise (also when
// the application-data folder is unknown or the file cannot be removed).
bool vault_has_notice(fw::AppHandle& app);

}  // namespace quorl::core
