/*
 * Records which coding agent client, in which browser environment, may reach one library project,
 * and answers the projects page with that grant's state. Grants live as a "grants" array in
 * project-grants.json, read and written through the store. connect validates the request and
 * checks that the library and project exist, then updates or appends the matching grant and saves
 * the whole array. status reads the array, and revoke turns one grant off by identifier. A grant
 * is matched on all four of library, project, environment and client, so the same client in
 * another environment gets a grant of its own.
 */
#include "project_grants.h"

#include "arguments.h"
#include "clock_text.h"
#include "ids.h"
#include "json_file.h"
#include "libraries.h"

namespace memory_standin::project_grants {
namespace {

constexpr std::string_view kFile = "project-grants.json";
constexpr std::string_view kInvalid = "客户端或授权范围无效。";

json load(Store& store) {
  return array_member(store.read(kFile, json()), "grants");
}

void save_grants(Store& store, const json& grants) {
  // Every save also calls store.changed, after the file is written.
  store.write(kFile, {{"grants", grants}});
  store.changed();
}

struct Selection {
  std::string library_id, project_id, environment_id, client_id;
  // Exact string equality on all four fields; a grant missing a field matches only an empty wanted
  // value.
  bool matches(const json& grant) const {
    return grant.value("libraryId", "") == library_id &&
           grant.value("projectId", "") == project_id &&
           grant.value("environmentId", "") == environment_id &&
           grant.value("clientId", "") == client_id;
  }
};

Selection selection_of(const json& request) {
  return {text_member(request, "libraryId"), text_member(request, "projectId"),
          text_member(request, "environmentId"), text_member(request, "clientId")};
}

// An empty library or project names the global content; a named one must exist.
void require_scope(Store& store, const Selection& wanted) {
  // An empty library means global content, which has no projects, so naming a project there is
  // refused.
  if (wanted.library_id.empty()) {
    if (!wanted.project_id.empty()) refuse(kInvalid);
    return;
  }
  json library = libraries::require(store, wanted.library_id);
  if (wanted.project_id.empty()) return;
  auto manifest = libraries::manifest(library);
  // A library without a manifest walks an empty list, so any project named in it is refused as
  // missing.
  for (const auto& project : manifest ? array_member(*manifest, "projects") : json::array())
    if (project.value("id", "") == wanted.project_id) {
      // A project without a status counts as active; any other status stops the connect.
      if (project.value("status", "active") != "active") refuse("项目已归档，不能接入智能体。");
      return;
    }
  refuse("项目不存在：" + wanted.project_id);
}

}  // namespace

json connect(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  Selection wanted = selection_of(request);
  std::string mode = text_member(request, "mode");
  std::string profile = text_member(request, "profileDirectory");
  if (wanted.client_id != "codex" && wanted.client_id != "claude-code") refuse(kInvalid);
  if (mode != "read" && mode != "propose") refuse(kInvalid);
  if (wanted.environment_id.empty() || !profile.starts_with('/')) refuse("环境配置目录无效。");
  require_scope(store, wanted);

  json grants = load(store);
  json* grant = nullptr;
  // There is no break here: if several grants match, the last one is the one updated.
  for (auto& entry : grants)
    if (wanted.matches(entry)) grant = &entry;
  if (!grant) {
    grants.push_back({{"id", new_id("grant")},
                      {"libraryId", wanted.library_id},
                      {"projectId", wanted.project_id},
                      {"environmentId", wanted.environment_id},
                      {"clientId", wanted.client_id},
                      {"createdAt", iso_now()}});
    grant = &grants.back();
  }
  (*grant)["mode"] = mode;
  (*grant)["profileDirectory"] = profile;
  (*grant)["enabled"] = true;
  (*grant)["updatedAt"] = iso_now();
  // Built before saving. Its clientId carries the grant's own identifier, the same value status
  // reports.
  json answer = {{"enabled", true},
                 {"mode", mode},
                 {"clientId", (*grant)["id"]},
                 {"profileDirectory", profile}};
  save_grants(store, grants);
  return answer;
}

json status(Store& store, const json& args) {
  Selection wanted = selection_of(object_argument(args, 0));
  // The first matching grant answers.
  for (const auto& grant : load(store))
    if (wanted.matches(grant))
      return {{"enabled", grant.value("enabled", false)},
              {"mode", grant.value("mode", "read")},
              {"clientId", grant.value("id", "")}};
  // With no grant, status reports disabled, read mode and a null identifier instead of refusing.
  return {{"enabled", false}, {"mode", "read"}, {"clientId", nullptr}};
}

bool revoke(Store& store, std::string_view grant_id) {
  json grants = load(store);
  for (auto& grant : grants)
    if (grant.value("id", "") == grant_id) {
      // The grant is kept and only disabled. A later connect with the same four fields turns it
      // back on, keeping its original identifier and createdAt.
      grant["enabled"] = false;
      grant["updatedAt"] = iso_now();
      save_grants(store, grants);
      return true;
    }
  return false;
}

}  // namespace memory_standin::project_grants
