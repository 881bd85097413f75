/*
 * Reads and writes whole files in binary mode, turning each failure into a message with the path
 * and the system's error text.
 */
#include "file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace quorl::embed {

namespace {

std::string system_error_text(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(system_error_text("cannot open", path));
  std::ostringstream content;
  content << in.rdbuf();
  // Only badbit counts as failure, so an empty file reads as an empty string.
  if (in.bad()) return fail(system_error_text("cannot read", path));
  return std::move(content).str();
}

Status write_file(const std::filesystem::path& path, std::string_view content) {
  std::error_code error;
  // Folders are created only when the path has a parent; otherwise error stays clear.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail("cannot create " + path.parent_path().string() + ": " + error.message());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail(system_error_text("cannot create", path));
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closed before the check, so a failure while flushing the buffer is reported too.
  out.close();
  if (!out) return fail(system_error_text("cannot write", path));
  return {};
}

}  // namespace quorl::embed
