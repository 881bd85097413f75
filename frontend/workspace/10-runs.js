// Starting, cancelling, showing and stopping environment runs, and preparing protection.
// The native side checks and refuses; the page shows what it answers.

// The application chosen to open with an environment, kept in local storage; a name that is
// no longer offered counts as the browser alone.
function appKey(id) {
  return "env.app." + id;
}

function savedApp(id) {
  let value = "";
  try {
    value = localStorage.getItem(appKey(id)) || "";
  } catch {
    value = "";
  }
  return listOf("apps").includes(value) ? value : "";
}

function saveApp(id, value) {
  try {
    localStorage.setItem(appKey(id), value);
  } catch {
    // Without storage the choice lasts only until the next render.
  }
}

async function runEnvironment(id, page) {
  const env = findEnvironment(id);
  if (!env) {
    note("error", tx("此渠道关联的浏览器环境已不存在，请编辑渠道并重新选择。"));
    return;
  }
  const phase = environmentPhase(env);
  if (phase === "running" || phase === "external") {
    try {
      await call("show_environment", {id});
    } catch {
      note("error", tx("窗口未能重新打开，请先点击“停止”，再启动此环境。"));
    }
    return;
  }
  if (phase === "starting") {
    await stopEnvironment(id);
    return;
  }
  if (!canLaunch()) return note("error", unavailableText());
  if (!hasProxyCore()) return note("error", missingCoreText());
  if (!env.nodeId) {
    openSheet("environment", env, tx("请为环境选择同地区的网络节点。保存后可在启动时检查出口 IP 和自动设置的时区。"));
    return;
  }
  if (runtime().nativeControl !== true && !browserPrepared()) {
    if (!(await prepareProtection())) return;
  }
  note();
  try {
    await call("start_environment", {id, client: savedApp(id), lang: QuorlI18n.lang(), open: page ?? null});
  } catch (message) {
    note("error", message);
  }
  await refresh();
}

// Stopping, and cancelling a start: the outcome comes with the next read of the state, since a
// stop sends no event.
async function stopEnvironment(id) {
  try {
    await call("stop_environment", {id});
  } catch (message) {
    note("error", message);
  }
  await refresh();
}

async function openWeb(id, address) {
  if (!canLaunch()) return note("error", unavailableText());
  const env = findEnvironment(id);
  if (!env) return;
  if (environmentPhase(env) === "running") {
    try {
      await call("open_in_environment", {id, url: address});
      note();
    } catch (message) {
      note("error", message);
    }
    return;
  }
  await runEnvironment(id, address);
}

async function prepareProtection() {
  if (!canSetup()) {
    note("error", unavailableText());
    return false;
  }
  note(
    "notice",
    isMac()
      ? tx("正在准备 Mac 后台服务和网络扩展。若系统要求批准，请在系统设置中完成；准备结果不代表故障断网已通过。")
      : tx("第一次启动要先准备系统级保护，大约一两分钟。系统弹出确认框时请点“是”。"),
  );
  return act("setup");
}

async function openFolder(path) {
  if (!path) return;
  try {
    await call("open_folder", {path});
  } catch (message) {
    note("error", message);
  }
}
