// The library's three C entry points over the simulated host. Nothing may escape through the C
// boundary: every failure inside becomes a NULL reply.

#include "control/native_entry_points.h"
#include "host_settings.h"
#include "reply_hold.h"
#include "reply_ledger.h"
#include "request_log.h"
#include "simulated_host.h"

namespace {

using namespace quorl::standin::control;

SimulatedHost& host() {
  // A function-local static is built on first call, once even with concurrent callers, and lives
  // until the process ends.
  static SimulatedHost instance;
  return instance;
}

ReplyLedger& ledger() {
  static ReplyLedger instance;
  return instance;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) char* quorl_unified_control_call(const char* request) {
  try {
    // Settings are read again on every call, so a test can change the control file between calls.
    HostSettings settings = read_host_settings();
    std::string text = request ? request : "";
    // Logged before parsing, so even malformed or null requests are recorded.
    log_request(settings.log_path, text);
    // A null or malformed request parses to a discarded value, which still goes on to fault lookup
    // and the host.
    json parsed = json::parse(text, nullptr, false);
    const Fault* fault = find_fault(settings, operation_of(parsed), parsed);
    auto reply = host().answer(text, settings, fault);
    hold_reply(fault);
    // Replies go out through the ledger so quorl_unified_control_free can take them back; an empty
    // reply becomes NULL.
    return reply ? ledger().hand_out(*reply, settings.counters_path) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

__attribute__((visibility("default"))) void quorl_unified_control_free(char* text) {
  try {
    // With no return value, a failure while freeing is simply dropped.
    ledger().take_back(text, read_host_settings().counters_path);
  } catch (...) {
  }
}

__attribute__((visibility("default"))) char* quorl_unified_control_prepare(void) {
  try {
    HostSettings settings = read_host_settings();
    log_request(settings.log_path, "prepare");
    // prepare has no request, so a null value is passed and only faults without an environmentID
    // can match it.
    const Fault* fault = find_fault(settings, "prepare", json());
    auto reply = host().prepare(settings, fault);
    hold_reply(fault);
    return reply ? ledger().hand_out(*reply, settings.counters_path) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
