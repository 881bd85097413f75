/*
 * Walks a library's tree but never hands folders to visit: each folder is either entered or
 * pruned. Pruned folders are the protected ones and those at max_depth. Links, even links to
 * folders, reach visit without being followed. The first error from the iterator ends the walk and
 * is returned.
 */
#include "library_walk.h"

#include "library_paths.h"

namespace memory_standin {

std::error_code walk_library(const LibraryView& view, int max_depth,
                             const std::function<bool(const WalkedEntry&)>& visit) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::recursive_directory_iterator walk(view.root, fs::directory_options::skip_permission_denied,
                                        error);
  // increment(error) stops the loop on the first error from the iterator; errors for a single
  // entry land in entry_error instead.
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    std::error_code entry_error;
    std::string relative = relative_text(view.root, walk->path());
    bool link = walk->is_symlink(entry_error);
    if (walk->is_directory(entry_error) && !link) {
      // The root's children are at depth 0, so folders at depth max_depth or deeper are not
      // entered. With max_depth 1, "root/a/x" is visited but "root/a/b" is not entered.
      if (reason_by_place(view, relative, false) == "protected" || walk.depth() >= max_depth)
        walk.disable_recursion_pending();
      continue;
    }
    if (!visit({*walk, std::move(relative), link})) break;
  }
  return error;
}

}  // namespace memory_standin
