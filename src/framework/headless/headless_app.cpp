/*
 * Runs the application handle without a screen, for tests. Each window named in the options is a
 * HeadlessWindow that records operations as "label:operation" and always succeeds. Events, window
 * operations, exit and restart requests are stored under one mutex, and every change notifies
 * changed_, which wakes the wait_for_* helpers. Requests go through serve_page_request, the shared
 * bridge, with the handler set by set_handler and the options' permission table. post answers the
 * raw encoded reply, invoke decodes it into a Reply, and call adds a time limit.
 */
#include "framework/headless/headless_app.h"

#include "framework/shared/page_bridge.h"

namespace quorl::fw {

class HeadlessApp::HeadlessWindow : public Window {
 public:
  HeadlessWindow(HeadlessApp& app, std::string label) : app_(app), label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  // Each operation only records "<label>:<operation>" and returns an empty Status.
  Status show() override { return record("show"); }
  Status hide() override { return record("hide"); }
  Status unminimize() override { return record("unminimize"); }
  Status set_focus() override { return record("focus"); }

 private:
  Status record(std::string_view operation) {
    app_.record_operation(label_ + ":" + std::string(operation));
    return {};
  }
  HeadlessApp& app_;
  std::string label_;
};

// The window set is fixed here; with duplicate labels get_window finds the first.
HeadlessApp::HeadlessApp(Options options) : options_(std::move(options)) {
  for (const auto& label : options_.windows)
    windows_.push_back(std::make_shared<HeadlessWindow>(*this, label));
}

HeadlessApp::~HeadlessApp() {
  // Runs in the destructor body so runtime threads end while every other member still exists.
  runtime_.shutdown();
}

// A linear search; an unknown label gives nullptr.
std::shared_ptr<Window> HeadlessApp::get_window(std::string_view label) {
  for (const auto& window : windows_)
    if (window->label() == label) return window;
  return nullptr;
}

void HeadlessApp::emit(std::string_view event, const json& payload) {
  std::lock_guard lock(mutex_);
  // An empty window label marks an event sent to every page.
  events_.push_back({"", std::string(event), payload});
  changed_.notify_all();
}

void HeadlessApp::emit_to(std::string_view window_label, std::string_view event,
                          const json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(window_label), std::string(event), payload});
  changed_.notify_all();
}

void HeadlessApp::request_exit(int code) {
  std::lock_guard lock(mutex_);
  exit_code_ = code;
  changed_.notify_all();
}

void HeadlessApp::request_restart() {
  std::lock_guard lock(mutex_);
  restart_ = true;
  changed_.notify_all();
}

void HeadlessApp::record_operation(std::string operation) {
  std::lock_guard lock(mutex_);
  operations_.push_back(std::move(operation));
  changed_.notify_all();
}

void HeadlessApp::serve(std::string_view window, std::string_view text, PageOrigin origin,
                        std::function<void(std::string)> send) {
  // Passing this app lets commands reach emit, the windows and the runtime, as they would in the
  // GTK back end.
  serve_page_request({.handler = handler_, .permissions = options_.permissions, .app = this},
                     {.text = text, .window = window, .origin = origin}, std::move(send));
}

std::future<std::string> HeadlessApp::post(std::string window, std::string text,
                                           PageOrigin origin) {
  // The promise sits behind a shared_ptr because std::function needs a copyable callable and
  // std::promise is move-only.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto reply = promise->get_future();
  serve(window, text, origin,
        [promise](std::string encoded) { promise->set_value(std::move(encoded)); });
  return reply;
}

std::future<Reply> HeadlessApp::invoke(std::string window, std::string command, json args) {
  // As the page API writes it; the text a page sends is always valid UTF-8.
  auto text = json{{"command", std::move(command)}, {"args", std::move(args)}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  auto promise = std::make_shared<std::promise<Reply>>();
  auto reply = promise->get_future();
  serve(window, text, PageOrigin::Own, [promise](std::string encoded) {
    auto envelope = ReplyValue::parse(encoded);
    // An envelope with "error" becomes a failure carrying that message; otherwise its "value"
    // member is the reply.
    if (envelope.contains("error"))
      promise->set_value(fail(envelope["error"].get<std::string>()));
    else
      promise->set_value(std::move(envelope["value"]));
  });
  return reply;
}

Reply HeadlessApp::call(std::string window, std::string command, json args,
                        std::chrono::milliseconds limit) {
  auto reply = invoke(std::move(window), command, std::move(args));
  // On timeout the request keeps running and its late reply goes only to the abandoned promise.
  // With the default limit the message reads "Command x gave no reply within 60000 ms".
  if (reply.wait_for(limit) != std::future_status::ready)
    return fail("Command " + command + " gave no reply within " + std::to_string(limit.count()) +
                " ms");
  return reply.get();
}

std::vector<HeadlessApp::Event> HeadlessApp::events() const {
  std::lock_guard lock(mutex_);
  // A copy, so callers read a snapshot while other threads keep emitting.
  return events_;
}

std::vector<std::string> HeadlessApp::window_operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

bool HeadlessApp::restart_requested() const {
  std::lock_guard lock(mutex_);
  return restart_;
}

std::optional<int> HeadlessApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

bool HeadlessApp::wait_for_events(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // `count` is the total sent since start, not new ones: 0 returns true at once, and after 3
  // events waiting for 2 also does.
  return changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
}

bool HeadlessApp::wait_for_restart(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return restart_; });
}

}  // namespace quorl::fw
