#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace memory_standin::settings {

// The service's own folder and file choosers. A service cannot show a window reliably, so the
// answers come first from the pickers file (the variable QUORL_MEMORY_STANDIN_PICKERS names
// it, else "standin-pickers.json" in the data folder), and otherwise from zenity on the user's
// display.
//
// The pickers file maps a chooser ("chooseDirectory", "chooseImportFiles", "exportDirectory",
// "configurationFile") to a list of answers, taken in order; the last one stays for every later
// call. A null answer, or an empty list, is the user cancelling.
class Pickers {
 public:
  explicit Pickers(std::filesystem::path data_dir);

  // A folder, or nothing when cancelled.
  [[nodiscard]] quorl::Result<std::optional<std::string>> directory(const std::string& title);
  // Files to import; empty when cancelled.
  [[nodiscard]] quorl::Result<std::vector<std::string>> import_files();
  // The folder an export is saved into, or nothing when cancelled.
  [[nodiscard]] quorl::Result<std::optional<std::string>> export_directory();
  // A configuration file to read, or nothing when cancelled.
  [[nodiscard]] quorl::Result<std::optional<std::string>> configuration_file();

  // Shows a folder to the user (the variable QUORL_MEMORY_STANDIN_OPENER names the program,
  // else xdg-open) and notes it in "standin-opened.jsonl" in the data folder.
  [[nodiscard]] quorl::Status open_folder(const std::filesystem::path& folder);

 private:
  // The next scripted answer of a chooser, or nothing when the file does not script it.
  std::optional<nlohmann::json> scripted(const std::string& chooser);
  [[nodiscard]] quorl::Result<std::optional<std::string>> one_path(const std::string& chooser,
                                                                   std::vector<std::string> args);

  std::filesystem::path data_dir_;
  std::filesystem::path file_;
};

}  // namespace memory_standin::settings
