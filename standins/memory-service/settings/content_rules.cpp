/*
 * Content rules for library files: which text counts as private, which paths are pictures, video
 * or sound by their extension, and how a title becomes a usable file name.
 */
#include "content_rules.h"

#include <algorithm>
#include <filesystem>

#include "front_matter.h"
#include "text_tools.h"

namespace memory_standin::settings {

bool is_private_text(std::string_view bytes) {
  // Bytes that do not look like text are never private by these rules.
  if (!looks_like_text(bytes)) return false;
  FrontMatter header = split_front_matter(bytes);
  // Only a boolean true in the header counts; otherwise the markers are searched anywhere in the
  // bytes.
  if (header.fields.value("private", false) == true) return true;
  for (std::string_view marker : {"<!-- private -->", "#private", "#私密"})
    if (bytes.find(marker) != std::string_view::npos) return true;
  return false;
}

bool is_media(std::string_view path) {
  std::string extension = std::filesystem::path(std::string(path)).extension().string();
  // Compared case-insensitively: "Photo.JPG" matches ".jpg".
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  for (std::string_view media :
       {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".heic", ".svg", ".tif", ".tiff", ".mp4",
        ".mov", ".m4v", ".avi",  ".mkv", ".webm", ".mp3", ".wav",  ".m4a", ".aac", ".flac", ".ogg"})
    if (extension == media) return true;
  return false;
}

std::string file_name_from(std::string_view title) {
  std::string name;
  for (char c : title) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
      name.push_back(' ');
    else
      name.push_back(c);
  }
  name = collapsed_blanks(trimmed_text(name));
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  name = first_characters(trimmed_text(name), 60);
  return name.empty() ? "未命名" : name;
}

}  // namespace memory_standin::settings
