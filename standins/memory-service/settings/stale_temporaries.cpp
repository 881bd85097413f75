#include "stale_temporaries.h"

#include <chrono>

#include "connections.h"
#include "json_file.h"
#include "library_files.h"
#include "library_paths.h"

namespace memory_standin::settings {
namespace {

// When a temporary is stale. Every writer of this service makes its temporary, fills it, flushes
// it and renames it within one call, without waiting on anything else, so a live temporary has
// been written to within moments; one untouched for this long belongs to a write that was
// killed. The age, rather than what this process knows it is writing, is what makes it safe:
// this process writes nothing while a run sweeps (one thread does all its work), but the
// connection's folder may be shared with other computers whose runs write there at the same
// time, and another service on this computer may use the same library folder.
constexpr auto kStaleAfter = std::chrono::minutes(10);

// Removes the temporaries in the folder last written before `before`.
void sweep(const fs::path& folder, fs::file_time_type before) {
  std::error_code error;
  // Links are never followed: what lies behind one is not this folder's.
  fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied,
                                         error);
  for (fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
    if (!is_temporary_name(entry->path().filename().string())) continue;
    std::error_code ignored;
    if (!fs::is_regular_file(entry->symlink_status(ignored))) continue;
    auto written = fs::last_write_time(entry->path(), ignored);
    if (!ignored && written < before) fs::remove(entry->path(), ignored);
  }
}

}  // namespace

void remove_stale_temporaries(Store& store, const nlohmann::json& library,
                              const RemoteLibrary& remote) {
  auto before = fs::file_time_type::clock::now() - kStaleAfter;
  sweep(library_root(library), before);
  const auto& profile = library.value("profileId", nlohmann::json(""));
  auto folder = backup_target(store, profile.is_string() ? profile.get<std::string>() : "").folder;
  // A copy behind a link is refused by every use of it; it is not swept either.
  if (!link_on_the_way(folder, remote.remote_id())) sweep(folder / remote.remote_id(), before);
}

void remove_temporaries_left_in(const fs::path& folder) {
  sweep(folder, fs::file_time_type::max());
}

}  // namespace memory_standin::settings
