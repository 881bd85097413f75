/*
 * Builds one JSON object describing the whole workspace and prints it on one line. state_report
 * opens a session only to read the data and never commits. report gathers nodes, environments,
 * platforms, channels, regions, program copies, proxy core, log folders and audit entries. It uses
 * small per-record converters and list_json to map each vector to an array.
 */
#include "commands/commands.h"
#include "commands/common.h"
#include "commands/report_values.h"
#include "regions.h"

// "state --json": everything the workspace pages show, as one JSON object on one line.
namespace quorl::standin::commands {

namespace {

using nlohmann::json;

json node_json(const Data& data, const Node& node) {
  // usedBy lists environment names, not ids, in stored order; a node with no users gets an empty
  // array.
  json used_by = json::array();
  for (const auto& environment : data.environments) {
    if (environment.node_id == node.id) used_by.push_back(environment.name);
  }
  return {{"id", node.id},     {"name", node.name}, {"region", node.region}, {"kind", node.kind},
          {"host", node.host}, {"port", node.port}, {"usedBy", used_by}};
}

json backup_json(const Backup& backup) {
  return {{"id", backup.id},
          {"createdAt", backup.created_at},
          {"files", backup.files},
          {"bytes", backup.bytes},
          {"kind", backup.kind}};
}

json environment_json(const Context& context, const Environment& environment) {
  json backups = json::array();
  for (const auto& backup : environment.backups) backups.push_back(backup_json(backup));
  // running and profileDir are worked out at report time, from is_running and the workspace's path
  // for the id, not read from stored data.
  return {{"id", environment.id},
          {"name", environment.name},
          {"region", environment.region},
          {"nodeId", environment.node_id},
          {"locale", environment.locale},
          {"windowWidth", environment.window_width},
          {"windowHeight", environment.window_height},
          {"deviceScale", environment.device_scale},
          {"colorScheme", environment.color_scheme},
          {"running", is_running(context, environment.id)},
          {"profileDir", context.workspace.profile_dir(environment.id).string()},
          {"backups", backups}};
}

json copies_json(const Data& data) {
  // An empty Chrome version becomes null; the two CLI entries always report null as their version.
  const json chrome_version =
      data.chrome_version.empty() ? json(nullptr) : json(data.chrome_version);
  return json::array({
      {{"name", "chrome"},
       {"label", "Google Chrome"},
       {"kind", "desktop"},
       {"version", chrome_version}},
      {{"name", "claude-code"}, {"label", "Claude Code"}, {"kind", "cli"}, {"version", nullptr}},
      {{"name", "codex"}, {"label", "Codex"}, {"kind", "cli"}, {"version", nullptr}},
  });
}

// Each record is mapped through to_json in order, so an empty vector gives an empty array, never
// null.
template <class Record, class ToJson>
json list_json(const std::vector<Record>& records, ToJson to_json) {
  json list = json::array();
  for (const auto& record : records) list.push_back(to_json(record));
  return list;
}

json report(const Context& context, const Data& data) {
  // logs maps each environment id to its log folder, giving one key per environment.
  json logs = json::object();
  for (const auto& environment : data.environments) {
    logs[environment.id] = context.workspace.log_dir(environment.id).string();
  }
  json regions_list = json::array();
  // The region list comes from regions(), not from the data, and pairs each code with its default
  // locale.
  for (const auto& region : regions()) {
    regions_list.push_back({{"code", region.code}, {"defaultLocale", region.default_locale}});
  }
  return {
      {"version", program_version()},
      {"workspace", context.workspace.text()},
      {"runtime", runtime_json(context)},
      {"nodes", list_json(data.nodes, [&](const Node& node) { return node_json(data, node); })},
      {"environments",
       list_json(data.environments,
                 [&](const Environment& each) { return environment_json(context, each); })},
      {"platforms",
       list_json(data.platforms,
                 [](const Platform& each) {
                   return json{{"id", each.id}, {"name", each.name}, {"url", each.url}};
                 })},
      {"channels", list_json(data.channels,
                             [](const Channel& each) {
                               // A channel carries the ids of its platform and environment, not
                               // their names.
                               return json{{"id", each.id},
                                           {"name", each.name},
                                           {"platform_id", each.platform_id},
                                           {"environment_id", each.environment_id},
                                           {"note", each.note}};
                             })},
      {"regions", regions_list},
      {"copies", copies_json(data)},
      {"apps", json::array({"claude-code", "codex"})},
      {"proxyCore", proxy_core_json(data)},
      {"bundledCore", context.control.bundled_core},
      {"logs", logs},
      {"audit", list_json(data.audit,
                          [](const AuditEntry& each) {
                            return json{{"message", each.message}, {"at", each.at}};
                          })},
  };
}

}  // namespace

Answer state_report(Context& context, const Arguments& arguments) {
  // Only the --json form exists; without the flag the command fails with a usage line.
  if (!arguments.has_flag("--json")) return fail("用法：quorl state --json");
  auto session = context.open_session();
  if (!session) return fail(session.error());
  // Texts were checked as UTF-8 when they came in; a stray byte must still not stop the
  // report, so invalid sequences are replaced.
  return report(context, session->data()).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quorl::standin::commands
