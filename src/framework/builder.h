#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/context.h"
#include "support/result.h"

namespace quorl::fw {

using SingleInstanceCallback =
    std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;
using SetupHook = std::function<void(AppHandle&)>;
using RunEventHook = std::function<void(AppHandle&, RunEvent)>;

// A built application, ready to run its event loop on the main thread.
class Application {
 public:
  virtual ~Application() = default;
  virtual AppHandle& handle() = 0;
  // Runs the event loop; ends the process (or restarts it) when the application exits.
  [[noreturn]] virtual void run(RunEventHook on_run_event) = 0;
};

// Collects what the application is made of; the back end (GTK or headless) builds it.
class Builder {
 public:
  Builder& single_instance(SingleInstanceCallback callback) {
    single_instance_ = std::move(callback);
    return *this;
  }
  Builder& dialog_plugin() {
    dialog_plugin_ = true;
    return *this;
  }
  Builder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
  }

  // Implemented by the back end chosen at build time.
  [[nodiscard]] Result<std::unique_ptr<Application>> build(AppContext context);

  const SingleInstanceCallback& single_instance_callback() const { return single_instance_; }
  bool has_dialog_plugin() const { return dialog_plugin_; }
  const SetupHook& setup_hook() const { return setup_; }
  const CommandHandler& command_handler() const { return handler_; }

 private:
  SingleInstanceCallback single_instance_;
  bool dialog_plugin_ = false;
  SetupHook setup_;
  CommandHandler handler_;
};

}  // namespace quorl::fw
