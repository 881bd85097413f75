#include "control/native_library.h"

#include <dlfcn.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "control/bundle_library_path.h"
#include "control/control_library_digest.h"
#include "support/sha256.h"

namespace quorl::control {
namespace {

namespace fs = std::filesystem;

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

// Here a pinned digest takes the place of the platform's code-signature check: the library
// must be exactly the file this build was made with.
Status verify_digest(const fs::path& library, std::string_view expected_sha256) {
  constexpr std::string_view kRefused =
      "原生系统控制组件未通过完整性校验，请安装完整的 Mac 候选包。";
  std::ifstream in(library, std::ios::binary);
  if (!in) return fail(std::string(kRefused));
  std::stringstream content;
  content << in.rdbuf();
  if (in.bad()) return fail(std::string(kRefused));
  if (sha256::hex(content.str()) != lower_case(expected_sha256)) return fail(std::string(kRefused));
  return {};
}

Result<NativeLibrary> open_library(const fs::path& library) {
  const std::string& text = library.native();
  if (text.find('\0') != std::string::npos) return fail("原生组件路径无效");
  LibraryHandle handle(::dlopen(text.c_str(), RTLD_NOW | RTLD_LOCAL));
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
  auto library = bundle_library_path(source.executable_dir);
  if (!library) return fail(library.error());
  QUORL_TRY(verify_digest(*library, source.expected_sha256));
  return open_library(*library);
}

}  // namespace

const Result<NativeLibrary>& NativeControl::load() {
  std::call_once(once_, [this] { library_ = load_library(source_); });
  return library_;
}

NativeControl& NativeControl::process(const fs::path& executable_dir) {
  static std::once_flag created;
  static NativeControl* instance = nullptr;
  std::call_once(created, [&] {
    // Never destroyed: calls may still be under way on worker threads while the process ends.
    instance = new NativeControl(LibrarySource{
        .executable_dir = executable_dir,
        .expected_sha256 = std::string(kControlLibrarySha256),
    });
  });
  return *instance;
}

std::string_view pinned_library_sha256() {
  return kControlLibrarySha256;
}

}  // namespace quorl::control
