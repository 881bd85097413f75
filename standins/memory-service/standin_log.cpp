/*
 * Appends one JSON line per record to a log file, opening the file in append mode for each record.
 * Launch records carry the argument list, process id and working folder. They also carry the
 * environment, minus any variable whose name contains a secret-like word. Received records carry
 * the line's byte size and its first 4096 bytes. For the app-lock methods and for saveProfile, the
 * logged line is rebuilt from the parsed request with the sensitive parts masked, so the raw text
 * of those lines never reaches the file.
 */
#include "standin_log.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

namespace memory_standin {
namespace {

// Long request lines are logged by their size and their start only.
constexpr std::size_t kLoggedLineBytes = 4096;

// The match ignores case because it upper-cases a copy of the name. Any substring counts, so both
// MONKEY_PATH and API_KEYS are dropped.
bool looks_secret(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (std::string_view word : {"TOKEN", "SECRET", "PASSWORD", "PASSWD", "KEY", "CREDENTIAL"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

json environment_without_secrets() {
  json env = json::object();
  // environ may be null, so it is checked before the first dereference. Entries without '=' are
  // skipped.
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string name = text.substr(0, equals);
    // The value is everything after the first '=', so "A=b=c" logs name A with value "b=c".
    if (!looks_secret(name)) env[name] = text.substr(equals + 1);
  }
  return env;
}

// The app lock's methods carry its PIN or recovery code in their arguments.
bool carries_secret(const json& method) {
  for (std::string_view name :
       {"unlockApp", "resetAppLock", "setupAppLock", "disableAppLock", "setAppLockIdle"})
    if (method == name) return true;
  return false;
}

// A storage connection's access keys, wherever they stand in the arguments.
json without_storage_keys(json value) {
  // A value is masked only when its member name matches exactly. Every other member and array
  // element is searched recursively, so keys inside arrays of connections are masked too.
  if (value.is_object()) {
    for (auto& [key, member] : value.items())
      if (key == "accessKeyId" || key == "accessKeySecret")
        member = "(hidden)";
      else
        member = without_storage_keys(member);
  } else if (value.is_array()) {
    for (auto& member : value) member = without_storage_keys(member);
  }
  return value;
}

}  // namespace

StandinLog::StandinLog(const std::filesystem::path& data_dir) {
  const char* named = std::getenv("QUORL_MEMORY_STANDIN_LOG");
  // An empty variable counts as unset.
  path_ = named && *named ? std::filesystem::path(named) : data_dir / "standin-log.jsonl";
}

void StandinLog::record(const json& entry) {
  std::ofstream file(path_, std::ios::app);
  // The replace handler substitutes invalid UTF-8 instead of throwing, so a malformed line can
  // still be logged.
  file << entry.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
}

void StandinLog::launch(int argc, char** argv) {
  json args = json::array();
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  // getcwd returns null when the path does not fit the buffer, and the record then holds an empty
  // string.
  char cwd[4096];
  record({{"launch",
           {{"argv", args},
            {"env", environment_without_secrets()},
            {"pid", static_cast<long>(::getpid())},
            {"cwd", ::getcwd(cwd, sizeof cwd) ? cwd : ""}}}});
}

void StandinLog::received(std::string_view line, const json& request) {
  // The cut is by bytes and may split a multibyte character; the replace handler in record keeps
  // that from throwing. "bytes" always holds the full original size.
  json entry = {{"bytes", line.size()}, {"line", std::string(line.substr(0, kLoggedLineBytes))}};
  if (request.is_object()) {
    entry["id"] = request.value("id", json());
    entry["method"] = request.value("method", json());
    // The line is rebuilt from the parsed request, so the PIN in the raw text is never logged.
    // Only args is replaced; id and method stay readable.
    if (carries_secret(entry["method"])) {
      json shown = request;
      shown["args"] = "(hidden)";
      entry["line"] = shown.dump(-1, ' ', false, json::error_handler_t::replace);
    } else if (entry["method"] == "saveProfile") {
      entry["line"] =
          without_storage_keys(request).dump(-1, ' ', false, json::error_handler_t::replace);
    }
  }
  record({{"received", entry}});
}

}  // namespace memory_standin
