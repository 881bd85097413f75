/*
 * Implements the helpers the commands share: lookups that turn a missing id into a ready message,
 * region and node-kind labels for replies, a running check and folder setup. The existing_*
 * lookups return a pointer into the matching Data vector, which stays valid only until that vector
 * is changed.
 */
#include "commands/common.h"

#include <algorithm>
#include <cstdio>

#include "regions.h"

namespace quorl::standin::commands {

std::string in_quotes(std::string_view name) {
  return "“" + std::string(name) + "”";
}

// Options are checked in the order given, and the first absent one is named. Only presence is
// checked, so an option given with an empty value passes.
Status require_options(const Arguments& arguments,
                       std::initializer_list<std::string_view> options) {
  for (auto option : options) {
    if (!arguments.has(option)) return fail("缺少选项 " + std::string(option));
  }
  return {};
}

Result<Node*> existing_node(Data& data, std::string_view id) {
  if (auto* node = find_by_id(data.nodes, id)) return node;
  return fail("找不到节点：" + std::string(id));
}

Result<Environment*> existing_environment(Data& data, std::string_view id) {
  if (auto* environment = find_by_id(data.environments, id)) return environment;
  return fail("找不到环境：" + std::string(id));
}

Result<Platform*> existing_platform(Data& data, std::string_view id) {
  if (auto* platform = find_by_id(data.platforms, id)) return platform;
  return fail("找不到平台：" + std::string(id));
}

Result<Channel*> existing_channel(Data& data, std::string_view id) {
  if (auto* channel = find_by_id(data.channels, id)) return channel;
  return fail("找不到渠道：" + std::string(id));
}

Result<std::string> checked_region(std::string_view code) {
  if (find_region(code) == nullptr) return fail("地区无效：" + std::string(code));
  return std::string(code);
}

// An unknown code is shown as the code itself instead of failing.
std::string region_name(std::string_view code) {
  const auto* region = find_region(code);
  return region != nullptr ? std::string(region->name) : std::string(code);
}

// Any other kind is returned unchanged.
std::string kind_label(std::string_view kind) {
  if (kind == "socks5") return "SOCKS5";
  if (kind == "http") return "HTTP CONNECT";
  if (kind == "shadowsocks") return "Shadowsocks";
  if (kind == "vless") return "VLESS";
  return std::string(kind);
}

bool is_running(const Context& context, std::string_view environment_id) {
  const auto& running = context.control.running_environments;
  return std::find(running.begin(), running.end(), environment_id) != running.end();
}

// The profile folder comes first; if it fails, the log folder is not attempted.
Status prepare_environment_folders(const Workspace& workspace, const std::string& environment_id) {
  QUORL_TRY(ensure_private_folder(workspace.profile_dir(environment_id)));
  return ensure_private_folder(workspace.log_dir(environment_id));
}

// Divides by 1048576 (2^20) and keeps two decimals, so 1572864 bytes gives "1.50 MiB".
std::string mebibytes(std::int64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f MiB", static_cast<double>(bytes) / 1048576.0);
  return text;
}

}  // namespace quorl::standin::commands
