/*
 * Checks a stored node by trying a TCP connection to its host and port on this machine, then
 * records the outcome in the audit log. node_check reads the node and confirms its credential
 * under one session, and closes that session. It then probes a copy of the node. Last, it opens a
 * fresh session to write the audit entry, but only when the node still exists.
 */
#include "commands/commands.h"
#include "commands/common.h"
#include "loopback_probe.h"

namespace quorl::standin::commands {

namespace {

// probe_tcp gets this as the limit for one connection attempt, three seconds.
constexpr std::chrono::milliseconds kConnectTimeout{3000};

// For these kinds the credential comes from a share link, so a missing entry in the session's
// secrets stops the check before any connection is tried.
bool needs_credential(const Node& node) {
  return node.kind == "shadowsocks" || node.kind == "vless";
}

// The check itself; it never leaves the machine.
Answer probe(const Node& node) {
  const std::string server = node.host + ":" + std::to_string(node.port);
  const auto address = loopback_address(node.host);
  // When loopback_address gives no address, the probe fails at once and no connection is
  // attempted.
  if (!address) {
    return fail("离线检测只连接 127.0.0.0/8 上的节点，没有检测 " + server + " 的出口");
  }
  if (auto reached = probe_tcp(*address, node.port, kConnectTimeout); !reached) {
    return fail("无法连接节点 " + server + "：" + reached.error());
  }
  return "节点「" + node.name + "」核对通过：已连接 " + *address + ":" + std::to_string(node.port) +
         " · 地区 " + region_name(node.region) + "（离线检测，未核对出口 IP）";
}

}  // namespace

Answer node_check(Context& context, const Arguments& arguments) {
  Node node;
  {
    auto session = context.open_session();
    if (!session) return fail(session.error());
    auto found = existing_node(session->data(), arguments.positionals[0]);
    if (!found) return fail(found.error());
    // The node is copied out so it stays usable after the first session's scope closes.
    node = **found;
    if (needs_credential(node) && !session->secrets().contains(node.id)) {
      return fail("节点" + in_quotes(node.name) + "还没有认证信息，请粘贴完整节点链接");
    }
  }

  // The connection is tried without holding the workspace lock.
  Answer outcome = probe(node);

  auto session = context.open_session();
  if (!session) return fail(session.error());
  // The node may have been removed while the probe ran without the lock. In that case nothing is
  // audited or committed, but the probe's outcome is still returned.
  if (find_by_id(session->data().nodes, node.id) != nullptr) {
    session->audit("检测节点" + in_quotes(node.name) + "：" + (outcome ? "通过" : "未通过"),
                   context.now);
    QUORL_TRY(session->commit());
  }
  return outcome;
}

}  // namespace quorl::standin::commands
