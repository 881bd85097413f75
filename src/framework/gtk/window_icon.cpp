#include "framework/gtk/window_icon.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <string>

#include "framework/gtk/g_handles.h"

namespace quorl::fw::gtk {

void install_default_window_icon(const Icon& icon, const std::filesystem::path& folder,
                                 const std::string& name) {
  const auto stride = static_cast<gsize>(icon.width) * 4;
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != stride * icon.height) return;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;

  // Window icons are looked up by size among the directories the hicolor theme lists
  // ("32x32/apps"), so the picture goes where the theme expects one of its size.
  auto size = std::to_string(icon.width) + "x" + std::to_string(icon.height);
  auto apps = folder / "hicolor" / size / "apps";
  g_mkdir_with_parents(apps.c_str(), 0700);
  GBytesPtr pixels(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  GObjectPtr<GdkTexture> texture(
      gdk_memory_texture_new(icon.width, icon.height, GDK_MEMORY_R8G8B8A8, pixels.get(), stride));
  auto file = apps / (name + ".png");
  if (!gdk_texture_save_to_png(texture.get(), file.c_str())) return;

  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(display), folder.c_str());
  gtk_window_set_default_icon_name(name.c_str());
}

}  // namespace quorl::fw::gtk
