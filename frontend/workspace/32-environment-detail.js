// The detail card of the selected environment.
function detailCard(env) {
  const named = {"aria-label": tx("环境详情")};
  if (!env) return quorlEl("aside", {class: "env-detail", ...named}, emptyBox("环境详情", "选中一个环境后，在这里查看和编辑配置。"));
  const session = sessionOf(env.id);
  const phase = phaseOf(session, env);
  const active = isActive(phase);
  const busy = busyNow();
  return quorlEl(
    "aside",
    {class: "env-detail card", ...named, tabindex: "-1", "data-focus-holder": "detail"},
    quorlEl("div", {class: "env-detail-head"}, quorlEl("h2", {}, String(env.name ?? "")), badge(T("环境详情"), "teal")),
    environmentDetails(env, session, active),
    session ? checksPanel(session, env.id) : statusBox(env, phase),
    active ? null : appChoice(env),
    phase === "stopping" || phase === "external" ? null : webChips(env, phase),
    quorlEl(
      "div",
      {class: "env-run-buttons"},
      quorlEl(
        "button",
        {
          type: "button",
          class: "btn primary wide",
          "data-action": "env-launch",
          "data-id": env.id,
          disabled: busy || phase === "stopping" || launchBlocked(env),
        },
        T(PHASES[phase].action),
      ),
      phase === "running" || phase === "stopping"
        ? quorlEl("button", {type: "button", class: "btn", "data-action": "env-stop", "data-id": env.id, disabled: busy}, T(phase === "stopping" ? "重试停止" : "停止"))
        : null,
    ),
    quorlEl(
      "div",
      {class: "env-detail-buttons"},
      quorlEl("button", {type: "button", class: "btn", "data-action": "env-backups", "data-id": env.id, disabled: busy || active}, T("资料与备份")),
      quorlEl("button", {type: "button", class: "btn", "data-action": "env-copy", "data-id": env.id, disabled: busy}, T("复制配置")),
    ),
    quorlEl("button", {type: "button", class: "link", "data-action": "session-log", "data-id": env.id}, T("查看会话记录")),
    quorlEl("p", {class: "footnote"}, T("标准引擎：应用已接入的基础参数，Canvas 等保持浏览器原生行为。")),
    quorlEl(
      "div",
      {class: "env-detail-buttons"},
      quorlEl("button", {type: "button", class: "btn", "data-action": "env-edit", "data-id": env.id, disabled: busy || active}, T("编辑环境与指纹")),
      quorlEl(
        "button",
        {type: "button", class: "btn danger", "data-action": "env-remove", "data-id": env.id, title: tx("删除环境草稿"), disabled: busy || active},
        T("删除"),
      ),
    ),
  );
}

function environmentDetails(env, session, active) {
  const row = (label, value) => quorlEl("div", {class: "detail"}, quorlEl("span", {}, T(label)), quorlEl("span", {}, value));
  const scale = String(env.deviceScale ?? "") || "system";
  const colour = labelOf(COLOR_SCHEMES, env.colorScheme);
  return quorlEl(
    "div",
    {class: "details"},
    row("指定网络节点", nodeText(env)),
    row("语言", T(localeName(env.locale))),
    row("时区", timeZoneText(session, active)),
    row("窗口计划", String(env.windowWidth ?? "") + " × " + String(env.windowHeight ?? "")),
    row("显示比例", T(labelOf(SCALES, scale) ?? "跟随系统")),
    row("配色偏好", colour ? T(colour) : String(env.colorScheme ?? "")),
    row("指纹模式", T("标准引擎")),
    row("资料目录", T(active ? "独立资料使用中" : session ? "独立资料已保存" : "按环境独立管理")),
  );
}

// The time zone the last launch check found, from the run's progress lines.
function timeZoneOf(session) {
  const lines = session && Array.isArray(session.lines) ? session.lines : [];
  const line = lines.find((each) => typeof each === "string" && each.includes("时区 "));
  return line === undefined ? null : line.slice(line.lastIndexOf("时区 ") + "时区 ".length).trim();
}

function timeZoneText(session, active) {
  const zone = timeZoneOf(session);
  if (zone === null) return T("按实测出口地区设置 · 启动时检测");
  return T(active ? "自动 · {zone}" : "自动 · 上次检测 {zone}", {zone});
}

function statusBox(env, phase) {
  return quorlEl(
    "div",
    {class: "status-box"},
    quorlEl("strong", {}, T(phaseStatus(phase, env))),
    quorlEl("p", {}, canLaunch() ? T("点击启动后会自动连接固定节点，并打开此环境的独立浏览器窗口。") : unavailableText()),
  );
}

// The applications offered to open with the environment: those with a prepared copy.
function appOptions() {
  const copies = listOf("copies");
  const options = [];
  for (const name of listOf("apps")) {
    const copy = copies.find((each) => each && each.name === name && each.version !== undefined && each.version !== null);
    if (copy) options.push({value: name, label: String(copy.label || name)});
  }
  return options;
}

function appChoice(env) {
  const options = appOptions();
  const saved = savedApp(env.id);
  const pressed = options.some((option) => option.value === saved) ? saved : "";
  const choices = [{value: "", label: null}, ...options];
  return quorlEl(
    "div",
    {class: "field"},
    quorlEl("span", {class: "field-label"}, T("同时打开")),
    quorlEl(
      "div",
      {class: options.length > 3 ? "segmented two-columns" : "segmented", role: "group", "aria-label": tx("同时打开")},
      ...choices.map((choice) =>
        quorlEl(
          "button",
          {type: "button", "data-group": "app", "data-value": choice.value, "aria-pressed": String(choice.value === pressed)},
          choice.label === null ? T("仅浏览器") : choice.label,
        ),
      ),
    ),
    !canLaunch()
      ? quorlEl("p", {class: "footnote"}, unavailableText())
      : browserPrepared()
        ? null
        : quorlEl("p", {class: "footnote"}, T("准备好系统级保护后，本机已安装的 AI 应用会出现在这里。")),
  );
}

function webChips(env, phase) {
  const disabled = busyNow() || phase === "starting" || !canLaunch();
  const hint = !canLaunch()
    ? "当前版本暂不能在环境中打开网页。"
    : phase === "running"
      ? "在环境浏览器中打开，通过指定节点连接。"
      : "点一下会先启动环境，再在环境浏览器里打开。";
  return quorlEl(
    "div",
    {class: "field"},
    quorlEl("span", {class: "field-label"}, T("常用 AI 网页")),
    quorlEl(
      "div",
      {class: "chips"},
      ...AI_WEB.map((site) =>
        quorlEl("button", {type: "button", class: "chip", "data-action": "env-web", "data-id": env.id, "data-url": site.url, disabled}, site.name),
      ),
    ),
    quorlEl("p", {class: "footnote"}, T(hint)),
  );
}
