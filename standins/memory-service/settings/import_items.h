#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;

// A record the import makes beside the file (a conversation becomes a draft record).
struct ImportedRecord {
  std::string title;
  std::string kind;
  std::string project;
  std::string occurred_at;  // date part, may be empty
  std::string content;
  json source = json::object();  // {client, conversationId, path}
};

// One thing an import writes into a library: a file, and maybe a record.
struct ImportItem {
  std::string title;
  std::string source_key;  // where it came from, so importing it again is recognised
  std::string target;      // relative path of the file in the library
  std::string bytes;
  std::optional<ImportedRecord> record;
  // Decided by `plan_action`: "add", "update" (the source changed since it was imported and
  // the library's copy was not edited), "duplicate" (nothing new) or "conflict" (the target
  // holds other content: the import is written under a free name beside it).
  std::string action;
};

// What was imported into a library from where: "imports/<library id>.json",
// {source key: {path, sha256, recordId}}.
json load_ledger(Store& store, std::string_view library_id);
void save_ledger(Store& store, std::string_view library_id, const json& ledger);

void plan_action(const json& library, const json& ledger, ImportItem& item);
// Writes the item; answers "added", "updated" or "duplicate".
std::string write_item(const json& library, json& ledger, const ImportItem& item);

// The folder imported documents go to: the project's folder when one is named (project
// libraries), else the inbox ("inbox" in a project library, "导入" in others).
std::string import_folder(const json& library, std::string_view project);
// Refuses a project that the library does not have.
void require_project(const json& library, std::string_view project);

}  // namespace memory_standin::settings
