#pragma once

#include <string>
#include <string_view>

namespace memory_standin::settings {

// Private content never leaves the library and is never imported: Markdown whose header says
// "private: true", or text carrying the marker "<!-- private -->", "#private" or "#私密".
bool is_private_text(std::string_view bytes);

// Pictures, video and sound, which an export leaves out unless asked to include them.
bool is_media(std::string_view path);

// A file or folder name made from a title: no "/", "\", control characters or leading dot,
// at most 60 characters; "未命名" when nothing is left.
std::string file_name_from(std::string_view title);

// The name with " (2)", " (3)" … before the extension until `taken` says it is free.
template <class Taken>
std::string free_name(const std::string& name, Taken taken) {
  if (!taken(name)) return name;
  auto dot = name.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  for (int number = 2;; ++number) {
    std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace memory_standin::settings
