// The "profiles" tab: the protection banner, the environment list and the detail card.
function renderProfiles() {
  const listed = listedEnvironments();
  if (!listed.some((env) => env.id === S.selected)) S.selected = listed.length ? listed[0].id : null;
  const filtered = S.search !== "" || S.region !== "";
  const all = listOf("environments");
  return [
    protectionBanner(),
    all.length || filtered ? environmentToolbar() : null,
    quorlEl(
      "div",
      {class: "env-layout"},
      quorlEl("div", {class: "env-main"}, listed.length ? environmentTable(listed) : environmentsEmpty(filtered)),
      detailCard(findEnvironment(S.selected)),
    ),
    footnote(T("时区根据实测出口地区设置。检测失败或出口变化时，环境会停止联网。Cookie 和登录状态按环境保存。")),
  ].filter(Boolean);
}

function listedEnvironments() {
  return listOf("environments").filter((env) => containsText(env.name, S.search) && (S.region === "" || env.region === S.region));
}

function environmentToolbar() {
  const regions = listOf("regions");
  return quorlEl(
    "div",
    {class: "toolbar"},
    quorlEl("input", {
      type: "search",
      id: "env-search",
      class: "search",
      placeholder: tx("搜索环境名称"),
      "aria-label": tx("搜索环境名称"),
      autocomplete: "off",
      value: S.search,
    }),
    quorlEl(
      "select",
      {id: "region-filter", "aria-label": tx("地区")},
      quorlEl("option", {value: "", selected: S.region === ""}, T("全部地区")),
      ...regions.map((region) => quorlEl("option", {value: String(region.code), selected: S.region === region.code}, T(regionName(region.code)))),
    ),
  );
}

function environmentTable(listed) {
  return quorlEl(
    "table",
    {class: "env-table"},
    quorlEl(
      "thead",
      {},
      quorlEl("tr", {}, ...["环境名称", "地区 / 指定节点", "状态", "操作"].map((label) => quorlEl("th", {scope: "col"}, T(label)))),
    ),
    quorlEl("tbody", {}, ...listed.map(environmentRow)),
  );
}

function environmentRow(env) {
  const phase = environmentPhase(env);
  const code = String(env.region ?? "").toUpperCase();
  const shortId = String(env.id ?? "").slice(0, 8).toUpperCase();
  return quorlEl(
    "tr",
    {class: env.id === S.selected ? "selected" : null, "data-env-row": env.id},
    quorlEl(
      "td",
      {},
      quorlEl(
        "div",
        {class: "env-name-cell"},
        quorlEl("span", {class: "region-box"}, code),
        quorlEl(
          "div",
          {},
          quorlEl("button", {type: "button", class: "env-name", "data-action": "env-select", "data-id": env.id}, String(env.name ?? "")),
          quorlEl("small", {class: "env-code"}, code + " · " + shortId),
        ),
      ),
    ),
    quorlEl("td", {}, quorlEl("div", {}, T(regionName(env.region))), quorlEl("small", {class: "muted"}, nodeText(env))),
    quorlEl("td", {}, phaseBadge(env)),
    quorlEl(
      "td",
      {class: "env-action-cell"},
      quorlEl(
        "button",
        {
          type: "button",
          class: "btn primary",
          "data-action": "env-launch",
          "data-id": env.id,
          title: tx("打开此环境的独立浏览器窗口"),
          disabled: busyNow() || phase === "stopping" || launchBlocked(env),
        },
        T(PHASES[phase].action),
      ),
    ),
  );
}

function environmentsEmpty(filtered) {
  if (filtered) return emptyBox("没有符合条件的环境", "调整搜索或地区筛选。");
  return emptyBox(
    "还没有环境",
    canLaunch() ? "粘贴一条节点链接（或选一张二维码图片）就能建好并启动，地区、时区和语言自动设置。" : "粘贴节点链接或选择二维码图片可创建环境配置；当前版本暂不能启动。",
    quorlEl("button", {type: "button", class: "btn primary", "data-action": "quick-new", disabled: busyNow()}, T("＋ 新建环境")),
  );
}
