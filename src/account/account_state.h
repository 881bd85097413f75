#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/cancel_channel.h"
#include "account/operation_lock.h"
#include "account/poison_slot.h"
#include "framework/app.h"
#include "support/result.h"

namespace quorl::account {

// The account session shared by every command for the life of the process. The access token
// lives only here (and in the copy an open workspace keeps): never in a file or a key store.
struct Account {
  // Serialises every account and workspace operation; the outermost lock of all.
  OperationLock operation_lock;
  // Present while a sign-in runs; cancelling sends true through it.
  PoisonSlot<std::optional<CancelSender>> sign_in_cancel;
  PoisonSlot<std::optional<std::string>> token_slot;
};

// A copy of the token, nothing when nobody is signed in.
[[nodiscard]] Result<std::optional<std::string>> read_token(Account& account);
[[nodiscard]] Status store_token(Account& account, const std::string& token);
// Emptying an empty slot succeeds.
[[nodiscard]] Status clear_token(Account& account);

}  // namespace quorl::account
