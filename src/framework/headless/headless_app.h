#pragma once

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/context.h"
#include "framework/shared/request_routing.h"

namespace quorl::fw {

// The framework without a screen: the same application handle, driven in-process by tests,
// recording the events it sends and the window operations it is asked for.
class HeadlessApp : public AppHandle {
 public:
  struct Options {
    std::filesystem::path app_data_dir;
    std::filesystem::path home_dir;
    std::filesystem::path resource_dir;
    std::filesystem::path executable_dir;
    std::vector<std::string> windows{"main"};
    // The framework commands each window may call.
    PermissionTable permissions;
  };
  struct Event {
    std::string window;  // empty: sent to every page
    std::string name;
    json payload;
  };

  explicit HeadlessApp(Options options);
  ~HeadlessApp() override;

  std::shared_ptr<Window> get_window(std::string_view label) override;
  void emit(std::string_view event, const json& payload) override;
  void emit_to(std::string_view window_label, std::string_view event, const json& payload) override;
  void request_exit(int code) override;
  void request_restart() override;
  std::filesystem::path app_data_dir() const override { return options_.app_data_dir; }
  std::filesystem::path home_dir() const override { return options_.home_dir; }
  std::filesystem::path resource_dir() const override { return options_.resource_dir; }
  std::filesystem::path executable_dir() const override { return options_.executable_dir; }
  Runtime& runtime() override { return runtime_; }
  void set_handler(CommandHandler handler) { handler_ = std::move(handler); }

  // Posts a request as a page of `window` (of `origin`) would, through the same bridge as the
  // GTK back end; answers the encoded reply the page would receive.
  std::future<std::string> post(std::string window, std::string text,
                                PageOrigin origin = PageOrigin::Own);
  // Calls a command as the page of `window` would, through post(): the reply as the page reads
  // it, the value's members in the order they arrived.
  std::future<Reply> invoke(std::string window, std::string command, json args);
  // invoke, waiting at most `limit` for the reply: a reply that does not come in time is a
  // failure that says so, so a command that hangs fails its test instead of hanging it.
  Reply call(std::string window, std::string command, json args,
             std::chrono::milliseconds limit = std::chrono::seconds(60));

  std::vector<Event> events() const;
  std::vector<std::string> window_operations() const;  // "main:show", "main:hide", …
  bool restart_requested() const;
  std::optional<int> exit_code() const;
  // Waits until `count` events have been sent in all; false when `timeout` passes first.
  bool wait_for_events(size_t count, std::chrono::milliseconds timeout) const;
  bool wait_for_restart(std::chrono::milliseconds timeout) const;

 private:
  class HeadlessWindow;
  void record_operation(std::string operation);
  void serve(std::string_view window, std::string_view text, PageOrigin origin,
             std::function<void(std::string)> send);

  Options options_;
  CommandHandler handler_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::string> operations_;
  bool restart_ = false;
  std::optional<int> exit_code_;
  std::vector<std::shared_ptr<Window>> windows_;
  Runtime runtime_;  // last: its threads end before the records above go
};

}  // namespace quorl::fw
