#pragma once

#include <filesystem>

#include "support/result.h"
#include "volume/vault_state.h"

namespace quorl::vault {

// Records that the binding's removal on the account service did not succeed: the file
// "pending-device-revocation" in the application-data folder holds the binding identifier as
// 36 characters of hyphenated lower-case text, nothing else, replacing any earlier notice.
[[nodiscard]] Status write_revocation_notice(const std::filesystem::path& app_data_dir,
                                             const volume::Uuid& binding_id);

}  // namespace quorl::vault
