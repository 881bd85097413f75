/*
 * Registers the sing-box proxy engine and records the prepared Chrome version, each as an audited
 * change to the stored data that is then committed.
 */
#include <unistd.h>

#include "commands/commands.h"
#include "commands/common.h"
#include "commands/report_values.h"
#include "sha256_file.h"

namespace quorl::standin::commands {

// Registers the proxy engine program with its digest; every start compares the digest
// again, so a changed file is refused.
Answer core_set(Context& context, const Arguments& arguments) {
  // All checks on the file run before a session is opened: absolute path, regular file, executable
  // for this process, then its SHA-256. A refused program therefore changes nothing.
  const std::filesystem::path program = arguments.positionals[0];
  if (!program.is_absolute()) return fail("请选择 sing-box 程序的绝对路径");
  std::error_code error;
  if (!std::filesystem::is_regular_file(program, error)) {
    return fail("找不到 sing-box 程序：" + program.string());
  }
  if (::access(program.c_str(), X_OK) != 0) return fail("不是可执行程序：" + program.string());
  auto digest = sha256_of_file(program);
  if (!digest) return fail(digest.error());

  auto session = context.open_session();
  if (!session) return fail(session.error());
  // The whole ProxyCore is replaced, so a new registration drops the previous path and digest.
  session->data().proxy_core = ProxyCore{
      .path = program.string(), .sha256 = *digest, .expected_version = kExpectedProxyVersion};
  session->audit("登记网络组件 sing-box", context.now);
  QUORL_TRY(session->commit());
  return "已登记网络组件：" + program.string();
}

Answer chrome_prepare(Context& context, const Arguments&) {
  // Refused unless context.control.browser_preparation is set.
  if (!context.control.browser_preparation) return fail("当前系统不需要准备浏览器文件");
  auto session = context.open_session();
  if (!session) return fail(session.error());
  session->data().chrome_version = kPreparedChromeVersion;
  session->audit("准备浏览器文件", context.now);
  QUORL_TRY(session->commit());
  return std::string("已准备浏览器文件：Google Chrome ") + kPreparedChromeVersion;
}

}  // namespace quorl::standin::commands
