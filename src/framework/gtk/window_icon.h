#pragma once

#include <filesystem>
#include <string>

#include "framework/context.h"

namespace quorl::fw::gtk {

// Makes `icon` the default icon of every window. GTK 4 takes window icons only by name from
// the icon theme, so the pixels are written as "hicolor/<W>x<H>/apps/<name>.png" under
// `folder`, which joins the theme's search path. Main thread only, after GTK is initialised.
void install_default_window_icon(const Icon& icon, const std::filesystem::path& folder,
                                 const std::string& name);

}  // namespace quorl::fw::gtk
