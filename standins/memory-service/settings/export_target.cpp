#include "export_target.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "arguments.h"
#include "json_file.h"

namespace memory_standin::settings {
namespace {

[[noreturn]] void refuse_unwritable(const fs::path& folder) {
  std::string name = folder.filename().string();
  if (name.empty()) name = folder.string();
  refuse("无法写入所选文件夹“" + name + "”，请选择其他保存位置。");
}

}  // namespace

// Only creating a file tells: permission bits say nothing about read-only or virtual file
// systems (/proc takes no new file even from root).
void require_writable_folder(const fs::path& folder) {
  std::string probe = (folder / ".quorl-export-check-XXXXXX").string();
  int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) refuse_unwritable(folder);
  ::close(fd);
  ::unlink(probe.c_str());
}

void write_package_file(const fs::path& target, std::string_view text) {
  try {
    write_text(target, text);
  } catch (const std::exception&) {
    refuse_unwritable(target.parent_path());
  }
}

}  // namespace memory_standin::settings
