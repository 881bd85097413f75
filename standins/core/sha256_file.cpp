/*
 * Hashes a whole file, read into memory at once, as a lower-case hex digest.
 */
#include "sha256_file.h"

#include <fstream>
#include <iterator>

#include "support/sha256.h"

namespace quorl::standin {

Result<std::string> sha256_of_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("无法读取文件：" + file.string());
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A stream that opened but failed while reading is refused rather than hashed in part.
  if (in.bad()) return fail("无法读取文件：" + file.string());
  return sha256::hex(bytes);
}

}  // namespace quorl::standin
