/*
 * Encodes an image folder's absolute path into the name gocryptfs puts in the mount table, and
 * decodes it back. Every byte outside a fixed set is percent-escaped behind the "disk-image:"
 * marker.
 */
#include "image_source.h"

#include <optional>

namespace quorl::disk_image {
namespace {

constexpr std::string_view kMarker = "disk-image:";

bool is_kept_as_is(unsigned char byte) {
  // '%' is not in the set, so every '%' in a name starts an escape and decoding is unambiguous.
  // Commas and spaces are escaped too.
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '/' || byte == '.' || byte == '_' || byte == '-' ||
         byte == '~';
}

std::optional<int> hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return std::nullopt;
}

}  // namespace

std::string source_name_for(const std::filesystem::path& image) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::error_code ignored;
  auto absolute = std::filesystem::absolute(image, ignored);
  std::string name(kMarker);
  // When absolute() fails it yields an empty path, and the given path is encoded as it is. For
  // example, "/a b" becomes "disk-image:/a%20b".
  for (unsigned char byte : (absolute.empty() ? image : absolute).native()) {
    if (is_kept_as_is(byte)) {
      name.push_back(static_cast<char>(byte));
    } else {
      name.push_back('%');
      name.push_back(kDigits[byte >> 4]);
      name.push_back(kDigits[byte & 0x0f]);
    }
  }
  return name;
}

std::string image_path_from_source(std::string_view source) {
  if (!source.starts_with(kMarker)) return std::string(source);
  source.remove_prefix(kMarker.size());
  std::string path;
  path.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    // An escape needs two hex digits of either case; a '%' without them is copied literally.
    if (source[i] == '%' && i + 2 < source.size()) {
      auto high = hex_value(source[i + 1]);
      auto low = hex_value(source[i + 2]);
      if (high && low) {
        path.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    path.push_back(source[i]);
  }
  return path;
}

}  // namespace quorl::disk_image
