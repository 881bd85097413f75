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
  const focus = noteFocus();
  quorlSidebar.render({section: S.section, version: S.client ? S.client.version : null});
  nameMainArea();
  renderMessage();
  const page = pageArea();
  if (page && !typingInPage(page)) drawPage(page);
  restoreFocus(focus);
}

function drawPage(page) {
  const openBlocks = page.querySelector("details[open]") !== null;
  // Renderers may nest lists and leave out parts with null: only nodes reach the page.
  page.replaceChildren(...[sectionContent()].flat(Infinity).filter(Boolean));
  if (openBlocks) for (const block of page.querySelectorAll("details")) block.open = true;
  for (const box of page.querySelectorAll(".run-output")) box.scrollTop = box.scrollHeight;
}

// The main area scrolls, and a section may hold nothing that takes the focus: the area itself
// is a stop of the Tab key (so Page Down and the arrows scroll it), named after its section.
function nameMainArea() {
  const main = document.getElementById("main");
  const section = quorlNavigation.find((entry) => entry.id === S.section);
  if (main && section) main.setAttribute("aria-label", inChinese() ? section.zh : section.en);
}

// The user is typing in a field of the page area: the redraw waits until the field loses the
// focus, so nothing typed is lost.
function typingInPage(page) {
  const active = document.activeElement;
  if (!active || !page.contains(active)) return false;
  if (!["INPUT", "TEXTAREA", "SELECT"].includes(active.tagName)) return false;
  return !LIVE_FIELDS.has(active.id);
}

// A redraw replaces the controls, so the focused one is found again in the new drawing: by its
// identifier, or else by what it does and on what (its data attributes) and its place among
// the controls that share them, since an environment's "启动" stands both in its row and in the
// detail card. The label may change meanwhile ("启动" becomes "取消"): the control stays the same.
const FOCUS_DATA = Object.freeze([
  "action", "id", "url", "section", "memoryPage", "tab", "group", "value", "lang", "backup", "backupId", "focusHolder",
]);

// The elements a user can move the focus to, of which a control's neighbours are counted.
const FOCUSABLE = "button, input, select, textarea, summary, a[href], [tabindex]";

// Controls that destroy something: the focus goes to one only by the user's own move, never in
// place of a control that went.
const DESTRUCTIVE = ".danger, .danger-filled";

// The blocks of the page area that hold the focus when their control cannot: the control went
// with its row (a deleted node), or it cannot take the focus now (the launch button that stays
// off while launching is). Rows are told apart by their place in their list, so a deleted row's
// focus goes to the row that took its place. They take the focus from the page only (tabindex -1),
// never by Tab. The page's heading holds it for a control in no such block or in a row that is
// gone with the rest of its list, and the page area itself on a section without a heading.
const HOLDER = "[data-focus-holder]";
const PAGE_HOLDER = '#page [data-focus-holder="heading"]';

// A control that was disabled by the redraw (a command runs) cannot take the focus back: it gets
// it once a later redraw enables it again, unless the user has put the focus elsewhere meanwhile.
// Meanwhile its block holds the focus (`holding`), so the focus never falls to the page's body.
let focusAwaited = null;

function focusSelector(element) {
  if (element.id) return "#" + CSS.escape(element.id);
  const data = FOCUS_DATA.filter((name) => element.dataset && element.dataset[name] !== undefined);
  if (!data.length) return null;
  const attribute = (name) => "data-" + name.replace(/[A-Z]/g, (letter) => "-" + letter.toLowerCase());
  return element.tagName.toLowerCase() + data.map((name) => `[${attribute(name)}="${CSS.escape(element.dataset[name])}"]`).join("");
}

// Where a control stands, so that a later drawing can find it again: its selector and its place
// among the controls that match it, its caret, the same for its nearest neighbours in its group
// (the previous one first), which take its place when it goes, and the block that holds the
// focus when neither can take it.
function focusRecord(element) {
  const selector = focusSelector(element);
  if (!selector) return null;
  const caret = typeof element.selectionStart === "number" ? [element.selectionStart, element.selectionEnd] : null;
  const neighbours = element.matches(HOLDER) ? [] : neighboursOf(element);
  return {element, selector, place: placeOf(element, selector), caret, neighbours, holder: holderOf(element)};
}

// The block that holds a control's focus, by its kind and place; null outside the page area.
function holderOf(element) {
  if (!element.closest("#page")) return null;
  const block = element.closest(HOLDER);
  if (!block) return {selector: PAGE_HOLDER, place: 0};
  const selector = `[data-focus-holder="${CSS.escape(block.dataset.focusHolder)}"]`;
  return {selector, place: placeOf(block, selector)};
}

function placeOf(element, selector) {
  return [...document.querySelectorAll(selector)].indexOf(element);
}

function neighboursOf(element) {
  const group = element.parentElement ? [...element.parentElement.querySelectorAll(FOCUSABLE)] : [];
  const at = group.indexOf(element);
  const nearest = (controls) => {
    for (const control of controls) {
      const selector = control.matches(DESTRUCTIVE) ? null : focusSelector(control);
      if (selector) return {selector, place: placeOf(control, selector)};
    }
    return null;
  };
  return [nearest(group.slice(0, Math.max(at, 0)).reverse()), nearest(group.slice(at + 1))].filter(Boolean);
}

// Whether no control holds the focus: it has fallen to the page itself, or it stays on a control
// of the closed dialog (the engine moves it out only at a later update of the page).
function focusOnNoControl(active = document.activeElement) {
  if (!active || active === document.body || active === document.documentElement) return true;
  const dialog = active.closest("dialog");
  return dialog !== null && !dialog.open;
}

// Whether the focus only waits for a control: on no control, or on the block that holds it for
// a control that cannot take it yet.
function focusWaiting(active = document.activeElement) {
  return focusOnNoControl(active) || (focusAwaited !== null && active === focusAwaited.holding);
}

function noteFocus() {
  const active = document.activeElement;
  if (focusWaiting(active)) return focusAwaited;
  focusAwaited = null;
  return focusRecord(active);
}

function restoreFocus(focus) {
  if (!focus || focus.element.isConnected) return;
  focusAgain(focus);
}

// Gives the focus to the noted control as found again, or to what took its place; a control
// found disabled gets it later (see focusAwaited), and its block holds it meanwhile, as it does
// for a control that went with nothing to take its place.
function focusAgain(focus) {
  const found = focus.element.isConnected ? {element: focus.element, same: true} : findAgain(focus);
  if (found) {
    found.element.focus({preventScroll: true});
    if (document.activeElement === found.element) {
      focusAwaited = null;
      if (found.same) placeCaret(found.element, focus.caret);
      return;
    }
  }
  const holder = holderAgain(focus);
  if (holder) holder.focus({preventScroll: true});
  focusAwaited = found ? {...focus, element: found.element, holding: document.activeElement === holder ? holder : null} : null;
}

function placeCaret(element, caret) {
  if (!caret || typeof element.setSelectionRange !== "function") return;
  try {
    element.setSelectionRange(caret[0], caret[1]);
  } catch {
    // Only text-like inputs keep a caret.
  }
}

// The control in the new drawing: the same one; else a neighbour of its group that is still
// there ("停止" goes when the run ends, and its environment's launch button beside it stays);
// else the same control elsewhere (the button of an empty box that went stands in the heading too).
function findAgain(focus) {
  const same = document.querySelectorAll(focus.selector);
  if (same[focus.place]) return {element: same[focus.place], same: true};
  for (const neighbour of focus.neighbours || []) {
    const element = document.querySelectorAll(neighbour.selector)[neighbour.place];
    if (element) return {element, same: false};
  }
  const elsewhere = same[same.length - 1];
  return elsewhere && !elsewhere.matches(DESTRUCTIVE) ? {element: elsewhere, same: false} : null;
}

// The block that holds the focus in the new drawing: the control's own, or the row that took its
// place; else the page's heading, or the page area.
function holderAgain(focus) {
  if (!focus.holder) return null;
  const block = document.querySelectorAll(focus.holder.selector)[focus.holder.place];
  return block || document.querySelector(PAGE_HOLDER) || document.getElementById("main");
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

// The bar is rewritten only when what it says changes: a redraw that comes every second (a run's
// heartbeat failing) would otherwise have a screen reader read the same alert again each time.
function renderMessage() {
  const bar = document.getElementById("banner");
  if (!bar) return;
  const message = S.message;
  if (!message) {
    if (bar.hidden && !bar.hasChildNodes()) return;
    bar.hidden = true;
    bar.className = "message";
    bar.replaceChildren();
    return;
  }
  const text = typeof message.text === "string" ? message.text : message.text.textContent;
  const className = "message " + message.kind;
  if (!bar.hidden && bar.className === className && bar.textContent === text) return;
  bar.className = className;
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
