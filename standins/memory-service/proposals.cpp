/*
 * Lists agent suggestions, stored as Markdown files with a front-matter header under each
 * library's inbox/proposals folder, and settles one by accepting or rejecting it. all_proposals
 * walks every library and turns each readable file into a Proposal holding its library, path,
 * parsed header and the client-facing JSON. It collects unreadable files as warnings and sorts the
 * rest newest first. resolve finds a suggestion by identifier across all libraries and, on accept,
 * creates a confirmed record through records::create. It then rewrites the suggestion's header
 * with the decision and notifies the store.
 */
#include "proposals.h"

#include <algorithm>
#include <array>

#include "agent_access.h"
#include "arguments.h"
#include "clock_text.h"
#include "front_matter.h"
#include "json_file.h"
#include "libraries.h"
#include "records.h"

namespace memory_standin::proposals {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolder = "inbox/proposals";
// The kinds an accepted record may keep; any other kind, activity included, is saved as a note.
constexpr std::array<std::string_view, 4> kRecordKinds = {"note", "knowledge", "decision",
                                                          "conversation"};

// Only string values count; a number or a list under the key reads as empty text.
std::string text_field(const json& fields, const char* key) {
  auto found = fields.find(key);
  return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

struct Proposal {
  json library;
  fs::path file;
  FrontMatter header;
  json shown;
};

std::optional<Proposal> proposal_at(const json& library, const fs::path& file) {
  auto bytes = read_text(file);
  if (!bytes) return std::nullopt;
  FrontMatter header = split_front_matter(*bytes);
  std::string id = text_field(header.fields, "id");
  // A file with no header or no id gives nothing, and the caller reports it as unreadable.
  if (!header.present || id.empty()) return std::nullopt;
  json sources = header.fields.value("sources", json::array());
  if (!sources.is_array()) sources = json::array();
  // A missing status defaults to pending and a missing kind to note, so a bare suggestion still
  // shows as open.
  json shown = {
      {"id", id},
      {"libraryId", library.value("id", "")},
      {"status", text_field(header.fields, "status").empty() ? "pending"
                                                             : text_field(header.fields, "status")},
      {"clientId", text_field(header.fields, "clientId")},
      {"project", text_field(header.fields, "project")},
      {"kind",
       text_field(header.fields, "kind").empty() ? "note" : text_field(header.fields, "kind")},
      {"createdAt", text_field(header.fields, "createdAt")},
      {"title", text_field(header.fields, "title")},
      {"content", header.body},
      {"sources", sources}};
  return Proposal{library, file, std::move(header), std::move(shown)};
}

std::vector<Proposal> all_proposals(Store& store, json& warnings) {
  std::vector<Proposal> found;
  for (const auto& library : libraries::all(store)) {
    fs::path folder = libraries::root(library) / kFolder;
    std::error_code error;
    // A missing folder sets error and ends the walk at once, so a library without suggestions adds
    // nothing and no warning.
    for (fs::directory_iterator walk(folder, error); !error && walk != fs::directory_iterator();
         walk.increment(error)) {
      if (walk->path().extension() != ".md" || walk->is_symlink(error)) continue;
      if (auto proposal = proposal_at(library, walk->path()))
        found.push_back(std::move(*proposal));
      else
        warnings.push_back("建议文件无法读取：" + walk->path().filename().string());
    }
  }
  // createdAt is compared as plain text, so times written in one ISO format sort newest first. The
  // stable sort keeps directory order for equal or empty times.
  std::stable_sort(found.begin(), found.end(), [](const Proposal& a, const Proposal& b) {
    return a.shown.value("createdAt", "") > b.shown.value("createdAt", "");
  });
  return found;
}

// Rewrites the suggestion's header with its decision, keeping every other field.
void record_decision(const Proposal& proposal, std::string_view status,
                     std::string_view record_id) {
  // The three decision fields are dropped and appended again, so they end up last and never appear
  // twice. On reject, recordId is empty.
  std::vector<std::pair<std::string, json>> fields;
  for (const auto& [key, value] : proposal.header.fields.items())
    if (key != "status" && key != "recordId" && key != "resolvedAt")
      fields.emplace_back(key, value);
  fields.emplace_back("status", status);
  fields.emplace_back("recordId", record_id);
  fields.emplace_back("resolvedAt", iso_now());
  write_text(proposal.file, join_front_matter(fields, proposal.header.body));
}

}  // namespace

// Warnings from unreadable files travel with the list instead of failing it.
json list(Store& store, const json&) {
  json warnings = json::array();
  json items = json::array();
  for (auto& proposal : all_proposals(store, warnings)) items.push_back(proposal.shown);
  return {{"items", items}, {"warnings", warnings}};
}

json resolve(Store& store, const json& args) {
  std::string id = text_argument(args, 0, "建议");
  std::string action = text_argument(args, 1, "操作");
  // The action is checked before any file is read.
  if (action != "accept" && action != "reject") refuse("不支持的操作：" + action);
  json warnings = json::array();
  for (auto& proposal : all_proposals(store, warnings)) {
    // The first suggestion with this id wins, whichever library holds it.
    if (proposal.shown["id"] != id) continue;
    // Only pending suggestions can be settled, so a second accept cannot create a second record.
    if (proposal.shown["status"] != "pending") refuse("这条建议已经处理过了。");
    std::string record_id;
    if (action == "accept") {
      std::string kind = proposal.shown["kind"];
      if (std::find(kRecordKinds.begin(), kRecordKinds.end(), kind) == kRecordKinds.end())
        kind = "note";
      // If the client's name comes back empty, the record's source gets a fixed label instead.
      std::string client = agent_access::client_name(store, proposal.shown.value("clientId", ""));
      json saved = records::create(
          store, proposal.library,
          {.title = proposal.shown.value("title", ""),
           .content = proposal.shown.value("content", ""),
           .project = proposal.shown.value("project", ""),
           .kind = kind,
           .status = "confirmed",
           .source = {{"client", client.empty() ? "AI 建议" : client}, {"conversationId", ""}}});
      record_id = saved["id"];
    }
    std::string status = action == "accept" ? "accepted" : "rejected";
    // The record is written first, so on accept the decision can name its identifier.
    record_decision(proposal, status, record_id);
    store.changed();
    return {{"id", id}, {"status", status}, {"recordId", record_id}};
  }
  // Reached when no readable suggestion carries the id, including one whose file failed to parse.
  refuse("建议不存在或已被移除：" + id);
}

}  // namespace memory_standin::proposals
