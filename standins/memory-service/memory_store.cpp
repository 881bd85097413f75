/*
 * Answers the app-lock and agent-access methods from two JSON files in the data folder. call()
 * picks the handler by method name. Each handler returns a MethodOutcome holding either an error
 * text or a result, plus any events to send out. The lock file keeps enabled, locked, idleMinutes
 * and the PIN's digest, but only public_lock_state leaves this file. The grants file keeps the
 * grants and a counter, which also serves as the snapshot's revision sequence.
 */
#include "memory_store.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>

namespace memory_standin {
namespace {

constexpr std::string_view kLockFile = "app-lock.json";
constexpr std::string_view kGrantsFile = "agent-grants.json";

MethodOutcome failed(std::string text) {
  return {.error = std::move(text)};
}

// The PIN is kept only as a digest.
std::string pin_digest(std::string_view pin) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 of the PIN's bytes, written out as 64 lowercase hex digits.
  EVP_Digest(pin.data(), pin.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, then low: the byte 0x3f becomes "3f".
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 15]);
  }
  return text;
}

bool is_four_digits(const json& pin) {
  // Only a string of exactly four ASCII digits passes. "0123" passes, while "12a4" and the number
  // 1234 do not.
  if (!pin.is_string()) return false;
  const auto& text = pin.get_ref<const std::string&>();
  if (text.size() != 4) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

const json& first_argument(const json& args) {
  // A static null, so the returned reference stays valid when args is not a non-empty array.
  static const json kNull;
  return args.is_array() && !args.empty() ? args.front() : kNull;
}

std::string text_member(const json& object, const char* key) {
  // A value that is not an object, a missing key and a value that is not a string all give "".
  // Callers then compare this "" like any other text.
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

json MemoryStore::read(std::string_view name, json fallback) const {
  std::ifstream file(data_dir_ / name);
  if (!file) return fallback;
  std::stringstream text;
  text << file.rdbuf();
  // Parsing without exceptions marks bad JSON as discarded, and the fallback is returned for it,
  // as for a missing file.
  json value = json::parse(text.str(), nullptr, false);
  return value.is_discarded() ? fallback : value;
}

void MemoryStore::write(std::string_view name, const json& value) const {
  auto target = data_dir_ / name;
  auto temporary = target;
  temporary += ".tmp";
  {
    // The stream is closed at the end of this block, so the text is flushed before the rename puts
    // the temporary file over the target.
    std::ofstream file(temporary, std::ios::trunc);
    file << value.dump(2) << '\n';
  }
  std::filesystem::rename(temporary, target);
}

json MemoryStore::lock_state() const {
  // With no lock file, the lock reads as disabled, unlocked and with no idle time.
  return read(kLockFile, {{"enabled", false}, {"locked", false}, {"idleMinutes", 0}});
}

json MemoryStore::public_lock_state(const json& lock) const {
  // The PIN digest is never copied into the public state, and retryAfter is always null.
  return {{"enabled", lock.value("enabled", false)},
          {"locked", lock.value("locked", false)},
          {"idleMinutes", lock.value("idleMinutes", 0)},
          {"retryAfter", nullptr}};
}

MethodOutcome MemoryStore::app_lock_state() {
  return {.result = public_lock_state(lock_state())};
}

MethodOutcome MemoryStore::setup_app_lock(const json& args) {
  const json& request = first_argument(args);
  if (!request.is_object() || !is_four_digits(request.value("pin", json())))
    return failed("请输入四位 PIN 并确认 PIN。");
  if (request.value("pin", json()) != request.value("confirmPin", json()))
    return failed("两次输入的 PIN 不一致。");
  json lock = lock_state();
  // Changing an existing PIN needs the current one. The first setup needs none, because "enabled"
  // then reads as false.
  if (lock.value("enabled", false) &&
      pin_digest(text_member(request, "currentPin")) != lock.value("pinDigest", ""))
    return failed("PIN 不正确。");
  lock["enabled"] = true;
  lock["locked"] = false;
  // idleMinutes is taken from the request as it comes, or 0 when it is absent.
  lock["idleMinutes"] = request.value("idleMinutes", 0);
  // at("pin") cannot miss here, because is_four_digits has already checked that "pin" is a string.
  lock["pinDigest"] = pin_digest(request.at("pin").get<std::string>());
  write(kLockFile, lock);
  json state = public_lock_state(lock);
  return {.result = json{{"state", state}, {"recoveryCode", "STANDIN-RECOVERY-CODE"}},
          .events = {{{"event", "lock"}, {"payload", state}}}};
}

MethodOutcome MemoryStore::lock_app() {
  json lock = lock_state();
  if (!lock.value("enabled", false)) return failed("应用锁尚未启用。");
  lock["locked"] = true;
  write(kLockFile, lock);
  json state = public_lock_state(lock);
  return {.result = state, .events = {{{"event", "lock"}, {"payload", state}}}};
}

MethodOutcome MemoryStore::unlock_app(const json& args) {
  json lock = lock_state();
  const json& pin = first_argument(args);
  // With no stored digest, the stored value reads as "", which never equals a 64-digit digest, so
  // every PIN is refused.
  if (!pin.is_string() || pin_digest(pin.get<std::string>()) != lock.value("pinDigest", ""))
    return failed("PIN 不正确。");
  lock["locked"] = false;
  write(kLockFile, lock);
  json state = public_lock_state(lock);
  return {.result = state, .events = {{{"event", "lock"}, {"payload", state}}}};
}

MethodOutcome MemoryStore::connect_project_agent(const json& args) {
  const json& request = first_argument(args);
  for (const char* key :
       {"clientId", "environmentId", "libraryId", "mode", "profileDirectory", "projectId"})
    if (!request.is_object() || !request.contains(key) || !request.at(key).is_string())
      return failed(std::string("接入请求缺少 ") + key);
  json grants = read(kGrantsFile, {{"grants", json::array()}, {"sequence", 0}});
  // Example: a stored sequence of 2 makes the id "grant-3", and 3 is stored as the new sequence.
  int sequence = grants.value("sequence", 0) + 1;
  json grant = request;
  grant["grantId"] = "grant-" + std::to_string(sequence);
  grant["enabled"] = true;
  json kept = json::array();
  // Drops any earlier grant for the same library, project, environment and client, so each such
  // group of four has only the newest grant.
  for (const auto& old : grants["grants"])
    if (old.value("libraryId", "") != grant["libraryId"] ||
        old.value("projectId", "") != grant["projectId"] ||
        old.value("environmentId", "") != grant["environmentId"] ||
        old.value("clientId", "") != grant["clientId"])
      kept.push_back(old);
  kept.push_back(grant);
  grants["grants"] = kept;
  grants["sequence"] = sequence;
  write(kGrantsFile, grants);
  // The clientId in the result is the new grant id, not the client id from the request.
  return {.result = json{{"enabled", true},
                         {"mode", grant["mode"]},
                         {"clientId", grant["grantId"]},
                         {"profileDirectory", grant["profileDirectory"]}},
          .events = {{{"event", "change"}, {"payload", snapshot_payload()}}}};
}

MethodOutcome MemoryStore::project_agent_status(const json& args) {
  const json& request = first_argument(args);
  json grants = read(kGrantsFile, {{"grants", json::array()}});
  // The first matching grant answers. Request fields that are missing compare as "".
  for (const auto& grant : grants["grants"])
    if (grant.value("libraryId", "") == text_member(request, "libraryId") &&
        grant.value("projectId", "") == text_member(request, "projectId") &&
        grant.value("environmentId", "") == text_member(request, "environmentId") &&
        grant.value("clientId", "") == text_member(request, "clientId"))
      return {.result = json{{"enabled", grant.value("enabled", false)},
                             {"mode", grant.value("mode", "read")},
                             {"clientId", grant.value("grantId", "")}}};
  // With no matching grant: not enabled, read mode, and no clientId.
  return {.result = json{{"enabled", false}, {"mode", "read"}, {"clientId", nullptr}}};
}

json MemoryStore::snapshot_payload() const {
  // The revision's sequence is the grants counter, so the revision moves only when a grant is
  // made.
  json grants = read(kGrantsFile, {{"sequence", 0}});
  return {{"libraries", json::array()},
          {"profiles", json::array()},
          {"logs", json::array()},
          {"progress", nullptr},
          {"running", false},
          {"testMode", false},
          {"deviceName", "Quorl"},
          {"version", "standin"},
          {"launchAtLogin", false},
          {"revision", {{"epoch", "standin"}, {"sequence", grants.value("sequence", 0)}}}};
}

MethodOutcome MemoryStore::snapshot() {
  return {.result = snapshot_payload()};
}

MethodOutcome MemoryStore::call(std::string_view method, const json& args) {
  if (method == "appLockState") return app_lock_state();
  if (method == "setupAppLock") return setup_app_lock(args);
  if (method == "lockApp") return lock_app();
  if (method == "unlockApp") return unlock_app(args);
  if (method == "connectProjectAgent") return connect_project_agent(args);
  if (method == "projectAgentStatus") return project_agent_status(args);
  if (method == "snapshot") return snapshot();
  // Answers its arguments: lets the client's tests see exactly what arrived.
  if (method == "echo") return {.result = args};
  // Any other method name gets an error that names the method.
  return failed("资料服务不支持此操作：" + std::string(method));
}

}  // namespace memory_standin
