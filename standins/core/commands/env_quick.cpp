/*
 * Creates an environment in one step from a network node, either one already stored or one
 * imported from a share link or QR image. The link is obtained and checked before a session opens.
 * The node's region then fixes the environment's region and locale, and a blank name is replaced
 * by the first free numbered name for that region.
 */
#include "commands/commands.h"
#include "commands/common.h"
#include "commands/node_import.h"
#include "ids.h"
#include "regions.h"
#include "support/text.h"
#include "validation.h"

namespace quorl::standin::commands {

namespace {

// "<region name> <n>" with the smallest n that no environment uses yet.
std::string automatic_name(const Data& data, const std::string& region) {
  const std::string prefix = region_name(region) + " ";
  for (int number = 1;; ++number) {
    const std::string candidate = prefix + std::to_string(number);
    bool taken = false;
    // With region name R, "R 1" is tried first; if only "R 1" is taken, "R 2" is returned.
    for (const auto& environment : data.environments) taken |= environment.name == candidate;
    if (!taken) return candidate;
  }
}

}  // namespace

Answer env_quick(Context& context, const Arguments& arguments) {
  std::string name;
  if (!text::is_blank(arguments.value("--name"))) {
    // Uses the same 80 limit and label that apply_settings uses for environment names.
    auto checked = checked_name(arguments.value("--name"), 80, "环境名称");
    if (!checked) return fail(checked.error());
    name = std::move(*checked);
  }
  // --node cannot be combined with --link or --qr; without --node, the link comes from
  // share_link_from.
  if (arguments.has("--node") && (arguments.has("--link") || arguments.has("--qr"))) {
    return fail("请只给出一个节点来源：--node、--link - 或 --qr 图片");
  }
  std::optional<ShareLink> link;
  if (!arguments.has("--node")) {
    auto given = share_link_from(context, arguments);
    if (!given) return fail(given.error());
    link = std::move(*given);
  }

  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto& data = session->data();
  std::string report;
  std::string node_id;
  if (link) {
    node_id = add_imported_node(*session, context, {.link = *link});
    const Node& node = *find_by_id(data.nodes, node_id);
    report = "已导入节点" + in_quotes(node.name) + "（" + region_name(node.region) + " · " +
             kind_label(node.kind) + "）。\n";
  } else {
    auto node = existing_node(data, arguments.value("--node"));
    if (!node) return fail(node.error());
    node_id = (*node)->id;
  }

  // The node is looked up by id in both branches, so one reference serves the rest of the
  // function.
  const Node& node = *find_by_id(data.nodes, node_id);
  const auto* region = find_region(node.region);
  Environment environment{
      .id = new_uuid(),
      .name = name.empty() ? automatic_name(data, node.region) : name,
      .region = node.region,
      .node_id = node.id,
      .locale = region != nullptr ? std::string(region->default_locale) : "en-US",
      .created_at = context.now,
  };
  QUORL_TRY(prepare_environment_folders(context.workspace, environment.id));
  report += "已创建环境" + in_quotes(environment.name) + "，使用节点" + in_quotes(node.name) + "。";
  session->audit("新建环境" + in_quotes(environment.name), context.now);
  const std::string id = environment.id;
  data.environments.push_back(std::move(environment));
  QUORL_TRY(session->commit());
  return "环境编号 " + id + "\n" + report;
}

}  // namespace quorl::standin::commands
