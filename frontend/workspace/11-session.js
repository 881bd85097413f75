// The "session" event: a start created, admitted or gave up a run, or a failed heartbeat
// marked a running run as lost.
function onSession(payload) {
  if (!S.client || !payload || typeof payload.id !== "string") return;
  const id = payload.id;
  const session = payload.session;
  if (!S.client.sessions || typeof S.client.sessions !== "object") S.client.sessions = {};
  const previous = sessionOf(id);
  S.client.sessions[id] = session;
  // A read already on its way was sent before this event and may report the run as it was.
  sessionOverrides.set(id, {after: stateReads.issued, session});
  const ended = previous && previous.running && !(session && session.running);
  if (!ended) {
    render();
    return;
  }
  if (shouldRetry(id, session)) {
    S.retried.add(id);
    retryAfterPreparing(id);
    return;
  }
  if (session && session.failed && session.ended) note("error", String(session.ended));
  refresh();
}

// A start that failed because the system's enforcement was not ready is tried once more after
// preparing protection, once per environment for the life of the page.
function shouldRetry(id, session) {
  return (
    canSetup() &&
    canLaunch() &&
    Boolean(session && session.failed) &&
    typeof session.ended === "string" &&
    session.ended.includes("系统级强制没有就绪") &&
    !S.retried.has(id)
  );
}

async function retryAfterPreparing(id) {
  if (await prepareProtection()) await runEnvironment(id);
}
