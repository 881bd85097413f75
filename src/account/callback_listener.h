#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "account/cancel_channel.h"
#include "support/result.h"
#include "support/unique_fd.h"

namespace quorl::account {

inline constexpr std::chrono::milliseconds kCallbackTimeLimit = std::chrono::seconds(600);
inline constexpr std::chrono::milliseconds kRequestHeadTimeLimit = std::chrono::seconds(2);

struct CallbackWaitOptions {
  // The whole wait for the browser's return.
  std::chrono::milliseconds time_limit = kCallbackTimeLimit;
  // Per connection, for its request head; a silent peer holds up the next one no longer.
  std::chrono::milliseconds head_time_limit = kRequestHeadTimeLimit;
};

// The accepted return: the code and the connection, still open for the final reply.
struct Callback {
  std::string code;
  UniqueFd connection;
};

// Every refused request gets exactly these 66 bytes.
inline constexpr std::string_view kRefusalReply =
    "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

enum class SignInOutcome { SignedIn, Failed };

// The plain-text page the browser tab shows once the sign-in has its result.
std::string final_reply(SignInOutcome outcome);

// Writes what fits of `reply` without waiting (write failures do not matter to the sign-in),
// then closes the connection without resetting it on the peer.
void reply_and_close(UniqueFd connection, std::string_view reply);

// The loopback listener of one sign-in, on 127.0.0.1 with a port the system chose.
class CallbackListener {
 public:
  // "无法开启本机登录回调" when it cannot listen.
  [[nodiscard]] static Result<CallbackListener> open();

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>/velun/callback"
  std::string redirect_uri() const;
  // "127.0.0.1:<port>", the only Host header accepted.
  std::string expected_host() const;

  // Serves connections one at a time until one carries a valid return; every other request is
  // refused with kRefusalReply and the wait goes on. Ends with "已取消登录" when the cancel
  // channel changes, "登录已超时，请重试" when the time limit passes, "本机登录回调已关闭" when
  // accepting fails.
  [[nodiscard]] Result<Callback> wait_for_callback(std::string_view expected_state,
                                                   const CancelReceiver& cancel,
                                                   const CallbackWaitOptions& options);

 private:
  CallbackListener(UniqueFd socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}
  UniqueFd socket_;
  std::uint16_t port_;
};

}  // namespace quorl::account
