#pragma once

#include <cstdint>
#include <string>

#include "command_line.h"
#include "control.h"
#include "store.h"
#include "support/result.h"
#include "workspace.h"

namespace quorl::standin {

// What every command receives besides its own arguments.
struct Context {
  Workspace workspace;
  Control control;
  // Everything that came on standard input; read only for an option whose value is "-".
  std::string input;
  std::int64_t now = 0;  // seconds since 1970

  [[nodiscard]] Result<Session> open_session() const {
    return Session::open(workspace, control.crash);
  }
};

// The value of an option that must be "-": the standard input without the one line feed
// the client adds. `what` names the value in the messages.
[[nodiscard]] Result<std::string> value_from_input(const Context& context,
                                                   const Arguments& arguments,
                                                   std::string_view option, std::string_view what);

}  // namespace quorl::standin
