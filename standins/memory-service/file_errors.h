#pragma once

#include <filesystem>
#include <string>

namespace memory_standin {

// What a failed file call means, in the user's words: the system's own text ("File name too
// long") never reaches the pages.
std::string file_error_reason(int error);

// "无法读取文件 <path>：<reason>", "无法读取文件夹 <path>：<reason>" (a folder that could not be
// listed) and "无法写入文件 <path>：<reason>".
std::string read_failure_text(const std::filesystem::path& path, int error);
std::string folder_read_failure_text(const std::filesystem::path& path, int error);
std::string write_failure_text(const std::filesystem::path& path, int error);

}  // namespace memory_standin
