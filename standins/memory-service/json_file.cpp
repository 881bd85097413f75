#include "json_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <span>

#include "arguments.h"
#include "file_errors.h"
#include "ids.h"

namespace memory_standin {
namespace {

constexpr std::string_view kTemporaryPrefix = ".recallory-tmp-";

// Closes the descriptor when the scope ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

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

// Reads to the end; false (with errno set) when a read fails, whatever was read before.
bool read_all(int fd, std::string& bytes) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Writes, flushes and closes the temporary; the errno of the first failure, else 0.
int fill_temporary(int fd, std::string_view text) {
  int error = write_all(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Renames the filled temporary onto the target: over what is there, or only where nothing is.
// A file system without the no-replace rename gets a hard link, which fails the same way on an
// existing target. Answers 0, else the errno.
int put_in_place(const std::string& temporary, const std::filesystem::path& path, AtTarget at) {
  if (at == AtTarget::MayReplace) return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(temporary.c_str(), path.c_str()) != 0) return errno;
  ::unlink(temporary.c_str());
  return 0;
}

}  // namespace

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  // Not blocking: a pipe at the path is refused below instead of waiting for a writer.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return std::unexpected(read_failure_text(path, errno));
  struct stat facts {};
  if (::fstat(file.fd, &facts) != 0) return std::unexpected(read_failure_text(path, errno));
  if (!S_ISREG(facts.st_mode))
    return std::unexpected(read_failure_text(path, S_ISDIR(facts.st_mode) ? EISDIR : EINVAL));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(facts.st_size));
  if (!read_all(file.fd, bytes)) return std::unexpected(read_failure_text(path, errno));
  return bytes;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  write_text_if(
      path, text, [] { return true; }, AtTarget::MayReplace);
}

bool write_text_if(const std::filesystem::path& path, std::string_view text,
                   const std::function<bool()>& still_as_planned, AtTarget at) {
  auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) refuse(write_failure_text(path, made.value()));
  std::string temporary = (folder / kTemporaryPrefix).string() + "XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) refuse(write_failure_text(path, errno));
  int error = fill_temporary(fd, text);
  if (error == 0 && !still_as_planned()) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (error == 0) error = put_in_place(temporary, path, at);
  if (error == 0) return true;
  // A failed write leaves the target as it was and no temporary beside it.
  ::unlink(temporary.c_str());
  if (error == EEXIST && at == AtTarget::MustBeAbsent) return false;
  refuse(write_failure_text(path, error));
}

bool is_temporary_name(std::string_view name) {
  // mkostemp's six characters are letters and digits.
  if (!name.starts_with(kTemporaryPrefix) || name.size() != kTemporaryPrefix.size() + 6)
    return false;
  return std::all_of(name.begin() + kTemporaryPrefix.size(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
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
