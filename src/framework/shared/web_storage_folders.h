#pragma once

#include <filesystem>

#include "support/result.h"

namespace quorl::fw {

// Where the web view keeps what persists: its local storage and IndexedDB (the device key
// among them) in `data`, its caches in `cache`.
struct WebStorageFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

// The web view's folders under the application-data folder ("WebKit" and "WebKitCache"), made
// private to the user: each of them, and the application-data folder above them, is created
// with mode 0700, or tightened to 0700 when it already grants anything to group or others.
// Missing folders above the application-data folder are created with mode 0700 too. Fails when
// one of them cannot be made, is not a real folder (a symbolic link, a file) or cannot be
// tightened.
[[nodiscard]] Result<WebStorageFolders> private_web_storage(const std::filesystem::path& app_data);

}  // namespace quorl::fw
