#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::app_lock {

using json = nlohmann::json;

// The app lock: a four-digit PIN kept only as a salted hash, a recovery code kept the same way,
// a growing wait after repeated wrong attempts, and the idle minutes after which the pages lock
// it (they see the user's input; a request-based guess here would lock a user who is typing a
// record, and the lock screen would throw the typing away). It lives in
// "app-lock.json"; every change of its state is announced as a "memory-lock" event.

// At the service's start: an enabled lock starts locked, so reopening the workspace asks for
// the PIN.
void start(Store& store);
bool is_locked(Store& store);

json state(Store& store, const json& args);   // appLockState
json unlock(Store& store, const json& args);  // unlockApp PIN
json reset(Store& store, const json& args);   // resetAppLock {recoveryCode, pin, confirmPin}
json lock(Store& store, const json& args);    // lockApp
json setup(Store& store,
           const json& args);  // setupAppLock {pin, confirmPin, currentPin, idleMinutes}
json disable(Store& store, const json& args);   // disableAppLock PIN
json set_idle(Store& store, const json& args);  // setAppLockIdle {pin, idleMinutes}

}  // namespace memory_standin::app_lock
