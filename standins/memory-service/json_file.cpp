#include "json_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <span>
#include <sstream>
#include <system_error>

#include "ids.h"

namespace memory_standin {
namespace {

[[noreturn]] void throw_errno(const char* call, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), std::string(call) + " " + path.string());
}

// Writes all of `text`; false (with errno set) when a write fails.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  auto temporary = path;
  temporary += ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw_errno("open", temporary);
  const char* failed = write_all(fd, text) ? nullptr : "write";
  if (!failed && ::fsync(fd) != 0) failed = "fsync";
  int error = errno;
  if (::close(fd) != 0 && !failed) {
    failed = "close";
    error = errno;
  }
  if (!failed) {
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (!renamed) return;
    failed = "rename";
    error = renamed.value();
  }
  // A failed write leaves the target as it was and no temporary beside it.
  ::unlink(temporary.c_str());
  errno = error;
  throw_errno(failed, temporary);
}

json read_json(const std::filesystem::path& path, json fallback) {
  auto text = read_text(path);
  if (!text) return fallback;
  json value = json::parse(*text, nullptr, false);
  return value.is_discarded() ? fallback : value;
}

void write_json(const std::filesystem::path& path, const json& value) {
  write_text(path, value.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

std::string revision_of(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hex_of(std::span(digest, std::min(length, 8u)));
}

}  // namespace memory_standin

namespace memory_standin {

json array_member(const json& object, std::string_view key) {
  if (!object.is_object()) return json::array();
  auto found = object.find(std::string(key));
  return found != object.end() && found->is_array() ? *found : json::array();
}

}  // namespace memory_standin
