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
    quorlEl("div", {class: "tab-panel", role: "tabpanel", id: "tab-panel", "aria-labelledby": "tab-" + S.tab}, body),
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

// The tab bar is one stop of the Tab key, on the chosen tab; the arrow keys, Home and End move
// to another tab and choose it.
function tabBar() {
  return quorlEl(
    "div",
    {class: "segmented tabs", role: "tablist", "aria-label": tx("环境管理")},
    ...TABS.map(([tab, label]) =>
      quorlEl(
        "button",
        {
          type: "button",
          role: "tab",
          id: "tab-" + tab,
          "data-tab": tab,
          "aria-selected": String(S.tab === tab),
          "aria-controls": S.tab === tab ? "tab-panel" : null,
          tabindex: S.tab === tab ? "0" : "-1",
        },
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

function onTabKey(event) {
  const tab = event.target instanceof Element ? event.target.closest('[role="tab"][data-tab]') : null;
  if (!tab) return;
  const names = TABS.map(([name]) => name);
  const at = names.indexOf(tab.dataset.tab);
  const next = {
    ArrowLeft: at - 1 + names.length,
    ArrowRight: at + 1,
    Home: 0,
    End: names.length - 1,
  }[event.key];
  if (next === undefined || at < 0) return;
  event.preventDefault();
  chooseTab(names[next % names.length]);
}

SECTIONS.environments = renderEnvironments;
