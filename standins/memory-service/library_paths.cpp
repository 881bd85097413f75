/*
 * Turns relative text from requests into paths kept inside a library's root, and builds names for
 * sibling files. clean_relative_path checks the text and makes it regular. link_on_the_way then
 * checks the disk, one part at a time, without following links. inside_library joins the two
 * checks and refuses what fails either one. The name helpers work on the text alone and never
 * touch the disk.
 */
#include "library_paths.h"

#include "arguments.h"

namespace memory_standin {

std::optional<std::string> clean_relative_path(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos)
    return std::nullopt;
  if (text.starts_with('/')) return std::nullopt;
  std::string cleaned;
  std::size_t start = 0;
  // Uses <= so the part after the last slash is still read. Example: "a//b/" gives the parts "a",
  // "", "b", "" and the result "a/b"; empty text gives "", the root itself.
  while (start <= text.size()) {
    auto end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    auto part = text.substr(start, end - start);
    // "." or ".." is rejected anywhere in the path, even in the middle, as in "a/./b".
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) {
      if (!cleaned.empty()) cleaned.push_back('/');
      cleaned.append(part);
    }
    start = end + 1;
  }
  return cleaned;
}

std::optional<std::string> link_on_the_way(const std::filesystem::path& root,
                                           std::string_view relative) {
  std::filesystem::path path = root;
  std::size_t start = 0;
  while (start < relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    path /= relative.substr(start, end - start);
    std::error_code error;
    // symlink_status does not follow links, and a part that does not exist is not a link, so new
    // paths pass. With "a/b/c" where b is a link, the answer is "a/b".
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
      return std::string(relative.substr(0, end));
    start = end + 1;
  }
  return std::nullopt;
}

std::filesystem::path inside_library(const std::filesystem::path& root, std::string_view relative,
                                     LastPart last) {
  auto cleaned = clean_relative_path(relative);
  if (!cleaned) refuse("路径无效：" + std::string(relative));
  auto link = link_on_the_way(root, *cleaned);
  // MayBeLink excuses only a link that is the whole cleaned path, which is the last part. A link
  // anywhere before it is still refused.
  if (link && !(last == LastPart::MayBeLink && *link == *cleaned))
    refuse("路径经过链接，未跟随：" + *cleaned);
  // An empty cleaned path gives the root itself, with no separator added after it.
  return cleaned->empty() ? root : root / *cleaned;
}

std::string relative_text(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto text = path.lexically_relative(root).generic_string();
  // The root itself comes out as "." and is given as "", so it matches the empty relative text
  // used for the root.
  return text == "." ? std::string() : text;
}

namespace {

constexpr std::size_t kNameBytes = 255;

// At most `bytes` bytes of UTF-8 text, never cutting a character.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string with_name_note(std::string_view relative, std::string_view note) {
  std::filesystem::path original{std::string(relative)};
  std::string stem = original.stem().string();
  std::string extension = original.extension().string();
  // When the note and the extension together would fill the 255 bytes, the extension becomes part
  // of the stem that gets shortened, so it may be cut off.
  if (note.size() + extension.size() >= kNameBytes) {
    stem = original.filename().string();
    extension.clear();
  }
  // Example: "docs/计划.md" with " (x)" gives stem "计划" and extension ".md", so the result is
  // "docs/计划 (x).md". A hidden name such as ".env" has no extension, so the note goes at its end.
  std::size_t room =
      kNameBytes > note.size() + extension.size() ? kNameBytes - note.size() - extension.size() : 0;
  std::string name = std::string(utf8_prefix(stem, room)) + std::string(note) + extension;
  std::string parent = parent_text(relative);
  return parent.empty() ? name : parent + "/" + name;
}

std::string parent_text(std::string_view relative) {
  auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

std::string last_part(std::string_view relative) {
  auto slash = relative.rfind('/');
  return std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
}

}  // namespace memory_standin
