/*
 * Adds, edits, copies and removes browser environments in the stored data. Add and edit take their
 * values through settings_from and apply_settings, while copy duplicates an existing record under
 * a free name. Every command audits and commits the session last, so a failed check returns before
 * anything is committed. Add and copy also create the new environment's profile and log folders
 * before the record is stored.
 */
#include "commands/commands.h"
#include "commands/common.h"
#include "commands/environment_settings.h"
#include "ids.h"

namespace quorl::standin::commands {

namespace {

// "<name> 副本", then "<name> 副本 2", … until the name is free.
std::string copy_name(const Data& data, const std::string& name) {
  // Compares exactly, case included, against every environment's name.
  auto taken = [&](const std::string& candidate) {
    for (const auto& environment : data.environments) {
      if (environment.name == candidate) return true;
    }
    return false;
  };
  std::string candidate = name + " 副本";
  // For the name "Work": if "Work 副本" and "Work 副本 2" are taken, the loop ends at "Work 副本 3".
  for (int number = 2; taken(candidate); ++number) {
    candidate = name + " 副本 " + std::to_string(number);
  }
  return candidate;
}

}  // namespace

Answer env_add(Context& context, const Arguments& arguments) {
  // --locale and --window are not required here. When they are absent, apply_settings uses the
  // region's default locale and leaves the window size as initialized.
  QUORL_TRY(require_options(arguments, {"--name", "--region", "--node", "--scale", "--color"}));
  auto session = context.open_session();
  if (!session) return fail(session.error());
  Environment environment{.id = new_uuid(), .created_at = context.now};
  QUORL_TRY(apply_settings(session->data(), settings_from(arguments), environment));
  // Folders are created before the record is added, so a folder failure returns before the
  // environment is stored.
  QUORL_TRY(prepare_environment_folders(context.workspace, environment.id));

  session->audit("新建环境" + in_quotes(environment.name), context.now);
  // id and name are copied because push_back moves the environment out.
  const std::string id = environment.id;
  const std::string name = environment.name;
  session->data().environments.push_back(std::move(environment));
  QUORL_TRY(session->commit());
  return "环境编号 " + id + "\n已创建环境" + in_quotes(name) + "。";
}

Answer env_edit(Context& context, const Arguments& arguments) {
  // Both --locale and --window are required here, so settings_from always fills them. An empty
  // --locale falls back to the region's default, while an empty --window fails the size check.
  QUORL_TRY(require_options(
      arguments, {"--name", "--region", "--node", "--locale", "--window", "--scale", "--color"}));
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto environment = existing_environment(session->data(), arguments.positionals[0]);
  if (!environment) return fail(environment.error());
  // Checked on a copy: a refused change leaves the record as it was.
  Environment changed = **environment;
  QUORL_TRY(apply_settings(session->data(), settings_from(arguments), changed));
  **environment = std::move(changed);
  session->audit("修改环境" + in_quotes((*environment)->name), context.now);
  const std::string name = (*environment)->name;
  QUORL_TRY(session->commit());
  return "已保存环境" + in_quotes(name) + "。";
}

Answer env_copy(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto& data = session->data();
  auto original = existing_environment(data, arguments.positionals[0]);
  if (!original) return fail(original.error());

  // The configuration is copied; profile data and backups stay with the original.
  Environment copy = **original;
  copy.id = new_uuid();
  copy.name = copy_name(data, (*original)->name);
  copy.created_at = context.now;
  copy.backups.clear();
  QUORL_TRY(prepare_environment_folders(context.workspace, copy.id));
  session->audit("复制环境" + in_quotes((*original)->name) + "为" + in_quotes(copy.name),
                 context.now);
  const std::string id = copy.id;
  const std::string name = copy.name;
  data.environments.push_back(std::move(copy));
  QUORL_TRY(session->commit());
  return "环境编号 " + id + "\n已复制配置，新环境为" + in_quotes(name) + "。";
}

Answer env_remove(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto& data = session->data();
  auto environment = existing_environment(data, arguments.positionals[0]);
  if (!environment) return fail(environment.error());
  // A running environment is refused before anything is erased.
  if (is_running(context, (*environment)->id)) return fail("运行中的环境不能删除，请先停止");

  // Copied before erase_if, which invalidates the pointer.
  const std::string id = (*environment)->id;
  const std::string name = (*environment)->name;
  std::erase_if(data.environments, [&](const Environment& each) { return each.id == id; });
  session->audit("删除环境" + in_quotes(name), context.now);
  QUORL_TRY(session->commit());
  return "已删除环境" + in_quotes(name) + "。资料目录和备份仍保留在本机。";
}

}  // namespace quorl::standin::commands
