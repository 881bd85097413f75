#include "account/callback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "account/account_messages.h"
#include "account/callback_request.h"
#include "support/diagnostics.h"

namespace quorl::account {
namespace {

using Clock = std::chrono::steady_clock;

// Each recv asks for at most this many bytes.
constexpr size_t kReadChunk = 1024;
// A head that would grow past 8192 bytes is refused before the bytes are appended.
constexpr size_t kHeadLimit = 8192;

// Failed means poll itself returned an error other than EINTR.
enum class Wake { Ready, Cancelled, Expired, Failed };

// Waits until `fd` is readable, the cancel channel changes or `deadline` passes. The cancel
// channel wins a tie: once cancelled, nothing more is served.
Wake wait_readable(int fd, int cancel_fd, Clock::time_point deadline) {
  for (;;) {
    // Rounding up turns 0.4 ms left into 1 ms rather than 0, so poll does not spin. A deadline
    // already passed is clamped to 0, which makes poll return at once.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) left = std::chrono::milliseconds(0);
    pollfd fds[2] = {{cancel_fd, POLLIN, 0}, {fd, POLLIN, 0}};
    // The cap of 2^30 ms keeps a long time limit within poll's int argument.
    int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wake::Failed;
    }
    if (fds[0].revents != 0) return Wake::Cancelled;
    // Any revents counts, POLLHUP and POLLERR included. The recv that follows then returns 0 or an
    // error, and the head is refused.
    if (fds[1].revents != 0) return Wake::Ready;
    // Poll can return 0 slightly before the deadline, so the loop polls again for what is left.
    if (Clock::now() >= deadline) return Wake::Expired;
  }
}

enum class Head { Complete, Refused, Cancelled, TimedOut };

// Reads a request head in pieces of at most 1 KiB until the blank line, within the head's own
// deadline and the whole wait's.
Head read_head(int fd, int cancel_fd, Clock::time_point head_deadline,
               Clock::time_point wait_deadline, std::string& buffer) {
  char chunk[kReadChunk];
  while (buffer.find("\r\n\r\n") == std::string::npos) {
    switch (wait_readable(fd, cancel_fd, std::min(head_deadline, wait_deadline))) {
      case Wake::Cancelled:
        return Head::Cancelled;
      case Wake::Expired:
        // Only the whole wait's expiry ends the sign-in. When only the head's 2 s lapse, this
        // connection is refused and the listener serves the next one within the 600 s wait.
        return Clock::now() >= wait_deadline ? Head::TimedOut : Head::Refused;
      case Wake::Failed:
        return Head::Refused;
      case Wake::Ready:
        break;
    }
    ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    // The socket is non-blocking, so readiness without data just waits again.
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A return of 0 means the peer closed before sending the blank line.
    if (got <= 0) return Head::Refused;
    if (buffer.size() + static_cast<size_t>(got) > kHeadLimit) return Head::Refused;
    buffer.append(chunk, static_cast<size_t>(got));
  }
  return Head::Complete;
}

bool accept_again(int error) {
  // Nothing waiting after all, or one peer gave up before it was taken: the listener is fine.
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED;
}

}  // namespace

// Content-Length counts the UTF-8 bytes of the body, not its characters.
std::string final_reply(SignInOutcome outcome) {
  std::string body =
      outcome == SignInOutcome::SignedIn
          ? "已登录 Quorl，可以关闭此页。 Signed in to Quorl. You can close this tab."
          : "登录未完成，请返回 Quorl 重试。 Return to Quorl to try again.";
  return "HTTP/1.1 200 OK\r\n"
         "Cache-Control: no-store\r\n"
         "Referrer-Policy: no-referrer\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "Connection: close\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The connection is taken by value, so it closes when `connection` goes out of scope at the end.
void reply_and_close(UniqueFd connection, std::string_view reply) {
  int fd = connection.get();
  while (!reply.empty()) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. MSG_DONTWAIT stops at a full send
    // buffer and drops the rest.
    ssize_t sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    reply.remove_prefix(static_cast<size_t>(sent));
  }
  ::shutdown(fd, SHUT_WR);
  // Closing with unread input would reset the connection and could destroy the reply before
  // the peer reads it, so what has already arrived is read away first.
  char discard[4096];
  // The drain is bounded at 64 reads of 4096 bytes, so a peer that keeps sending cannot hold the
  // thread.
  for (int rounds = 0; rounds < 64; ++rounds) {
    ssize_t got = ::recv(fd, discard, sizeof discard, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
  }
}

Result<CallbackListener> CallbackListener::open() {
  // The system's reason goes to standard error; the page gets the fixed sentence.
  auto unavailable = [](std::string_view call) {
    log_failure("the sign-in's loopback listener: " + std::string(call), errno_text());
    return fail(kCallbackUnavailable);
  };
  // The listener is non-blocking, so an accept after a spurious wake fails with EAGAIN instead of
  // blocking.
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return unavailable("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose the port; getsockname below reads back the one it chose.
  address.sin_port = 0;
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return unavailable("bind");
  if (::listen(socket.get(), 16) != 0) return unavailable("listen");
  socklen_t length = sizeof address;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return unavailable("getsockname");
  // The port comes back in network byte order and is converted before it is stored.
  return CallbackListener(std::move(socket), ntohs(address.sin_port));
}

std::string CallbackListener::redirect_uri() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/velun/callback";
}

std::string CallbackListener::expected_host() const {
  return "127.0.0.1:" + std::to_string(port_);
}

Result<Callback> CallbackListener::wait_for_callback(std::string_view expected_state,
                                                     const CancelReceiver& cancel,
                                                     const CallbackWaitOptions& options) {
  // The deadline is fixed once, so refused connections never extend the overall wait.
  const auto deadline = Clock::now() + options.time_limit;
  const int cancel_fd = cancel.change_fd();
  const std::string host = expected_host();
  for (;;) {
    switch (wait_readable(socket_.get(), cancel_fd, deadline)) {
      case Wake::Cancelled:
        return fail(kSignInCancelled);
      case Wake::Expired:
        return fail(kSignInTimedOut);
      case Wake::Failed:
        return fail(kCallbackClosed);
      case Wake::Ready:
        break;
    }
    // Each accepted connection is non-blocking too, which `read_head` and `reply_and_close` rely
    // on.
    UniqueFd connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      if (accept_again(errno)) continue;
      return fail(kCallbackClosed);
    }
    std::string head;
    // Every connection gets its own head deadline, and `read_head` caps it by the overall
    // deadline.
    auto head_deadline = Clock::now() + options.head_time_limit;
    switch (read_head(connection.get(), cancel_fd, head_deadline, deadline, head)) {
      case Head::Cancelled:
        return fail(kSignInCancelled);
      case Head::TimedOut:
        return fail(kSignInTimedOut);
      case Head::Refused:
        reply_and_close(std::move(connection), kRefusalReply);
        continue;
      case Head::Complete:
        break;
    }
    // Only a head that passes every check yields a code. The connection then moves into the
    // result, still open for the final reply.
    if (auto code = parse_callback(head, host, expected_state))
      return Callback{.code = std::move(*code), .connection = std::move(connection)};
    reply_and_close(std::move(connection), kRefusalReply);
  }
}

}  // namespace quorl::account
