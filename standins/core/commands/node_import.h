#pragma once

#include <string>

#include "command_line.h"
#include "context.h"
#include "share_link.h"
#include "store.h"
#include "support/result.h"

// Importing a node from a share link, shared by "node import", "node auth" and "env quick".
namespace quorl::standin::commands {

// The share link of "--link -" (standard input, trimmed) or "--qr PICTURE". Exactly one of
// the two must be given.
[[nodiscard]] Result<ShareLink> share_link_from(const Context& context, const Arguments& arguments);

struct ImportRequest {
  const ShareLink& link;
  std::string name;    // empty: "<region name> <host>"
  std::string region;  // empty: detected
};

// Adds the node and its credential to the session's data; answers the new node's id.
std::string add_imported_node(Session& session, const Context& context,
                              const ImportRequest& request);

// Copies the link's transport settings and credential onto a node.
void apply_link(Session& session, Node& node, const ShareLink& link);

}  // namespace quorl::standin::commands
