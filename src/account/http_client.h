#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "account/account_build_config.h"
#include "support/result.h"

namespace quorl::account {

inline constexpr std::chrono::milliseconds kRequestTimeLimit = std::chrono::seconds(15);
// The largest answer body read. The service's answers are a few hundred bytes; a body past this
// is treated as one that could not be read to its end.
inline constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;

// Where the account service is and how long one request may take. The client uses the
// defaults (the build's values); tests point it at their own stand-in and shorten the limit.
struct ServiceOptions {
  std::string origin{build::kAccountOrigin};
  std::filesystem::path ca_file{build::kAccountCaFile};
  std::chrono::milliseconds time_limit = kRequestTimeLimit;
};

enum class Method { Get, Post, Delete };

struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  // Sent as "Authorization: Bearer <token>".
  std::optional<std::string> bearer;
  // Sent with the content type "application/json".
  std::optional<std::string> json_body;
};

// An answer whose status arrived. `body` is empty when the body could not be read to its end
// (connection lost, time limit, larger than kMaxBodyBytes), which the answer rules treat apart
// from a bad status.
struct HttpAnswer {
  long status = 0;
  std::optional<std::string> body;
};

// A client for one operation: every request gets its own connection, certificate and host-name
// verification stay on, nothing is stored between requests (no cookies, no user agent).
class AccountHttpClient {
 public:
  // Fails when the request cannot be sent: no connection, a TLS failure, the time limit before
  // the status arrived, or a token that may not go into a header (control characters).
  [[nodiscard]] Result<HttpAnswer> send(const HttpRequest& request) const;

 private:
  friend Result<AccountHttpClient> account_http_client(const ServiceOptions& options);
  AccountHttpClient(std::filesystem::path ca_file, std::chrono::milliseconds time_limit)
      : ca_file_(std::move(ca_file)), time_limit_(time_limit) {}

  std::filesystem::path ca_file_;
  std::chrono::milliseconds time_limit_;
};

// A new client, or "无法连接账号服务，请重试" when the HTTP library cannot start.
[[nodiscard]] Result<AccountHttpClient> account_http_client(const ServiceOptions& options = {});

// The service's base URL after its check (see check_base_url).
[[nodiscard]] Result<std::string> account_base_url(const ServiceOptions& options = {});

}  // namespace quorl::account
