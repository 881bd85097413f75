#include "callback_call.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace quorl::standin::browser {
namespace {

std::string percent_encoded(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Keeps the unreserved characters; every other byte becomes %XX in uppercase hex, so '/'
    // (0x2F) becomes "%2F".
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    }
  }
  return out;
}

std::string request_head(const Redirect& redirect, const std::string& mode) {
  // Each mode changes one thing: an "x" appended to the state, an extra iss parameter, the HTTP
  // version, or the Host name.
  std::string state = mode == "wrong-state" ? redirect.state + "x" : redirect.state;
  std::string target =
      "/velun/callback?code=" + percent_encoded(redirect.code) + "&state=" + percent_encoded(state);
  if (mode == "extra-key") target += "&iss=https%3A%2F%2F127.0.0.1";
  std::string version = mode == "http10" ? "HTTP/1.0" : "HTTP/1.1";
  std::string host =
      (mode == "wrong-host" ? "localhost:" : "127.0.0.1:") + std::to_string(redirect.port);
  return "GET " + target + " " + version + "\r\nHost: " + host +
         "\r\nUser-Agent: quorl-browser\r\nAccept: text/plain\r\nConnection: close\r\n\r\n";
}

// The head as the network would deliver it: whole, or in three pieces for "slow-head".
std::vector<std::string> pieces_of(const std::string& head, const std::string& mode) {
  if (mode != "slow-head") return {head};
  // A 100-byte head gives pieces of 33, 33 and 34 bytes; the last piece takes the remainder.
  size_t third = head.size() / 3;
  return {head.substr(0, third), head.substr(third, third), head.substr(2 * third)};
}

}  // namespace

std::string call_back(const Redirect& redirect, const std::string& mode, const Options& options) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(redirect.port));
  // Always loopback, whatever host the authorisation page's redirect named.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return {};
  }
  auto pieces = pieces_of(request_head(redirect, mode), mode);
  for (size_t i = 0; i < pieces.size(); ++i) {
    // The delay falls between pieces, never before the first.
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.piece_delay_ms));
    // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; a failed send ends sending but the
    // reply is still read.
    if (::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL) < 0) break;
  }
  std::string reply;
  char buffer[4096];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    // Each wait lasts up to 30 seconds; a timeout or poll error ends reading with what has arrived
    // so far.
    if (::poll(&wait, 1, 30000) <= 0) break;
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    reply.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return reply;
}

}  // namespace quorl::standin::browser
