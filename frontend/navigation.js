// The sidebar of the workspace page: the sections, the collapse, the language picker and the
// version line. The workspace page's click listener calls these; the project-memory pages keep
// their own copy of the list.
"use strict";

const quorlNavigation = Object.freeze([
  { id: "home", zh: "首页", en: "Home", icon: "M3 11l9-7 9 7M5 9.5V20h5v-6h4v6h5V9.5" },
  { id: "environments", zh: "环境", en: "Environments", icon: "M3 5h18v14H3zM3 9h18" },
  { id: "nodes", zh: "节点", en: "Network nodes", icon: "M12 4L5 19M12 4l7 15M5 19h14" },
  {
    id: "applicationRoutes", zh: "网络", en: "App network",
    icon: "M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z",
  },
  { id: "audit", zh: "日志", en: "Activity log", icon: "M6 3h9l4 4v14H6zM9 12h7M9 16h7M9 8h3" },
  {
    id: "settings", zh: "设置", en: "Settings",
    icon: "M12 9a3 3 0 100 6 3 3 0 000-6zM12 2v3M12 19v3M2 12h3M19 12h3M5 5l2 2M17 17l2 2M19 5l-2 2M7 17l-2 2",
  },
  { id: "projects", zh: "记忆", en: "Project memory", icon: "M3 6h7l2 2h9v12H3z" },
].map(Object.freeze));

const quorlSidebar = (() => {
  const COLLAPSED_KEY = "workspace.sidebarCollapsed";
  const SECTIONS = quorlNavigation.slice(0, 6).map((section) => section.id);
  const LANGUAGES = [["system", () => QuorlI18n.t("跟随系统")], ["en", () => "English"],
    ["zh", () => "中文"]];
  let last = { section: "home", version: null };

  function collapsedStored() {
    try {
      return localStorage.getItem(COLLAPSED_KEY) === "1";
    } catch {
      return false;
    }
  }

  function navButton(section, current) {
    const label = QuorlI18n.lang() === "zh" ? section.zh : section.en;
    const place = section.id === "projects"
      ? { "data-memory-page": "projects" }
      : { "data-section": section.id };
    return quorlEl("button", {
      type: "button",
      class: section.id === "projects" ? "nav-item nav-projects" : "nav-item",
      title: label,
      "aria-current": section.id === current ? "page" : null,
      ...place,
    }, quorlIcon(section.icon, 18), quorlEl("span", { class: "nav-label" }, label));
  }

  function renderLanguages() {
    const picker = document.getElementById("language");
    if (!picker) return;
    const preference = QuorlI18n.preference();
    picker.replaceChildren(...LANGUAGES.map(([value, label]) => quorlEl("button", {
      type: "button", "data-lang": value, "aria-pressed": value === preference,
    }, quorlText(label()))));
  }

  // A line of short parts joined by " · " breaks only between the parts ("Not yet accepted"
  // never splits in the narrow sidebar).
  function unbrokenParts(line) {
    return line.split(" · ").flatMap((part, index) =>
      [index ? " · " : null, quorlEl("span", { class: "unbroken" }, part)].filter(Boolean));
  }

  // The core program's version without its remark in full-width brackets.
  function versionLine(version) {
    const line = document.getElementById("foot-version");
    if (!line) return;
    if (version === null || version === undefined) {
      line.replaceChildren();
      return;
    }
    const shown = String(version).split("（", 1)[0];
    line.replaceChildren(
      quorlEl("span", { title: quorlText(QuorlI18n.t("仅本机保存 · 本机开发版")) },
        quorlHtml(QuorlI18n.t("仅本机保存"))),
      quorlEl("br"),
      ...unbrokenParts(quorlText(QuorlI18n.t("本机开发版 · 尚未验收"))),
      quorlEl("br"),
      quorlHtml(QuorlI18n.t("客户端版本 {version}", { version: shown })));
  }

  function render({ section, version } = {}) {
    last = { section, version };
    document.body.classList.toggle("collapsed", collapsedStored());
    const nav = document.getElementById("nav");
    if (nav) nav.replaceChildren(...quorlNavigation.map((entry) => navButton(entry, section)));
    const collapse = document.getElementById("collapse");
    if (collapse) {
      collapse.title = quorlText(QuorlI18n.t("展开或收起侧栏"));
      collapse.replaceChildren(
        quorlEl("span", { class: "collapse-label" }, quorlHtml(QuorlI18n.t("‹ 收起侧栏"))),
        quorlEl("span", { class: "collapse-mark", "aria-hidden": "true" }, "›"));
    }
    renderLanguages();
    versionLine(version);
  }

  function toggleCollapse() {
    const value = document.body.classList.contains("collapsed") ? "0" : "1";
    try {
      localStorage.setItem(COLLAPSED_KEY, value);
    } catch {
      // Without storage the sidebar keeps its state.
    }
    render(last);
  }

  function memoryAddress(environment) {
    const query = environment === null || environment === undefined
      ? ""
      : `?environment=${encodeURIComponent(environment)}`;
    return `memory/index.html${query}#projects`;
  }

  // The section, tab and environment that the page address asks for first.
  function firstSection(address) {
    const search = typeof address === "string" ? new URL(address, "quorl://localhost/").search
      : address && address.search;
    const parameters = new URLSearchParams(search || "");
    const asked = parameters.get("section");
    const environment = parameters.get("environment");
    if (asked === "channels") return { section: "environments", tab: "channels", environment };
    const section = SECTIONS.includes(asked) ? asked : "home";
    return { section, tab: "profiles", environment };
  }

  return Object.freeze({ render, toggleCollapse, memoryAddress, firstSection });
})();
