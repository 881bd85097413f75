#include "control/native_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "control/bundle_library_path.h"
#include "control/control_library_digest.h"
#include "support/sha256.h"
#include "support/unique_fd.h"

namespace quorl::control {
namespace {

struct LibraryCloser {
  void operator()(void* handle) const { ::dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

constexpr std::string_view kUnverified =
    "原生系统控制组件未通过完整性校验，请安装完整的 Mac 候选包。";

// The whole file behind `file`, read from its start.
std::optional<std::string> read_all(int file) {
  std::string content;
  char buffer[64 * 1024];
  for (off_t offset = 0;;) {
    ssize_t count = ::pread(file, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return content;
    content.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
}

// Here a pinned digest takes the place of the platform's code-signature check: the library
// must be exactly the file this build was made with.
Status verify_digest(int file, std::string_view expected_sha256) {
  auto content = read_all(file);
  if (!content || sha256::hex(*content) != lower_case(expected_sha256)) return fail(kUnverified);
  return {};
}

// Loads the very file that was checked, through its open descriptor: the path could name
// another file by now.
Result<NativeLibrary> open_library(int file) {
  const std::string checked_file = "/proc/self/fd/" + std::to_string(file);
  LibraryHandle handle(::dlopen(checked_file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) return fail("无法加载原生系统控制组件，请检查完整安装包。");
  NativeLibrary entries{
      .call = reinterpret_cast<CallEntry>(::dlsym(handle.get(), kCallSymbol)),
      .free = reinterpret_cast<FreeEntry>(::dlsym(handle.get(), kFreeSymbol)),
      .prepare = reinterpret_cast<PrepareEntry>(::dlsym(handle.get(), kPrepareSymbol)),
  };
  if (!entries.call || !entries.free || !entries.prepare)
    return fail("原生系统控制组件接口不匹配。");
  // A loaded library is never closed: its entry points are used until the process ends.
  (void)handle.release();
  return entries;
}

Result<NativeLibrary> load_library(const LibrarySource& source) {
  auto library = QUORL_TRY(bundle_library_path(source.executable_dir));
  const std::string& path = library.native();
  if (path.find('\0') != std::string::npos) return fail("原生组件路径无效");
  // One open for the check and the load, so nothing can be swapped in between.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file) return fail(kUnverified);
  QUORL_TRY(verify_digest(file.get(), source.expected_sha256));
  if (source.after_check) source.after_check();
  return open_library(file.get());
}

}  // namespace

const Result<NativeLibrary>& NativeControl::load() {
  std::call_once(once_, [this] { library_ = load_library(source_); });
  return library_;
}

std::string_view pinned_library_sha256() {
  return kControlLibrarySha256;
}

}  // namespace quorl::control
