/*
 * Reads, writes and clears the in-memory token through the account's token_slot. Each function
 * works inside the slot's `with`, and a false return from it becomes kCredentialStoreUnusable.
 * read_token copies the value out, so nothing keeps the slot after it returns.
 */
#include "account/account_state.h"

#include "account/account_messages.h"

namespace quorl::account {

Result<std::optional<std::string>> read_token(Account& account) {
  std::optional<std::string> copy;
  if (!account.token_slot.with([&](auto& token) { copy = token; }))
    return fail(kCredentialStoreUnusable);
  return copy;
}

Status store_token(Account& account, const std::string& token) {
  if (!account.token_slot.with([&](auto& slot) { slot = token; }))
    return fail(kCredentialStoreUnusable);
  return {};
}

Status clear_token(Account& account) {
  if (!account.token_slot.with([](auto& slot) { slot.reset(); }))
    return fail(kCredentialStoreUnusable);
  return {};
}

}  // namespace quorl::account
