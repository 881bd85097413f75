/*
 * Shows the native file or folder chooser and turns the user's choice into a Reply.
 * open_file_dialog sets up the chooser, parks the count and the callback in a heap PendingPick
 * bound to the response signal, and returns at once. on_response later collects the local paths,
 * answers, and frees both the PendingPick and the dialog.
 */
#include "framework/gtk/file_dialog.h"

#include <string>
#include <system_error>
#include <vector>

#include "framework/gtk/g_handles.h"

namespace quorl::fw::gtk {
namespace {

// Lives from show until the response; count decides how picked_paths_reply shapes the answer.
struct PendingPick {
  PickCount count;
  std::function<void(Reply)> respond;
};

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GObjectPtr<GListModel> files(gtk_file_chooser_get_files(chooser));
  const guint count = files ? g_list_model_get_n_items(files.get()) : 0;
  for (guint i = 0; i < count; ++i) {
    GObjectPtr<GFile> file(G_FILE(g_list_model_get_item(files.get(), i)));
    // Only files with a local path can be handed to the native side.
    GCharPtr path(file ? g_file_get_path(file.get()) : nullptr);
    if (path) paths.emplace_back(path.get());
  }
  return paths;
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* pending = static_cast<PendingPick*>(data);
  std::vector<std::string> paths;
  // A cancel or close leaves the list empty, which picked_paths_reply receives as the cancelled
  // case.
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  pending->respond(picked_paths_reply(paths, pending->count));
  // Disconnecting first keeps a later response from reaching the freed PendingPick. The unref
  // drops the reference that gtk_file_chooser_native_new returned.
  g_signal_handlers_disconnect_by_data(dialog, data);
  delete pending;
  g_object_unref(dialog);
}

void start_in(GtkFileChooser* chooser, const std::filesystem::path& default_path) {
  std::error_code error;
  // The error code keeps a missing or unreadable path from throwing. Such a path counts as not a
  // directory, so its parent is used: /home/u/report.txt opens in /home/u.
  auto folder = std::filesystem::is_directory(default_path, error) ? default_path
                                                                   : default_path.parent_path();
  if (!folder.empty()) {
    GObjectPtr<GFile> start(g_file_new_for_path(folder.c_str()));
    gtk_file_chooser_set_current_folder(chooser, start.get(), nullptr);
  }
  if (std::filesystem::is_regular_file(default_path, error)) {
    GObjectPtr<GFile> file(g_file_new_for_path(default_path.c_str()));
    gtk_file_chooser_set_file(chooser, file.get(), nullptr);
  }
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GObjectPtr<GtkFileFilter> gtk_filter(gtk_file_filter_new());
    if (!filter.name.empty()) gtk_file_filter_set_name(gtk_filter.get(), filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // "*" becomes a match-all pattern, and any other entry becomes a suffix, so "png" matches
      // names ending in .png.
      if (extension == "*")
        gtk_file_filter_add_pattern(gtk_filter.get(), "*");
      else
        gtk_file_filter_add_suffix(gtk_filter.get(), extension.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter.get());
  }
}

}  // namespace

void open_file_dialog(GtkWindow* parent, const OpenOptions& options,
                      std::function<void(Reply)> respond) {
  const auto action = options.kind == PickKind::Folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = options.title ? options.title->c_str() : nullptr;
  // GtkFileDialog needs GTK 4.10; the native chooser uses the desktop's portal where one runs.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // The dialog is modal only when there is a parent window for it to block.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent != nullptr);
  gtk_file_chooser_set_select_multiple(chooser, options.count == PickCount::Many);
  if (options.default_path) start_in(chooser, *options.default_path);
  add_filters(chooser, options.filters);

  auto* pending = new PendingPick{options.count, std::move(respond)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quorl::fw::gtk
