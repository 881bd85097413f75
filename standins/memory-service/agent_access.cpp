/*
 * Keeps the agent access clients in agent-access.json and connects known coding-agent programs to
 * the memory service as an MCP server. Every public call reads the file through load, which
 * repairs missing or mistyped top-level members, works on that copy and saves through save_access,
 * which writes and then signals the change. connect creates or reuses a client named after the
 * program and selects it, then either writes the program's own config file (Claude Code JSON or
 * Codex TOML) or returns text to paste by hand. readers_of decides, through project_allowed and
 * scope_allowed, what each client may read.
 */
#include "agent_access.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include "arguments.h"
#include "ids.h"
#include "json_file.h"
#include "libraries.h"
#include "project_grants.h"
#include "text_tools.h"

namespace memory_standin::agent_access {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFile = "agent-access.json";
constexpr std::string_view kServerName = "recallory";
// Upper bound on a client name, counted in characters rather than bytes by character_count.
constexpr std::size_t kNameCharacters = 80;
// The only scopes a source choice may name, and the full set each default choice gets.
constexpr std::array<std::string_view, 3> kScopes = {"skills", "knowledge", "memory"};

// How connect registers a program: None means its configuration is only shown for pasting.
enum class Writer { None, ClaudeJson, CodexToml };

struct KnownClient {
  std::string_view id;
  std::string_view label;
  // Up to two program names searched on PATH; an empty entry never matches.
  std::array<std::string_view, 2> programs;
  Writer writer;
  std::string_view note;
};

// The clients the service can connect, in the order the pages list them.
constexpr std::array<KnownClient, 4> kAvailable = {{
    {"claude",
     "Claude Code",
     {"claude", ""},
     Writer::ClaudeJson,
     "粘贴到 Claude Code 的 MCP 配置（.claude.json 的 mcpServers）后重新打开客户端。"},
    {"codex",
     "Codex",
     {"codex", ""},
     Writer::CodexToml,
     "加入 Codex 的 config.toml 后重新打开客户端。"},
    {"cursor",
     "Cursor",
     {"cursor-agent", "cursor"},
     Writer::None,
     "粘贴到 Cursor 的 MCP 设置后重新打开客户端。"},
    {"gemini",
     "Gemini CLI",
     {"gemini", ""},
     Writer::None,
     "粘贴到 Gemini CLI 的 settings.json 的 mcpServers 后重新打开客户端。"},
}};
// Clients configured only by hand.
constexpr KnownClient kHarness = {"harness",
                                  "DeepSeek Harness",
                                  {"", ""},
                                  Writer::None,
                                  "粘贴到 DeepSeek Harness 的 MCP 设置后重新打开客户端。"};

// A missing or mistyped member is filled in with an empty array, object or string. The repaired
// copy is written only when a caller saves a change.
json load(Store& store) {
  json kept = store.read_kept(kFile, json::object());
  if (!kept.contains("clients") || !kept["clients"].is_array()) kept["clients"] = json::array();
  if (!kept.contains("registrations") || !kept["registrations"].is_object())
    kept["registrations"] = json::object();
  if (!kept.contains("selectedClientId") || !kept["selectedClientId"].is_string())
    kept["selectedClientId"] = "";
  return kept;
}

void save_access(Store& store, const json& kept) {
  store.write(kFile, kept);
  store.changed();
}

// Only kAvailable is searched, so connect refuses the hand-configured harness.
const KnownClient* known(std::string_view id) {
  for (const auto& client : kAvailable)
    if (client.id == id) return &client;
  return nullptr;
}

// Splits PATH at colons and checks each folder for an executable of that name. Empty segments are
// skipped rather than read as the current folder. The loop runs while start <= size so the segment
// after the last colon is checked too; for example "/usr/bin:" checks /usr/bin and then ends on
// the empty last segment.
bool on_path(std::string_view program) {
  if (program.empty()) return false;
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  std::size_t start = 0;
  while (start <= folders.size()) {
    auto end = folders.find(':', start);
    if (end == std::string_view::npos) end = folders.size();
    fs::path candidate = fs::path(std::string(folders.substr(start, end - start))) / program;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool installed(const KnownClient& client) {
  // Installed when either program name is found; the empty second entries are rejected by on_path.
  return std::any_of(client.programs.begin(), client.programs.end(), on_path);
}

// Returns the first client whose member `key` equals value; a missing member compares as "". The
// pointer points into kept["clients"] and goes stale once that array grows.
json* client_by(json& kept, std::string_view key, std::string_view value) {
  for (auto& client : kept["clients"])
    if (client.value(std::string(key), "") == value) return &client;
  return nullptr;
}

// The program the agents start to reach the memory, and its arguments for one access client.
std::pair<std::string, json> server_command(Store& store, std::string_view client_id) {
  std::error_code error;
  // This running program serves the MCP side; if the link cannot be read the command is empty.
  auto program = fs::read_symlink("/proc/self/exe", error);
  return {program.string(),
          json::array({"--quorl-memory-mcp", "--user-data-dir=" + store.data_dir().string(),
                       "--client-id=" + std::string(client_id)})};
}

std::string configuration_text(Store& store, const KnownClient& client,
                               std::string_view client_id) {
  auto [command, args] = server_command(store, client_id);
  // For Codex the command is written with JSON string quoting and the arguments as a JSON array,
  // under a section named after the server.
  if (client.writer == Writer::CodexToml)
    return "[mcp_servers." + std::string(kServerName) + "]\ncommand = " + json(command).dump() +
           "\nargs = " + args.dump() + "\n";
  // Every writer other than Codex TOML gets an mcpServers object indented by two spaces.
  json config = {{"mcpServers", {{kServerName, {{"command", command}, {"args", args}}}}}};
  return config.dump(2) + "\n";
}

// A connection is ready only when selectedClientId names a client that exists; the configuration
// then uses the selected client's id for every program listed.
json connection_of(Store& store, const KnownClient& client, const json& kept) {
  std::string selected = kept["selectedClientId"];
  bool ready = false;
  for (const auto& access : kept["clients"])
    ready |= !selected.empty() && access.value("id", "") == selected;
  return {{"id", client.id},
          {"name", client.label},
          {"configuration", ready ? configuration_text(store, client, selected) : std::string()},
          {"note", client.note},
          {"status", ready ? "ready" : "needs-client"}};
}

json shown_state(Store& store, const json& kept) {
  json connections = json::array();
  for (const auto& client : kAvailable) connections.push_back(connection_of(store, client, kept));
  // The hand-configured harness is always listed last, after the four known programs.
  connections.push_back(connection_of(store, kHarness, kept));
  return {{"clients", kept["clients"]},
          {"selectedClientId", kept["selectedClientId"]},
          {"connection", {{"clients", connections}}}};
}

json available_clients(const json& kept) {
  json clients = json::array();
  for (const auto& client : kAvailable) {
    // registrations maps a program id to the access client id that connect wrote into that
    // program's config; it is null when nothing was written.
    auto registered = kept["registrations"].find(std::string(client.id));
    clients.push_back({{"id", client.id},
                       {"label", client.label},
                       {"installed", installed(client)},
                       {"registeredClientId",
                        registered != kept["registrations"].end() ? *registered : json(nullptr)}});
  }
  return {{"clients", clients}};
}

// Each local or backup library gets all three scopes.
json default_choices(Store& store) {
  json choices = json::array();
  for (const auto& library : libraries::all(store))
    if (libraries::is_local_or_backup(library))
      choices.push_back({{"libraryId", library["id"]}, {"scopes", kScopes}});
  return choices;
}

// A new client starts enabled, in propose mode, with access to all projects including global
// entries, and with no recorded success or failure.
json new_client(std::string name, json choices) {
  return {
      {"id", new_id("agent")},
      {"name", std::move(name)},
      {"enabled", true},
      {"mode", "propose"},
      {"projectIds", json::array()},
      {"projectAccess", {{"mode", "all"}, {"includeGlobal", true}, {"projectIds", json::array()}}},
      {"sourceChoices", std::move(choices)},
      {"lastSuccess", nullptr},
      {"lastFailure", nullptr}};
}

// Null gives an empty list, and anything other than a list of text is refused. Repeated entries
// are dropped, keeping the first occurrence and the original order.
json text_list(const json& value, std::string_view what) {
  json list = json::array();
  if (value.is_null()) return list;
  if (!value.is_array()) refuse("参数无效：" + std::string(what) + " 应为列表");
  for (const auto& entry : value) {
    if (!entry.is_string()) refuse("参数无效：" + std::string(what) + " 应为文本列表");
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
  }
  return list;
}

// Each libraryId must name an existing library, and this is checked even for repeats. Only the
// first choice for a library is kept, so a later one with other scopes is ignored. Every scope
// must be one of kScopes.
json checked_choices(Store& store, const json& value) {
  json choices = json::array();
  if (value.is_null()) return choices;
  if (!value.is_array()) refuse("参数无效：资料范围应为列表");
  std::set<std::string> seen;
  for (const auto& choice : value) {
    std::string library_id = text_member(choice, "libraryId");
    libraries::require(store, library_id);
    if (!seen.insert(library_id).second) continue;
    json scopes = text_list(choice.is_object() ? choice.value("scopes", json()) : json(), "scopes");
    for (const auto& scope : scopes)
      if (std::find(kScopes.begin(), kScopes.end(), scope.get<std::string>()) == kScopes.end())
        refuse("读取范围无效：" + scope.get<std::string>());
    choices.push_back({{"libraryId", library_id}, {"scopes", scopes}});
  }
  return choices;
}

// Without projectAccess, the mode is derived from projectIds: [] gives all with global entries,
// ["p1"] gives selected, no global entries and ["p1"]. A given object defaults to mode all and
// includeGlobal true, and keeps project ids only in selected mode.
json checked_project_access(const json& profile) {
  json project_ids = text_list(profile.value("projectIds", json()), "projectIds");
  const json& given = profile.contains("projectAccess") ? profile["projectAccess"] : json();
  if (given.is_null())
    return {{"mode", project_ids.empty() ? "all" : "selected"},
            {"includeGlobal", project_ids.empty()},
            {"projectIds", project_ids}};
  if (!given.is_object()) refuse("参数无效：projectAccess 应为对象");
  std::string mode = text_member(given, "mode", "all");
  if (mode != "all" && mode != "selected") refuse("项目范围无效：" + mode);
  return {
      {"mode", mode},
      {"includeGlobal", bool_member(given, "includeGlobal", true)},
      {"projectIds", mode == "selected" ? text_list(given.value("projectIds", json()), "projectIds")
                                        : json::array()}};
}

// Adds the service to Claude Code's own configuration, keeping everything else in it.
void write_claude_config(Store& store, std::string_view client_id) {
  // If the file holds something other than an object it is refused and left untouched. Every other
  // member is kept, and only this server's entry under mcpServers is replaced.
  fs::path file = store.places().claude_config / ".claude.json";
  json config = read_json(file, json::object());
  if (!config.is_object()) refuse("Claude Code 的配置文件格式无效，未修改：" + file.string());
  auto [command, args] = server_command(store, client_id);
  if (!config.contains("mcpServers") || !config["mcpServers"].is_object())
    config["mcpServers"] = json::object();
  config["mcpServers"][std::string(kServerName)] = {
      {"type", "stdio"}, {"command", command}, {"args", args}};
  write_json(file, config);
}

// Replaces the service's section of Codex's config.toml, keeping every other line.
void write_codex_config(Store& store, const KnownClient& client, std::string_view client_id) {
  fs::path file = store.places().codex_home / "config.toml";
  std::string text = read_text(file).value_or("");
  const std::string header = "[mcp_servers." + std::string(kServerName) + "]";
  std::string kept;
  bool skipping = false;
  std::size_t at = 0;
  // A line starting with '[' turns skipping on for this server's header and off for any other. The
  // lines of the old section are dropped, and every kept line ends with a line feed, including a
  // last line that had none.
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with('[')) skipping = trimmed_text(line) == header;
    if (!skipping) kept += line + "\n";
  }
  // A blank line separates the kept text from the new section; for example "a\n" becomes "a\n\n"
  // before the section is appended.
  if (!kept.empty() && !kept.ends_with("\n\n")) kept += "\n";
  write_text(file, kept + configuration_text(store, client, client_id));
}

// An empty project stands for global entries, which only includeGlobal allows. In all mode any
// named project is allowed; otherwise the project must be listed.
bool project_allowed(const json& client, std::string_view project) {
  json access = client.value("projectAccess", json::object());
  if (project.empty()) return access.value("includeGlobal", true);
  if (access.value("mode", "all") == "all") return true;
  json ids = access.value("projectIds", json::array());
  return std::find(ids.begin(), ids.end(), project) != ids.end();
}

// The first choice for the library decides; a library with no choice grants no scope.
bool scope_allowed(const json& client, std::string_view library_id, std::string_view scope) {
  for (const auto& choice : client.value("sourceChoices", json::array()))
    if (choice.value("libraryId", "") == library_id) {
      json scopes = choice.value("scopes", json::array());
      return std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
    }
  return false;
}

}  // namespace

json state(Store& store, const json&) {
  return shown_state(store, load(store));
}

json available(Store& store, const json&) {
  return available_clients(load(store));
}

json connect(Store& store, const json& args) {
  std::string id = text_argument(args, 0, "客户端");
  const KnownClient* client = known(id);
  if (!client) refuse("不支持的客户端：" + id);
  json kept = load(store);
  // The client is matched by name against the program's label, and a new client with the default
  // choices is added when none matches. access is reset to the new last element, so no stale
  // pointer is used.
  json* access = client_by(kept, "name", client->label);
  if (!access) {
    kept["clients"].push_back(new_client(std::string(client->label), default_choices(store)));
    access = &kept["clients"].back();
  }
  (*access)["enabled"] = true;
  std::string access_id = (*access)["id"];
  kept["selectedClientId"] = access_id;

  json lines = json::array();
  std::string manual;
  bool ok = false;
  // A program that is not installed, or one without a writer, gets the configuration to paste by
  // hand, and ok stays false.
  if (!installed(*client)) {
    lines.push_back("未在本机找到 " + std::string(client->label) +
                    "，装好后再点「接入」；也可以复制配置手动接入。");
    manual = configuration_text(store, *client, access_id);
  } else if (client->writer == Writer::None) {
    lines.push_back("已在本机找到 " + std::string(client->label) + "，请复制配置后粘贴到客户端。");
    manual = configuration_text(store, *client, access_id);
  } else {
    try {
      if (client->writer == Writer::ClaudeJson) write_claude_config(store, access_id);
      if (client->writer == Writer::CodexToml) write_codex_config(store, *client, access_id);
      // The registration is recorded only after the program's config was written.
      kept["registrations"][id] = access_id;
      lines.push_back("已写入 " + std::string(client->label) + " 的资料服务配置。");
      lines.push_back("重新打开客户端后可用。");
      ok = true;
    } catch (const Refusal& refusal) {
      lines.push_back(refusal.what());
      manual = configuration_text(store, *client, access_id);
    } catch (const std::exception& failure) {
      lines.push_back("无法写入客户端配置：" + std::string(failure.what()));
      manual = configuration_text(store, *client, access_id);
    }
  }
  // Saved in every branch, so the client is enabled and selected even when writing the program's
  // config failed.
  save_access(store, kept);
  return {{"ok", ok},
          {"state", shown_state(store, kept)},
          {"available", available_clients(kept)},
          {"lines", lines},
          {"manual", manual}};
}

json revoke(Store& store, const json& args) {
  std::string id = text_argument(args, 0, "客户端");
  json kept = load(store);
  // An id that names a client disables it but keeps its entry. Otherwise the id is tried as a
  // project grant, and it is refused only when neither matches.
  if (json* access = client_by(kept, "id", id)) {
    (*access)["enabled"] = false;
    save_access(store, kept);
  } else if (!project_grants::revoke(store, id)) {
    refuse("没有找到这个客户端或授权：" + id);
  }
  return shown_state(store, kept);
}

// Everything is checked before kept changes. The trimmed name must be 1 to 80 characters, the mode
// must be read or propose, and no other client may already have this name.
json save_client(Store& store, const json& args) {
  const json& profile = object_argument(args, 0);
  json kept = load(store);
  std::string id = text_member(profile, "id");
  std::string name = trimmed_text(text_member(profile, "name"));
  std::string mode = text_member(profile, "mode", "propose");
  if (name.empty()) refuse("智能体名称不能为空。");
  if (character_count(name) > kNameCharacters) refuse("智能体名称最多 80 个字符。");
  if (mode != "read" && mode != "propose") refuse("权限无效：" + mode);
  json* same_name = client_by(kept, "name", name);
  // When id is empty, any existing client with this name is refused.
  if (same_name && (*same_name)["id"] != id) refuse("已有同名智能体：" + name);
  json choices =
      checked_choices(store, profile.contains("sourceChoices") ? profile["sourceChoices"]
                                                               : profile.value("choices", json()));
  json project_access = checked_project_access(profile);

  json* client = nullptr;
  // An empty id adds a new client; a given id must already exist.
  if (!id.empty()) {
    client = client_by(kept, "id", id);
    if (!client) refuse("没有找到这个智能体：" + id);
  } else {
    kept["clients"].push_back(new_client(name, json::array()));
    client = &kept["clients"].back();
  }
  (*client)["name"] = name;
  (*client)["enabled"] = bool_member(profile, "enabled", true);
  (*client)["mode"] = mode;
  (*client)["projectAccess"] = project_access;
  (*client)["projectIds"] = project_access["projectIds"];
  (*client)["sourceChoices"] = choices;
  // The saved client becomes the selected one.
  kept["selectedClientId"] = (*client)["id"];
  save_access(store, kept);
  return shown_state(store, kept);
}

json select(Store& store, const json& args) {
  std::string id = text_argument(args, 0, "客户端");
  json kept = load(store);
  if (!client_by(kept, "id", id)) refuse("没有找到这个智能体：" + id);
  kept["selectedClientId"] = id;
  save_access(store, kept);
  return shown_state(store, kept);
}

// Lists every client, disabled ones included. allowed is true only for an enabled client that has
// the scope on this library and may see this project. A missing mode reads as "read" here, while
// new clients start in propose mode.
json readers_of(Store& store, std::string_view library_id, std::string_view project,
                std::string_view scope) {
  json readers = json::array();
  json kept = load(store);
  for (const auto& client : kept["clients"])
    readers.push_back(
        {{"name", client.value("name", "")},
         {"mode", client.value("mode", "read")},
         {"allowed", client.value("enabled", false) && scope_allowed(client, library_id, scope) &&
                         project_allowed(client, project)}});
  return readers;
}

std::string client_name(Store& store, std::string_view client_id) {
  json kept = load(store);
  json* client = client_by(kept, "id", client_id);
  // Gives an empty string when no client has this id.
  return client ? client->value("name", "") : std::string();
}

}  // namespace memory_standin::agent_access
