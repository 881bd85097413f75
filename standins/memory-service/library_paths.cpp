#include "library_paths.h"

#include "arguments.h"

namespace memory_standin {

std::optional<std::string> clean_relative_path(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos)
    return std::nullopt;
  if (text.starts_with('/')) return std::nullopt;
  std::string cleaned;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    auto part = text.substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) {
      if (!cleaned.empty()) cleaned.push_back('/');
      cleaned.append(part);
    }
    start = end + 1;
  }
  return cleaned;
}

std::filesystem::path inside_library(const std::filesystem::path& root, std::string_view relative,
                                     LastPart last) {
  auto cleaned = clean_relative_path(relative);
  if (!cleaned) refuse("路径无效：" + std::string(relative));
  std::filesystem::path path = root;
  std::size_t start = 0;
  while (start < cleaned->size()) {
    auto end = cleaned->find('/', start);
    bool is_last = end == std::string::npos;
    if (is_last) end = cleaned->size();
    path /= cleaned->substr(start, end - start);
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) &&
        !(is_last && last == LastPart::MayBeLink))
      refuse("路径经过链接，未跟随：" + *cleaned);
    start = end + 1;
  }
  return path;
}

std::string relative_text(const std::filesystem::path& root, const std::filesystem::path& path) {
  auto text = path.lexically_relative(root).generic_string();
  return text == "." ? std::string() : text;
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
