/*
 * Reads /proc/self/mountinfo, splits each line into fields, decodes the kernel's octal escapes and
 * keeps the mount point, file system type and source. attached_images then keeps only the
 * fuse.gocryptfs mounts and maps their encoded sources back to image paths.
 */
#include "mount_table.h"

#include <fstream>
#include <sstream>

#include "image_source.h"

namespace quorl::disk_image {
namespace {

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    // Runs of spaces produce no empty fields.
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

}  // namespace

std::string decode_octal_escapes(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && is_octal(text[i + 1]) && is_octal(text[i + 2]) &&
        is_octal(text[i + 3])) {
      // Three octal digits reach up to 0777 = 511, and only values up to 255 become a byte. So
      // "\040" is a space, while "\777" stays as four characters.
      int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
      if (value <= 0xff) {
        decoded.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto fields = split_fields(text.substr(start, end - start));
    start = end + 1;
    // id parent major:minor root mount-point options [optional…] - type source super-options
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // The '-' separator is sought from field 6, past the six fixed fields. A line with no
    // separator, one without two fields after it, or an empty line is skipped. For "36 35 98:0 /
    // /mnt rw master:1 - ext4 /dev/sda1 rw" the type is ext4 and the source is /dev/sda1.
    if (fields.size() < 5 || separator + 2 >= fields.size()) continue;
    entries.push_back({.mount_point = decode_octal_escapes(fields[4]),
                       .fs_type = decode_octal_escapes(fields[separator + 1]),
                       .source = decode_octal_escapes(fields[separator + 2])});
  }
  return entries;
}

Result<std::vector<MountEntry>> read_mount_table() {
  // The self entry lists the mounts seen from this process's mount namespace.
  std::ifstream file("/proc/self/mountinfo", std::ios::binary);
  if (!file) return fail("cannot read /proc/self/mountinfo");
  std::ostringstream text;
  text << file.rdbuf();
  return parse_mountinfo(text.str());
}

std::vector<MountEntry> attached_images(const std::vector<MountEntry>& mounts) {
  std::vector<MountEntry> images;
  for (const auto& mount : mounts) {
    if (mount.fs_type != "fuse.gocryptfs") continue;
    images.push_back(mount);
    // Sources without the marker, such as volumes mounted by hand, are kept as given.
    images.back().source = image_path_from_source(mount.source);
  }
  return images;
}

}  // namespace quorl::disk_image
