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
  } catch (message) {
    heartbeatFailed(message);
  } finally {
    S.heartbeatPending = false;
  }
}

// A failed heartbeat turns launching off until a later read says otherwise. The held state
// keeps saying the host is reachable until then, so only the turn from on to off is shown:
// every further failure would otherwise wipe the bar once a second.
function heartbeatFailed(message) {
  if (!S.client || runtime().nativeControl !== true || runtime().protectedLaunch !== true) return;
  turnLaunchOff(message);
  heartbeatLoss = {after: stateReads.issued, reason: message};
  note("error", message);
  render();
}

// The periodic read waits while a command runs or a form is open.
function periodicRefresh() {
  if (S.busy || sheetOpen()) return;
  refresh();
}
