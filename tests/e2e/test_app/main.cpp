// A small application on the framework's GTK back end, for the end-to-end tests: the vault page
// from an in-memory asset table, a few commands, events, the single-instance hand-off, restart
// and exit. Run events and hooks are appended to the file named by QUORL_TEST_EVENT_LOG.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "assets.h"
#include "framework/builder.h"
#include "framework/page-api/page_api.h"

namespace quorl::e2e {
namespace {

using json = nlohmann::json;

// Writes each entry as one JSON line. The file is opened with O_APPEND for every line and closed
// again, so lines from the several processes of one run are added at the end rather than written
// over each other. Without the variable nothing is logged, and a failed open drops the line.
void log_line(const json& entry) {
  const char* path = std::getenv("QUORL_TEST_EVENT_LOG");
  if (!path) return;
  auto line = entry.dump() + "\n";
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

bool restart_scenario() {
  const char* scenario = std::getenv("QUORL_TEST_SCENARIO");
  return scenario && std::string(scenario) == "restart";
}

// The main window opens vault.html at 900×700 and is never smaller than 600×400. The icon is a
// 32×32 RGBA square with every byte 0xff. Only the main window holds the dialog-open and
// window-show grants.
fw::AppContext test_context() {
  return {
      .config = {.product_name = "Quorl Test",
                 .version = "0.4.1",
                 .identifier = "com.velun.quorl.frameworktest",
                 .windows = {{.label = "main",
                              .title = "Quorl Test",
                              .url = "vault.html",
                              .width = 900,
                              .height = 700,
                              .min_width = 600,
                              .min_height = 400}},
                 .content_security_policy =
                     "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:"},
      .default_window_icon = {.width = 32,
                              .height = 32,
                              .rgba = std::vector<std::uint8_t>(32 * 32 * 4, 0xff)},
      .page_api_scripts = fw::page_api::standard_scripts(),
      .permissions = {.grants = {{"plugin:dialog|open", "main"}, {"core:window|show", "main"}}},
      .assets = test_assets(),
  };
}

// In the restart scenario, the first boot finds no stored value (null) and answers "restart". The
// page then stores "restarted", so the relaunched process's boot sees a non-null value and answers
// "exit", ending the run after one restart. Every other scenario answers "stay".
fw::Reply boot(const fw::Request& request) {
  json stored = request.args.value("stored", json());
  log_line({{"event", "boot"},
            {"pid", getpid()},
            {"stored", stored},
            {"record", request.args.value("record", json())}});
  if (!restart_scenario()) return json("stay");
  return json(stored.is_null() ? "restart" : "exit");
}

// Answers whether the command name was known; an unknown name returns false to the framework.
// echo_later, emit and hide move the request into a runtime task and reply from there, after
// handle has returned. drop keeps the request without replying.
bool handle(fw::Request&& request) {
  const auto& name = request.command;
  const auto& args = request.args;
  if (name == "echo") {
    request.respond(args.value("value", json()));
  } else if (name == "echo_later") {
    // The lambda owns the moved request, so `request` is not touched again in this branch.
    request.app->runtime().spawn(
        [request = std::move(request)] { request.respond(request.args.value("value", json())); });
  } else if (name == "fail") {
    request.respond(fw::Reply(quorl::fail(args.value("message", std::string()))));
  } else if (name == "drop") {
    // Taken and never answered: the framework must still settle the page's call.
  } else if (name == "emit") {
    request.app->runtime().spawn([request = std::move(request)] {
      const auto& args = request.args;
      auto event = args.value("event", std::string());
      auto payload = args.value("payload", json());
      if (args.contains("window"))
        request.app->emit_to(args.value("window", std::string()), event, payload);
      else
        request.app->emit(event, payload);
      request.respond(json(nullptr));
    });
  } else if (name == "hide") {
    request.app->runtime().spawn([request = std::move(request)] {
      auto window = request.app->get_window("main");
      // Replies true or false by whether hide succeeded, and fails with "no main" when no window
      // has that label.
      request.respond(window ? fw::Reply(json(window->hide().has_value()))
                             : quorl::fail("no main"));
    });
  } else if (name == "boot") {
    request.respond(boot(request));
  } else if (name == "restart") {
    request.app->request_restart();
    request.respond(json(nullptr));
  } else if (name == "exit") {
    // Uses code 0 when none is given; the vault script asks for 7.
    request.app->request_exit(args.value("code", 0));
    request.respond(json(nullptr));
  } else if (name == "vault_has_notice") {
    request.respond(json(false));
  } else if (name == "folders") {
    request.respond(json{{"appData", request.app->app_data_dir()},
                         {"home", request.app->home_dir()},
                         {"resources", request.app->resource_dir()},
                         {"executable", request.app->executable_dir()}});
  } else {
    return false;
  }
  return true;
}

// Logs the later launch's arguments and working folder and brings the main window forward if it
// exists. It then emits the same data to the pages, where vault.js keeps it in window.received.
void on_second_launch(fw::AppHandle& app, std::vector<std::string> args, std::string cwd) {
  log_line({{"event", "second-instance"}, {"args", args}, {"cwd", cwd}});
  if (auto window = app.get_window("main")) {
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
  }
  app.emit("second-instance", {{"args", args}, {"cwd", cwd}});
}

void on_run_event(fw::AppHandle&, fw::RunEvent event) {
  // Indexed by the event's numeric value: 0 is "ready", 1 "exit-requested", 2 "exit".
  const char* names[] = {"ready", "exit-requested", "exit"};
  log_line({{"event", names[static_cast<int>(event)]}, {"pid", getpid()}});
}

}  // namespace
}  // namespace quorl::e2e

int main() {
  using namespace quorl;
  fw::Builder builder;
  // Later launches go to on_second_launch, setup logs this process's start, and every page command
  // goes to handle.
  builder.single_instance(e2e::on_second_launch)
      .dialog_plugin()
      .setup([](fw::AppHandle&) {
        e2e::log_line({{"event", "setup"}, {"pid", getpid()}});
      })
      .invoke_handler(e2e::handle);
  auto app = builder.build(e2e::test_context());
  // When build fails, its message is printed and the process exits with 1 without running.
  if (!app) {
    std::fprintf(stderr, "framework test application cannot start: %s\n", app.error().c_str());
    return 1;
  }
  (*app)->run(e2e::on_run_event);
}
