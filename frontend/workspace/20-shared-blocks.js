// Building blocks that several sections draw.

const SHIELD_ICON = "M12 3l7 3v5c0 4.6-3 8.4-7 10-4-1.6-7-5.4-7-10V6z";

// The page title with its subtitle and the buttons on its right. The title holds the focus for
// a control of the page that went (see HOLDER).
function pageHeading(title, subtitle, ...actions) {
  return quorlEl(
    "header",
    {class: "heading"},
    quorlEl(
      "div",
      {class: "heading-text"},
      quorlEl("h1", {tabindex: "-1", "data-focus-holder": "heading"}, T(title)),
      subtitle ? quorlEl("p", {}, T(subtitle)) : null,
    ),
    actions.length ? quorlEl("div", {class: "heading-actions"}, ...actions) : null,
  );
}

// The amber banner that says whether launching is available and why not.
function protectionBanner({hint = false} = {}) {
  const launch = canLaunch();
  return quorlEl(
    "div",
    {class: "safety", role: "note"},
    quorlIcon(SHIELD_ICON, 20),
    quorlEl(
      "div",
      {class: "safety-text"},
      quorlEl("strong", {}, T(launch ? "每次启动前核对系统级保护" : "此版本暂不能启动环境")),
      quorlEl("p", {}, launch ? T("启动时检查出口 IP 和时区。运行中检查失败或出口发生变化时，环境会停止联网。检查有时间间隔，异常连接可能在下一次检查时才被发现。") : unavailableText()),
      hint
        ? quorlEl(
            "p",
            {class: "safety-hint"},
            T("当前版本可管理环境配置、导入节点并检测出口。"),
            " ",
            quorlEl("button", {type: "button", class: "link", "data-section": "settings"}, T("查看准备状态")),
          )
        : null,
    ),
  );
}

function badge(text, colour) {
  return quorlEl("span", {class: colour ? "badge " + colour : "badge"}, text);
}

function footnote(...children) {
  return quorlEl("p", {class: "footnote"}, ...children);
}

// Action buttons are disabled while a changing command runs.
function busyNow() {
  return S.busy !== "";
}

// Text match for the filters: the needle anywhere in the text, ignoring case.
function containsText(text, needle) {
  return String(text ?? "").toLowerCase().includes(needle.toLowerCase());
}

// The phase badge of an environment.
function phaseBadge(env) {
  const phase = environmentPhase(env);
  return badge(T(phaseStatus(phase, env)), PHASES[phase].badge);
}

// The node of an environment as text: its name, or why there is none.
function nodeText(env) {
  if (!env.nodeId) return T("未选择节点");
  const node = findNode(env.nodeId);
  return node ? String(node.name ?? "") : T("节点不可用");
}
