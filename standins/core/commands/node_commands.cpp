/*
 * Handles the manual node commands: adding a SOCKS5 or HTTP node, renaming or moving it, removing
 * it, and setting its credential. Each command checks its options before opening a session,
 * changes the session's nodes and secrets, appends an audit entry, and commits. Any failure
 * returns before the commit, so nothing is written. Credentials live in the session's secrets,
 * keyed by node id and kept apart from the node records. Edit and remove first look up which
 * environments refer to the node's id.
 */
#include <algorithm>

#include "commands/commands.h"
#include "commands/common.h"
#include "commands/node_import.h"
#include "ids.h"
#include "validation.h"

namespace quorl::standin::commands {

namespace {

// These kinds take a username and password directly; other kinds get their credential only from a
// share link.
bool is_manual_kind(std::string_view kind) {
  return kind == "socks5" || kind == "http";
}

// Names of the environments that use the node, joined for a message.
std::string users_of(const Data& data, const std::string& node_id,
                     const std::string& except_region = {}) {
  // Environments in except_region are skipped, so an empty except_region counts every user. For
  // example, with environments A (region us) and B (region jp) on the node and except_region "jp",
  // the result names only A.
  std::string names;
  for (const auto& environment : data.environments) {
    if (environment.node_id != node_id) continue;
    if (!except_region.empty() && environment.region == except_region) continue;
    // The separator goes before every name but the first, so a single user gives just its quoted
    // name.
    names += (names.empty() ? "" : "、") + in_quotes(environment.name);
  }
  return names;
}

// The username must be non-empty. The password comes only through value_from_input, so --password
// must be "-".
Result<Secret> user_and_password(const Context& context, const Arguments& arguments) {
  if (arguments.value("--username").empty()) return fail("用户名不能为空");
  auto password = value_from_input(context, arguments, "--password", "密码");
  if (!password) return fail(password.error());
  return Secret{.username = arguments.value("--username"), .password = std::move(*password)};
}

}  // namespace

Answer node_add(Context& context, const Arguments& arguments) {
  QUORL_TRY(require_options(arguments, {"--name", "--region", "--kind", "--host", "--port"}));
  auto name = checked_name(arguments.value("--name"), 80, "节点名称");
  if (!name) return fail(name.error());
  auto region = checked_region(arguments.value("--region"));
  if (!region) return fail(region.error());
  const std::string kind = arguments.value("--kind");
  if (!is_manual_kind(kind)) {
    return fail("手动添加只支持 socks5 或 http；Shadowsocks 和 VLESS 节点请从链接导入");
  }
  auto host = checked_host(arguments.value("--host"));
  if (!host) return fail(host.error());
  auto port = checked_port(arguments.value("--port"));
  if (!port) return fail(port.error());
  // Username and password come as a pair. One without the other is refused, and giving neither
  // means the node is stored without a credential.
  if (arguments.has("--username") != arguments.has("--password")) {
    return fail("--username 和 --password - 须一起给出");
  }
  std::optional<Secret> secret;
  if (arguments.has("--username")) {
    auto given = user_and_password(context, arguments);
    if (!given) return fail(given.error());
    secret = std::move(*given);
  }

  auto session = context.open_session();
  if (!session) return fail(session.error());
  // The node is built only after the session opens, and the secret below is stored under this new
  // id.
  Node node{.id = new_uuid(),
            .name = *name,
            .region = *region,
            .kind = kind,
            .host = *host,
            .port = *port,
            .created_at = context.now};
  if (secret) session->secrets()[node.id] = std::move(*secret);
  session->audit("添加节点" + in_quotes(node.name), context.now);
  // The id is copied first because node is moved into the list on the next line.
  const std::string id = node.id;
  session->data().nodes.push_back(std::move(node));
  QUORL_TRY(session->commit());
  return "节点编号 " + id + "\n已添加节点" + in_quotes(*name) + "（" + region_name(*region) +
         " · " + kind_label(kind) + "）。";
}

Answer node_edit(Context& context, const Arguments& arguments) {
  QUORL_TRY(require_options(arguments, {"--name", "--region"}));
  auto name = checked_name(arguments.value("--name"), 80, "节点名称");
  if (!name) return fail(name.error());
  auto region = checked_region(arguments.value("--region"));
  if (!region) return fail(region.error());

  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto node = existing_node(session->data(), arguments.positionals[0]);
  if (!node) return fail(node.error());
  // An environment and its node share one region; moving the node would break that.
  if (const auto users = users_of(session->data(), (*node)->id, *region); !users.empty()) {
    return fail("节点正被其他地区的环境使用：" + users + "。请先为这些环境换用其他节点");
  }
  (*node)->name = *name;
  (*node)->region = *region;
  session->audit("修改节点" + in_quotes(*name), context.now);
  QUORL_TRY(session->commit());
  return "已保存节点" + in_quotes(*name) + "。";
}

Answer node_remove(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto& data = session->data();
  auto node = existing_node(data, arguments.positionals[0]);
  if (!node) return fail(node.error());
  if (const auto users = users_of(data, (*node)->id); !users.empty()) {
    return fail("节点" + in_quotes((*node)->name) + "仍被环境使用：" + users +
                "。请先为这些环境换用其他节点");
  }
  // Name and id are copied because erase_if destroys the record that *node points to.
  const std::string name = (*node)->name;
  const std::string id = (*node)->id;
  std::erase_if(data.nodes, [&](const Node& each) { return each.id == id; });
  // The credential is removed with the node, so no secret is left under an id that no node has.
  session->secrets().erase(id);
  session->audit("删除节点" + in_quotes(name), context.now);
  QUORL_TRY(session->commit());
  return "已删除节点" + in_quotes(name) + "及其认证。";
}

Answer node_auth(Context& context, const Arguments& arguments) {
  // The booleans add as 0 or 1, so sources counts how many of the four ways were given, and
  // exactly one is accepted. --password is not counted because it only pairs with --username.
  const int sources = arguments.has_flag("--none") + arguments.has("--username") +
                      arguments.has("--link") + arguments.has("--qr");
  if (sources != 1) return fail("请给出一种认证方式：--none、--username、--link 或 --qr");
  if (arguments.has("--password") && !arguments.has("--username")) {
    return fail("--password - 须和 --username 一起给出");
  }
  if (arguments.has("--username") && !arguments.has("--password")) {
    return fail("--username 须和 --password - 一起给出");
  }

  // Read and check what came before taking the lock: decoding a picture may take a moment.
  std::optional<Secret> secret;
  std::optional<ShareLink> link;
  // The credential is a username pair or, unless --none is given, a share link from --link or
  // --qr. With --none both stay empty, and the stored credential is erased below.
  if (arguments.has("--username")) {
    auto given = user_and_password(context, arguments);
    if (!given) return fail(given.error());
    secret = std::move(*given);
  } else if (!arguments.has_flag("--none")) {
    auto given = share_link_from(context, arguments);
    if (!given) return fail(given.error());
    link = std::move(*given);
  }

  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto node = existing_node(session->data(), arguments.positionals[0]);
  if (!node) return fail(node.error());
  Node& target = **node;
  if (link) {
    if (is_manual_kind(target.kind)) return fail("SOCKS5 / HTTP 节点请用用户名和密码设置认证");
    // The link must describe the same server, port and protocol as the node, so a link for a
    // different node cannot overwrite this node's credential.
    if (link->kind != target.kind || link->host != target.host || link->port != target.port) {
      return fail("链接的服务器、端口或协议与节点" + in_quotes(target.name) +
                  "不一致，认证没有保存");
    }
    apply_link(*session, target, *link);
  } else {
    if (!is_manual_kind(target.kind)) {
      return fail("Shadowsocks / VLESS 节点的认证来自节点链接，请粘贴同一服务器的完整链接");
    }
    if (secret) {
      session->secrets()[target.id] = std::move(*secret);
    } else {
      session->secrets().erase(target.id);
    }
  }
  session->audit("设置节点" + in_quotes(target.name) + "的认证", context.now);
  const std::string name = target.name;
  QUORL_TRY(session->commit());
  // --none is the one path where neither a secret nor a link was set and the stored credential was
  // erased.
  if (arguments.has_flag("--none")) return "已设置节点" + in_quotes(name) + "无需认证。";
  return "已保存节点" + in_quotes(name) + "的认证，请重新检测出口。";
}

}  // namespace quorl::standin::commands
