#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::records {

using json = nlohmann::json;

// Records (the notebook): one Markdown file each in a library's "memory/records", its fields in
// the file's header. Every save keeps the version it replaces in the library's history folder,
// and refuses to overwrite a version it did not start from.

json notebook_state(Store& store, const json& args);  // notebookState {libraryId, project, …}
json save_note(Store& store, const json& args);       // saveNote {libraryId, id, baseRevision, …}
json note_history(Store& store, const json& args);    // noteHistory library, record

// What a new record holds; the other fields take their starting values.
struct NewRecord {
  std::string title, content, project, kind, status;
  json source = nullptr;  // {client, conversationId, path}
};
// Creates a record in a library and answers it as notebookState shows it.
json create(Store& store, const json& library, const NewRecord& fields);

// Every record of a library (or of all libraries with an empty identifier), newest first.
json all_records(Store& store, std::string_view library_id);

}  // namespace memory_standin::records
