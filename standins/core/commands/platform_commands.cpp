/*
 * Adds, edits and removes platforms, each holding a checked name and web address. apply_platform
 * does the checking and writes both fields only after both pass, so a failed check leaves the
 * record unchanged. Add builds the record before opening a session. Edit works on a copy and swaps
 * it in only on success. Remove refuses while any channel still points at the platform.
 */
#include <algorithm>

#include "commands/commands.h"
#include "commands/common.h"
#include "ids.h"
#include "support/text.h"
#include "validation.h"

namespace quorl::standin::commands {

namespace {

constexpr std::size_t kNameLimit = 100;

Status apply_platform(const Arguments& arguments, Platform& platform) {
  QUORL_TRY(require_options(arguments, {"--name", "--url"}));
  // The name is checked against kNameLimit. The address is made valid UTF-8 before
  // check_web_address sees it.
  auto name = checked_name(arguments.value("--name"), kNameLimit, "平台名称");
  if (!name) return fail(name.error());
  const std::string url = text::lossy_utf8(arguments.value("--url"));
  QUORL_TRY(check_web_address(url));
  platform.name = std::move(*name);
  platform.url = url;
  return {};
}

}  // namespace

Answer platform_add(Context& context, const Arguments& arguments) {
  // The id and timestamp are set here; apply_platform fills in the name and url.
  Platform platform{.id = new_uuid(), .created_at = context.now};
  QUORL_TRY(apply_platform(arguments, platform));
  auto session = context.open_session();
  if (!session) return fail(session.error());
  session->audit("新建平台" + in_quotes(platform.name), context.now);
  // The answer is built before the move, since platform is moved into the list afterwards.
  const std::string answer =
      "平台编号 " + platform.id + "\n已保存平台" + in_quotes(platform.name) + "。";
  session->data().platforms.push_back(std::move(platform));
  QUORL_TRY(session->commit());
  return answer;
}

Answer platform_edit(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto platform = existing_platform(session->data(), arguments.positionals[0]);
  if (!platform) return fail(platform.error());
  // Editing a copy keeps the stored platform intact if apply_platform fails.
  Platform changed = **platform;
  QUORL_TRY(apply_platform(arguments, changed));
  **platform = std::move(changed);
  session->audit("修改平台" + in_quotes((*platform)->name), context.now);
  const std::string answer = "已保存平台" + in_quotes((*platform)->name) + "。";
  QUORL_TRY(session->commit());
  return answer;
}

Answer platform_remove(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto& data = session->data();
  auto platform = existing_platform(data, arguments.positionals[0]);
  if (!platform) return fail(platform.error());
  const std::string id = (*platform)->id;
  const std::string name = (*platform)->name;
  // Channels keep a platform id, so the platform is kept while any channel refers to it, and the
  // count (for example 2) appears in the message.
  const auto channels = std::count_if(data.channels.begin(), data.channels.end(),
                                      [&](const Channel& each) { return each.platform_id == id; });
  if (channels > 0) {
    return fail("平台" + in_quotes(name) + "还有 " + std::to_string(channels) +
                " 个渠道，请先调整或删除这些渠道");
  }
  std::erase_if(data.platforms, [&](const Platform& each) { return each.id == id; });
  session->audit("删除平台" + in_quotes(name), context.now);
  QUORL_TRY(session->commit());
  return "已删除平台" + in_quotes(name) + "。";
}

}  // namespace quorl::standin::commands
