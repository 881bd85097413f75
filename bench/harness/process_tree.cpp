#include "harness/process_tree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "harness/process_files.h"

namespace quorl::bench {
namespace {

// The parent named in /proc/<pid>/stat; the command may hold spaces and parentheses, so the
// fields are read after its last ')'. Nothing for a process that has ended and only waits to be
// reaped (it holds no memory and is not running), nor for one that has gone meanwhile.
std::optional<pid_t> parent_of(pid_t pid) {
  std::string stat = e2e::read_process_file(pid, "stat").value_or("");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  char state = 0;
  pid_t parent = 0;
  if (!(fields >> state >> parent) || state == 'Z') return std::nullopt;
  return parent;
}

std::optional<std::size_t> pss_kib_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(file, line);)
    if (line.starts_with("Pss:")) return std::strtoull(line.c_str() + 4, nullptr, 10);
  return std::nullopt;
}

// The process's name as the system keeps it (the first 15 bytes of the program's name).
std::string name_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

// Every living process by its parent.
std::multimap<pid_t, pid_t> children_by_parent() {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    if (auto parent = parent_of(pid)) children.emplace(*parent, pid);
  }
  return children;
}

// The web engine's own processes and the helpers it runs them under, by their names.
bool engine_process(pid_t pid) {
  const std::string name = name_of(pid);
  return name.starts_with("WebKit") || name == "bwrap" || name == "xdg-dbus-proxy";
}

// The processes below `root` that `keep` takes, and below each of them the same.
template <class Keep>
std::vector<pid_t> below(pid_t root, Keep keep) {
  const auto children = children_by_parent();
  std::vector<pid_t> found;
  std::vector<pid_t> open{root};
  while (!open.empty()) {
    pid_t next = open.back();
    open.pop_back();
    auto [first, last] = children.equal_range(next);
    for (auto it = first; it != last; ++it) {
      if (!keep(it->second)) continue;
      found.push_back(it->second);
      open.push_back(it->second);
    }
  }
  return found;
}

}  // namespace

std::vector<pid_t> descendants_of(pid_t root) {
  return below(root, [](pid_t) { return true; });
}

TreeMemory memory_of(const std::vector<pid_t>& processes) {
  TreeMemory memory;
  for (pid_t pid : processes) {
    auto pss = pss_kib_of(pid);
    if (!pss) continue;
    ++memory.processes;
    memory.pss_kib += *pss;
    std::string name = name_of(pid);
    if (name.starts_with("WebKitWebProces")) memory.web_kib += *pss;
    if (name.starts_with("WebKitNetworkPr")) memory.network_kib += *pss;
  }
  return memory;
}

std::vector<pid_t> engine_tree_of(pid_t program) {
  auto found = below(program, engine_process);
  found.insert(found.begin(), program);
  return found;
}

std::string describe(const TreeMemory& memory) {
  auto in_mib = [](std::size_t kib) { return static_cast<double>(kib) / 1024.0; };
  char text[160];
  std::snprintf(text, sizeof text, "%.1f MiB in %zu processes (web %.1f, network %.1f, rest %.1f)",
                in_mib(memory.pss_kib), memory.processes, in_mib(memory.web_kib),
                in_mib(memory.network_kib),
                in_mib(memory.pss_kib - memory.web_kib - memory.network_kib));
  return text;
}

}  // namespace quorl::bench
