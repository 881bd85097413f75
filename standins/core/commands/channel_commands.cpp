/*
 * Creates, edits and removes channel records, each tied to one platform and one browser
 * environment. Every command opens a session, changes session->data().channels, writes an audit
 * line and commits. An error at any step returns before commit is reached. apply_channel holds the
 * checks shared by add and edit, and writes the fields only when all of them pass.
 */
#include "commands/commands.h"
#include "commands/common.h"
#include "ids.h"
#include "support/text.h"
#include "validation.h"

namespace quorl::standin::commands {

namespace {

constexpr std::size_t kNameLimit = 100;
constexpr std::size_t kNoteLimit = 2000;

// Checks run in a fixed order, and the first failure is the message returned. Nothing in channel
// is assigned until every check has passed, so a caller may hand it a record that it will discard
// on failure. All four options must be given, though --note may be empty.
Status apply_channel(Data& data, const Arguments& arguments, Channel& channel) {
  QUORL_TRY(require_options(arguments, {"--name", "--platform", "--env", "--note"}));
  auto name = checked_name(arguments.value("--name"), kNameLimit, "渠道名称");
  if (!name) return fail(name.error());
  if (arguments.value("--platform").empty()) return fail("请选择所属平台。");
  auto platform = existing_platform(data, arguments.value("--platform"));
  if (!platform) return fail(platform.error());
  if (arguments.value("--env").empty()) return fail("请选择关联的浏览器环境。");
  auto environment = existing_environment(data, arguments.value("--env"));
  if (!environment) return fail(environment.error());
  // The note goes through lossy_utf8 before its length is checked, so the limit applies to the
  // converted text, which is the text that is stored.
  const std::string note = text::lossy_utf8(arguments.value("--note"));
  QUORL_TRY(check_text_length(note, kNoteLimit, "备注"));
  channel.name = std::move(*name);
  channel.platform_id = (*platform)->id;
  channel.environment_id = (*environment)->id;
  channel.note = note;
  return {};
}

}  // namespace

Answer channel_add(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  Channel channel{.id = new_uuid(), .created_at = context.now};
  QUORL_TRY(apply_channel(session->data(), arguments, channel));
  session->audit("新建渠道" + in_quotes(channel.name), context.now);
  // The answer is built here because push_back below moves channel out.
  const std::string answer =
      "渠道编号 " + channel.id + "\n已保存渠道" + in_quotes(channel.name) + "。";
  session->data().channels.push_back(std::move(channel));
  QUORL_TRY(session->commit());
  return answer;
}

Answer channel_edit(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto channel = existing_channel(session->data(), arguments.positionals[0]);
  if (!channel) return fail(channel.error());
  Channel changed = **channel;
  QUORL_TRY(apply_channel(session->data(), arguments, changed));
  **channel = std::move(changed);
  session->audit("修改渠道" + in_quotes((*channel)->name), context.now);
  const std::string answer = "已保存渠道" + in_quotes((*channel)->name) + "。";
  QUORL_TRY(session->commit());
  return answer;
}

Answer channel_remove(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto& data = session->data();
  auto channel = existing_channel(data, arguments.positionals[0]);
  if (!channel) return fail(channel.error());
  const std::string id = (*channel)->id;
  const std::string name = (*channel)->name;
  // The id and name are copied first, because erase_if invalidates the pointer returned by
  // existing_channel.
  std::erase_if(data.channels, [&](const Channel& each) { return each.id == id; });
  session->audit("删除渠道" + in_quotes(name), context.now);
  QUORL_TRY(session->commit());
  return "已删除渠道" + in_quotes(name) + "。环境、登录资料和备份均保留。";
}

}  // namespace quorl::standin::commands
