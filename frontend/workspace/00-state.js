// The workspace page's state, held for the life of the page. Leaving for the project-memory
// pages reloads the page, so nothing here outlives a visit.
const S = {
  client: null, // the last applied answer of `state`, or null after a failed read
  section: "home",
  selected: null, // identifier of the environment shown in the detail card
  search: "", // environment name filter
  region: "", // region code filter, "" for all
  tab: "profiles", // tab of the environments section: "profiles", "channels" or "platforms"
  channelSearch: "", // filter of the channels and platforms tabs
  platform: "", // platform identifier filter of the channels tab
  message: null, // {kind: "notice" | "error", text: string | Node} shown in the message bar
  busy: "", // name of the changing command that runs, or ""
  nodeChecks: new Map(), // node identifier -> last check
  retried: new Set(), // environments whose protection was prepared after a failed start
  heartbeatPending: false,
  heartbeatError: null, // the failure text of the heartbeat last shown in the bar, until one succeeds
};

// Reads of the client state may overlap (the timer, a command's refresh, a click). Each read
// takes a number when it is sent, and an answer is applied only when it is newer than the last
// one applied, so a slow read never brings back what a later one already replaced.
const stateReads = {issued: 0, applied: 0, loaded: false};

// Runs changed by a "session" event: environment identifier -> {after, session}, where `after`
// is the number of the last read sent before the event. A read sent before the event may carry
// the run as it was before it, so its answer keeps the event's view of that run.
const sessionOverrides = new Map();

// A heartbeat that failed while the host was reachable turns launching off in the held state.
// A read sent before the failure still reports launching on; only a later read may turn it on.
let heartbeatLoss = null; // {after, reason}
