#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorl::standin {

struct User {
  std::string sub;
  std::string email;
  std::string display_name;
  std::string password_sha256;
};

// An authorisation code waiting for its exchange, with what the exchange must match.
struct PendingCode {
  std::string sub;
  std::string redirect_uri;
  std::string challenge;
};

struct Binding {
  std::string id;
  std::string sub;
  std::string public_key;  // SubjectPublicKeyInfo in standard base64
  std::string name;
};

// The service's accounts and sessions. Users and bindings survive in the data file when one
// is named; codes, tokens and challenges live in memory only.
class Store {
 public:
  // Codes and challenges are good for this long, and only once.
  static constexpr std::chrono::minutes kSingleUseLifetime{5};

  explicit Store(std::optional<std::filesystem::path> data_file);
  // Reads the data file when it exists; a store without users gets the test account.
  [[nodiscard]] Status load();

  std::optional<User> authenticate(const std::string& email, const std::string& password);
  // The page's message when the account cannot be made.
  [[nodiscard]] Result<User> register_user(const std::string& email, const std::string& password,
                                           const std::string& display_name);

  std::string issue_code(PendingCode code);
  std::optional<PendingCode> take_code(const std::string& code);

  std::string issue_token(const std::string& sub);
  std::optional<User> user_for_token(const std::string& token);
  bool revoke_token(const std::string& token);

  std::string issue_challenge(const std::string& sub);
  bool take_challenge(const std::string& message, const std::string& sub);

  std::optional<Binding> binding_for_key(const std::string& sub, const std::string& public_key);
  Binding bind(const std::string& sub, const std::string& public_key, const std::string& name);
  bool binding_holds(const std::string& id, const std::string& sub);
  bool unbind(const std::string& id, const std::string& sub);

 private:
  using Clock = std::chrono::steady_clock;
  template <class T>
  struct Expiring {
    T value;
    Clock::time_point expires;
  };
  void save();

  std::mutex mutex_;
  std::optional<std::filesystem::path> data_file_;
  std::vector<User> users_;
  std::vector<Binding> bindings_;
  std::map<std::string, Expiring<PendingCode>> codes_;
  std::map<std::string, std::string> tokens_;
  std::map<std::string, Expiring<std::string>> challenges_;
};

// The account every fresh stand-in knows.
inline constexpr std::string_view kTestEmail = "tester@quorl.test";
inline constexpr std::string_view kTestPassword = "quorl-test-pass";
inline constexpr std::string_view kTestSub = "5b0f7c4e-2f5e-4f57-9d3c-8d1e2f3a4b5c";
inline constexpr std::string_view kTestDisplayName = "Quorl Tester";

// 32 random bytes in the URL-safe alphabet: 43 characters.
std::string random_token_text();

}  // namespace quorl::standin
