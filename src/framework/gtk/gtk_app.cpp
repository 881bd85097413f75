#include "framework/gtk/gtk_app.h"

#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "framework/gtk/web_context.h"
#include "framework/gtk/window_icon.h"
#include "framework/shared/app_folders.h"
#include "framework/shared/page_messages.h"
#include "framework/shared/process_image.h"
#include "support/text.h"

namespace quorl::fw::gtk {
namespace {

// A window as commands and background work see it: its operations run on the main thread.
// From another thread they are queued and answer at once, so a worker never waits for a main
// thread that may itself be waiting for that worker.
class WindowHandle final : public Window {
 public:
  WindowHandle(std::string label, std::weak_ptr<WebWindow> window,
               std::shared_ptr<const MainThread> main_thread)
      : label_(std::move(label)),
        window_(std::move(window)),
        main_thread_(std::move(main_thread)) {}

  const std::string& label() const override { return label_; }
  Status show() override { return apply(&WebWindow::show); }
  Status hide() override { return apply(&WebWindow::hide); }
  Status unminimize() override { return apply(&WebWindow::unminimize); }
  Status set_focus() override { return apply(&WebWindow::focus); }

 private:
  Status apply(void (WebWindow::*operation)()) {
    if (!main_thread_->is_current()) {
      main_thread_->post([window = window_, operation] {
        if (auto open = window.lock()) (open.get()->*operation)();
      });
      return {};
    }
    auto open = window_.lock();
    if (!open || !open->is_open()) return fail("window " + label_ + " is closed");
    (open.get()->*operation)();
    return {};
  }

  std::string label_;
  std::weak_ptr<WebWindow> window_;
  std::shared_ptr<const MainThread> main_thread_;
};

const char* environment(const char* name) {
  return std::getenv(name);
}

}  // namespace

Result<std::unique_ptr<GtkApp>> GtkApp::create(const Builder& builder, AppContext context) {
  const auto& identifier = context.config.identifier;
  if (!g_application_id_is_valid(identifier.c_str()))
    return fail("invalid application identifier \"" + identifier + "\"");
  if (!context.assets) return fail("the application has no assets to serve");
  if (!gtk_init_check()) return fail("cannot open the display");
  std::unique_ptr<GtkApp> app(new GtkApp(builder, std::move(context)));
  // The device key lives in this storage: the folders are private to the user before the web
  // view writes anything there.
  app->web_storage_ = QUORL_TRY(private_web_storage(app->app_data_dir_));
  return app;
}

GtkApp::GtkApp(const Builder& builder, AppContext context)
    : context_(std::move(context)),
      single_instance_(builder.single_instance_callback()),
      setup_(builder.setup_hook()),
      main_thread_(std::make_shared<MainThread>()),
      arguments_(process_arguments()),
      automation_(has_argument(arguments_, "--automation") ? Automation::On : Automation::Off),
      app_data_dir_(app_data_folder(environment, context_.config.identifier)),
      home_dir_(home_folder(environment)),
      resource_dir_(resource_folder(executable_folder())),
      executable_dir_(executable_folder()) {
  context_.assets->setup();
  bridge_ = std::make_unique<PageBridge>(
      main_thread_, BridgeSetup{.handler = builder.command_handler(),
                                .permissions = context_.permissions,
                                .dialog = builder.has_dialog_plugin() ? DialogPlugin::Registered
                                                                      : DialogPlugin::Absent,
                                .app = this});

  // Without a hand-off callback every launch is an instance of its own.
  auto flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (!single_instance_) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  application_.reset(gtk_application_new(context_.config.identifier.c_str(), flags));
  g_signal_connect(application_.get(), "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(application_.get(), "command-line", G_CALLBACK(on_command_line), this);
  // A closed terminal, a session manager ending the process group, kill or Ctrl-C: each is a
  // request to quit, taken through the exit event like closing the last window, so the exit
  // hook can still put things in order.
  for (int signal : {SIGTERM, SIGHUP, SIGINT})
    g_unix_signal_add(signal, on_termination_signal, this);
}

GtkApp::~GtkApp() {
  if (application_) g_signal_handlers_disconnect_by_data(application_.get(), this);
}

void GtkApp::run(RunEventHook on_run_event) {
  on_run_event_ = std::move(on_run_event);
  std::vector<char*> argv;
  for (auto& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(application_.get()),
                                 static_cast<int>(argv.size() - 1), argv.data());
  finish(status);
}

void GtkApp::on_startup(GApplication*, gpointer self) {
  static_cast<GtkApp*>(self)->start();
}

int GtkApp::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  // The first launch's own command line needs nothing: its windows opened at start-up.
  if (!g_application_command_line_get_is_remote(command_line) || !self->single_instance_)
    return EXIT_SUCCESS;
  int count = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &count);
  std::vector<std::string> arguments(argv, argv + count);
  g_strfreev(argv);
  const char* cwd = g_application_command_line_get_cwd(command_line);
  try {
    self->single_instance_(*self, std::move(arguments), cwd ? cwd : "");
  } catch (const std::exception&) {
    // The second launch ends either way; the running instance keeps going.
  }
  return EXIT_SUCCESS;
}

gboolean GtkApp::on_termination_signal(gpointer self) {
  static_cast<GtkApp*>(self)->end(Ending::Exit, EXIT_SUCCESS);
  return G_SOURCE_CONTINUE;
}

void GtkApp::start() {
  started_ = true;
  web_context_ = create_web_context({
      .assets = context_.assets,
      .content_security_policy = context_.config.content_security_policy,
      .automation = automation_,
      .product_name = context_.config.product_name,
      .version = context_.config.version,
      .automation_view = [this]() -> WebKitWebView* {
        auto windows = open_window_list();
        return windows.empty() ? nullptr : windows.front()->web_view();
      },
  });
  network_session_ = create_network_session(web_storage_);
  install_default_window_icon(context_.default_window_icon, app_data_dir_ / "icons",
                              context_.config.identifier);
  open_windows();
  if (setup_) setup_(*this);
  deliver(RunEvent::Ready);
}

void GtkApp::open_windows() {
  for (const auto& config : context_.config.windows) {
    auto window = WebWindow::open(
        {.config = config,
         .application = application_.get(),
         .web_context = web_context_.get(),
         .network_session = network_session_.get(),
         .page_api_scripts = context_.page_api_scripts,
         .automation = automation_},
        [this](WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
          bridge_->receive(window, message, reply);
        },
        [this](WebWindow& window) { window_closed(window); });
    std::lock_guard lock(windows_mutex_);
    windows_.push_back(std::move(window));
  }
}

std::vector<std::shared_ptr<WebWindow>> GtkApp::open_window_list() const {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

void GtkApp::window_closed(WebWindow& window) {
  std::shared_ptr<WebWindow> removed;
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
      if (it->get() != &window) continue;
      removed = std::move(*it);
      windows_.erase(it);
      break;
    }
    last = windows_.empty();
  }
  // GtkApplication ends its loop by itself once its last window is gone.
  if (last && !exit_requested_) {
    exit_requested_ = true;
    deliver(RunEvent::ExitRequested);
  }
}

std::shared_ptr<Window> GtkApp::get_window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  for (const auto& window : windows_)
    if (window->label() == label)
      return std::make_shared<WindowHandle>(window->label(), window, main_thread_);
  return nullptr;
}

void GtkApp::emit(std::string_view event, const json& payload) {
  deliver_event({}, event, payload);
}

void GtkApp::emit_to(std::string_view window_label, std::string_view event, const json& payload) {
  deliver_event(window_label, event, payload);
}

void GtkApp::deliver_event(std::string_view window_label, std::string_view event,
                           const json& payload) {
  main_thread_->post([this, label = std::string(window_label), name = text::lossy_utf8(event),
                      text = to_page_json(payload)] {
    for (const auto& window : open_window_list())
      if (label.empty() || window->label() == label) window->deliver_event(name, text);
  });
}

void GtkApp::request_exit(int code) {
  main_thread_->post([this, code] { end(Ending::Exit, code); });
}

void GtkApp::request_restart() {
  main_thread_->post([this] { end(Ending::Restart, 0); });
}

void GtkApp::end(Ending ending, int code) {
  if (ending_ != Ending::Closed) return;  // the first request decides
  ending_ = ending;
  exit_code_ = code;
  if (!exit_requested_) {
    exit_requested_ = true;
    deliver(RunEvent::ExitRequested);
  }
  g_application_quit(G_APPLICATION(application_.get()));
}

void GtkApp::deliver(RunEvent event) {
  if (!on_run_event_) return;
  try {
    on_run_event_(*this, event);
  } catch (const std::exception&) {
    // The hook's failure must not keep the application from ending or restarting.
  }
}

void GtkApp::finish(int status) {
  // A second launch (which handed its command line to the running instance) or a launch that
  // could not register ends here, without having been an application.
  if (!started_) {
    std::fflush(nullptr);
    _exit(status);
  }
  if (!exit_requested_) deliver(RunEvent::ExitRequested);
  deliver(RunEvent::Exit);
  std::fflush(nullptr);
  if (ending_ == Ending::Restart) {
    release_bus_name();
    auto restarted = restart_process(arguments_);
    std::fprintf(stderr, "%s\n", restarted.error().c_str());
    _exit(EXIT_FAILURE);
  }
  // Worker threads may still be inside commands; ending here keeps static destructors from
  // running under them.
  _exit(ending_ == Ending::Exit ? exit_code_ : status);
}

void GtkApp::release_bus_name() {
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_.get()));
  if (!bus) return;
  // The new image must find the name free, or it would hand its launch to this dying one.
  GVariant* released = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", context_.config.identifier.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr);
  if (released) g_variant_unref(released);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
}

}  // namespace quorl::fw::gtk
