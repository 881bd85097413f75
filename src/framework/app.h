#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/runtime.h"
#include "support/result.h"

namespace quorl::fw {

using json = nlohmann::json;

// A window of the application, found by its label. Its operations may be called from any
// thread; the back end carries them to the main thread.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  [[nodiscard]] virtual Status show() = 0;
  [[nodiscard]] virtual Status hide() = 0;
  [[nodiscard]] virtual Status unminimize() = 0;
  [[nodiscard]] virtual Status set_focus() = 0;
};

// The application handle that commands, hooks and background work receive.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  // Sends an event to every page, or to the pages of one window.
  virtual void emit(std::string_view event, const json& payload) = 0;
  virtual void emit_to(std::string_view window_label, std::string_view event,
                       const json& payload) = 0;
  // Ends the event loop; the exit event follows, then the process ends or starts anew.
  virtual void request_exit(int code) = 0;
  virtual void request_restart() = 0;

  virtual std::filesystem::path app_data_dir() const = 0;
  virtual std::filesystem::path home_dir() const = 0;
  virtual std::filesystem::path resource_dir() const = 0;
  // The folder of the running executable (empty when the system cannot tell).
  virtual std::filesystem::path executable_dir() const = 0;

  virtual Runtime& runtime() = 0;
};

// What a command answers: a JSON value (null for no value) or one message for the page. The
// value keeps its members in the order the command wrote them (records with a fixed order);
// objects built as `json` arrive sorted.
using ReplyValue = nlohmann::ordered_json;
using Reply = Result<ReplyValue>;

// One request from a page, as the framework delivers it to the command handler.
struct Request {
  std::string command;
  json args;
  std::string window_label;
  AppHandle* app = nullptr;
  // Answers the calling page; call it exactly once, from any thread.
  std::function<void(Reply)> respond;
};

// Answers true when it took the request (the reply follows), false for an unknown name.
using CommandHandler = std::function<bool(Request&&)>;

enum class RunEvent { Ready, ExitRequested, Exit };

}  // namespace quorl::fw
