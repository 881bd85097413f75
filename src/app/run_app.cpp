#include "app/run_app.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "app/app_context.h"
#include "app/command_registry.h"
#include "app/core_path.h"
#include "app/dispatch.h"
#include "app/main_window.h"
#include "app/services.h"
#include "framework/builder.h"
#include "framework/shared/app_folders.h"
#include "vault/binding_watcher.h"
#include "vault/close_at_exit.h"

namespace quorl::app {
namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

[[noreturn]] void stop_start_up(const std::string& message, int status) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(status);
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// The generated context is large; it is built on a thread with a stack big enough for it, and
// the main thread waits for that thread at once.
fw::AppContext build_context_on_large_stack() {
  struct Job {
    std::optional<fw::AppContext> context;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  int error = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
          job->context = build_app_context();
        } catch (const std::exception&) {
          stop_start_up("the generated application context failed during creation", 101);
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    stop_start_up(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error),
                  101);
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

void focus_main_window(fw::AppHandle& app, std::vector<std::string>, std::string) {
  bring_main_window_forward(app);
}

}  // namespace

void run_app() {
  // A write to a child whose input has closed is an ordinary write error, never the end of us.
  signal(SIGPIPE, SIG_IGN);

  const auto executable_dir = fw::executable_folder();
  // Never destroyed: worker threads may still use the services while the process ends, and an
  // open volume is detached by the lock-protection process once the client is gone.
  auto* services = new Services(resolve_core_path(executable_dir, environment_value("QUORL_CORE")),
                                executable_dir, std::string(control::pinned_library_sha256()));
  const vault::Workspace workspace = services->workspace();

  fw::AppContext context = build_context_on_large_stack();
  context.config.windows.front().url = "vault.html";

  auto commands = std::make_shared<CommandTable>(command_table(*services));
  fw::Builder builder;
  builder.single_instance(focus_main_window)
      .dialog_plugin()
      .setup([workspace](fw::AppHandle& app) { vault::start_binding_watcher(app, workspace); })
      .invoke_handler([commands](fw::Request&& request) {
        return invoke_dispatch(*commands, std::move(request));
      });

  auto application = builder.build(std::move(context));
  if (!application) stop_start_up("Quorl 客户端无法启动: " + application.error(), 101);
  (*application)->run([workspace](fw::AppHandle&, fw::RunEvent event) {
    if (event == fw::RunEvent::Exit) vault::close_at_exit(workspace);
  });
  std::unreachable();  // the event loop ends the process
}

}  // namespace quorl::app
