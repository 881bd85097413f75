/*
 * Implements a raw loopback TCP client for the tests. It connects on construction, sends without
 * checking the result, and reads until the peer closes or stays quiet for kQuietLimitMs. exchange
 * puts these steps together for one-shot requests.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

namespace quorl::account::testing {
namespace {

constexpr int kQuietLimitMs = 5000;

}  // namespace

RawClient::RawClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed socket or connect throws, so every RawClient that exists is connected.
  if (!fd_ || ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot connect to the listener");
}

// MSG_NOSIGNAL stops a write to a closed connection from raising SIGPIPE. The result is ignored
// because each case is judged by what read_all gets back.
void RawClient::send(const std::string& bytes) const {
  (void)::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::string RawClient::read_all() const {
  std::string reply;
  char buffer[4096];
  for (;;) {
    pollfd wait{fd_.get(), POLLIN, 0};
    // A timeout or a poll error ends the read just as a close does, so a silent listener costs at
    // most five seconds.
    if (::poll(&wait, 1, kQuietLimitMs) <= 0) break;
    ssize_t got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
    if (got <= 0) break;
    reply.append(buffer, static_cast<size_t>(got));
  }
  return reply;
}

std::string exchange(std::uint16_t port, const std::vector<std::string>& pieces) {
  RawClient client(port);
  for (const auto& piece : pieces) client.send(piece);
  return client.read_all();
}

}  // namespace quorl::account::testing
