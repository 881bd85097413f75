#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "framework/app.h"
#include "framework/shared/dialog_options.h"

namespace quorl::fw::gtk {

// Opens the platform's native file or folder chooser over `parent` and answers `respond` with
// the chosen path, the list of paths, or null when the user cancels. Main thread only.
void open_file_dialog(GtkWindow* parent, const OpenOptions& options,
                      std::function<void(Reply)> respond);

}  // namespace quorl::fw::gtk
