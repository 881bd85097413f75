// What the client state allows. The page decides nothing about safety itself: launching is on
// only when the client reports it so, and the native side checks every start again.

function runtime() {
  const value = S.client && S.client.runtime;
  return value && typeof value === "object" ? value : {};
}

function canLaunch() {
  return runtime().protectedLaunch === true;
}

function canSetup() {
  return runtime().protectionSetup === true;
}

function hasProxyCore() {
  return Boolean(S.client && (S.client.proxyCore || S.client.bundledCore));
}

function isMac() {
  return runtime().platform === "macos";
}

// Why launching is off. Only this native text goes through the English table: it is shown in
// English when it is one of the table's keys, and as it came otherwise.
function unavailableText() {
  const reason = runtime().unavailableReason;
  if (typeof reason !== "string" || reason === "") return tx("无法确认当前核心支持系统级网络保护，请更新完整客户端后重试。");
  const translated = QuorlI18n.t(reason);
  return translated === reason ? reason : quorlText(translated);
}

function missingCoreText() {
  return tx("网络组件尚未就绪。请在「设置」的「网络组件」中选择适用于本机的 sing-box，或重新安装完整客户端。已填写的内容会保留。");
}

// Lists of the client state, empty while none is held.
function listOf(name) {
  const value = S.client && S.client[name];
  return Array.isArray(value) ? value : [];
}

function findEnvironment(id) {
  return listOf("environments").find((env) => env.id === id) || null;
}

function findNode(id) {
  return id ? listOf("nodes").find((node) => node.id === id) || null : null;
}

function sessionOf(id) {
  const sessions = S.client && S.client.sessions;
  return sessions && typeof sessions === "object" && Object.hasOwn(sessions, id) ? sessions[id] : null;
}

function environmentPhase(env) {
  return phaseOf(sessionOf(env.id), env);
}

// Launching is blocked for an environment that is not active while launching is off.
function launchBlocked(env) {
  return !canLaunch() && !isActive(environmentPhase(env));
}

// The copy named "chrome" with a version: the browser has been prepared.
function browserPrepared() {
  return listOf("copies").some((copy) => copy && copy.name === "chrome" && typeof copy.version === "string" && copy.version !== "");
}
