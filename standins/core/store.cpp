#include "store.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "support/base64.h"

namespace quorl::standin {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Node, id, name, region, kind, host, port, method,
                                                plugin, flow, sni, fingerprint, public_key,
                                                short_id, created_at)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Backup, id, created_at, files, bytes, kind)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Environment, id, name, region, node_id, locale,
                                                window_width, window_height, device_scale,
                                                color_scheme, created_at, backups)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Platform, id, name, url, created_at)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Channel, id, name, platform_id, environment_id,
                                                note, created_at)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AuditEntry, message, at)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ProxyCore, path, sha256, expected_version)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Data, schema, nodes, environments, platforms,
                                                channels, audit, proxy_core, chrome_version)

// Credentials are bytes as the user typed them, not necessarily UTF-8, which JSON text
// cannot carry unchanged; they are kept in base64.
void to_json(nlohmann::json& out, const Secret& secret) {
  out = {{"username", base64::encode(secret.username)},
         {"password", base64::encode(secret.password)},
         {"user_id", base64::encode(secret.user_id)}};
}

void from_json(const nlohmann::json& in, Secret& secret) {
  auto field = [&](const char* key) {
    return base64::decode(in.value(key, std::string())).value_or(std::string());
  };
  secret = Secret{
      .username = field("username"), .password = field("password"), .user_id = field("user_id")};
}

namespace {

// The log of changes keeps the newest entries; older ones fall off.
constexpr std::size_t kAuditLimit = 500;

// A file that is missing reads as an empty default. A file that is present but unreadable
// is an error: writing over it would throw the user's data away.
template <class T>
Result<T> read_json_file(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return T{};
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && in.fail()) return fail("无法读取工作区数据：" + file.string());
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("工作区数据已损坏，未做任何改动：" + file.string());
  try {
    return value.get<T>();
  } catch (const nlohmann::json::exception&) {
    return fail("工作区数据格式不对，未做任何改动：" + file.string());
  }
}

// Texts are made valid UTF-8 when they come in; a stray byte must still never make a
// write fail, so it is replaced.
std::string dump(const nlohmann::json& value) {
  return value.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<Session> Session::open(const Workspace& workspace, CrashPoint crash) {
  auto lock = WorkspaceLock::acquire(workspace);
  if (!lock) return fail(lock.error());
  Session session(workspace, std::move(*lock), crash);

  auto data = read_json_file<Data>(workspace.data_file());
  if (!data) return fail(data.error());
  auto secrets = read_json_file<Secrets>(workspace.credentials_file());
  if (!secrets) return fail(secrets.error());
  session.data_ = std::move(*data);
  session.secrets_ = std::move(*secrets);
  return session;
}

void Session::audit(std::string message, std::int64_t at) {
  data_.audit.insert(data_.audit.begin(), AuditEntry{.message = std::move(message), .at = at});
  if (data_.audit.size() > kAuditLimit) data_.audit.resize(kAuditLimit);
}

Status Session::commit() {
  // Credentials of nodes that no longer exist are dropped with the next write.
  std::erase_if(secrets_,
                [&](const auto& entry) { return find_by_id(data_.nodes, entry.first) == nullptr; });
  // Under the lock no other writer runs, so any temporary file is a crashed writer's.
  remove_stale_temporaries(workspace_.credentials_file());
  remove_stale_temporaries(workspace_.data_file());

  const std::string secrets_text = dump(nlohmann::json(secrets_));
  QUORL_TRY(write_atomically({.target = workspace_.credentials_file(),
                              .content = secrets_text,
                              .privacy = Privacy::OwnerOnly}));
  const std::string data_text = dump(nlohmann::json(data_));
  return write_atomically({.target = workspace_.data_file(),
                           .content = data_text,
                           .privacy = Privacy::OwnerOnly,
                           .crash = crash_});
}

}  // namespace quorl::standin
