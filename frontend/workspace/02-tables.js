// Fixed tables of the page. Labels are the Chinese keys of the English table; they are
// translated where they are shown.

// The five launch-check stages, in order.
const STAGES = Object.freeze(["启动网络组件", "出口 IP 和地区", "浏览器时区与语言", "核对出口 IP 和配置", "允许联网"]);

const REGION_NAMES = Object.freeze({us: "美国", mx: "墨西哥", hk: "香港", sg: "新加坡", jp: "日本"});

const LOCALE_NAMES = Object.freeze({
  "en-US": "英语（美国）",
  "es-MX": "西班牙语（墨西哥）",
  "zh-HK": "中文（香港）",
  "en-SG": "英语（新加坡）",
  "ja-JP": "日语（日本）",
});

// Display scales and colour schemes, as {value, label} in the order the choices list them.
const SCALES = Object.freeze(
  [
    ["system", "跟随系统"],
    ["100", "1×"],
    ["125", "1.25×"],
    ["150", "1.5×"],
    ["200", "2×"],
    ["300", "3×"],
    ["400", "4×"],
  ].map(([value, label]) => Object.freeze({value, label})),
);

const COLOR_SCHEMES = Object.freeze(
  [
    ["system", "跟随系统"],
    ["light", "浅色"],
    ["dark", "深色"],
  ].map(([value, label]) => Object.freeze({value, label})),
);

// The AI web shortcuts of the detail card: each the public home page of that chat site.
const AI_WEB = Object.freeze(
  [
    ["ChatGPT", "https://chatgpt.com/"],
    ["Claude", "https://claude.ai/"],
    ["Gemini", "https://gemini.google.com/"],
    ["Perplexity", "https://www.perplexity.ai/"],
    ["Copilot", "https://copilot.microsoft.com/"],
  ].map(([name, url]) => Object.freeze({name, url})),
);

// Each phase of an environment: its status label, its action label and its badge colour.
const PHASES = Object.freeze({
  starting: Object.freeze({status: "启动中", action: "取消", badge: ""}),
  running: Object.freeze({status: "运行中", action: "显示", badge: "teal"}),
  stopping: Object.freeze({status: "停止中", action: "停止中", badge: ""}),
  stopped: Object.freeze({status: "已停止", action: "启动", badge: ""}),
  failed: Object.freeze({status: "发生错误", action: "启动", badge: ""}),
  external: Object.freeze({status: "运行中（命令行启动）", action: "显示", badge: "teal"}),
  idle: Object.freeze({status: "未启动", action: "启动", badge: ""}),
});

const ACTIVE_PHASES = new Set(["starting", "running", "stopping", "external"]);

// A region's name as a Chinese key, or the code itself when the table has no name for it.
function regionName(code) {
  return Object.hasOwn(REGION_NAMES, code) ? REGION_NAMES[code] : String(code ?? "");
}

function localeName(code) {
  return Object.hasOwn(LOCALE_NAMES, code) ? LOCALE_NAMES[code] : String(code ?? "");
}

// The label of a table entry by value (SCALES, COLOR_SCHEMES), or undefined.
function labelOf(table, value) {
  return table.find((entry) => entry.value === value)?.label;
}

// The phase of an environment from its run status (this client's run, if any) and its record.
function phaseOf(session, env) {
  if (session && session.running) {
    if (session.stopping) return "stopping";
    return session.admitted ? "running" : "starting";
  }
  if (env && env.running) return "external";
  if (session) return session.failed ? "failed" : "stopped";
  return "idle";
}

function isActive(phase) {
  return ACTIVE_PHASES.has(phase);
}

// The status label of a phase; an idle environment without a node is waiting for one.
function phaseStatus(phase, env) {
  if (phase === "idle" && !(env && env.nodeId)) return "待绑定节点";
  return PHASES[phase].status;
}
