// The environments section: its heading, its three tabs and the list of the chosen tab.
const TABS = Object.freeze([
  ["profiles", "浏览器环境"],
  ["channels", "业务渠道"],
  ["platforms", "平台"],
]);

function renderEnvironments() {
  const body = S.tab === "channels" ? renderChannels() : S.tab === "platforms" ? renderPlatforms() : renderProfiles();
  return [
    pageHeading("环境管理", "浏览器环境保存指纹和登录资料。每个业务渠道关联一个平台和一个环境。", ...headingActions()),
    tabBar(),
    body,
  ];
}

function headingActions() {
  const busy = busyNow();
  if (S.tab === "channels") {
    const noPlatforms = listOf("platforms").length === 0;
    return [
      noPlatforms ? quorlEl("button", {type: "button", class: "btn", "data-action": "platform-new", disabled: busy}, T("新建平台")) : null,
      quorlEl(
        "button",
        {type: "button", class: "btn primary", "data-action": "channel-new", disabled: busy || noPlatforms || listOf("environments").length === 0},
        T("＋ 新建渠道"),
      ),
    ].filter(Boolean);
  }
  if (S.tab === "platforms") {
    return [quorlEl("button", {type: "button", class: "btn primary", "data-action": "platform-new", disabled: busy}, T("新建平台"))];
  }
  return [quorlEl("button", {type: "button", class: "btn primary", "data-action": "quick-new", disabled: busy}, T("＋ 新建环境"))];
}

function tabBar() {
  return quorlEl(
    "div",
    {class: "segmented tabs", role: "tablist", "aria-label": tx("环境管理")},
    ...TABS.map(([tab, label]) =>
      quorlEl(
        "button",
        {type: "button", role: "tab", id: "tab-" + tab, "data-tab": tab, "aria-selected": String(S.tab === tab)},
        T(label),
      ),
    ),
  );
}

function chooseTab(tab) {
  if (!TABS.some(([name]) => name === tab)) return;
  S.tab = tab;
  S.channelSearch = "";
  render();
  const button = document.getElementById("tab-" + tab);
  if (button) button.focus();
}

SECTIONS.environments = renderEnvironments;
