#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "support/result.h"

namespace quorl::app {

using json = nlohmann::json;

// Takes a command's arguments out of one request, in the order they are asked for. The first
// argument that cannot be taken is remembered; every later one is not looked at.
class Args {
 public:
  Args(const fw::Request& request) : request_(request) {}

  std::string text(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  bool flag(std::string_view key);
  json value(std::string_view key);
  json array(std::string_view key);

  fw::AppHandle& app() { return *request_.app; }
  const std::string& window() const { return request_.window_label; }

  bool ok() const { return !error_; }
  // "invalid args `{key}` for command `{command}`: {reason}"
  const std::string& error() const { return *error_; }

 private:
  const json* member(std::string_view key);
  void refuse(std::string_view key, std::string reason);
  template <class T, class Accept, class Convert>
  T take(std::string_view key, std::string_view expected, Accept accept, Convert convert);

  const fw::Request& request_;
  std::optional<std::string> error_;
};

enum class Run { Sync, Async };

// A command's body: takes its arguments (returning args.error() when !args.ok()), runs and
// answers the reply.
using Body = std::function<fw::Reply(Args&)>;

struct Command {
  std::string name;
  Run run;
  Body body;
};

class CommandTable {
 public:
  void add(Command command);
  const Command* find(std::string_view name) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// Result conversion: text becomes a JSON string, no value null, a boolean stays one.
fw::Reply reply(Result<std::string> result);
fw::Reply reply(Status result);
fw::Reply reply(Result<bool> result);
fw::Reply reply(Result<json> result);

}  // namespace quorl::app
