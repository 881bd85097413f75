#pragma once

#include <expected>
#include <string>

namespace quorl {

// Every operation answers its value or one message meant for the user.
template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected(std::move(message));
}

}  // namespace quorl

// Early return of a failure; the expression's value is discarded.
#define QUORL_TRY(expr)                                             \
  do {                                                              \
    if (auto quorl_try_result_ = (expr); !quorl_try_result_)        \
      return std::unexpected(std::move(quorl_try_result_.error())); \
  } while (0)
