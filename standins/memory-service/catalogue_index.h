#pragma once

#include <map>
#include <string>
#include <vector>

#include "file_facts.h"
#include "store.h"

namespace memory_standin {

// The full-text index of one library: every regular file outside protected folders, with what
// the catalogue shows of it. Kept in memory for the life of the service and brought up to date
// before each use by comparing sizes and modification times, so only changed files are read
// again.
struct LibraryIndex {
  std::vector<const FileFacts*> files;  // in path order, valid until the next refresh
  std::vector<std::string> warnings;
  bool available = true;  // the library's folder exists
};

LibraryIndex refreshed_index(Store& store, const LibraryView& view);
// Drops what is kept, so the next use reads every file again.
void forget_indexes(Store& store);

}  // namespace memory_standin
