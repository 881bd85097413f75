#include "control/bundle_library_path.h"

#include <optional>
#include <system_error>

namespace quorl::control {
namespace {

namespace fs = std::filesystem;

// The folder above `path`; nothing when `path` is the root (or empty), which has none.
std::optional<fs::path> parent_of(const fs::path& path) {
  if (path.empty() || path.relative_path().empty()) return std::nullopt;
  return path.parent_path();
}

// The extension after the last "."; a name whose only "." is its first character has none.
std::string_view extension_of(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return std::string_view(name).substr(dot + 1);
}

fs::path without_trailing_separator(fs::path path) {
  if (!path.has_filename() && path.has_relative_path()) return path.parent_path();
  return path;
}

}  // namespace

Result<fs::path> bundle_library_path(const fs::path& executable_dir) {
  if (executable_dir.empty()) return fail("无法确定当前客户端位置");
  fs::path macos = without_trailing_separator(executable_dir);
  auto contents = parent_of(macos);
  auto bundle = contents ? parent_of(*contents) : std::nullopt;
  if (!contents || !bundle) return fail("客户端应用包结构不完整");
  if (contents->filename() != "Contents" || extension_of(bundle->filename().string()) != "app")
    return fail("原生系统控制须从完整 Mac 应用包运行。");

  fs::path library = *contents / "Frameworks" / kControlLibraryName;
  std::error_code error;
  if (!fs::is_regular_file(library, error))
    return fail("安装包缺少原生系统控制组件，请安装完整的 Mac 候选包。");
  fs::path canonical = fs::canonical(library, error);
  if (error) return fail("无法核对原生组件路径");
  // Compared element by element: any symbolic link on the way makes the two differ.
  if (canonical != library) return fail("原生控制组件不能经符号链接载入。");
  return library;
}

}  // namespace quorl::control
