/*
 * Recognises IPv4 loopback hosts and tests whether a TCP port on one accepts a connection within a
 * time limit, using a non-blocking connect followed by a poll for writability.
 */
#include "loopback_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "support/unique_fd.h"

namespace quorl::standin {

std::optional<std::string> loopback_address(std::string_view host) {
  if (host == "localhost") return "127.0.0.1";
  in_addr address{};
  const std::string text(host);
  if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  if ((ntohl(address.s_addr) >> 24) != 127) return std::nullopt;
  return text;
}

Status probe_tcp(const std::string& address, int port, std::chrono::milliseconds timeout) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return fail("地址无效");

  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return fail(std::strerror(errno));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    return {};
  }
  // A non-blocking connect usually reports EINPROGRESS; any other error means the attempt has
  // already failed.
  if (errno != EINPROGRESS) return fail(std::strerror(errno));

  pollfd waiting{.fd = fd.get(), .events = POLLOUT, .revents = 0};
  int ready = 0;
  do {
    // A poll interrupted by a signal is retried with the full timeout again.
    ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return fail("连接超时");
  if (ready < 0) return fail(std::strerror(errno));
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
  if (error != 0) return fail(std::strerror(error));
  return {};
}

}  // namespace quorl::standin
