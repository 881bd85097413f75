#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::standin {

// A node as a share link describes it. `password` (Shadowsocks) and `user_id` (VLESS) are
// the credentials; everything else may be shown.
struct ShareLink {
  std::string kind;  // "shadowsocks" or "vless"
  std::string host;
  int port = 0;
  std::string tag;  // the link's own label after "#", decoded
  std::string method;
  std::string plugin;
  std::string password;
  std::string user_id;
  std::string flow;
  std::string sni;
  std::string fingerprint;
  std::string public_key;
  std::string short_id;
};

// Reads an "ss://" link (SIP002, with base64 or percent-encoded user information, or the
// legacy form that encodes the whole "method:password@host:port" in base64) or a
// "vless://" REALITY TCP link. Error texts never repeat the link: it holds a secret.
[[nodiscard]] Result<ShareLink> parse_share_link(std::string_view link);

}  // namespace quorl::standin
