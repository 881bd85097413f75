// Drawing the page: the sidebar, the message bar and the page area.

// Section renderers by section id; each answers the nodes of the page area. Later files add
// the other sections.
const SECTIONS = {};

// Inputs whose every keystroke redraws the page, and the two filter lists whose choice does:
// a redraw under them keeps their focus and caret instead of waiting for the focus to leave.
const LIVE_FIELDS = new Set(["env-search", "channel-search", "region-filter", "platform-filter"]);

function pageArea() {
  return document.getElementById("page");
}

function render() {
  quorlSidebar.render({section: S.section, version: S.client ? S.client.version : null});
  renderMessage();
  const page = pageArea();
  if (!page || typingInPage(page)) return;
  const focus = noteFocus(page);
  const openBlocks = page.querySelector("details[open]") !== null;
  // Renderers may nest lists and leave out parts with null: only nodes reach the page.
  page.replaceChildren(...[sectionContent()].flat(Infinity).filter(Boolean));
  restoreFocus(focus);
  if (openBlocks) for (const block of page.querySelectorAll("details")) block.open = true;
  for (const box of page.querySelectorAll(".run-output")) box.scrollTop = box.scrollHeight;
}

// The user is typing in a field of the page area: the redraw waits until the field loses the
// focus, so nothing typed is lost.
function typingInPage(page) {
  const active = document.activeElement;
  if (!active || !page.contains(active)) return false;
  if (!["INPUT", "TEXTAREA", "SELECT"].includes(active.tagName)) return false;
  return !LIVE_FIELDS.has(active.id);
}

function noteFocus(page) {
  const active = document.activeElement;
  if (!active || !active.id || !page.contains(active)) return null;
  const caret = typeof active.selectionStart === "number" ? [active.selectionStart, active.selectionEnd] : null;
  return {id: active.id, caret};
}

function restoreFocus(focus) {
  if (!focus) return;
  const element = document.getElementById(focus.id);
  if (!element) return;
  element.focus({preventScroll: true});
  if (focus.caret && typeof element.setSelectionRange === "function") {
    try {
      element.setSelectionRange(focus.caret[0], focus.caret[1]);
    } catch {
      // Only text-like inputs keep a caret.
    }
  }
}

function sectionContent() {
  if (!S.client) {
    // Before the first answer the area stays empty rather than flashing a failure.
    if (!stateReads.loaded) return [];
    return emptyBox("无法读取状态", "请确认核心程序 quorl 和客户端放在一起。");
  }
  const draw = SECTIONS[S.section] || SECTIONS.home;
  return draw ? draw() : [];
}

// The message bar. `text` is plain text (a native message as it came, or `tx(...)`) or nodes
// (`T(...)`); without a text the bar is hidden.
function note(kind, text) {
  S.message = text === undefined || text === null || text === "" ? null : {kind: kind === "error" ? "error" : "notice", text};
  renderMessage();
}

function renderMessage() {
  const bar = document.getElementById("banner");
  if (!bar) return;
  const message = S.message;
  if (!message) {
    bar.hidden = true;
    bar.className = "message";
    bar.replaceChildren();
    return;
  }
  bar.className = "message " + message.kind;
  bar.setAttribute("role", message.kind === "error" ? "alert" : "status");
  bar.replaceChildren(typeof message.text === "string" ? message.text : message.text.cloneNode(true));
  bar.hidden = false;
}

// A centred dashed box with a bold title and a line under it: Chinese keys, or nodes for a
// line that is not one.
function emptyBox(title, text, ...extra) {
  const line = typeof text === "string" ? T(text) : text;
  return quorlEl("div", {class: "empty"}, quorlEl("strong", {}, T(title)), line ? quorlEl("p", {}, line) : null, ...extra);
}
