/*
 * Keeps accounts, device bindings and short-lived sign-in state behind one mutex. Users and
 * bindings are read once by load and rewritten to the data file by save after each change; codes,
 * tokens and challenges stay in maps and are checked against a steady clock when taken. Codes and
 * challenges are erased on their first take whether or not they have expired, so each can succeed
 * at most once. Tokens carry no expiry and leave only through revoke_token.
 */
#include "store.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/base64.h"
#include "support/sha256.h"
#include "support/uuid.h"

namespace quorl::standin {
namespace {

using json = nlohmann::json;

// Hex SHA-256 of the password alone, so equal passwords give equal stored digests; authenticate
// compares these strings directly.
std::string password_hash(const std::string& password) {
  return sha256::hex(password);
}

}  // namespace

std::string random_token_text() {
  unsigned char bytes[32];
  // Aborts the process rather than return a token built from bytes the random source did not fill.
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();
  // 32 bytes are 256 bits, which at 6 bits per character needs 43 characters without padding.
  return base64::encode_url_unpadded(std::string_view(reinterpret_cast<char*>(bytes), 32));
}

Store::Store(std::optional<std::filesystem::path> data_file) : data_file_(std::move(data_file)) {}

Status Store::load() {
  std::lock_guard held(mutex_);
  // A named but absent file is not an error: the store starts empty and then gets the test account
  // below.
  if (data_file_ && std::filesystem::exists(*data_file_)) {
    std::ifstream in(*data_file_);
    // Parses without exceptions; bad syntax yields a discarded value, which the next check turns
    // into a failure.
    json data = json::parse(in, nullptr, false);
    if (data.is_discarded() || !data.is_object())
      return fail("the data file is not a JSON object: " + data_file_->string());
    // Missing keys fall back to empty strings, so an incomplete entry loads as a user with empty
    // fields instead of failing.
    for (const auto& user : data.value("users", json::array()))
      users_.push_back({user.value("sub", ""), user.value("email", ""),
                        user.value("displayName", ""), user.value("passwordSha256", "")});
    for (const auto& binding : data.value("bindings", json::array()))
      bindings_.push_back({binding.value("id", ""), binding.value("sub", ""),
                           binding.value("publicKey", ""), binding.value("name", "")});
  }
  // Runs whether or not a file was read, so a file without users also gets the test account; it
  // reaches the file only when a later change calls save.
  if (users_.empty()) {
    users_.push_back({std::string(kTestSub), std::string(kTestEmail), std::string(kTestDisplayName),
                      password_hash(std::string(kTestPassword))});
  }
  return {};
}

// Takes no lock itself: every caller already holds mutex_. A store with no data file keeps
// everything in memory.
void Store::save() {
  if (!data_file_) return;
  json data = {{"users", json::array()}, {"bindings", json::array()}};
  for (const auto& user : users_)
    data["users"].push_back({{"sub", user.sub},
                             {"email", user.email},
                             {"displayName", user.display_name},
                             {"passwordSha256", user.password_sha256}});
  for (const auto& binding : bindings_)
    data["bindings"].push_back({{"id", binding.id},
                                {"sub", binding.sub},
                                {"publicKey", binding.public_key},
                                {"name", binding.name}});
  // Writes the whole document to a sibling ".tmp" file, then renames it over the data file,
  // replacing the old content in one step.
  auto temporary = *data_file_;
  temporary += ".tmp";
  {
    // The inner block closes the stream, flushing the text, before the rename runs.
    std::ofstream out(temporary, std::ios::trunc);
    out << data.dump(2) << '\n';
  }
  std::filesystem::rename(temporary, *data_file_);
}

std::optional<User> Store::authenticate(const std::string& email, const std::string& password) {
  std::lock_guard held(mutex_);
  for (const auto& user : users_)
    if (user.email == email && user.password_sha256 == password_hash(password)) return user;
  return std::nullopt;
}

Result<User> Store::register_user(const std::string& email, const std::string& password,
                                  const std::string& display_name) {
  std::lock_guard held(mutex_);
  // Rules are checked in order, so only the first failing rule's message comes back; an address
  // needs nothing beyond an '@'.
  if (email.find('@') == std::string::npos) return fail("请输入有效的邮箱地址");
  // size counts bytes, so a password of multibyte characters can pass with fewer than 8
  // characters.
  if (password.size() < 8) return fail("密码至少 8 个字符");
  for (const auto& user : users_)
    if (user.email == email) return fail("此邮箱已注册");
  // An empty display name falls back to the email address.
  User user{uuid::format(uuid::random_v4()), email, display_name.empty() ? email : display_name,
            password_hash(password)};
  users_.push_back(user);
  save();
  return user;
}

std::string Store::issue_code(PendingCode code) {
  std::lock_guard held(mutex_);
  auto text = random_token_text();
  // Expiry is fixed at issue: kSingleUseLifetime, five minutes, from now on the steady clock.
  codes_[text] = {std::move(code), Clock::now() + kSingleUseLifetime};
  return text;
}

std::optional<PendingCode> Store::take_code(const std::string& code) {
  std::lock_guard held(mutex_);
  auto found = codes_.find(code);
  if (found == codes_.end()) return std::nullopt;
  // The entry is erased before its expiry is checked, so an expired code is used up too and a
  // retry reports it as unknown.
  auto entry = std::move(found->second);
  codes_.erase(found);
  // At exactly the expiry instant the code already counts as expired.
  if (Clock::now() >= entry.expires) return std::nullopt;
  return entry.value;
}

std::string Store::issue_token(const std::string& sub) {
  std::lock_guard held(mutex_);
  auto token = random_token_text();
  // Tokens map only to the subject; the user record is looked up again on each use.
  tokens_[token] = sub;
  return token;
}

std::optional<User> Store::user_for_token(const std::string& token) {
  std::lock_guard held(mutex_);
  auto found = tokens_.find(token);
  if (found == tokens_.end()) return std::nullopt;
  // A token whose subject matches no user yields nothing, while the token itself stays in the map.
  for (const auto& user : users_)
    if (user.sub == found->second) return user;
  return std::nullopt;
}

bool Store::revoke_token(const std::string& token) {
  std::lock_guard held(mutex_);
  return tokens_.erase(token) > 0;
}

std::string Store::issue_challenge(const std::string& sub) {
  std::lock_guard held(mutex_);
  // The prefix is part of the map key, so take_challenge must be given the whole message as
  // issued.
  auto message = "quorl-device-bind-v1." + random_token_text();
  challenges_[message] = {sub, Clock::now() + kSingleUseLifetime};
  return message;
}

bool Store::take_challenge(const std::string& message, const std::string& sub) {
  std::lock_guard held(mutex_);
  auto found = challenges_.find(message);
  // A challenge presented for another subject is left in place, so its own subject can still take
  // it.
  if (found == challenges_.end() || found->second.value != sub) return false;
  bool fresh = Clock::now() < found->second.expires;
  // Erased whether fresh or stale; the return value alone says which it was.
  challenges_.erase(found);
  return fresh;
}

std::optional<Binding> Store::binding_for_key(const std::string& sub,
                                              const std::string& public_key) {
  std::lock_guard held(mutex_);
  for (const auto& binding : bindings_)
    if (binding.sub == sub && binding.public_key == public_key) return binding;
  return std::nullopt;
}

Binding Store::bind(const std::string& sub, const std::string& public_key,
                    const std::string& name) {
  std::lock_guard held(mutex_);
  // Binding the same key again for the same subject renames the existing binding and keeps its id
  // instead of adding a second one.
  for (auto& binding : bindings_) {
    if (binding.sub == sub && binding.public_key == public_key) {
      binding.name = name;
      save();
      return binding;
    }
  }
  bindings_.push_back({uuid::format(uuid::random_v4()), sub, public_key, name});
  save();
  return bindings_.back();
}

bool Store::binding_holds(const std::string& id, const std::string& sub) {
  std::lock_guard held(mutex_);
  for (const auto& binding : bindings_)
    if (binding.id == id && binding.sub == sub) return true;
  return false;
}

bool Store::unbind(const std::string& id, const std::string& sub) {
  std::lock_guard held(mutex_);
  auto erased = std::erase_if(
      bindings_, [&](const Binding& binding) { return binding.id == id && binding.sub == sub; });
  // std::erase_if returns how many were removed; the file is rewritten only when that is nonzero.
  if (erased > 0) save();
  return erased > 0;
}

}  // namespace quorl::standin
