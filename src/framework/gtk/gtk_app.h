/*
 * Declares the GTK back end's application object, which is both the runnable Application and the
 * AppHandle that commands and hooks use. create checks the setup and builds it, run hands control
 * to the GtkApplication loop, startup opens the web context and windows, and finish ends the
 * process once the loop returns. The window list is shared with other threads under
 * windows_mutex_. The ending state and the run-event hook are touched only on the main thread, and
 * other threads reach them by posting.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/builder.h"
#include "framework/context.h"
#include "framework/gtk/g_handles.h"
#include "framework/gtk/main_thread.h"
#include "framework/gtk/page_bridge.h"
#include "framework/gtk/web_window.h"
#include "framework/shared/web_storage_folders.h"

namespace quorl::fw::gtk {

// The application on GTK 4 and WebKitGTK: one GtkApplication (single instance over the session
// bus), its windows with their web views, the page bridge and the asset scheme.
class GtkApp final : public Application, public AppHandle {
 public:
  // Main thread. Fails when the identifier is not a valid application identifier or the
  // display cannot be opened.
  [[nodiscard]] static Result<std::unique_ptr<GtkApp>> create(const Builder& builder,
                                                              AppContext context);
  ~GtkApp() override;

  AppHandle& handle() override { return *this; }
  [[noreturn]] void run(RunEventHook on_run_event) override;

  std::shared_ptr<Window> get_window(std::string_view label) override;
  void emit(std::string_view event, const json& payload) override;
  void emit_to(std::string_view window_label, std::string_view event, const json& payload) override;
  void request_exit(int code) override;
  void request_restart() override;
  std::filesystem::path app_data_dir() const override { return app_data_dir_; }
  std::filesystem::path home_dir() const override { return home_dir_; }
  std::filesystem::path resource_dir() const override { return resource_dir_; }
  std::filesystem::path executable_dir() const override { return executable_dir_; }
  Runtime& runtime() override { return runtime_; }

 private:
  // Closed means no exit or restart has been asked for yet. The first Exit or Restart sticks, and
  // finish reads it to choose between an exit code and a restart.
  enum class Ending { Closed, Exit, Restart };

  // Private so that every instance goes through create's checks and its web storage setup.
  GtkApp(const Builder& builder, AppContext context);
  static void on_startup(GApplication*, gpointer self);
  static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self);
  static gboolean on_termination_signal(gpointer self);
  void start();
  void open_windows();
  void window_closed(WebWindow& window);
  void end(Ending ending, int code);
  void deliver(RunEvent event);
  void deliver_event(std::string_view window_label, std::string_view event, const json& payload);
  [[noreturn]] void finish(int status);
  void release_bus_name();
  std::vector<std::shared_ptr<WebWindow>> open_window_list() const;

  AppContext context_;
  SingleInstanceCallback single_instance_;
  SetupHook setup_;
  // Shared with window handles and the page bridge, which post work to it from other threads.
  std::shared_ptr<const MainThread> main_thread_;
  std::vector<std::string> arguments_;
  Automation automation_ = Automation::Off;
  std::filesystem::path app_data_dir_, home_dir_, resource_dir_, executable_dir_;
  WebStorageFolders web_storage_;

  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitNetworkSession> network_session_;
  std::unique_ptr<PageBridge> bridge_;

  mutable std::mutex windows_mutex_;
  std::vector<std::shared_ptr<WebWindow>> windows_;

  // Main thread only.
  RunEventHook on_run_event_;
  // Stays false in a launch that only hands its command line to a running instance, so finish ends
  // that process without run events.
  bool started_ = false;
  bool exit_requested_ = false;
  Ending ending_ = Ending::Closed;
  int exit_code_ = 0;

  Runtime runtime_;
};

}  // namespace quorl::fw::gtk
