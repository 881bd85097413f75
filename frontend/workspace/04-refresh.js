// Reading the client state. Reads may overlap; an answer is applied only when it is newer
// than the last one applied (a failure too), so the page never steps back to older data.
async function refresh() {
  const number = ++stateReads.issued;
  let answer;
  let failure = null;
  try {
    answer = await call("state");
  } catch (message) {
    failure = message;
  }
  if (number <= stateReads.applied) return;
  stateReads.applied = number;
  stateReads.loaded = true;
  if (failure === null && answer && typeof answer === "object") {
    S.client = answer;
    keepNewerViews(number);
  } else {
    S.client = null;
    note("error", tx("无法读取状态：") + (failure === null ? "" : failure));
  }
  render();
}

// What happened after this read was sent stands over what the read reports: the runs that a
// later "session" event changed, and launching turned off by a later failed heartbeat.
function keepNewerViews(number) {
  if (!S.client.sessions || typeof S.client.sessions !== "object") S.client.sessions = {};
  for (const [id, override] of sessionOverrides) {
    if (override.after >= number) S.client.sessions[id] = override.session;
    else sessionOverrides.delete(id);
  }
  if (heartbeatLoss && heartbeatLoss.after >= number) turnLaunchOff(heartbeatLoss.reason);
  else heartbeatLoss = null;
}

function turnLaunchOff(reason) {
  if (!S.client.runtime || typeof S.client.runtime !== "object") S.client.runtime = {};
  S.client.runtime.protectedLaunch = false;
  S.client.runtime.unavailableReason = reason;
}
