/*
 * Reads the password from a descriptor and hex-encodes it for gocryptfs's standard input.
 */
#include "password.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorl::disk_image {
namespace {

// Far above any password the client sends; keeps a runaway writer from exhausting memory.
constexpr size_t kMaxPasswordBytes = 64 * 1024;

}  // namespace

Result<std::string> read_password(int fd) {
  std::string password;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot read the password: ") + std::strerror(errno));
    }
    if (got == 0) break;
    std::string_view chunk(buffer, static_cast<size_t>(got));
    // Reading stops at end of input or at the first NUL, which is dropped along with anything
    // after it in that chunk. Other bytes are kept, a trailing line feed included.
    auto end = chunk.find('\0');
    password.append(chunk.substr(0, end));
    // The cap is checked after each append, so memory stays within the cap plus one 4096-byte
    // read.
    if (password.size() > kMaxPasswordBytes) return fail("the password is too long");
    if (end != std::string_view::npos) break;
  }
  if (password.empty()) return fail("no password on standard input");
  return password;
}

std::string encode_for_gocryptfs(std::string_view password) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(password.size() * 2);
  for (unsigned char byte : password) {
    hex.push_back(kDigits[byte >> 4]);
    // Each byte becomes two lowercase digits, so "ab" becomes "6162".
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

}  // namespace quorl::disk_image
