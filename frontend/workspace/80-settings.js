// The settings section: device binding, language, browser and system protection, the proxy
// engine, the local configuration and the diagnostics summary.
function renderSettings() {
  return [
    canLaunch() ? null : protectionBanner(),
    pageHeading("应用设置"),
    bindingCard(),
    languageCard(),
    browserCard(),
    proxyEngineCard(),
    configurationCard(),
    diagnosticsCard(),
  ].filter(Boolean);
}

function settingsCard(title, note, ...content) {
  return quorlEl(
    "section",
    {class: "card settings-card"},
    quorlEl("div", {class: "card-head"}, quorlEl("h2", {}, title), note ? quorlEl("small", {class: "card-note"}, note) : null),
    ...content,
  );
}

function detailLine(label, value, valueClass) {
  return quorlEl("div", {class: "detail"}, quorlEl("span", {}, label), quorlEl("span", valueClass ? {class: valueClass} : {}, value));
}

function bindingCard() {
  return settingsCard(
    "VELUN",
    null,
    quorlEl("p", {}, T(isMac() ? "浏览器环境、项目记忆和备份保存在当前账号的加密工作区。" : "在 VELUN 账号设置中发起绑定，再用本机生成的确认码完成设备登记。")),
    // Binding asks nothing of the core program: it stays available while a command runs.
    quorlEl("div", {class: "card-actions"}, quorlEl("button", {type: "button", class: "btn", "data-action": "device-binding"}, T("确认本机绑定"))),
  );
}

function languageCard() {
  const preference = QuorlI18n.preference();
  const options = [
    {value: "system", label: tx("跟随系统")},
    {value: "en", label: "English"},
    {value: "zh", label: "中文"},
  ];
  return settingsCard(
    T("界面语言"),
    "Language",
    segmented("language", options, preference),
    quorlEl("p", {class: "muted"}, T("只影响 Quorl 的界面和启动检查页。核心程序的运行输出和部分提示暂时只有中文。")),
  );
}

function chromeVersion() {
  const copy = listOf("copies").find((each) => each && each.name === "chrome");
  return copy && typeof copy.version === "string" && copy.version !== "" ? copy.version : "";
}

function browserCard() {
  const busy = busyNow();
  const setup = canSetup();
  const files = runtime().browserPreparation === true;
  const version = chromeVersion();
  let text;
  if (isMac()) text = T("Mac 环境由原生系统控制宿主管理。准备会申请后台服务和网络扩展，系统批准与实际保护验收完成后才能启动。");
  else text = setup ? T("Windows 防火墙将环境浏览器和 AI 应用的专用副本限制为只能通过 Quorl 指定的本地连接联网。每次启动环境前都会核对规则。") : unavailableText();
  let last;
  if (isMac()) last = canLaunch() ? T("启动时重新检查专用内核、指定节点的出口 IP 和系统保护。") : unavailableText();
  else last = T(setup ? "需要时系统会弹出一次管理员授权确认框，点“是”即可。本机的 Chrome 或 AI 应用升级后重新执行一次。完整指纹专用内核在 Windows 上尚未交付，当前只有标准引擎。" : "可以管理配置和检测节点；创建环境后暂不能启动。");
  return settingsCard(
    T("浏览器引擎"),
    version ? "Google Chrome " + version : T("还没有准备"),
    quorlEl("p", {}, text),
    quorlEl("p", {class: "protection-result", role: "status"}),
    quorlEl(
      "div",
      {class: "card-actions"},
      files ? quorlEl("button", {type: "button", class: "btn", "data-action": "settings-browser-files", disabled: busy}, T("准备或修复浏览器文件")) : null,
      quorlEl("button", {type: "button", class: "btn primary", "data-action": "settings-setup", disabled: busy || !setup}, T("准备系统级保护")),
      quorlEl("button", {type: "button", class: "btn", "data-action": "settings-check", disabled: busy || !setup}, T("核对保护是否生效")),
    ),
    files ? quorlEl("p", {class: "footnote"}, T("浏览器文件准备会保留完整应用包并核对签名，不会启动浏览器；系统保护需另行就绪。")) : null,
    quorlEl("p", {class: "footnote"}, last),
  );
}

function proxyEngineCard() {
  const core = S.client.proxyCore && typeof S.client.proxyCore === "object" ? S.client.proxyCore : null;
  const expected = core && typeof core.expectedVersion === "string" && core.expectedVersion !== "" ? core.expectedVersion : "1.14.4";
  let state;
  if (core) {
    state = quorlEl("div", {class: "details"}, detailLine(T("程序"), String(core.path ?? ""), "mono"), detailLine("SHA-256", String(core.sha256 ?? ""), "mono"));
  } else if (S.client.bundledCore) {
    state = quorlEl("p", {}, T("安装包已带 sing-box，首次导入或检测节点时会自动登记，不用手动选择。"));
  } else {
    state = quorlEl("p", {}, T("尚未选择代理引擎。请选择与本机系统和架构匹配的 sing-box 程序。"));
  }
  return settingsCard(
    T("网络组件"),
    T("代理引擎 sing-box · 所需版本 {version}", {version: expected}),
    state,
    quorlEl(
      "div",
      {class: "card-actions"},
      quorlEl("button", {type: "button", class: "btn", "data-action": "settings-proxy-engine", disabled: busyNow()}, T("选择 sing-box 程序…")),
      quorlEl("span", {class: "footnote"}, T("每次启动都会核对这个校验值，文件一变就拒绝运行。")),
    ),
  );
}

function configurationCard() {
  const workspace = typeof S.client.workspace === "string" ? S.client.workspace : "";
  return settingsCard(
    T("本地配置"),
    null,
    quorlEl("p", {}, T("环境、节点、渠道和操作记录保存在当前用户的本地目录；节点认证保存在本机系统凭据库，不进入配置与备份。")),
    quorlEl("p", {class: "mono path-line"}, workspace),
    quorlEl("div", {class: "card-actions"}, quorlEl("button", {type: "button", class: "btn", "data-action": "settings-workspace"}, T("打开配置目录"))),
    quorlEl(
      "div",
      {class: "details"},
      detailLine(T("核心程序"), String(S.client.core ?? ""), "mono"),
      detailLine(T("核心版本"), String(S.client.version ?? ""), "mono"),
    ),
  );
}

function diagnosticsCard() {
  return settingsCard(
    T("本地诊断摘要"),
    null,
    quorlEl("p", {}, T("导出版本、平台、功能实现范围、环境与节点数量，以及网络组件文件校验结果，便于排查问题。")),
    quorlEl("div", {class: "card-actions"}, quorlEl("button", {type: "button", class: "btn", "data-action": "settings-diagnostics", disabled: busyNow()}, T("导出诊断摘要…"))),
  );
}

async function prepareBrowserFiles() {
  if (runtime().browserPreparation === true) await act("chrome_prepare");
}

// Asks the host whether it would admit starts now; the answer stays until the next render.
async function checkProtection() {
  if (!canSetup()) return note("error", unavailableText());
  S.busy = "check";
  render();
  let result;
  try {
    result = String((await call("protection_status")) ?? "");
  } catch (message) {
    result = tx("没有就绪：") + message;
  }
  S.busy = "";
  render();
  const line = document.querySelector("#page .protection-result");
  if (line) line.textContent = result;
}

async function chooseProxyEngine() {
  const path = await pickPath({
    title: tx("选择 sing-box 程序"),
    directory: false,
    extensions: runtime().platform === "windows" ? ["exe"] : undefined,
  });
  if (path) await act("core_set", {path});
}

async function exportDiagnostics() {
  const directory = await pickPath({title: tx("选择诊断摘要保存目录"), directory: true});
  if (directory) await act("diagnostics_export", {directory});
}

SECTIONS.settings = renderSettings;
