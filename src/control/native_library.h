#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "control/native_entry_points.h"
#include "support/result.h"

namespace quorl::control {

// The entry points of a loaded library; its handle stays open for the life of the process.
struct NativeLibrary {
  CallEntry call = nullptr;
  FreeEntry free = nullptr;
  PrepareEntry prepare = nullptr;
};

// What the library is loaded from: the bundle around the executable's folder, and the SHA-256
// (lower-case hexadecimal) that the library file must have, standing in for its code signature.
struct LibrarySource {
  std::filesystem::path executable_dir;
  std::string expected_sha256;
  // Called between the digest check and the load, where nothing may change what is loaded
  // (tests replace the file there).
  std::function<void()> after_check;
};

// The native system-control library: loaded by the first use, once. Its entry points, or the
// text of a failed load, stay as they are from then on, so a failed load is never retried.
class NativeControl {
 public:
  explicit NativeControl(LibrarySource source) : source_(std::move(source)) {}
  NativeControl(const NativeControl&) = delete;
  NativeControl& operator=(const NativeControl&) = delete;

  // Runs the one load attempt, or waits for one in progress, and answers its outcome.
  [[nodiscard]] const Result<NativeLibrary>& load();

 private:
  LibrarySource source_;
  std::once_flag once_;
  Result<NativeLibrary> library_ = fail("");
};

// The SHA-256 of the control library that this build was made with.
std::string_view pinned_library_sha256();

}  // namespace quorl::control
