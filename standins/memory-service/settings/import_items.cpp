/*
 * Imports outside documents into a library and keeps a ledger per library in the store, so a later
 * import of the same source is recognised. plan_action sets each item's action from the ledger and
 * the files on disk. write_item then writes the file, and optionally a draft record under
 * memory/records, and updates the ledger in memory. save_ledger must be called afterwards to keep
 * those changes. import_folder and require_project read the library's manifest to choose and check
 * the destination.
 */
#include "import_items.h"

#include <filesystem>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "content_rules.h"
#include "front_matter.h"
#include "ids.h"
#include "json_file.h"
#include "libraries.h"
#include "library_paths.h"

namespace memory_standin::settings {
namespace {

namespace fs = std::filesystem;

std::string ledger_file(std::string_view library_id) {
  return "imports/" + std::string(library_id) + ".json";
}

std::optional<std::string> current_digest(const fs::path& path) {
  auto bytes = read_text(path);
  // A missing or unreadable file gives no digest, which callers treat as nothing there.
  if (!bytes) return std::nullopt;
  return bytes_sha256(*bytes);
}

std::string record_text(const std::string& id, const ImportedRecord& record,
                        const std::string& created_at) {
  // createdAt falls back to now for a new record, while updatedAt is always now.
  std::string now = iso_now();
  return join_front_matter({{"id", id},
                            {"title", record.title},
                            {"kind", record.kind},
                            {"status", "draft"},
                            {"project", record.project},
                            {"occurredAt", record.occurred_at},
                            {"createdAt", created_at.empty() ? now : created_at},
                            {"updatedAt", now},
                            {"supersedes", json::array()},
                            {"source", record.source}},
                           record.content);
}

// Writes a new draft record, or brings an earlier import's record up to date (its status and
// any edits of its header stay as the user left them).
std::string write_record(const fs::path& root, const std::string& known_id,
                         const ImportedRecord& record) {
  // An update reuses the earlier record only while its file is still readable; otherwise a new
  // record is made.
  if (!known_id.empty()) {
    auto path = inside_library(root, "memory/records/" + known_id + ".md");
    if (auto text = read_text(path)) {
      FrontMatter header = split_front_matter(*text);
      std::vector<std::pair<std::string, json>> fields;
      // Only updatedAt changes in the header. The new import's title, kind and other fields are
      // not applied, and only the body takes the new content.
      for (auto& [key, value] : header.fields.items())
        fields.emplace_back(key, key == "updatedAt" ? json(iso_now()) : value);
      write_text(path, join_front_matter(fields, record.content));
      return known_id;
    }
  }
  std::string id = new_id("rec");
  write_text(inside_library(root, "memory/records/" + id + ".md"), record_text(id, record, ""));
  return id;
}

}  // namespace

// A missing or non-object ledger reads as an empty object.
json load_ledger(Store& store, std::string_view library_id) {
  json ledger = store.read(ledger_file(library_id), json::object());
  return ledger.is_object() ? ledger : json::object();
}

void save_ledger(Store& store, std::string_view library_id, const json& ledger) {
  store.write(ledger_file(library_id), ledger);
}

void plan_action(const json& library, const json& ledger, ImportItem& item) {
  fs::path root = libraries::root(library);
  std::string digest = bytes_sha256(item.bytes);
  auto known = ledger.find(item.source_key);
  if (known != ledger.end() && known->is_object()) {
    // Same bytes as last imported means nothing is new, whatever the library holds now.
    if (known->value("sha256", "") == digest) {
      item.action = "duplicate";
      return;
    }
    // The source changed. It is an update only while the library copy still has the digest
    // recorded at import, i.e. it was not edited. Otherwise the plain check against item.target
    // below decides.
    auto there = current_digest(root / known->value("path", ""));
    if (there && *there == known->value("sha256", "")) {
      item.action = "update";
      // The recorded path wins over the item's target, so an update goes where the earlier import
      // put the file, including a renamed conflict copy.
      item.target = known->value("path", item.target);
      return;
    }
  }
  // Example: no file at the target gives add, equal digests give duplicate, and other content
  // gives conflict.
  auto there = current_digest(root / item.target);
  if (!there)
    item.action = "add";
  else if (*there == digest)
    item.action = "duplicate";
  else
    item.action = "conflict";
}

std::string write_item(const json& library, json& ledger, const ImportItem& item) {
  // A duplicate writes nothing and leaves the ledger untouched.
  if (item.action == "duplicate") return "duplicate";
  fs::path root = libraries::root(library);
  std::string target = item.target;
  if (item.action == "conflict") {
    fs::path wanted{target};
    std::string parent = wanted.parent_path().generic_string();
    // free_name picks a name not present in the target's folder. The path is rebuilt so a
    // top-level target gets no leading slash.
    std::string name = free_name(wanted.filename().string(), [&](const std::string& candidate) {
      return fs::exists(root / parent / candidate);
    });
    target = parent.empty() ? name : parent + "/" + name;
  }
  write_text(inside_library(root, target), item.bytes);
  json entry = {{"path", target}, {"sha256", bytes_sha256(item.bytes)}, {"recordId", ""}};
  auto known = ledger.find(item.source_key);
  std::string known_record =
      known != ledger.end() && known->is_object() ? known->value("recordId", "") : "";
  if (item.record) {
    ImportedRecord record = *item.record;
    // The record's source path names where the file actually landed, including a conflict rename.
    record.source["path"] = target;
    // Only an update passes the earlier record id, so an add or conflict always creates a new
    // record.
    entry["recordId"] = write_record(root, item.action == "update" ? known_record : "", record);
  }
  // The entry replaces any earlier one for this source. Without a record its recordId is empty,
  // even if an earlier import made one.
  ledger[item.source_key] = entry;
  return item.action == "update" ? "updated" : "added";
}

std::string import_folder(const json& library, std::string_view project) {
  auto manifest = libraries::manifest(library);
  // A named project's folder comes from the manifest's projects list, defaulting to projects/<id>
  // when the entry has no path.
  if (!project.empty() && manifest)
    for (const auto& entry : array_member(*manifest, "projects"))
      if (entry.value("id", "") == project)
        return entry.value("path", "projects/" + std::string(project));
  // With a manifest but no matching project, the inbox name comes from its folders object.
  if (manifest) {
    json folders = manifest->value("folders", json::object());
    return folders.is_object() ? folders.value("inbox", "inbox") : "inbox";
  }
  // Without a manifest this fixed name is used.
  return "导入";
}

void require_project(const json& library, std::string_view project) {
  // An empty project means none was chosen and is always accepted.
  if (project.empty()) return;
  auto manifest = libraries::manifest(library);
  if (manifest)
    for (const auto& entry : array_member(*manifest, "projects"))
      if (entry.value("id", "") == project) return;
  // Reached when there is no manifest or no entry has that id.
  refuse("这个资料库里没有所选项目，请刷新后重新选择。");
}

}  // namespace memory_standin::settings
