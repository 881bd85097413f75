#include "harness/process_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace quorl::bench {
namespace {

// The parent named in /proc/<pid>/stat; the command may hold spaces and parentheses, so the
// fields are read after its last ')'. Nothing for a process that has ended and only waits to be
// reaped: it holds no memory and is not running.
std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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

}  // namespace

std::vector<pid_t> descendants_of(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    if (auto parent = parent_of(pid)) children.emplace(*parent, pid);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> open{root};
  while (!open.empty()) {
    pid_t next = open.back();
    open.pop_back();
    auto [first, last] = children.equal_range(next);
    for (auto it = first; it != last; ++it) {
      found.push_back(it->second);
      open.push_back(it->second);
    }
  }
  return found;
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

}  // namespace quorl::bench
