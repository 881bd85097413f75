// What the buttons of the page do, by their `data-action`. Later files add their own.
const ACTIONS = {
  "env-select": (button) => selectEnvironment(button.dataset.id),
  "env-launch": (button) => runEnvironment(button.dataset.id),
  "channel-launch": (button) => runEnvironment(button.dataset.id),
  "env-web": (button) => openWeb(button.dataset.id, button.dataset.url),
  "env-stop": (button) => stopEnvironment(button.dataset.id),
  "env-edit": (button) => withEnvironment(button, (env) => openForm("environment", env)),
  "env-backups": (button) => withEnvironment(button, (env) => openForm("backups", env)),
  "env-copy": (button) => act("env_copy", {id: button.dataset.id}),
  "env-remove": (button) => withEnvironment(button, removeEnvironment),
  "session-log": (button) => openFolder(sessionLogOf(button.dataset.id)),
  "quick-new": () => openForm("quick"),
  "channel-new": () => openForm("channel", null),
  "channel-edit": (button) => openForm("channel", listOf("channels").find((each) => each.id === button.dataset.id) || null),
  "channel-remove": (button) => removeChannel(button.dataset.id),
  "platform-new": () => openForm("platform", null),
  "platform-edit": (button) => openForm("platform", findPlatform(button.dataset.id)),
  "platform-remove": (button) => removePlatform(button.dataset.id),
  refresh: () => refresh(),
  "close-sheet": () => dismissSheet(),
  "confirm-yes": () => answerConfirm(true),
  "confirm-no": () => answerConfirm(false),
};

// Segmented choices by group, after the option became the pressed one. Later files add the
// groups of their forms.
const SEGMENT_GROUPS = {
  language: (value) => chooseLanguage(value),
  app: (value) => {
    if (S.selected) saveApp(S.selected, value);
  },
};

// The dialog's forms are drawn by the forms' file; nothing opens while it is absent.
function openForm(kind, record, notice) {
  if (typeof openSheet === "function") openSheet(kind, record, notice);
}

function withEnvironment(button, use) {
  const env = findEnvironment(button.dataset.id);
  if (env) use(env);
}

function selectEnvironment(id) {
  S.selected = id;
  render();
}

function sessionLogOf(id) {
  const logs = S.client && S.client.logs;
  return logs && typeof logs === "object" && typeof logs[id] === "string" ? logs[id] : "";
}

async function removeEnvironment(env) {
  const confirmed = await confirmBox(
    tx("删除环境草稿？"),
    tx("将删除“{name}”的本地环境配置。已创建的资料目录和备份保留在本机，不会随配置删除。", {name: String(env.name ?? "")}),
    tx("删除"),
  );
  if (confirmed === true) await act("env_remove", {id: env.id});
}

async function removeChannel(id) {
  const channel = listOf("channels").find((each) => each.id === id);
  if (!channel) return;
  const confirmed = await confirmBox(
    tx("删除渠道“{name}”？", {name: String(channel.name ?? "")}),
    tx("仅删除渠道记录，关联的浏览器环境、登录资料和备份均保留。"),
    tx("删除"),
  );
  if (confirmed === true) await act("channel_remove", {id});
}

async function removePlatform(id) {
  const platform = findPlatform(id);
  if (!platform) return;
  const confirmed = await confirmBox(
    tx("删除平台“{name}”？", {name: String(platform.name ?? "")}),
    tx("仅删除此平台记录。有渠道关联的平台不能删除，请先调整或删除这些渠道。"),
    tx("删除"),
  );
  if (confirmed === true) await act("platform_remove", {id});
}

function chooseLanguage(value) {
  if (value !== QuorlI18n.preference()) QuorlI18n.setLang(value);
}

// Sections by the value of a `data-section` button: the two names of the environments section
// choose its tab.
const SECTION_IDS = new Set(["home", "environments", "nodes", "applicationRoutes", "audit", "settings"]);

function showSection(value) {
  if (value === "channels" || value === "environments") {
    S.section = "environments";
    S.tab = value === "channels" ? "channels" : "profiles";
  } else if (SECTION_IDS.has(value)) {
    S.section = value;
  } else {
    return;
  }
  note();
  render();
  // The main area scrolls, not the page area inside it: a new section starts at its top.
  const main = document.getElementById("main");
  if (main) main.scrollTop = 0;
}

// The project-memory pages, told the selected environment when this section shows one.
function openMemoryPages() {
  const showsEnvironment = (S.section === "home" || S.section === "environments") && findEnvironment(S.selected);
  window.location.assign(quorlSidebar.memoryAddress(showsEnvironment ? S.selected : null));
}
