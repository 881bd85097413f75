#pragma once

#include <expected>
#include <ostream>
#include <string>

namespace quorl::account {

// The kinds of account-service failure that callers act on; every other failure is only shown.
enum class FailureKind {
  Other,
  // The service no longer accepts the token (401 or 403).
  SignInExpired,
};

// A failed account-service request: the message the user sees, and its kind beside it, so that
// no caller has to recognise a failure by its wording.
struct ServiceFailure {
  ServiceFailure(std::string text, FailureKind failure_kind = FailureKind::Other)
      : message(std::move(text)), kind(failure_kind) {}

  // Where only the message matters (a command's reply), the failure is its message.
  operator std::string() const { return message; }
  friend bool operator==(const ServiceFailure& failure, const std::string& text) {
    return failure.message == text;
  }
  friend std::ostream& operator<<(std::ostream& out, const ServiceFailure& failure) {
    return out << failure.message;
  }

  std::string message;
  FailureKind kind;
};

template <class T>
using ServiceResult = std::expected<T, ServiceFailure>;

}  // namespace quorl::account
