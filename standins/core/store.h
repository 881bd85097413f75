#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "atomic_file.h"
#include "support/result.h"
#include "workspace.h"

namespace quorl::standin {

struct Node {
  std::string id;
  std::string name;
  std::string region;
  std::string kind;  // "socks5", "http", "shadowsocks" or "vless"
  std::string host;
  int port = 0;
  // Transport settings of imported nodes; none of them is a secret.
  std::string method;
  std::string plugin;
  std::string flow;
  std::string sni;
  std::string fingerprint;
  std::string public_key;
  std::string short_id;
  std::int64_t created_at = 0;
};

struct Backup {
  std::string id;
  std::int64_t created_at = 0;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::string kind;  // "backup", "archive" or "beforeRestore"
};

struct Environment {
  std::string id;
  std::string name;
  std::string region;
  std::string node_id;  // empty: no node
  std::string locale;
  int window_width = 1280;
  int window_height = 800;
  std::string device_scale = "system";
  std::string color_scheme = "system";
  std::int64_t created_at = 0;
  std::vector<Backup> backups;  // newest first
};

struct Platform {
  std::string id;
  std::string name;
  std::string url;
  std::int64_t created_at = 0;
};

struct Channel {
  std::string id;
  std::string name;
  std::string platform_id;
  std::string environment_id;
  std::string note;
  std::int64_t created_at = 0;
};

struct AuditEntry {
  std::string message;
  std::int64_t at = 0;
};

// The proxy engine program the user registered; an empty path means none.
struct ProxyCore {
  std::string path;
  std::string sha256;
  std::string expected_version;
};

struct Data {
  int schema = 1;
  std::vector<Node> nodes;
  std::vector<Environment> environments;
  std::vector<Platform> platforms;
  std::vector<Channel> channels;
  std::vector<AuditEntry> audit;  // newest first
  ProxyCore proxy_core;
  // Version of the prepared browser copy; empty while it has not been prepared.
  std::string chrome_version;
};

// A node's credentials: a user name and password (SOCKS5, HTTP CONNECT), a password
// (Shadowsocks) or a user identifier (VLESS). Never printed, never part of a backup.
struct Secret {
  std::string username;
  std::string password;
  std::string user_id;
};
using Secrets = std::map<std::string, Secret>;

// One locked view of the workspace's data: opening takes the workspace lock and reads
// both files; commit writes them back atomically (credentials first, so a crash in between
// leaves at worst an unused credential, never a node whose credential was lost).
class Session {
 public:
  [[nodiscard]] static Result<Session> open(const Workspace& workspace, CrashPoint crash);

  Data& data() { return data_; }
  Secrets& secrets() { return secrets_; }
  const Workspace& workspace() const { return workspace_; }

  void audit(std::string message, std::int64_t at);
  [[nodiscard]] Status commit();

 private:
  Session(Workspace workspace, WorkspaceLock lock, CrashPoint crash)
      : workspace_(std::move(workspace)), lock_(std::move(lock)), crash_(crash) {}

  Workspace workspace_;
  WorkspaceLock lock_;
  CrashPoint crash_;
  Data data_;
  Secrets secrets_;
};

template <class Record>
Record* find_by_id(std::vector<Record>& records, std::string_view id) {
  for (auto& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

}  // namespace quorl::standin
