#include "harness/xdotool.h"

#include "support/process.h"

namespace quorl::e2e {

Result<std::string> xdotool(const std::vector<std::string>& args) {
  auto child = process::spawn({.program = "xdotool", .args = args});
  if (!child) return fail("xdotool: " + child.error());
  auto output = process::communicate(*child, std::nullopt);
  if (!output) return fail("xdotool: " + output.error());
  if (!process::exited_successfully(output->wait_status))
    return fail("xdotool failed: " + output->stderr_text);
  return output->stdout_text;
}

}  // namespace quorl::e2e
