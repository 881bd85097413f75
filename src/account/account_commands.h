#pragma once

#include <nlohmann/json.hpp>

#include "account/account_state.h"
#include "account/http_client.h"
#include "app/command_table.h"
#include "support/result.h"
#include "volume/vault_state.h"

namespace quorl::account {

// `account_status`: the signed-in profile ({sub, displayName, email} in this order), null when
// nobody is signed in or the sign-in has expired (the token is then forgotten).
[[nodiscard]] Result<nlohmann::ordered_json> account_status(Account& account,
                                                            const ServiceOptions& service = {});

// `account_logout`: signs out on the service and forgets the token; refused while a workspace
// is open. A failed sign-out keeps the token so that it can be tried again.
[[nodiscard]] Status account_logout(Account& account, volume::VaultState& volume,
                                    const ServiceOptions& service = {});

// Adds `account_status`, `account_logout`, `account_cancel` and `account_login`.
void register_account_commands(app::CommandTable& table, Account& account,
                               volume::VaultState& volume);

}  // namespace quorl::account
