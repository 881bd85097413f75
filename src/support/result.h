#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quorl {

// Every operation answers its value or one message meant for the user.
template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}
inline std::unexpected<std::string> fail(std::string_view message) {
  return std::unexpected(std::string(message));
}
inline std::unexpected<std::string> fail(const char* message) {
  return std::unexpected(std::string(message));
}

}  // namespace quorl

// The value of a Result, or an early return of its failure from the enclosing function:
//   auto client = QUORL_TRY(account_http_client(service));
// As a statement of its own it only returns early. A GNU statement expression (GCC and Clang),
// the way SerenityOS's TRY is written.
#define QUORL_TRY(expr)                                                                   \
  ({                                                                                      \
    auto&& quorl_try_result_ = (expr);                                                    \
    if (!quorl_try_result_) return std::unexpected(std::move(quorl_try_result_.error())); \
    std::move(quorl_try_result_).value();                                                 \
  })
