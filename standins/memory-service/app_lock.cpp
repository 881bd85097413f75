/*
 * Keeps the app lock's state in one JSON file and answers every lock request from it. Each handler
 * loads the file, checks the request and any PIN or recovery code against the kept salted hashes,
 * changes a copy, and passes both the old and new versions to save, which writes the file and
 * announces only when the publicly shown state differs. Wrong attempts are counted in the file
 * itself, and past the free ones a retryAfter time is stored that refuses further attempts until
 * it passes. A correct PIN, a reset or a new setup clears the count.
 */
#include "app_lock.h"

#include <algorithm>

#include "arguments.h"
#include "clock_text.h"
#include "secret_hash.h"

namespace memory_standin::app_lock {
namespace {

constexpr std::string_view kFile = "app-lock.json";
// Wrong attempts (PIN or recovery code) allowed before the first wait; each further one
// doubles the wait, up to kMaxWaitFactor times the first.
constexpr int kFreeAttempts = 3;
constexpr int kMaxWaitFactor = 30;
// Upper bound for idleMinutes, one day; idle_minutes refuses anything outside 0 to this.
constexpr std::int64_t kMaxIdleMinutes = 24 * 60;

constexpr std::string_view kNotEnabled = "应用锁尚未启用。";
constexpr std::string_view kWrongPin = "PIN 不正确。";
constexpr std::string_view kWrongCode = "恢复码不正确。";
constexpr std::string_view kNeedFourDigits = "请输入四位 PIN 并确认 PIN。";
constexpr std::string_view kMismatch = "两次输入的 PIN 不一致。";
constexpr std::string_view kBadIdle = "自动锁定时间无效，请选择 0 到 1440 分钟。";

// A damaged lock file keeps everything closed rather than reading as "no lock".
json load(Store& store) {
  return store.read_kept(kFile, json::object());
}

bool enabled(const json& lock) {
  return lock.value("enabled", false);
}

// A stored time that is missing, not text, unparsable or already past counts as no wait, so an
// expired retryAfter needs no clearing before the next attempt is allowed.
std::optional<SystemTime> retry_after(const json& lock) {
  auto found = lock.find("retryAfter");
  if (found == lock.end() || !found->is_string()) return std::nullopt;
  auto when = parse_iso_time(found->get<std::string>());
  if (!when || *when <= std::chrono::system_clock::now()) return std::nullopt;
  return when;
}

// Only these four fields leave the service; the hashes and the failure count stay in the file.
// locked reads false whenever the lock is disabled, whatever the file holds.
json public_state(const json& lock) {
  auto wait = retry_after(lock);
  return {{"enabled", enabled(lock)},
          {"locked", enabled(lock) && lock.value("locked", false)},
          {"idleMinutes", lock.value("idleMinutes", 0)},
          {"retryAfter", wait ? json(iso_time(*wait)) : json(nullptr)}};
}

// Saves the lock, announces its state when what the pages see changed, and answers that state.
json save(Store& store, const json& before, const json& lock) {
  store.write(kFile, lock);
  json shown = public_state(lock);
  // Because public states are compared, a change to only the failure count is written but not
  // announced.
  if (shown != public_state(before)) store.announce_lock(shown);
  return shown;
}

void refuse_while_waiting(const json& lock) {
  auto wait = retry_after(lock);
  if (!wait) return;
  // The remaining time is rounded up and shown as at least one second, e.g. 2.3 s left reads as 3.
  auto seconds = std::chrono::ceil<std::chrono::seconds>(*wait - std::chrono::system_clock::now());
  refuse("尝试次数过多，请在 " + std::to_string(std::max<long long>(1, seconds.count())) +
         " 秒后重试。");
}

// A wrong PIN or recovery code: counted, and from the fourth one on the next attempt waits.
[[noreturn]] void wrong_attempt(Store& store, const json& before, json lock,
                                std::string_view message) {
  // failures starts at 0 when absent; lock is a by-value copy, so before still holds the previous
  // count for the comparison in save.
  int failures = lock.value("failures", 0) + 1;
  lock["failures"] = failures;
  if (failures > kFreeAttempts) {
    // Failures 4, 5 and 6 give factors 1, 2 and 4; the exponent stops at 5, and the factor 32 this
    // allows from the ninth failure on is then held to kMaxWaitFactor, 30.
    int factor = 1 << std::min(failures - kFreeAttempts - 1, 5);
    auto wait = store.timing().retry_base * std::min(factor, kMaxWaitFactor);
    lock["retryAfter"] = iso_time(std::chrono::system_clock::now() + wait);
  }
  // The count is saved before the refusal is thrown, so refusing does not lose it.
  save(store, before, lock);
  refuse(message);
}

void forget_failures(json& lock) {
  lock["failures"] = 0;
  // Set to null rather than removed; retry_after treats a non-text value as no wait.
  lock["retryAfter"] = nullptr;
}

bool is_four_digits(const std::string& pin) {
  return pin.size() == 4 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The new PIN typed twice.
std::string new_pin(const json& request) {
  std::string pin = text_member(request, "pin");
  std::string confirm = text_member(request, "confirmPin");
  // Both entries must be exactly four ASCII digits before they are compared with each other.
  if (!is_four_digits(pin) || !is_four_digits(confirm)) refuse(kNeedFourDigits);
  if (pin != confirm) refuse(kMismatch);
  return pin;
}

int idle_minutes(const json& request, int fallback) {
  std::int64_t minutes = int_member(request, "idleMinutes", fallback);
  if (minutes < 0 || minutes > kMaxIdleMinutes) refuse(kBadIdle);
  return static_cast<int>(minutes);
}

// Checks the current PIN against the kept hash, counting a wrong one.
void require_pin(Store& store, const json& lock, const std::string& pin) {
  refuse_while_waiting(lock);
  // The same lock is passed as both before and working copy; wrong_attempt copies it, so an event
  // goes out only when this failure sets a new wait.
  if (!secret_matches(lock.value("pin", json()), pin)) wrong_attempt(store, lock, lock, kWrongPin);
}

// A new PIN and a new recovery code; the answer shows the code once, nothing keeps it.
json with_new_secrets(Store& store, const json& before, json lock, const std::string& pin,
                      int idle) {
  // Only the hash of the normalized code is kept, so reset normalizes the typed code the same way
  // before matching.
  std::string code = new_recovery_code();
  lock["enabled"] = true;
  lock["locked"] = false;
  lock["idleMinutes"] = idle;
  lock["pin"] = hash_secret(pin);
  lock["recovery"] = hash_secret(normalized_recovery_code(code));
  forget_failures(lock);
  json shown = save(store, before, lock);
  return {{"state", shown}, {"recoveryCode", code}};
}

}  // namespace

void start(Store& store) {
  // A file that is not a JSON object is left as it is; the write below bypasses save, so no lock
  // event is sent.
  json lock = store.read(kFile, json::object());
  if (!lock.is_object()) return;
  if (enabled(lock) && !lock.value("locked", false)) {
    lock["locked"] = true;
    store.write(kFile, lock);
  }
}

bool is_locked(Store& store) {
  json lock = load(store);
  return enabled(lock) && lock.value("locked", false);
}

json state(Store& store, const json&) {
  return public_state(load(store));
}

json unlock(Store& store, const json& args) {
  json lock = load(store);
  // With no lock enabled there is nothing to unlock; the state is answered and no PIN is checked.
  if (!enabled(lock)) return public_state(lock);
  const json& pin = argument(args, 0);
  // A missing or non-text argument is checked as an empty string and counted like any other wrong
  // PIN.
  require_pin(store, lock, pin.is_string() ? pin.get<std::string>() : std::string());
  json before = lock;
  lock["locked"] = false;
  forget_failures(lock);
  return save(store, before, lock);
}

json reset(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  json lock = load(store);
  if (!enabled(lock)) refuse(kNotEnabled);
  refuse_while_waiting(lock);
  // The new PIN is validated before the code, so a malformed new PIN is refused without using up
  // an attempt; an empty code counts as wrong without consulting the hash.
  std::string code = normalized_recovery_code(text_member(request, "recoveryCode"));
  std::string pin = new_pin(request);
  if (code.empty() || !secret_matches(lock.value("recovery", json()), code))
    wrong_attempt(store, lock, lock, kWrongCode);
  // The existing idle minutes are kept; with_new_secrets clears the failures.
  return with_new_secrets(store, lock, lock, pin, lock.value("idleMinutes", 0));
}

json lock(Store& store, const json&) {
  json lock = load(store);
  if (!enabled(lock)) refuse(kNotEnabled);
  json before = lock;
  lock["locked"] = true;
  return save(store, before, lock);
}

json setup(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  json lock = load(store);
  std::string pin = new_pin(request);
  // The idle value is range-checked before the current PIN, with the kept value as the default.
  int idle = idle_minutes(request, lock.value("idleMinutes", 0));
  // Only a lock that is already enabled demands the current PIN; the first setup needs none.
  if (enabled(lock)) require_pin(store, lock, text_member(request, "currentPin"));
  return with_new_secrets(store, lock, lock, pin, idle);
}

json disable(Store& store, const json& args) {
  json lock = load(store);
  if (!enabled(lock)) refuse(kNotEnabled);
  const json& pin = argument(args, 0);
  require_pin(store, lock, pin.is_string() ? pin.get<std::string>() : std::string());
  json before = lock;
  // The new file holds only these three fields, so both hashes, the count and any wait are
  // dropped.
  return save(store, before, {{"enabled", false}, {"locked", false}, {"idleMinutes", 0}});
}

json set_idle(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  json lock = load(store);
  if (!enabled(lock)) refuse(kNotEnabled);
  int idle = idle_minutes(request, lock.value("idleMinutes", 0));
  // require_pin refuses while a wait is running, before the PIN is compared.
  require_pin(store, lock, text_member(request, "pin"));
  json before = lock;
  lock["idleMinutes"] = idle;
  forget_failures(lock);
  return save(store, before, lock);
}

}  // namespace memory_standin::app_lock
