/*
 * Turns a share link, given on standard input or read from a QR picture, into a node with its
 * transport settings and credential. share_link_from yields the parsed link, and apply_link copies
 * its fields onto a node and replaces the node's secret. add_imported_node builds a new node,
 * fills in the region and name defaults, and appends it with an audit entry, leaving the commit to
 * the caller. node_import checks the name and region before reading the link, then does the rest
 * under one session.
 */
#include "commands/node_import.h"

#include "commands/commands.h"
#include "commands/common.h"
#include "ids.h"
#include "qr_image.h"
#include "regions.h"
#include "support/text.h"
#include "validation.h"

namespace quorl::standin::commands {

Result<ShareLink> share_link_from(const Context& context, const Arguments& arguments) {
  // Giving both sources or neither fails the same way, so exactly one source is accepted.
  if (arguments.has("--link") == arguments.has("--qr")) {
    return fail("请给出一个节点来源：--link - 或 --qr 图片");
  }
  if (arguments.has("--qr")) {
    auto text = read_qr_text(arguments.value("--qr"));
    if (!text) return fail(text.error());
    // The decoded text is made valid UTF-8 and trimmed before parsing, the same as the standard
    // input path below.
    return parse_share_link(text::trim(text::lossy_utf8(*text)));
  }
  auto link = value_from_input(context, arguments, "--link", "节点链接");
  if (!link) return fail(link.error());
  return parse_share_link(text::trim(text::lossy_utf8(*link)));
}

void apply_link(Session& session, Node& node, const ShareLink& link) {
  node.method = link.method;
  node.plugin = link.plugin;
  node.flow = link.flow;
  node.sni = link.sni;
  node.fingerprint = link.fingerprint;
  node.public_key = link.public_key;
  node.short_id = link.short_id;
  // The whole secret is replaced, so a username stored earlier under this id does not survive.
  session.secrets()[node.id] = Secret{.password = link.password, .user_id = link.user_id};
}

std::string add_imported_node(Session& session, const Context& context,
                              const ImportRequest& request) {
  std::string region = request.region;
  // A non-empty detected_region from the control settings is used for every import. Otherwise
  // detect_region works from the link's host.
  if (region.empty()) {
    region = context.control.detected_region.empty() ? detect_region(request.link.host)
                                                     : context.control.detected_region;
  }
  // The default name is the region name, a blank and the host; an explicit name is used as given.
  Node node{
      .id = new_uuid(),
      .name = request.name.empty() ? region_name(region) + " " + request.link.host : request.name,
      .region = region,
      .kind = request.link.kind,
      .host = request.link.host,
      .port = request.link.port,
      .created_at = context.now,
  };
  apply_link(session, node, request.link);
  session.audit("导入节点" + in_quotes(node.name), context.now);
  session.data().nodes.push_back(std::move(node));
  // The id is read back from the list because node has been moved into it.
  return session.data().nodes.back().id;
}

Answer node_import(Context& context, const Arguments& arguments) {
  std::string name;
  // A blank --name counts as absent, so the default name applies. An empty --region leaves the
  // region to detection in add_imported_node.
  if (!text::is_blank(arguments.value("--name"))) {
    auto checked = checked_name(arguments.value("--name"), 80, "节点名称");
    if (!checked) return fail(checked.error());
    name = std::move(*checked);
  }
  std::string region;
  if (!arguments.value("--region").empty()) {
    auto checked = checked_region(arguments.value("--region"));
    if (!checked) return fail(checked.error());
    region = std::move(*checked);
  }
  auto link = share_link_from(context, arguments);
  if (!link) return fail(link.error());

  auto session = context.open_session();
  if (!session) return fail(session.error());
  const std::string id = add_imported_node(
      *session, context, {.link = *link, .name = std::move(name), .region = std::move(region)});
  QUORL_TRY(session->commit());
  // The lookup uses the id that was just appended in this session, so it finds the node.
  const Node& node = *find_by_id(session->data().nodes, id);
  return "节点编号 " + id + "\n已导入节点" + in_quotes(node.name) + "（" +
         region_name(node.region) + " · " + kind_label(node.kind) + "）。";
}

}  // namespace quorl::standin::commands
