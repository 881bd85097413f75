/*
 * Exports a JSON report to a new file. proxy_check hashes the registered engine again, and summary
 * combines that result with versions, runtime details and record counts. diagnostics_export checks
 * the target path, writes the text atomically, then audits and commits.
 */
#include "commands/commands.h"
#include "commands/common.h"
#include "commands/report_values.h"
#include "sha256_file.h"

// The diagnostics summary: versions, platform, what this program implements, counts and the
// proxy engine's digest check. No record name, server address or credential goes into it.
namespace quorl::standin::commands {

namespace {

using nlohmann::json;

json proxy_check(const Data& data) {
  // With no registered path, only the registered flag is reported. Otherwise the file is hashed
  // again now, and a failed read gives a null currentSha256 and matches false.
  if (data.proxy_core.path.empty()) return {{"registered", false}};
  auto current = sha256_of_file(data.proxy_core.path);
  return {{"registered", true},
          {"path", data.proxy_core.path},
          {"expectedVersion", data.proxy_core.expected_version},
          {"sha256", data.proxy_core.sha256},
          {"currentSha256", current ? json(*current) : json(nullptr)},
          {"matches", current && *current == data.proxy_core.sha256}};
}

json summary(const Context& context, const Data& data) {
  return {
      {"generatedAt", context.now},
      {"version", program_version()},
      {"runtime", runtime_json(context)},
      {"implementation",
       {{"regionDetection", "offline"},
        {"nodeCheck", "loopback-only"},
        {"qrImport", true},
        {"backupExport", "unencrypted-folder"}}},
      {"counts",
       {{"environments", data.environments.size()},
        {"nodes", data.nodes.size()},
        {"platforms", data.platforms.size()},
        {"channels", data.channels.size()}}},
      {"proxyCore", proxy_check(data)},
      {"bundledCore", context.control.bundled_core},
  };
}

}  // namespace

Answer diagnostics_export(Context& context, const Arguments& arguments) {
  const std::filesystem::path file = arguments.positionals[0];
  if (!file.is_absolute()) return fail("请选择绝对路径的保存位置");
  std::error_code error;
  // An error from is_directory counts as a missing folder.
  if (!std::filesystem::is_directory(file.parent_path(), error)) {
    return fail("保存目录不存在：" + file.parent_path().string());
  }
  // symlink_status is used so that a symlink at the target, even a dangling one, counts as
  // existing and is left alone.
  if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
    return fail("文件已存在，没有覆盖：" + file.string());
  }

  auto session = context.open_session();
  if (!session) return fail(session.error());
  const std::string text = summary(context, session->data()).dump(2);
  // The file is written before the audit entry is added and the session committed.
  QUORL_TRY(write_atomically({.target = file, .content = text}));
  session->audit("导出诊断摘要", context.now);
  QUORL_TRY(session->commit());
  return "已导出本地诊断摘要：" + file.string();
}

}  // namespace quorl::standin::commands
