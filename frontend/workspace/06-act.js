// Running a changing command: busy from the call until its refresh has finished, so every
// action button stays disabled meanwhile and the periodic read waits.
async function act(command, args, onError) {
  S.busy = command;
  render();
  let ok = false;
  try {
    const answer = await call(command, args);
    note("notice", doneText(answer));
    ok = true;
  } catch (message) {
    if (typeof onError === "function") onError(message);
    else note("error", message);
  }
  S.busy = "";
  await refresh();
  return ok;
}

// The notice of a finished command: the core program answers in Chinese, so its last line is
// shown in the Chinese interface only.
function doneText(answer) {
  if (!inChinese()) return tx("已完成。");
  const lines = typeof answer === "string" ? answer.split(/\r?\n/).filter((line) => line.trim() !== "") : [];
  return lines.length ? lines[lines.length - 1] : "已完成。";
}

// Confirmation in the dialog: true for the action, false for "取消" or Escape, undefined when
// the dialog is closed by the page or replaced by a form; then nothing is carried out.
let pendingConfirm = null;

function confirmBox(title, body, actionLabel) {
  settleConfirm(undefined);
  const sheet = document.getElementById("sheet");
  return new Promise((resolve) => {
    pendingConfirm = resolve;
    sheet.className = "confirm";
    sheet.replaceChildren(
      quorlEl(
        "div",
        {class: "sheet-confirm"},
        sheetHead(nodesOf(title)),
        quorlEl("p", {class: "confirm-body"}, nodesOf(body)),
        quorlEl(
          "div",
          {class: "sheet-foot"},
          quorlEl("span", {class: "grow"}),
          sheetActions(
            quorlEl("button", {type: "button", class: "btn", "data-action": "confirm-no"}, T("取消")),
            quorlEl("button", {type: "button", class: "btn danger-filled", "data-action": "confirm-yes"}, nodesOf(actionLabel)),
          ),
        ),
      ),
    );
    showSheet(sheet);
    // Every confirmation here destroys or replaces something: Return must not be its action.
    sheet.querySelector('[data-action="confirm-no"]').focus();
  });
}

// The head of the dialog: the title with an optional grey line under it, and the × that does
// what "取消" does (closes a form, answers a confirmation as "取消").
function sheetHead(title, subtitle) {
  return quorlEl(
    "div",
    {class: "sheet-head"},
    quorlEl("div", {class: "sheet-head-text"}, quorlEl("h2", {class: "sheet-title"}, title), subtitle ? quorlEl("p", {class: "sheet-sub"}, subtitle) : null),
    quorlEl("button", {type: "button", class: "link sheet-close", "data-action": "close-sheet", "aria-label": tx("关闭"), title: tx("关闭")}, "×"),
  );
}

// The buttons of the dialog's foot, kept together at the end of one line: a foot note that does
// not fit beside them takes its own line above them rather than leaving a button alone below.
function sheetActions(...buttons) {
  return quorlEl("span", {class: "sheet-actions"}, ...buttons);
}

// A form's "取消" and the × of any dialog.
function dismissSheet() {
  if (pendingConfirm !== null) answerConfirm(false);
  else closeSheet();
}

// Texts handed to confirmBox are `T(...)` nodes or plain strings.
function nodesOf(text) {
  return typeof text === "string" ? text : text.cloneNode(true);
}

function settleConfirm(result) {
  const resolve = pendingConfirm;
  pendingConfirm = null;
  if (resolve) resolve(result);
}

function answerConfirm(result) {
  settleConfirm(result);
  closeSheet();
}

// Escape on a confirmation answers it as "取消" does. The dialog's own close on Escape is held
// back: the answer may open a form in the dialog at once, which that close would then shut.
function onConfirmKey(event) {
  if (event.key !== "Escape" || pendingConfirm === null) return;
  event.preventDefault();
  answerConfirm(false);
}

// The control that opened the dialog, as a redraw finds it again. On closing, the dialog hands the
// focus back to the element that opened it; but a save redraws the page before the dialog
// closes (and a run's events may redraw it while the dialog is open), so that element may be
// gone, and the focus would fall to the page's body.
let sheetOpener = null;

// Shows the dialog modally, noting its opener; a form that follows another in the open dialog
// keeps the first one's opener.
function showSheet(sheet) {
  if (sheet.open) return;
  const active = document.activeElement;
  const onPage = !focusWaiting(active) && !sheet.contains(active);
  sheetOpener = onPage ? focusRecord(active) : focusAwaited;
  sheet.showModal();
}

// After the dialog closed: a confirmation still waiting gives no result, and when the focus did
// not reach the opener, it goes to the opener as the page now draws it, or to what took its
// place. A dialog shown again meanwhile (declining a backup's confirmation reopens the backups
// form) is left as it is, with its own confirmation and opener.
function onSheetClosed() {
  const sheet = document.getElementById("sheet");
  if (sheet && sheet.open) return;
  settleConfirm(undefined);
  const opener = sheetOpener;
  sheetOpener = null;
  const active = document.activeElement;
  const lost = focusWaiting(active) || sheet.contains(active);
  if (opener && lost) focusAgain(opener);
}

function closeSheet() {
  const sheet = document.getElementById("sheet");
  if (sheet && sheet.open) sheet.close();
}

function sheetOpen() {
  const sheet = document.getElementById("sheet");
  return Boolean(sheet && sheet.open);
}
