// Keeping the host's session alive: one heartbeat a second, never two at once. Other systems
// than this one keep their runs alive by other means and send none.
const HEARTBEAT_MS = 1000;
const REFRESH_MS = 15000;

function heartbeatWanted() {
  if (S.heartbeatPending) return false;
  const value = S.client && S.client.runtime;
  if (!value || typeof value !== "object") return true;
  return value.platform === "macos";
}

async function heartbeat() {
  if (!heartbeatWanted()) return;
  S.heartbeatPending = true;
  try {
    await call("native_heartbeat");
    heartbeatSucceeded();
  } catch (message) {
    heartbeatFailed(message);
  } finally {
    S.heartbeatPending = false;
  }
}

// A failed heartbeat while the host is reachable turns launching off with the failure as the
// reason, whether launching was on or already off for the host's own reason. A failure repeats
// once a second, so its text goes to the bar only when it differs from the one last shown, and
// the page is redrawn only when the held state changed (a redraw under a click would lose it).
function heartbeatFailed(message) {
  if (!S.client || runtime().nativeControl !== true) return;
  const changed = runtime().protectedLaunch !== false || runtime().unavailableReason !== message;
  turnLaunchOff(message);
  heartbeatLoss = {after: stateReads.issued, reason: message};
  if (message !== S.heartbeatError) {
    S.heartbeatError = message;
    note("error", message);
  }
  if (changed) render();
}

// Once a heartbeat goes through again, its own error leaves the bar (any other message stays),
// and the next failure is shown anew.
function heartbeatSucceeded() {
  const shown = S.heartbeatError;
  if (shown === null) return;
  S.heartbeatError = null;
  if (S.message && S.message.kind === "error" && S.message.text === shown) note();
}

// The periodic read waits while a command runs or a form is open.
function periodicRefresh() {
  if (S.busy || sheetOpen()) return;
  refresh();
}
