/*
 * Shared helpers for the settings methods, with no state of their own: a compact UTC timestamp,
 * whole-file reads, SHA-256 digests of files or bytes, a check that a caller-given relative path
 * stays inside its folder, trimming, code-point counting, and the snapshot answered after a
 * change. read_file and require_safe_relative report failure through refuse instead of returning
 * it.
 */
#include "common.h"

#include <chrono>
#include <ctime>

#include "arguments.h"
#include "json_file.h"
#include "snapshot.h"
#include "support/sha256.h"
#include "support/text.h"

namespace memory_standin::settings {

std::string compact_now() {
  std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  // gmtime_r gives UTC, so the text always ends in Z whatever the machine's zone; the result is 16
  // characters, well inside the 32-byte buffer.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

std::string read_file(const fs::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) refuse(bytes.error());
  return std::move(*bytes);
}

std::string file_sha256(const fs::path& path) {
  return bytes_sha256(read_file(path));
}

std::string bytes_sha256(std::string_view bytes) {
  return quorl::sha256::hex(bytes);
}

bool is_safe_relative(std::string_view path) {
  // Empty names the folder itself and is accepted here, before the loop, which would refuse it as
  // an empty part.
  if (path.empty()) return true;
  if (path.find('\\') != path.npos || path.find('\0') != path.npos) return false;
  std::size_t start = 0;
  for (;;) {
    auto slash = path.find('/', start);
    auto part = path.substr(start, slash == path.npos ? path.npos : slash - start);
    // Each slash-separated part is checked: "a/b" passes, while "/a", "a//b", "a/", "./a" and
    // "a/../b" are refused.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == path.npos) return true;
    start = slash + 1;
  }
}

void require_safe_relative(std::string_view path) {
  if (!is_safe_relative(path)) refuse("路径无效：" + std::string(path));
}

std::string trimmed(std::string_view text) {
  return std::string(quorl::text::trim(text));
}

std::size_t character_count(std::string_view text) {
  // Counts code points, not bytes: a character taking three UTF-8 bytes counts once.
  return quorl::text::code_points(text).size();
}

json changed_snapshot(Store& store) {
  store.changed();
  return snapshot_of(store);
}

}  // namespace memory_standin::settings
